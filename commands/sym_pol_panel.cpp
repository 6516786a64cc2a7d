// The option panel of UV_Sym_Pol: model axis ("sym decide") and UV component ("uv sym"),
// toggled with 'q' and 'w', remembered in bits 12 and 13.
#include "sym_pol.h"

#include "../frame/frame.h"
#include "../frame/panels.h"
#include "../frame/servers.h"

namespace {

const char *const kAxisItems[] = {"< X >", "< Y >", nullptr};
const char *const kComponentItems[] = {"< U >", "< V >", nullptr};

LWControl *AddChoice(LWPanelFuncs *panels, LWPanelID panel, const char *const *items,
                     const char *label) {
    LWPanControlDesc desc;
    DescribeChoice(&desc, const_cast<const char **>(items), 0); // horizontal
    return panels->addControl(panel, "ChoiceControl", &desc, label);
}

// A choice of two items reads as 0 or 1, whatever the host hands back.
int32_t ChoiceBit(LWControl *control) { return GetControlInt(control, CTL_VALUE) != 0 ? 1 : 0; }

} // namespace

int ShowSymPolPanel(GlobalFunc *global, int32_t *mirrorAxis, int32_t *uvAxis) {
    LWPanelFuncs *panels = GetPanelServices(global);
    if (panels == nullptr) return 0;
    LWPanelID panel = panels->create(kNameSymPol, nullptr);
    if (panel == nullptr) return 0;

    LWControl *controls[2] = {nullptr, nullptr};
    PanelContext context = {};
    context.controls = controls;
    context.kind = TwoChoicePanel;
    AttachPanelContext(panels, global, &context);
    DesktopPanelPosition(&context);

    controls[0] = AddChoice(panels, panel, kAxisItems, "sym decide");
    controls[1] = AddChoice(panels, panel, kComponentItems, "uv sym");
    // Without both controls the key handler and the result would reach through null.
    if (controls[0] == nullptr || controls[1] == nullptr) {
        panels->destroy(panel);
        return 0;
    }
    SetControlInt(controls[0], CTL_VALUE, static_cast<int32_t>((RememberedChoices >> 12) & 1));
    SetControlInt(controls[1], CTL_VALUE, static_cast<int32_t>((RememberedChoices >> 13) & 1));
    SetControlInt(controls[0], CTL_X, 13);
    SetControlInt(controls[0], CTL_Y, 0);
    SetControlInt(controls[1], CTL_X, 33);
    SetControlInt(controls[1], CTL_Y, 20);

    InstallPanelCallbacks(panels, panel, PanelKeyHandler);
    SetPanelInt(panels, panel, PAN_W, 170);
    SetPanelInt(panels, panel, PAN_H, 45);
    SetPanelInt(panels, panel, PAN_Y, context.y);

    int confirmed = panels->open(panel, PANF_BLOCKING | PANF_CANCEL);
    if (confirmed != 0) {
        *mirrorAxis = ChoiceBit(controls[0]);
        *uvAxis = ChoiceBit(controls[1]);
        RememberedChoices = (static_cast<uint32_t>(*mirrorAxis) << 12) |
                            (static_cast<uint32_t>(*uvAxis) << 13) |
                            (RememberedChoices & kKeepForSymPol);
    }
    panels->destroy(panel);
    return confirmed;
}
