// Modeler XPanel services, as far as the symmetry tool uses them. Our own declarations.
#pragma once

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWXPANELFUNCS_GLOBAL "LWXPanel"

typedef struct st_LWXPanel *LWXPanelID;

#define LWXP_VIEW 1

// Hint tags: a hint list is a run of pointer-sized words ending with 0.
#define XPTAG_BUTNOTIFY 0x3D015F02u // control id, LWXPanelBtnClickFunc
#define XPTAG_STRLIST 0x3D014503u   // control id, null-ended list of texts

typedef struct st_LWXPanelControl {
    uint32_t cid; // 0 ends the table
    const char *label;
    const char *ctrlclass;
} LWXPanelControl;

typedef struct st_LWXPanelDataDesc {
    uint32_t vid; // 0 ends the table
    const char *name;
    const char *datatype;
} LWXPanelDataDesc;

typedef void *LWXPanelGetFunc(void *instance, uint32_t vid);
typedef int LWXPanelSetFunc(void *instance, uint32_t vid, void *value);
typedef void LWXPanelBtnClickFunc(LWXPanelID panel, int cid);

typedef struct st_LWXPanelFuncs {
    int version;
    LWXPanelID (*create)(int type, LWXPanelControl *controls);
    void (*destroy)(LWXPanelID panel);
    void (*describe)(LWXPanelID panel, LWXPanelDataDesc *values, LWXPanelGetFunc *get,
                     LWXPanelSetFunc *set);
    void (*hint)(LWXPanelID panel, uint32_t id, void **hints);
    void (*viewInst)(LWXPanelID panel, void *instance);
    void (*setData)(LWXPanelID panel, uint32_t cid, void *data);
    void *(*getData)(LWXPanelID panel, uint32_t cid);
} LWXPanelFuncs;

#ifdef __cplusplus
} // extern "C"

static_assert(offsetof(LWXPanelControl, label) == 8 && offsetof(LWXPanelControl, ctrlclass) == 16 &&
                  sizeof(LWXPanelControl) == 24 && offsetof(LWXPanelDataDesc, name) == 8 &&
                  offsetof(LWXPanelDataDesc, datatype) == 16 && sizeof(LWXPanelDataDesc) == 24,
              "XPanel table layouts");
static_assert(offsetof(LWXPanelFuncs, create) == 8 && offsetof(LWXPanelFuncs, destroy) == 16 &&
                  offsetof(LWXPanelFuncs, describe) == 24 && offsetof(LWXPanelFuncs, hint) == 32 &&
                  offsetof(LWXPanelFuncs, viewInst) == 40 &&
                  offsetof(LWXPanelFuncs, setData) == 48 &&
                  offsetof(LWXPanelFuncs, getData) == 56 && sizeof(LWXPanelFuncs) == 64,
              "LWXPanelFuncs layout");
#endif
