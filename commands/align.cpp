// UV_SetAlign: one U, one V or one UV for every selected point, or the inner points projected
// onto ("Orth") or spread along ("Each") the line from the first to the last selected point.
#include <string.h>

#include "../frame/frame.h"
#include "../frame/panels.h"
#include "../frame/servers.h"
#include "align_kernel.h"
#include "uv_write.h"

namespace {

struct AlignState {
    GlobalFunc *global;
    MeshEditOp *edit;
    SelectedPointList points;
    const char *uvMap;
    const HostContext *host;
    // The first selected point's UV before the panel, (0, 0) when it has none (or no point is
    // selected), so the panel shows what an untouched field applies; after the panel the value
    // that " U", " V" and "U&V" apply.
    float uv[2];
    int32_t uChanged;
    int32_t vChanged;
    int32_t firstHasUV;
    int32_t mode;
    int32_t selectedCount;
};

constexpr int32_t kPercentWidth = 80;
const char *kModeItems[] = {" U", " V", "U&V", "Orth", "Each", nullptr};

// 1 with the point's value in uv; 0, uv untouched, when it has none.
int ReadPointUV(MeshEditOp *edit, LWPntID point, float uv[2]) {
    if (point == nullptr) return 0;
    float value[2] = {0.0f, 0.0f};
    if (!edit->pointVGet(edit->state, point, value)) return 0;
    uv[0] = value[0];
    uv[1] = value[1];
    return 1;
}

// Both first-point readers stop the scan at the first selected point.
EDError ReadFirstSelectedUV(void *data, const EDPointInfo *info) {
    if (!(info->flags & EDDF_SELECT)) return 0;
    auto *state = static_cast<AlignState *>(data);
    state->firstHasUV = ReadPointUV(state->edit, info->pnt, state->uv);
    return EDSCAN_STOP;
}

EDError ReadFirstUV(void *data, LWPntID point) {
    auto *state = static_cast<AlignState *>(data);
    state->firstHasUV = ReadPointUV(state->edit, point, state->uv);
    return EDSCAN_STOP;
}

void MarkValueChanged(LWControl *control, void *userData) {
    auto *context = static_cast<PanelContext *>(userData);
    auto *state = static_cast<AlignState *>(context->command);
    if (control == context->controls[1])
        state->uChanged = 1;
    else
        state->vChanged = 1;
}

// "ClipBrd": the values as shown, in percent; the panel stays open.
void CopyAlignValues(LWControl *, void *userData) {
    auto *context = static_cast<PanelContext *>(userData);
    auto *state = static_cast<AlignState *>(context->command);
    const LWMessageFuncs *message = state->host->message;
    auto *display = static_cast<const HostDisplayInfo *>(state->global(LWHOSTDISPLAYINFO_GLOBAL, 0));
    if (display == nullptr) {
        message->error("err", nullptr);
        return;
    }
    int32_t mode = GetControlInt(context->controls[0], CTL_VALUE);
    float u = static_cast<float>(GetControlFloat(context->controls[1], CTL_VALUE));
    float v = static_cast<float>(GetControlFloat(context->controls[2], CTL_VALUE));
    char text[64];
    FormatAlignClipText(mode, u, v, text, sizeof text);
    int failed = CopyTextToClipboard(display, text);
    size_t length = strlen(text);
    if (length > 0) text[length - 1] = '\0';
    message->info(failed == 0 ? "Copied" : "ClipBoardErr", text);
}

int ShowAlignPanel(GlobalFunc *global, AlignState *state) {
    LWPanelFuncs *panels = GetPanelServices(global);
    if (panels == nullptr) return 0;
    LWPanelID panel = panels->create(kNameSetAlign, nullptr);
    if (panel == nullptr) return 0;

    LWControl *controls[4] = {};
    PanelContext context = {controls, state, AlignPanel, 0, 0};
    AttachPanelContext(panels, global, &context);
    state->uChanged = 0;
    state->vChanged = 0;
    DesktopPanelPosition(&context);

    LWPanControlDesc desc;
    DescribeChoice(&desc, kModeItems, 0);
    controls[0] = panels->addControl(panel, "ChoiceControl", &desc, "");
    DescribeRange(&desc, kPercentWidth, -10, 10);
    controls[1] = panels->addControl(panel, "PercentControl", &desc, "U");
    controls[2] = panels->addControl(panel, "PercentControl", &desc, "V");
    DescribeArea(&desc, 46, 0);
    controls[3] = panels->addControl(panel, "ButtonControl", &desc, "ClipBrd");
    for (LWControl *control : controls) {
        if (control == nullptr) { // a host that cannot make a control gives no panel
            panels->destroy(panel);
            return 0;
        }
    }

    SetControlInt(controls[0], CTL_W, 250);
    SetControlInt(controls[0], CTL_X, 3);
    SetControlInt(controls[0], CTL_Y, 0);
    SetControlInt(controls[1], CTL_X, 10);
    SetControlInt(controls[2], CTL_X, 108);
    SetControlInt(controls[3], CTL_X, 207);
    for (int i = 1; i <= 3; ++i) SetControlInt(controls[i], CTL_Y, 22);

    SetControlInt(controls[0], CTL_VALUE, static_cast<int32_t>(RememberedChoices & 0xFu));
    SetControlFloat(controls[1], CTL_VALUE, static_cast<double>(state->uv[0]) * 100.0);
    SetControlFloat(controls[2], CTL_VALUE, static_cast<double>(state->uv[1]) * 100.0);

    for (LWControl *control : controls) SetControlPointer(control, CTL_USERDATA, &context);
    SetControlPointer(controls[0], CTL_USEREVENT, reinterpret_cast<void *>(UpdateValueControls));
    SetControlPointer(controls[1], CTL_USEREVENT, reinterpret_cast<void *>(MarkValueChanged));
    SetControlPointer(controls[2], CTL_USEREVENT, reinterpret_cast<void *>(MarkValueChanged));
    SetControlPointer(controls[3], CTL_USEREVENT, reinterpret_cast<void *>(CopyAlignValues));
    UpdateValueControls(controls[0], &context);

    InstallPanelCallbacks(panels, panel, PanelKeyHandler);
    SetPanelInt(panels, panel, PAN_W, 240);
    SetPanelInt(panels, panel, PAN_H, 60);
    SetPanelInt(panels, panel, PAN_Y, context.y);

    int result = panels->open(panel, PANF_BLOCKING | PANF_CANCEL);
    if (result != 0) {
        int32_t mode = GetControlInt(controls[0], CTL_VALUE);
        if (IsAlignMode(mode)) {
            state->mode = mode;
            RememberedChoices = StoreAlignMode(RememberedChoices, mode);
            // An untouched field keeps the first point's value exactly, without the round
            // trip through percent.
            if (state->uChanged)
                state->uv[0] = static_cast<float>(0.01 * GetControlFloat(controls[1], CTL_VALUE));
            if (state->vChanged)
                state->uv[1] = static_cast<float>(0.01 * GetControlFloat(controls[2], CTL_VALUE));
        } else {
            result = 0; // no mode we know: nothing to run, nothing to remember
        }
    }
    panels->destroy(panel);
    return result;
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

EDError SpreadEvenly(const AlignState &state, int32_t count) {
    float a[2], b[2];
    if (!ReadEnds(state, count, a, b)) return EDERR_USERABORT;
    EvenSpread spread = StartEvenSpread(a, b, count);
    for (int32_t i = 1; i < count - 1; ++i) {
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
                WriteFiniteUV(state.edit, state.points[i], state.uvMap, state.uv);
            }
        }
        return EDERR_NONE;
    case AlignUV:
        for (int32_t i = 0; i < count; ++i)
            WriteFiniteUV(state.edit, state.points[i], state.uvMap, state.uv);
        return EDERR_NONE;
    case AlignOrth:
        return AlignOrthogonally(state, count);
    default:
        return SpreadEvenly(state, count);
    }
}

