# One scenario test: play the scenario with orbhost (natively, or the Windows build under Wine)
# and check the output against the expected file; under Wine also against the native output.
#   -DORBHOST= -DCHECK= -DSCENARIO= -DEXPECTED= -DOUT= [-DMODULE=] [-DARGS=a;b]
#   [-DWINE=wine -DWINEPREFIX= -DNATIVE_ORBHOST= -DNATIVE_MODULE=]
set(module_args)
if(MODULE)
  set(module_args --module ${MODULE})
endif()
get_filename_component(out_dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${out_dir})

if(WINE)
  set(ENV{WINEDEBUG} -all)
  set(ENV{WINEPREFIX} ${WINEPREFIX})
  # No display: Wine's null display driver, never a window on someone's screen.
  unset(ENV{DISPLAY})
  unset(ENV{WAYLAND_DISPLAY})
  execute_process(COMMAND ${WINE} ${ORBHOST} scenario ${SCENARIO} ${module_args} ${ARGS}
                  OUTPUT_FILE ${OUT}.stdout ERROR_FILE ${OUT}.stderr RESULT_VARIABLE rc)
else()
  execute_process(COMMAND ${ORBHOST} scenario ${SCENARIO} ${module_args} ${ARGS}
                  OUTPUT_FILE ${OUT}.stdout ERROR_FILE ${OUT}.stderr RESULT_VARIABLE rc)
endif()

execute_process(COMMAND ${CHECK} compare ${EXPECTED} ${OUT}.stdout ${rc} ${OUT}.stderr
                RESULT_VARIABLE check_rc)
if(NOT check_rc EQUAL 0)
  message(FATAL_ERROR "${SCENARIO}: output does not match ${EXPECTED} (output in ${OUT}.stdout)")
endif()

if(WINE)
  set(native_module_args)
  if(NATIVE_MODULE)
    set(native_module_args --module ${NATIVE_MODULE})
  endif()
  execute_process(COMMAND ${NATIVE_ORBHOST} scenario ${SCENARIO} ${native_module_args} ${ARGS}
                  OUTPUT_FILE ${OUT}.native.stdout ERROR_FILE ${OUT}.native.stderr)
  execute_process(COMMAND ${CHECK} same ${EXPECTED} ${OUT}.native.stdout ${OUT}.stdout
                  RESULT_VARIABLE same_rc)
  if(NOT same_rc EQUAL 0)
    message(FATAL_ERROR "${SCENARIO}: the Wine document differs from the native one")
  endif()
endif()
