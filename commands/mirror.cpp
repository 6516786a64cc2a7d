// UV_XSymmetrize and UV_YSymmetrize: one body, the axis as its argument.
#include "mirror.h"

#include "../frame/command_frame.h"
#include "../frame/panels.h"
#include "../frame/servers.h"
#include "mirror_kernel.h"
#include "uv_write.h"

float MirrorCentres[2] = {0.5f, 0.5f};

namespace {

const char *const kCentreTitles[2] = {kNameXSymmetrize, kNameYSymmetrize};

// One "FloatControl" per axis, its label naming the component.
constexpr int32_t kCentreFieldX = 20;
const PanelControlRow kCentreLayouts[2][1] = {
    {{.type = PanelControlType::Float, .label = "center U", .x = kCentreFieldX}},
    {{.type = PanelControlType::Float, .label = "center V", .x = kCentreFieldX}},
};

// Reads the source of each pair and writes its mirror image to the target. Only the points
// the scan actually stored are paired, so a host that delivered fewer than it counted never
// makes us touch a null entry.
void MirrorPairs(MeshEditOp *edit, const char *mapName, const PointCollector &points, int32_t firstSource, int axis,
                 float centre) {
    for (int32_t s = firstSource; s + 1 < points.count; s += 2) {
        float source[2];
        if (!edit->pointVGet(edit->state, points.entries[s], source)) continue;
        float target[2];
        if (!MirrorValue(source, axis, centre, target)) continue;
        WriteUV(edit, points.entries[s + 1], mapName, target);
    }
}

} // namespace

bool AskMirrorCentre(GlobalFunc *global, int axis, float *centre) {
    LWControl *controls[1] = {nullptr};
    PanelContext context = {};
    context.controls = controls;
    context.kind = ValuePanel;
    OptionPanel panel;
    if (!panel.Build(global, kCentreTitles[axis], &context, kCentreLayouts[axis], 1, controls))
        return false; // nothing to read a centre from
    SetControlFloat(controls[0], CTL_VALUE, static_cast<double>(MirrorCentres[axis]));

    bool confirmed = panel.Open(PanelKeyHandler, kSmallPanelSize) != 0;
    if (confirmed) {
        float typed = static_cast<float>(GetControlFloat(controls[0], CTL_VALUE));
        MirrorCentres[axis] = typed;
        *centre = typed;
    }
    return confirmed;
}

int SymmetrizePoints(GlobalFunc *global, MeshEditBegin *editBegin, int axis) {
    CommandFrame frame;
    if (!frame.Begin(global, editBegin)) return frame.Status();

    const int32_t n = frame.Count();
    if (n < 2) return frame.Refuse("Need 2 pts or more");
    bool odd = (n % 2) != 0;
    float centre = 0.0f;
    if (!odd && !AskMirrorCentre(global, axis, &centre)) return AFUNC_OK; // discarded

    frame.SelectMap();
    if (!frame.CollectPoints()) return AFUNC_OK;
    const PointCollector &points = frame.Points();
    MeshEditOp *edit = frame.Edit();

    int32_t firstSource = 0;
    if (odd) {
        // The first point gives the centre and is only read.
        float value[2];
        if (points.count < 1 || !edit->pointVGet(edit->state, points.entries[0], value))
            return frame.Refuse("no Mapped UV");
        centre = value[axis];
        MirrorCentres[axis] = centre;
        firstSource = 1;
    }
    MirrorPairs(edit, frame.MapName(), points, firstSource, axis, centre);
    frame.Keep();
    return AFUNC_OK;
}

int ActivateXSymmetrize(int, GlobalFunc *global, void *local, void *) {
    return SymmetrizePoints(global, static_cast<LWModCommand *>(local)->editBegin, 0);
}

int ActivateYSymmetrize(int, GlobalFunc *global, void *local, void *) {
    return SymmetrizePoints(global, static_cast<LWModCommand *>(local)->editBegin, 1);
}
