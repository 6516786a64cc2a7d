// The steps every command runs before it edits: host services, current map, point list, and
// the scans by host build.
#include "frame.h"
#include "memory.h"

// Each field is filled even when a service is missing, so ctx may hold a null pointer after a
// nonzero return. The failure value 2 equals AFUNC_BADGLOBAL; the build number plays no part in
// the result.
int GetHostContext(GlobalFunc *global, HostContext *ctx) {
    ctx->query = static_cast<const LWStateQueryFuncs *>(global(LWSTATEQUERYFUNCS_GLOBAL, 0));
    ctx->message = static_cast<const LWMessageFuncs *>(global(LWMESSAGEFUNCS_GLOBAL, 0));
    ctx->hostBuild = GetBuildNumber(global);
    return (ctx->query != nullptr && ctx->message != nullptr) ? 0 : 2;
}

// A null result has already been reported to the user, so a caller only has to stop. The map's
// type is fetched because the call takes an address for it, then dropped.
const char *GetSelectedUVMap(const HostContext *ctx) {
    LWID type = 0;
    const char *name = ctx->query->vmap(LWVMAP_KIND_TEXTURE, &type);
    if (name == nullptr) ctx->message->warning("no Select UV", nullptr);
    return name;
}

SelectedPointList NewPointList(const LWMessageFuncs *message, int32_t n) {
    SelectedPointList list = nullptr;
    // The extra entry holds the end mark, so n = 0 still gives a valid, empty list. Widening
    // before adding 1 avoids 32-bit overflow, and a negative n skips the allocation and ends in
    // the error branch.
    if (n >= 0) list = static_cast<SelectedPointList>(ModuleAllocArray(static_cast<size_t>(n) + 1, sizeof(LWPntID)));
    if (list == nullptr) {
        message->error("err", nullptr);
        return nullptr;
    }
    list[n] = nullptr;
    return list;
}

void FreePointList(SelectedPointList list) { ModuleFree(list); }

namespace {

// A host that delivers more points than it counted must not make us write past the list.
void Store(PointCollector *collector, LWPntID point) {
    if (collector->count >= collector->capacity) return;
    collector->entries[collector->count++] = point;
}

} // namespace

EDError AppendSelectedPoint(void *data, const EDPointInfo *info) {
    // The classic scan reports unselected points too, so the selection is tested here; AppendPoint
    // needs no test because its scan is asked for selected points only.
    if (info->flags & EDDF_SELECT) Store(static_cast<PointCollector *>(data), info->pnt);
    return 0;
}

EDError AppendPoint(void *data, LWPntID point) {
    Store(static_cast<PointCollector *>(data), point);
    return 0;
}

void CollectSelectedPoints(MeshEditOp *edit, const HostContext *ctx, PointCollector *collector) {
    ScanForeground(edit, ctx->hostBuild, AppendSelectedPoint, AppendPoint, collector, EDSCAN_SELECTED);
    // A host that delivered fewer points than it counted leaves the tail null, never garbage.
    for (int32_t i = collector->count; i < collector->capacity; ++i) collector->entries[i] = nullptr;
}

void ScanForeground(MeshEditOp *edit, uint32_t hostBuild, EDPointScanFunc *classic, EDPointIDScanFunc *byId, void *data,
                    int selectedOnly) {
    if (!UsesIdScans(hostBuild))
        edit->pointScan(edit->state, classic, data, OPLYR_FG);
    else if (byId != nullptr)
        edit->idPointScan(edit->state, byId, data, OPLYR_FG, selectedOnly);
}

void ScanForeground(MeshEditOp *edit, uint32_t hostBuild, EDPolyScanFunc *classic, EDPolyIDScanFunc *byId, void *data,
                    int selectedOnly) {
    if (!UsesIdScans(hostBuild))
        edit->polyScan(edit->state, classic, data, OPLYR_FG);
    else if (byId != nullptr)
        edit->idPolyScan(edit->state, byId, data, OPLYR_FG, selectedOnly);
}

const LWStateQueryFuncs *GetStateQuery(GlobalFunc *global) {
    return static_cast<const LWStateQueryFuncs *>(global(LWSTATEQUERYFUNCS_GLOBAL, 0));
}

uint32_t GetBuildNumber(GlobalFunc *global) {
    uintptr_t word = reinterpret_cast<uintptr_t>(global(LWPRODUCTINFO_GLOBAL, 0));
    // The build sits in bits 4-15 of the returned word, which is used as a number and never
    // dereferenced: 0x3E63 masks to 0x3E60 and shifts to 0x3E6, build 998.
    return static_cast<uint32_t>((word & 0xFFF0u) >> 4);
}

LWPanelFuncs *GetPanelServices(GlobalFunc *global) {
    return static_cast<LWPanelFuncs *>(global(LWPANELFUNCS_GLOBAL, 0));
}
