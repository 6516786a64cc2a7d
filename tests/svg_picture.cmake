# Renders the example model's UV layout (drawn by orbhost) in headless Chromium and compares the
# picture with the expected one.
#   -DORBHOST= -DMODULE= -DCHROMIUM= -DPNGDIFF= -DEXPECTED= -DOUT=
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${ORBHOST} example ${OUT}/example --module ${MODULE}
                OUTPUT_QUIET ERROR_QUIET)
if(NOT EXISTS ${OUT}/example/0-strip.svg)
  message(FATAL_ERROR "orbhost example wrote no ${OUT}/example/0-strip.svg")
endif()
# The window is the picture's own size, as its root element gives it.
file(READ ${OUT}/example/0-strip.svg svg LIMIT 400)
if(NOT svg MATCHES "<svg [^>]*width=\"([0-9]+)(\\.[0-9]+)?\" height=\"([0-9]+)(\\.[0-9]+)?\"")
  message(FATAL_ERROR "${OUT}/example/0-strip.svg: no width and height on its <svg> element")
endif()
set(size ${CMAKE_MATCH_1},${CMAKE_MATCH_3})
execute_process(COMMAND ${CHROMIUM} --headless --no-sandbox --disable-gpu --hide-scrollbars
                        --force-device-scale-factor=1 --window-size=${size}
                        --user-data-dir=${OUT}/profile --screenshot=${OUT}/strip.png
                        file://${OUT}/example/0-strip.svg
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET TIMEOUT 120)
if(NOT EXISTS ${OUT}/strip.png)
  message(FATAL_ERROR "Chromium wrote no picture (exit ${rc})")
endif()
execute_process(COMMAND ${PNGDIFF} ${OUT}/strip.png ${EXPECTED} RESULT_VARIABLE diff_rc)
if(NOT diff_rc EQUAL 0)
  message(FATAL_ERROR "${OUT}/strip.png differs from ${EXPECTED}")
endif()
