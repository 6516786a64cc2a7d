// UV_RotX and UV_RotY: one body, the axis as its argument.
#include "rotate.h"

#include "../frame/command_frame.h"
#include "../frame/exact_math.h"
#include "../frame/memory.h"
#include "../frame/servers.h"
#include "rotate_kernel.h"
#include "uv_write.h"

namespace {

// What a run found: the angle when the first two points with a value give a direction, and
// whether there were two such points at all.
struct Rotation {
    bool haveAngle;
    bool defined;
    double theta;
};

// Gathers the selected points with a value, turns every one after the first about it and
// writes them, all while the entries live. False after the error when they cannot be had.
bool RotatePoints(CommandFrame &frame, int axis, Rotation *rotation) {
    const int32_t n = frame.Count();
    ModuleBlock<UVPointEntry, true> entries(ModuleAllocAligned16(static_cast<size_t>(n), sizeof(UVPointEntry)));
    if (!entries) {
        frame.Message()->error("err", nullptr);
        return false;
    }
    frame.SelectMap();
    MeshEditOp *edit = frame.Edit();
    UVCollector collector = {entries.get(), 0, n};
    edit->pointScan(edit->state, AppendSelectedUVPoint, &collector, OPLYR_FG);
    const int32_t count = collector.count;

    // Fewer than two points with a value give no direction, as fewer than two selected do.
    rotation->theta = 0.0;
    rotation->haveAngle = count >= 2;
    rotation->defined = rotation->haveAngle &&
                        RotationAngle(axis, static_cast<double>(entries[1].u) - entries[0].u,
                                      static_cast<double>(entries[1].v) - entries[0].v, &rotation->theta);
    if (!rotation->defined) return true;
    double k, s;
    ModuleSinCos(rotation->theta, &s, &k);
    double u0 = entries[0].u;
    double v0 = entries[0].v;
    for (int32_t i = 1; i < count; ++i) {
        float uv[2];
        if (RotateAboutPivot(k, s, u0, v0, entries[i].u, entries[i].v, uv))
            WriteUV(edit, entries[i].pointId, frame.MapName(), uv);
    }
    return true;
}

} // namespace

int RotateToAxis(GlobalFunc *global, MeshEditBegin *editBegin, int axis) {
    CommandFrame frame;
    if (!frame.Begin(global, editBegin)) return frame.Status();
    if (frame.Count() <= 1) return AFUNC_OK; // nothing to turn: discarded, no message

    Rotation rotation;
    if (!RotatePoints(frame, axis, &rotation)) return AFUNC_OK;
    frame.End(rotation.defined ? EDERR_NONE : EDERR_USERABORT);

    // The messages come after the edit has ended.
    if (rotation.defined) {
        char text[128];
        FormatRotationAngle(rotation.theta, text, sizeof text);
        frame.Message()->info(text, nullptr);
    } else if (rotation.haveAngle) {
        // The first two points share one UV: there is no direction to turn.
        frame.Message()->warning("no Direction", "1st Pnt = 2nd Pnt");
    }
    return AFUNC_OK;
}

int ActivateRotX(int, GlobalFunc *global, void *local, void *) {
    return RotateToAxis(global, static_cast<LWModCommand *>(local)->editBegin, 0);
}

int ActivateRotY(int, GlobalFunc *global, void *local, void *) {
    return RotateToAxis(global, static_cast<LWModCommand *>(local)->editBegin, 1);
}
