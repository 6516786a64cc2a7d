// What the option panels share: the context their callbacks reach the controls through,
// placement in the middle of the desktop, the shared key and open callbacks (with what the keys
// and the mode choice do to the alignment panel's controls), the builder that makes a panel
// from its command's table of controls, and the clipboard helper. Nothing here knows a
// command: each kind of panel is known by the order of its controls alone.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "host_api.h"
#include "remembered.h"

enum PanelKind : int32_t {
    AlignPanel = 0,     // mode choice, "U", "V", "ClipBrd"
    ValuePanel = 1,     // one "FloatControl"
    TwoChoicePanel = 2, // "sym decide", "uv sym"
};

struct PanelContext {
    LWControl **controls;
    void *command;
    int32_t kind;
    int32_t x;
    int32_t y;
};

// x = (right - 320) >> 1, y = (bottom - 250) >> 1 of the desktop's client rectangle, the same
// for every panel whatever its size; a desktop smaller than 320 by 250 gives negative values.
void DesktopPanelPosition(int32_t position[2]);
// The same, into the context's x and y.
void DesktopPanelPosition(PanelContext *context);
void PanelOpenHandler(LWPanelID panel, void *userData);
// Only the low 16 bits of the key count. Enter and 'd' close the panel; Tab, '1' to '5', 'q'
// and 'w' are claimed on every kind and do what the kind makes of them: Tab activates the
// value field (AlignPanel: "V" for mode " V", "U" for every other), a digit sets the mode
// choice of an AlignPanel (0 to 4) and redraws its value fields with UpdateValueControls,
// 'q' and 'w' toggle the first and the second choice (TwoChoicePanel). 1 for those keys, 0
// for every other.
int PanelKeyHandler(LWPanelID panel, void *userData, uint32_t key);

// The controls of an AlignPanel, in the order its command makes them, and the values of its
// mode choice that the shared helpers tell apart (the choice's items: " U", " V", "U&V",
// "Orth", "Each").
enum AlignPanelControl : int32_t {
    AlignPanelModeChoice = 0,
    AlignPanelUField = 1,
    AlignPanelVField = 2,
    AlignPanelClipButton = 3,
    AlignPanelControlCount = 4,
};
constexpr int32_t kAlignChoiceU = 0;
constexpr int32_t kAlignChoiceV = 1;
constexpr int32_t kAlignChoiceUV = 2;

// The mode choice's event callback of an AlignPanel, also called by the digit keys: draws "U"
// and then "V", each normal where the chosen mode uses it (" U" and "U&V" the U field, " V"
// and "U&V" the V field) and ghosted where it does not.
void UpdateValueControls(LWControl *modeChoice, void *userData);

// 0 when the text is on the clipboard, 1 when the block or the clipboard could not be had.
int CopyTextToClipboard(const HostDisplayInfo *display, const char *text);

// Small wrappers over the value record.
int32_t GetControlInt(LWControl *control, int attribute);
double GetControlFloat(LWControl *control, int attribute);
void SetControlInt(LWControl *control, int attribute, int32_t value);
void SetControlFloat(LWControl *control, int attribute, double value);
void SetControlPointer(LWControl *control, int attribute, void *value);
void SetPanelInt(LWPanelFuncs *panels, LWPanelID panel, int attribute, int32_t value);

void SetPanelPointer(LWPanelFuncs *panels, LWPanelID panel, int attribute, void *value);

// Hands the PanelContext to the panel callbacks: globalFun and user_data of the services
// record (right after create).
void AttachPanelContext(LWPanelFuncs *panels, GlobalFunc *global, PanelContext *context);
// Panel attributes in the order every option panel sets them: user data = the services record
// (where the callbacks find the context), key callback, open callback = PanelOpenHandler.
void InstallPanelCallbacks(LWPanelFuncs *panels, LWPanelID panel, LWPanKeyFunc *keyHandler);
// A control's user data = the context, then its event callback.
void SetControlEvent(LWControl *control, PanelContext *context, LWCtlEventFunc *event);

// A layout number the panel leaves as the host has it.
constexpr int32_t kHostLayout = INT32_MIN;

struct PanelSize {
    int32_t width;
    int32_t height;
};
// The centre panel of the axis mirror commands and the two-choice panel of UV_Sym_Pol.
constexpr PanelSize kSmallPanelSize = {170, 45};

enum class PanelControlType { Choice, Popup, Percent, Button, Float, Text };

// One control of a command's panel, in the order the panel makes them. The description takes
// the fields of its type (Choice: items, horizontal; Popup: items, width; Percent: width,
// minimum, maximum; Button: width, height; Text: items as its lines; Float: none); the
// layout sets the control's width, x and y, each one not kHostLayout.
struct PanelControlRow {
    PanelControlType type;
    const char *label;
    const char **items = nullptr;
    int32_t width = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t height = 0;
    int32_t x = kHostLayout;
    int32_t y = kHostLayout;
    int32_t layoutWidth = kHostLayout;
};

// One option panel from create to destroy, on the stack of the command's panel function;
// destroys the panel when it goes.
class OptionPanel {
public:
    OptionPanel() = default;
    OptionPanel(const OptionPanel &) = delete;
    OptionPanel &operator=(const OptionPanel &) = delete;
    ~OptionPanel();

    // The panel services, a panel titled `title`, the context attached and placed on the
    // desktop, then one control per row into controls[0..count-1] and their layout. False,
    // with nothing more done, when the services or the panel are missing or a control could
    // not be made (the panel is then destroyed at once): a panel without all its controls
    // would make its callbacks reach through null.
    bool Build(GlobalFunc *global, const char *title, PanelContext *context, const PanelControlRow *rows, size_t count,
               LWControl **controls);
    // The shared callbacks with this key callback, the size (a side of kHostLayout left as
    // the host has it) and the context's y; then the blocking open with Cancel. Nonzero when
    // the user confirmed.
    int Open(LWPanKeyFunc *keyHandler, PanelSize size);

private:
    LWPanelFuncs *panels_ = nullptr;
    LWPanelID panel_ = nullptr;
    const PanelContext *context_ = nullptr;
};
