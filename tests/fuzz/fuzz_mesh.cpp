// Fuzz target, structure-aware: the bytes build a host (build, missing globals, refusals,
// clipboard, refused writes, counts that disagree with the scans), a mesh (values that are not
// numbers, infinities, -0, duplicate positions, empty polygons, every point selected, a map
// name that is not UTF-8) and a
// sequence of command runs, scripted panels, selection changes and tool actions, some with an
// allocation made to fail. An input that starts with '{' is a scenario instead and is played as
// orbhost plays it, so the project's scenarios seed this target and mutate into new ones. The
// module is linked in; after every step the host must have seen no violation, every block the
// module allocated must have been released, and the step's record must print.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "commands/mirror.h"
#include "frame/memory.h"
#include "frame/panels.h"
#include "frame/servers.h"
#include "hostsim/host.h"
#include "runner/input.h"
#include "runner/scenario.h"
#include "tool/sym_tool.h"

namespace {

// Deals out the fuzzer's input as numbers and choices, front to back. Everything built from it
// depends only on the bytes and the order of the calls, so moving a call changes what an existing
// input means. It does not own the data, which must outlive it.
class Bytes {
public:
    Bytes(const uint8_t *data, size_t size) : p_(data), end_(data + size) {}
    // Past the end it gives 0 for ever, so a short input still builds a complete case and loops
    // counted by Below come to an end.
    uint8_t U8() { return p_ < end_ ? *p_++ : 0; }
    // Uses one byte, so the result is at most 255 even for a larger n: byte 200 with n = 13 gives
    // 5. For n = 0 it gives 0 and reads nothing.
    uint32_t Below(uint32_t n) { return n == 0 ? 0 : U8() % n; }
    // True when the byte is a multiple of oneIn. An exhausted input therefore answers true every
    // time, and the rare cases are what it gets.
    bool Chance(uint32_t oneIn) { return Below(oneIn) == 0; }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | U8();
        return v;
    }
    double Number() {
        static const double kPalette[] = {0.0,
                                          -0.0,
                                          0.5,
                                          1.0,
                                          -1.0,
                                          0.25,
                                          0.75,
                                          0.125,
                                          2.0,
                                          100.0,
                                          std::numeric_limits<double>::quiet_NaN(),
                                          std::numeric_limits<double>::infinity(),
                                          -std::numeric_limits<double>::infinity(),
                                          1e30,
                                          -1e30,
                                          1e-40,
                                          0.5 + 0x1p-23,
                                          3.4e38};
        // One more than the palette holds: with its 18 entries, 0 to 17 pick an entry and 18 takes
        // the next four bytes as the bits of a float, which may be any NaN, infinity or subnormal.
        uint32_t i = Below(sizeof kPalette / sizeof kPalette[0] + 1);
        if (i < sizeof kPalette / sizeof kPalette[0]) return kPalette[i];
        uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // Some palette values change here: 1e-40 is below the smallest normal float and becomes
    // subnormal.
    float Float() { return static_cast<float>(Number()); }
    double FiniteNumber() {
        double d = Number();
        return std::isfinite(d) ? d : 0.5;
    }

private:
    const uint8_t *p_;
    const uint8_t *end_;
};

// Each of these may be made missing from the host, independently of the others.
const char *const kGlobals[] = {"LWM: State Query 3", "Info Messages 2", "Product Info",
                                "LWPanelServices",    "LWXPanel",        "Host Display Info"};
// The second is Latin-1 "Texturä", a name that is not UTF-8 as an LWO2 file may hold one.
const char *const kMapNames[] = {"Texture", "Textur\xE4"};

// A list of indices below count, in one of four shapes: empty, all ascending, all descending, or
// drawn at random. With a count of 0 there is no valid index, so the list stays empty and no byte
// is read.
std::vector<uint32_t> Indices(Bytes &in, uint32_t count) {
    std::vector<uint32_t> list;
    if (count == 0) return list;
    switch (in.Below(5)) {
    case 0:
        break;
    case 1: // all, in index order: a selection as large as the mesh
        for (uint32_t i = 0; i < count; ++i) list.push_back(i);
        break;
    case 2:
        // The test comes before the decrement, so the unsigned index reaches 0 without wrapping: a
        // count of 3 gives 2, 1, 0.
        for (uint32_t i = count; i-- > 0;) list.push_back(i);
        break;
    default:
        // Up to count + 1 draws, each independent, so an index may come up twice, and must when
        // the list is longer than the mesh.
        for (uint32_t n = in.Below(count + 2); n > 0; --n) list.push_back(in.Below(count));
    }
    return list;
}

// Needs the finished mesh, because write errors are set by point index.
hostsim::HostConfig MakeHost(Bytes &in, const hostsim::Mesh &mesh) {
    static const uint32_t kBuilds[] = {3000, 0, 997, 998, 1165, 1166, 2518, 2519, 4095};
    hostsim::HostConfig host;
    // The first build is also the one an exhausted input gets.
    host.build = kBuilds[in.Below(sizeof kBuilds / sizeof kBuilds[0])];
    if (in.Chance(12)) host.productInfo = in.U32(); // a raw word: bits beyond the build's too
    for (const char *g : kGlobals)
        if (in.Chance(10)) host.missing.insert(g);
    host.editBegin = !in.Chance(16);
    host.panelCreate = !in.Chance(16);
    host.xpanelCreate = !in.Chance(16);
    host.clipboard = static_cast<hostsim::ClipboardMode>(in.Below(3));
    // About one point in eight gets an error, either 7 or -1, so more than one error value is met.
    for (uint32_t i = 0; i < mesh.points.size(); ++i)
        if (in.Chance(8)) host.writeErrors[i] = in.Chance(2) ? 7 : -1;
    // The amount may be drawn as 0, which leaves the scan count as it was.
    if (in.Chance(6)) host.scanExtra = static_cast<int32_t>(in.Below(4));
    if (in.Chance(6)) host.scanShort = static_cast<int32_t>(in.Below(4));
    // Width and height get the same number, from 0 to 255 since Below reads a single byte.
    if (in.Chance(8)) host.desktopWidth = host.desktopHeight = static_cast<int32_t>(in.Below(400));
    return host;
}

// Kept small, at most 12 points, 6 polygons and 2 maps, so that a few bytes describe a whole mesh
// and shared points are frequent.
hostsim::Mesh MakeMesh(Bytes &in) {
    hostsim::Mesh mesh;
    const uint32_t points = in.Below(13);
    for (uint32_t i = 0; i < points; ++i) {
        // The first point has none before it to copy, hence the test on i.
        if (i > 0 && in.Chance(4)) { // a duplicate position
            mesh.points.push_back(mesh.points[in.Below(i)]);
            continue;
        }
        // The braces fix the order of the three reads, so an input gives the same position with
        // every compiler.
        mesh.points.push_back({in.Number(), in.Number(), in.Number()});
    }
    for (uint32_t n = in.Below(7); n > 0; --n) {
        // Corners are drawn independently, so a polygon may name the same point more than once.
        std::vector<uint32_t> polygon; // may stay empty
        if (points > 0)
            for (uint32_t k = in.Below(7); k > 0; --k) polygon.push_back(in.Below(points));
        mesh.polygons.push_back(polygon);
    }
    // Below(3) gives at most 2 maps, the number of names in kMapNames; a larger bound here needs
    // more names there.
    for (uint32_t m = 0, maps = in.Below(3); m < maps; ++m) {
        hostsim::UVMap map;
        map.name = kMapNames[m];
        for (uint32_t i = 0; i < points; ++i) {
            // About a quarter of the points get no value, so maps with gaps are met too.
            if (!in.Chance(4)) map.points.Set(i, hostsim::UV{in.Float(), in.Float()});
        }
        for (uint32_t p = 0; p < mesh.polygons.size(); ++p)
            for (uint32_t point : mesh.polygons[p])
                if (in.Chance(3)) map.corners[{p, point}] = hostsim::UV{in.Float(), in.Float()};
        mesh.maps.push_back(map);
    }
    // One choice more than there are maps: the last one leaves the mesh without a current map.
    uint32_t current = in.Below(static_cast<uint32_t>(mesh.maps.size()) + 1);
    if (current < mesh.maps.size()) mesh.currentMap = mesh.maps[current].name;
    mesh.selectedPoints = Indices(in, points);
    mesh.selectedPolygons = Indices(in, static_cast<uint32_t>(mesh.polygons.size()));
    const uint32_t polygons = static_cast<uint32_t>(mesh.polygons.size());
    // These lists are drawn apart from the selections, so a point may be both selected and
    // deleted.
    if (in.Chance(4)) mesh.deletedPoints = Indices(in, points);
    if (in.Chance(4)) mesh.deletedPolygons = Indices(in, polygons);
    if (in.Chance(4)) mesh.backgroundPoints = Indices(in, points);
    if (in.Chance(4)) mesh.backgroundPolygons = Indices(in, polygons);
    return mesh;
}

// Up to five actions in any order. Nothing ties them to the panel that opens, and more may follow
// an Ok or a Cancel.
std::vector<hostsim::PanelAction> MakePanelActions(Bytes &in) {
    static const uint32_t kKeys[] = {9, 13, 100, 48, 49, 50, 51, 52, 53, 57, 97, 101, 113, 119, 120};
    std::vector<hostsim::PanelAction> actions;
    for (uint32_t n = in.Below(6); n > 0; --n) {
        hostsim::PanelAction a;
        a.path = "panel";
        switch (in.Below(6)) {
        case 0:
            a.kind = hostsim::PanelAction::Kind::Key;
            // A quarter of the keys are any byte at all, the rest come from the list above.
            a.number = in.Chance(4) ? in.U8() : kKeys[in.Below(sizeof kKeys / sizeof kKeys[0])];
            break;
        case 1:
        case 2:
            a.kind = hostsim::PanelAction::Kind::Set;
            a.number = in.Below(4);
            // Half the values come from Number, NaN and infinities included, the others are whole
            // numbers from 0 to 9.
            a.value = in.Chance(2) ? in.Number() : in.Below(10);
            break;
        case 3:
            a.kind = hostsim::PanelAction::Kind::Click;
            a.number = in.Below(5);
            break;
        case 4:
            a.kind = hostsim::PanelAction::Kind::Ok;
            break;
        default:
            a.kind = hostsim::PanelAction::Kind::Cancel;
            break;
        }
        actions.push_back(a);
    }
    return actions;
}

// Up to 13 actions without regard to a sensible order, so a tool may be asked to draw or end
// before anything was built.
std::vector<hostsim::ToolAction> MakeToolActions(Bytes &in) {
    using K = hostsim::ToolAction::Kind;
    // Click and Pump stand twice to be drawn twice as often as the others.
    static const K kKinds[] = {K::Test,   K::Build,  K::Help,   K::Dirty, K::Count, K::Panel, K::End,
                               K::Event,  K::Adjust, K::Handle, K::Draw,  K::Down,  K::XSet,  K::XGet,
                               K::Accept, K::Click,  K::Click,  K::Pump,  K::Pump};
    static const uint32_t kValueIds[] = {0x8002, 0x8003, 0x8004, 0x8001, 0};
    std::vector<hostsim::ToolAction> actions;
    for (uint32_t n = in.Below(14); n > 0; --n) {
        hostsim::ToolAction a;
        a.kind = kKinds[in.Below(sizeof kKinds / sizeof kKinds[0])];
        a.name = "action";
        a.path = "tool";
        // From -1 to 6, so that a negative number is tried as well.
        a.number = static_cast<int64_t>(in.Below(8)) - 1;
        a.right = in.Chance(2);
        a.ctrl = in.Chance(3);
        a.at[0] = in.FiniteNumber();
        a.at[1] = in.FiniteNumber();
        if (a.kind == K::XSet || a.kind == K::XGet) {
            // Replaces the small number drawn above, since these two kinds take a value's id
            // there.
            a.number = kValueIds[in.Below(sizeof kValueIds / sizeof kValueIds[0])];
            a.valueIsInteger = a.number == 0x8002;
            // The integer value runs from -1 to 2; the others may be any Number.
            a.value = a.valueIsInteger ? static_cast<double>(in.Below(4)) - 1 : in.Number();
        }
        actions.push_back(a);
    }
    // Done is not among kKinds, so it comes at most once and last. The other half of the scripts
    // stop without it.
    if (in.Chance(2)) {
        hostsim::ToolAction done;
        done.kind = K::Done;
        done.name = "done";
        actions.push_back(done);
    }
    return actions;
}

// Prints what the host recorded, then aborts, which is how libFuzzer learns that the input is a
// finding and keeps it.
[[noreturn]] void Finding(const hostsim::Host &host, const char *what) {
    std::fprintf(stderr, "fuzz_mesh: %s\n", what);
    for (const auto &v : host.Violations())
        std::fprintf(stderr, "  step %d %s: %s\n", v.step, v.kind.c_str(), v.text.c_str());
    std::abort();
}

// A row of the server table of that class, chosen by the input.
const ServerRecord &Server(Bytes &in, bool tool) {
    // The table must hold at least one row of each class: with none, Below(0) gives 0 and there is
    // no row to return.
    std::vector<const ServerRecord *> rows;
    for (const ServerRecord *row = ServerTable; row->name != nullptr; ++row)
        if ((std::strcmp(row->className, "MeshEditTool") == 0) == tool) rows.push_back(row);
    return *rows[in.Below(static_cast<uint32_t>(rows.size()))];
}

// Both class and name must match; null when no row does.
const ServerRecord *ServerNamed(const std::string &className, const std::string &name) {
    for (const ServerRecord *row = ServerTable; row->name != nullptr; ++row)
        if (className == row->className && name == row->name) return row;
    return nullptr;
}

// After each step: nothing the host objects to, nothing the module still holds, and the step's
// record and the maps print (an exception there is a finding too).
bool StepWasClean(const hostsim::Host &host, long live, const hostsim::Json &record) {
    if (hostsim::Pretty(record).empty() || hostsim::Pretty(host.Maps()).empty()) Finding(host, "nothing printed");
    if (!host.Violations().empty()) Finding(host, "the host saw a violation");
    // The count must equal the one taken before the first step, so one that has fallen is a
    // finding just as one that has risen.
    if (ModuleAllocLive() != live) Finding(host, "a step left module blocks allocated");
    return !host.ScenarioError(); // else a step the host cannot play (a control the panel lacks)
}

// Only InputError is taken as an ordinary refusal of the text; another exception from reading it
// is not caught here and ends the run as a finding.
void PlayScenario(const std::string &text) {
    orbhost::Scenario scenario;
    try {
        scenario = orbhost::ReadScenario(orbhost::ParseInput(text));
    } catch (const orbhost::InputError &) {
        return;
    }
    hostsim::Host host(scenario.host, scenario.mesh);
    // Taken before the first step, as the level to which each step must return.
    const long live = ModuleAllocLive();
    for (size_t i = 0; i < scenario.steps.size(); ++i) {
        const orbhost::Step &step = scenario.steps[i];
        const int index = static_cast<int>(i);
        // Selections and map changes make no record of their own, so the step as given is what
        // gets printed for them.
        hostsim::Json record = step.given;
        switch (step.kind) {
        case orbhost::Step::Kind::Run: {
            const ServerRecord *row = ServerNamed("CommandSequence", step.name);
            if (row == nullptr) return; // a server of the test module
            // A null script says that the step has no panel part, which is kept apart from a
            // script with no actions.
            record = hostsim::StepJson(
                host.RunCommand(index, step.name, row->activate, nullptr, step.hasPanel ? &step.panel : nullptr));
            break;
        }
        case orbhost::Step::Kind::Tool: {
            const ServerRecord *row = ServerNamed("MeshEditTool", step.name);
            if (row == nullptr) return;
            record = hostsim::StepJson(host.RunTool(index, step.name, row->activate, nullptr, step.tool));
            break;
        }
        case orbhost::Step::Kind::Select:
            host.Select(step.points, step.polygons);
            break;
        case orbhost::Step::Kind::CurrentMap:
            host.SetCurrentMap(step.map);
            break;
        }
        if (!StepWasClean(host, live, record)) return;
    }
}

} // namespace

