// orbbenchcheck: reads one run of orbbench (Google Benchmark JSON) and checks the goals, each
// the ratio of two figures of that run. What a user waits for:
//   whole orbhost runs, child processes of the real binary, at the largest grid up to 10^6
//   quads: UV_SetAlign on the OBJ <= 0.7 x tinyobjloader's load of it and on the LWO2 <= 0.4 x,
//   draw <= 1.5 x and the tool <= 1.2 x the run of the same format, the peak resident memory of
//   run, tool and draw <= 4 x the file, and from 10^6 to 10^7 quads (where the run has both)
//   every whole run's growth per quad <= 1.2;
//   the collection's own work (the collection less the host's reads) in a fresh process <= its
//   one-core floor (a radix sort of its samples' keys plus the first write of the arrays the
//   reference algorithm prescribes), on the grid of distinct values and on the grid, at 10^6
//   quads and at 10^7 where the run has it, with its growth per quad <= 1.2 between them;
//   APPLY at the largest grid <= 2 x APPLY at the smallest;
//   matching at k = 1024 <= 20 x k = 64, per polygon pair, at the same points per side;
//   every point command that writes, at the largest size, <= 1.3 x the host's scan-and-write
//   loop with the scan it is bound to (the mirror commands: writing half the points), and the
//   measuring commands <= 1.3 x the host's scan-and-read loop (UV_GetAngle: of its three points);
//   the collection's peak memory <= 1.2 x the arrays of the reference algorithm, at every size;
//   reading the grid's OBJ file <= 1 x tinyobjloader's read of it, both per quad at the largest
//   grid <= 1.5 x per quad at the smallest;
//   with --dll-native and --dll-wine (two runs of orbdllbench, scripts/wine-ratio.sh), every
//   command's activation in the Windows build under Wine <= 1.1 x the native build's with the
//   Windows heap policy, UV_GetAngle's clipboard round trip under Wine <= 0.5 ms, and with
//   --dll-whole a whole orbhost.exe run under Wine <= 1.5 x the native one (RUN.json may then be
//   left out, and only these goals are checked);
//   with --python (bench/python_bench.py's document), orbtools.run() on a Mesh in memory
//   <= 1.2 x orbbench's given/ run of the same command on the same grid, at the largest grid
//   both have (--python-only: only these goals, RUN.json then needs only the given/ figures).
// Beside them, as figures checked against nothing (indented): the parts of each goal, the
// collection on a warm heap against std::sort, the runs in process, and how the collection and
// APPLY grow past the sweep.
// It prints one line per goal, and can write the figures as a Markdown table and as data for
// the plot (one file per panel). --enforce=all fails (exit 1) on any goal missed, --enforce=memory
// only on the collection's memory goal (which depends neither on the machine's load nor on the
// size), --enforce=none never. A run that lacks a figure a goal needs fails with exit 2 whatever
// --enforce says.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

namespace {

std::string Fixed(double x, int digits);

struct Figure {
    double ms = 0; // real time per iteration
    Json counters; // the user counters of the entry
    Json means;    // where the run repeated: the counters' means over the repetitions
};

double ToMs(double t, const std::string &unit) {
    if (unit == "ns") return t / 1e6;
    if (unit == "us") return t / 1e3;
    if (unit == "s") return t * 1e3;
    return t;
}

// name without "/real_time" or "/manual_time" -> figure. Where the run repeated: the least of
// the repetitions (the one least disturbed by whatever else the machine ran), else their median;
// else the one run. The means of the counters are kept beside it.
std::map<std::string, Figure> ReadFigures(const Json &run) {
    std::map<std::string, Figure> figures;
    std::map<std::string, int> rank; // of the entry kept: 3 min, 2 median, 1 a single run
    std::map<std::string, Json> means;
    for (const Json &b : run.at("benchmarks")) {
        std::string name = b.value("run_name", b.at("name").get<std::string>());
        for (const std::string suffix : {"/real_time", "/manual_time"})
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                name.resize(name.size() - suffix.size());
        // A fixed count of iterations is part of the name, not of what was measured.
        if (const size_t at = name.find("/iterations:"); at != std::string::npos) name.resize(at);
        const std::string kind = b.value("run_type", "iteration");
        const std::string aggregate = b.value("aggregate_name", "");
        const int r = kind == "iteration" ? 1 : aggregate == "min" ? 3 : aggregate == "median" ? 2 : 0;
        if (b.contains("error_occurred") && b["error_occurred"].get<bool>()) continue;
        if (aggregate == "mean") {
            for (auto &[key, value] : b.items())
                if (value.is_number()) means[name][key] = value;
            continue;
        }
        if (r == 0 || r <= rank[name]) continue;
        Figure f;
        f.ms = ToMs(b.at("real_time").get<double>(), b.value("time_unit", "ns"));
        for (auto &[key, value] : b.items())
            if (value.is_number() && key != "real_time" && key != "cpu_time" && key != "iterations" &&
                key != "repetitions" && key != "repetition_index" && key != "threads" && key != "family_index" &&
                key != "per_family_instance_index")
                f.counters[key] = value;
        figures[name] = f;
        rank[name] = r;
    }
    for (auto &[name, counters] : means)
        if (figures.count(name) != 0) figures[name].means = counters;
    return figures;
}

struct Goal {
    std::string name;
    std::string ratio; // what is divided by what
    double value = NAN;
    double limit = 0; // 0: a figure shown beside a goal, checked against nothing
    bool memory = false;
    bool Met() const { return limit == 0 || (std::isfinite(value) && value <= limit); }
};

class Checker {
public:
    explicit Checker(std::map<std::string, Figure> figures) : f_(std::move(figures)) {}

