#include "batch.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <iostream>

#include "../meshio/meshfile.h"
#include "batch_report.h"
#include "batch_result.h"
#include "draw_png.h"
#include "draw_request.h"
#include "draw_svg.h"
#include "help.h"
#include "many_files.h"
#include "module.h"
#include "play.h"
#include "scenario.h"

namespace orbhost {
namespace {

using hostsim::PanelAction;
using hostsim::ToolAction;

// The input file of the run in progress. Every message of a batch run begins with it, so that
// the log of a run over a folder tells which file each line is about.
const std::string *gInput = nullptr;
// What the run in progress did, for the result document (batch_result.h).
FileRecord *gRecord = nullptr;

struct RunningOn {
    RunningOn(const std::string &input, FileRecord &record) {
        gInput = &input;
        gRecord = &record;
    }
    ~RunningOn() {
        gInput = nullptr;
        gRecord = nullptr;
    }
    RunningOn(const RunningOn &) = delete;
    RunningOn &operator=(const RunningOn &) = delete;
};

// One line on stderr, naming the input file unless the text begins with it already.
void Show(const std::string &text) {
    if (gInput == nullptr || gInput->empty())
        std::cerr << "orbhost: " << text << "\n";
    else if (text.rfind(*gInput + ": ", 0) == 0)
        std::cerr << text << "\n";
    else
        std::cerr << *gInput << ": " << text << "\n";
}

// One of the runner's own lines about the file, also kept for the result document (there
// without the file's name, which the document gives once).
std::string Say(const std::string &text) {
    Show(text);
    if (!gRecord) return text;
    const std::string named = gRecord->input + ": ";
    gRecord->notes.push_back(text.rfind(named, 0) == 0 ? text.substr(named.size()) : text);
    return gRecord->notes.back();
}

// The line that tells why the file's run failed.
int Fail(const std::string &text, int status) {
    const std::string said = Say(text);
    if (gRecord) gRecord->error = said;
    return status;
}

int Refuse(const std::string &text) { return Fail(text, kBatchBadInput); }

// The mesh file read, its current map chosen and the selection made.
std::optional<std::string> LoadMesh(const BatchCommands &c, meshio::MeshFile &file) {
    meshio::Problem problem;
    if (!meshio::ReadMeshFile(c.mesh, file, problem)) return problem.Text();
    if (!c.map.empty()) {
        if (!file.mesh.FindMap(c.map)) {
            std::string names;
            for (const hostsim::UVMap &m : file.mesh.maps) names += (names.empty() ? "" : ", ") + m.name;
            return "--map: " + c.mesh + " has no texture map \"" + c.map +
                   "\" (it has: " + (names.empty() ? "none" : names) + ")";
        }
        file.mesh.currentMap = c.map;
    }
    return ApplySelection(file.mesh, c.selection);
}

PanelAction Key(uint32_t code, const std::string &option) {
    PanelAction a;
    a.kind = PanelAction::Kind::Key;
    a.number = code;
    a.given = {{"key", code}};
    a.path = option;
    return a;
}

PanelAction Set(uint32_t control, double value, const std::string &option) {
    PanelAction a;
    a.kind = PanelAction::Kind::Set;
    a.number = control;
    a.value = value;
    a.given = {{"set", control}, {"value", value}};
    a.path = option;
    return a;
}

PanelAction Click(uint32_t control, const std::string &option) {
    PanelAction a;
    a.kind = PanelAction::Kind::Click;
    a.number = control;
    a.given = {{"click", control}};
    a.path = option;
    return a;
}

// The index of `value` among `choices` (by either spelling), or a refusal naming them.
std::optional<std::string> Pick(const char *option, const std::string &value, Choices choices, uint32_t &index) {
    for (uint32_t i = 0; i < choices.size(); ++i)
        if (value == choices[i].name || (choices[i].also && value == choices[i].also)) {
            index = i;
            return std::nullopt;
        }
    std::string list;
    for (const Choice &choice : choices) list += std::string(list.empty() ? "" : ", ") + choice.name;
    return std::string(option) + ": expected one of " + list + ", found \"" + value + "\"";
}

// One panel option of `orbhost run`: what --help tells of it, whether the user gave it, and the
// key presses and edits a user would make for it in the command's panel (or the refusal of its
// value).
struct RunOption {
    OptionDoc doc;
    bool (*given)(const BatchCommands &c);
    std::optional<std::string> (*play)(const BatchCommands &c, std::vector<PanelAction> &actions);
    const char *name() const { return doc.name; }
};

using Played = std::optional<std::string>;
using Actions = std::vector<PanelAction>;

// The values as the panels name them; the defaults are what the panels start with when the
// module is freshly loaded, as every run loads it.
constexpr Choice kModes[] = {{"u"}, {"v"}, {"uv"}, {"orth"}, {"each"}};
constexpr Choice kResolutions[] = {{"64"},   {"128"},  {"256"},  {"512"},  {"768"},
                                   {"1024"}, {"1536"}, {"2048"}, {"3072"}, {"4096"}};
constexpr Choice kSnaps[] = {{"center", "centre"}, {"border"}};
constexpr Choice kRoundAxes[] = {{"u"}, {"v"}, {"uv", "both"}};
constexpr Choice kModelAxes[] = {{"x"}, {"y"}};
constexpr Choice kUVAxes[] = {{"u"}, {"v"}};

constexpr RunOption kMode{{"--mode", nullptr, kModes, "", "u", "the alignment mode (keys 1 to 5)"},
                          [](const BatchCommands &c) { return bool(c.mode); },
                          [](const BatchCommands &c, Actions &actions) -> Played {
                              uint32_t index = 0; // the digit keys pick the alignment mode
                              if (auto e = Pick("--mode", *c.mode, kModes, index)) return e;
                              actions.push_back(Key('1' + index, "--mode"));
                              return std::nullopt;
                          }};
constexpr RunOption kU{
    {"--u", nullptr, {}, "FLOAT", "the first selected point's U", "the U value in percent, as the panel shows it"},
    [](const BatchCommands &c) { return bool(c.u); },
    [](const BatchCommands &c, Actions &actions) -> Played {
        actions.push_back(Set(1, *c.u, "--u")); // percent, as the panel shows it
        return std::nullopt;
    }};
constexpr RunOption kV{{"--v", nullptr, {}, "FLOAT", "the first selected point's V", "the V value in percent"},
                       [](const BatchCommands &c) { return bool(c.v); },
                       [](const BatchCommands &c, Actions &actions) -> Played {
                           actions.push_back(Set(2, *c.v, "--v"));
                           return std::nullopt;
                       }};
constexpr RunOption kClipboard{{"--clipboard", nullptr, {}, "", "", "press \"ClipBrd\": copy the mode and values"},
                               [](const BatchCommands &c) { return c.clipboard; },
                               [](const BatchCommands &, Actions &actions) -> Played {
                                   actions.push_back(Click(3, "--clipboard"));
                                   return std::nullopt;
                               }};
constexpr RunOption kResolution{{"--resolution", nullptr, kResolutions, "", "1024", "the texel grid (keys 1 to 9, 0)"},
                                [](const BatchCommands &c) { return bool(c.resolution); },
                                [](const BatchCommands &c, Actions &actions) -> Played {
                                    // '1' to '9' pick 64 to 3072, '0' picks 4096
                                    uint32_t i = 0;
                                    if (auto e = Pick("--resolution", std::to_string(*c.resolution), kResolutions, i))
                                        return e;
                                    actions.push_back(Key(i == 9 ? '0' : uint32_t('1' + i), "--resolution"));
                                    return std::nullopt;
                                }};
constexpr RunOption kSnap{{"--snap", nullptr, kSnaps, "", "border", "snap to texel centres or texel borders"},
                          [](const BatchCommands &c) { return bool(c.snap); },
                          [](const BatchCommands &c, Actions &actions) -> Played {
                              uint32_t index = 0;
                              if (auto e = Pick("--snap", *c.snap, kSnaps, index)) return e;
                              actions.push_back(Set(0, index, "--snap"));
                              return std::nullopt;
                          }};
constexpr RunOption kAxis{{"--axis", nullptr, kRoundAxes, "", "uv", "the axes to snap (keys q, w, e)"},
                          [](const BatchCommands &c) { return bool(c.axis); },
                          [](const BatchCommands &c, Actions &actions) -> Played {
                              uint32_t index = 0; // 'q', 'w', 'e' pick U, V, both
                              if (auto e = Pick("--axis", *c.axis, kRoundAxes, index)) return e;
                              actions.push_back(Key(index == 0 ? 'q' : index == 1 ? 'w' : 'e', "--axis"));
                              return std::nullopt;
                          }};
constexpr RunOption kCentre{
    {"--centre", "--center", {}, "FLOAT", "0.5", "the centre line (used with an even point count)"},
    [](const BatchCommands &c) { return bool(c.centre); },
    [](const BatchCommands &c, Actions &actions) -> Played {
        // Tab puts the field into editing, then the value is typed
        actions.push_back(Key(9, "--centre"));
        actions.push_back(Set(0, *c.centre, "--centre"));
        return std::nullopt;
    }};
constexpr RunOption kMirrorAxis{{"--mirror-axis", nullptr, kModelAxes, "", "x", "the model axis (\"sym decide\")"},
                                [](const BatchCommands &c) { return bool(c.mirrorAxis); },
                                [](const BatchCommands &c, Actions &actions) -> Played {
                                    uint32_t index = 0;
                                    if (auto e = Pick("--mirror-axis", *c.mirrorAxis, kModelAxes, index)) return e;
                                    actions.push_back(Set(0, index, "--mirror-axis"));
                                    return std::nullopt;
                                }};
constexpr RunOption kUVAxis{{"--uv-axis", nullptr, kUVAxes, "", "u", "the UV component mirrored (\"uv sym\")"},
                            [](const BatchCommands &c) { return bool(c.uvAxis); },
                            [](const BatchCommands &c, Actions &actions) -> Played {
                                uint32_t index = 0;
                                if (auto e = Pick("--uv-axis", *c.uvAxis, kUVAxes, index)) return e;
                                actions.push_back(Set(1, index, "--uv-axis"));
                                return std::nullopt;
                            }};

// Every panel option, in the order --help lists them: a given option of another command is
// refused in this order, and a refusal lists a command's options in it.
constexpr const RunOption *kRunOptions[] = {&kMode, &kU,    &kV,      &kClipboard,  &kResolution,
                                            &kSnap, &kAxis, &kCentre, &kMirrorAxis, &kUVAxis};

// The options of the tool verb.
constexpr Choice kToolAxes[] = {{"u"}, {"v"}};
constexpr OptionDoc kToolAxis{"--axis", nullptr, kToolAxes, "", "u", "\"Sym U/V\": the axis mirrored"};
constexpr OptionDoc kToolCentre{
    "--centre", "--center", {}, "FLOAT", "0.5", "the symmetry line's centre on that axis (\"centerU\" or \"centerV\")"};
constexpr OptionDoc kToolPickRadius{
    "--pick-radius", nullptr, {}, "FLOAT", "0.01", "a click takes the nearest handle within this UV distance"};

// The module's servers in the order it lists them, each with a line on what it does and, for
// the commands with a panel, its options in the order the panel plays them. The tool is played
// by `orbhost tool`, every other server by `orbhost run`.
struct RunServer {
    const char *name;
    const char *summary;
    const RunOption *options[4];
    bool tool = false;
};
constexpr RunServer kRunServers[] = {
    {"UV_SetAlign",
     "gives the selected points one U, one V or one UV, or lines up the inner points between the first and the last",
     {&kMode, &kU, &kV, &kClipboard}},
    {"UV_XSymmetrize",
     "makes the selected points, two by two, mirror images across a vertical line U = centre",
     {&kCentre}},
    {"UV_YSymmetrize", "the same across a horizontal line V = centre", {&kCentre}},
    {"RoundUVValue",
     "snaps the selected points' UVs to the texel grid of a chosen resolution",
     {&kSnap, &kAxis, &kResolution}},
    {"UV_Sym_Tool", "interactive: mirrors single UV positions across a symmetry line", {}, true},
    {"UV_Sym_Pol",
     "gives the selected polygons the mirrored UVs of their mirror-twin polygons",
     {&kMirrorAxis, &kUVAxis}},
    {"UV_GetAngle", "shows an angle of the selected points' UVs and copies it", {}},
    {"UV_GetLength", "shows the length of the path through the selected points' UVs and copies it", {}},
    {"UV_RotX", "turns the selected points' UVs about the first point: first-to-second along +U", {}},
    {"UV_RotY", "the same onto +V", {}},
};

// The exit statuses of each verb, in the order --help lists them.
constexpr ExitDoc kRunExits[] = {
    {kBatchKept, "the command kept its edit, or showed its result"},
    {kBatchNoChange, "the command ended without a change (its message says why); nothing written"},
    {kBatchBadInput, "bad input: a file or option refused, nothing selected; nothing written"},
    {kBatchFault, "the module could not be loaded, crashed or broke a rule of the host; nothing written"},
    {kBatchNotRun, "several files: orbhost could not start itself again for a file (5 tries); not run"},
};
constexpr ExitDoc kToolExits[] = {
    {kBatchKept, "the tool changed values"},
    {kBatchNoChange, "the tool ended without a change; nothing written"},
    {kBatchBadInput, "bad input: a file or option refused, a click with no handle in reach; nothing written"},
    {kBatchFault, "the module could not be loaded, crashed or broke a rule of the host; nothing written"},
    {kBatchNotRun, "several files: orbhost could not start itself again for a file (5 tries); not run"},
};
constexpr ExitDoc kDrawExits[] = {
    {kBatchKept, "the picture was written"},
    {kBatchBadInput, "bad input: a file or option refused; nothing written"},
    {kBatchNotRun, "several files: orbhost could not start itself again for a file (5 tries); not run"},
};

// The server's row, or none for a name the module does not serve.
const RunServer *FindRunServer(const std::string &name) {
    for (const RunServer &server : kRunServers)
        if (name == server.name) return &server;
    return nullptr;
}

bool TakesOption(const RunServer *server, const RunOption *option) {
    return server &&
           std::find(std::begin(server->options), std::end(server->options), option) != std::end(server->options);
}

// The panel options a user would give: keys where the panel has keys that pick a value,
// edits of the controls otherwise; then the panel is confirmed.
std::optional<std::string> PanelActions(const BatchCommands &c, std::vector<PanelAction> &actions) {
    const RunServer *server = FindRunServer(c.server);
    for (const RunOption *option : kRunOptions) {
        if (!option->given(c) || TakesOption(server, option)) continue;
        std::string list;
        for (const RunOption *o : kRunOptions)
            if (TakesOption(server, o)) list += (list.empty() ? "" : ", ") + std::string(o->name());
        return std::string(option->name()) + " is not an option of " + c.server +
               " (its options: " + (list.empty() ? "none" : list) + ")";
    }
    if (server)
        for (const RunOption *option : server->options)
            if (option && option->given(c))
                if (auto e = option->play(c, actions)) return e;
    if (!actions.empty()) {
        PanelAction ok;
        ok.given = "ok";
        ok.path = "the panel";
        actions.push_back(ok);
    }
    return std::nullopt;
}

// A command the module does not serve: the table above knows the module's own commands; any
// other name (another module's, or the tool, which `orbhost tool` plays) is looked up in the
// module once. A module that cannot be loaded is left to the run, which reports it as a fault.
std::optional<std::string> UnservedCommand(const BatchCommands &c) {
    const RunServer *server = FindRunServer(c.server);
    if (server && !server->tool) return std::nullopt;
    std::string error;
    std::unique_ptr<Module> module = Module::Load(c.modulePath, &error);
    if (!module) return std::nullopt;
    Scenario scenario;
    Step step;
    step.kind = Step::Kind::Run;
    step.name = c.server;
    scenario.steps.push_back(step);
    try {
        CheckServers(scenario, *module);
    } catch (const InputError &e) {
        const std::string text = e.what();
        return text.substr(text.find(": ") + 2);
    }
    return std::nullopt;
}

std::string Optional(const std::optional<std::string> &text) { return text ? *text : "null"; }

// Messages as the host shows them: the kind, the first line, the second line under it.
void PrintMessages(const hostsim::StepRecord &record) {
    for (const hostsim::MessageRecord &m : record.messages) {
        if (gRecord) gRecord->messages.push_back(hostsim::MessageJson(m));
        Show(m.kind + ": " + Optional(m.first));
        if (m.second) std::cerr << "  " << *m.second << "\n";
    }
}

// A result the run shows: on standard output, unless an output file goes there, which then
// holds that file alone, or the result document does, which then holds it.
void PrintResult(const BatchCommands &c, const char *kind, const std::string &text) {
    if (gRecord) gRecord->results.push_back({{"kind", kind}, {"text", text}});
    if (c.json || c.child) return;
    const bool fileOnStdout = c.svg == meshio::kStandardOutput || c.out == meshio::kStandardOutput;
    std::ostream &shown = fileOnStdout ? std::cerr : std::cout;
    shown << text << (text.empty() || text.back() != '\n' ? "\n" : "");
    shown.flush();
}

// What the tool drew, for the picture.
std::vector<DrawCall> ToolDrawing(const hostsim::StepRecord &record) {
    std::vector<DrawCall> drawn;
    for (const hostsim::ToolActionRecord &a : record.actions)
        if (a.calls)
            for (const hostsim::DrawCallRecord &call : *a.calls) {
                DrawCall d;
                d.kind = call.kind == hostsim::DrawCallRecord::Kind::MoveTo   ? DrawCall::Kind::MoveTo
                         : call.kind == hostsim::DrawCallRecord::Kind::LineTo ? DrawCall::Kind::LineTo
                                                                              : DrawCall::Kind::Circle;
                if (d.kind == DrawCall::Kind::Circle)
                    d.radius = call.radius;
                else if (call.at)
                    d.x = (*call.at)[0], d.y = (*call.at)[1];
                d.flag = call.flag;
                drawn.push_back(d);
            }
    return drawn;
}

// Success: the command kept its edit, or it reported a result (only info messages, as the
// measuring commands do) without a warning or an error.
bool Kept(const hostsim::StepRecord &record) {
    for (const hostsim::EditRecord &edit : record.edits)
        for (int code : edit.done)
            if (code == 0) return true;
    bool result = false;
    for (const hostsim::MessageRecord &m : record.messages) {
        if (m.kind != "info") return false;
        result = true;
    }
    return result;
}

// The SVG and the mesh, each checked before either is written: neither goes over the input
// (the mesh only when in place), nor onto the other.
// The file's mesh holds the result already; `before` the mesh as read (its maps at least).
std::optional<std::string> WriteOutputs(const BatchCommands &c, meshio::MeshFile &file, const hostsim::Mesh &before,
                                        bool write, const std::vector<DrawCall> &tool) {
    meshio::Problem problem;
    const std::string target = c.inPlace ? file.path : c.out.value_or("");
    UVPicture picture;
    picture.before = &before;
    picture.tool = tool;
    picture.file = file.path;
    picture.note = c.server;
    ParseLabels(c.labels, picture.labels); // checked when the run began
    if (!c.svg.empty() && !target.empty() && meshio::SameOutput(c.svg, target))
        return c.svg + ": is also the mesh output; --svg needs a file of its own";
    meshio::OutputGuard guard = meshio::InputGuard(file, false);
    guard.inputRefusal = "a picture is never written over it";
    if (!c.svg.empty() && !meshio::CheckOutput(c.svg, guard, problem)) return problem.Text();
    if (write && !meshio::CheckMeshOutput(file, target, c.inPlace, problem)) return problem.Text();
    if (!c.svg.empty()) {
        picture.mesh = &file.mesh;
        std::vector<uint8_t> bytes;
        std::string error;
        if (!PictureBytes(c.svg, picture, bytes, error)) return error;
        if (!meshio::WriteOutput(c.svg, bytes, guard, problem)) return problem.Text();
        if (gRecord) gRecord->svg = c.svg;
    }
    if (!write) return std::nullopt;
    if (!meshio::WriteMeshFile(file, target, c.inPlace, problem)) return problem.Text();
    if (gRecord) gRecord->mesh = target;
    return std::nullopt;
}

// Plays one step on the file's mesh; reports and returns the exit status.
int PlayOnFile(BatchCommands &c, const Step &step, meshio::MeshFile &file, bool isTool) {
    std::string error;
    std::unique_ptr<Module> module = Module::Load(c.modulePath, &error);
    if (!module) return Fail(error, kBatchFault);
    // The host takes the file's mesh and gives it back changed (a run changes only its maps).
    // Kept beside it: the maps as read, to count the changes, and for a tool's clicks or a
    // picture the whole mesh as read.
    hostsim::Mesh before;
    if (isTool || !c.svg.empty())
        before = file.mesh;
    else
        before.maps = file.mesh.maps;
    Scenario scenario;
    scenario.mesh = std::move(file.mesh);
    scenario.steps.push_back(step);
    try {
        CheckServers(scenario, *module);
    } catch (const InputError &e) {
        return Refuse(std::string(e.what()).substr(std::string(e.what()).find(": ") + 2));
    }
    if (auto nothing = NothingToWorkOn(scenario.mesh, c.server, isTool, c.selection)) return Refuse(*nothing);
    PlayResult result = Play(std::move(scenario), *module, {.finalMaps = false, .countChanges = false});
    file.mesh = std::move(result.mesh);
    if (result.scenarioError) return Refuse(*result.scenarioError);
    const hostsim::StepRecord &record = *result.steps[0];
    PrintMessages(record);
    for (const hostsim::Violation &v : result.violations) Say("host violation (" + v.kind + "): " + v.text);
    if (!result.violations.empty()) return Fail(c.server + " broke a rule of the host; nothing written", kBatchFault);

    RunOutcome outcome;
    outcome.input = c.mesh;
    outcome.server = c.server;
    outcome.changes = ChangedValues(before, file.mesh);
    if (gRecord) gRecord->changes = outcome.changes;
    // Counted: the maps as read are let go before the output is written, unless a picture
    // draws them.
    if (!isTool && c.svg.empty()) before = hostsim::Mesh{};
    outcome.kept = Kept(record);
    std::vector<DrawCall> drawn;
    if (isTool) {
        outcome.kept = !outcome.changes.empty();
        const ClickReport clicks = ReportClicks(c.toolClicks, record.actions, before,
                                                c.pickRadius.value_or(kDefaultPickRadius));
        for (const std::string &hit : clicks.hits) Say(hit);
        if (clicks.refusal) return Refuse(*clicks.refusal);
        drawn = ToolDrawing(record);
    } else {
        if (record.panels.empty() && step.hasPanel) Say(c.server + " opened no panel; its options were not used");
        for (const hostsim::PanelRecord &p : record.panels)
            if (!p.unplayed.empty()) Say("the panel closed before " + p.unplayed.dump() + " was played");
    }
    if (record.clipboard) PrintResult(c, "clipboard", *record.clipboard); // a measured (or copied) value
    // The rotation commands show the angle they turned by: a result as well.
    if (outcome.kept && (c.server == "UV_RotX" || c.server == "UV_RotY"))
        for (const hostsim::MessageRecord &m : record.messages)
            if (m.kind == "info") PrintResult(c, "angle", Optional(m.first));
    const bool write = outcome.kept && (c.out || c.inPlace);
    if (auto problem = WriteOutputs(c, file, before, write, drawn)) return Refuse(*problem);
    if (write) outcome.written = c.inPlace ? file.path : *c.out;
    outcome.inPlace = c.inPlace;
    outcome.outputAsked = c.out || c.inPlace;
    outcome.picture = c.svg;
    std::cerr << SummaryLine(outcome) << "\n";
    return outcome.kept ? kBatchKept : kBatchNoChange;
}

int RunCommand(BatchCommands &c) {
    meshio::MeshFile file;
    if (auto error = LoadMesh(c, file)) return Refuse(*error);
    Step step;
    step.kind = Step::Kind::Run;
    step.path = "run";
    step.name = c.server;
    if (auto error = PanelActions(c, step.panel)) return Refuse(*error);
    step.hasPanel = !step.panel.empty();
    return PlayOnFile(c, step, file, false);
}

ToolAction Plain(ToolAction::Kind kind, const char *name) {
    ToolAction a;
    a.kind = kind;
    a.name = name;
    a.path = name;
    return a;
}

std::optional<std::string> ParsePair(const std::string &option, const std::string &text, double at[2]) {
    const size_t comma = text.find(',');
    std::string parts[2] = {text.substr(0, comma), comma == std::string::npos ? "" : text.substr(comma + 1)};
    for (int i = 0; i < 2; ++i) {
        auto [end, error] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), at[i]);
        if (parts[i].empty() || error != std::errc() || end != parts[i].data() + parts[i].size() ||
            !std::isfinite(at[i]))
            return "--" + option + ": expected U,V, found \"" + text + "\"";
    }
    return std::nullopt;
}

