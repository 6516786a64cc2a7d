// Whole mesh files on the grids of 10^4 to 10^6 quads: our OBJ reader beside tinyobjloader's
// (ObjReader, triangulation off) on the same file, a whole `orbhost run UV_SetAlign --points
// all -o OUT` (read, selection, the command, the output written) on that file and on the same
// mesh as LWO2, and a whole `orbhost convert` of the LWO2 file to a new .glb. The runs go
// through the runner's batch entry point in this process, as orbhost's main calls it, with the
// release module loaded from its file: information beside the whole runs as child processes
// (bench_whole.cpp), which share these files, and for which tinyobjloader runs at 10^7 quads as
// well. The files live in a temporary folder of the run's own, removed at exit.
#include <benchmark/benchmark.h>

#include <CLI/CLI.hpp>
#include <tiny_obj_loader.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "file_runs.h"
#include "meshes.h"
#include "meshio/lwo2.h"
#include "meshio/meshfile.h"
#include "runner/batch.h"
#include "sizes.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

class Folder {
public:
    Folder() : path_(fs::temp_directory_path() / ("orbbench-files-" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string Path(const std::string &name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

Folder &TheFolder() {
    static Folder folder;
    return folder;
}

// The grid of `quads` written as OBJ or LWO2 (made once per size and format); its path.
} // namespace

const std::string &GridFile(int64_t quads, meshio::Format format) {
    static std::map<std::pair<int64_t, meshio::Format>, std::string> made;
    auto [it, fresh] = made.try_emplace({quads, format});
    if (!fresh) return it->second;
    // Centred on X = 0, so that UV_Sym_Pol --pairs x finds every polygon's twin but a middle
    // column's; the half-integers are exact.
    hostsim::Mesh mesh = GridMesh(quads);
    double right = 0;
    for (const auto &p : mesh.points) right = std::max(right, p[0]);
    for (auto &p : mesh.points) p[0] -= right / 2;
    std::vector<uint8_t> bytes;
    meshio::Problem problem;
    const bool obj = format == meshio::Format::kObj;
    const bool ok = obj ? meshio::WriteObjFresh(mesh, bytes, problem) : meshio::WriteLwo2Fresh(mesh, bytes, problem);
    if (!ok) {
        std::cerr << "orbbench: the grid of " << quads << " quads: " << problem.Text() << "\n";
        std::exit(1);
    }
    it->second = FilePath("grid" + std::to_string(quads) + (obj ? ".obj" : ".lwo"));
    std::ofstream(it->second, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
    return it->second;
}

std::string FilePath(const std::string &name) { return TheFolder().Path(name); }

namespace {

void Counters(benchmark::State &state, const std::string &path) {
    state.counters["quads"] = double(state.range(0));
    state.counters["file_bytes"] = double(fs::file_size(path));
}

void ReadObjFile(benchmark::State &state) {
    const std::string &path = GridFile(state.range(0), meshio::Format::kObj);
    for (auto _ : state) {
        meshio::MeshFile file;
        meshio::Problem problem;
        if (!meshio::ReadMeshFile(path, file, problem)) {
            state.SkipWithError(problem.Text().c_str());
            break;
        }
        benchmark::DoNotOptimize(file.mesh.points.data());
    }
    Counters(state, path);
}

void ReadObjTinyobj(benchmark::State &state) {
    const std::string &path = GridFile(state.range(0), meshio::Format::kObj);
    tinyobj::ObjReaderConfig config;
    config.triangulate = false;
    config.mtl_search_path = TheFolder().Path("no-materials");
    for (auto _ : state) {
        tinyobj::ObjReader reader;
        if (!reader.ParseFromFile(path, config)) {
            state.SkipWithError(reader.Error().c_str());
            break;
        }
        benchmark::DoNotOptimize(reader.GetAttrib().vertices.data());
    }
    Counters(state, path);
}

// One `orbhost run` (or, `convert`, one `orbhost convert` to a new .glb), its summary line on
// stderr swallowed.
void WholeRun(benchmark::State &state, meshio::Format format, bool convert = false) {
    const std::string &path = GridFile(state.range(0), format);
    const std::string out = TheFolder().Path(convert                          ? "out.glb"
                                             : format == meshio::Format::kObj ? "out.obj"
                                                                              : "out.lwo");
    for (auto _ : state) {
        CLI::App app;
        app.require_subcommand(1);
        orbhost::BatchCommands commands;
        orbhost::AddBatchCommands(app, commands, ORB_MODULE_PATH);
        std::vector<const char *> argv = {"orbhost",  "run", "UV_SetAlign", "--mesh",   path.c_str(),
                                          "--points", "all", "-o",          out.c_str()};
        if (convert) argv = {"orbhost", "convert", path.c_str(), "-o", out.c_str()};
        app.parse(int(argv.size()), argv.data());
        std::ostringstream said;
        std::streambuf *stderrBuffer = std::cerr.rdbuf(said.rdbuf());
        const int status = *orbhost::RunBatchCommand(commands);
        std::cerr.rdbuf(stderrBuffer);
        if (status != orbhost::kBatchKept) {
            state.SkipWithError(said.str().c_str());
            break;
        }
    }
    Counters(state, path);
}

} // namespace

void RegisterFileRunBenchmarks() {
    struct Entry {
        const char *name;
        void (*run)(benchmark::State &);
    };
    const Entry entries[] = {
        {"obj_file/read", ReadObjFile},
        {"obj_file/tinyobj", ReadObjTinyobj},
        {"obj_file/run", [](benchmark::State &state) { WholeRun(state, meshio::Format::kObj); }},
        {"lwo2_file/run", [](benchmark::State &state) { WholeRun(state, meshio::Format::kLwo2); }},
        {"lwo2_file/convert_glb", [](benchmark::State &state) { WholeRun(state, meshio::Format::kLwo2, true); }},
    };
    for (const Entry &entry : entries)
        for (int64_t quads : WholeRunQuads()) {
            // Past the sweep only the yardstick of the whole runs (bench_whole.cpp).
            if (quads > RunSizes().maxQuads && std::string(entry.name) != "obj_file/tinyobj") continue;
            benchmark::RegisterBenchmark(entry.name, entry.run)
                ->Arg(quads)
                ->ArgName("quads")
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->ComputeStatistics("min", LeastOf);
        }
}

} // namespace bench