    const Figure *Find(const std::string &name) const {
        auto it = f_.find(name);
        return it == f_.end() ? nullptr : &it->second;
    }
    const Figure &Need(const std::string &name) {
        const Figure *fig = Find(name);
        if (fig == nullptr) {
            std::cerr << "orbbenchcheck: the run has no figure " << name << "\n";
            missing_ = true;
            static Figure none{NAN, Json::object(), Json::object()};
            return none;
        }
        return *fig;
    }
    bool Missing() const { return missing_; }

    // Grid sizes (quads) of a family, ascending.
    std::vector<long> Sizes(const std::string &prefix, const std::string &arg) const {
        std::set<long> sizes;
        for (const auto &[name, fig] : f_)
            if (name.rfind(prefix + "/" + arg + ":", 0) == 0)
                sizes.insert(std::stol(name.substr(prefix.size() + arg.size() + 2)));
        return {sizes.begin(), sizes.end()};
    }

    std::vector<Goal> Goals() {
        std::vector<Goal> goals;
        // The sweep's sizes; APPLY also runs past them, the cold collection does not.
        const std::vector<long> grid = Sizes("collect", "quads");
        if (grid.empty()) {
            std::cerr << "orbbenchcheck: the run has no grid benchmarks\n";
            missing_ = true;
            return goals;
        }
        const std::string small = std::to_string(grid.front()), large = std::to_string(grid.back());

        Goal apply{"APPLY does not grow with the mesh", "apply " + large + " / apply " + small + " quads"};
        apply.value = Need("apply/quads:" + large + "/ref:0").ms / Need("apply/quads:" + small + "/ref:0").ms;
        apply.limit = 2.0;
        goals.push_back(apply);

        CollectionGoals(large, &goals);

        // Matching: the largest points per side that both k = 64 and k = 1024 ran at.
        long points = 0;
        for (long pairs : Sizes("sym_pol", "k:1024/pairs"))
            if (Find("sym_pol/k:64/pairs:" + std::to_string(pairs * 16) + "/ref:0")) points = pairs * 1024;
        Goal match{"matching linear in k", "per polygon pair, k 1024 / k 64, " + std::to_string(points) + " points"};
        if (points == 0) {
            std::cerr << "orbbenchcheck: no matching runs at equal points for k = 64 and 1024\n";
            missing_ = true;
        } else {
            const std::string p1024 = std::to_string(points / 1024), p64 = std::to_string(points / 64);
            match.value = (Need("sym_pol/k:1024/pairs:" + p1024 + "/ref:0").ms / double(points / 1024)) /
                          (Need("sym_pol/k:64/pairs:" + p64 + "/ref:0").ms / double(points / 64));
        }
        match.limit = 20.0;
        goals.push_back(match);

        // Each command against the host's loop with the scan it is bound to: the measuring and
        // rotation commands always use the classic scan, the others the ID scan on this host.
        // The mirror commands write half the points they scan (the targets): against the loop
        // that writes that half.
        const double ids = Need("host_scan_write/points:" + large).ms;
        const double classic = Need("host_scan_write_classic/points:" + large).ms;
        const double half = Need("host_scan_write_half/points:" + large).ms;
        for (const char *command :
             {"UV_SetAlign", "UV_XSymmetrize", "UV_YSymmetrize", "RoundUVValue", "UV_RotX", "UV_RotY"}) {
            const bool classicScan = std::string(command).rfind("UV_Rot", 0) == 0;
            const bool mirror = std::string(command).find("Symmetrize") != std::string::npos;
            Goal g{std::string(command) + " near the host's own loop", std::string("/ host scan-and-write") +
                                                                           (classicScan ? " (classic scan), "
                                                                            : mirror    ? " of half the points, "
                                                                                        : ", ") +
                                                                           large + " points"};
            g.value = Need(std::string("point/") + command + "/points:" + large).ms / (classicScan ? classic
                                                                                       : mirror    ? half
                                                                                                   : ids);
            g.limit = 1.3;
            goals.push_back(g);
        }

        ReadOnlyGoals(large, goals);
        FileGoals(goals);
        WholeRunGoals(goals);

        Goal memory{"collection memory", "peak / reference arrays, worst of all sizes"};
        memory.memory = true;
        memory.limit = 1.2;
        double worst = 0;
        for (long n : grid) {
            const Figure &fig = Need("collect/quads:" + std::to_string(n) + "/ref:0");
            if (fig.counters.contains("peak_ratio"))
                worst = std::max(worst, fig.counters["peak_ratio"].get<double>());
            else
                missing_ = true;
        }
        memory.value = worst;
        goals.push_back(memory);
        return goals;
    }

