// UV_XSymmetrize and UV_YSymmetrize: one body, the axis as its argument.
#include "mirror.h"

#include <math.h>

#include "../frame/frame.h"
#include "../frame/panels.h"
#include "../frame/servers.h"

float MirrorCentres[2] = {0.5f, 0.5f};

namespace {

constexpr int32_t kCentrePanelWidth = 170;
constexpr int32_t kCentrePanelHeight = 45;
constexpr int32_t kCentreFieldX = 20;

const char *const kCentreTitles[2] = {kNameXSymmetrize, kNameYSymmetrize};
const char *const kCentreLabels[2] = {"center U", "center V"};

// Ends the edit and gives the status of a run that stopped or finished.
int EndEdit(MeshEditOp *edit, EDError code) {
    edit->done(edit->state, code, EDSELM_DONE);
    return AFUNC_OK;
}

// Reads the source of each pair and writes its mirror image to the target. Only the points
// the scan actually stored are paired, so a host that delivered fewer than it counted never
// makes us touch a null entry.
void MirrorPairs(MeshEditOp *edit, const char *mapName, const PointCollector &points,
                 int32_t firstSource, int axis, float centre) {
    for (int32_t s = firstSource; s + 1 < points.count; s += 2) {
        float source[2];
        if (!edit->pointVGet(edit->state, points.entries[s], source)) continue;
        float target[2];
        if (!MirrorValue(source, axis, centre, target)) continue;
        edit->pntVMap(edit->state, points.entries[s + 1], LWVMAP_TXUV, mapName, 2, target);
    }
}

} // namespace

float MirrorComponent(float value, float centre) {
    float d = value - centre;
    if (fabsf(d) <= kMirrorSnap) return centre;
    return centre - d;
}

bool MirrorValue(const float source[2], int axis, float centre, float target[2]) {
    float mirrored[2] = {source[0], source[1]};
    mirrored[axis] = MirrorComponent(source[axis], centre);
    if (!isfinite(mirrored[0]) || !isfinite(mirrored[1])) return false;
    target[0] = mirrored[0];
    target[1] = mirrored[1];
    return true;
}

bool AskMirrorCentre(GlobalFunc *global, int axis, float *centre) {
    LWPanelFuncs *panels = GetPanelServices(global);
    if (panels == nullptr) return false;
    LWPanelID panel = panels->create(kCentreTitles[axis], nullptr);
    if (panel == nullptr) return false;

    LWControl *controls[1] = {nullptr};
    PanelContext context = {};
    AttachPanelContext(panels, global, &context);
    context.controls = controls;
    DesktopPanelPosition(&context);
    context.kind = ValuePanel;

    LWPanControlDesc desc;
    DescribeFloat(&desc);
    controls[0] = panels->addControl(panel, "FloatControl", &desc, kCentreLabels[axis]);
    if (controls[0] == nullptr) { // nothing to read a centre from
        panels->destroy(panel);
        return false;
    }
    SetControlFloat(controls[0], CTL_VALUE, static_cast<double>(MirrorCentres[axis]));
    SetControlInt(controls[0], CTL_X, kCentreFieldX);

    InstallPanelCallbacks(panels, panel, PanelKeyHandler);
    SetPanelInt(panels, panel, PAN_W, kCentrePanelWidth);
    SetPanelInt(panels, panel, PAN_H, kCentrePanelHeight);
    SetPanelInt(panels, panel, PAN_Y, context.y);

    bool confirmed = panels->open(panel, PANF_BLOCKING | PANF_CANCEL) != 0;
    if (confirmed) {
        float typed = static_cast<float>(GetControlFloat(controls[0], CTL_VALUE));
        MirrorCentres[axis] = typed;
        *centre = typed;
    }
    panels->destroy(panel);
    return confirmed;
}

int SymmetrizePoints(GlobalFunc *global, MeshEditBegin *editBegin, int axis) {
    HostContext ctx;
    const char *mapName = nullptr;
    int status;
    MeshEditOp *edit = BeginCommandEdit(global, editBegin, &ctx, &mapName, &status);
    if (edit == nullptr) return status;

    int32_t n = edit->pointCount(edit->state, OPLYR_FG, EDCOUNT_SELECT);
    if (n < 2) {
        ctx.message->warning("Need 2 pts or more", nullptr);
        return EndEdit(edit, EDERR_USERABORT);
    }
    bool odd = (n % 2) != 0;
    float centre = 0.0f;
    if (!odd && !AskMirrorCentre(global, axis, &centre)) return EndEdit(edit, EDERR_USERABORT);

    edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, mapName);
    SelectedPointList list = NewPointList(ctx.message, n);
    if (list == nullptr) return EndEdit(edit, EDERR_USERABORT);
    PointCollector points = {list, 0, n};
    CollectSelectedPoints(edit, &ctx, &points);

    int32_t firstSource = 0;
    if (odd) {
        // The first point gives the centre and is only read.
        float value[2];
        if (points.count < 1 || !edit->pointVGet(edit->state, list[0], value)) {
            ctx.message->warning("no Mapped UV", nullptr);
            FreePointList(list);
            return EndEdit(edit, EDERR_USERABORT);
        }
        centre = value[axis];
        MirrorCentres[axis] = centre;
        firstSource = 1;
    }
    MirrorPairs(edit, mapName, points, firstSource, axis, centre);
    FreePointList(list);
    return EndEdit(edit, EDERR_NONE);
}

int ActivateXSymmetrize(int, GlobalFunc *global, void *local, void *) {
    return SymmetrizePoints(global, static_cast<LWModCommand *>(local)->editBegin, 0);
}

int ActivateYSymmetrize(int, GlobalFunc *global, void *local, void *) {
    return SymmetrizePoints(global, static_cast<LWModCommand *>(local)->editBegin, 1);
}