int RunTool(BatchCommands &c) {
    meshio::MeshFile file;
    if (auto error = LoadMesh(c, file)) return Refuse(*error);
    const double radius = c.pickRadius.value_or(kDefaultPickRadius);
    if (radius < 0) return Refuse("--pick-radius: expected a distance of 0 or more, found " + NumberText(radius));
    const SelectionRequest &s = c.selection;
    if (!s.points.empty() || !s.polygons.empty() || !s.groups.empty() || s.uvBox)
        Say("note: UV_Sym_Tool works on every polygon of the foreground layers; --points, --polygons, --group and "
            "--uv-box do not narrow it (--layer does)");
    Step step;
    step.kind = Step::Kind::Tool;
    step.path = "tool";
    step.name = "UV_Sym_Tool";
    step.tool.push_back(Plain(ToolAction::Kind::Panel, "panel"));
    uint32_t axis = 0;
    if (c.axis) {
        if (auto e = Pick("--axis", *c.axis, kToolAxes, axis)) return Refuse(*e);
        ToolAction set = Plain(ToolAction::Kind::XSet, "xset");
        set.number = 0x8002; // "Sym U/V"
        set.value = axis;
        set.valueIsInteger = true;
        step.tool.push_back(set);
    }
    if (c.centre) {
        ToolAction set = Plain(ToolAction::Kind::XSet, "xset");
        set.number = axis == 0 ? 0x8003 : 0x8004; // "centerU" or "centerV"
        set.value = *c.centre;
        step.tool.push_back(set);
    }
    step.tool.push_back(Plain(ToolAction::Kind::Pump, "pump")); // the first build collects
    for (const auto &[kind, at] : c.toolClicks) {
        ToolAction click = Plain(ToolAction::Kind::Click, "click");
        if (auto e = ParsePair(kind, at, click.at)) return Refuse(*e);
        click.right = kind != "apply";
        click.ctrl = kind == "centre-at";
        click.pickRadius = radius;
        step.tool.push_back(click);
        step.tool.push_back(Plain(ToolAction::Kind::Pump, "pump"));
    }
    if (c.accept) {
        step.tool.push_back(Plain(ToolAction::Kind::Accept, "accept"));
        step.tool.push_back(Plain(ToolAction::Kind::Pump, "pump"));
    }
    if (!c.svg.empty()) {
        ToolAction draw = Plain(ToolAction::Kind::Draw, "draw");
        draw.number = 2; // the view along Z
        step.tool.push_back(draw);
    }
    c.server = step.name;
    return PlayOnFile(c, step, file, true);
}