    // The measuring commands only read: against the host's scan-and-read loop (classic scan),
    // which is what they must do at least; scan-and-write would flatter them.
    void ReadOnlyGoals(const std::string &large, std::vector<Goal> &goals) {
        // UV_GetAngle reads three points and ends the scan: against the same three reads.
        const double reads = Need("host_scan_read_classic/points:" + large).ms;
        const double three = Need("host_scan_read_first3/points:" + large).ms;
        for (const char *command : {"UV_GetLength", "UV_GetAngle"}) {
            const bool angle = std::string(command) == "UV_GetAngle";
            Goal g{std::string(command) + " near the host's read loop", std::string("/ host scan-and-read") +
                                                                            (angle ? " of the first three" : "") +
                                                                            " (classic scan), " + large + " points"};
            g.value = Need(std::string("point/") + command + "/points:" + large).ms / (angle ? three : reads);
            g.limit = 1.3;
            goals.push_back(g);
        }
    }

    // The collection. The goal: its own work (the collection less the host's reads) in a fresh
    // process, at most its one-core floor (the radix sort of its samples' keys plus the first
    // write of the prescribed arrays), on the grid of distinct values and on the grid, at 10^6
    // quads (the sweep's largest) and at 10^7 where the run went that far; and its growth per
    // quad from the one to the other. Beside it, as information: the warm heap's figures against
    // std::sort, and the growth of the warm collection and of APPLY past the sweep.
    void CollectionGoals(const std::string &large, std::vector<Goal> *goals) {
        for (const char *shape : {"1", "0"}) {
            const std::string name = std::string(shape) == "1" ? "distinct values" : "grid";
            auto family = [&](const std::string &quads) {
                return "collect_fresh/quads:" + quads + "/distinct:" + shape;
            };
            std::vector<std::string> sizes = {large};
            if (large != "10000000" && Find(family("10000000")) != nullptr) sizes.push_back("10000000");
            for (const std::string &quads : sizes) {
                const Figure &fresh = Need(family(quads));
                const double floor = Counter(fresh, "floor_ms");
                Goal g{"collection's own work at its floor, " + name,
                       "(collect - host reads) / (radix sort + arrays first written), fresh process, " + quads +
                           " quads"};
                g.value = Counter(fresh, "own_ms") / floor;
                g.limit = 1.0;
                goals->push_back(g);
                goals->push_back({"  the collection", "collect / floor", Counter(fresh, "collect_ms") / floor});
                goals->push_back({"  the host's reads", "host reads / floor", Counter(fresh, "reads_ms") / floor});
                goals->push_back({"  the radix sort", "radix sort / floor", Counter(fresh, "radix_ms") / floor});
                goals->push_back({"  std::sort by U", "std::sort / radix sort",
                                  Counter(fresh, "sort_ms") / Counter(fresh, "radix_ms")});
            }
            if (sizes.size() == 2) {
                Goal g{"fresh collection linear, " + name, "per quad, 10000000 / " + large + " quads"};
                g.value = Counter(Need(family(sizes[1])), "collect_ms") / Counter(Need(family(large)), "collect_ms") /
                          (1e7 / std::stod(large));
                g.limit = 1.2;
                goals->push_back(g);
            }
        }

        auto warmFigures = [&](const std::string &quads, bool required) {
            const Figure *warm = required ? &Need("collect_warm/quads:" + quads) : Find("collect_warm/quads:" + quads);
            if (warm == nullptr) return;
            goals->push_back({"the collection's own work, heap warm",
                              "(collect - host reads) / std::sort, " + quads + " quads",
                              Counter(*warm, "own_ms") / Counter(*warm, "sort_ms")});
            goals->push_back({"  the collection, heap warm", "collect / std::sort",
                              Counter(*warm, "collect_ms") / Counter(*warm, "sort_ms")});
            goals->push_back({"  the host's reads, heap warm", "host reads / std::sort",
                              Counter(*warm, "reads_ms") / Counter(*warm, "sort_ms")});
        };
        warmFigures(large, true);
        if (large != "10000000") warmFigures("10000000", false);

        const double sort = Need("sort_samples/quads:" + large).ms;
        goals->push_back({"the collection, warm process", "collect / std::sort, " + large + " quads",
                          Need("collect/quads:" + large + "/ref:0").ms / sort});
        if (const Figure *reads = Find("collect_host_reads/quads:" + large))
            goals->push_back({"  the host's reads", "host reads / std::sort", reads->ms / sort});
        if (const Figure *touch = Find("collect_touch_arrays/quads:" + large))
            goals->push_back({"  the reference arrays written", "arrays written / std::sort", touch->ms / sort});

        // Growth past the sweep: the collection per quad (1 where its cost is linear) and APPLY
        // per call (1 where it does not grow with the mesh).
        const Figure *warmLarge = Find("collect_warm/quads:" + large);
        const Figure *applyLarge = Find("apply/quads:" + large + "/ref:0");
        for (const char *scale : {"3000000", "10000000"}) {
            const double times = std::stod(scale) / std::stod(large);
            const Figure *warm = Find(std::string("collect_warm/quads:") + scale);
            if (warm != nullptr && warmLarge != nullptr && scale != large)
                goals->push_back({std::string("collection growth, heap warm, ") + scale + " quads",
                                  "collect " + std::string(scale) + " / collect " + large + " / " + Fixed(times, 0),
                                  Counter(*warm, "collect_ms") / Counter(*warmLarge, "collect_ms") / times});
            const Figure *apply = Find(std::string("apply/quads:") + scale + "/ref:0");
            if (apply != nullptr && applyLarge != nullptr && scale != large)
                goals->push_back({std::string("APPLY growth, ") + scale + " quads",
                                  "apply " + std::string(scale) + " / apply " + large, apply->ms / applyLarge->ms});
        }
    }

