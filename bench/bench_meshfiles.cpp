// LWO2 files read and written back, on shapes whose cost multiplies when a structure holds
// maps times points or layers times maps: many empty texture maps beside many points, many
// maps beside many bare layers, many bare layers. Each shape doubles its counts from one size
// to the next, so a linear cost doubles too.
#include <benchmark/benchmark.h>

#include "meshio/lwo2.h"
#include "sizes.h"
#include "tests/memory/costly_files.h"

namespace bench {

namespace {

using namespace lwo2test;

struct Shape {
    const char *name;
    Bytes (*make)(uint32_t, uint32_t);
    int64_t a, b; // at scale 1
};

// At the largest default scale (8): 3,000 empty maps beside 100k points; 20,000 bare layers
// beside 2,000 maps; 200,000 bare layers.
const Shape kShapes[] = {
    {"empty_maps", costly::EmptyMapsFile, 375, 12500},
    {"bare_layers_maps", costly::BareLayersFile, 2500, 250},
    {"bare_layers", costly::BareLayersFile, 25000, 1},
};

void ReadFile(benchmark::State &state, const Shape *shape) {
    const Bytes file = shape->make(uint32_t(shape->a * state.range(0)), uint32_t(shape->b * state.range(0)));
    for (auto _ : state) {
        hostsim::Mesh mesh;
        meshio::LwoSource source;
        meshio::Problem problem;
        benchmark::DoNotOptimize(meshio::ReadLwo2("in.lwo", file, mesh, source, problem));
    }
    state.counters["bytes"] = double(file.size());
}

// Every value changed, then the file written back over its source.
void WriteBack(benchmark::State &state, const Shape *shape) {
    const Bytes file = shape->make(uint32_t(shape->a * state.range(0)), uint32_t(shape->b * state.range(0)));
    hostsim::Mesh mesh;
    meshio::LwoSource source;
    meshio::Problem problem;
    if (!meshio::ReadLwo2("in.lwo", file, mesh, source, problem)) {
        state.SkipWithError(problem.Text().c_str());
        return;
    }
    for (hostsim::UVMap &map : mesh.maps) map.points.Update([](uint32_t, hostsim::UV &uv) { uv.u += 1; });
    for (auto _ : state) {
        Bytes out;
        benchmark::DoNotOptimize(meshio::WriteLwo2OverSource(source, mesh, out, problem));
    }
    state.counters["bytes"] = double(file.size());
}

} // namespace

void RegisterMeshFileBenchmarks() {
    for (const Shape &shape : kShapes)
        for (int64_t scale = 1; scale <= RunSizes().maxFileScale; scale *= 2) {
            benchmark::RegisterBenchmark((std::string("lwo2_read/") + shape.name).c_str(), ReadFile, &shape)
                ->Arg(scale)
                ->ArgName("scale")
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("min", LeastOf);
            benchmark::RegisterBenchmark((std::string("lwo2_write_back/") + shape.name).c_str(), WriteBack, &shape)
                ->Arg(scale)
                ->ArgName("scale")
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("min", LeastOf);
        }
}

} // namespace bench