int RunDraw(BatchCommands &c) {
    meshio::MeshFile file;
    if (auto error = LoadMesh(c, file)) return Refuse(*error);
    UVPicture picture;
    picture.mesh = &file.mesh;
    picture.file = file.path;
    ParseLabels(c.labels, picture.labels); // checked when the run began
    if (auto error = DrawnPolygons(file.mesh, c.selection, picture.only)) return Refuse(*error);
    const std::string target = c.out.value_or(meshio::kStandardOutput);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!PictureBytes(target, picture, bytes, error)) return Refuse(error);
    if (target == meshio::kStandardOutput) {
        std::cout.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
        return kBatchKept;
    }
    meshio::Problem problem;
    meshio::OutputGuard guard = meshio::InputGuard(file, false);
    guard.inputRefusal = "a picture is never written over it";
    if (!meshio::WriteOutput(target, bytes, guard, problem)) return Refuse(problem.Text());
    if (gRecord) gRecord->svg = target;
    return kBatchKept;
}

void AddMeshOptions(CLI::App *app, BatchCommands &c, const std::string &defaultModule) {
    c.modulePath = defaultModule;
    app->add_option(
           "--mesh", c.meshes,
           "Mesh file to read (.lwo or .obj), a folder of them, or a pattern such as 'chars/*.lwo'; repeatable")
        ->required()
        ->allow_extra_args(false); // one value each, so that `run --mesh a.lwo SERVER` still names the server
    AddManyFileOptions(app, c);
    app->add_option("--map", c.map, "Texture map to make current (default: the file's first)");
    app->add_option("--points", c.selection.points, "Select points: indices and ranges in order (4,9,2 or 0-11) or all")
        ->allow_extra_args(false);
    app->add_option("--polygons", c.selection.polygons, "Select polygons: indices and ranges in order, or all")
        ->allow_extra_args(false);
    app->add_option("--group", c.selection.groups,
                    "Select the polygons (and their points) of a surface, group or part");
    app->add_option("--uv-box", c.selection.uvBox, "Select points and polygons whose UVs lie in U0,V0,U1,V1");
    app->add_option("--layer", c.selection.layers,
                    "Foreground layers, numbered from 1 as Modeler shows them (default: all)");
    app->add_option("--module", c.modulePath, "Module to load (default: the one beside orbhost)");
}

