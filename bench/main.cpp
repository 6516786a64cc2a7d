// orbbench: the module's benchmarks. Besides Google Benchmark's own flags it takes
// --orb_max_quads=N, --orb_max_mirror_points=N and --orb_max_file_scale=N, the largest grid,
// the largest matching run and the largest LWO2 file shape, so that a smoke run can stay at the
// smallest sizes, and --orb_max_scale_quads=N, the largest of the runs past the grid sweep (the
// tool at 3 x 10^6 and 10^7 quads, the whole runs and the fresh collection at 10^7; made only
// when the sweep reaches 10^6; 0 leaves them out). Run as its own child it takes
// --orb_fresh_child=SHAPE:QUADS (bench_fresh.cpp) or --orb_child_run PROGRAM ARGS (child.h).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "child.h"
#include "collection.h"
#include "sizes.h"

namespace bench {

Sizes &RunSizes() {
    static Sizes sizes;
    return sizes;
}

double LeastOf(const std::vector<double> &values) {
    double least = values.empty() ? 0.0 : values[0];
    for (double v : values) least = v < least ? v : least;
    return least;
}

std::vector<int64_t> QuadSweep() {
    std::vector<int64_t> sweep;
    for (int64_t n = 1000; n <= RunSizes().maxQuads; n *= 10) sweep.push_back(n);
    return sweep;
}

std::vector<int64_t> WholeRunQuads() {
    std::vector<int64_t> sizes;
    for (int64_t n : QuadSweep())
        if (n >= 10000) sizes.push_back(n);
    if (RunSizes().maxQuads >= 1000000 && RunSizes().maxScaleQuads >= 10000000) sizes.push_back(10000000);
    return sizes;
}

} // namespace bench

namespace {

bool TakeSize(const char *arg, const char *flag, int64_t *value) {
    size_t length = std::strlen(flag);
    if (std::strncmp(arg, flag, length) != 0 || arg[length] != '=') return false;
    *value = std::atoll(arg + length + 1);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    // The go-between of a whole run (child.h), before anything makes this process grow.
    if (argc >= 3 && std::strcmp(argv[1], "--orb_child_run") == 0) return bench::ChildRunMain(argc - 2, argv + 2);
    // A child of collect_fresh: one collection in a process of its own, nothing else.
    constexpr const char *kFreshChild = "--orb_fresh_child=";
    if (argc == 2 && std::strncmp(argv[1], kFreshChild, std::strlen(kFreshChild)) == 0)
        return bench::FreshChild(argv[1] + std::strlen(kFreshChild));
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (i > 0 && (TakeSize(argv[i], "--orb_max_quads", &bench::RunSizes().maxQuads) ||
                      TakeSize(argv[i], "--orb_max_mirror_points", &bench::RunSizes().maxMirrorPoints) ||
                      TakeSize(argv[i], "--orb_max_file_scale", &bench::RunSizes().maxFileScale) ||
                      TakeSize(argv[i], "--orb_max_scale_quads", &bench::RunSizes().maxScaleQuads)))
            continue;
        rest.push_back(argv[i]);
    }
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    if (benchmark::ReportUnrecognizedArguments(count, rest.data())) return 1;
    bench::RegisterToolBenchmarks();
    bench::RegisterFreshBenchmarks();
    bench::RegisterSymPolBenchmarks();
    bench::RegisterPointBenchmarks();
    bench::RegisterObjBenchmarks();
    bench::RegisterWholeRunBenchmarks();
    bench::RegisterMeshFileBenchmarks();
    bench::RegisterPairBenchmarks();
    bench::RegisterGivenBenchmarks();
    bench::RegisterWarmToolBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
