// Finding mirror twins (orbhost run ... --pairs x) on the grids of 10^4 to 10^6 quads, centred
// on X = 0 so that every polygon but those of a middle column has its twin, beside reading the
// same mesh from an LWO2 file: the pairing is meant to cost about what the reading does.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>

#include "meshes.h"
#include "meshio/lwo2.h"
#include "meshio/meshfile.h"
#include "runner/mirror_pairs.h"
#include "sizes.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

// The grid moved so that X = 0 runs down its middle; made once per size.
const hostsim::Mesh &CentredGrid(int64_t quads) {
    static std::map<int64_t, hostsim::Mesh> made;
    auto [it, fresh] = made.try_emplace(quads);
    if (fresh) {
        it->second = GridMesh(quads);
        double right = 0;
        for (const auto &p : it->second.points) right = std::max(right, p[0]);
        for (auto &p : it->second.points) p[0] -= right / 2; // half-integers: exact
    }
    return it->second;
}

// The centred grid as an LWO2 file in a folder of the run's own, removed at exit.
const std::string &CentredGridFile(int64_t quads) {
    static const fs::path folder = fs::temp_directory_path() / ("orbbench-pairs-" + std::to_string(::getpid()));
    static const struct Remover {
        ~Remover() {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } remover;
    static std::map<int64_t, std::string> made;
    auto [it, fresh] = made.try_emplace(quads);
    if (!fresh) return it->second;
    fs::create_directories(folder);
    std::vector<uint8_t> bytes;
    meshio::Problem problem;
    if (!meshio::WriteLwo2Fresh(CentredGrid(quads), bytes, problem)) {
        std::cerr << "orbbench: the centred grid of " << quads << " quads: " << problem.Text() << "\n";
        std::exit(1);
    }
    it->second = (folder / ("centred" + std::to_string(quads) + ".lwo")).string();
    std::ofstream(it->second, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
    return it->second;
}

void FindPairs(benchmark::State &state) {
    const hostsim::Mesh &mesh = CentredGrid(state.range(0));
    std::vector<uint32_t> all(mesh.polygons.size());
    for (uint32_t f = 0; f < all.size(); ++f) all[f] = f;
    size_t pairs = 0;
    for (auto _ : state) {
        const orbhost::MirrorPairs found = orbhost::FindPolygonPairs(mesh, all, {0, true});
        pairs = found.pairs.size();
        benchmark::DoNotOptimize(found.pairs.data());
    }
    state.counters["quads"] = double(state.range(0));
    state.counters["pairs"] = double(pairs);
}

void ReadFile(benchmark::State &state) {
    const std::string &path = CentredGridFile(state.range(0));
    for (auto _ : state) {
        meshio::MeshFile file;
        meshio::Problem problem;
        if (!meshio::ReadMeshFile(path, file, problem)) {
            state.SkipWithError(problem.Text().c_str());
            break;
        }
        benchmark::DoNotOptimize(file.mesh.points.data());
    }
    state.counters["quads"] = double(state.range(0));
    state.counters["file_bytes"] = double(fs::file_size(path));
}

} // namespace

void RegisterPairBenchmarks() {
    struct Entry {
        const char *name;
        void (*run)(benchmark::State &);
    };
    for (const Entry &entry : {Entry{"mirror_pairs/find", FindPairs}, Entry{"mirror_pairs/read_lwo2", ReadFile}})
        for (int64_t quads : QuadSweep()) {
            if (quads < 10000) continue;
            benchmark::RegisterBenchmark(entry.name, entry.run)
                ->Arg(quads)
                ->ArgName("quads")
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("min", LeastOf);
        }
}

} // namespace bench