// A number option. One that is not a finite number (inf, nan, 1e999) is kept aside and refused
// once before any file runs (CheckBatchOptions), with the other options no file can make valid.
void AddNumber(CLI::App *app, BatchCommands &c, const std::string &names, std::optional<double> &value,
               const std::string &help) {
    const std::string option = names.substr(0, names.find(','));
    app->add_option_function<std::string>(
           names,
           [&c, &value, option](const std::string &text) {
               const char *begin = text.data() + (text.size() > 1 && text[0] == '+');
               double number = 0;
               auto [end, error] = std::from_chars(begin, text.data() + text.size(), number);
               if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(number)) {
                   if (!c.badNumber) c.badNumber = option + ": expected a finite number, found \"" + text + "\"";
                   return;
               }
               value = number;
           },
           help)
        ->type_name("FLOAT");
}

void AddOutputOptions(CLI::App *app, BatchCommands &c) {
    CLI::Option *out = app->add_option("-o,--output", c.out,
                                       "Write the result to this file (.lwo or .obj; - for OBJ on stdout)");
    CLI::Option *inPlace = app->add_flag("--in-place", c.inPlace, "Write the result over the input file");
    out->excludes(inPlace);
    app->add_option("--svg", c.svg,
                    "Draw the UV layout before and after into this SVG file (- for stdout; .png: a PNG)");
    app->add_option("--labels", c.labels,
                    "Picture labels: none, selection or all (default: selection, none when large)");
}

