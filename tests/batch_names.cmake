# File names beyond ASCII, in several scripts, through every way a batch run takes or makes a
# name: --mesh and -o, a folder, a quoted pattern, --output-dir, --svg, --in-place, --module, a
# scenario's mesh.file, info and the example. Each output must be found under its exact name
# (the UTF-8 bytes), nothing else may appear (no name in another encoding), and --json must name
# exactly the files written. Played by the orbhost given, natively or (with -DWINE) under Wine;
# the inputs and the expected files are made by the native orbhost from ASCII names.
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
set(L "Ö")     # Latin beyond ASCII
set(C "Жук")   # Cyrillic
set(J "漢字")  # CJK
set(E "😀")    # beyond the Basic Multilingual Plane: two UTF-16 units
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/ref)
set(W ${OUT}/files)

function(fail text)
  message(FATAL_ERROR "${text}")
endfunction()

# `orbhost ARGS...`: the exit status must be EXPECT; its stdout in the variable `out`.
function(orbhost expect)
  execute_process(COMMAND ${orbhost} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT rc STREQUAL expect)
    string(REPLACE ";" " " line "${ARGN}")
    fail("orbhost ${line}: exit ${rc}, expected ${expect}\n${stderr}")
  endif()
  set(out "${stdout}" PARENT_SCOPE)
endfunction()

function(same_file a b)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE differ)
  if(differ)
    fail("${a} is not the same as ${b}")
  endif()
endfunction()

# The names a result document's files hold, "INPUT>WRITTEN" each, in order.
function(document_names json variable)
  set(names)
  string(JSON count LENGTH "${json}" files)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON input GET "${json}" files ${i} input)
    string(JSON written LENGTH "${json}" files ${i} written)
    set(entry "${input}>")
    if(written GREATER 0)
      math(EXPR w "${written} - 1")
      foreach(j RANGE ${w})
        string(JSON path GET "${json}" files ${i} written ${j} path)
        string(APPEND entry "${path},")
      endforeach()
    endif()
    list(APPEND names "${entry}")
  endforeach()
  set(${variable} "${names}" PARENT_SCOPE)
endfunction()

function(expect_document json)
  document_names("${json}" got)
  if(NOT got STREQUAL ARGN)
    fail("the document names\n  ${got}\nexpected\n  ${ARGN}")
  endif()
endfunction()

# The inputs, and what RoundUVValue makes of them, from ASCII names.
execute_process(COMMAND ${REF_ORBHOST} example ${OUT}/ref/model --module ${REF_MODULE}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc)
  fail("the native example: exit ${rc}")
endif()
set(lwo ${OUT}/ref/model/strip.lwo)
set(obj ${OUT}/ref/model/strip.obj)
set(round RoundUVValue --points all --resolution 64 --snap center)
foreach(ext lwo obj)
  execute_process(COMMAND ${REF_ORBHOST} run ${round} --mesh ${OUT}/ref/model/strip.${ext} -o ${OUT}/ref/round.${ext}
                          --module ${REF_MODULE} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc)
    fail("the native reference run on strip.${ext}: exit ${rc}")
  endif()