    // A counter of a figure, NaN (and the run marked incomplete) when it has none: its mean
    // over the repetitions where the run repeated, so that a difference of two figures is not
    // the luckiest of three.
    double Counter(const Figure &fig, const char *key) {
        const Json &counters = fig.means.contains(key) ? fig.means : fig.counters;
        if (!counters.contains(key)) {
            missing_ = true;
            return NAN;
        }
        return counters[key].get<double>();
    }

    // Mesh files: the OBJ reader and whole runs against tinyobjloader's load of the same OBJ
    // file, at the largest size, and each figure's growth per quad from the smallest size to
    // the largest (1.0: linear).
    void FileGoals(std::vector<Goal> &goals) {
        const std::vector<long> sizes = Sizes("obj_file/read", "quads");
        if (sizes.empty()) {
            std::cerr << "orbbenchcheck: the run has no mesh file benchmarks\n";
            missing_ = true;
            return;
        }
        const std::string small = std::to_string(sizes.front()), large = std::to_string(sizes.back());
        auto ms = [&](const std::string &family, const std::string &quads) {
            return Need(family + "/quads:" + quads).ms;
        };
        const double tinyobj = ms("obj_file/tinyobj", large);
        const struct {
            const char *name, *family;
            double limit;
        } vsTinyobj[] = {{"OBJ read near tinyobjloader's", "obj_file/read", 1.0},
                         // In this process, without the start-up and the module's loading: the
                         // goals are the child processes' (WholeRunGoals).
                         {"  OBJ run in process", "obj_file/run", 0},
                         {"  LWO2 run in process", "lwo2_file/run", 0}};
        for (const auto &g : vsTinyobj) {
            Goal goal{g.name, std::string(g.family) + " / obj_file/tinyobj, " + large + " quads"};
            goal.value = ms(g.family, large) / tinyobj;
            goal.limit = g.limit;
            goals.push_back(goal);
        }
        const double quads = double(sizes.back()) / double(sizes.front());
        for (const char *family : {"obj_file/read", "obj_file/tinyobj", "lwo2_file/convert_glb"}) {
            Goal goal{std::string(family) + " linear in the mesh", "per quad, " + large + " / " + small + " quads"};
            goal.value = ms(family, large) / ms(family, small) / quads;
            goal.limit = 1.5;
            goals.push_back(goal);
        }
    }