// libFuzzer calls this many times in one process, and the module's globals outlive a call. Without
// the resets a finding could depend on the inputs before it and not come back when its own input
// is run alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Every input starts from a freshly loaded module's remembered values.
    RememberedChoices = kRememberedChoicesInitial;
    MirrorCentres[0] = MirrorCentres[1] = 0.5f;
    symToolDefaults = {0.5, 0.5, 0};

    if (size > 0 && data[0] == '{') {
        PlayScenario(std::string(reinterpret_cast<const char *>(data), size));
        return 0;
    }
    Bytes in(data, size);
    // The mesh is read before the host, which needs its point count; swapping the two would also
    // change the meaning of every stored input.
    hostsim::Mesh mesh = MakeMesh(in);
    hostsim::HostConfig config = MakeHost(in, mesh);
    hostsim::Host host(config, mesh);
    const long live = ModuleAllocLive();
    for (int step = 0, steps = 1 + static_cast<int>(in.Below(6)); step < steps; ++step) {
        // In about a third of the steps one of the first four allocations is chosen to fail.
        ModuleAllocFailAt(in.Chance(3) ? 1 + in.Below(4) : 0);
        hostsim::Json record;
        // Of the eight values one selects, one sets the map, two run a tool and the remaining four
        // run a command.
        switch (in.Below(8)) {
        case 0: {
            // Read into locals because C++ does not fix the order in which arguments are
            // evaluated, and the points must take their bytes first.
            auto points = Indices(in, static_cast<uint32_t>(mesh.points.size()));
            auto polygons = Indices(in, static_cast<uint32_t>(mesh.polygons.size()));
            host.Select(points, polygons);
            break;
        }
        case 1: {
            uint32_t m = in.Below(static_cast<uint32_t>(mesh.maps.size()) + 1);
            // An index equal to the number of maps stands for no current map.
            host.SetCurrentMap(m < mesh.maps.size() ? std::optional<std::string>(mesh.maps[m].name) : std::nullopt);
            break;
        }
        case 2:
        case 3: {
            const ServerRecord &tool = Server(in, true);
            record = hostsim::StepJson(host.RunTool(step, tool.name, tool.activate, nullptr, MakeToolActions(in)));
            break;
        }
        default: {
            const ServerRecord &command = Server(in, false);
            bool scripted = in.Chance(2);
            // Read even when the script goes unused, so the bytes taken do not depend on scripted.
            std::vector<hostsim::PanelAction> actions = MakePanelActions(in);
            record = hostsim::StepJson(
                host.RunCommand(step, command.name, command.activate, nullptr, scripted ? &actions : nullptr));
            break;
        }
        }
        // Withdrawn before the checks, since a step may end without reaching the allocation that
        // was to fail.
        ModuleAllocFailAt(0);
        // A step the host could not play ends the input quietly; a finding has already aborted
        // inside the call.
        if (!StepWasClean(host, live, record)) break;
    }
    return 0;
}
