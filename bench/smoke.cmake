# Runs orbbench at its smallest sizes and checks the run with orbbenchcheck.
execute_process(COMMAND ${BENCH} --orb_max_quads=10000 --orb_max_mirror_points=16384 --orb_max_file_scale=1
                        --benchmark_min_time=0.01 --benchmark_out=${OUT} --benchmark_out_format=json
                RESULT_VARIABLE bench_result OUTPUT_QUIET)
if(NOT bench_result EQUAL 0)
  message(FATAL_ERROR "orbbench failed: ${bench_result}")
endif()
execute_process(COMMAND ${CHECK} ${OUT} --enforce=memory RESULT_VARIABLE check_result)
if(NOT check_result EQUAL 0)
  message(FATAL_ERROR "orbbenchcheck failed: ${check_result}")
endif()
