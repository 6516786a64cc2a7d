// What the option panels share: the context their callbacks reach the controls through,
// placement in the middle of the desktop, the shared key and open callbacks, the ghosting of
// the alignment panel's value fields, the clipboard helper and the remembered choices.
#pragma once

#include "host_api.h"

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

// Last confirmed panel choices, initially 0x550. Bits 0-3 the alignment mode, 4-11 the
// rounding options, 12-13 the polygon symmetry choices; the rest always 0.
extern uint32_t RememberedChoices;
constexpr uint32_t kRememberedChoicesInitial = 0x550;
constexpr uint32_t kKeepForSetAlign = 0xFFF0;
constexpr uint32_t kKeepForRound = 0xF00F;
constexpr uint32_t kKeepForSymPol = 0x0FFF;

// x = (right - 320) >> 1, y = (bottom - 250) >> 1 of the desktop's client rectangle, the same
// for every panel whatever its size; a desktop smaller than 320 by 250 gives negative values.
void DesktopPanelPosition(int32_t position[2]);
// The same, into the context's x and y.
void DesktopPanelPosition(PanelContext *context);
void PanelOpenHandler(LWPanelID panel, void *userData);
int PanelKeyHandler(LWPanelID panel, void *userData, uint32_t key);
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

// Control descriptions for addControl, each field set by its name (the host lays them out):
// the whole description is cleared first, then the type and the fields of that kind.
void DescribeChoice(LWPanControlDesc *desc, const char **items, int32_t third);
void DescribeRange(LWPanControlDesc *desc, int32_t width, int32_t minimum, int32_t maximum);
void DescribeArea(LWPanControlDesc *desc, int32_t width, int32_t height);
void DescribeText(LWPanControlDesc *desc, const char **lines);
void DescribeFloat(LWPanControlDesc *desc);

// Hands the PanelContext to the panel callbacks: globalFun and user_data of the services
// record (right after create).
void AttachPanelContext(LWPanelFuncs *panels, GlobalFunc *global, PanelContext *context);
// Panel attributes in the order every option panel sets them: user data = the services record
// (where the callbacks find the context), key callback, open callback = PanelOpenHandler.
void InstallPanelCallbacks(LWPanelFuncs *panels, LWPanelID panel, LWPanKeyFunc *keyHandler);
// A control's user data = the context, then its event callback.
void SetControlEvent(LWControl *control, PanelContext *context, LWCtlEventFunc *event);
