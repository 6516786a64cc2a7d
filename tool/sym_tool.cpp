// The symmetry tool's activation, its state callbacks, the mouse press and the tool events.
#include "sym_tool.h"

#include <new>

#include "../frame/frame.h"
#include "../frame/memory.h"

// Activation builds one instance, seeds it from the settings kept here and fills the host's record
// with callbacks that all receive that instance. Activation, events and end leave a request in
// pendingTest and a flag in needsRedraw; the test and dirty callbacks each hand theirs over once
// and clear it. A mouse press records just the click mode, which the adjust callback acts on. Done
// stores the settings for the next activation and frees the instance, so it has to be the last
// call on it.
SymToolDefaults symToolDefaults = {0.5, 0.5, 0};
LWXPanelFuncs *symToolXPanel = nullptr;

namespace {

SymToolInstance *Tool(LWInstance instance) { return static_cast<SymToolInstance *>(instance); }

// The entries later hosts call; they need nothing from this tool.
int IgnoreWithZero(LWInstance, void *) { return 0; }
void Ignore(LWInstance, void *) {}
int StartNothing(LWInstance, LWToolEvent *) { return 0; }
void MoveNothing(LWInstance, LWToolEvent *) {}
void UpNothing(LWInstance, LWToolEvent *) {}

// The centre returns to 0.5, 0.5 rather than to symToolDefaults, and the chosen axis and the
// collection stay as they are.
void ClearMarkAndCentre(SymToolInstance *tool) {
    tool->markedHandle = -1;
    tool->markUV[0] = 0.0f;
    tool->markUV[1] = 0.0f;
    tool->centerU = 0.5;
    tool->centerV = 0.5;
}

} // namespace

// Assigning an empty collection drops the blocks, counts and collected flag together, so the flag
// can't outlive the handles it vouches for.
void ReleaseSymCollection(SymToolInstance *tool) { tool->collection = SymCollection{}; }

void FullResetSymTool(SymToolInstance *tool, int32_t pendingTest) {
    ReleaseSymCollection(tool); // its counts and its collected flag with it
    tool->clickMode = kClickNone;
    ClearMarkAndCentre(tool);
    tool->needsRedraw = true;
    tool->pendingTest = pendingTest;
}

// Reading consumes the request: after an update is returned, the next call gives LWT_TEST_NOTHING
// unless something has set pendingTest again.
int SymToolTest(LWInstance instance) {
    int32_t code = Tool(instance)->pendingTest;
    Tool(instance)->pendingTest = LWT_TEST_NOTHING;
    return code;
}

void SymToolEnd(LWInstance instance, int keep) {
    SymToolInstance *tool = Tool(instance);
    // A kept edit leaves the collection in place and requests another update; a dropped one
    // discards the collection and requests nothing.
    if (keep != 0) {
        tool->needsRedraw = true;
        tool->pendingTest = LWT_TEST_UPDATE;
    } else {
        FullResetSymTool(tool, LWT_TEST_NOTHING);
    }
}

void SymToolDone(LWInstance instance) {
    SymToolInstance *tool = Tool(instance);
    if (tool == nullptr) return;
    // The settings must be copied out before the destructor runs. A centre of 0.25 left here is
    // where the next activation starts.
    symToolDefaults.centerU = tool->centerU;
    symToolDefaults.centerV = tool->centerV;
    symToolDefaults.symAxis = tool->symAxis;
    // The instance was made by placement new in module memory, so its destructor is called by hand
    // and the raw block is freed separately.
    tool->~SymToolInstance(); // the collection with it
    ModuleFree(tool);
}

const char *SymToolHelp(LWInstance instance, LWToolEvent *) {
    return Tool(instance)->collection.collected ? "UVSym(MARK:Right, APPLY:Left, CENTER:Ctrl+Right)" : "UVSym(DISABLE)";
}

int SymToolDirty(LWInstance instance) {
    const bool dirty = Tool(instance)->needsRedraw;
    Tool(instance)->needsRedraw = false;
    return dirty ? 1 : 0;
}

int SymToolCount(LWInstance instance, LWToolEvent *) {
    const SymCollection &collection = Tool(instance)->collection;
    return collection.collected ? collection.handleCount : 0;
}

int SymToolHandle(LWInstance instance, LWToolEvent *, int index, double position[3]) {
    const SymCollection &collection = Tool(instance)->collection;
    // An index past the handles names none; the position is left alone as before collection.
    if (!collection.collected || index < 0 || index >= collection.handleCount) return 0;
    position[0] = collection.handles[index].u;
    position[1] = collection.handles[index].v;
    position[2] = 0.0;
    // The result is one-based so that handle 0 differs from "none": with 4 handles, index 0 gives
    // 1, index 3 gives 4 and index 4 gives 0.
    return index + 1;
}