endforeach()
file(GLOB example_names RELATIVE ${OUT}/ref/model ${OUT}/ref/model/*)

file(MAKE_DIRECTORY ${W}/in ${W}/one ${W}/place "${W}/${L}" "${W}/${C}" "${W}/модуль")
file(COPY_FILE ${lwo} "${W}/in/${L}.lwo")
file(COPY_FILE ${obj} "${W}/in/${C}.obj")
file(COPY_FILE ${lwo} "${W}/in/${J}.lwo")
file(COPY_FILE ${obj} "${W}/in/${E}.obj")
file(COPY_FILE ${lwo} "${W}/one/${J}.lwo")
file(COPY_FILE ${lwo} "${W}/place/${E}.lwo")
file(COPY_FILE ${lwo} "${W}/${C}/${J}.lwo")
get_filename_component(module_name ${MODULE} NAME)
file(COPY_FILE ${MODULE} "${W}/модуль/${module_name}")
set(module "${W}/модуль/${module_name}")

# One file to another name, its picture to a third, the module from a folder named in Cyrillic.
orbhost(0 run ${round} --mesh "${W}/one/${J}.lwo" -o "${W}/${L}/${C}.lwo" --svg "${W}/${L}/${E}.svg" --json
        --module ${module})
expect_document("${out}" "${W}/one/${J}.lwo>${W}/${L}/${C}.lwo,${W}/${L}/${E}.svg,")
same_file(${OUT}/ref/round.lwo "${W}/${L}/${C}.lwo")
file(READ "${W}/${L}/${E}.svg" svg)
string(FIND "${svg}" "${J}.lwo" title)
if(title LESS 0)
  fail("the picture's title does not name ${J}.lwo")
endif()

# A folder, into a folder named in CJK: each file under its own name, in byte order.
orbhost(0 run ${round} --mesh ${W}/in --output-dir "${W}/${J}" --json -j 2 --module ${module})
expect_document("${out}" "${W}/in/${L}.lwo>${W}/${J}/${L}.lwo," "${W}/in/${C}.obj>${W}/${J}/${C}.obj,"
                "${W}/in/${J}.lwo>${W}/${J}/${J}.lwo," "${W}/in/${E}.obj>${W}/${J}/${E}.obj,")
foreach(name ${L}.lwo ${C}.obj ${J}.lwo ${E}.obj)
  get_filename_component(ext ${name} LAST_EXT)
  same_file(${OUT}/ref/round${ext} "${W}/${J}/${name}")
endforeach()

# Quoted patterns, which orbhost expands itself: "?" is one character, so ?.lwo takes Ö.lwo and
# not 漢字.lwo.
orbhost(0 run ${round} --mesh "${W}/in/*.obj" --mesh "${W}/in/?.lwo" --output-dir ${W}/pattern --json
        --module ${module})
expect_document("${out}" "${W}/in/${C}.obj>${W}/pattern/${C}.obj," "${W}/in/${E}.obj>${W}/pattern/${E}.obj,"
                "${W}/in/${L}.lwo>${W}/pattern/${L}.lwo,")

# A scenario in a folder named in Cyrillic, its mesh file named in CJK.
file(WRITE "${W}/${C}/${L}.json"
     "{\"mesh\": {\"file\": \"${J}.lwo\", \"selected\": {\"points\": [0, 1, 2]}}, \"steps\": [{\"run\": \"UV_GetLength\"}]}\n")
orbhost(0 scenario "${W}/${C}/${L}.json" --module ${module})
string(FIND "${out}" "\"clipboard\": \"0.4" measured)
if(measured LESS 0)
  fail("the scenario on ${J}.lwo measured no length:\n${out}")
endif()

# info names the file as given.
orbhost(0 info "${W}/in/${L}.lwo")
string(FIND "${out}" "${W}/in/${L}.lwo: LWO2" named)
if(named LESS 0)
  fail("info does not name ${W}/in/${L}.lwo:\n${out}")
endif()

# The example into a folder named with an emoji: the files the native example writes.
orbhost(0 example "${W}/${E}" --module ${module})
file(GLOB written RELATIVE "${W}/${E}" "${W}/${E}/*")
if(NOT written STREQUAL example_names)
  fail("the example wrote ${written}, expected ${example_names}")
endif()

# In place: the file itself is replaced, and nothing is left beside it.
orbhost(0 run ${round} --mesh "${W}/place/${E}.lwo" --in-place --module ${module})
same_file(${OUT}/ref/round.lwo "${W}/place/${E}.lwo")

# Nothing else was made, under any name.
file(GLOB_RECURSE found LIST_DIRECTORIES true RELATIVE ${W} ${W}/*)
list(FILTER found EXCLUDE REGEX "^${E}/")
set(expected in in/${L}.lwo in/${C}.obj in/${J}.lwo in/${E}.obj one one/${J}.lwo place place/${E}.lwo
             ${L} ${L}/${C}.lwo ${L}/${E}.svg ${C} ${C}/${J}.lwo ${C}/${L}.json модуль модуль/${module_name}
             ${J} ${J}/${L}.lwo ${J}/${C}.obj ${J}/${J}.lwo ${J}/${E}.obj
             pattern pattern/${C}.obj pattern/${E}.obj pattern/${L}.lwo ${E})
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  fail("the folder holds\n  ${found}\nexpected\n  ${expected}")
endif()
