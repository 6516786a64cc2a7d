// RoundUVValue: the selected points' UVs snapped to the texel grid of a chosen resolution, to
// texel centres or texel borders, on U, V or both. The options panel comes before the edit.
#include "../frame/command_frame.h"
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

// Three rows, each a label at the left and its choice beside it.
enum RoundControl { AlignmentChoice, AxisChoice, ResolutionPopup, kRoundChoices = 3 };
constexpr int32_t kRoundControls = 2 * kRoundChoices; // the choices, then their labels
constexpr int32_t kChoiceHorizontal = 0;
constexpr int32_t kPopupWidth = 58;
constexpr int32_t kChoiceX = 40;
constexpr int32_t kLabelX = 4;
constexpr int32_t kRowHeight = 20;
constexpr PanelSize kRoundPanelSize = {kHostLayout, 100};

const PanelControlRow kRoundLayout[kRoundControls] = {
    {.type = PanelControlType::Choice,
     .label = "",
     .items = kAlignmentItems,
     .width = kChoiceHorizontal,
     .x = kChoiceX,
     .y = 0 * kRowHeight},
    {.type = PanelControlType::Choice,
     .label = "",
     .items = kAxisItems,
     .width = kChoiceHorizontal,
     .x = kChoiceX,
     .y = 1 * kRowHeight},
    {.type = PanelControlType::Popup,
     .label = "",
     .items = kResolutionItems,
     .width = kPopupWidth,
     .x = kChoiceX,
     .y = 2 * kRowHeight},
    {.type = PanelControlType::Text, .label = "Align :", .items = kNoLines, .x = kLabelX, .y = 0 * kRowHeight},
    {.type = PanelControlType::Text, .label = "Axis  :", .items = kNoLines, .x = kLabelX, .y = 1 * kRowHeight},
    {.type = PanelControlType::Text, .label = "Reso. :", .items = kNoLines, .x = kLabelX, .y = 2 * kRowHeight},
};

// The panel's own keys: 'a' flips the alignment, 'q' 'w' 'e' pick the axis, '1' to '9' and
// '0' the resolution, Enter and 'd' close.
int RoundPanelKeyHandler(LWPanelID panel, void *userData, uint32_t key) {
    auto *panels = static_cast<LWPanelFuncs *>(userData);
    LWControl **controls = static_cast<PanelContext *>(panels->user_data)->controls;
    uint32_t code = key & 0xFFFFu;
    switch (code) {
    case 'a':
        SetControlInt(controls[AlignmentChoice], CTL_VALUE, GetControlInt(controls[AlignmentChoice], CTL_VALUE) ^ 1);
        return 1;
    case 'q':
        SetControlInt(controls[AxisChoice], CTL_VALUE, RoundAxisU);
        return 1;
    case 'w':
        SetControlInt(controls[AxisChoice], CTL_VALUE, RoundAxisV);
        return 1;
    case 'e':
        SetControlInt(controls[AxisChoice], CTL_VALUE, RoundAxisBoth);
        return 1;
    case '0':
        SetControlInt(controls[ResolutionPopup], CTL_VALUE, 9);
        return 1;
    case 13:
    case 'd':
        panels->close(panel);
        return 1;
    default:
        break;
    }
    if (code >= '1' && code <= '9') {
        SetControlInt(controls[ResolutionPopup], CTL_VALUE, static_cast<int32_t>(code) - '1');
        return 1;
    }
    return 0;
}

// Nonzero when confirmed; only then are the options and RememberedChoices written.
int ShowRoundPanel(GlobalFunc *global, RoundOptions *options) {
    LWControl *controls[kRoundControls] = {};
    PanelContext context = {controls, nullptr, 0, 0, 0}; // kind unused: the keys are our own
    OptionPanel panel;
    if (!panel.Build(global, kNameRoundUVValue, &context, kRoundLayout, kRoundControls, controls)) return 0;

    RoundChoices remembered = ReadRoundChoices(RememberedChoices);
    SetControlInt(controls[AlignmentChoice], CTL_VALUE, remembered.alignment);
    SetControlInt(controls[AxisChoice], CTL_VALUE, remembered.axis);
    SetControlInt(controls[ResolutionPopup], CTL_VALUE, remembered.resolution);

    int result = panel.Open(RoundPanelKeyHandler, kRoundPanelSize);
    if (result == 0) return 0;
    RoundChoices chosen;
    chosen.alignment = GetControlInt(controls[AlignmentChoice], CTL_VALUE);
    chosen.axis = GetControlInt(controls[AxisChoice], CTL_VALUE);
    chosen.resolution = GetControlInt(controls[ResolutionPopup], CTL_VALUE);
    // A choice outside the tables: nothing to snap to, nothing to remember.
    if (!AreRoundChoices(chosen)) return 0;
    RememberedChoices = StoreRoundChoices(RememberedChoices, chosen);
    *options = MakeRoundOptions(chosen);
    return result;
}

int RoundSelectedUVs(GlobalFunc *global, MeshEditBegin *editBegin) {
    CommandFrame frame;
    if (!frame.Prepare(global)) return frame.Status();

    // The options come before the edit: a cancelled panel begins none.
    RoundOptions options;
    if (ShowRoundPanel(global, &options) == 0) return AFUNC_OK;

    if (!frame.BeginEdit(editBegin, EDSELM_USER)) return frame.Status();
    if (!frame.CollectPoints()) return AFUNC_OK;
    frame.SelectMap();

    MeshEditOp *edit = frame.Edit();
    const PointCollector &points = frame.Points();
    double scale = RoundScale(options);
    for (int32_t i = 0; i < points.count; ++i) {
        float uv[2];
        if (!edit->pointVGet(edit->state, points.entries[i], uv)) continue;
        SnapUV(options, scale, uv);
        WriteFiniteUV(edit, points.entries[i], frame.MapName(), uv);
    }
    frame.Keep();
    return AFUNC_OK;
}

} // namespace

int ActivateRoundUVValue(int, GlobalFunc *global, void *local, void *) {
    return RoundSelectedUVs(global, static_cast<LWModCommand *>(local)->editBegin);
}
