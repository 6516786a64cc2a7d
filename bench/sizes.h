// The sizes one run sweeps, capped by the command line so that a smoke run stays small.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

struct Sizes {
    int64_t maxQuads = 1000000;        // grid benchmarks: 10^3 up to this
    int64_t maxMirrorPoints = 1 << 20; // polygon matching: points per side up to this
    int64_t maxFileScale = 8;          // LWO2 file shapes: scales 1, 2, 4, ... up to this
    int64_t maxScaleQuads = 10000000;  // the tool past the sweep: 3 x 10^6 and 10^7 quads up to this
};

Sizes &RunSizes();
// 10^3, 10^4, ... up to the cap.
std::vector<int64_t> QuadSweep();

// The least of the repetitions, reported beside Google Benchmark's own statistics.
double LeastOf(const std::vector<double> &values);

// Registration of each benchmark family, called by main once the sizes are known.
void RegisterToolBenchmarks();
// The tool's warm-heap collection and its scale runs; registered last, since they change the
// heap's settings while they run.
void RegisterWarmToolBenchmarks();
void RegisterSymPolBenchmarks();
// The collection in a fresh process against its floor (bench_fresh.cpp).
void RegisterFreshBenchmarks();
// Whole orbhost runs as child processes, beside their floors (bench_whole.cpp).
void RegisterWholeRunBenchmarks();
// The whole runs' grid sizes: the sweep's from 10^4 up, and 10^7 where the run goes past the
// sweep (the tool's scale runs' cap).
std::vector<int64_t> WholeRunQuads();
void RegisterPointBenchmarks();
void RegisterObjBenchmarks();
void RegisterMeshFileBenchmarks();
// Finding mirror twins beside reading the file (bench_pairs.cpp).
void RegisterPairBenchmarks();
// A command on a mesh in memory, as the Python package runs it (bench_given.cpp).
void RegisterGivenBenchmarks();

} // namespace bench
