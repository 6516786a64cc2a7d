// Classic panel services and the host display record of the second declaration (see lwtypes.h).
#pragma once

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

// Describes classic panels: LWPanelFuncs creates a panel, adds controls to it from a type name and
// a descriptor, then opens, closes and destroys it. Each control brings its own get, set and draw
// functions, and its values travel in an LWValue. Open, key and control events come back through
// callbacks that receive a userData pointer.
#define LWPANELFUNCS_GLOBAL "LWPanelServices"
#define LWHOSTDISPLAYINFO_GLOBAL "Host Display Info"

typedef struct st_LWPanel *LWPanelID;
typedef struct st_LWControl LWControl;

#define PAN_X 0
#define PAN_Y 1
#define PAN_W 2
#define PAN_H 3
#define PAN_USEROPEN 9
#define PAN_USERDATA 12
#define PAN_USERKEYS 13

#define CTL_X 0
#define CTL_Y 1
#define CTL_W 2
#define CTL_VALUE 4
#define CTL_USEREVENT 14
#define CTL_USERDATA 16
#define CTL_ACTIVATE 21

#define DR_RENDER 1
#define DR_GHOST 2

// Bits to be joined with |: a blocking panel with a cancel button opens with 3.
#define PANF_BLOCKING 1
#define PANF_CANCEL 2

#define LWT_INTEGER 2
#define LWT_FLOAT 3

// type tells which member holds the value: flt for LWT_FLOAT, intv for LWT_INTEGER. ptr and flt
// share storage, so writing one overwrites the other, while intv lies outside the union.
typedef struct st_LWValue {
    union {
        void *ptr;
        double flt;
    };
    int32_t intv;
    int32_t type;
} LWValue;

#define DESC_FLOAT 3
#define DESC_CHOICE 9
#define DESC_TEXT 12
#define DESC_RANGE 15
#define DESC_AREA 19

// Each kind names its own type field, and none of them first.
typedef struct st_LWChoiceDesc {
    const char **items;
    int32_t third;
    int32_t type;
} LWChoiceDesc;

typedef struct st_LWRangeDesc {
    int32_t max;
    int32_t spare;
    int32_t width;
    int32_t type;
    int32_t min;
} LWRangeDesc;

typedef struct st_LWAreaDesc {
    int32_t height;
    int32_t type;
    int32_t width;
} LWAreaDesc;

typedef struct st_LWTextDesc {
    const char **text;
    int32_t spare;
    int32_t type;
} LWTextDesc;

// The kind must be written through the record it belongs to, such as range.type or area.type. The
// union's own type lies at offset 0, over range.max and area.height, whereas range.type is at byte
// 12 and area.type at byte 4.
typedef union un_LWPanControlDesc {
    LWChoiceDesc choice;
    LWRangeDesc range;
    LWAreaDesc area;
    LWTextDesc text;
    int32_t type;
    char spare[40];
} LWPanControlDesc;

typedef void LWPanOpenFunc(LWPanelID panel, void *userData);
typedef int LWPanKeyFunc(LWPanelID panel, void *userData, uint32_t key);
typedef void LWCtlEventFunc(LWControl *control, void *userData);

struct st_LWControl {
    void *priv;
    void (*set)(LWControl *control, int attribute, LWValue *value);
    void *spare[3];
    void (*draw)(LWControl *control, int mode);
    void (*get)(LWControl *control, int attribute, LWValue *value);
};

typedef struct st_LWPanelFuncs {
    GlobalFunc *globalFun;
    int (*open)(LWPanelID panel, int flags);
    void *spareA;
    // The void pointer carries no type tag, unlike a control's LWValue, so the caller must match
    // what it points at to the attribute.
    void (*get)(LWPanelID panel, int attribute, void *value);
    LWControl *(*addControl)(LWPanelID panel, const char *type, LWPanControlDesc *desc, const char *label);
    void (*close)(LWPanelID panel);
    void *spareB[4];
    void (*set)(LWPanelID panel, int attribute, void *value);
    void *user_data;
    void (*destroy)(LWPanelID panel);
    int spareC;
    LWPanelID (*create)(const char *title, void *reserved);
} LWPanelFuncs;

typedef struct st_HostDisplayInfo {
    void *display;
    void *spare;
    void *window;
    void *instance;
} HostDisplayInfo;

#ifdef __cplusplus
} // extern "C"
#endif
