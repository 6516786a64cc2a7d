// The option panels' shared callbacks, the panel builder and the value-record wrappers they
// are built from.
#include "panels.h"

#include <string.h>

#include "../platform/win32.h"
#include "frame.h"

namespace {

// Every panel is placed as if it were this size, whatever its real one.
constexpr int64_t kNominalPanelWidth = 320;
constexpr int64_t kNominalPanelHeight = 250;

// The codes are matched exactly, so a capital 'D', 'Q' or 'W' matches none of them and
// PanelKeyHandler leaves it unclaimed.
constexpr uint32_t kKeyTab = 9;
constexpr uint32_t kKeyEnter = 13;
constexpr uint32_t kKeyFirstDigit = '1';
constexpr uint32_t kKeyLastDigit = '5';
constexpr uint32_t kKeyDone = 'd';
constexpr uint32_t kKeyToggleFirst = 'q';
constexpr uint32_t kKeyToggleSecond = 'w';

// Halves a signed distance rounding down, as an arithmetic shift does. The distance is formed
// from 32-bit edges in 64 bits, so it cannot overflow, and its half always fits 32 bits again.
int32_t HalfRoundedDown(int64_t distance) { return static_cast<int32_t>(distance >> 1); }

// The callbacks receive the panel services record; the context hangs off its user_data.
PanelContext *ContextOf(void *userData) {
    // A record with no context attached gives null too, so one null check in the caller covers
    // both cases.
    if (userData == nullptr) return nullptr;
    return static_cast<PanelContext *>(static_cast<LWPanelFuncs *>(userData)->user_data);
}

void ActivateForTyping(LWControl *control) { SetControlInt(control, CTL_ACTIVATE, 0); }

// Flipping the lowest bit swaps 0 and 1, which suits a choice of exactly two items; a value of 2
// would become 3.
void ToggleChoice(LWControl *control) { SetControlInt(control, CTL_VALUE, GetControlInt(control, CTL_VALUE) ^ 1); }

// Tab on an AlignPanel: the field of the chosen mode, "U" for the modes that use neither.
void ActivateAlignField(const PanelContext *context) {
    const int32_t mode = GetControlInt(context->controls[AlignPanelModeChoice], CTL_VALUE);
    ActivateForTyping(context->controls[mode == kAlignChoiceV ? AlignPanelVField : AlignPanelUField]);
}

// A digit on an AlignPanel picks the mode, and the value fields follow it at once.
void PickAlignMode(PanelContext *context, int32_t mode) {
    SetControlInt(context->controls[AlignPanelModeChoice], CTL_VALUE, mode);
    UpdateValueControls(context->controls[AlignPanelModeChoice], context);
}

void PressTab(const PanelContext *context) {
    switch (context->kind) {
    case AlignPanel:
        ActivateAlignField(context);
        break;
    case ValuePanel:
        ActivateForTyping(context->controls[0]);
        break;
    default:
        break;
    }
}

// Control descriptions for addControl, each field set by its name (the host lays them out):
// the whole description is cleared first, then the type and the fields of that kind.
void DescribeChoice(LWPanControlDesc *desc, const char **items, int32_t third) {
    *desc = LWPanControlDesc{};
    desc->choice.type = DESC_CHOICE;
    desc->choice.items = items;
    // The meaning of this number depends on the control type that Describe returns: for a choice
    // it is the horizontal setting, for a popup the width.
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

// The row's description into desc; gives the host's type name for it.
const char *Describe(const PanelControlRow &row, LWPanControlDesc *desc) {
    switch (row.type) {
    case PanelControlType::Choice:
        // A choice row keeps its horizontal setting in the width field; the width of the control
        // itself comes from layoutWidth.
        DescribeChoice(desc, row.items, row.width);
        return "ChoiceControl";
    case PanelControlType::Popup:
        DescribeChoice(desc, row.items, row.width);
        return "PopupControl";
    case PanelControlType::Percent:
        DescribeRange(desc, row.width, row.minimum, row.maximum);
        return "PercentControl";
    case PanelControlType::Button:
        DescribeArea(desc, row.width, row.height);
        return "ButtonControl";
    case PanelControlType::Text:
        DescribeText(desc, row.items);
        return "TextControl";
    case PanelControlType::Float:
    // Sharing the default with Float means every row gets a filled description and a type name,
    // never null.
    default:
        DescribeFloat(desc);
        return "FloatControl";
    }
}

void SetLayoutNumber(LWControl *control, int attribute, int32_t value) {
    // The marker is INT32_MIN rather than 0 or -1, so zero and ordinary negative positions can
    // still be set.
    if (value != kHostLayout) SetControlInt(control, attribute, value);
}

void SetPanelSide(LWPanelFuncs *panels, LWPanelID panel, int attribute, int32_t value) {
    if (value != kHostLayout) SetPanelInt(panels, panel, attribute, value);
}

} // namespace

void DesktopPanelPosition(int32_t position[2]) {
    // A failed query leaves the rectangle empty rather than undefined.
    RECT rect = {0, 0, 0, 0};
    GetClientRect(GetDesktopWindow(), &rect);
    // On a 1920 by 1080 desktop this gives x = (1920 - 320) / 2 = 800 and y = (1080 - 250) / 2 =
    // 415. With the empty rectangle of a failed query it gives -160 and -125.
    position[0] = HalfRoundedDown(static_cast<int64_t>(static_cast<int32_t>(rect.right)) - kNominalPanelWidth);
    position[1] = HalfRoundedDown(static_cast<int64_t>(static_cast<int32_t>(rect.bottom)) - kNominalPanelHeight);
}

void DesktopPanelPosition(PanelContext *context) {
    int32_t position[2];
    DesktopPanelPosition(position);
    context->x = position[0];
    context->y = position[1];
}

// Sets only x, from the position Build stored in the context; y has already been set by
// OptionPanel::Open before the panel opens.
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
        if (context->kind == AlignPanel) PickAlignMode(context, static_cast<int32_t>(code - kKeyFirstDigit));
        return 1;
    }
    if (code == kKeyToggleFirst || code == kKeyToggleSecond) {
        if (context->kind == TwoChoicePanel) ToggleChoice(context->controls[code == kKeyToggleFirst ? 0 : 1]);
        return 1;
    }
    return 0;
}

