// Modeler mesh-edit tool records: the tool record the activation fills, its callback table,
// the tool event and the wireframe drawing access. Our own declarations.
#pragma once

#include "lwmeshedit.h"
#include "lwxpanel.h"

#ifdef __cplusplus
extern "C" {
#endif

// Results of LWMeshEditTool::test, by which the host decides about the current edit: leave it
// alone, build it anew, keep it or discard it.
#define LWT_TEST_NOTHING 0
#define LWT_TEST_UPDATE 1
#define LWT_TEST_ACCEPT 2
#define LWT_TEST_REJECT 3

// Codes handed to LWToolFuncs::event.
#define LWT_EVENT_DROP 0
#define LWT_EVENT_RESET 1
#define LWT_EVENT_ACTIVATE 2

// Bits of LWToolEvent::flags, to be tested with a mask because they combine: Ctrl with the right
// button gives 9.
#define LWTOOLF_CONSTRAIN 1  // Ctrl held
#define LWTOOLF_ALT_BUTTON 8 // right (alternate) mouse button

// Drawing calls take float positions, while events and handles use double. The elements differ in
// size, so convert them one by one instead of casting the pointer.
typedef float LWFVector[3];
typedef double LWDVector[3];

// posSnap is the pointer position after the host's grid snapping, posRaw the same position before
// it.
typedef struct st_LWToolEvent {
    LWDVector posSnap;
    LWDVector posRaw;
    int portAxis;
    int flags;
} LWToolEvent;

// Pass data back as the first argument of each drawing call. circle takes no centre: it is drawn
// around the current position, so call moveTo first.
typedef struct st_LWWireDrawAccess {
    void *data;
    void (*moveTo)(void *data, const float *position, int flag);
    void (*lineTo)(void *data, const float *position, int flag);
    void (*circle)(void *data, double radius, int flag);
    int axis; // view axis: 2 is the view along Z
    int reserved;
} LWWireDrawAccess;

// The host finds each callback by its offset, so the order of the members is fixed. The instance
// each one receives is the one stored in LWMeshEditTool.
typedef struct st_LWToolFuncs {
    // Called when the tool is dropped for good, which makes it the place to release the instance.
    void (*done)(LWInstance instance);
    void (*draw)(LWInstance instance, LWWireDrawAccess *access);
    const char *(*help)(LWInstance instance, LWToolEvent *event);
    int (*dirty)(LWInstance instance);
    int (*count)(LWInstance instance, LWToolEvent *event);
    // Writes the position of handle index, from 0 to count - 1, and returns its priority for
    // picking.
    int (*handle)(LWInstance instance, LWToolEvent *event, int index, double position[3]);
    // Returns the index of the handle to drag after the first click; adjust then returns the index
    // of the handle that the drag goes on with.
    int (*start)(LWInstance instance, LWToolEvent *event);
    int (*adjust)(LWInstance instance, LWToolEvent *event, int index);
    // A nonzero result claims the mouse, so move and up follow; zero leaves the drag to the handle
    // callbacks.
    int (*down)(LWInstance instance, LWToolEvent *event);
    void (*move)(LWInstance instance, LWToolEvent *event);
    void (*up)(LWInstance instance, LWToolEvent *event);
    void (*event)(LWInstance instance, int code);
    LWXPanelID (*panel)(LWInstance instance);
    // Filled for hosts above build 1165.
    int (*extra14)(LWInstance instance, void *arg);
    // The bound is strict: build 1165 itself gets neither of these two slots.
    int (*extra15)(LWInstance instance, void *arg);
    // Filled for hosts above build 2518.
    void (*extra16)(LWInstance instance, void *arg);
    int (*extra17)(LWInstance instance, void *arg);
    int (*extra18)(LWInstance instance, void *arg);
    void (*extra19)(LWInstance instance, void *arg);
} LWToolFuncs;

// The edit cycle runs through test, build and end, and the user's interaction through the tool
// table; both work on the same instance.
typedef struct st_LWMeshEditTool {
    LWInstance instance;
    LWToolFuncs *tool;
    int (*test)(LWInstance instance);
    // Returns null on success, otherwise the error text.
    LWError (*build)(LWInstance instance, MeshEditOp *edit);
    // Closes the last built edit, with keep telling whether its result stays. The instance lives
    // on, as another build may follow.
    void (*end)(LWInstance instance, int keep);
    // Filled for hosts above build 2518, with the 32-bit field after it.
    int (*extraEnd)(LWInstance instance, void *arg);
    int32_t extraField;
    int32_t reserved;
} LWMeshEditTool;

#ifdef __cplusplus
} // extern "C"

static_assert(offsetof(LWToolEvent, posSnap) == 0 && offsetof(LWToolEvent, posRaw) == 24 &&
                  offsetof(LWToolEvent, portAxis) == 48 && offsetof(LWToolEvent, flags) == 52 &&
                  sizeof(LWToolEvent) == 56,
              "LWToolEvent layout");
static_assert(offsetof(LWWireDrawAccess, data) == 0 && offsetof(LWWireDrawAccess, moveTo) == 8 &&
                  offsetof(LWWireDrawAccess, lineTo) == 16 &&
                  offsetof(LWWireDrawAccess, circle) == 24 &&
                  offsetof(LWWireDrawAccess, axis) == 32 &&
                  sizeof(LWWireDrawAccess) == 40,
              "LWWireDrawAccess layout");
// The 13 basic slots end at byte 104, the next two at 120 and the last four at 152, so a member
// inserted anywhere but at the end shifts the later ones and stops the build here.
static_assert(offsetof(LWToolFuncs, done) == 0 && offsetof(LWToolFuncs, draw) == 8 &&
                  offsetof(LWToolFuncs, help) == 16 && offsetof(LWToolFuncs, dirty) == 24 &&
                  offsetof(LWToolFuncs, count) == 32 && offsetof(LWToolFuncs, handle) == 40 &&
                  offsetof(LWToolFuncs, start) == 48 && offsetof(LWToolFuncs, adjust) == 56 &&
                  offsetof(LWToolFuncs, down) == 64 && offsetof(LWToolFuncs, move) == 72 &&
                  offsetof(LWToolFuncs, up) == 80 && offsetof(LWToolFuncs, event) == 88 &&
                  offsetof(LWToolFuncs, panel) == 96 && offsetof(LWToolFuncs, extra14) == 104 &&
                  offsetof(LWToolFuncs, extra15) == 112 && offsetof(LWToolFuncs, extra16) == 120 &&
                  offsetof(LWToolFuncs, extra17) == 128 && offsetof(LWToolFuncs, extra18) == 136 &&
                  offsetof(LWToolFuncs, extra19) == 144 && sizeof(LWToolFuncs) == 8 * 19,
              "LWToolFuncs layout");
static_assert(offsetof(LWMeshEditTool, instance) == 0 && offsetof(LWMeshEditTool, tool) == 8 &&
                  offsetof(LWMeshEditTool, test) == 16 && offsetof(LWMeshEditTool, build) == 24 &&
                  offsetof(LWMeshEditTool, end) == 32 && offsetof(LWMeshEditTool, extraEnd) == 40 &&
                  offsetof(LWMeshEditTool, extraField) == 48 && sizeof(LWMeshEditTool) == 56,
              "LWMeshEditTool layout");
#endif
