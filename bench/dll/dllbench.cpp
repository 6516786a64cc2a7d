// orbdllbench: the module's commands timed through the host boundary in one build, so that the
// Windows build (orbdllbench.exe with orbtools.dll, under Wine) can be set against the native one
// (orbdllbench with orbtools.so) on the same machine. The module is loaded as orbhost loads it;
// each figure is the least of the repetitions of the activation alone (the host made and warmed
// outside the timing), beside the host's own loops over the same points, which
// show the share of the host side (the simulator built by the same compiler).
//
//   orbdllbench [--module PATH] [--points N] [--repetitions R] [--out FILE] [--filter TEXT]
//
// --filter times only the figures whose name holds TEXT (to profile one of them).
// Prints (or writes to FILE) one JSON document: {"platform", "points", "repetitions",
// "figures": {NAME: milliseconds}}. Exit 2 for a bad argument, 1 when the module cannot be loaded
// or a command fails to run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/host_loops.h"
#include "bench/meshes.h"
#include "hostsim/host.h"
#include "runner/module.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string module = orbhost::DefaultModulePath();
    int64_t points = 1000000;
    int repetitions = 5;
    std::string out;
    std::string filter; // only the figures whose name holds this text (for profiling one)
};

bool ParseCount(const char *text, int64_t low, int64_t high, int64_t *value) {
    char *end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) return false;
    *value = v;
    return true;
}

bool ParseOptions(int argc, char **argv, Options *o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        int64_t n = 0;
        if (arg == "--module" && hasValue) {
            o->module = argv[++i];
        } else if (arg == "--out" && hasValue) {
            o->out = argv[++i];
        } else if (arg == "--filter" && hasValue) {
            o->filter = argv[++i];
        } else if (arg == "--points" && hasValue && ParseCount(argv[i + 1], 64, 100000000, &n)) {
            o->points = n;
            ++i;
        } else if (arg == "--repetitions" && hasValue && ParseCount(argv[i + 1], 1, 1000, &n)) {
            o->repetitions = int(n);
            ++i;
        } else {
            std::cerr << "orbdllbench: bad argument " << arg
                      << "\nusage: orbdllbench [--module PATH] [--points 64..100000000] [--repetitions 1..1000] "
                         "[--out FILE] [--filter TEXT]\n";
            return false;
        }
    }
    return true;
}

// The least of `repetitions` timed runs of `run` on one host of `mesh`, after one untimed run
// that warms the heap and the host's records, as orbbench does. `run` returns false when the
// step went wrong.
template <typename Run> double LeastMs(const hostsim::Mesh &mesh, int repetitions, Run run, bool *failed) {
    double best = std::numeric_limits<double>::infinity();
    hostsim::Host host({}, mesh);
    for (int r = 0; r <= repetitions; ++r) {
        const Clock::time_point start = Clock::now();
        const bool ok = run(host);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!ok) *failed = true;
        if (r > 0) best = std::min(best, ms);
    }
    return best;
}

const char *const kPointCommands[] = {"UV_SetAlign",  "UV_XSymmetrize", "UV_YSymmetrize", "RoundUVValue",
                                      "UV_GetLength", "UV_GetAngle",    "UV_RotX",        "UV_RotY"};

} // namespace

