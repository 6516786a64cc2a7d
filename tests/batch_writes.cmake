# Writes a build system can live with, played by the orbhost given, natively or (with -DWINE)
# under Wine, whose renames, locks and folder listings differ: an output that holds the run's
# bytes already keeps its modification time, -n leaves an output that exists, also when two
# separate processes make one file at once (one writes it, the other says it left it), and a
# tree taken with -r is mirrored in --output-dir. Names beyond ASCII.
#   -DORBHOST= -DMODULE= -DREF_ORBHOST= -DREF_MODULE= -DOUT= [-DWINE= -DWINEPREFIX=]
cmake_minimum_required(VERSION 3.25)
if(WINE)
  set(ENV{WINEDEBUG} -all)
  set(ENV{WINEPREFIX} ${WINEPREFIX})
  unset(ENV{DISPLAY})
  unset(ENV{WAYLAND_DISPLAY})
  set(orbhost ${WINE} ${ORBHOST})
else()
  set(orbhost ${ORBHOST})
endif()
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${REF_ORBHOST} example ${OUT}/model --module ${REF_MODULE} OUTPUT_QUIET ERROR_QUIET)
set(round run RoundUVValue --points all --resolution 64 --module ${MODULE})

# The year of a file's modification time; an old one is set with touch.
function(year file var)
  file(TIMESTAMP ${file} y "%Y" UTC)
  set(${var} "${y}" PARENT_SCOPE)
endfunction()
function(make_old file)
  execute_process(COMMAND touch -d "2001-02-03 04:05:06 UTC" ${file} RESULT_VARIABLE rc)
  year(${file} y)
  if(NOT rc EQUAL 0 OR NOT y STREQUAL "2001")
    message(FATAL_ERROR "cannot set an old time on ${file}")
  endif()
endfunction()
function(no_dot_files folder)
  file(GLOB left RELATIVE ${folder} ${folder}/.*)
  if(left)
    message(FATAL_ERROR "left in ${folder}: ${left}")
  endif()
endfunction()

