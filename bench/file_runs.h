// Registration of the whole-file benchmarks (bench_files.cpp), called with the OBJ ones.
#pragma once

namespace bench {

void RegisterFileRunBenchmarks();

} // namespace bench