int main(int argc, char **argv) {
    Options o;
    if (!ParseOptions(argc, argv, &o)) return 2;
    std::string error;
    std::unique_ptr<orbhost::Module> module = orbhost::Module::Load(o.module, &error);
    if (module == nullptr) {
        std::cerr << "orbdllbench: " << error << "\n";
        return 1;
    }
    nlohmann::json figures = nlohmann::json::object();
    bool failed = false;
    auto want = [&](const std::string &name) { return name.find(o.filter) != std::string::npos; };

    for (const char *name : kPointCommands)
        if (module->Find("CommandSequence", name) == nullptr) {
            std::cerr << "orbdllbench: the module has no CommandSequence server " << name << "\n";
            return 1;
        }
    if (module->Find("CommandSequence", "UV_Sym_Pol") == nullptr ||
        module->Find("MeshEditTool", "UV_Sym_Tool") == nullptr) {
        std::cerr << "orbdllbench: the module has no UV_Sym_Pol or no UV_Sym_Tool server\n";
        return 1;
    }

    const hostsim::Mesh grid = bench::GridMesh(o.points, o.points);
    for (const char *name : kPointCommands) {
        const orbhost::ServerInfo *server = module->Find("CommandSequence", name);
        if (!want(std::string("command/") + name)) continue;
        figures[std::string("command/") + name] = LeastMs(
            grid, o.repetitions,
            [&](hostsim::Host &host) {
                const hostsim::StepRecord step = host.RunCommand(0, name, server->activate, module->ServerData(),
                                                                 nullptr);
                return step.status == 0 && host.Violations().empty();
            },
            &failed);
    }
    // UV_GetAngle's clipboard round trip on its own: the command on three selected points, so
    // that what it costs is the clipboard's open, empty, set and close and the host's check of
    // it at the step's end (the system clipboard under Wine, simulated natively).
    if (want("clipboard/UV_GetAngle")) {
        const orbhost::ServerInfo *angle = module->Find("CommandSequence", "UV_GetAngle");
        figures["clipboard/UV_GetAngle"] = LeastMs(
            bench::GridMesh(1, 3), o.repetitions,
            [&](hostsim::Host &host) {
                const hostsim::StepRecord step = host.RunCommand(0, "UV_GetAngle", angle->activate,
                                                                 module->ServerData(), nullptr);
                return step.status == 0 && host.Violations().empty();
            },
            &failed);
    }
    uint32_t checksum = 0;
    if (want("host/scan_write"))
        figures["host/scan_write"] = LeastMs(
            grid, o.repetitions, [](hostsim::Host &host) { return bench::ScanAndWrite(host, false) > 0; }, &failed);
    if (want("host/scan_write_classic"))
        figures["host/scan_write_classic"] = LeastMs(
            grid, o.repetitions, [](hostsim::Host &host) { return bench::ScanAndWrite(host, true) > 0; }, &failed);
    if (want("host/scan_read_classic"))
        figures["host/scan_read_classic"] = LeastMs(
            grid, o.repetitions, [&](hostsim::Host &host) { return bench::ScanAndRead(host, &checksum) > 0; }, &failed);

    // The tool's activation with one build (its collection) and done; the mesh has as many quads
    // as the point commands had selected points.
    const orbhost::ServerInfo *tool = want("tool/UV_Sym_Tool") ? module->Find("MeshEditTool", "UV_Sym_Tool") : nullptr;
    const hostsim::Mesh quads = tool != nullptr ? bench::GridMesh(o.points) : hostsim::Mesh{};
    hostsim::ToolAction build;
    build.kind = hostsim::ToolAction::Kind::Build;
    build.name = "build";
    const std::vector<hostsim::ToolAction> actions = {build};
    if (tool != nullptr)
        figures["tool/UV_Sym_Tool"] = LeastMs(
            quads, o.repetitions,
            [&](hostsim::Host &host) {
                host.RunTool(0, "UV_Sym_Tool", tool->activate, module->ServerData(), actions);
                return host.Violations().empty();
            },
            &failed);

    // Polygon matching: pairs of 64-point polygons, as many points per side as above.
    const orbhost::ServerInfo *symPol = want("command/UV_Sym_Pol") ? module->Find("CommandSequence", "UV_Sym_Pol")
                                                                   : nullptr;
    const hostsim::Mesh mirror = symPol != nullptr ? bench::MirrorMesh(std::max<int64_t>(1, o.points / 64), 64)
                                                   : hostsim::Mesh{};
    if (symPol != nullptr)
        figures["command/UV_Sym_Pol"] = LeastMs(
            mirror, o.repetitions,
            [&](hostsim::Host &host) {
                const hostsim::StepRecord step = host.RunCommand(0, "UV_Sym_Pol", symPol->activate,
                                                                 module->ServerData(), nullptr);
                return step.status == 0 && host.Violations().empty();
            },
            &failed);
    if (failed) {
        std::cerr << "orbdllbench: a step did not run cleanly (status or host violations)\n";
        return 1;
    }

#ifdef _WIN32
    const char *platform = "windows";
#else
    const char *platform = "native";
#endif
    const nlohmann::json document = {
        {"platform", platform}, {"points", o.points}, {"repetitions", o.repetitions}, {"figures", figures}};
    if (o.out.empty()) {
        std::cout << document.dump(2) << "\n";
        return 0;
    }
    std::ofstream out(o.out, std::ios::binary);
    out << document.dump(2) << "\n";
    out.close();
    if (!out) {
        std::cerr << "orbdllbench: " << o.out << ": cannot be written\n";
        return 1;
    }
    return 0;
}
