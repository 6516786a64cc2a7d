// The option panel of UV_SetAlign: the mode choice, the "U" and "V" value fields in percent
// (ghosted where the mode does not use them), and "ClipBrd", which copies the shown values.
#include <string.h>

#include "../frame/panels.h"
#include "../frame/servers.h"
#include "align.h"
#include "align_kernel.h"

namespace {

// The shared helpers ghost the value fields and pick the Tab target by the choice's value.
static_assert(kAlignChoiceU == AlignU && kAlignChoiceV == AlignV && kAlignChoiceUV == AlignUV);

constexpr int32_t kPercentWidth = 80;
constexpr int32_t kPercentMinimum = -10;
constexpr int32_t kPercentMaximum = 10;
constexpr int32_t kValueRowY = 22;
constexpr PanelSize kAlignPanelSize = {240, 60};
// The position in this list is the value the choice returns, and it is used directly as the
// AlignMode: "Orth" at 3 is AlignOrth. A new or moved item must be matched in the enum and in
// kAlignModeCount.
const char *kModeItems[] = {" U", " V", "U&V", "Orth", "Each", nullptr};

// The rows stand in the order of the AlignPanel control indices, because the code below finds each
// control in the controls array by those names.
const PanelControlRow kAlignLayout[AlignPanelControlCount] = {
    {.type = PanelControlType::Choice, .label = "", .items = kModeItems, .x = 3, .y = 0, .layoutWidth = 250},
    {.type = PanelControlType::Percent,
     .label = "U",
     .width = kPercentWidth,
     .minimum = kPercentMinimum,
     .maximum = kPercentMaximum,
     .x = 10,
     .y = kValueRowY},
    {.type = PanelControlType::Percent,
     .label = "V",
     .width = kPercentWidth,
     .minimum = kPercentMinimum,
     .maximum = kPercentMaximum,
     .x = 108,
     .y = kValueRowY},
    {.type = PanelControlType::Button, .label = "ClipBrd", .width = 46, .height = 0, .x = 207, .y = kValueRowY},
};

// Serves both value fields and tells them apart by the control's handle. Whatever is not the "U"
// field counts as "V", so it must be attached to these two alone.
void MarkValueChanged(LWControl *control, void *userData) {
    auto *context = static_cast<PanelContext *>(userData);
    auto *state = static_cast<AlignState *>(context->command);
    if (control == context->controls[AlignPanelUField])
        state->uChanged = true;
    else
        state->vChanged = true;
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
    // Reads the controls and not the state, which takes on the mode and edited values only once
    // the panel is confirmed.
    int32_t mode = GetControlInt(context->controls[AlignPanelModeChoice], CTL_VALUE);
    float u = static_cast<float>(GetControlFloat(context->controls[AlignPanelUField], CTL_VALUE));
    float v = static_cast<float>(GetControlFloat(context->controls[AlignPanelVField], CTL_VALUE));
    char text[64];
    FormatAlignClipText(mode, u, v, text, sizeof text);
    int failed = CopyTextToClipboard(display, text);
    size_t length = strlen(text);
    // Drops the closing line feed for the message box, after the copy, so the clipboard text still
    // has it: "50, 25" is shown without its line end.
    if (length > 0) text[length - 1] = '\0';
    message->info(failed == 0 ? "Copied" : "ClipBoardErr", text);
}

} // namespace

// Builds the panel, fills the fields, attaches the callbacks, opens it and reads the answer back,
// in that order. The callbacks reach the state through context, which lives in this call along
// with the controls array, so neither may be used after it returns.
int ShowAlignPanel(GlobalFunc *global, AlignState *state) {
    LWControl *controls[AlignPanelControlCount] = {};
    PanelContext context = {controls, state, AlignPanel, 0, 0};
    // Cleared for each showing, so that only an edit made in this panel replaces a component of
    // uv.
    state->uChanged = false;
    state->vChanged = false;
    OptionPanel panel;
    if (!panel.Build(global, kNameSetAlign, &context, kAlignLayout, AlignPanelControlCount, controls)) return 0;

    // The values go in before MarkValueChanged is attached, so filling the fields cannot count as
    // an edit by the user.
    SetControlInt(controls[AlignPanelModeChoice], CTL_VALUE, ReadAlignMode(RememberedChoices));
    SetControlFloat(controls[AlignPanelUField], CTL_VALUE, static_cast<double>(state->uv[0]) * 100.0);
    SetControlFloat(controls[AlignPanelVField], CTL_VALUE, static_cast<double>(state->uv[1]) * 100.0);

    // Each callback casts its user data to a PanelContext, so the pointer is set on every control
    // before any event is connected.
    for (LWControl *control : controls) SetControlPointer(control, CTL_USERDATA, &context);
    SetControlPointer(controls[AlignPanelModeChoice], CTL_USEREVENT, reinterpret_cast<void *>(UpdateValueControls));
    SetControlPointer(controls[AlignPanelUField], CTL_USEREVENT, reinterpret_cast<void *>(MarkValueChanged));
    SetControlPointer(controls[AlignPanelVField], CTL_USEREVENT, reinterpret_cast<void *>(MarkValueChanged));
    SetControlPointer(controls[AlignPanelClipButton], CTL_USEREVENT, reinterpret_cast<void *>(CopyAlignValues));
    // Called once by hand, so that the fields match the remembered mode before the user touches
    // the choice.
    UpdateValueControls(controls[AlignPanelModeChoice], &context);

    int result = panel.Open(PanelKeyHandler, kAlignPanelSize);
    if (result == 0) return 0;
    int32_t mode = GetControlInt(controls[AlignPanelModeChoice], CTL_VALUE);
    if (!IsAlignMode(mode)) return 0; // no mode we know: nothing to run, nothing to remember
    state->mode = mode;
    RememberedChoices = StoreAlignMode(RememberedChoices, mode);
    // An untouched field keeps the first point's value exactly, without the round trip
    // through percent.
    if (state->uChanged)
        state->uv[0] = static_cast<float>(0.01 * GetControlFloat(controls[AlignPanelUField], CTL_VALUE));
    // Tested apart from U: typing 50 into "V" alone sets uv[1] to 0.5 and leaves uv[0] with the
    // exact bits that were read from the point.
    if (state->vChanged)
        state->uv[1] = static_cast<float>(0.01 * GetControlFloat(controls[AlignPanelVField], CTL_VALUE));
    return result;
}
