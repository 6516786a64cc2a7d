// The frame every command stands on: the host context, the selected-point list, the preamble
// steps, the choice of scan by host build and the getters of the host's globals. A command
// runs them through CommandFrame (command_frame.h).
#pragma once

#include "host_api.h"

// The host services and build one activation works with; filled by GetHostContext.
struct HostContext {
    const LWStateQueryFuncs *query;
    const LWMessageFuncs *message;
    uint32_t hostBuild;
};

// n + 1 point IDs from the heap; entries 0..n-1 the selected points in delivery order, entry n
// null. Released with FreePointList.
typedef LWPntID *SelectedPointList;

struct PointCollector {
    SelectedPointList entries;
    int32_t count;    // index of the next free entry
    int32_t capacity; // n: entries past n-1 are never stored, whatever the host delivers
};

// Builds above this use the ID scans of MeshEditOp instead of the classic scans.
constexpr uint32_t kLastClassicScanBuild = 997;
// The one choice between the two kinds of scan by host build: the ID scans above
// kLastClassicScanBuild, the classic scans with their info records up to it.
inline bool UsesIdScans(uint32_t hostBuild) { return hostBuild > kLastClassicScanBuild; }
// Every caller scans the foreground this way, handing the callback of each kind: pointScan
// with `classic`, or idPointScan with `byId` and `selectedOnly` (EDSCAN_ALL or
// EDSCAN_SELECTED). The classic scan reports every point; its callback tests the selection
// itself where it cares. A null `byId` means the ID builds need no scan at all.
void ScanForeground(MeshEditOp *edit, uint32_t hostBuild, EDPointScanFunc *classic, EDPointIDScanFunc *byId, void *data,
                    int selectedOnly);
// The same for polygons: polyScan with `classic`, or idPolyScan with `byId`.
void ScanForeground(MeshEditOp *edit, uint32_t hostBuild, EDPolyScanFunc *classic, EDPolyIDScanFunc *byId, void *data,
                    int selectedOnly);
// Builds above this call the two LWToolFuncs entries after panel (extra14, extra15).
constexpr uint32_t kLastBuildWithoutToolExtras = 1165;
// Builds above this also call the four after those (extra16 to extra19) and the
// LWMeshEditTool entry after end (extraEnd, with extraField beside it).
constexpr uint32_t kLastBuildWithoutLateToolExtras = 2518;

// Fills ctx from the globals; 0 when the state query and the message services are both
// present, 2 otherwise (nothing shown). The build is stored in every case.
int GetHostContext(GlobalFunc *global, HostContext *ctx);
// Name of the current texture map, or null after the warning "no Select UV".
const char *GetSelectedUVMap(const HostContext *ctx);
// A list for n points with entry n null, or null after the error "err" (also for n < 0).
SelectedPointList NewPointList(const LWMessageFuncs *message, int32_t n);
void FreePointList(SelectedPointList list);
// Classic point-scan callback: stores selected points. Always returns 0.
EDError AppendSelectedPoint(void *collector, const EDPointInfo *info);
// ID point-scan callback: stores every point delivered. Always returns 0.
EDError AppendPoint(void *collector, LWPntID point);
// Fills the collector's list with the scan the host build selects.
void CollectSelectedPoints(MeshEditOp *edit, const HostContext *ctx, PointCollector *collector);

const LWStateQueryFuncs *GetStateQuery(GlobalFunc *global);
uint32_t GetBuildNumber(GlobalFunc *global);
LWPanelFuncs *GetPanelServices(GlobalFunc *global);
