# The same batch runs natively and with orbhost.exe under Wine must write the same files: the
# project's example model, and a real file from beside the project when it is there.
#   -DORBHOST= -DMODULE= -DWINE= -DWINEPREFIX= -DWIN_ORBHOST= -DWIN_MODULE= -DOUT= [-DREAL=folder]
set(ENV{WINEDEBUG} -all)
set(ENV{WINEPREFIX} ${WINEPREFIX})
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${ORBHOST} example ${OUT}/model --module ${MODULE} OUTPUT_QUIET ERROR_QUIET)
set(inputs ${OUT}/model/strip.lwo ${OUT}/model/strip.obj)
if(REAL AND EXISTS ${REAL}/earth_uv_cylindrical_y.lwo)
  list(APPEND inputs ${REAL}/earth_uv_cylindrical_y.lwo ${REAL}/spider.obj)
endif()
set(n 0)
foreach(input ${inputs})
  get_filename_component(ext ${input} EXT)
  foreach(run "RoundUVValue;--points;all;--resolution;64;--snap;center"
              "UV_Sym_Pol;--points;2;--polygons;1,2,0,3;--mirror-axis;x;--uv-axis;u")
    math(EXPR n "${n} + 1")
    execute_process(COMMAND ${ORBHOST} run ${run} --mesh ${input} -o ${OUT}/${n}.native${ext} --module ${MODULE}
                    RESULT_VARIABLE native_rc OUTPUT_FILE ${OUT}/${n}.native.stdout ERROR_FILE ${OUT}/${n}.native.stderr)
    execute_process(COMMAND ${WINE} ${WIN_ORBHOST} run ${run} --mesh ${input} -o ${OUT}/${n}.wine${ext} --module ${WIN_MODULE}
                    RESULT_VARIABLE wine_rc OUTPUT_FILE ${OUT}/${n}.wine.stdout ERROR_FILE ${OUT}/${n}.wine.stderr)
    if(NOT native_rc STREQUAL wine_rc)
      message(FATAL_ERROR "${input} ${run}: exit ${native_rc} natively, ${wine_rc} under Wine")
    endif()
    if(EXISTS ${OUT}/${n}.native${ext} OR EXISTS ${OUT}/${n}.wine${ext})
      execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${n}.native${ext} ${OUT}/${n}.wine${ext}
                      RESULT_VARIABLE same)
      if(NOT same EQUAL 0)
        message(FATAL_ERROR "${input} ${run}: the Wine output ${OUT}/${n}.wine${ext} differs from the native one")
      endif()
    endif()
  endforeach()
endforeach()

# A run over a folder whose name has a blank (each child's command line must quote it), two
# files at once: orbhost.exe runs itself once per file under Wine too, and writes what the
# native run writes.
file(MAKE_DIRECTORY "${OUT}/many/in put")
file(COPY ${inputs} DESTINATION "${OUT}/many/in put")
file(WRITE "${OUT}/many/in put/broken.obj" "v 0 0 0\nf 1 oops\n")
set(many run RoundUVValue --mesh "${OUT}/many/in put" --points all --resolution 64 --snap center -j 2)
execute_process(COMMAND ${ORBHOST} ${many} --output-dir ${OUT}/many/native --module ${MODULE}
                RESULT_VARIABLE native_rc OUTPUT_QUIET ERROR_FILE ${OUT}/many/native.stderr)
execute_process(COMMAND ${WINE} ${WIN_ORBHOST} ${many} --output-dir ${OUT}/many/wine --module ${WIN_MODULE}
                RESULT_VARIABLE wine_rc OUTPUT_QUIET ERROR_FILE ${OUT}/many/wine.stderr)
if(NOT native_rc EQUAL 2 OR NOT wine_rc EQUAL 2)
  message(FATAL_ERROR "folder run: exit ${native_rc} natively, ${wine_rc} under Wine; expected 2 (broken.obj)")
endif()
file(READ ${OUT}/many/wine.stderr wine_err)
if(NOT wine_err MATCHES "files, exit status 2 \\(bad input\\)" OR NOT wine_err MATCHES "2 bad input[ -]+[^\n]*broken\\.obj")
  message(FATAL_ERROR "folder run under Wine: no end table with broken.obj in ${OUT}/many/wine.stderr")
