// The tool's XPanel: the axis choice, the two centre values and the Accept button.
#include "sym_panel_ids.h"
#include "sym_tool.h"

namespace {

using sympanel::kAcceptId;
using sympanel::kAxisId;
using sympanel::kCenterUId;
using sympanel::kCenterVId;

// A table row by its fields' names: the host decides their order and what else a row holds.
constexpr LWXPanelControl Control(uint32_t cid, const char *label, const char *ctrlclass) {
    LWXPanelControl row{};
    row.cid = cid;
    row.label = label;
    row.ctrlclass = ctrlclass;
    return row;
}

constexpr LWXPanelDataDesc Value(uint32_t vid, const char *name, const char *datatype) {
    LWXPanelDataDesc row{};
    row.vid = vid;
    row.name = name;
    row.datatype = datatype;
    return row;
}

// The host may keep these tables for as long as the panel lives.
constinit LWXPanelControl panelControls[] = {
    Control(kAcceptId, "Accept", "vButton"),
    Control(kAxisId, "Sym U/V", "iChoice"),
    Control(kCenterUId, "centerU", "float"),
    Control(kCenterVId, "centerV", "float"),
    Control(0, nullptr, nullptr),
};

constinit LWXPanelDataDesc panelValues[] = {
    Value(kAxisId, "", "integer"),
    Value(kCenterUId, "", "float"),
    Value(kCenterVId, "", "float"),
    Value(0, nullptr, nullptr),
};

const char *axisChoices[] = {"U", "V", nullptr};

void *HintWord(uintptr_t word) { return reinterpret_cast<void *>(word); }

} // namespace

void *SymToolPanelGet(void *instance, uint32_t vid) {
    auto *tool = static_cast<SymToolInstance *>(instance);
    switch (vid) {
    case kCenterUId:
        return &tool->centerU;
    case kCenterVId:
        return &tool->centerV;
    case kAxisId:
        return &tool->symAxis;
    default:
        return nullptr;
    }
}

int SymToolPanelSet(void *instance, uint32_t vid, void *value) {
    auto *tool = static_cast<SymToolInstance *>(instance);
    switch (vid) {
    case kCenterUId:
        tool->centerU = *static_cast<const double *>(value);
        break;
    case kCenterVId:
        tool->centerV = *static_cast<const double *>(value);
        break;
    case kAxisId: {
        // The axis picks a coordinate of the line and of every mirror: only U and V exist.
        int32_t axis = *static_cast<const int32_t *>(value);
        if (axis != 0 && axis != 1) return 0;
        tool->symAxis = axis;
        break;
    }
    default:
        return 0;
    }
    tool->needsRedraw = true;
    return 1;
}

void SymToolAcceptButton(LWXPanelID panel, int cid) {
    if (symToolXPanel == nullptr) return;
    auto *tool = static_cast<SymToolInstance *>(symToolXPanel->getData(panel, static_cast<uint32_t>(cid)));
    if (tool != nullptr) tool->pendingTest = LWT_TEST_ACCEPT;
}

LWXPanelID SymToolPanel(LWInstance instance) {
    LWXPanelFuncs *xpanel = symToolXPanel;
    LWXPanelID panel = xpanel->create(LWXP_VIEW, panelControls);
    if (panel == nullptr) return nullptr;
    void *hints[] = {
        HintWord(XPTAG_BUTNOTIFY),
        HintWord(kAcceptId),
        reinterpret_cast<void *>(SymToolAcceptButton),
        HintWord(XPTAG_STRLIST),
        HintWord(kAxisId),
        static_cast<void *>(axisChoices),
        nullptr,
    };
    xpanel->hint(panel, 0, hints);
    xpanel->describe(panel, panelValues, SymToolPanelGet, SymToolPanelSet);
    xpanel->viewInst(panel, instance);
    xpanel->setData(panel, kAcceptId, instance);
    xpanel->setData(panel, 0, instance);
    return panel;
}
