# One scenario test: play the scenario with orbhost and check the output against the expected
# file. Under Wine the Windows build plays it, and its document is also compared with the
# native one (equal but for what the platform decides).
#   -DORBHOST= -DCHECK= -DSCENARIO= -DEXPECTED= -DOUT= [-DMODULE=] [-DARGS=a;b]
#   [-DWINE=wine -DWINEPREFIX= -DNATIVE_ORBHOST= -DNATIVE_MODULE=]
#   [-DREFERENCE_ORBHOST= [-DREFERENCE_MODULE=]]: the same scenario also played by another
#   build (one against other host declarations); its document and exit status must be the
#   same, byte for byte.
#   [-DBUILD=N -DBUILDS=A,B,...]: a scenario of several host builds (BUILDS), played at N by
#   every runner; the expected file is taken at N.
get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})

# The arguments reach this script with their separators escaped (so that the test command kept
# them as one value): make them a list again.
string(REPLACE "\\;" ";" ARGS "${ARGS}")
set(check_build)
if(DEFINED BUILD AND NOT BUILD STREQUAL "")
  list(APPEND ARGS --build ${BUILD})
  set(check_build --build ${BUILD} --builds ${BUILDS})
endif()

function(play orbhost module out)
  set(module_args)
  if(module)
    set(module_args --module ${module})
  endif()
  execute_process(COMMAND ${ARGN} ${orbhost} scenario ${SCENARIO} ${module_args} ${ARGS}
                  OUTPUT_FILE ${out}.stdout ERROR_FILE ${out}.stderr RESULT_VARIABLE rc)
  set(rc ${rc} PARENT_SCOPE)
endfunction()

if(NOT WINE)
  play("${ORBHOST}" "${MODULE}" ${OUT})
  execute_process(COMMAND ${CHECK} compare ${check_build} ${EXPECTED} ${OUT}.stdout ${rc} ${OUT}.stderr
                  RESULT_VARIABLE check_rc)
  if(NOT check_rc EQUAL 0)
    message(FATAL_ERROR "${SCENARIO}: output does not match ${EXPECTED} (output in ${OUT}.stdout)")
  endif()
  if(REFERENCE_ORBHOST)
    if(NOT EXISTS ${REFERENCE_ORBHOST})
      message(FATAL_ERROR "no reference runner ${REFERENCE_ORBHOST}: build the native preset first")
    endif()
    set(own_rc ${rc})
    play("${REFERENCE_ORBHOST}" "${REFERENCE_MODULE}" ${OUT}.reference)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}.stdout ${OUT}.reference.stdout
                    RESULT_VARIABLE same_rc)
    if(NOT same_rc EQUAL 0 OR NOT own_rc STREQUAL rc)
      message(FATAL_ERROR "${SCENARIO}: the document (exit status ${own_rc}, ${OUT}.stdout) "
                          "differs from the reference build's (exit status ${rc}, "
                          "${OUT}.reference.stdout)")
    endif()
  endif()
  return()
endif()

play("${NATIVE_ORBHOST}" "${NATIVE_MODULE}" ${OUT}.native)
set(ENV{WINEDEBUG} -all)
set(ENV{WINEPREFIX} ${WINEPREFIX})
# Headless: Wine's own display-less driver, never a window on someone's screen.
unset(ENV{DISPLAY})
unset(ENV{WAYLAND_DISPLAY})
play("${ORBHOST}" "${MODULE}" ${OUT} ${WINE})
execute_process(COMMAND ${CHECK} compare ${check_build} ${EXPECTED} ${OUT}.stdout ${rc} ${OUT}.stderr
                        ${OUT}.native.stdout RESULT_VARIABLE check_rc)
if(NOT check_rc EQUAL 0)
  message(FATAL_ERROR "${SCENARIO}: Wine output does not match ${EXPECTED} (output in ${OUT}.stdout)")
endif()
execute_process(COMMAND ${CHECK} same ${check_build} ${EXPECTED} ${OUT}.native.stdout ${OUT}.stdout
                RESULT_VARIABLE same_rc)
if(NOT same_rc EQUAL 0)
  message(FATAL_ERROR "${SCENARIO}: the Wine document differs from the native one")
endif()
