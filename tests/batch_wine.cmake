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
              "UV_Sym_Pol;--points;2;--polygons;1,2,0,3;--mirror-axis;x;--uv-axis;u"
              "UV_Sym_Pol;--pairs;x;--centre-point;auto" "UV_XSymmetrize;--pairs;x;--centre;0.5")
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
# Mirror twins found in each file's model over a folder: the same pairs and the same files under
# Wine as natively.
file(MAKE_DIRECTORY ${OUT}/pairs/in)
file(COPY ${OUT}/model/strip.lwo ${OUT}/model/strip.obj DESTINATION ${OUT}/pairs/in)
set(pairs run UV_Sym_Pol ${OUT}/pairs/in --pairs x --centre-point auto -j 2)
execute_process(COMMAND ${ORBHOST} ${pairs} --output-dir ${OUT}/pairs/native --module ${MODULE}
                RESULT_VARIABLE native_rc OUTPUT_QUIET ERROR_VARIABLE native_err)
execute_process(COMMAND ${WINE} ${WIN_ORBHOST} ${pairs} --output-dir ${OUT}/pairs/wine --module ${WIN_MODULE}
                RESULT_VARIABLE wine_rc OUTPUT_QUIET ERROR_VARIABLE wine_err)
if(NOT native_rc EQUAL 0 OR NOT wine_rc EQUAL 0 OR NOT wine_err MATCHES "4 pairs of mirror twins across X = 0")
  message(FATAL_ERROR "--pairs over a folder: exit ${native_rc} natively, ${wine_rc} under Wine: ${wine_err}")
endif()
foreach(name strip.lwo strip.obj)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/pairs/native/${name} ${OUT}/pairs/wine/${name}
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "--pairs over a folder: ${OUT}/pairs/wine/${name} differs from the native one")
  endif()
endforeach()
# The same files in a --steps run, the twins mirrored and the values snapped.
file(WRITE ${OUT}/pairs/steps.json "[{\"server\": \"UV_Sym_Pol\", \"pairs\": \"x\"},
  {\"server\": \"RoundUVValue\", \"resolution\": 1024, \"points\": \"all\"}]")
set(steps run --steps ${OUT}/pairs/steps.json ${OUT}/pairs/in -j 2)
execute_process(COMMAND ${ORBHOST} ${steps} --output-dir ${OUT}/pairs/native-steps --module ${MODULE}
                RESULT_VARIABLE native_rc OUTPUT_QUIET ERROR_VARIABLE native_err)
execute_process(COMMAND ${WINE} ${WIN_ORBHOST} ${steps} --output-dir ${OUT}/pairs/wine-steps --module ${WIN_MODULE}
                RESULT_VARIABLE wine_rc OUTPUT_QUIET ERROR_VARIABLE wine_err)
if(NOT native_rc EQUAL 0 OR NOT wine_rc EQUAL 0 OR NOT wine_err MATCHES "steps \\(UV_Sym_Pol, RoundUVValue\\)")
  message(FATAL_ERROR "--steps over a folder: exit ${native_rc} natively, ${wine_rc} under Wine: ${wine_err}")
endif()
foreach(name strip.lwo strip.obj)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/pairs/native-steps/${name}
                          ${OUT}/pairs/wine-steps/${name} RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "--steps over a folder: ${OUT}/pairs/wine-steps/${name} differs from the native one")
  endif()
endforeach()
# What the command line says is what runs, under Wine too: a "--" before the server and a file
# whose name begins with "-" in a run over many; a value no file can take refused once, before
# any file runs (one line, no document); a pattern of many stars answered at once.
file(MAKE_DIRECTORY ${OUT}/said)
file(COPY_FILE ${OUT}/model/strip.obj ${OUT}/said/a.obj)
file(COPY_FILE ${OUT}/model/strip.obj ${OUT}/said/-b.obj)
execute_process(COMMAND ${WINE} ${WIN_ORBHOST} run --points all --mesh ${OUT}/said/a.obj --mesh=${OUT}/said/-b.obj
                        --output-dir ${OUT}/said/out --module ${WIN_MODULE} -- UV_XSymmetrize
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${OUT}/said/out/-b.obj OR NOT EXISTS ${OUT}/said/out/a.obj)
  message(FATAL_ERROR "a run over two files with -- under Wine: exit ${rc}: ${err}")
