// A command run on a mesh already in memory (BatchCommands::given), as the Python package's
// Mesh runs it: the same arguments through RunInProcess, without the file read and written, so
// that bench/python_bench.py's time of orbtools.run() on the same grid has the runner's own
// cost to be set against. The grid is GridMesh's, read from its LWO2 bytes as Mesh.read reads
// the file orbbenchgrid writes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "meshes.h"
#include "meshio/lwo2.h"
#include "meshio/meshfile.h"
#include "runner/batch.h"
#include "runner/in_process.h"
#include "sizes.h"

namespace bench {

namespace {

struct Command {
    const char *server;
    std::vector<std::string> options;
};

const Command kCommands[] = {
    {"RoundUVValue", {"--points=all", "--resolution=64"}},
    {"UV_SetAlign", {"--points=all"}},
};

meshio::MeshFile GridInMemory(int64_t quads) {
    std::vector<uint8_t> bytes;
    meshio::Problem problem;
    meshio::MeshFile file;
    if (!meshio::WriteLwo2Fresh(GridMesh(quads), bytes, problem) ||
        !meshio::ReadMeshBytes("grid.lwo", meshio::Format::kLwo2, std::move(bytes), file, problem)) {
        std::cerr << "orbbench: the grid of " << quads << " quads: " << problem.Text() << "\n";
        std::exit(1);
    }
    return file;
}

// The mesh is read once and edited in place by every iteration, as a script's Mesh is by one
// run after another.
void GivenRun(benchmark::State &state, const Command &command) {
    meshio::MeshFile file = GridInMemory(state.range(0));
    std::vector<std::string> arguments = {"run", command.server, "--mesh=grid.lwo"};
    arguments.insert(arguments.end(), command.options.begin(), command.options.end());
    arguments.insert(arguments.end(), {"--json", std::string("--module=") + ORB_MODULE_PATH});
    for (auto _ : state) {
        const orbhost::InProcessRun run = orbhost::RunInProcess(arguments, ORB_MODULE_PATH, &file);
        if (run.status != orbhost::kBatchKept && run.status != orbhost::kBatchNoChange) {
            state.SkipWithError(run.err.c_str());
            break;
        }
    }
    state.counters["quads"] = double(state.range(0));
}

} // namespace

void RegisterGivenBenchmarks() {
    for (const Command &command : kCommands)
        for (int64_t quads : QuadSweep()) {
            if (quads < 10000) continue; // below that a run is mostly its fixed cost
            benchmark::RegisterBenchmark((std::string("given/") + command.server).c_str(),
                                         [&command](benchmark::State &state) { GivenRun(state, command); })
                ->Arg(quads)
                ->ArgName("quads")
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("min", LeastOf);
        }
}

} // namespace bench
