# Runs the native orbdllbench at a small size and checks, with orbbenchcheck, that its document
# has every figure the Wine goals need (the run stands for both builds; no Wine here).
execute_process(COMMAND ${DLLBENCH} --points 1000 --repetitions 1 --out ${OUT} RESULT_VARIABLE bench_result)
if(NOT bench_result EQUAL 0)
  message(FATAL_ERROR "orbdllbench failed: ${bench_result}")
endif()
execute_process(COMMAND ${CHECK} --dll-native=${OUT} --dll-wine=${OUT} RESULT_VARIABLE check_result)
if(NOT check_result EQUAL 0)
  message(FATAL_ERROR "orbbenchcheck failed: ${check_result}")
endif()
