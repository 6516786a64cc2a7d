// XPanel services of the second declaration (see lwtypes.h).
#pragma once

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

// Describes XPanels, which are built from data: create takes an array of controls, and describe
// attaches the values with one get and one set callback. A cid names a control and a vid a value,
// and viewInst selects the instance those callbacks receive.
#define LWXPANELFUNCS_GLOBAL "LWXPanel"

typedef struct st_LWXPanel *LWXPanelID;

#define LWXP_VIEW 1

#define XPTAG_BUTNOTIFY 0x3D015F02u
#define XPTAG_STRLIST 0x3D014503u

// create gets no count, so a zeroed entry must end the array; the value descriptions passed to
// describe need the same.
typedef struct st_LWXPanelControl {
    const char *ctrlclass;
    void *spare;
    const char *label;
    uint32_t cid;
} LWXPanelControl;

typedef struct st_LWXPanelDataDesc {
    const char *datatype;
    uint32_t vid;
    int spare;
    const char *name;
    double spare2;
} LWXPanelDataDesc;

// Returns a pointer to the value, so what it points at must outlive the call; a local variable
// would not.
typedef void *LWXPanelGetFunc(void *instance, uint32_t vid);
typedef int LWXPanelSetFunc(void *instance, uint32_t vid, void *value);
typedef void LWXPanelBtnClickFunc(LWXPanelID panel, int cid);

typedef struct st_LWXPanelFuncs {
    void *(*getData)(LWXPanelID panel, uint32_t cid);
    void (*hint)(LWXPanelID panel, uint32_t id, void **hints);
    void *spareA[2];
    LWXPanelID (*create)(int type, LWXPanelControl *controls);
    void (*viewInst)(LWXPanelID panel, void *instance);
    int version;
    void (*describe)(LWXPanelID panel, LWXPanelDataDesc *values, LWXPanelGetFunc *get, LWXPanelSetFunc *set);
    void (*setData)(LWXPanelID panel, uint32_t cid, void *data);
    void *spareB;
    void (*destroy)(LWXPanelID panel);
} LWXPanelFuncs;

#ifdef __cplusplus
} // extern "C"
#endif
