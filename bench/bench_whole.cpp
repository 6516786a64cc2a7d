// What a user waits for: whole orbhost runs, each a child process of the real orbhost binary
// from its start to its end (loading the module, reading the file, the command, writing the
// output), on the grids of WholeRunQuads() as OBJ and as LWO2 (bench_files.cpp's files):
//   whole/run      orbhost run UV_SetAlign --mesh F --points all -o OUT
//   whole/tool     orbhost tool --mesh F --mark 0.25,0.5 --apply 0.75,0.25 -o OUT
//   whole/draw     orbhost draw --mesh F -o OUT.svg
//   whole/info     orbhost info F
//   whole/sym_pol  orbhost run UV_Sym_Pol --mesh F --pairs x --centre-point C -o OUT
// each with the peak of the child's resident memory (peak_rss, bytes; rss_ratio, over the
// file's size), beside the floors of handling the file's bytes at all:
//   floor/cat      cat F > /dev/null, a child process too (its start-up included);
//   floor/read     one read() of the whole file into a buffer already written, the file in
//                  the page cache;
//   floor/memcpy   a copy of the file's bytes from one buffer already written to another.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "child.h"
#include "file_runs.h"
#include "meshes.h"
#include "sizes.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

enum class Command { kRun, kTool, kDraw, kInfo, kSymPol };

std::vector<std::string> Arguments(Command command, int64_t quads, const std::string &in, bool obj) {
    const std::string out = FilePath(std::string("whole-out") + (obj ? ".obj" : ".lwo"));
    switch (command) {
    case Command::kRun:
        return {"run", "UV_SetAlign", "--mesh", in, "--points", "all", "-o", out};
    case Command::kTool:
        // Handles of shared values at every grid size, within the pick radius; the applied one
        // is not the marked one's mirror image, so the run changes it.
        return {"tool", "--mesh", in, "--mark", "0.25,0.5", "--apply", "0.75,0.25", "-o", out};
    case Command::kDraw:
        return {"draw", "--mesh", in, "-o", FilePath("whole-out.svg")};
    case Command::kInfo:
        return {"info", in};
    case Command::kSymPol:
        // The centre point named: the first row's point on X = 0 (U 0.5). Found by itself in the
        // OBJ the plane's points would disagree, since the OBJ gives a point the value of its
        // first corner, a value of its own in some polygons.
        return {"run",     "UV_Sym_Pol", "--mesh",         in,
                "--pairs", "x",          "--centre-point", std::to_string(GridWidth(quads) / 2),
                "-o",      out};
    }
    return {};
}

void SetFileCounters(benchmark::State &state, const std::string &path) {
    state.counters["quads"] = double(state.range(0));
    state.counters["file_bytes"] = double(fs::file_size(path));
}

void WholeRun(benchmark::State &state, Command command, meshio::Format format) {
    const bool obj = format == meshio::Format::kObj;
    const std::string &in = GridFile(state.range(0), format);
    // orbhost loads the module beside its binary, as a user's install has it.
    std::vector<std::string> argv = {ORB_ORBHOST_PATH};
    for (const std::string &a : Arguments(command, state.range(0), in, obj)) argv.push_back(a);
    double peak = 0;
    for (auto _ : state) {
        const ChildRun run = RunMeasured(argv);
        if (run.status != 0) {
            state.SkipWithError(("orbhost exited with status " + std::to_string(run.status)).c_str());
            break;
        }
        state.SetIterationTime(run.ms / 1e3);
        peak = std::max(peak, run.peakRss);
    }
    SetFileCounters(state, in);
    state.counters["peak_rss"] = peak;
    state.counters["rss_ratio"] = peak / double(fs::file_size(in));
}

void Cat(benchmark::State &state, meshio::Format format) {
    const std::string &in = GridFile(state.range(0), format);
    for (auto _ : state) {
        const ChildRun run = RunMeasured({"/bin/cat", in});
        if (run.status != 0) {
            state.SkipWithError("cat failed");
            break;
        }
        state.SetIterationTime(run.ms / 1e3);
    }
    SetFileCounters(state, in);
}

void ReadOnce(benchmark::State &state, meshio::Format format) {
    const std::string &in = GridFile(state.range(0), format);
    std::vector<char> buffer(fs::file_size(in) + 1, 1);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int fd = ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
        size_t got = 0;
        for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer.data() + got, buffer.size() - got)) > 0;) got += size_t(n);
        if (fd >= 0) ::close(fd);
        benchmark::DoNotOptimize(buffer.data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (got + 1 != buffer.size()) {
            state.SkipWithError("the file could not be read whole");
            break;
        }
    }
    SetFileCounters(state, in);
}

void Copy(benchmark::State &state, meshio::Format format) {
    const std::string &in = GridFile(state.range(0), format);
    const size_t bytes = size_t(fs::file_size(in));
    std::vector<char> from(bytes, 1), to(bytes, 2);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    SetFileCounters(state, in);
}

} // namespace

void RegisterWholeRunBenchmarks() {
    struct Entry {
        std::string name;
        Command command;
    };
    const Entry commands[] = {{"run", Command::kRun},
                              {"tool", Command::kTool},
                              {"draw", Command::kDraw},
                              {"info", Command::kInfo},
                              {"sym_pol", Command::kSymPol}};
    // Size by size, so that the files of one size are made before the next (the 10^7 ones are
    // a few GB).
    for (int64_t quads : WholeRunQuads())
        for (meshio::Format format : {meshio::Format::kObj, meshio::Format::kLwo2}) {
            const std::string suffix = format == meshio::Format::kObj ? "/obj" : "/lwo2";
            auto add = [&](const std::string &name, auto run) {
                benchmark::RegisterBenchmark(name.c_str(), run)
                    ->Arg(quads)
                    ->ArgName("quads")
                    ->Unit(benchmark::kMillisecond)
                    ->UseManualTime()
                    ->ComputeStatistics("min", LeastOf);
            };
            for (const Entry &e : commands)
                add("whole/" + e.name + suffix,
                    [command = e.command, format](benchmark::State &state) { WholeRun(state, command, format); });
            add("floor/cat" + suffix, [format](benchmark::State &state) { Cat(state, format); });
            add("floor/read" + suffix, [format](benchmark::State &state) { ReadOnce(state, format); });
            add("floor/memcpy" + suffix, [format](benchmark::State &state) { Copy(state, format); });
        }
}

} // namespace bench
