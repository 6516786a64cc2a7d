// Modeler classic panel services and the host display record. Our own declarations.
#pragma once

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWPANELFUNCS_GLOBAL "LWPanelServices"
#define LWHOSTDISPLAYINFO_GLOBAL "Host Display Info"

typedef struct st_LWPanel *LWPanelID;
typedef struct st_LWControl LWControl;

// Panel attributes for LWPanelFuncs::set. x..height take the address of a 32-bit int,
// the callbacks and user data take the value itself.
#define PAN_X 0
#define PAN_Y 1
#define PAN_W 2
#define PAN_H 3
#define PAN_USEROPEN 9
#define PAN_USERDATA 12
#define PAN_USERKEYS 13

// Control attributes for LWControl::get / set (always through an LWValue).
#define CTL_X 0
#define CTL_Y 1
#define CTL_W 2
#define CTL_VALUE 4
#define CTL_USEREVENT 14
#define CTL_USERDATA 16
#define CTL_ACTIVATE 21

#define DR_RENDER 1
#define DR_GHOST 2

#define PANF_BLOCKING 1
#define PANF_CANCEL 2

#define LWT_INTEGER 2 // integer, or a pointer at the 8-byte boundary
#define LWT_FLOAT 3

// The value record: 32-bit type, then the integer; a double or pointer at offset 8.
typedef struct st_LWValue {
    int32_t type;
    int32_t intv;
    union {
        double flt;
        void *ptr;
    };
} LWValue;

#define DESC_FLOAT 3
#define DESC_CHOICE 9
#define DESC_TEXT 12
#define DESC_RANGE 15
#define DESC_AREA 19

// Control descriptions, by type name (the first field is always the description type):
// "ChoiceControl" {9, items, 0}; "PopupControl" {9, items, width}; "PercentControl"
// {15, width, min, max}; "ButtonControl" {19, width, height}; "FloatControl" {3};
// "TextControl" {12, lines}.
typedef struct st_LWChoiceDesc {
    int32_t type;
    const char **items; // null-ended
    int32_t third;      // orientation (choice) or width (popup)
} LWChoiceDesc;

typedef struct st_LWRangeDesc {
    int32_t type;
    int32_t width;
    int32_t min;
    int32_t max;
} LWRangeDesc;

typedef struct st_LWAreaDesc {
    int32_t type;
    int32_t width;
    int32_t height;
} LWAreaDesc;

typedef struct st_LWTextDesc {
    int32_t type;
    const char **text; // null-ended
} LWTextDesc;

typedef union un_LWPanControlDesc {
    int32_t type;
    LWChoiceDesc choice;
    LWRangeDesc range;
    LWAreaDesc area;
    LWTextDesc text;
} LWPanControlDesc;

typedef void LWPanOpenFunc(LWPanelID panel, void *userData);
typedef int LWPanKeyFunc(LWPanelID panel, void *userData, uint32_t key);
typedef void LWCtlEventFunc(LWControl *control, void *userData);

struct st_LWControl {
    void (*draw)(LWControl *control, int mode);
    void (*get)(LWControl *control, int attribute, LWValue *value);
    void (*set)(LWControl *control, int attribute, LWValue *value);
    void *priv; // the host's
};

typedef struct st_LWPanelFuncs {
    LWPanelID (*create)(const char *title, void *reserved);
    void (*destroy)(LWPanelID panel);
    int (*open)(LWPanelID panel, int flags);
    void (*close)(LWPanelID panel);
    void (*set)(LWPanelID panel, int attribute, void *value);
    void (*get)(LWPanelID panel, int attribute, void *value);
    LWControl *(*addControl)(LWPanelID panel, const char *type, LWPanControlDesc *desc, const char *label);
    void *user_data;
    GlobalFunc *globalFun;
} LWPanelFuncs;

typedef struct st_HostDisplayInfo {
    void *instance;
    void *window; // the host's main window (HWND)
    void *display;
} HostDisplayInfo;

#ifdef __cplusplus
} // extern "C"

static_assert(sizeof(LWValue) == 16 && offsetof(LWValue, intv) == 4 && offsetof(LWValue, flt) == 8, "LWValue layout");
static_assert(offsetof(LWChoiceDesc, items) == 8 && offsetof(LWChoiceDesc, third) == 16 && sizeof(LWChoiceDesc) == 24,
              "LWChoiceDesc layout");
static_assert(offsetof(LWRangeDesc, width) == 4 && offsetof(LWRangeDesc, min) == 8 &&
                  offsetof(LWRangeDesc, max) == 12 && sizeof(LWRangeDesc) == 16,
              "LWRangeDesc layout");
static_assert(offsetof(LWAreaDesc, width) == 4 && offsetof(LWAreaDesc, height) == 8 && sizeof(LWAreaDesc) == 12,
              "LWAreaDesc layout");
static_assert(offsetof(LWTextDesc, text) == 8 && sizeof(LWTextDesc) == 16, "LWTextDesc layout");
static_assert(sizeof(LWPanControlDesc) == 24, "LWPanControlDesc layout");
static_assert(offsetof(LWControl, draw) == 0 && offsetof(LWControl, get) == 8 && offsetof(LWControl, set) == 16 &&
                  sizeof(LWControl) == 32,
              "LWControl layout");
static_assert(offsetof(LWPanelFuncs, create) == 0 && offsetof(LWPanelFuncs, destroy) == 8 &&
                  offsetof(LWPanelFuncs, open) == 16 && offsetof(LWPanelFuncs, close) == 24 &&
                  offsetof(LWPanelFuncs, set) == 32 && offsetof(LWPanelFuncs, get) == 40 &&
                  offsetof(LWPanelFuncs, addControl) == 48 && offsetof(LWPanelFuncs, user_data) == 56 &&
                  offsetof(LWPanelFuncs, globalFun) == 64 && sizeof(LWPanelFuncs) == 72,
              "LWPanelFuncs layout");
static_assert(offsetof(HostDisplayInfo, window) == 8 && sizeof(HostDisplayInfo) == 24, "HostDisplayInfo layout");
#endif