    // What a user waits for: whole orbhost runs as child processes. At the largest size up to
    // 10^6 quads: UV_SetAlign on the OBJ <= 0.7 x tinyobjloader's load of it and on the LWO2
    // <= 0.4 x (of the OBJ of the same grid), draw <= 1.5 x and the tool <= 1.2 x the run of the
    // same format, each run's peak resident memory <= 4 x its file (run, tool, draw; at 10^7 as
    // well); from 10^6 to 10^7 quads, where the run has both, every whole run's growth per quad
    // <= 1.2. Beside them: each run over the floors of handling the file's bytes.
    void WholeRunGoals(std::vector<Goal> &goals) {
        std::vector<long> sizes;
        for (long n : Sizes("whole/run/obj", "quads"))
            if (n <= 1000000) sizes.push_back(n);
        if (sizes.empty()) {
            std::cerr << "orbbenchcheck: the run has no whole-run benchmarks\n";
            missing_ = true;
            return;
        }
        const std::string mid = std::to_string(sizes.back());
        auto ms = [&](const std::string &family, const std::string &quads) {
            return Need(family + "/quads:" + quads).ms;
        };
        const double tinyobj = ms("obj_file/tinyobj", mid);
        const struct {
            const char *format, *name;
            double limit;
        } formats[] = {{"obj", "OBJ", 0.7}, {"lwo2", "LWO2", 0.4}};
        for (const auto &f : formats) {
            const std::string fmt = f.format;
            const double run = ms("whole/run/" + fmt, mid);
            Goal g{std::string("whole ") + f.name + " run",
                   "whole/run/" + fmt + " / obj_file/tinyobj, " + mid + " quads"};
            g.value = run / tinyobj;
            g.limit = f.limit;
            goals.push_back(g);
            Goal draw{std::string("whole ") + f.name + " draw near its run",
                      "whole/draw / whole/run, " + mid + " quads"};
            draw.value = ms("whole/draw/" + fmt, mid) / run;
            draw.limit = 1.5;
            goals.push_back(draw);
            Goal tool{std::string("whole ") + f.name + " tool near its run",
                      "whole/tool / whole/run, " + mid + " quads"};
            tool.value = ms("whole/tool/" + fmt, mid) / run;
            tool.limit = 1.2;
            goals.push_back(tool);
            for (const char *other : {"info", "sym_pol"})
                goals.push_back({std::string("  whole ") + f.name + " " + other,
                                 std::string("whole/") + other + " / whole/run",
                                 ms(std::string("whole/") + other + "/" + fmt, mid) / run});
            for (const char *floor : {"cat", "read", "memcpy"})
                goals.push_back({std::string("  ") + floor + " of the " + f.name + " file",
                                 std::string("whole/run / floor/") + floor,
                                 run / ms(std::string("floor/") + floor + "/" + fmt, mid)});
        }
        std::vector<std::string> memorySizes = {mid};
        if (mid != "10000000" && Find("whole/run/obj/quads:10000000") != nullptr) memorySizes.push_back("10000000");
        for (const std::string &quads : memorySizes) {
            for (const auto &f : formats)
                for (const char *command : {"run", "tool", "draw"}) {
                    const std::string family = std::string("whole/") + command + "/" + f.format + "/quads:" + quads;
                    Goal g{std::string("whole ") + f.name + " " + command + " memory",
                           "peak resident / file, " + quads + " quads"};
                    const Figure &fig = Need(family);
                    g.value = fig.counters.contains("rss_ratio") ? fig.counters["rss_ratio"].get<double>() : NAN;
                    g.limit = 4.0;
                    goals.push_back(g);
                }
        }
        if (mid != "1000000" || Find("whole/run/obj/quads:10000000") == nullptr) return;
        for (const auto &f : formats)
            for (const char *command : {"run", "tool", "draw", "info", "sym_pol"}) {
                const std::string family = std::string("whole/") + command + "/" + f.format;
                Goal g{"whole " + std::string(f.name) + " " + command + " linear",
                       "per quad, 10000000 / 1000000 quads"};
                g.value = ms(family, "10000000") / ms(family, "1000000") / 10.0;
                g.limit = 1.2;
                goals.push_back(g);
            }
    }

    // What the reference algorithms cost beside the module's own, at every size both ran.
    std::vector<std::pair<std::string, double>> SpeedUps() const {
        std::vector<std::pair<std::string, double>> out;
        for (const auto &[name, fig] : f_) {
            const std::string tag = "/ref:0";
            if (name.size() < tag.size() || name.compare(name.size() - tag.size(), tag.size(), tag) != 0) continue;
            const Figure *reference = Find(name.substr(0, name.size() - tag.size()) + "/ref:1");
            if (reference != nullptr) out.push_back({name.substr(0, name.size() - tag.size()), reference->ms / fig.ms});
        }
        return out;
    }