// The CLI11 names of an option: "--centre,--center".
std::string Names(const OptionDoc &option) {
    return option.also ? std::string(option.name) + "," + option.also : std::string(option.name);
}

// A panel option's line in `orbhost run --help`: the servers that take it, then its text.
std::string RunOptionText(const RunOption &option) {
    std::string servers;
    for (const RunServer &server : kRunServers)
        if (TakesOption(&server, &option)) servers += (servers.empty() ? "" : ", ") + std::string(server.name);
    return servers + ": " + OptionText(option.doc);
}

void AddChoice(CLI::App *app, const RunOption &option, std::optional<std::string> &value) {
    app->add_option(Names(option.doc), value, RunOptionText(option))->type_name(OptionValue(option.doc));
}

} // namespace

void AddBatchCommands(CLI::App &app, BatchCommands &c, const std::string &defaultModule) {
    c.run = app.add_subcommand("run", "Run one command of the module on a mesh file");
    c.run->add_option("SERVER", c.server, "The command (orbhost run SERVER --help: its options)")->required();
    AddMeshOptions(c.run, c, defaultModule);
    AddOutputOptions(c.run, c);
    AddChoice(c.run, kMode, c.mode);
    AddNumber(c.run, c, Names(kU.doc), c.u, RunOptionText(kU));
    AddNumber(c.run, c, Names(kV.doc), c.v, RunOptionText(kV));
    c.run->add_flag(Names(kClipboard.doc), c.clipboard, RunOptionText(kClipboard));
    c.run->add_option(Names(kResolution.doc), c.resolution, RunOptionText(kResolution))
        ->type_name(OptionValue(kResolution.doc));
    AddChoice(c.run, kSnap, c.snap);
    AddChoice(c.run, kAxis, c.axis);
    AddNumber(c.run, c, Names(kCentre.doc), c.centre, RunOptionText(kCentre));
    AddChoice(c.run, kMirrorAxis, c.mirrorAxis);
    AddChoice(c.run, kUVAxis, c.uvAxis);
    c.run->footer(RunFooter());

    c.tool = app.add_subcommand("tool", "Play the UV symmetry tool on a mesh file");
    AddMeshOptions(c.tool, c, defaultModule);
    AddOutputOptions(c.tool, c);
    c.tool->add_option(Names(kToolAxis), c.axis, OptionText(kToolAxis))->type_name(OptionValue(kToolAxis));
    AddNumber(c.tool, c, Names(kToolCentre), c.centre, OptionText(kToolCentre));
    AddNumber(c.tool, c, Names(kToolPickRadius), c.pickRadius, OptionText(kToolPickRadius));
    for (const char *kind : {"mark", "apply", "centre-at"})
        c.tool
            ->add_option_function<std::vector<std::string>>(
                std::string("--") + kind + (std::string(kind) == "centre-at" ? ",--center-at" : ""),
                [&c, kind](const std::vector<std::string> &values) {
                    for (const std::string &v : values) c.toolClicks.push_back({kind, v});
                },
                std::string("Click the handle nearest U,V (within --pick-radius): ") +
                    (std::string(kind) == "mark"    ? "right (MARK)"
                     : std::string(kind) == "apply" ? "left (APPLY)"
                                                    : "Ctrl+right (CENTER)"))
            ->type_name("U,V")
            ->trigger_on_parse()
            ->allow_extra_args(false);
    c.tool->add_flag("--accept", c.accept, "Press \"Accept\" at the end");
    c.tool->footer(ToolFooter());

    c.draw = app.add_subcommand("draw", "Draw a mesh file's UV layout as SVG (or PNG)");
    AddMeshOptions(c.draw, c, defaultModule);
    c.draw->add_option("-o,--output", c.out, "The SVG file, or a PNG for .png (default, or -: SVG on standard output)");
    c.draw->add_option("--labels", c.labels, "Labels: none, selection or all (default: selection, none when large)");
    c.draw->footer(DrawFooter());
}

