// UV_GetLength and UV_GetAngle: measure the selected points in the current UV map, show the
// value and put it on the clipboard. They only read: the edit is always discarded, and ended
// before the message box appears.
#include "../frame/frame.h"
#include "../frame/memory.h"
#include "../frame/panels.h"
#include "../frame/servers.h"
#include "measure_kernel.h"

namespace {

void ShowMeasuredValue(GlobalFunc *global, const LWMessageFuncs *message, double value) {
    auto *display = static_cast<const HostDisplayInfo *>(global(LWHOSTDISPLAYINFO_GLOBAL, 0));
    if (display == nullptr) return;
    char text[kMeasureTextSize];
    FormatMeasuredValue(value, text, sizeof text);
    int failed = CopyTextToClipboard(display, text);
    message->info(text, failed == 0 ? "Copied" : "ClipBoardErr");
}

void Discard(MeshEditOp *edit) { edit->done(edit->state, EDERR_USERABORT, EDSELM_DONE); }

// The common start: host context, map, edit, count. Null when the activation is over, with
// *status its result; else the open edit and n >= 2.
MeshEditOp *BeginMeasure(GlobalFunc *global, void *local, HostContext *ctx, const char **mapName,
                         int32_t *n, int *status) {
    MeshEditOp *edit = BeginCommandEdit(global, static_cast<LWModCommand *>(local)->editBegin, ctx,
                                        mapName, status);
    if (edit == nullptr) return nullptr;
    *n = edit->pointCount(edit->state, OPLYR_FG, EDCOUNT_SELECT);
    if (*n <= 1) {
        Discard(edit);
        return nullptr;
    }
    return edit;
}

} // namespace

int ActivateGetLength(int, GlobalFunc *global, void *local, void *) {
    HostContext ctx;
    const char *mapName = nullptr;
    int32_t n = 0;
    int status;
    MeshEditOp *edit = BeginMeasure(global, local, &ctx, &mapName, &n, &status);
    if (edit == nullptr) return status;

    auto *uvs = static_cast<UVPair *>(ModuleAllocAligned16(static_cast<size_t>(n), sizeof(UVPair)));
    if (uvs == nullptr) {
        ctx.message->error("err", nullptr);
        Discard(edit);
        return AFUNC_OK;
    }
    edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, mapName);
    UVCollector collector = {uvs, 0, n};
    edit->pointScan(edit->state, AppendSelectedUV, &collector, OPLYR_FG);
    Discard(edit);

    // Points without a value took no entry: the length runs through those that have one, and
    // fewer than two of them measure nothing, as fewer than two selected points do.
    if (collector.count >= 2)
        ShowMeasuredValue(global, ctx.message, PolylineLength(uvs, collector.count));
    ModuleFreeAligned(uvs);
    return AFUNC_OK;
}

int ActivateGetAngle(int, GlobalFunc *global, void *local, void *) {
    HostContext ctx;
    const char *mapName = nullptr;
    int32_t n = 0;
    int status;
    MeshEditOp *edit = BeginMeasure(global, local, &ctx, &mapName, &n, &status);
    if (edit == nullptr) return status;

    UVPair uvs[3] = {};
    edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, mapName);
    // No more points than the host counted: one that delivers a third point to a count of two
    // must not turn the angle to U into the angle at the second point.
    UVCollector collector = {uvs, 0, n < 3 ? n : 3};
    edit->pointScan(edit->state, AppendFirstThreeUV, &collector, OPLYR_FG);
    Discard(edit);

    // The form follows the points that have a value: two give the angle to U, three the angle
    // at the second; fewer than two measure nothing.
    if (collector.count >= 2)
        ShowMeasuredValue(global, ctx.message, MeasuredAngle(uvs, collector.count));
    return AFUNC_OK;
}
