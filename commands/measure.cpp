// UV_GetLength and UV_GetAngle: measure the selected points in the current UV map, show the
// value and put it on the clipboard. They only read: the edit is always discarded, and ended
// before the message box appears.
#include "../frame/command_frame.h"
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

// The common start: the frame's preamble and at least two selected points. False when the
// activation is over (the edit, if begun, discarded), with frame.Status() its result.
bool BeginMeasure(CommandFrame &frame, GlobalFunc *global, void *local) {
    if (!frame.Begin(global, static_cast<LWModCommand *>(local)->editBegin)) return false;
    return frame.Count() > 1;
}

} // namespace

int ActivateGetLength(int, GlobalFunc *global, void *local, void *) {
    CommandFrame frame;
    if (!BeginMeasure(frame, global, local)) return frame.Status();

    const int32_t n = frame.Count();
    ModuleBlock<UVPair, true> uvs(ModuleAllocAligned16(static_cast<size_t>(n), sizeof(UVPair)));
    if (!uvs) return frame.Fail("err");
    frame.SelectMap();
    UVCollector collector = {uvs.get(), 0, n};
    MeshEditOp *edit = frame.Edit();
    edit->pointScan(edit->state, AppendSelectedUV, &collector, OPLYR_FG);
    frame.Discard();

    // Points without a value took no entry: the length runs through those that have one, and
    // fewer than two of them measure nothing, as fewer than two selected points do.
    if (collector.count >= 2) ShowMeasuredValue(global, frame.Message(), PolylineLength(uvs.get(), collector.count));
    return AFUNC_OK;
}

int ActivateGetAngle(int, GlobalFunc *global, void *local, void *) {
    CommandFrame frame;
    if (!BeginMeasure(frame, global, local)) return frame.Status();

    const int32_t n = frame.Count();
    UVPair uvs[3] = {};
    frame.SelectMap();
    // No more points than the host counted: one that delivers a third point to a count of two
    // must not turn the angle to U into the angle at the second point.
    UVCollector collector = {uvs, 0, n < 3 ? n : 3};
    MeshEditOp *edit = frame.Edit();
    edit->pointScan(edit->state, AppendFirstThreeUV, &collector, OPLYR_FG);
    frame.Discard();

    // The form follows the points that have a value: two give the angle to U, three the angle
    // at the second; fewer than two measure nothing.
    if (collector.count >= 2) ShowMeasuredValue(global, frame.Message(), MeasuredAngle(uvs, collector.count));
    return AFUNC_OK;
}
