// Mesh-edit tool records of the second declaration (see lwtypes.h). The callback table is
// longer than host/'s, as a later host's may be.
#pragma once

#include "lwmeshedit.h"
#include "lwxpanel.h"

#ifdef __cplusplus
extern "C" {
#endif

// Lets a plug-in act as an interactive mesh tool. LWMeshEditTool pairs an instance with a table of
// mouse, handle and drawing callbacks, each of which gets that instance first. The answer from
// test is one of the LWT_TEST values and decides whether the host calls build, with a MeshEditOp
// for the actual edit, or end.
#define LWT_TEST_NOTHING 0
#define LWT_TEST_UPDATE 1
#define LWT_TEST_ACCEPT 2
#define LWT_TEST_REJECT 3

#define LWT_EVENT_DROP 0
#define LWT_EVENT_RESET 1
#define LWT_EVENT_ACTIVATE 2

// Bits of an event's flags, so mask them: 9 means both are set.
#define LWTOOLF_CONSTRAIN 1
#define LWTOOLF_ALT_BUTTON 8

typedef float LWFVector[3];
typedef double LWDVector[3];

typedef struct st_LWToolEvent {
    int flags;
    int spareA;
    LWDVector posRaw;
    void *spareB;
    int portAxis;
    LWDVector posSnap;
} LWToolEvent;

// The drawing functions take the record's own data member first. Positions are floats here but
// doubles in LWToolEvent, so an event position has to be converted before it is drawn.
typedef struct st_LWWireDrawAccess {
    int axis;
    void (*circle)(void *data, double radius, int flag);
    int reserved;
    void (*lineTo)(void *data, const float *position, int flag);
    void *spare;
    void (*moveTo)(void *data, const float *position, int flag);
    void *data;
} LWWireDrawAccess;

// count gives the number of handles; handle and adjust then take an index below it. Entries differ
// in signature and order, so they must be assigned by name.
typedef struct st_LWToolFuncs {
    void (*extra19)(LWInstance instance, void *arg);
    int (*adjust)(LWInstance instance, LWToolEvent *event, int index);
    LWXPanelID (*panel)(LWInstance instance);
    void *spareA;
    void (*up)(LWInstance instance, LWToolEvent *event);
    int (*extra15)(LWInstance instance, void *arg);
    int (*dirty)(LWInstance instance);
    void (*draw)(LWInstance instance, LWWireDrawAccess *access);
    int (*start)(LWInstance instance, LWToolEvent *event);
    int (*extra17)(LWInstance instance, void *arg);
    const char *(*help)(LWInstance instance, LWToolEvent *event);
    void *spareB[2];
    // An array parameter is a pointer, so the position written here lands in the caller's array.
    int (*handle)(LWInstance instance, LWToolEvent *event, int index, double position[3]);
    void (*extra16)(LWInstance instance, void *arg);
    void (*done)(LWInstance instance);
    int (*down)(LWInstance instance, LWToolEvent *event);
    int (*extra14)(LWInstance instance, void *arg);
    void (*event)(LWInstance instance, int code);
    int (*count)(LWInstance instance, LWToolEvent *event);
    int (*extra18)(LWInstance instance, void *arg);
    void (*move)(LWInstance instance, LWToolEvent *event);
    // Entries of a later host that nothing of ours fills.
    void *later[5];
} LWToolFuncs;

typedef struct st_LWMeshEditTool {
    int32_t extraField;
    // LWError is a string pointer: null reports success, and text reports what failed.
    LWError (*build)(LWInstance instance, MeshEditOp *edit);
    int (*extraEnd)(LWInstance instance, void *arg);
    void *spare;
    void (*end)(LWInstance instance, int keep);
    LWToolFuncs *tool;
    int32_t reserved;
    int (*test)(LWInstance instance);
    LWInstance instance;
    void *later[2];
} LWMeshEditTool;

#ifdef __cplusplus
} // extern "C"
#endif