int SymToolDown(LWInstance instance, LWToolEvent *event) {
    SymToolInstance *tool = Tool(instance);
    if (!tool->collection.collected) return 0;
    const bool right = (event->flags & LWTOOLF_ALT_BUTTON) != 0;
    const bool ctrl = (event->flags & LWTOOLF_CONSTRAIN) != 0;
    // Ctrl with the left button matches neither branch, so the click mode of the previous press
    // stays.
    if (right)
        tool->clickMode = ctrl ? kClickCenter : kClickMark;
    else if (!ctrl)
        tool->clickMode = kClickApply;
    return 0;
}

void SymToolEvent(LWInstance instance, int code) {
    SymToolInstance *tool = Tool(instance);
    switch (code) {
    case LWT_EVENT_DROP:
        // The presence of handles decides whether a drop has anything to reject; the collection
        // itself is kept here, unlike in the full reset.
        if (tool->collection.handles) {
            tool->pendingTest = LWT_TEST_REJECT;
            ClearMarkAndCentre(tool);
        } else {
            tool->pendingTest = LWT_TEST_NOTHING;
        }
        break;
    case LWT_EVENT_RESET:
        tool->pendingTest = LWT_TEST_NOTHING;
        ClearMarkAndCentre(tool);
        break;
    case LWT_EVENT_ACTIVATE:
        tool->pendingTest = LWT_TEST_UPDATE;
        break;
    case kSymEventFullReset:
        FullResetSymTool(tool, LWT_TEST_REJECT);
        break;
    default:
        break;
    }
    // Every code reaches this, even one the switch ignores.
    tool->needsRedraw = true;
}

extern "C" int ActivateSymTool(int, GlobalFunc *global, void *local, void *) {
    const LWStateQueryFuncs *query = GetStateQuery(global);
    auto *xpanel = static_cast<LWXPanelFuncs *>(global(LWXPANELFUNCS_GLOBAL, 0));
    if (query == nullptr || xpanel == nullptr) return AFUNC_BADGLOBAL;
    // Without the host's records there is nowhere to hand the instance and its callbacks.
    auto *record = static_cast<LWMeshEditTool *>(local);
    if (record == nullptr || record->tool == nullptr) return AFUNC_BADLOCAL;
    // Only a present record replaces the one the panels of a living instance use.
    symToolXPanel = xpanel;

    void *memory = ModuleAllocZeroed(1, sizeof(SymToolInstance));
    if (memory == nullptr) return AFUNC_BADLOCAL;
    auto *tool = new (memory) SymToolInstance{}; // released by done

    tool->hostBuild = static_cast<int32_t>(GetBuildNumber(global));
    tool->stateQuery = query;
    tool->centerU = symToolDefaults.centerU;
    tool->centerV = symToolDefaults.centerV;
    tool->symAxis = symToolDefaults.symAxis;
    tool->pendingTest = LWT_TEST_UPDATE;
    tool->needsRedraw = true;
    // Zero would name the first handle as marked.
    tool->markedHandle = -1;

    record->instance = tool;
    record->test = SymToolTest;
    record->build = SymToolBuild;
    record->end = SymToolEnd;
    // Every entry by its name: the host decides where each lives and how long the table is.
    LWToolFuncs *funcs = record->tool;
    funcs->done = SymToolDone;
    funcs->draw = SymToolDraw;
    funcs->help = SymToolHelp;
    funcs->dirty = SymToolDirty;
    funcs->count = SymToolCount;
    funcs->handle = SymToolHandle;
    funcs->start = StartNothing;
    funcs->adjust = SymToolAdjust;
    funcs->down = SymToolDown;
    funcs->move = MoveNothing;
    funcs->up = UpNothing;
    funcs->event = SymToolEvent;
    funcs->panel = SymToolPanel;
    // The comparison is strict: a host at exactly the named build doesn't get these entries
    // written.
    if (tool->hostBuild > static_cast<int32_t>(kLastBuildWithoutToolExtras)) {
        funcs->extra14 = IgnoreWithZero;
        funcs->extra15 = IgnoreWithZero;
    }
    if (tool->hostBuild > static_cast<int32_t>(kLastBuildWithoutLateToolExtras)) {
        funcs->extra16 = Ignore;
        funcs->extra17 = IgnoreWithZero;
        funcs->extra18 = IgnoreWithZero;
        funcs->extra19 = Ignore;
        record->extraEnd = IgnoreWithZero;
        record->extraField = 0;
    }
    return AFUNC_OK;
}
