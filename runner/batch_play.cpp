// Playing one file of a batch run: its mesh read and selected, the module loaded and its step
// played on it, the host's record of the step reported (messages, violations, results, the
// tool's clicks), the outputs written, and the summary line.
#include <CLI/CLI.hpp>

#include <iostream>

#include "batch_result.h"
#include "batch_run.h"
#include "batch_tables.h"
#include "journal.h"
#include "many_files.h"
#include "module.h"
#include "play.h"
#include "result_document.h"
#include "steps.h"

namespace orbhost {
namespace batch {

namespace {

// A text of the module, or "null" where it passed none, as the document shows it.
std::string Optional(const std::optional<std::string> &text) { return text ? *text : "null"; }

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

} // namespace

// The mesh file read, its current map chosen and the selection made.
std::optional<std::string> LoadMesh(const BatchCommands &c, meshio::MeshFile &file, const char **code) {
    const char *ignored = nullptr;
    const char *&cause = code ? *code : ignored;
    meshio::Problem problem;
    cause = code::kReadFailed;
    if (c.given)
        file = std::move(*c.given);
    else if (!meshio::ReadMeshFile(c.mesh, file, problem))
        return problem.Text();
    return PrepareMesh(c, file, code);
}

// The current map chosen and the selection made.
std::optional<std::string> PrepareMesh(const BatchCommands &c, meshio::MeshFile &file, const char **code) {
    const char *ignored = nullptr;
    const char *&cause = code ? *code : ignored;
    std::string names;
    for (const hostsim::UVMap &m : file.mesh.maps) names += (names.empty() ? "" : ", ") + m.name;
    cause = code::kMapMissing;
    if (c.map == kAllMaps) {
        if (file.mesh.maps.empty()) return "--map all: " + c.mesh + " has no texture map";
    } else {
        for (const std::string &map : c.maps.empty() ? std::vector<std::string>{c.map} : c.maps) {
            if (map.empty()) continue;
            if (!file.mesh.FindMap(map))
                return "--map: " + c.mesh + " has no texture map \"" + map +
                       "\" (it has: " + (names.empty() ? "none" : names) + ")";
        }
        if (!c.map.empty()) file.mesh.currentMap = c.map;
    }
    cause = code::kSelectionInvalid;
    return ApplySelection(file.mesh, c.selection);
}

// The maps to run the command on one after another: every texture map of the file for
// --map all, the maps named for several --map; none (one run on the current map) otherwise.
std::vector<std::string> MapsToRun(const BatchCommands &c, const hostsim::Mesh &mesh) {
    if (c.map == kAllMaps) {
        std::vector<std::string> all;
        for (const hostsim::UVMap &m : mesh.maps) all.push_back(m.name);
        return all;
    }
    return c.maps.size() > 1 ? c.maps : std::vector<std::string>{};
}

// One line on stderr, naming the input file unless the text begins with it already.
void FileRun::Show(const std::string &text) const {
    if (input_.empty())
        std::cerr << "orbhost: " << text << "\n";
    else if (text.rfind(input_ + ": ", 0) == 0)
        std::cerr << text << "\n";
    else
        std::cerr << input_ << ": " << text << "\n";
}

// One of the runner's own lines about the file, also kept for the result document (there
// without the file's name, which the document gives once).
std::string FileRun::Say(const std::string &text) {
    Show(text);
    const std::string named = record_.input + ": ";
    record_.notes.push_back(text.rfind(named, 0) == 0 ? text.substr(named.size()) : text);
    return record_.notes.back();
}

// The line that tells why the file's run failed.
int FileRun::Fail(const std::string &text, int status, const char *code) {
    const std::string said = Say(text);
    record_.error = said;
    record_.code = code ? std::optional<std::string>(code) : std::nullopt;
    return status;
}

// Messages as the host shows them: the kind, the first line, the second line under it.
void FileRun::PrintMessages(const hostsim::StepRecord &record, const std::string &prefix) {
    for (const hostsim::MessageRecord &m : record.messages) {
        record_.messages.push_back({m.kind, m.first, m.second, MessageCode(c_.server, m.kind, m.first, m.second)});
        Show(prefix + m.kind + ": " + Optional(m.first));
        if (m.second) std::cerr << "  " << *m.second << "\n";
    }
}

// A result the run shows: on standard output, unless an output file goes there, which then
// holds that file alone, or the result document does, which then holds it.
void FileRun::PrintResult(const char *kind, const std::string &text) {
    const BatchCommands &c = c_;
    record_.results.push_back({kind, text, NumbersOf(text)});
    if (c.json || c.child || c.quiet) return;
    const bool fileOnStdout = c.svg == meshio::kStandardOutput || c.out == meshio::kStandardOutput;
    std::ostream &shown = fileOnStdout ? std::cerr : std::cout;
    shown << text << (text.empty() || text.back() != '\n' ? "\n" : "");
    shown.flush();
}

// Plays the steps on the file's mesh (one run or tool step; with several maps, for each map
// its current-map and select steps and then the run); reports and returns the exit status.
int FileRun::PlayOnFile(const std::vector<Step> &steps, meshio::MeshFile &file, bool isTool) {
    BatchCommands &c = c_;
    std::string error;
    std::unique_ptr<Module> module = Module::Load(c.modulePath, &error);
    if (!module) return Fail(error, kBatchFault, code::kModuleLoadFailed);
    // The host takes the file's mesh and gives it back changed (a run changes only its maps).
    // Kept beside it: the maps as read, to count the changes and a tool's refs (the rest of
    // the mesh a tool reads it leaves as it was), and for a picture the whole mesh as read.
    hostsim::Mesh before;
    if (!c.svg.empty())
        before = file.mesh;
    else
        before.maps = file.mesh.maps;
    Scenario scenario;
    scenario.mesh = std::move(file.mesh);
    scenario.steps = steps;
    try {
        CheckServers(scenario, *module);
    } catch (const InputError &e) {
        file.mesh = std::move(scenario.mesh); // unplayed, as read
        return Refuse(std::string(e.what()).substr(std::string(e.what()).find(": ") + 2), code::kServerUnknown);
    }
    if (record_.maps.empty())
        if (auto nothing = NothingToWorkOn(scenario.mesh, c.server, isTool, c.selection)) {
            file.mesh = std::move(scenario.mesh);
            return Refuse(*nothing, code::kNothingSelected);
        }
    PlayResult result = Play(std::move(scenario), *module, {.finalMaps = false, .countChanges = false});
    file.mesh = std::move(result.mesh);
    if (result.scenarioError) return Refuse(*result.scenarioError, code::kPanelRefused);
    // The records of the run and tool steps, one per map run.
    std::vector<const hostsim::StepRecord *> records;
    std::vector<const Step *> played;
    for (size_t i = 0; i < result.steps.size(); ++i)
        if (result.steps[i]) records.push_back(&*result.steps[i]), played.push_back(&steps[i]);
    for (size_t i = 0; i < records.size(); ++i) {
        const bool several = i < record_.maps.size();
        const size_t first = record_.messages.size();
        PrintMessages(*records[i], c.stepLabel + (several ? "map \"" + record_.maps[i].map + "\": " : ""));
        if (several) {
            record_.maps[i].kept = Kept(*records[i]);
            for (size_t m = first; m < record_.messages.size(); ++m)
                record_.maps[i].messages.push_back(record_.messages[m]);
        }
    }
    const hostsim::StepRecord &record = *records.back();
    for (const hostsim::Violation &v : result.violations) Say("host violation (" + v.kind + "): " + v.text);
    if (!result.violations.empty())
        return Fail(c.server + " broke a rule of the host; nothing written", kBatchFault, code::kHostViolation);

    RunOutcome outcome;
    outcome.input = c.mesh;
    outcome.server = c.server;
    outcome.changes = ChangedValues(before, file.mesh);
    record_.changes = outcome.changes;
    // Counted: the maps as read are let go before the output is written, unless a picture
    // draws them.
    if (!isTool && c.svg.empty()) before = hostsim::Mesh{};
    outcome.kept = true; // every run kept its edit
    for (const hostsim::StepRecord *r : records) outcome.kept = outcome.kept && Kept(*r);
    if (c.server == "RoundUVValue" && outcome.kept) {
        // Defaults as the panel offers them on a fresh module: border, U and V, 1024.
        const bool centres = c.snap && (*c.snap == "center" || *c.snap == "centre");
        const int axis = !c.axis ? 2 : *c.axis == "u" ? 0 : *c.axis == "v" ? 1 : 2;
        record_.offGrid = OffGridCorners(file.mesh, c.resolution.value_or(1024), centres, axis);
    }
    std::vector<DrawCall> drawn;
    if (isTool) {
        outcome.kept = !outcome.changes.empty();
        const ClickReport clicks = ReportClicks(c.toolClicks, record.actions, file.mesh,
                                                c.pickRadius.value_or(kDefaultPickRadius), &before.maps);
        if (c.svg.empty()) before = hostsim::Mesh{}; // the maps as read are counted
        for (const std::string &hit : clicks.hits) Say(hit);
        record_.hits = clicks.records;
        if (clicks.refusal)
            return Refuse(*clicks.refusal, clicks.outOfReach ? code::kClickOutOfReach : code::kClickNoHandle);
        drawn = ToolDrawing(record);
    } else {
        for (size_t i = 0; i < records.size(); ++i) {
            if (records[i]->panels.empty() && played[i]->hasPanel)
                Say(c.server + " opened no panel; its options were not used");
            for (const hostsim::PanelRecord &p : records[i]->panels)
                if (!p.unplayed.empty()) Say("the panel closed before " + p.unplayed.dump() + " was played");
        }
    }
    const RunServer *server = FindRunServer(c.server);
    for (const hostsim::StepRecord *r : records) {
        if (r->clipboard) PrintResult("clipboard", *r->clipboard); // a measured (or copied) value
        // A command whose info messages are results (the rotations' angle) shows them as such.
        if (outcome.kept && server && server->infoResult)
            for (const hostsim::MessageRecord &m : r->messages)
                if (m.kind == "info") PrintResult(server->infoResult, Optional(m.first));
    }
    const bool write = outcome.kept && (c.out || c.inPlace);
    const char *writeCode = code::kOutputRefused;
    if (auto problem = WriteOutputs(c, file, before, write, drawn, writeCode)) return Refuse(*problem, writeCode);
    if (write) outcome.written = c.inPlace ? file.path : *c.out;
    outcome.inPlace = c.inPlace;
    outcome.outputAsked = c.out || c.inPlace;
    outcome.picture = c.svg;
    outcome.writtenState = record_.meshState;
    outcome.pictureState = record_.svgState;
    if (record_.pairing) outcome.found = PairingClause(*record_.pairing);
    if (record_.offGrid) outcome.found += OffGridClause(*record_.offGrid);
    if (!c.stepLabel.empty()) outcome.server = c.stepLabel + outcome.server, outcome.step = true;
    if (!record_.maps.empty()) outcome.found += MapsClause(record_.maps);
    std::cerr << SummaryLine(outcome) << "\n";
    return outcome.kept ? kBatchKept : kBatchNoChange;
}

namespace {

// A mesh in memory (BatchCommands::given) goes back to its owner when the run ends.
struct GivenBack {
    BatchCommands &c;
    meshio::MeshFile &file;
    ~GivenBack() {
        if (c.given) *c.given = std::move(file);
    }
};

} // namespace

// The selection the command line asks the runner to find in the model: mirror twins and the
// centre point (mirror_pairs.h), recorded for the summary line and the document.
std::optional<std::string> FileRun::FindInModel(hostsim::Mesh &mesh, const std::string &prefix) {
    BatchCommands &c = c_;
    // UV_Sym_Pol's "sym decide" choice is the plane the twins were found across.
    if (c.pairing.pairs && c.server == "UV_Sym_Pol" && !c.mirrorAxis) c.mirrorAxis = c.pairing.pairs;
    const SelectionRequest &s = c.selection;
    const bool given = !s.points.empty() || !s.polygons.empty() || !s.groups.empty() || s.uvBox;
    FoundSelection found;
    auto refusal = FindSelection(mesh, c.pairing, c.server, given, c.uvAxis == "v", found);
    record_.pairing = found.pairing;
    record_.centre = found.centre;
    if (!record_.maps.empty()) record_.maps.back().centre = found.centre;
    if (found.centre && !refusal) {
        const CentrePointReport &p = *found.centre;
        Say(prefix + "centre point " + std::to_string(p.point) + (p.found ? " (found on the mirror plane)" : "") +
            (p.uv ? ", shared value " + NumberText(p.uv->u) + "," + NumberText(p.uv->v) : ", no shared value"));
    }
    return refusal;
}

int FileRun::RunCommand() {
    meshio::MeshFile file;
    const GivenBack back{c_, file};
    if (!LoadAndName(file)) return kBatchBadInput;
    return RunOn(file);
}

// The command on the file's mesh as read and selected (or as the step before left it).
int FileRun::RunOn(meshio::MeshFile &file) {
    BatchCommands &c = c_;
    const std::vector<std::string> maps = MapsToRun(c, file.mesh);
    if (maps.empty())
        if (auto error = FindInModel(file.mesh, c.stepLabel)) return Refuse(*error, code::kSelectionInvalid);
    Step step;
    step.kind = Step::Kind::Run;
    step.path = "run";
    step.name = c.server;
    if (auto error = PanelActions(c, step.panel)) return Refuse(*error, code::kOptionInvalid);
    step.hasPanel = !step.panel.empty();
    if (maps.empty()) return PlayOnFile({step}, file, false);
    // Once per map, in one edit of the file: each map made current, the selection made in it
    // (a UV box and a centre point depend on the map's values), then the command.
    std::vector<Step> steps;
    for (const std::string &map : maps) {
        const std::string prefix = c.stepLabel + "map \"" + map + "\": ";
        record_.maps.emplace_back().map = map;
        file.mesh.currentMap = map;
        if (auto error = ApplySelection(file.mesh, c.selection))
            return Refuse(prefix + *error, code::kSelectionInvalid);
        if (auto error = FindInModel(file.mesh, prefix)) return Refuse(prefix + *error, code::kSelectionInvalid);
        if (auto nothing = NothingToWorkOn(file.mesh, c.server, false, c.selection))
            return Refuse(prefix + *nothing, code::kNothingSelected);
        Step current;
        current.kind = Step::Kind::CurrentMap;
        current.path = "map";
        current.map = map;
        current.given = {{"currentMap", map}};
        Step select;
        select.kind = Step::Kind::Select;
        select.path = "map";
        select.points = file.mesh.selectedPoints;
        select.polygons = file.mesh.selectedPolygons;
        select.given = {{"select", Json::object()}};
        steps.insert(steps.end(), {current, select, step});
    }
    return PlayOnFile(steps, file, false);
}

int FileRun::RunTool() {
    BatchCommands &c = c_;
    meshio::MeshFile file;
    const GivenBack back{c, file};
    if (!LoadAndName(file)) return kBatchBadInput;
    const double radius = c.pickRadius.value_or(kDefaultPickRadius);
    if (radius < 0)
        return Refuse("--pick-radius: expected a distance of 0 or more, found " + NumberText(radius),
                      code::kOptionInvalid);
    const SelectionRequest &s = c.selection;
    if (!s.points.empty() || !s.polygons.empty() || !s.groups.empty() || s.uvBox)
        Say("note: UV_Sym_Tool works on every polygon of the foreground layers; --points, --polygons, --group and "
            "--uv-box do not narrow it (--layer does)");
    Step step;
    step.kind = Step::Kind::Tool;
    step.path = "tool";
    step.name = "UV_Sym_Tool";
    if (auto e = ToolActions(c, radius, step.tool)) return Refuse(*e, code::kOptionInvalid);
    c.server = step.name;
    return PlayOnFile({step}, file, true);
}

// --steps: each step on the mesh the one before left, its lines labelled with it; the outputs
// written once every step kept its edit.
int FileRun::RunSteps() {
    BatchCommands &c = c_;
    std::vector<BatchCommands> steps;
    if (auto error = ReadSteps(*c.steps, c.modulePath, steps)) return Refuse(*error, code::kOptionInvalid);
    meshio::MeshFile file;
    const GivenBack back{c, file};
    if (!LoadAndName(file)) return kBatchBadInput;
    const std::optional<std::string> firstMap = file.mesh.currentMap;
    hostsim::Mesh before; // as read: the maps to count the changes, for a picture the whole mesh
    if (!c.svg.empty())
        before = file.mesh;
    else
        before.maps = file.mesh.maps;
    std::string servers;
    for (size_t i = 0; i < steps.size(); ++i) {
        BatchCommands step = steps[i];
        step.mesh = c.mesh;
        step.modulePath = c.modulePath;
        step.json = c.json;
        step.child = c.child;
        step.stepLabel = "step [" + std::to_string(i) + "] ";
        servers += (i ? ", " : "") + step.server;
        file.mesh.currentMap = firstMap; // a step without --map works on the file's first map
        const hostsim::Mesh stepBefore = [&] {
            hostsim::Mesh maps;
            maps.maps = file.mesh.maps;
            return maps;
        }();
        FileRun run(step, record_);
        int status = kBatchBadInput;
        const char *cause = nullptr;
        if (auto error = PrepareMesh(step, file, &cause))
            run.Refuse(step.stepLabel + *error, cause);
        else
            status = run.RunOn(file);
        record_.steps.push_back({i, step.server, status, ChangedValues(stepBefore, file.mesh)});
        if (status != kBatchKept) {
            // The file's cause is the step's own (none for a step that changed nothing).
            const std::optional<std::string> cause = status == kBatchNoChange ? std::nullopt : record_.code;
            Fail(step.stepLabel + step.server + " ended with exit status " + std::to_string(status) + " (" +
                     StatusWord(status) + "); nothing written",
                 status, nullptr);
            record_.code = cause;
            return status;
        }
    }
    RunOutcome outcome;
    outcome.input = c.mesh;
    outcome.server = "steps (" + servers + ")";
    outcome.kept = true;
    outcome.changes = ChangedValues(before, file.mesh);
    record_.changes = outcome.changes;
    if (c.svg.empty()) before = hostsim::Mesh{};
    const bool write = c.out || c.inPlace;
    const char *writeCode = code::kOutputRefused;
    if (auto problem = WriteOutputs(c, file, before, write, {}, writeCode)) return Refuse(*problem, writeCode);
    if (write) outcome.written = c.inPlace ? file.path : *c.out;
    outcome.inPlace = c.inPlace;
    outcome.outputAsked = write;
    outcome.picture = c.svg;
    outcome.writtenState = record_.meshState;
    outcome.pictureState = record_.svgState;
    std::cerr << SummaryLine(outcome) << "\n";
    return kBatchKept;
}

FileRun::FileRun(BatchCommands &commands, FileRecord &record) : c_(commands), record_(record), input_(commands.mesh) {
    record_.input = commands.mesh;
}

bool FileRun::LoadAndName(meshio::MeshFile &file) {
    const char *code = code::kReadFailed;
    if (auto error = LoadMesh(c_, file, &code)) {
        Refuse(*error, code);
        return false;
    }
    record_.map = file.mesh.currentMap;
    return true;
}

int FileRun::Run() {
    const bool run = c_.run && *c_.run, tool = c_.tool && *c_.tool;
    if (run) return c_.steps ? RunSteps() : RunCommand();
    if (tool) return RunTool();
    if (c_.convert && *c_.convert) return RunConvert(c_);
    return RunDraw(c_);
}

} // namespace batch

namespace {

// A stream's output dropped while this lives, when `quiet`.
class QuietStream {
public:
    QuietStream(std::ostream &stream, bool quiet) : stream_(stream), kept_(quiet ? stream.rdbuf(&none_) : nullptr) {}
    ~QuietStream() {
        if (kept_) stream_.rdbuf(kept_);
    }
    QuietStream(const QuietStream &) = delete;
    QuietStream &operator=(const QuietStream &) = delete;

private:
    struct Nowhere final : std::streambuf {
        int overflow(int ch) override { return traits_type::not_eof(ch); }
    };
    std::ostream &stream_;
    Nowhere none_;
    std::streambuf *kept_;
};

} // namespace

std::optional<int> RunBatchCommand(BatchCommands &c) {
    using batch::FileRun;
    const bool run = c.run && *c.run, tool = c.tool && *c.tool, draw = c.draw && *c.draw;
    const bool convert = c.convert && *c.convert;
    if (!run && !tool && !draw && !convert) return std::nullopt;
    // With --steps the servers are in the file: what stands where the server would is an input.
    if (run && c.steps) {
        c.meshArgs.insert(c.meshArgs.begin(), c.server);
        c.server = "steps";
    }
    // Before any file: one file and many are refused alike, and no document is printed.
    if (auto refusal = CheckBatchOptions(c)) {
        std::cerr << "orbhost: " << *refusal << "\n";
        return kBatchBadInput;
    }
    RunJournal journal;
    // For a queue: "no change" ends the process as success (the child's status stays the file's).
    auto exit = [&c](int status) { return !c.child && c.noChangeOk && status == kBatchNoChange ? kBatchKept : status; };
    if (std::optional<int> many = RunManyFiles(c, journal)) return exit(*many);
    const std::optional<std::string> digest = journal.reporting && !c.child ? FileDigest(c.mesh) : std::nullopt;
    FileRecord record;
    {
        // -q: the file's lines are not shown; its error is, once it has ended.
        QuietStream quiet(std::cerr, c.quiet);
        record.status = FileRun(c, record).Run();
    }
    if (c.quiet && !c.child && IsErrorStatus(record.status)) std::cerr << ErrorLine(record) << "\n";
    if (c.child || c.json) {
        const Json document = c.child ? ToJson(record)
                                      : ResultDocument(c, Json::array({ToJson(record)}), record.status, 1);
        std::cout << hostsim::Pretty(document) << "\n";
        std::cout.flush();
    }
    if (c.child) return record.status;
    journal.Ended(record.input, ToJson(record), record, digest);
    const int status = journal.Failed() ? kBatchFault : record.status;
    journal.Finish(status);
    return exit(status);
}

} // namespace orbhost
