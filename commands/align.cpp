// UV_SetAlign: the run, from the first point's value through the panel to the writes.
#include "align.h"

#include "../frame/command_frame.h"
#include "../frame/servers.h"
#include "align_kernel.h"
#include "uv_write.h"

namespace {

// True with the point's value in uv; false, uv untouched, when it has none.
bool ReadPointUV(MeshEditOp *edit, LWPntID point, float uv[2]) {
    if (point == nullptr) return false;
    float value[2] = {0.0f, 0.0f};
    if (!edit->pointVGet(edit->state, point, value)) return false;
    uv[0] = value[0];
    uv[1] = value[1];
    return true;
}

// Both first-point readers stop the scan at the first selected point.
EDError ReadFirstSelectedUV(void *data, const EDPointInfo *info) {
    if (!(info->flags & EDDF_SELECT)) return 0;
    auto *state = static_cast<AlignState *>(data);
    state->firstHasUV = ReadPointUV(state->edit, info->pnt, state->uv);
    return EDSCAN_STOP;
}

// Gets only a point ID and so has no selection flag to test: it relies on the scan to deliver
// selected points, which SetAlign requests with EDSCAN_SELECTED.
EDError ReadFirstUV(void *data, LWPntID point) {
    auto *state = static_cast<AlignState *>(data);
    state->firstHasUV = ReadPointUV(state->edit, point, state->uv);
    return EDSCAN_STOP;
}

// The first and the last point of "Orth" and "Each"; false after the warning.
bool ReadEnds(const AlignState &state, int32_t count, float a[2], float b[2]) {
    const LWMessageFuncs *message = state.host->message;
    if (count < 3) { // the host delivered fewer points than it counted
        message->warning("Need 3 pts or more", nullptr);
        return false;
    }
    if (!ReadPointUV(state.edit, state.points[0], a)) {
        message->warning("no Mapped UV", "1st Pnt");
        return false;
    }
    if (!ReadPointUV(state.edit, state.points[count - 1], b)) {
        message->warning("no Mapped UV", "Last Pnt");
        return false;
    }
    return true;
}

// Moves the inner points only; the two ends define the line and are never written. A point with no
// value, or whose projection is not finite, is left as it was. With ends (0, 0) and (1, 1), a
// point at (1, 0) gives t = 0.5 and lands on (0.5, 0.5).
EDError AlignOrthogonally(const AlignState &state, int32_t count) {
    float a[2], b[2];
    if (!ReadEnds(state, count, a, b)) return EDERR_USERABORT;
    OrthLine line;
    if (!MakeOrthLine(a, b, &line)) {
        state.host->message->warning("no Direction", "1st Pnt = Last Pnt");
        return EDERR_USERABORT;
    }
    for (int32_t i = 1; i < count - 1; ++i) {
        float p[2], q[2];
        if (ReadPointUV(state.edit, state.points[i], p) && ProjectOntoLine(line, p, q))
            WriteFiniteUV(state.edit, state.points[i], state.uvMap, q);
    }
    return EDERR_NONE;
}

// Places the inner points by their order in the list, without reading their own values, so a point
// that had no UV gets one. Five points with U running from 0 to 1 step by 0.25, and the inner ones
// get 0.25, 0.5 and 0.75.
EDError SpreadEvenly(const AlignState &state, int32_t count) {
    float a[2], b[2];
    if (!ReadEnds(state, count, a, b)) return EDERR_USERABORT;
    EvenSpread spread = StartEvenSpread(a, b, count);
    for (int32_t i = 1; i < count - 1; ++i) {
        // Steps before the write, because the spread starts on the first point's own position.
        NextEvenPosition(&spread);
        WriteFiniteUV(state.edit, state.points[i], state.uvMap, spread.w);
    }
    return EDERR_NONE;
}

EDError RunAlignMode(const AlignState &state, int32_t count) {
    switch (state.mode) {
    case AlignU:
    case AlignV:
        for (int32_t i = 0; i < count; ++i) {
            float p[2];
            if (ReadPointUV(state.edit, state.points[i], p)) {
                AlignComponent(state.mode, state.uv, p);
                WriteFiniteUV(state.edit, state.points[i], state.uvMap, p);
            } else {
                // A point without a value has no other component to keep, so it takes both from
                // state.uv, even in the modes that set only one.
                WriteFiniteUV(state.edit, state.points[i], state.uvMap, state.uv);
            }
        }
        return EDERR_NONE;
    case AlignUV:
        for (int32_t i = 0; i < count; ++i) WriteFiniteUV(state.edit, state.points[i], state.uvMap, state.uv);
        return EDERR_NONE;
    case AlignOrth:
        return AlignOrthogonally(state, count);
    // AlignEach ends up here: the panel confirms no mode outside the five.
    default:
        return SpreadEvenly(state, count);
    }
}

int SetAlign(GlobalFunc *global, MeshEditBegin *editBegin) {
    CommandFrame frame;
    if (!frame.Begin(global, editBegin)) return frame.Status();

    AlignState state = {};
    state.global = global;
    state.edit = frame.Edit();
    state.uvMap = frame.MapName();
    state.host = &frame.Host();
    state.selectedCount = frame.Count();
    // pointVGet is given no map name, so the map has to be selected before the scan below reads
    // the first value.
    frame.SelectMap();

    MeshEditOp *edit = frame.Edit();
    state.firstHasUV = false;
    // Runs before the panel, which shows state.uv in its fields. With nothing selected, uv stays
    // (0, 0) and firstHasUV stays false.
    ScanForeground(edit, frame.Host().hostBuild, ReadFirstSelectedUV, ReadFirstUV, &state, EDSCAN_SELECTED);

    if (ShowAlignPanel(global, &state) == 0) return AFUNC_OK; // cancelled: discarded

    // Only these two modes need a line between two ends. The others can run on a single point, and
    // on a first point without a UV, since they apply whatever value the panel left in state.uv.
    if (state.mode == AlignOrth || state.mode == AlignEach) {
        if (state.selectedCount <= 2) return frame.Refuse("Need 3 pts or more");
        if (!state.firstHasUV) return frame.Refuse("no Mapped UV", "1st Pnt");
    }

    if (!frame.CollectPoints()) return AFUNC_OK;
    state.points = frame.Points().entries;
    // Uses the number of points collected, which may be lower than selectedCount; that is why
    // ReadEnds checks for three again.
    frame.End(RunAlignMode(state, frame.Points().count));
    return AFUNC_OK;
}

} // namespace

int ActivateSetAlign(int, GlobalFunc *global, void *local, void *) {
    return SetAlign(global, static_cast<LWModCommand *>(local)->editBegin);
}
