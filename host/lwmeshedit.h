// Modeler mesh-edit services: the command record, the edit operation table, the element info
// records, the state query and the message services. Our own declarations; the module relies
// only on the operations and results listed here.
#pragma once

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LWSTATEQUERYFUNCS_GLOBAL "LWM: State Query 3"
#define LWMESSAGEFUNCS_GLOBAL "Info Messages 2"
#define LWPRODUCTINFO_GLOBAL "Product Info"

typedef int EltOpLayer;  // 1 = foreground layers
#define OPLYR_FG 1

typedef int EDError;
#define EDERR_NONE 0
#define EDERR_USERABORT 4 // the code a command passes to done() to discard its edit

// Selection modes: editBegin takes one of the last two (which elements each lets the edit see
// as selected is the host's business); done takes the first.
typedef int EDSelectionMode;
#define EDSELM_DONE 0
#define EDSELM_USER 1
#define EDSELM_COMMAND 2
#define EDCOUNT_SELECT 1

// A scan callback's result: 0 goes on; any other value ends the scan, which returns it.
#define EDSCAN_STOP 4
// The last argument of the ID scans: every element, or only the selected ones.
#define EDSCAN_ALL 0
#define EDSCAN_SELECTED 1

#define EDDF_SELECT 1 // bit 0 of flags: selected
#define EDDF_DELETE 2 // bit 1 of flags: deleted

typedef struct st_EDState *EDStateRef;

typedef struct st_EDPointInfo {
    LWPntID pnt;
    void *userData;
    int layer;
    int flags;
    double position[3];
    float *vmapVec; // the point's value in the map chosen by pointVSet, null when it has none
} EDPointInfo;

typedef struct st_EDPolygonInfo {
    LWPolID pol;
    void *userData;
    int layer;
    int flags;
    int numPnts;
    int reserved;
    const LWPntID *points;
    const char *surface;
    uint32_t type;
    int reserved2;
} EDPolygonInfo;

typedef EDError EDPointScanFunc(void *data, const EDPointInfo *info);
typedef EDError EDPolyScanFunc(void *data, const EDPolygonInfo *info);
typedef EDError EDPointIDScanFunc(void *data, LWPntID point);
typedef EDError EDPolyIDScanFunc(void *data, LWPolID polygon);

typedef struct st_MeshEditOp {
    EDStateRef state;
    int layerNum;
    int reserved;
    void (*done)(EDStateRef state, EDError code, int selm);
    int (*pointCount)(EDStateRef state, EltOpLayer layers, int mode);
    int (*polyCount)(EDStateRef state, EltOpLayer layers, int mode);
    EDError (*pointScan)(EDStateRef state, EDPointScanFunc *func, void *data, EltOpLayer layers);
    EDError (*polyScan)(EDStateRef state, EDPolyScanFunc *func, void *data, EltOpLayer layers);
    EDPointInfo *(*pointInfo)(EDStateRef state, LWPntID point);
    EDPolygonInfo *(*polyInfo)(EDStateRef state, LWPolID polygon);
    int (*pointVSet)(EDStateRef state, void *vmap, LWID type, const char *name);
    int (*pointVGet)(EDStateRef state, LWPntID point, float *value);
    int (*pointVPGet)(EDStateRef state, LWPntID point, LWPolID polygon, float *value);
    EDError (*pntVMap)(EDStateRef state, LWPntID point, LWID type, const char *name, int dim,
                       const float *value);
    EDError (*pntVPMap)(EDStateRef state, LWPntID point, LWPolID polygon, LWID type,
                        const char *name, int dim, const float *value);
    // Builds 998 and later only.
    EDError (*idPointScan)(EDStateRef state, EDPointIDScanFunc *func, void *data,
                           EltOpLayer layers, int selectedOnly);
    EDError (*idPolyScan)(EDStateRef state, EDPolyIDScanFunc *func, void *data,
                          EltOpLayer layers, int selectedOnly);
    void (*pointPos)(EDStateRef state, LWPntID point, double position[3]);
    int (*polyPoints)(EDStateRef state, LWPolID polygon, const LWPntID **points);
    int (*pointFlags)(EDStateRef state, LWPntID point);
    int (*polyFlags)(EDStateRef state, LWPolID polygon);
} MeshEditOp;

typedef MeshEditOp *MeshEditBegin(int pointBuffer, int polygonBuffer, EDSelectionMode mode);

typedef struct st_LWModCommand {
    void *data;
    const char *argument;
    MeshEditBegin *editBegin;
} LWModCommand;

#define LWVMAP_KIND_TEXTURE 1

typedef struct st_LWStateQueryFuncs {
    int (*numLayers)(void);
    const char *(*object)(void);
    // Name of the current vertex map of that kind (1 = texture), its type into *type; or null.
    const char *(*vmap)(int kind, LWID *type);
} LWStateQueryFuncs;

typedef struct st_LWMessageFuncs {
    void (*info)(const char *first, const char *second);
    void (*error)(const char *first, const char *second);
    void (*warning)(const char *first, const char *second);
} LWMessageFuncs;

#ifdef __cplusplus
} // extern "C"

static_assert(offsetof(EDPointInfo, flags) == 20 && offsetof(EDPointInfo, position) == 24 &&
                  offsetof(EDPointInfo, vmapVec) == 48 && sizeof(EDPointInfo) == 56,
              "EDPointInfo layout");
static_assert(offsetof(EDPolygonInfo, pol) == 0 && offsetof(EDPolygonInfo, flags) == 20 &&
                  offsetof(EDPolygonInfo, numPnts) == 24 && offsetof(EDPolygonInfo, points) == 32 &&
                  sizeof(EDPolygonInfo) == 56,
              "EDPolygonInfo layout");
static_assert(offsetof(MeshEditOp, state) == 0 && offsetof(MeshEditOp, done) == 16 &&
                  offsetof(MeshEditOp, pointCount) == 24 && offsetof(MeshEditOp, polyCount) == 32 &&
                  offsetof(MeshEditOp, pointScan) == 40 && offsetof(MeshEditOp, polyScan) == 48 &&
                  offsetof(MeshEditOp, pointInfo) == 56 && offsetof(MeshEditOp, polyInfo) == 64 &&
                  offsetof(MeshEditOp, pointVSet) == 72 && offsetof(MeshEditOp, pointVGet) == 80 &&
                  offsetof(MeshEditOp, pointVPGet) == 88 && offsetof(MeshEditOp, pntVMap) == 96 &&
                  offsetof(MeshEditOp, pntVPMap) == 104 &&
                  offsetof(MeshEditOp, idPointScan) == 112 &&
                  offsetof(MeshEditOp, idPolyScan) == 120 &&
                  offsetof(MeshEditOp, pointPos) == 128 &&
                  offsetof(MeshEditOp, polyPoints) == 136 &&
                  offsetof(MeshEditOp, pointFlags) == 144 &&
                  offsetof(MeshEditOp, polyFlags) == 152 && sizeof(MeshEditOp) == 8 * 20,
              "MeshEditOp layout");
static_assert(sizeof(LWModCommand) == 24 && offsetof(LWModCommand, editBegin) == 16,
              "LWModCommand layout");
static_assert(offsetof(LWStateQueryFuncs, vmap) == 16 && sizeof(LWStateQueryFuncs) == 24,
              "LWStateQueryFuncs layout");
static_assert(offsetof(LWMessageFuncs, info) == 0 && offsetof(LWMessageFuncs, error) == 8 &&
                  offsetof(LWMessageFuncs, warning) == 16 && sizeof(LWMessageFuncs) == 24,
              "LWMessageFuncs layout");
#endif
