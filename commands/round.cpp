// RoundUVValue: the selected points' UVs snapped to the texel grid of a chosen resolution, to
// texel centres or texel borders, on U, V or both. The options panel comes before the edit.
#include "../frame/frame.h"
#include "../frame/panels.h"
#include "../frame/servers.h"
#include "round_kernel.h"
#include "uv_write.h"

namespace {

const char *kAlignmentItems[] = {"<Center>", "<Border>", nullptr};
const char *kAxisItems[] = {"  < U >", "  < V >", "< U&V >", nullptr};
const char *kResolutionItems[] = {"   64", "  128", "  256", "  512", "  768", " 1024",
                                  " 1536", " 2048", " 3072", " 4096", nullptr};
const char *kNoLines[] = {nullptr};
constexpr int32_t kChoiceHorizontal = 0;
constexpr int32_t kPopupWidth = 58;

// The panel's own keys: 'a' flips the alignment, 'q' 'w' 'e' pick the axis, '1' to '9' and
// '0' the resolution, Enter and 'd' close.
int RoundPanelKeyHandler(LWPanelID panel, void *userData, uint32_t key) {
    auto *panels = static_cast<LWPanelFuncs *>(userData);
    LWControl **controls = static_cast<PanelContext *>(panels->user_data)->controls;
    uint32_t code = key & 0xFFFFu;
    switch (code) {
    case 'a':
        SetControlInt(controls[0], CTL_VALUE, GetControlInt(controls[0], CTL_VALUE) ^ 1);
        return 1;
    case 'q':
        SetControlInt(controls[1], CTL_VALUE, RoundAxisU);
        return 1;
    case 'w':
        SetControlInt(controls[1], CTL_VALUE, RoundAxisV);
        return 1;
    case 'e':
        SetControlInt(controls[1], CTL_VALUE, RoundAxisBoth);
        return 1;
    case '0':
        SetControlInt(controls[2], CTL_VALUE, 9);
        return 1;
    case 13:
    case 'd':
        panels->close(panel);
        return 1;
    default:
        break;
    }
    if (code >= '1' && code <= '9') {
        SetControlInt(controls[2], CTL_VALUE, static_cast<int32_t>(code) - '1');
        return 1;
    }
    return 0;
}

// Nonzero when confirmed; only then are the options and RememberedChoices written.
int ShowRoundPanel(GlobalFunc *global, RoundOptions *options) {
    LWPanelFuncs *panels = GetPanelServices(global);
    if (panels == nullptr) return 0;
    LWPanelID panel = panels->create(kNameRoundUVValue, nullptr);
    if (panel == nullptr) return 0;

    LWControl *controls[3] = {};
    PanelContext context = {controls, nullptr, 0, 0, 0}; // kind unused: the keys are our own
    AttachPanelContext(panels, global, &context);
    DesktopPanelPosition(&context);

    LWPanControlDesc desc;
    DescribeChoice(&desc, kAlignmentItems, kChoiceHorizontal);
    controls[0] = panels->addControl(panel, "ChoiceControl", &desc, "");
    DescribeChoice(&desc, kAxisItems, kChoiceHorizontal);
    controls[1] = panels->addControl(panel, "ChoiceControl", &desc, "");
    DescribeChoice(&desc, kResolutionItems, kPopupWidth);
    controls[2] = panels->addControl(panel, "PopupControl", &desc, "");
    LWControl *texts[3];
    DescribeText(&desc, kNoLines);
    texts[0] = panels->addControl(panel, "TextControl", &desc, "Align :");
    texts[1] = panels->addControl(panel, "TextControl", &desc, "Axis  :");
    texts[2] = panels->addControl(panel, "TextControl", &desc, "Reso. :");
    for (int i = 0; i < 3; ++i) {
        if (controls[i] == nullptr || texts[i] == nullptr) { // no control, no panel
            panels->destroy(panel);
            return 0;
        }
    }

    for (LWControl *control : controls) SetControlInt(control, CTL_X, 40);
    for (LWControl *text : texts) SetControlInt(text, CTL_X, 4);
    for (int row = 0; row < 3; ++row) {
        SetControlInt(controls[row], CTL_Y, 20 * row);
        SetControlInt(texts[row], CTL_Y, 20 * row);
    }

    RoundChoices remembered = ReadRoundChoices(RememberedChoices);
    SetControlInt(controls[0], CTL_VALUE, remembered.alignment);
    SetControlInt(controls[1], CTL_VALUE, remembered.axis);
    SetControlInt(controls[2], CTL_VALUE, remembered.resolution);

    InstallPanelCallbacks(panels, panel, RoundPanelKeyHandler);
    SetPanelInt(panels, panel, PAN_H, 100);
    SetPanelInt(panels, panel, PAN_Y, context.y);

    int result = panels->open(panel, PANF_BLOCKING | PANF_CANCEL);
    if (result != 0) {
        RoundChoices chosen;
        chosen.alignment = GetControlInt(controls[0], CTL_VALUE);
        chosen.axis = GetControlInt(controls[1], CTL_VALUE);
        chosen.resolution = GetControlInt(controls[2], CTL_VALUE);
        if (AreRoundChoices(chosen)) {
            RememberedChoices = StoreRoundChoices(RememberedChoices, chosen);
            *options = MakeRoundOptions(chosen);
        } else {
            result = 0; // a choice outside the tables: nothing to snap to, nothing to remember
        }
    }
    panels->destroy(panel);
    return result;
}

int RoundSelectedUVs(GlobalFunc *global, MeshEditBegin *editBegin) {
    HostContext ctx;
    if (GetHostContext(global, &ctx) != 0) return AFUNC_BADGLOBAL;
    const char *mapName = GetSelectedUVMap(&ctx);
    if (mapName == nullptr) return AFUNC_OK;

    RoundOptions options;
    if (ShowRoundPanel(global, &options) == 0) return AFUNC_OK;

    MeshEditOp *edit = editBegin(0, 0, EDSELM_USER);
    if (edit == nullptr) return AFUNC_BADGLOBAL;
    int32_t n = edit->pointCount(edit->state, OPLYR_FG, EDCOUNT_SELECT);
    SelectedPointList points = NewPointList(ctx.message, n);
    if (points == nullptr) {
        edit->done(edit->state, EDERR_USERABORT, EDSELM_DONE);
        return AFUNC_OK;
    }
    PointCollector collector = {points, 0, n};
    CollectSelectedPoints(edit, &ctx, &collector);
    edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, mapName);

    double scale = RoundScale(options);
    for (int32_t i = 0; i < collector.count; ++i) {
        float uv[2];
        if (!edit->pointVGet(edit->state, points[i], uv)) continue;
        SnapUV(options, scale, uv);
        WriteFiniteUV(edit, points[i], mapName, uv);
    }
    FreePointList(points);
    edit->done(edit->state, EDERR_NONE, EDSELM_DONE);
    return AFUNC_OK;
}

} // namespace

int ActivateRoundUVValue(int, GlobalFunc *global, void *local, void *) {
    return RoundSelectedUVs(global, static_cast<LWModCommand *>(local)->editBegin);
}
