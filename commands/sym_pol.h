// UV_Sym_Pol: gives the selected polygons, taken two by two in delivery order, the mirrored
// UVs of their model-space twins, about the UV value of the first selected point.
#pragma once

#include "../frame/host_api.h"
#include "sym_pol_kernel.h"

// The one record of a run, handed to every scan callback.
struct PolygonSymmetryJob {
    MeshEditOp *edit;
    const char *mapName;
    MirrorEntry *table; // maxPoints entries
    float centreUV[2];
    int32_t mirrorAxis; // 0: x negated (mirror across X = 0), 1: y negated
    int32_t uvAxis;     // 0: U reflected, 1: V reflected
    int32_t maxPoints;  // largest selected polygon found by the size scan
    int32_t tableCount; // valid entries: the points of the current source polygon
    // The centre's has-value result during the centre scan; then 0 while the next selected
    // polygon is a source and 1 while it is a target.
    int32_t phase;
    // The source table hashed on positions, allocated with the table; a job without slots
    // searches the table in order.
    MirrorIndex index;
};

// Centre scans: the first selected point's shared value into centreUV, its has-value result
// into phase; both stop the scan after that point (4).
EDError ReadCentreSelectedUV(void *job, const EDPointInfo *info); // pointScan, build <= 997
EDError ReadCentreUV(void *job, LWPntID point);                   // ID point scan, build >= 998

// Size scans: the largest point count of a selected polygon into maxPoints.
EDError MaxSelectedPolygonSize(void *job, const EDPolygonInfo *info); // polyScan
EDError MaxPolygonSize(void *job, LWPolID polygon);                   // ID polygon scan

// Pairing pass, one step per selected polygon: a source fills the table, a target takes the
// matches. Classic: the source's positions negated; ID: the target's. Both find the same.
EDError PairSelectedPolygon(void *job, const EDPolygonInfo *info); // polyScan
EDError PairPolygon(void *job, LWPolID polygon);                   // ID polygon scan

// The two-choice panel. Nonzero when confirmed: both outputs written (0 or 1 each) and bits 12
// and 13 of RememberedChoices set from them. 0 when the panel services are missing, the panel
// or a control could not be made, or the user cancelled: outputs and word untouched.
int ShowSymPolPanel(GlobalFunc *global, int32_t *mirrorAxis, int32_t *uvAxis);

// The activation (row "UV_Sym_Pol" of the server table) is declared with the others in
// frame/servers.h.