    const std::map<std::string, Figure> &All() const { return f_; }

private:
    std::map<std::string, Figure> f_;
    bool missing_ = false;
};

// The Windows build under Wine against the native one: two documents of orbdllbench, each
// command's activation time (the least of its repetitions) in the one over the other, the native
// one run with the Windows heap policy for large blocks (scripts/wine-ratio.sh). UV_GetAngle
// reads three points and copies its angle to the clipboard, the system's under Wine and one in
// memory natively, so its ratio is information and its goal is the clipboard round trip under
// Wine on its own. The host loops are shown beside them, without a limit: they are the host
// side alone (the simulator in orbdllbench.exe), which no change to the module makes quicker.
// With `whole` (scripts/wine-ratio.sh's whole.json): a whole orbhost.exe run under Wine against
// the native orbhost, Wine's start-up included. False when a figure is missing.
bool WineGoals(const Json &native, const Json &wine, const Json *whole, std::vector<Goal> &goals) {
    bool complete = true;
    auto figure = [&](const Json &document, const std::string &name) {
        const Json &figures = document.at("figures");
        if (!figures.contains(name) || !figures[name].is_number()) {
            std::cerr << "orbbenchcheck: the orbdllbench runs have no figure " << name << "\n";
            complete = false;
            return double(NAN);
        }
        return figures[name].get<double>();
    };
    auto ratio = [&](const std::string &name) { return figure(wine, name) / figure(native, name); };
    const std::string points = std::to_string(native.value("points", 0)) + " points";
    for (const char *command : {"UV_SetAlign", "UV_XSymmetrize", "UV_YSymmetrize", "RoundUVValue", "UV_GetLength",
                                "UV_GetAngle", "UV_RotX", "UV_RotY", "UV_Sym_Pol"}) {
        const bool angle = std::string(command) == "UV_GetAngle";
        Goal g{std::string(angle ? "  " : "") + command + " under Wine", "DLL under Wine / native, " + points};
        g.value = ratio(std::string("command/") + command);
        g.limit = angle ? 0 : 1.1;
        goals.push_back(g);
    }
    Goal tool{"UV_Sym_Tool's collection under Wine", "DLL under Wine / native, " + points + " (quads)"};
    tool.value = ratio("tool/UV_Sym_Tool");
    tool.limit = 1.1;
    goals.push_back(tool);
    Goal clipboard{"UV_GetAngle's clipboard round trip", "ms under Wine, three points"};
    clipboard.value = figure(wine, "clipboard/UV_GetAngle");
    clipboard.limit = 0.5;
    goals.push_back(clipboard);
    for (const char *loop : {"scan_write", "scan_write_classic", "scan_read_classic"})
        goals.push_back({std::string("  host's ") + loop + " alone", "the host side under Wine / native",
                         ratio(std::string("host/") + loop)});
    if (whole != nullptr) {
        const std::string quads = std::to_string(whole->value("quads", 0)) + " quads";
        for (const char *format : {"lwo", "obj"}) {
            Goal g{std::string("whole orbhost.exe run under Wine, ") + (std::string(format) == "obj" ? "OBJ" : "LWO2"),
                   "under Wine / native, start-up included, " + quads};
            g.value = figure(*whole, std::string("wine/") + format) / figure(*whole, std::string("native/") + format);
            g.limit = 1.5;
            goals.push_back(g);
        }
    }
    return complete;
}

// The Python package: each command's orbtools.run() on a Mesh (python/SERVER/quads:Q in the
// document of bench/python_bench.py) over the runner's own run on a mesh in memory (orbbench's
// given/SERVER/quads:Q), at the largest grid that both have. False when a figure is missing.
bool PythonGoals(const Json &python, const Checker &checker, std::vector<Goal> &goals) {
    bool complete = true;
    for (const char *command : {"RoundUVValue", "UV_SetAlign"}) {
        const std::string prefix = std::string("python/") + command + "/quads:";
        long largest = 0;
        for (const auto &[name, value] : python.at("figures").items())
            if (name.rfind(prefix, 0) == 0 && value.is_number() &&
                checker.Find(std::string("given/") + command + "/quads:" + name.substr(prefix.size())) != nullptr)
                largest = std::max(largest, std::stol(name.substr(prefix.size())));
        Goal g{std::string(command) + " from Python on a Mesh",
               "orbtools.run() / the runner on the mesh in memory, " + std::to_string(largest) + " quads"};
        g.limit = 1.2;
        if (largest == 0) {
            std::cerr << "orbbenchcheck: no grid with both python/" << command << " and given/" << command << "\n";
            complete = false;
        } else {
            const std::string quads = std::to_string(largest);
            g.value = python["figures"][prefix + quads].get<double>() /
                      checker.Find(std::string("given/") + command + "/quads:" + quads)->ms;
        }
        goals.push_back(g);
    }
    return complete;
}

std::string Fixed(double x, int digits) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, x);
    return text;
}