void UpdateValueControls(LWControl *modeChoice, void *userData) {
    const PanelContext *context = static_cast<const PanelContext *>(userData);
    const int32_t mode = GetControlInt(modeChoice, CTL_VALUE);
    LWControl *u = context->controls[AlignPanelUField];
    LWControl *v = context->controls[AlignPanelVField];
    u->draw(u, (mode == kAlignChoiceU || mode == kAlignChoiceUV) ? DR_RENDER : DR_GHOST);
    v->draw(v, (mode == kAlignChoiceV || mode == kAlignChoiceUV) ? DR_RENDER : DR_GHOST);
}

int CopyTextToClipboard(const HostDisplayInfo *display, const char *text) {
    if (display == nullptr || text == nullptr) return 1;
    // The block is filled before the clipboard is opened, so a failed allocation or lock leaves
    // the user's present clipboard contents alone. The extra byte holds the terminating zero,
    // which makes the unbounded copy below fit exactly.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, strlen(text) + 1);
    if (block == nullptr) return 1;
    LPSTR bytes = static_cast<LPSTR>(GlobalLock(block));
    if (bytes == nullptr) {
        GlobalFree(block);
        return 1;
    }
    lstrcpyA(bytes, text);
    GlobalUnlock(block);

    // Until the clipboard has been opened the block still belongs to this function, so this exit
    // has to free it, like the failed lock above.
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
    // The type tells the host which member of the record is meant. The record is zeroed first, so
    // a get that writes nothing reads as 0.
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
    // The host is handed the address of the number here, whereas SetPanelPointer passes its
    // pointer as the value itself. Mixing up the two would make the host read the wrong thing.
    panels->set(panel, attribute, &value);
}