BatchDocs BatchTables() {
    BatchDocs docs;
    for (const RunServer &server : kRunServers) {
        ServerDoc doc{server.name, server.summary, {}, server.tool};
        for (const RunOption *option : server.options)
            if (option) doc.options.push_back(&option->doc);
        docs.servers.push_back(doc);
    }
    for (const RunOption *option : kRunOptions) docs.runOptions.push_back(&option->doc);
    docs.toolOptions = {&kToolAxis, &kToolCentre, &kToolPickRadius};
    docs.runExits = kRunExits;
    docs.toolExits = kToolExits;
    docs.drawExits = kDrawExits;
    return docs;
}

std::optional<std::string> CheckBatchOptions(const BatchCommands &c) {
    const bool run = c.run && *c.run, tool = c.tool && *c.tool, draw = !run && !tool;
    if (c.badNumber) return c.badNumber;
    Labels labels;
    if (auto error = ParseLabels(c.labels, labels)) return error;
    if (auto refusal = PictureRefusal(draw ? c.out.value_or("") : c.svg)) return refusal;
    if (auto error = SelectionTextRefusal(c.selection)) return error;
    if (run) {
        std::vector<PanelAction> actions; // played again for each file
        if (auto error = PanelActions(c, actions)) return error;
        if (auto error = UnservedCommand(c)) return error;
    }
    if (tool) {
        uint32_t axis = 0;
        if (c.axis)
            if (auto error = Pick("--axis", *c.axis, kToolAxes, axis)) return error;
        if (c.pickRadius && *c.pickRadius < 0)
            return "--pick-radius: expected a distance of 0 or more, found " + NumberText(*c.pickRadius);
        for (const auto &[kind, text] : c.toolClicks) {
            double at[2];
            if (auto error = ParsePair(kind, text, at)) return error;
        }
    }
    return std::nullopt;
}

