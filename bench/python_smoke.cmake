# Times the Python package on a small grid beside orbbench's given/ runs and checks that
# orbbenchcheck compares the two: every figure there and a ratio printed per command. The ratio
# is printed, not enforced (a loaded machine makes small timings noisy).
set(ENV{PYTHONPATH} ${PACKAGE})
set(ENV{PYTHONDONTWRITEBYTECODE} 1)
execute_process(COMMAND ${BENCH} --benchmark_filter=^given/ --orb_max_quads=10000 --benchmark_min_time=0.01
                        --benchmark_out=${OUT}/given.json --benchmark_out_format=json
                RESULT_VARIABLE bench_result OUTPUT_QUIET)
if(NOT bench_result EQUAL 0)
  message(FATAL_ERROR "orbbench failed: ${bench_result}")
endif()
execute_process(COMMAND ${PYTHON} ${SCRIPT} --grid=${GRID} --quads=10000 --repetitions=2 --out=${OUT}/python.json
                RESULT_VARIABLE python_result OUTPUT_QUIET)
if(NOT python_result EQUAL 0)
  message(FATAL_ERROR "python_bench.py failed: ${python_result}")
endif()
execute_process(COMMAND ${CHECK} ${OUT}/given.json --python=${OUT}/python.json --python-only
                RESULT_VARIABLE check_result OUTPUT_VARIABLE check_output)
message(STATUS "${check_output}")
if(NOT check_result EQUAL 0)
  message(FATAL_ERROR "orbbenchcheck failed: ${check_result}")
endif()
foreach(command RoundUVValue UV_SetAlign)
  if(NOT check_output MATCHES "${command} from Python on a Mesh +[0-9]+\\.[0-9]+ \\(limit 1\\.2\\)")
    message(FATAL_ERROR "orbbenchcheck printed no ratio for ${command}")
  endif()
endforeach()
