// Mesh-edit services of the second declaration (see lwtypes.h).
#pragma once

#include "lwtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

// Gives the records and callbacks through which a command reads and edits a mesh. An LWModCommand
// supplies editBegin, which returns a MeshEditOp table. Its functions take the table's own state
// member as their first argument, and done closes the edit. Scans and lookups give point and
// polygon IDs or info records, and those IDs go back into the query and map calls.
#define LWSTATEQUERYFUNCS_GLOBAL "LWM: State Query 3"
#define LWMESSAGEFUNCS_GLOBAL "Info Messages 2"
#define LWPRODUCTINFO_GLOBAL "Product Info"

typedef int EltOpLayer;
#define OPLYR_FG 1

typedef int EDError;
#define EDERR_NONE 0
#define EDERR_USERABORT 4

typedef int EDSelectionMode;
#define EDSELM_DONE 0
#define EDSELM_USER 1
#define EDSELM_COMMAND 2
#define EDCOUNT_SELECT 1

// EDSCAN_STOP has the same value as EDERR_USERABORT, 4, so a bare result of 4 does not tell the
// two apart.
#define EDSCAN_STOP 4
#define EDSCAN_ALL 0
#define EDSCAN_SELECTED 1

// Separate bits: a value of 3 is both selected and deleted, so test each with & and not with ==.
#define EDDF_SELECT 1
#define EDDF_DELETE 2

typedef struct st_EDState *EDStateRef;

typedef struct st_EDPointInfo {
    double position[3];
    int flags;
    int spareA;
    float *vmapVec;
    void *spareB[3];
    int layer;
    LWPntID pnt;
    void *userData;
} EDPointInfo;

typedef struct st_EDPolygonInfo {
    const char *surface;
    int numPnts;
    short spareA;
    uint32_t type;
    // The array carries no end mark; numPnts is its length.
    const LWPntID *points;
    double spareB;
    int flags;
    int layer;
    void *userData;
    LWPolID pol;
} EDPolygonInfo;

// A scan hands its own data argument back as the first one here, which is how a callback reaches
// its caller's state without globals.
typedef EDError EDPointScanFunc(void *data, const EDPointInfo *info);
typedef EDError EDPolyScanFunc(void *data, const EDPolygonInfo *info);
typedef EDError EDPointIDScanFunc(void *data, LWPntID point);
typedef EDError EDPolyIDScanFunc(void *data, LWPolID polygon);

// Functions, spares and two data members (layerNum and state) are mixed, so a table has to be
// filled by member name: a positional list written for another order would put functions into the
// wrong slots.
typedef struct st_MeshEditOp {
    int (*polyFlags)(EDStateRef state, LWPolID polygon);
    // Unlike pntVMap, this names a polygon too, so the value holds for the point in that polygon
    // alone. dim is the number of floats behind value, 2 for a texture map's u and v.
    EDError (*pntVPMap)(EDStateRef state, LWPntID point, LWPolID polygon, LWID type, const char *name, int dim,
                        const float *value);
    void *spareA;
    int (*pointVGet)(EDStateRef state, LWPntID point, float *value);
    EDPolygonInfo *(*polyInfo)(EDStateRef state, LWPolID polygon);
    int reserved;
    int (*polyCount)(EDStateRef state, EltOpLayer layers, int mode);
    EDError (*idPolyScan)(EDStateRef state, EDPolyIDScanFunc *func, void *data, EltOpLayer layers, int selectedOnly);
    void (*done)(EDStateRef state, EDError code, int selm);
    EDError (*pointScan)(EDStateRef state, EDPointScanFunc *func, void *data, EltOpLayer layers);
    void (*spareB)(EDStateRef state);
    int (*pointFlags)(EDStateRef state, LWPntID point);
    void (*pointPos)(EDStateRef state, LWPntID point, double position[3]);
    EDError (*pntVMap)(EDStateRef state, LWPntID point, LWID type, const char *name, int dim, const float *value);
    int layerNum;
    int (*pointVPGet)(EDStateRef state, LWPntID point, LWPolID polygon, float *value);
    EDPointInfo *(*pointInfo)(EDStateRef state, LWPntID point);
    EDError (*polyScan)(EDStateRef state, EDPolyScanFunc *func, void *data, EltOpLayer layers);
    // Chooses the map for the value reads that follow. pointVGet and pointVPGet take no map name,
    // so this has to come before them, and again whenever another map is to be read.
    int (*pointVSet)(EDStateRef state, void *vmap, LWID type, const char *name);
    void *spareC[2];
    EDError (*idPointScan)(EDStateRef state, EDPointIDScanFunc *func, void *data, EltOpLayer layers, int selectedOnly);
    int (*polyPoints)(EDStateRef state, LWPolID polygon, const LWPntID **points);
    int (*pointCount)(EDStateRef state, EltOpLayer layers, int mode);
    EDStateRef state;
    void *spareD;
} MeshEditOp;

typedef MeshEditOp *MeshEditBegin(int pointBuffer, int polygonBuffer, EDSelectionMode mode);

typedef struct st_LWModCommand {
    MeshEditBegin *editBegin;
    void *spare[2];
    const char *argument;
    void *data;
} LWModCommand;

#define LWVMAP_KIND_TEXTURE 1

typedef struct st_LWStateQueryFuncs {
    const char *(*vmap)(int kind, LWID *type);
    void *spareA;
    const char *(*object)(void);
    int (*numLayers)(void);
    void *spareB;
} LWStateQueryFuncs;

typedef struct st_LWMessageFuncs {
    void (*warning)(const char *first, const char *second);
    void *spare;
    void (*info)(const char *first, const char *second);
    void (*error)(const char *first, const char *second);
} LWMessageFuncs;

#ifdef __cplusplus
} // extern "C"
#endif