void SetPanelPointer(LWPanelFuncs *panels, LWPanelID panel, int attribute, void *value) {
    panels->set(panel, attribute, value);
}

void AttachPanelContext(LWPanelFuncs *panels, GlobalFunc *global, PanelContext *context) {
    // The record has room for one context, so attaching another to the same record redirects the
    // callbacks of every panel that uses it.
    panels->globalFun = global;
    panels->user_data = context;
}

void InstallPanelCallbacks(LWPanelFuncs *panels, LWPanelID panel, LWPanKeyFunc *keyHandler) {
    // The callbacks get the services record rather than the context because PanelKeyHandler also
    // needs its close function; ContextOf makes the second step to the context.
    SetPanelPointer(panels, panel, PAN_USERDATA, panels);
    SetPanelPointer(panels, panel, PAN_USERKEYS, reinterpret_cast<void *>(keyHandler));
    SetPanelPointer(panels, panel, PAN_USEROPEN, reinterpret_cast<void *>(PanelOpenHandler));
}

void SetControlEvent(LWControl *control, PanelContext *context, LWCtlEventFunc *event) {
    // Unlike the panel callbacks, a control's event callback receives the context directly and
    // must not go through ContextOf.
    SetControlPointer(control, CTL_USERDATA, context);
    SetControlPointer(control, CTL_USEREVENT, reinterpret_cast<void *>(event));
}

OptionPanel::~OptionPanel() {
    // Build resets panel_ to null when it destroys a panel itself, so the panel is not destroyed
    // twice. A non-null panel_ also implies that panels_ is set.
    if (panel_ != nullptr) panels_->destroy(panel_);
}

bool OptionPanel::Build(GlobalFunc *global, const char *title, PanelContext *context, const PanelControlRow *rows,
                        size_t count, LWControl **controls) {
    panels_ = GetPanelServices(global);
    if (panels_ == nullptr) return false;
    panel_ = panels_->create(title, nullptr);
    if (panel_ == nullptr) return false;
    context_ = context;
    AttachPanelContext(panels_, global, context);
    DesktopPanelPosition(context);

    // One description serves all rows, since each Describe call clears it before filling in its
    // own fields.
    LWPanControlDesc desc;
    for (size_t i = 0; i < count; ++i) {
        const char *type = Describe(rows[i], &desc);
        controls[i] = panels_->addControl(panel_, type, &desc, rows[i].label);
    }
    // The check runs after every slot has been written. When it fails, the caller's array may
    // still hold controls of the destroyed panel, so none of them may be used after a false
    // return.
    for (size_t i = 0; i < count; ++i) {
        if (controls[i] == nullptr) {
            panels_->destroy(panel_);
            panel_ = nullptr;
            return false;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        SetLayoutNumber(controls[i], CTL_W, rows[i].layoutWidth);
        SetLayoutNumber(controls[i], CTL_X, rows[i].x);
        SetLayoutNumber(controls[i], CTL_Y, rows[i].y);
    }
    return true;
}

// Call this only after Build has returned true, since panels_, panel_ and context_ are used
// unchecked.
int OptionPanel::Open(LWPanKeyFunc *keyHandler, PanelSize size) {
    InstallPanelCallbacks(panels_, panel_, keyHandler);
    SetPanelSide(panels_, panel_, PAN_W, size.width);
    SetPanelSide(panels_, panel_, PAN_H, size.height);
    SetPanelInt(panels_, panel_, PAN_Y, context_->y);
    // The call blocks until the panel closes, so a context and controls array on the caller's
    // stack stay alive while the callbacks use them.
    return panels_->open(panel_, PANF_BLOCKING | PANF_CANCEL);
}
