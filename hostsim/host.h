// The simulated Modeler host: the mesh, the configured globals, the message and state-query
// services, and the bookkeeping of one step (trace, messages, edits, panels, violations). The
// module reaches it only through the GlobalFunc and the records of host/, so one host is the
// process-wide current one while it lives.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../frame/host_api.h"
#include "config.h"
#include "ids.h"
#include "json.h"
#include "map_view.h"
#include "mesh.h"
#include "records.h"
#include "step_record.h"
#include "tool_actions.h"

namespace hostsim {

class Edit;
class ClassicPanels;
class XPanels;

struct Violation {
    int step; // -1: outside any step
    std::string kind;
    std::string text;
    int count = 1; // the same violation again in the same step
};

// What the host saw during the current step.
struct StepLog {
    std::vector<MessageRecord> messages;
    std::vector<PanelRecord> panels; // in the order they opened
    Json trace = Json::array();
    std::vector<Edit *> edits; // begun in this step, in order
    // The scripted user: null when the step has no "panel" key (every panel confirms at once).
    const std::vector<PanelAction> *actions = nullptr;
    size_t nextAction = 0;
    std::string path; // "steps[3]"
};

class Host {
public:
    Host(HostConfig config, Mesh mesh);
    ~Host();
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    // The host the module's calls reach (the one alive), or null.
    static Host *Current() { return current_; }
    // The GlobalFunc handed to activations.
    static GlobalFunc *Global();

    // Runs a "CommandSequence" activation as step `index` and returns the step's record.
    StepRecord RunCommand(int index, const std::string &name, ActivateFunc *activate, void *serverData,
                          const std::vector<PanelAction> *actions);
    // Runs the "MeshEditTool" activation and plays the tool actions as step `index`.
    StepRecord RunTool(int index, const std::string &name, ActivateFunc *activate, void *serverData,
                       const std::vector<ToolAction> &actions);
    // Changes the selection between runs; a list left out stays as it was.
    void Select(const std::optional<std::vector<uint32_t>> &points,
                const std::optional<std::vector<uint32_t>> &polygons);
    void SetCurrentMap(const std::optional<std::string> &name);

    // Every map now, in the scenario's shape.
    Json Maps() const;
    const std::vector<Violation> &Violations() const { return violations_; }
    // The first thing the scenario asked that could not be played ("steps[1].panel[2]: ..."),
    // found while playing (a control index the panel does not have...).
    const std::optional<std::string> &ScenarioError() const { return scenarioError_; }

    // For the simulator's parts.
    Mesh &mesh() { return mesh_; }
    const HostConfig &config() const { return config_; }
    const ElementIds &ids() const { return ids_; }
    StepLog &log() { return log_; }
    ClassicPanels &panels() { return *panels_; }
    XPanels &xpanels() { return *xpanels_; }
    int step() const { return step_; }
    void Violate(const std::string &kind, const std::string &text);
    // The recorder of the draw call in progress (a tool step's "draw"), or null.
    void *ActiveDraw() const { return activeDraw_; }
    void SetActiveDraw(void *recorder) { activeDraw_ = recorder; }
    void Trace(Json entry);
    void FailScenario(const std::string &path, const std::string &text);
    void Message(const char *kind, const char *first, const char *second);