endif()
execute_process(COMMAND ${WINE} ${WIN_ORBHOST} run RoundUVValue --points all --resolution 100 --mesh ${OUT}/said
                        --output-dir ${OUT}/said/refused --json --module ${WIN_MODULE}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(REGEX MATCHALL "expected one of" refusals "${err}")
list(LENGTH refusals count)
if(NOT rc EQUAL 2 OR NOT out STREQUAL "" OR NOT count EQUAL 1 OR EXISTS ${OUT}/said/refused)
  message(FATAL_ERROR "--resolution 100 over a folder under Wine: exit ${rc}, ${count} refusals, stdout '${out}': ${err}")
endif()
string(REPEAT "*a" 30 stars)
string(REPEAT "a" 200 long)
file(WRITE ${OUT}/said/${long}.obj "v 0 0 0\n")
execute_process(COMMAND ${WINE} ${WIN_ORBHOST} run UV_GetLength --points all --mesh "${OUT}/said/${stars}b"
                        --module ${WIN_MODULE}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err TIMEOUT 120)
if(NOT rc EQUAL 2 OR NOT err MATCHES "matches no file")
  message(FATAL_ERROR "a pattern of 30 stars under Wine: exit ${rc}: ${err}")
endif()

# Many children at once: every file of a folder of a few hundred runs (a start that Wine
# refuses for a moment is tried again), and so does each of 340 --mesh values whose line
# together comes near Windows' limit of 32,767 characters: each child gets its own file only.
# (A line past the limit cannot start orbhost.exe at all.)
function(run_crowd name expected_rc expected_table)
  execute_process(COMMAND ${WINE} ${WIN_ORBHOST} ${ARGN} WORKING_DIRECTORY ${OUT}/crowd
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_FILE ${OUT}/crowd/${name}.stderr)
  file(READ ${OUT}/crowd/${name}.stderr err)
  set(crowd_err "${err}" PARENT_SCOPE)
  if(NOT rc EQUAL expected_rc OR NOT err MATCHES "${expected_table}")
    message(FATAL_ERROR "${name}: exit ${rc}, expected ${expected_rc} and \"${expected_table}\" in ${OUT}/crowd/${name}.stderr")
  endif()
endfunction()
# The length of the command line Wine makes of `wine WIN_ORBHOST ARGS...` (give or take a few
# characters for the program's name).
function(line_length out)
  string(LENGTH "${WIN_ORBHOST}" length)
  math(EXPR length "${length} + 6")
  foreach(arg ${ARGN})
    string(LENGTH "${arg}" n)
    math(EXPR length "${length} + ${n} + 1")
  endforeach()
  set(${out} ${length} PARENT_SCOPE)
endfunction()
set(tiny "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.21 0.1\nvt 0.63 0.1\nvt 0.4 0.9\nf 1/1 2/2 3/3\n")
foreach(i RANGE 100 439)
  file(WRITE ${OUT}/crowd/folder/f${i}.obj "${tiny}")
endforeach()
set(round run RoundUVValue --points all --resolution 64 -j 4 --module ${WIN_MODULE})
run_crowd(folder 0 "340 files, exit status 0 \\(kept\\)" ${round} --mesh folder --output-dir folder.out)
file(GLOB written ${OUT}/crowd/folder.out/*.obj)
list(LENGTH written written)
if(NOT written EQUAL 340)
  message(FATAL_ERROR "folder: ${written} of 340 outputs written")
endif()
# 340 names of one length, some a character longer, so that the line is 32,620 characters:
# under the limit, and a child given every --mesh value would be past it.
line_length(fixed ${round} --output-dir long.out)
math(EXPR room "32620 - ${fixed}")
math(EXPR each "${room} / 340") # "--mesh long/NAME-III.obj" and a blank
math(EXPR longer "${room} - ${each} * 340")
math(EXPR stem "${each} - 21")
string(REPEAT "n" ${stem} name)
set(long_inputs)
foreach(i RANGE 100 439)
  math(EXPR k "${i} - 100")
  if(k LESS longer)
    set(file long/${name}x-${i}.obj)
  else()
    set(file long/${name}-${i}.obj)
  endif()
  file(WRITE ${OUT}/crowd/${file} "${tiny}")
  list(APPEND long_inputs --mesh ${file})
endforeach()
run_crowd(long 0 "340 files, exit status 0 \\(kept\\)" ${round} ${long_inputs} --output-dir long.out)
# A child whose own line is past the limit (a file's long name, twice: input and output) is not
# run, and says why; the file beside it runs.
string(REPEAT "q" 230 far)
file(WRITE ${OUT}/crowd/near/short.obj "${tiny}")
file(WRITE ${OUT}/crowd/near/${far}.obj "${tiny}")
line_length(fixed run UV_GetLength -j 2 --mesh near --output-dir near.out --points --module ${WIN_MODULE})
math(EXPR room "32450 - ${fixed}")
math(EXPR pairs "${room} / 2")
string(REPEAT "0," ${pairs} points)
string(APPEND points "1")
run_crowd(near 4 "2 files, exit status 4 \\(not run\\)" run UV_GetLength -j 2 --mesh near --output-dir near.out
          --points ${points} --module ${WIN_MODULE})
if(NOT crowd_err MATCHES "not run: its command line would be [0-9]+ characters long, more than the 32766 Windows takes"
   OR NOT crowd_err MATCHES "0 kept +[0-9]+ +near/short\\.obj")
  message(FATAL_ERROR "near: no refusal of the long line, or short.obj did not run: ${OUT}/crowd/near.stderr")
endif()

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

# The journal under orbhost.exe: a name beyond ASCII for it and for the inputs, a torn line left
# at its end by a killed task, two runs appending to it, the second resuming from it. Each line
# must stay whole, and the second run must leave out every file the first did.
set(jdir "${OUT}/journal/Grüße 漢字")
file(REMOVE_RECURSE ${OUT}/journal)
file(MAKE_DIRECTORY "${jdir}")
file(COPY_FILE ${OUT}/model/strip.lwo "${jdir}/strip.lwo")
file(COPY_FILE ${OUT}/model/strip.obj "${jdir}/ström.obj")
set(journal "${OUT}/journal/журнал.jsonl")
file(WRITE "${journal}" "{\"status\":0,\"jour")
set(jrun run RoundUVValue "${jdir}" --points all --resolution 64 --output-dir "${OUT}/journal/out"
         --report "${journal}" --resume "${journal}" --module ${WIN_MODULE})
foreach(pass 1 2)
  execute_process(COMMAND ${WINE} ${WIN_ORBHOST} ${jrun} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  file(READ "${journal}" text)
  string(REGEX MATCHALL "\"journal\":{[^\n]*\"file\":\"[^\n]*Grüße 漢字[^\n]*}}\n" whole "${text}")
  list(LENGTH whole lines)
  if(NOT rc EQUAL 0 OR NOT lines EQUAL 2)
    message(FATAL_ERROR "journal, run ${pass} under Wine: exit ${rc}, ${lines} whole lines in ${journal}:\n${err}")
  endif()
endforeach()
if(NOT err MATCHES "2 files, 2 skipped \\(done in the journal\\)" OR NOT err MATCHES "ström\\.obj: skipped"
   OR NOT err MATCHES "1 line was cut short")
  message(FATAL_ERROR "journal: the resumed run under Wine left out no file:\n${err}")
endif()

# A glTF file named beyond ASCII, read by orbhost.exe and its run written as OBJ, LWO2 and glTF
# (its data URI written anew) and as a new .glb, as the native run writes them; info reports it
# the same way.
file(MAKE_DIRECTORY "${OUT}/gltf")
file(WRITE "${OUT}/gltf/модель é.gltf" [=[{"asset":{"version":"2.0"},"buffers":[{"byteLength":138,"uri":"data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAACAPwAAgD8AAAAAAAAAAAAAgD8AAAAAAAAAAAAAAAAAAAAAAACAvwAAgD8AAAAAAAAAAAAAAAAAAIA/AAAAAAAAgD8AAIA/AAAAAAAAgD8AAAA/AAAAAAAAgD4AAIA/AAABAAIABAACAAMABAADAAUA"}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":72},{"buffer":0,"byteOffset":72,"byteLength":48},{"buffer":0,"byteOffset":120,"byteLength":18}],"accessors":[{"bufferView":0,"componentType":5126,"count":6,"type":"VEC3","min":[-1,0,0],"max":[1,1,0]},{"bufferView":1,"componentType":5126,"count":6,"type":"VEC2"},{"bufferView":2,"componentType":5123,"count":9,"type":"SCALAR"}],"meshes":[{"name":"quad","primitives":[{"attributes":{"POSITION":0,"TEXCOORD_0":1},"indices":2}]}]}]=])
foreach(ext .obj .lwo .gltf .glb)
  set(gltf_run run UV_XSymmetrize "${OUT}/gltf/модель é.gltf" --points 0,1 --map TEXCOORD_0)
  execute_process(COMMAND ${ORBHOST} ${gltf_run} -o "${OUT}/gltf/native ü${ext}" --module ${MODULE}
                  RESULT_VARIABLE native_rc OUTPUT_QUIET ERROR_FILE ${OUT}/gltf/native${ext}.stderr)
  execute_process(COMMAND ${WINE} ${WIN_ORBHOST} ${gltf_run} -o "${OUT}/gltf/wine ü${ext}" --module ${WIN_MODULE}
                  RESULT_VARIABLE wine_rc OUTPUT_QUIET ERROR_FILE ${OUT}/gltf/wine${ext}.stderr)
  if(NOT native_rc EQUAL 0 OR NOT wine_rc EQUAL 0)
    message(FATAL_ERROR "glTF run to ${ext}: exit ${native_rc} natively, ${wine_rc} under Wine (${OUT}/gltf)")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/gltf/native ü${ext}" "${OUT}/gltf/wine ü${ext}"
                  RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "glTF run to ${ext}: the Wine output differs from the native one (${OUT}/gltf)")
  endif()
endforeach()
execute_process(COMMAND ${ORBHOST} info "${OUT}/gltf/модель é.gltf" OUTPUT_VARIABLE native_info RESULT_VARIABLE native_rc)
execute_process(COMMAND ${WINE} ${WIN_ORBHOST} info "${OUT}/gltf/модель é.gltf" OUTPUT_VARIABLE wine_info
                RESULT_VARIABLE wine_rc)
string(REPLACE "\r\n" "\n" wine_info "${wine_info}")
if(NOT native_rc EQUAL 0 OR NOT wine_info STREQUAL native_info OR NOT native_info MATCHES "primitive 0.0: triangles")
  message(FATAL_ERROR "glTF info: exit ${native_rc}/${wine_rc}; natively:\n${native_info}\nunder Wine:\n${wine_info}")
endif()

# The example model (LWO2) converted to new glTF files named beyond ASCII: the same bytes
# natively and under Wine.
foreach(ext .glb .gltf)
  execute_process(COMMAND ${ORBHOST} convert ${OUT}/model/strip.lwo -o "${OUT}/gltf/полоса native${ext}"
                  RESULT_VARIABLE native_rc OUTPUT_QUIET ERROR_FILE ${OUT}/gltf/convert-native${ext}.stderr)
  execute_process(COMMAND ${WINE} ${WIN_ORBHOST} convert ${OUT}/model/strip.lwo -o "${OUT}/gltf/полоса wine${ext}"
                  RESULT_VARIABLE wine_rc OUTPUT_QUIET ERROR_FILE ${OUT}/gltf/convert-wine${ext}.stderr)
  if(NOT native_rc EQUAL 0 OR NOT wine_rc EQUAL 0)
    message(FATAL_ERROR "convert to ${ext}: exit ${native_rc} natively, ${wine_rc} under Wine (${OUT}/gltf)")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT}/gltf/полоса native${ext}"
                  "${OUT}/gltf/полоса wine${ext}" RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "convert to ${ext}: the Wine output differs from the native one (${OUT}/gltf)")
  endif()
endforeach()

# A Draco primitive (the GLB fuzz target's seed): read natively; the Windows build, made without
# Draco, refuses it with the extension named.
configure_file(${CMAKE_CURRENT_LIST_DIR}/fuzz/seeds/glb/draco.bin ${OUT}/gltf/draco.glb COPYONLY)
execute_process(COMMAND ${ORBHOST} info "${OUT}/gltf/draco.glb" OUTPUT_VARIABLE native_info RESULT_VARIABLE native_rc)
execute_process(COMMAND ${WINE} ${WIN_ORBHOST} info "${OUT}/gltf/draco.glb" OUTPUT_VARIABLE wine_info
                ERROR_VARIABLE wine_error RESULT_VARIABLE wine_rc)
if(NOT native_rc EQUAL 0 OR NOT native_info MATCHES "KHR_draco_mesh_compression" OR wine_rc EQUAL 0
   OR NOT wine_error MATCHES "draco.glb.*requires KHR_draco_mesh_compression, which this build does not read")
  message(FATAL_ERROR "Draco glTF info: exit ${native_rc}/${wine_rc}; natively:\n${native_info}\nunder Wine:\n"
                      "${wine_info}${wine_error}")
endif()
