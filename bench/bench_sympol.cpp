// UV_Sym_Pol on mirror-symmetric meshes: pairs of polygons of k points, the whole command run
// by the host as a scenario step runs it.
#include <benchmark/benchmark.h>

#include "driver.h"
#include "meshes.h"
#include "sizes.h"

namespace bench {

namespace {

void SymPol(benchmark::State &state) {
    const int32_t k = int32_t(state.range(0));
    const int64_t pairs = state.range(1);
    UseReference(int(state.range(2)));
    static ActivateFunc *activate = FindActivation("CommandSequence", "UV_Sym_Pol");
    hostsim::Host host({}, MirrorMesh(pairs, k));
    host.RunCommand(0, "UV_Sym_Pol", activate, ServerData(), nullptr); // warms the heap, untimed
    for (auto _ : state) {
        hostsim::StepRecord step = host.RunCommand(0, "UV_Sym_Pol", activate, ServerData(), nullptr);
        benchmark::DoNotOptimize(step);
    }
    state.counters["k"] = k;
    state.counters["pairs"] = double(pairs);
    state.counters["point_pairs"] = double(pairs) * k;
    UseReference(0);
}

} // namespace

void RegisterSymPolBenchmarks() {
    for (int32_t k : {4, 64, 1024})
        for (int64_t points = 1 << 14; points <= RunSizes().maxMirrorPoints; points *= 4)
            for (int reference = 0; reference <= 1; ++reference)
                benchmark::RegisterBenchmark("sym_pol", SymPol)
                    ->Args({k, points / k, reference})
                    ->ArgNames({"k", "pairs", "ref"})
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->ComputeStatistics("min", LeastOf);
}

} // namespace bench