// Milliseconds with three significant digits, small values in microseconds.
std::string Time(double ms) {
    if (!std::isfinite(ms)) return "-";
    if (ms < 0.001) return Fixed(ms * 1e6, 0) + " ns";
    if (ms < 1.0) return Fixed(ms * 1e3, ms < 0.01 ? 2 : ms < 0.1 ? 1 : 0) + " µs";
    return Fixed(ms, ms < 10 ? 2 : ms < 100 ? 1 : 0) + " ms";
}

// The family of a benchmark name and its size: "collect (ref)" and 1000000.
bool Series(const std::string &name, std::string *series, long *size) {
    std::vector<std::string> parts;
    std::stringstream in(name);
    for (std::string part; std::getline(in, part, '/');) parts.push_back(part);
    if (parts.size() < 2) return false;
    std::string family = parts[0];
    size_t first = 1;
    if (family == "point") {
        family += "/" + parts[1];
        first = 2;
    }
    *size = -1;
    std::string extra;
    for (size_t i = first; i < parts.size(); ++i) {
        const size_t colon = parts[i].find(':');
        if (colon == std::string::npos) {
            family += "/" + parts[i]; // whole/run/obj, obj_file/read
            continue;
        }
        const std::string key = parts[i].substr(0, colon), value = parts[i].substr(colon + 1);
        if (key == "quads" || key == "points" || key == "pairs")
            *size = std::stol(value);
        else if (key == "ref")
            extra += value == "1" ? " reference" : "";
        else
            extra += " " + key + "=" + value;
    }
    *series = family + extra;
    return *size >= 0;
}

void WriteTable(const std::string &path, const Checker &checker, const std::vector<Goal> &goals, const Json &context) {
    std::ofstream out(path);
    out << "Machine: " << context.value("num_cpus", 0) << " cores at " << Fixed(context.value("mhz_per_cpu", 0.0), 0)
        << " MHz; run of " << context.value("date", "") << ".\n\n";
    out << "| goal | ratio | figure | limit | |\n|---|---|---:|---:|---|\n";
    for (const Goal &g : goals)
        out << "| " << g.name << " | " << g.ratio << " | " << Fixed(g.value, 2) << " | "
            << (g.limit == 0 ? "" : Fixed(g.limit, 1)) << " | "
            << (g.limit == 0 ? ""
                : g.Met()    ? "met"
                             : "**missed**")
            << " |\n";
    out << "\nThe reference algorithms against the module's own (time of the reference ÷ time of the "
           "module's):\n\n"
        << "| benchmark | speed-up |\n|---|---:|\n";
    for (const auto &[name, ratio] : checker.SpeedUps()) out << "| " << name << " | " << Fixed(ratio, 1) << "x |\n";
    out << "\nEvery figure (real time per run, the least of the repetitions):\n\n| benchmark | "
           "time | counters "
           "|\n|---|---:|---|\n";
    for (const auto &[name, fig] : checker.All()) {
        std::string counters;
        for (const char *key :
             {"samples", "handles", "peak_ratio", "changed", "point_pairs", "rss_ratio", "own_ms", "floor_ms"})
            if (fig.counters.contains(key))
                counters += std::string(counters.empty() ? "" : ", ") + key + " " +
                            (std::string(key) == "peak_ratio" || std::string(key) == "rss_ratio"
                                 ? Fixed(fig.counters[key].get<double>(), std::string(key) == "rss_ratio" ? 2 : 3)
                             : std::string(key).find("_ms") != std::string::npos
                                 ? Time(fig.counters[key].get<double>())
                                 : Fixed(fig.counters[key].get<double>(), 0));
        out << "| " << name << " | " << Time(fig.ms) << " | " << counters << " |\n";
    }
}

// The plot's panels: which families each one shows.
std::string Panel(const std::string &series) {
    if (series.rfind("point/", 0) == 0 || series.rfind("host_scan_write", 0) == 0) return "points";
    if (series.rfind("collect", 0) == 0 || series.rfind("sort_samples", 0) == 0) return "collection";
    if (series.rfind("apply", 0) == 0) return "apply";
    if (series.rfind("write_back", 0) == 0) return "write_back";
    if (series.rfind("sym_pol", 0) == 0) return "sym_pol";
    if (series.rfind("whole/", 0) == 0 || series.rfind("floor/", 0) == 0 || series == "obj_file/tinyobj")
        return "whole";
    return "";
}

