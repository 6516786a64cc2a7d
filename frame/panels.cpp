// The option panels' shared callbacks and the value-record wrappers they are built from.
#include "panels.h"

#include <string.h>

#include "../platform/win32.h"

uint32_t RememberedChoices = kRememberedChoicesInitial;

namespace {

// Every panel is placed as if it were this size, whatever its real one.
constexpr int64_t kNominalPanelWidth = 320;
constexpr int64_t kNominalPanelHeight = 250;

constexpr uint32_t kKeyTab = 9;
constexpr uint32_t kKeyEnter = 13;
constexpr uint32_t kKeyFirstDigit = '1';
constexpr uint32_t kKeyLastDigit = '5';
constexpr uint32_t kKeyDone = 'd';
constexpr uint32_t kKeyToggleFirst = 'q';
constexpr uint32_t kKeyToggleSecond = 'w';

// The alignment mode whose only value field is "V".
constexpr int32_t kAlignModeV = 1;

// Halves a signed distance rounding down, as an arithmetic shift does. The distance is formed
// from 32-bit edges in 64 bits, so it cannot overflow, and its half always fits 32 bits again.
int32_t HalfRoundedDown(int64_t distance) { return static_cast<int32_t>(distance >> 1); }

// The callbacks receive the panel services record; the context hangs off its user_data.
PanelContext *ContextOf(void *userData) {
    if (userData == nullptr) return nullptr;
    return static_cast<PanelContext *>(static_cast<LWPanelFuncs *>(userData)->user_data);
}

void ActivateForTyping(LWControl *control) { SetControlInt(control, CTL_ACTIVATE, 0); }

void ToggleChoice(LWControl *control) {
    SetControlInt(control, CTL_VALUE, GetControlInt(control, CTL_VALUE) ^ 1);
}

void PressTab(const PanelContext *context) {
    switch (context->kind) {
    case AlignPanel: {
        int32_t mode = GetControlInt(context->controls[0], CTL_VALUE);
        ActivateForTyping(context->controls[mode == kAlignModeV ? 2 : 1]);
        break;
    }
    case ValuePanel:
        ActivateForTyping(context->controls[0]);
        break;
    default:
        break;
    }
}

} // namespace

void DesktopPanelPosition(int32_t position[2]) {
    // A failed query leaves the rectangle empty rather than undefined.
    RECT rect = {0, 0, 0, 0};
    GetClientRect(GetDesktopWindow(), &rect);
    position[0] = HalfRoundedDown(static_cast<int64_t>(static_cast<int32_t>(rect.right)) -
                                  kNominalPanelWidth);
    position[1] = HalfRoundedDown(static_cast<int64_t>(static_cast<int32_t>(rect.bottom)) -
                                  kNominalPanelHeight);
}

void DesktopPanelPosition(PanelContext *context) {
    int32_t position[2];
    DesktopPanelPosition(position);
    context->x = position[0];
    context->y = position[1];
}

void PanelOpenHandler(LWPanelID panel, void *userData) {
    PanelContext *context = ContextOf(userData);
    if (context == nullptr) return;
    SetPanelInt(static_cast<LWPanelFuncs *>(userData), panel, PAN_X, context->x);
}

int PanelKeyHandler(LWPanelID panel, void *userData, uint32_t key) {
    PanelContext *context = ContextOf(userData);
    if (context == nullptr) return 0;
    uint32_t code = key & 0xFFFFu;

    if (code == kKeyTab) {
        PressTab(context);
        return 1;
    }
    if (code == kKeyEnter || code == kKeyDone) {
        static_cast<LWPanelFuncs *>(userData)->close(panel);
        return 1;
    }
    if (code >= kKeyFirstDigit && code <= kKeyLastDigit) {
        if (context->kind == AlignPanel) {
            SetControlInt(context->controls[0], CTL_VALUE,
                          static_cast<int32_t>(code - kKeyFirstDigit));
            UpdateValueControls(context->controls[0], context);
        }
        return 1;
    }
    if (code == kKeyToggleFirst || code == kKeyToggleSecond) {
        if (context->kind == TwoChoicePanel)
            ToggleChoice(context->controls[code == kKeyToggleFirst ? 0 : 1]);
        return 1;
    }
    return 0;
}