    // Scans deliver selected foreground elements in selection order, then the other
    // foreground ones (deleted included) in index order; background never. The order is kept
    // until the selection changes (Select), so a scan inside a scan does not disturb the
    // outer one's; the full one is laid out at its first use.
    std::span<const uint32_t> PointOrder(bool selectedOnly) const { return Order(points_, selectedOnly); }
    std::span<const uint32_t> PolygonOrder(bool selectedOnly) const { return Order(polygons_, selectedOnly); }
    // How many foreground elements count mode 0 (all, deleted included), 1 (the selected) and
    // 2 (the deleted) count; none for any other mode.
    size_t PointCountOf(int mode) const { return CountOf(points_, mode); }
    size_t PolygonCountOf(int mode) const { return CountOf(polygons_, mode); }
    int PointFlags(uint32_t i) const {
        return (points_.selected[i] ? EDDF_SELECT : 0) | (points_.deleted[i] ? EDDF_DELETE : 0);
    }
    int PolygonFlags(uint32_t i) const {
        return (polygons_.selected[i] ? EDDF_SELECT : 0) | (polygons_.deleted[i] ? EDDF_DELETE : 0);
    }
    // The polygon's points as IDs, laid out once, at the first call: the polygons never change
    // while a host lives, so the array stays where it is.
    const LWPntID *PolygonPointIds(uint32_t index, int *count) const;

    // One view per map, in the mesh's order, shared by the edits begun while the maps stay as
    // they are.
    MapViews Views();
    // Called before the maps change: every view an open edit still holds keeps the old values.
    void BeforeMapsChange();
    // The info records of an edit: a set an ended edit gave back, or a new one.
    std::unique_ptr<InfoRecords> TakeRecords();
    void GiveBackRecords(std::unique_ptr<InfoRecords> records);
    // The room of an edit's write log: what an ended edit gave back, swapped in.
    void TakeLog(std::vector<PendingWrite> &log);
    void GiveBackLog(std::vector<PendingWrite> &log);

    // Edits: begun by editBegin (and by the tool's build); found again from their state.
    Edit *BeginEdit(int mode, bool violationIfLeftOpen);
    Edit *FindEdit(EDStateRef state, const char *call);
    // Ends the step's bookkeeping: open edits are discarded (a violation when the command
    // left them open), panels left alive are reported, the clipboard is read.
    void BeginStep(int index, const std::vector<PanelAction> *actions);
    // The record's messages, edits, panels, clipboard and trace.
    StepRecord EndStep(const std::string &who);

private:
    static Host *current_;
    struct Selection {
        std::vector<uint32_t> order; // selected foreground elements not deleted, in order
        std::vector<char> selected, deleted, background;
        size_t foreground = 0, deletedForeground = 0;
        // order, then the other foreground elements in index order; empty until first asked.
        // Its own array, never grown once laid out, so that a scan of either never sees the
        // other's storage move.
        mutable std::vector<uint32_t> all;
        mutable bool allMade = false;
    };
    Selection MakeSelection(const std::vector<uint32_t> &selected, const std::vector<uint32_t> &deleted,
                            const std::vector<uint32_t> &background, size_t count) const;
    static std::span<const uint32_t> Order(const Selection &s, bool selectedOnly);
    static size_t CountOf(const Selection &s, int mode);
    void RefreshSelection();
    void *GlobalFor(const char *name);
    static void *GlobalThunk(const char *name, int useMode);

    HostConfig config_;
    Mesh mesh_;
    ElementIds ids_;
    Selection points_, polygons_;
    std::string currentMapName_;
    LWStateQueryFuncs query_{};
    LWMessageFuncs messages_{};
    HostDisplayInfo display_{};
    mutable std::vector<LWPntID> polygonPointIds_; // made by the first PolygonPointIds
    mutable std::vector<size_t> polygonStarts_;    // polygon p: [start p, start p + 1) of the IDs
    MapViews views_;
    std::vector<std::unique_ptr<InfoRecords>> spareRecords_;
    std::vector<PendingWrite> spareLog_;
    std::vector<std::unique_ptr<Edit>> edits_; // never removed, so lastFound_ stays valid
    Edit *lastFound_ = nullptr;
    std::unique_ptr<ClassicPanels> panels_;
    std::unique_ptr<XPanels> xpanels_;
    std::vector<Violation> violations_;
    std::optional<std::string> scenarioError_;
    StepLog log_;
    int step_ = -1;
    void *activeDraw_ = nullptr;
};

} // namespace hostsim