// PREFIX-PANEL.dat per panel: one block per series, headed by its name, "size milliseconds"
// lines, blocks two blank lines apart (gnuplot's index).
void WriteData(const std::string &prefix, const Checker &checker) {
    std::map<std::string, std::map<std::string, std::map<long, double>>> panels;
    for (const auto &[name, fig] : checker.All()) {
        std::string s;
        long size = 0;
        if (Series(name, &s, &size) && !Panel(s).empty()) panels[Panel(s)][s][size] = fig.ms;
    }
    for (const auto &[panel, series] : panels) {
        std::ofstream out(prefix + "-" + panel + ".dat");
        for (const auto &[s, points] : series) {
            out << "\"" << s << "\"\n";
            for (const auto &[size, ms] : points) out << size << " " << ms << "\n";
            out << "\n\n";
        }
    }
}

bool ReadJson(const std::string &path, Json *out) {
    try {
        std::ifstream in(path);
        *out = Json::parse(in);
        return true;
    } catch (const std::exception &e) {
        std::cerr << "orbbenchcheck: " << path << ": " << e.what() << "\n";
        return false;
    }
}

void PrintGoal(const Goal &g) {
    if (g.limit == 0)
        std::printf("%-7s %-40s %6.2f              %s\n", "", g.name.c_str(), g.value, g.ratio.c_str());
    else
        std::printf("%-7s %-40s %6.2f (limit %.1f)  %s\n", g.Met() ? "met" : "MISSED", g.name.c_str(), g.value, g.limit,
                    g.ratio.c_str());
}

} // namespace

int main(int argc, char **argv) {
    std::string input, table, data, enforce = "none", dllNative, dllWine, dllWhole, python;
    bool pythonOnly = false;
    const char *usage = "usage: orbbenchcheck [RUN.json] [--enforce=all|memory|none] [--table=FILE.md] "
                        "[--data=PREFIX] [--dll-native=FILE.json --dll-wine=FILE.json [--dll-whole=FILE.json]] "
                        "[--python=FILE.json [--python-only]]\n";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto take = [&](const char *flag, std::string *value) {
            const std::string prefix = std::string(flag) + "=";
            if (arg.rfind(prefix, 0) != 0) return false;
            *value = arg.substr(prefix.size());
            return true;
        };
        if (take("--table", &table) || take("--data", &data) || take("--enforce", &enforce) ||
            take("--dll-native", &dllNative) || take("--dll-wine", &dllWine) || take("--dll-whole", &dllWhole) ||
            take("--python", &python))
            continue;
        if (arg == "--python-only") {
            pythonOnly = true;
            continue;
        }
        if (!arg.empty() && arg[0] != '-' && input.empty()) {
            input = arg;
            continue;
        }
        std::cerr << usage;
        return 2;
    }
    // RUN.json may be left out when the two orbdllbench runs are given: only the Wine goals then.
    const bool wine = !dllNative.empty() || !dllWine.empty();
    if ((input.empty() && !wine) || (dllNative.empty() != dllWine.empty()) || (!dllWhole.empty() && !wine) ||
        (enforce != "all" && enforce != "memory" && enforce != "none") ||
        (input.empty() && (!table.empty() || !data.empty())) ||
        ((!python.empty() || pythonOnly) && (input.empty() || python.empty()))) {
        std::cerr << usage;
        return 2;
    }
    std::vector<Goal> goals;
    bool missing = false;
    Json run;
    if (!input.empty() && !ReadJson(input, &run)) return 2;
    Checker checker(input.empty() ? std::map<std::string, Figure>{} : ReadFigures(run));
    if (!input.empty() && !pythonOnly) {
        goals = checker.Goals();
        missing = checker.Missing();
    }
    if (!python.empty()) {
        Json document;
        if (!ReadJson(python, &document)) return 2;
        try {
            missing = !PythonGoals(document, checker, goals) || missing;
        } catch (const std::exception &e) {
            std::cerr << "orbbenchcheck: " << python << ": " << e.what() << "\n";
            return 2;
        }
    }
    if (wine) {
        Json native, windows, whole;
        if (!ReadJson(dllNative, &native) || !ReadJson(dllWine, &windows)) return 2;
        if (!dllWhole.empty() && !ReadJson(dllWhole, &whole)) return 2;
        try {
            missing = !WineGoals(native, windows, dllWhole.empty() ? nullptr : &whole, goals) || missing;
        } catch (const std::exception &e) {
            std::cerr << "orbbenchcheck: the orbdllbench runs: " << e.what() << "\n";
            return 2;
        }
    }
    bool failed = false;
    for (const Goal &g : goals) {
        PrintGoal(g);
        if (!g.Met() && (enforce == "all" || (enforce == "memory" && g.memory))) failed = true;
    }
    for (const auto &[name, ratio] : checker.SpeedUps())
        std::printf("reference/own %-40s %8.1fx\n", name.c_str(), ratio);
    if (!table.empty()) WriteTable(table, checker, goals, run.value("context", Json::object()));
    if (!data.empty()) WriteData(data, checker);
    if (missing) return 2;
    return failed ? 1 : 0;
}