namespace {

// The one file c.mesh names, its record filled as it runs.
int RunOneFile(BatchCommands &c, FileRecord &record) {
    const bool run = c.run && *c.run, tool = c.tool && *c.tool;
    RunningOn input(c.mesh, record);
    record.input = c.mesh;
    if (run) return RunCommand(c);
    if (tool) return RunTool(c);
    return RunDraw(c);
}

} // namespace

std::optional<int> RunBatchCommand(BatchCommands &c) {
    const bool run = c.run && *c.run, tool = c.tool && *c.tool, draw = c.draw && *c.draw;
    if (!run && !tool && !draw) return std::nullopt;
    // Before any file: one file and many are refused alike, and no document is printed.
    if (auto refusal = CheckBatchOptions(c)) {
        std::cerr << "orbhost: " << *refusal << "\n";
        return kBatchBadInput;
    }
    if (std::optional<int> many = RunManyFiles(c)) return many;
    FileRecord record;
    record.status = RunOneFile(c, record);
    if (c.child || c.json) {
        const Json document = c.child ? ToJson(record)
                                      : ResultDocument(run ? "run" : "tool", c.server, std::vector<FileRecord>{record});
        std::cout << hostsim::Pretty(document) << "\n";
        std::cout.flush();
    }
    return record.status;
}

} // namespace orbhost