# Unchanged: in place with a measure, and -o onto what an earlier run wrote.
set(U ${OUT}/unchanged/Жук)
file(MAKE_DIRECTORY ${U})
file(COPY_FILE ${OUT}/model/strip.obj ${U}/körper.obj)
make_old(${U}/körper.obj)
execute_process(COMMAND ${orbhost} run UV_GetLength --points 0,1,2 ${U}/körper.obj --in-place --module ${MODULE}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
year(${U}/körper.obj y)
if(NOT rc EQUAL 0 OR NOT y STREQUAL "2001" OR NOT err MATCHES "not rewritten \\(the file already holds these bytes\\)")
  message(FATAL_ERROR "in place, unchanged: exit ${rc}, year ${y}: ${err}")
endif()
foreach(pass 1 2)
  execute_process(COMMAND ${orbhost} ${round} ${U}/körper.obj -o ${U}/aus.lwo RESULT_VARIABLE rc OUTPUT_QUIET
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "-o, pass ${pass}: exit ${rc}: ${err}")
  endif()
  if(pass EQUAL 1)
    make_old(${U}/aus.lwo)
  endif()
endforeach()
year(${U}/aus.lwo y)
if(NOT y STREQUAL "2001" OR NOT err MATCHES "aus\\.lwo already holds these bytes; not rewritten")
  message(FATAL_ERROR "-o onto the same bytes: year ${y}: ${err}")
endif()
no_dot_files(${U})

# No-clobber: two processes at once (execute_process runs its commands together), each with a
# file of one name from its own folder, into one output folder.
set(N ${OUT}/noclobber)
foreach(char A B)
  file(MAKE_DIRECTORY ${N}/char${char})
endforeach()
file(COPY_FILE ${OUT}/model/strip.obj ${N}/charA/körper.obj)
# charB's file: another mesh of the same name.
execute_process(COMMAND ${REF_ORBHOST} run UV_SetAlign --points 0,3 --mode u --u 10 ${OUT}/model/strip.obj
                        -o ${N}/charB/körper.obj --module ${REF_MODULE} OUTPUT_QUIET ERROR_QUIET)
foreach(char A B)
  execute_process(COMMAND ${REF_ORBHOST} run RoundUVValue --points all --resolution 64 ${N}/char${char}/körper.obj
                          -o ${N}/${char}.obj --module ${REF_MODULE} OUTPUT_QUIET ERROR_QUIET)
endforeach()
file(SHA256 ${N}/A.obj a)
file(SHA256 ${N}/B.obj b)
if(a STREQUAL b)
  message(FATAL_ERROR "the two workers' files must differ")
endif()
foreach(attempt 1 2 3)
  file(REMOVE_RECURSE ${N}/out)
  execute_process(COMMAND ${orbhost} ${round} ${N}/charA/körper.obj --output-dir ${N}/out -n
                  COMMAND ${orbhost} ${round} ${N}/charB/körper.obj --output-dir ${N}/out -n
                  RESULTS_VARIABLE rcs OUTPUT_QUIET ERROR_VARIABLE err)
  # Matched without its ";", which would part the list of matches.
  string(REPLACE ";" "," said "${err}")
  string(REGEX MATCHALL "written to [^\n]*körper\\.obj" wrote "${said}")
  string(REGEX MATCHALL "körper\\.obj exists, left as it is \\(--no-clobber\\)" left "${said}")
  list(LENGTH wrote wrote)
  list(LENGTH left left)
  file(SHA256 ${N}/out/körper.obj out)
  if(NOT rcs STREQUAL "0;0" OR NOT wrote EQUAL 1 OR NOT left EQUAL 1 OR NOT (out STREQUAL a OR out STREQUAL b))
    message(FATAL_ERROR "two workers with -n, attempt ${attempt}: exits ${rcs}, ${wrote} written, ${left} left: ${err}")
  endif()
  no_dot_files(${N}/out)
endforeach()
# Without -n, one after the other: the later one replaces the file.
file(REMOVE_RECURSE ${N}/out)
foreach(char A B)
  execute_process(COMMAND ${orbhost} ${round} ${N}/char${char}/körper.obj --output-dir ${N}/out
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT err MATCHES "; written to ")
    message(FATAL_ERROR "without -n, char${char}: exit ${rc}: ${err}")
  endif()
endforeach()
file(SHA256 ${N}/out/körper.obj out)
if(NOT out STREQUAL b)
  message(FATAL_ERROR "without -n the later file must replace the earlier")
endif()

# A tree with names in other scripts, mirrored: the same files, and the bytes the native build
# writes for each file alone.
set(T ${OUT}/tree)
file(MAKE_DIRECTORY ${T}/in/charA/Жук ${T}/in/charB ${T}/in/.hidden)
file(COPY_FILE ${OUT}/model/strip.obj ${T}/in/charA/Жук/голова.obj)
file(COPY_FILE ${OUT}/model/strip.obj ${T}/in/charB/body.obj)
file(COPY_FILE ${OUT}/model/strip.lwo ${T}/in/charA/body.lwo)
file(COPY_FILE ${OUT}/model/strip.obj ${T}/in/.hidden/skipped.obj)
execute_process(COMMAND ${orbhost} ${round} ${T}/in -r --output-dir ${T}/out RESULT_VARIABLE rc OUTPUT_QUIET
                ERROR_VARIABLE err)
file(GLOB_RECURSE made RELATIVE ${T}/out ${T}/out/*)
list(SORT made)
set(expected "charA/body.lwo;charA/Жук/голова.obj;charB/body.obj")
if(NOT rc EQUAL 0 OR NOT made STREQUAL expected)
  message(FATAL_ERROR "-r over a tree: exit ${rc}, wrote ${made}, expected ${expected}: ${err}")
endif()
# The end table lists the files in input order (their blocks print as they end).
string(FIND "${err}" "3 files, exit status 0" at)
string(SUBSTRING "${err}" ${at} -1 table)
string(FIND "${table}" "charA/body.lwo" first)
string(FIND "${table}" "charA/Жук/голова.obj" second)
string(FIND "${table}" "charB/body.obj" third)
if(at LESS 0 OR first LESS 0 OR NOT first LESS second OR NOT second LESS third)
  message(FATAL_ERROR "-r: the files are not in the order of their paths' bytes: ${err}")
endif()
foreach(file ${expected})
  get_filename_component(ext ${file} EXT)
  execute_process(COMMAND ${REF_ORBHOST} run RoundUVValue --points all --resolution 64 ${T}/in/${file}
                          -o ${T}/ref${ext} --module ${REF_MODULE} OUTPUT_QUIET ERROR_QUIET)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${T}/out/${file} ${T}/ref${ext} RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    message(FATAL_ERROR "-r: ${T}/out/${file} differs from the file's own run")
  endif()
endforeach()

# --picture-dir: a picture per file in the mirrored tree; PNG where the build renders it, and
# orbhost.exe refusing it with its message before anything runs.
execute_process(COMMAND ${orbhost} ${round} ${T}/in -r --picture-dir ${T}/pics RESULT_VARIABLE rc OUTPUT_QUIET
                ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${T}/pics/charA/Жук/голова.svg OR NOT EXISTS ${T}/pics/charB/body.svg)
  message(FATAL_ERROR "--picture-dir: exit ${rc}: ${err}")
endif()
execute_process(COMMAND ${orbhost} ${round} ${T}/in -r --picture-dir ${T}/png --picture-format png
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(WINE)
  if(NOT rc EQUAL 2 OR EXISTS ${T}/png OR NOT err MATCHES "--picture-format png: .*cannot render PNG pictures")
    message(FATAL_ERROR "orbhost.exe --picture-format png: exit ${rc}: ${err}")
  endif()
elseif(NOT rc EQUAL 0 OR NOT EXISTS ${T}/png/charA/Жук/голова.png)
  message(FATAL_ERROR "--picture-format png: exit ${rc}: ${err}")
endif()