void UpdateValueControls(LWControl *modeChoice, void *userData) {
    const PanelContext *context = static_cast<const PanelContext *>(userData);
    int32_t mode = GetControlInt(modeChoice, CTL_VALUE);
    // " U" and "U&V" use the U field, " V" and "U&V" the V field; "Orth" and "Each" neither.
    LWControl *u = context->controls[1];
    LWControl *v = context->controls[2];
    u->draw(u, (mode == 0 || mode == 2) ? DR_RENDER : DR_GHOST);
    v->draw(v, (mode == 1 || mode == 2) ? DR_RENDER : DR_GHOST);
}

int CopyTextToClipboard(const HostDisplayInfo *display, const char *text) {
    if (display == nullptr || text == nullptr) return 1;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, strlen(text) + 1);
    if (block == nullptr) return 1;
    LPSTR bytes = static_cast<LPSTR>(GlobalLock(block));
    if (bytes == nullptr) {
        GlobalFree(block);
        return 1;
    }
    lstrcpyA(bytes, text);
    GlobalUnlock(block);

    if (!OpenClipboard(static_cast<HWND>(display->window))) {
        GlobalFree(block);
        return 1;
    }
    // The clipboard owns the block from here on, whatever the hand-over reports.
    EmptyClipboard();
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    return 0;
}

int32_t GetControlInt(LWControl *control, int attribute) {
    LWValue value = {};
    value.type = LWT_INTEGER;
    control->get(control, attribute, &value);
    return value.intv;
}

double GetControlFloat(LWControl *control, int attribute) {
    LWValue value = {};
    value.type = LWT_FLOAT;
    control->get(control, attribute, &value);
    return value.flt;
}

void SetControlInt(LWControl *control, int attribute, int32_t number) {
    LWValue value = {};
    value.type = LWT_INTEGER;
    value.intv = number;
    control->set(control, attribute, &value);
}

void SetControlFloat(LWControl *control, int attribute, double number) {
    LWValue value = {};
    value.type = LWT_FLOAT;
    value.flt = number;
    control->set(control, attribute, &value);
}

void SetControlPointer(LWControl *control, int attribute, void *pointer) {
    LWValue value = {};
    value.type = LWT_INTEGER;
    value.ptr = pointer;
    control->set(control, attribute, &value);
}

void SetPanelInt(LWPanelFuncs *panels, LWPanelID panel, int attribute, int32_t number) {
    int32_t value = number;
    panels->set(panel, attribute, &value);
}

void SetPanelPointer(LWPanelFuncs *panels, LWPanelID panel, int attribute, void *value) {
    panels->set(panel, attribute, value);
}

void DescribeChoice(LWPanControlDesc *desc, const char **items, int32_t third) {
    *desc = LWPanControlDesc{};
    desc->choice.type = DESC_CHOICE;
    desc->choice.items = items;
    desc->choice.third = third;
}

void DescribeRange(LWPanControlDesc *desc, int32_t width, int32_t minimum, int32_t maximum) {
    *desc = LWPanControlDesc{};
    desc->range.type = DESC_RANGE;
    desc->range.width = width;
    desc->range.min = minimum;
    desc->range.max = maximum;
}

void DescribeArea(LWPanControlDesc *desc, int32_t width, int32_t height) {
    *desc = LWPanControlDesc{};
    desc->area.type = DESC_AREA;
    desc->area.width = width;
    desc->area.height = height;
}

void DescribeText(LWPanControlDesc *desc, const char **lines) {
    *desc = LWPanControlDesc{};
    desc->text.type = DESC_TEXT;
    desc->text.text = lines;
}

void DescribeFloat(LWPanControlDesc *desc) {
    *desc = LWPanControlDesc{};
    desc->type = DESC_FLOAT;
}

void AttachPanelContext(LWPanelFuncs *panels, GlobalFunc *global, PanelContext *context) {
    panels->globalFun = global;
    panels->user_data = context;
}

void InstallPanelCallbacks(LWPanelFuncs *panels, LWPanelID panel, LWPanKeyFunc *keyHandler) {
    SetPanelPointer(panels, panel, PAN_USERDATA, panels);
    SetPanelPointer(panels, panel, PAN_USERKEYS, reinterpret_cast<void *>(keyHandler));
    SetPanelPointer(panels, panel, PAN_USEROPEN, reinterpret_cast<void *>(PanelOpenHandler));
}

void SetControlEvent(LWControl *control, PanelContext *context, LWCtlEventFunc *event) {
    SetControlPointer(control, CTL_USERDATA, context);
    SetControlPointer(control, CTL_USEREVENT, reinterpret_cast<void *>(event));
}