endif()
file(GLOB native_outputs RELATIVE ${OUT}/many/native ${OUT}/many/native/*)
file(GLOB wine_outputs RELATIVE ${OUT}/many/wine ${OUT}/many/wine/*)
list(LENGTH native_outputs written)
if(NOT native_outputs STREQUAL wine_outputs OR written LESS 2)
  message(FATAL_ERROR "folder run: wrote ${native_outputs} natively, ${wine_outputs} under Wine")
endif()
foreach(name ${native_outputs})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/many/native/${name} ${OUT}/many/wine/${name}
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "folder run: ${OUT}/many/wine/${name} differs from the native one")
  endif()
endforeach()
# orbhost.exe has no PNG renderer: a .png picture is refused before anything is written.
execute_process(COMMAND ${WINE} ${WIN_ORBHOST} draw --mesh ${OUT}/model/strip.lwo -o ${OUT}/refused.png
                        --module ${WIN_MODULE}
                RESULT_VARIABLE png_rc OUTPUT_QUIET ERROR_VARIABLE png_err)
if(NOT png_rc EQUAL 2 OR EXISTS ${OUT}/refused.png OR NOT png_err MATCHES "cannot render PNG pictures")
  message(FATAL_ERROR "orbhost.exe draw -o refused.png: exit ${png_rc}: ${png_err}")
endif()
# A picture has the same bytes from both builds.
execute_process(COMMAND ${ORBHOST} draw --mesh ${OUT}/model/strip.lwo --labels all --points 2,0 -o ${OUT}/uv.native.svg
                        --module ${MODULE} OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${WINE} ${WIN_ORBHOST} draw --mesh ${OUT}/model/strip.lwo --labels all --points 2,0
                        -o ${OUT}/uv.wine.svg --module ${WIN_MODULE} OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/uv.native.svg ${OUT}/uv.wine.svg RESULT_VARIABLE same)
if(NOT same EQUAL 0)
  message(FATAL_ERROR "the Wine picture ${OUT}/uv.wine.svg differs from the native one")
endif()
# Replacing a file under Wine: in place, and over an output that exists. Windows replaces no
# file a handle holds open, so the run lets go of the target's lock before the rename and keeps
# its turn (a lock file beside the target) through it; the files must be as natively, and no
# temporary or lock file may stay.
file(MAKE_DIRECTORY ${OUT}/replace)
foreach(build native wine)
  file(COPY_FILE ${OUT}/model/strip.obj ${OUT}/replace/${build}.obj)
  file(COPY_FILE ${OUT}/model/strip.obj ${OUT}/replace/${build}.out.obj)
endforeach()
set(edit run UV_SetAlign --points 0,3 --mode u --u 10)
foreach(output "--in-place" "-o;out.obj")
  string(REPLACE "out.obj" "${OUT}/replace/native.out.obj" native_output "${output}")
  string(REPLACE "out.obj" "${OUT}/replace/wine.out.obj" wine_output "${output}")
  execute_process(COMMAND ${ORBHOST} ${edit} --mesh ${OUT}/replace/native.obj ${native_output} --module ${MODULE}
                  RESULT_VARIABLE native_rc OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${WINE} ${WIN_ORBHOST} ${edit} --mesh ${OUT}/replace/wine.obj ${wine_output}
                          --module ${WIN_MODULE}
                  RESULT_VARIABLE wine_rc OUTPUT_QUIET ERROR_VARIABLE wine_err)
  if(NOT native_rc EQUAL 0 OR NOT wine_rc EQUAL 0)
    message(FATAL_ERROR "${output}: exit ${native_rc} natively, ${wine_rc} under Wine: ${wine_err}")
  endif()
endforeach()
foreach(name obj out.obj)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/replace/native.${name} ${OUT}/replace/wine.${name}
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "the Wine file ${OUT}/replace/wine.${name} differs from the native one")
  endif()
endforeach()
file(GLOB left RELATIVE ${OUT}/replace ${OUT}/replace/.*)
if(left)
  message(FATAL_ERROR "left in ${OUT}/replace: ${left}")
endif()
