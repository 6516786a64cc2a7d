// orbbenchcheck: reads one run of orbbench (Google Benchmark JSON) and checks the goals, each
// the ratio of two figures of that run:
//   APPLY at the largest grid <= 2 x APPLY at the smallest;
//   the collection's own work (the collection less the host's reads) <= 1.5 x std::sort of its
//   samples, all three on a warm heap, at 10^6 quads and, where the run has it, at 10^7;
//   matching at k = 1024 <= 20 x k = 64, per polygon pair, at the same points per side;
//   every point command that writes, at the largest size, <= 1.3 x the host's scan-and-write
//   loop (with the scan the command is bound to), and each measuring command <= 1.3 x the
//   host's scan-and-read loop;
//   the collection's peak memory <= 1.2 x the arrays of the reference algorithm, at every size;
//   with --dll-native and --dll-wine (two runs of orbdllbench, scripts/wine-ratio.sh), every
//   command's activation in the Windows build under Wine <= 1.3 x the native build's (RUN.json
//   may then be left out, and only these goals are checked).
//   with --python (bench/python_bench.py's document), orbtools.run() on a Mesh in memory
//   <= 1.2 x orbbench's given/ run of the same command on the same grid, at the largest grid
//   both have (--python-only: only these goals, RUN.json then needs only the given/ figures);
//   reading the grid's OBJ file <= 1 x tinyobjloader's read of it, a whole orbhost run on it
//   <= 2 x and on the same mesh as LWO2 <= 1 x, and each of these per quad at the largest grid
//   <= 1.5 x per quad at the smallest.
// Beside them, as figures checked against nothing: the collection on a fresh heap with its
// floors, and how the collection and APPLY grow past the sweep.
// It prints one line per goal, and can write the figures as a Markdown table and as data for
// the plot (one file per panel). --enforce=all fails (exit 1) on any goal missed, --enforce=memory
// only on the memory goal (which does not depend on the machine's load), --enforce=none never. A
// run that lacks a figure a goal needs fails with exit 2 whatever --enforce says.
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
        const double ids = Need("host_scan_write/points:" + large).ms;
        const double classic = Need("host_scan_write_classic/points:" + large).ms;
        for (const char *command :
             {"UV_SetAlign", "UV_XSymmetrize", "UV_YSymmetrize", "RoundUVValue", "UV_RotX", "UV_RotY"}) {
            const bool classicScan = std::string(command).rfind("UV_Rot", 0) == 0;
            Goal g{std::string(command) + " near the host's own loop", std::string("/ host scan-and-write") +
                                                                           (classicScan ? " (classic scan), " : ", ") +
                                                                           large + " points"};
            g.value = Need(std::string("point/") + command + "/points:" + large).ms / (classicScan ? classic : ids);
            g.limit = 1.3;
            goals.push_back(g);
        }

        ReadOnlyGoals(large, goals);
        FileGoals(goals);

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
        const double reads = Need("host_scan_read_classic/points:" + large).ms;
        for (const char *command : {"UV_GetLength", "UV_GetAngle"}) {
            Goal g{std::string(command) + " near the host's read loop",
                   "/ host scan-and-read (classic scan), " + large + " points"};
            g.value = Need(std::string("point/") + command + "/points:" + large).ms / reads;
            g.limit = 1.3;
            goals.push_back(g);
        }
    }

    // The collection: its own work on a warm heap against the sort (the goal, at 10^6 quads and
    // at 10^7 where the run went that far), then the same collection on a fresh heap with what
    // it cannot do without there, then the growth past the sweep.
    void CollectionGoals(const std::string &large, std::vector<Goal> *goals) {
        auto ownWork = [&](const std::string &quads, bool required) {
            const Figure *warm = required ? &Need("collect_warm/quads:" + quads) : Find("collect_warm/quads:" + quads);
            if (warm == nullptr) return;
            Goal g{"collection's own work near a sort",
                   "(collect - host reads) / std::sort, heap warm, " + quads + " quads"};
            g.value = Counter(*warm, "own_ms") / Counter(*warm, "sort_ms");
            g.limit = 1.5;
            goals->push_back(g);
            goals->push_back({"  the collection, heap warm", "collect / std::sort",
                              Counter(*warm, "collect_ms") / Counter(*warm, "sort_ms")});
            goals->push_back({"  the host's reads, heap warm", "host reads / std::sort",
                              Counter(*warm, "reads_ms") / Counter(*warm, "sort_ms")});
        };
        ownWork(large, true);
        if (large != "10000000") ownWork("10000000", false);

        const double sort = Need("sort_samples/quads:" + large).ms;
        goals->push_back({"the collection on a fresh heap", "collect / std::sort, " + large + " quads",
                          Need("collect/quads:" + large + "/ref:0").ms / sort});
        if (const Figure *reads = Find("collect_host_reads/quads:" + large))
            goals->push_back({"  the host's reads, fresh heap", "host reads / std::sort", reads->ms / sort});
        if (const Figure *touch = Find("collect_touch_arrays/quads:" + large))
            goals->push_back({"  the reference arrays first written", "arrays written / std::sort", touch->ms / sort});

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
        const std::vector<long> sizes = Sizes("obj_file/tinyobj", "quads");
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
                         {"whole OBJ run near tinyobjloader's read", "obj_file/run", 2.0},
                         {"whole LWO2 run near tinyobjloader's read", "lwo2_file/run", 1.0}};
        for (const auto &g : vsTinyobj) {
            Goal goal{g.name, std::string(g.family) + " / obj_file/tinyobj, " + large + " quads"};
            goal.value = ms(g.family, large) / tinyobj;
            goal.limit = g.limit;
            goals.push_back(goal);
        }
        const double quads = double(sizes.back()) / double(sizes.front());
        for (const char *family :
             {"obj_file/read", "obj_file/tinyobj", "obj_file/run", "lwo2_file/run", "lwo2_file/convert_glb"}) {
            Goal goal{std::string(family) + " linear in the mesh", "per quad, " + large + " / " + small + " quads"};
            goal.value = ms(family, large) / ms(family, small) / quads;
            goal.limit = 1.5;
            goals.push_back(goal);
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
// command's activation time (the least of its repetitions) in the one over the other. The host
// loops are shown beside them, without a limit: they are the host side alone (the simulator in
// orbdllbench.exe), which no change to the module makes quicker. False when a figure is missing.
bool WineGoals(const Json &native, const Json &wine, std::vector<Goal> &goals) {
    bool complete = true;
    auto ratio = [&](const std::string &name) {
        const Json &a = native.at("figures"), &b = wine.at("figures");
        if (!a.contains(name) || !b.contains(name) || !a[name].is_number() || !b[name].is_number()) {
            std::cerr << "orbbenchcheck: the orbdllbench runs have no figure " << name << "\n";
            complete = false;
            return double(NAN);
        }
        return b[name].get<double>() / a[name].get<double>();
    };
    const std::string points = std::to_string(native.value("points", 0)) + " points";
    for (const char *command : {"UV_SetAlign", "UV_XSymmetrize", "UV_YSymmetrize", "RoundUVValue", "UV_GetLength",
                                "UV_GetAngle", "UV_RotX", "UV_RotY", "UV_Sym_Pol"}) {
        Goal g{std::string(command) + " under Wine", "DLL under Wine / native, " + points};
        g.value = ratio(std::string("command/") + command);
        g.limit = 1.3;
        goals.push_back(g);
    }
    Goal tool{"UV_Sym_Tool's collection under Wine", "DLL under Wine / native, " + points + " (quads)"};
    tool.value = ratio("tool/UV_Sym_Tool");
    tool.limit = 1.3;
    goals.push_back(tool);
    for (const char *loop : {"scan_write", "scan_write_classic", "scan_read_classic"})
        goals.push_back({std::string("  host's ") + loop + " alone", "the host side under Wine / native",
                         ratio(std::string("host/") + loop)});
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
        if (colon == std::string::npos) continue;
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
        for (const char *key : {"samples", "handles", "peak_ratio", "changed", "point_pairs"})
            if (fig.counters.contains(key))
                counters += std::string(counters.empty() ? "" : ", ") + key + " " +
                            (std::string(key) == "peak_ratio" ? Fixed(fig.counters[key].get<double>(), 3)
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
    std::string input, table, data, enforce = "none", dllNative, dllWine, python;
    bool pythonOnly = false;
    const char *usage = "usage: orbbenchcheck [RUN.json] [--enforce=all|memory|none] [--table=FILE.md] "
                        "[--data=PREFIX] [--dll-native=FILE.json --dll-wine=FILE.json] "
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
            take("--dll-native", &dllNative) || take("--dll-wine", &dllWine) || take("--python", &python))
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
    if ((input.empty() && !wine) || (dllNative.empty() != dllWine.empty()) ||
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
        Json native, windows;
        if (!ReadJson(dllNative, &native) || !ReadJson(dllWine, &windows)) return 2;
        try {
            missing = !WineGoals(native, windows, goals) || missing;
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
