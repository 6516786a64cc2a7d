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
