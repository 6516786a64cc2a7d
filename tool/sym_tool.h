// The interactive UV symmetry tool: its instance record, the collection it keeps (with the
// records it is made of) and the callbacks the host drives it through. The callbacks are
// spread over the files of tool/: sym_tool.cpp (activation, state callbacks, events), sym_collect.cpp (collection),
// sym_group.cpp (grouping samples into handles), sym_apply.cpp (adjust and write-back),
// sym_draw.cpp (drawing) and sym_panel.cpp (the XPanel).
#pragma once

#include "../frame/host_api.h"
#include "../frame/memory.h"

// The settings the next activation starts from; written only by the tool's done callback.
struct SymToolDefaults {
    double centerU;
    double centerV;
    int32_t symAxis; // 0 mirror U, 1 mirror V
};
extern SymToolDefaults symToolDefaults;
// The XPanel services of the latest activation; the panel callbacks have no other way to them.
extern LWXPanelFuncs *symToolXPanel;

// Where one UV value lives: the polygon it belongs to (null for the point's shared value) and
// the point.
struct CornerRef {
    LWPolID polygon;
    LWPntID point;
};

// One distinct UV position. u and v lead the record: its address is the two-float value the
// write calls take.
struct SymHandle {
    float u;
    float v;
    CornerRef *refs; // refCount entries, then one null entry
    int32_t refCount;
    int32_t changed; // 1 once APPLY gave the handle a new UV
};
static_assert(offsetof(SymHandle, v) == sizeof(float), "u and v form one two-float value");

// One corner of a collected polygon, as it is drawn. The drawing's third coordinate is always
// 0, so the record holds only the two the host writes: 24 bytes a corner, not 32.
struct SymCorner {
    float position[2]; // (u, v)
    LWPolID polygon;   // set when the corner has a value of its own in the polygon
    LWPntID point;
};
static_assert(sizeof(SymCorner) == 2 * sizeof(float) + 2 * sizeof(void *), "no padding in the corners");

// One collection: what a successful build gathers from the mesh, kept until a full reset or
// the tool's done. It owns every block it holds, so it is released in one piece, and it is
// built whole before it replaces the instance's (a failed build leaves the instance as it
// was).
struct SymCollection {
    ModuleBlock<char> uvMapName;           // our own copy of the map name current at collection
    ModuleBlock<CornerRef> refPool;        // the refs of every handle
    ModuleBlock<SymHandle> handles;        // handleCount records, then one zero record
    ModuleBlock<SymCorner> corners;        // cornerCount records, then one zero record
    ModuleBlock<int32_t> polyCornerCounts; // one per collected polygon, then 0
    int32_t polygonCount = 0;
    int32_t cornerCount = 0;
    int32_t handleCount = 0;
    bool collected = false; // the build that made it succeeded
    // Indexes over the collection (sym_index.h).
    ModuleBlock<int32_t> cornerLinks;    // per corner: the next corner showing the same value (a cycle)
    ModuleBlock<int32_t> refCorners;     // per refPool entry: a corner of its cycle, -1 for none
    ModuleBlock<int32_t> changedHandles; // the handles APPLY changed, each once; room for handleCount
    int32_t changedCount = 0;
    bool changedSorted = true; // changedHandles is in ascending order
};

// The instance: the interaction state (centre, mark, click mode, what the host asks next) and
// the collection it works on.
struct SymToolInstance {
    double centerU = 0.0;
    double centerV = 0.0;
    float markUV[2] = {};
    const LWStateQueryFuncs *stateQuery = nullptr;
    int32_t hostBuild = 0;
    int32_t pendingTest = 0; // what the next test returns (LWT_TEST_*)
    bool needsRedraw = false;
    int32_t markedHandle = 0; // -1 for none
    int32_t clickMode = 0;    // the next adjust: 0 nothing, 1 APPLY, 2 MARK, 3 CENTER
    int32_t symAxis = 0;
    SymCollection collection;
};

enum SymClickMode : int32_t { kClickNone = 0, kClickApply = 1, kClickMark = 2, kClickCenter = 3 };

// The tool event that throws the collection away as well as the edit.
constexpr int kSymEventFullReset = 3;

// Activation of the "MeshEditTool" server.
extern "C" int ActivateSymTool(int version, GlobalFunc *global, void *local, void *serverData);

// LWMeshEditTool entries.
int SymToolTest(LWInstance instance);
LWError SymToolBuild(LWInstance instance, MeshEditOp *edit);
void SymToolEnd(LWInstance instance, int keep);

// LWToolFuncs entries.
void SymToolDone(LWInstance instance);
void SymToolDraw(LWInstance instance, LWWireDrawAccess *access);
const char *SymToolHelp(LWInstance instance, LWToolEvent *event);
int SymToolDirty(LWInstance instance);
int SymToolCount(LWInstance instance, LWToolEvent *event);
int SymToolHandle(LWInstance instance, LWToolEvent *event, int index, double position[3]);
int SymToolAdjust(LWInstance instance, LWToolEvent *event, int index);
int SymToolDown(LWInstance instance, LWToolEvent *event);
void SymToolEvent(LWInstance instance, int code);
LWXPanelID SymToolPanel(LWInstance instance);

// XPanel callbacks.
void *SymToolPanelGet(void *instance, uint32_t vid);
int SymToolPanelSet(void *instance, uint32_t vid, void *value);
void SymToolAcceptButton(LWXPanelID panel, int cid);

// Releases the collection, leaving an empty one; nothing else changes.
void ReleaseSymCollection(SymToolInstance *tool);
// Event code 3 (pendingTest 3) and end without keep (pendingTest 0).
void FullResetSymTool(SymToolInstance *tool, int32_t pendingTest);

// Phase 1 of build: collects polygons, corners and handles into *collection, which starts
// empty. Returns null on success (the collection then says collected), else the message;
// the blocks it holds so far go with it. The instance is not touched.
LWError CollectSymHandles(const SymToolInstance *tool, MeshEditOp *edit, SymCollection *collection);
// Phase 2 of build: writes every changed handle back.
LWError WriteBackSymHandles(SymToolInstance *tool, MeshEditOp *edit);

// The mirror of coordinate m across the line at q: q - (m - q) in double, narrowed to float.
float MirrorCoordinate(double q, float m);
