// orbbench: the module's benchmarks. Besides Google Benchmark's own flags it takes
// --orb_max_quads=N, --orb_max_mirror_points=N and --orb_max_file_scale=N, the largest grid,
// the largest matching run and the largest LWO2 file shape, so that a smoke run can stay at the
// smallest sizes, and --orb_max_scale_quads=N, the largest of the tool's runs past the grid
// sweep (3 x 10^6 and 10^7 quads, made only when the sweep reaches 10^6; 0 leaves them out).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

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
    bench::RegisterSymPolBenchmarks();
    bench::RegisterPointBenchmarks();
    bench::RegisterObjBenchmarks();
    bench::RegisterMeshFileBenchmarks();
    bench::RegisterPairBenchmarks();
    bench::RegisterGivenBenchmarks();
    bench::RegisterWarmToolBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