int SetAlign(GlobalFunc *global, MeshEditBegin *editBegin) {
    HostContext ctx;
    const char *mapName = nullptr;
    int status;
    MeshEditOp *edit = BeginCommandEdit(global, editBegin, &ctx, &mapName, &status);
    if (edit == nullptr) return status;

    AlignState state = {};
    state.global = global;
    state.edit = edit;
    state.uvMap = mapName;
    state.host = &ctx;
    state.selectedCount = edit->pointCount(edit->state, OPLYR_FG, EDCOUNT_SELECT);
    edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, mapName);

    state.firstHasUV = 0;
    if (ctx.hostBuild > kLastClassicScanBuild)
        edit->idPointScan(edit->state, ReadFirstUV, &state, OPLYR_FG, EDSCAN_SELECTED);
    else
        edit->pointScan(edit->state, ReadFirstSelectedUV, &state, OPLYR_FG);

    auto discard = [edit] {
        edit->done(edit->state, EDERR_USERABORT, EDSELM_DONE);
        return AFUNC_OK;
    };
    if (ShowAlignPanel(global, &state) == 0) return discard();

    int32_t n = state.selectedCount;
    if (state.mode == AlignOrth || state.mode == AlignEach) {
        if (n <= 2) {
            ctx.message->warning("Need 3 pts or more", nullptr);
            return discard();
        }
        if (state.firstHasUV == 0) {
            ctx.message->warning("no Mapped UV", "1st Pnt");
            return discard();
        }
    }

    state.points = NewPointList(ctx.message, n);
    if (state.points == nullptr) return discard();
    PointCollector collector = {state.points, 0, n};
    CollectSelectedPoints(edit, &ctx, &collector);

    EDError code = RunAlignMode(state, collector.count);
    FreePointList(state.points);
    edit->done(edit->state, code, EDSELM_DONE);
    return AFUNC_OK;
}

} // namespace

int ActivateSetAlign(int, GlobalFunc *global, void *local, void *) {
    return SetAlign(global, static_cast<LWModCommand *>(local)->editBegin);
}
