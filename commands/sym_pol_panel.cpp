// The option panel of UV_Sym_Pol: model axis ("sym decide") and UV component ("uv sym"),
// toggled with 'q' and 'w', remembered in bits 12 and 13.
#include "sym_pol.h"

#include "../frame/panels.h"
#include "../frame/servers.h"

namespace {

const char *kAxisItems[] = {"< X >", "< Y >", nullptr};
const char *kComponentItems[] = {"< U >", "< V >", nullptr};

enum SymPolControl { AxisChoice = 0, ComponentChoice = 1, kSymPolControls = 2 };
constexpr int32_t kChoiceHorizontal = 0;

const PanelControlRow kSymPolLayout[kSymPolControls] = {
    {.type = PanelControlType::Choice,
     .label = "sym decide",
     .items = kAxisItems,
     .width = kChoiceHorizontal,
     .x = 13,
     .y = 0},
    {.type = PanelControlType::Choice,
     .label = "uv sym",
     .items = kComponentItems,
     .width = kChoiceHorizontal,
     .x = 33,
     .y = 20},
};

// A choice of two items reads as 0 or 1, whatever the host hands back.
int32_t ChoiceBit(LWControl *control) { return GetControlInt(control, CTL_VALUE) != 0 ? 1 : 0; }

} // namespace

int ShowSymPolPanel(GlobalFunc *global, int32_t *mirrorAxis, int32_t *uvAxis) {
    LWControl *controls[kSymPolControls] = {nullptr, nullptr};
    PanelContext context = {};
    context.controls = controls;
    context.kind = TwoChoicePanel;
    OptionPanel panel;
    if (!panel.Build(global, kNameSymPol, &context, kSymPolLayout, kSymPolControls, controls)) return 0;

    SymPolChoices remembered = ReadSymPolChoices(RememberedChoices);
    SetControlInt(controls[AxisChoice], CTL_VALUE, remembered.mirrorAxis);
    SetControlInt(controls[ComponentChoice], CTL_VALUE, remembered.uvAxis);

    int confirmed = panel.Open(PanelKeyHandler, kSmallPanelSize);
    if (confirmed != 0) {
        SymPolChoices chosen = {ChoiceBit(controls[AxisChoice]), ChoiceBit(controls[ComponentChoice])};
        *mirrorAxis = chosen.mirrorAxis;
        *uvAxis = chosen.uvAxis;
        RememberedChoices = StoreSymPolChoices(RememberedChoices, chosen);
    }
    return confirmed;
}
