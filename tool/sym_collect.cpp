// Phase 1 of build: the polygons the tool works on, every corner's UV for drawing, and every
// UV value those polygons and points carry, grouped into handles.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "../frame/frame.h"
#include "../frame/memory.h"
#include "../frame/reference.h"
#include "sym_group.h"
#include "sym_index.h"

namespace {

// Handed to the host's scans as their user data. The capacities keep every store inside its
// array even when a host delivers more than it counted.
struct SymCollectContext {
    MeshEditOp *edit;
    LWPolID *polygons;
    int64_t polygonCapacity;
    int32_t *cornerCounts;
    UVSample *samples;
    int64_t sampleCapacity;
    const SymCornerTable *cornerTable; // for the corner that shows a point's shared value
    int64_t stored;                    // polygons during the collecting pass, samples afterwards
    int64_t ownValues;                 // D: corner values of their own, counted by the corner walk
    int64_t cornerSum;                 // T: corners in all
};

// The work records of one collection, beside the collection being built; whatever is still
// held here when it ends is released.
struct SymCollectBlocks {
    SymCollection *collection; // being built: what the instance keeps
    ModuleBlock<LWPolID> polygons;
    ModuleBlock<UVSample> samples;
    ModuleBlock<SymRunEntry> runs;
    ModuleBlock<uint64_t> sampleOrder;
    ModuleBlock<uint64_t> sortScratch;
    ModuleBlock<int32_t> ownCorners;
    SymCornerTable cornerTable = {};
    explicit SymCollectBlocks(SymCollection *collection) : collection(collection) {}
    SymCollectBlocks(const SymCollectBlocks &) = delete;
    SymCollectBlocks &operator=(const SymCollectBlocks &) = delete;
    ~SymCollectBlocks() { ReleaseSymCornerTable(&cornerTable); }
    // The work records the instance does not keep, released as soon as the handles are made.
    void ReleaseWork() {
        ReleaseWalkLists();
        samples.Free();
        runs.Free();
        sampleOrder.Free();
        sortScratch.Free();
        ReleaseSymCornerTable(&cornerTable);
    }
    // The polygon list and the list of corners with values of their own serve the corner walk
    // and the samples taken after it.
    void ReleaseWalkLists() {
        polygons.Free();
        ownCorners.Free();
    }
};

uint32_t HostBuildOf(const SymToolInstance *tool) { return static_cast<uint32_t>(tool->hostBuild); }

template <typename Element> EDError CountElement(void *counter, Element) {
    ++*static_cast<int64_t *>(counter);
    return 0;
}

// The point count, and the span of the IDs for the corner links.
struct PointCounter {
    int64_t count = 0;
    SymPointSpan span;
};

EDError CountPointId(void *data, LWPntID point) {
    auto *counter = static_cast<PointCounter *>(data);
    ++counter->count;
    counter->span.Note(point);
    return 0;
}

EDError CountPointInfo(void *data, const EDPointInfo *info) { return CountPointId(data, info->pnt); }

// The polygon's flags and corners, as the host build asks for them. False when the host
// knows nothing of the polygon.
bool QueryPolygon(const SymToolInstance *tool, MeshEditOp *edit, LWPolID polygon, int *flags, int *cornerCount,
                  const LWPntID **points) {
    if (UsesIdScans(HostBuildOf(tool))) {
        *flags = edit->polyFlags(edit->state, polygon);
        *points = nullptr;
        *cornerCount = edit->polyPoints(edit->state, polygon, points);
    } else {
        const EDPolygonInfo *info = edit->polyInfo(edit->state, polygon);
        if (info == nullptr) return false;
        *flags = info->flags;
        *cornerCount = info->numPnts;
        *points = info->points;
    }
    if (*points == nullptr || *cornerCount < 0) *cornerCount = 0;
    return true;
}

void StorePolygon(SymCollectContext *ctx, LWPolID polygon, int flags, int cornerCount, const LWPntID *points) {
    if ((flags & EDDF_DELETE) || ctx->stored >= ctx->polygonCapacity) return;
    if (points == nullptr || cornerCount < 0) cornerCount = 0;
    ctx->polygons[ctx->stored] = polygon;
    ctx->cornerCounts[ctx->stored] = cornerCount;
    ++ctx->stored;
    // The values of their own are counted by the corner walk, which reads every corner
    // anyway: one read per corner instead of two, with the same counts and samples. The
    // reference pass reads them here as well (and counts them in the walk all the same).
    ctx->cornerSum += cornerCount;
    if (UseReferenceAlgorithms()) {
        MeshEditOp *edit = ctx->edit;
        float value[2];
        for (int j = 0; j < cornerCount; ++j) edit->pointVPGet(edit->state, points[j], polygon, value);
    }
}

EDError CollectPolygonInfo(void *data, const EDPolygonInfo *info) {
    StorePolygon(static_cast<SymCollectContext *>(data), info->pol, info->flags, info->numPnts, info->points);
    return 0;
}

EDError CollectPolygonId(void *data, LWPolID polygon) {
    auto *ctx = static_cast<SymCollectContext *>(data);
    MeshEditOp *edit = ctx->edit;
    int flags = edit->polyFlags(edit->state, polygon);
    if (flags & EDDF_DELETE) return 0;
    const LWPntID *points = nullptr;
    int cornerCount = edit->polyPoints(edit->state, polygon, &points);
    StorePolygon(ctx, polygon, flags, cornerCount, points);
    return 0;
}

void AppendSample(SymCollectContext *ctx, const float value[2], LWPolID polygon, LWPntID point, int32_t corner) {
    if (point == nullptr || ctx->stored >= ctx->sampleCapacity) return;
    UVSample &s = ctx->samples[ctx->stored];
    s.u = value[0];
    s.v = value[1];
    s.polygon = polygon;
    s.point = point;
    s.order = static_cast<int32_t>(ctx->stored);
    s.corner = corner;
    ++ctx->stored;
}

// The host writes the value straight into the next sample (u and v lead it), which becomes a
// sample only when the host has a value.
void AppendSharedValue(SymCollectContext *ctx, int flags, LWPntID point) {
    if (flags & EDDF_DELETE) return;
    // A host that delivers more points than it counted is still asked for their values.
    float spare[2];
    const bool room = ctx->stored < ctx->sampleCapacity;
    float *value = room ? &ctx->samples[ctx->stored].u : spare;
    if (ctx->edit->pointVGet(ctx->edit->state, point, value) == 0 || point == nullptr || !room) return;
    UVSample &s = ctx->samples[ctx->stored];
    s.polygon = nullptr;
    s.point = point;
    s.order = static_cast<int32_t>(ctx->stored);
    s.corner = SharedCornerOf(ctx->cornerTable, point);
    ++ctx->stored;
}

EDError AppendPointInfo(void *data, const EDPointInfo *info) {
    AppendSharedValue(static_cast<SymCollectContext *>(data), info->flags, info->pnt);
    return 0;
}

EDError AppendPointId(void *data, LWPntID point) {
    auto *ctx = static_cast<SymCollectContext *>(data);
    AppendSharedValue(ctx, ctx->edit->pointFlags(ctx->edit->state, point), point);
    return 0;
}

// Every corner of the kept polygons gets its point, its polygon when it has a value of its
// own there (counted in D; its sample is appended from the corner afterwards), and the value
// it shows. A corner with no value at all shows (0, 0): the read buffer of the corner before
// it is no value of this one. Corners the walk does not reach (a polygon that lists fewer
// points than it counted at the scan) stay zero.
// ownCorners (room for every corner) receives the positions of the corners with a value of
// their own, ascending, so that their samples need no second look at every corner. With a
// table, each corner is linked into its cycle as it is made (next has room for every corner).
// False when memory for the links runs out.
bool WalkCorners(const SymToolInstance *tool, SymCollectContext *ctx, int64_t polygonCount, SymCorner *corners,
                 int64_t cornerCapacity, int32_t *ownCorners, SymCornerTable *table, int32_t *next) {
    MeshEditOp *edit = ctx->edit;
    int64_t base = 0;
    for (int64_t k = 0; k < polygonCount; ++k) {
        LWPolID polygon = ctx->polygons[k];
        int flags = 0;
        int cornerCount = 0;
        const LWPntID *points = nullptr;
        if (!QueryPolygon(tool, edit, polygon, &flags, &cornerCount, &points)) continue;
        if (flags & EDDF_DELETE) continue;
        int32_t counted = ctx->cornerCounts[k];
        for (int32_t j = 0; j < counted && base + j < cornerCapacity; ++j) {
            const int32_t c = static_cast<int32_t>(base + j);
            SymCorner &corner = corners[c];
            if (j >= cornerCount) {
                corner = SymCorner{};
                if (table != nullptr) next[c] = c;
                continue;
            }
            LWPntID point = points[j];
            corner.point = point;
            corner.polygon = nullptr;
            // The host writes the value straight into the corner: its two floats are then read
            // back as it stored them, where a copy through a buffer would load both at once and
            // stall on the host's two stores.
            float *value = corner.position;
            value[0] = 0.0f;
            value[1] = 0.0f;
            if (edit->pointVPGet(edit->state, point, polygon, value) != 0) {
                corner.polygon = polygon;
                ownCorners[ctx->ownValues++] = c;
            } else if (edit->pointVGet(edit->state, point, value) == 0) {
                value[0] = 0.0f;
                value[1] = 0.0f;
            }
            if (table != nullptr &&
                !LinkSymCorner(table, next, c, point, corner.polygon, isnan(value[0]) || isnan(value[1])))
                return false;
        }
        base += counted;
    }
    // What the walk did not reach, and the zero record after the corners.
    if (base < cornerCapacity) {
        memset(static_cast<void *>(corners + base), 0, static_cast<size_t>(cornerCapacity - base) * sizeof *corners);
        if (table != nullptr)
            for (int64_t c = base; c < cornerCapacity; ++c) next[c] = static_cast<int32_t>(c);
    }
    memset(static_cast<void *>(corners + cornerCapacity), 0, sizeof *corners);
    return true;
}

// The samples of the values of their own, in corner order, as the walk found them.
void AppendOwnSamples(SymCollectContext *ctx, const SymCorner *corners, const int32_t *ownCorners, int64_t ownCount) {
    // They lie far apart in the corners: each is asked for a few ahead of its read.
    constexpr int64_t kAhead = 8;
    for (int64_t k = 0; k < ownCount; ++k) {
        if (k + kAhead < ownCount) __builtin_prefetch(&corners[ownCorners[k + kAhead]]);
        const SymCorner &corner = corners[ownCorners[k]];
        AppendSample(ctx, corner.position, corner.polygon, corner.point, ownCorners[k]);
    }
}

bool FitsInt32(int64_t n) { return n >= 0 && n <= INT32_MAX; }

// How many points and polygons the foreground holds, by the scans the host build offers.
void CountForeground(const SymToolInstance *tool, MeshEditOp *edit, PointCounter *points, int64_t *polygons) {
    ScanForeground(edit, HostBuildOf(tool), CountPointInfo, CountPointId, points, EDSCAN_ALL);
    ScanForeground(edit, HostBuildOf(tool), CountElement<const EDPolygonInfo *>, CountElement<LWPolID>, polygons,
                   EDSCAN_ALL);
}

// The host's text need not outlive this call; the map is selected by our copy, which later
// write-backs use as well.
bool SelectMapCopy(MeshEditOp *edit, const char *currentMap, SymCollection *collection) {
    size_t nameLength = strlen(currentMap);
    collection->uvMapName.Reset(ModuleAllocArray(nameLength + 1, 1));
    if (!collection->uvMapName) return false;
    memcpy(collection->uvMapName.get(), currentMap, nameLength + 1);
    edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, collection->uvMapName.get());
    return true;
}

// The polygons that are not being deleted, with their corner counts; ctx is made ready for the
// corner walk and holds the number kept.
bool CollectPolygons(const SymToolInstance *tool, MeshEditOp *edit, int64_t polygonTotal, SymCollectBlocks *blocks,
                     SymCollectContext *ctx) {
    const size_t n = static_cast<size_t>(polygonTotal);
    blocks->polygons.Reset(ModuleAllocArray(n, sizeof(LWPolID)));
    ModuleBlock<int32_t> &cornerCounts = blocks->collection->polyCornerCounts;
    cornerCounts.Reset(ModuleAllocArray(n + 1, sizeof(int32_t)));
    if (!blocks->polygons || !cornerCounts) return false;
    cornerCounts[n] = 0;

    *ctx = {edit, blocks->polygons.get(), polygonTotal, cornerCounts.get(), nullptr, 0, &blocks->cornerTable, 0, 0, 0};
    ScanForeground(edit, HostBuildOf(tool), CollectPolygonInfo, CollectPolygonId, ctx, EDSCAN_ALL);
    cornerCounts[static_cast<size_t>(ctx->stored)] = 0; // a host that delivered fewer polygons ends the list early
    return true;
}

// Every corner of the kept polygons, with the list of those with values of their own and,
// when linked, the corner links (the point IDs' span from the counting scan places the points
// in the table).
bool CollectCorners(const SymToolInstance *tool, int64_t keptPolygons, const PointCounter &points, bool linked,
                    SymCollectBlocks *blocks, SymCollectContext *ctx) {
    const int64_t cornerTotal = ctx->cornerSum;
    if (!FitsInt32(cornerTotal)) return false;
    const size_t room = static_cast<size_t>(cornerTotal) + 1;
    SymCollection *collection = blocks->collection;
    // Every record is written by the walk: no zero-filling first.
    collection->corners.Reset(ModuleAllocArray(room, sizeof(SymCorner)));
    blocks->ownCorners.Reset(ModuleAllocArray(room, sizeof(int32_t)));
    if (!collection->corners || !blocks->ownCorners) return false;
    SymCornerTable *table = nullptr;
    if (linked) {
        collection->cornerLinks.Reset(ModuleAllocArray(room, sizeof(int32_t)));
        if (!collection->cornerLinks) return false;
        size_t sizeHint = static_cast<size_t>(points.count);
        if (sizeHint > static_cast<size_t>(cornerTotal)) sizeHint = static_cast<size_t>(cornerTotal);
        if (!BeginSymCornerLinks(points.span, sizeHint, 0, &blocks->cornerTable)) return false;
        table = &blocks->cornerTable;
    }
    return WalkCorners(tool, ctx, keptPolygons, collection->corners.get(), cornerTotal, blocks->ownCorners.get(), table,
                       collection->cornerLinks.get());
}

// Every UV value as one sample: the corners' own, then the points' shared ones (which need
// the corner links, when linked, to know the corner that shows them). ctx->stored ends as the
// number of samples.
bool CollectSamples(const SymToolInstance *tool, MeshEditOp *edit, int64_t pointTotal, SymCollectBlocks *blocks,
                    SymCollectContext *ctx) {
    const int64_t sampleRoom = ctx->ownValues + pointTotal;
    if (!FitsInt32(sampleRoom + 1)) return false;
    blocks->samples.Reset(ModuleAllocArray(static_cast<size_t>(sampleRoom) + 1, sizeof(UVSample)));
    if (!blocks->samples) return false;
    ctx->samples = blocks->samples.get();
    ctx->sampleCapacity = sampleRoom;
    ctx->stored = 0;
    AppendOwnSamples(ctx, blocks->collection->corners.get(), blocks->ownCorners.get(), ctx->ownValues);
    blocks->ReleaseWalkLists();
    ScanForeground(edit, HostBuildOf(tool), AppendPointInfo, AppendPointId, ctx, EDSCAN_ALL);
    ReleaseSymCornerTable(&blocks->cornerTable); // every sample knows its corner now
    return true;
}

// The samples grouped by value into handleCount runs.
bool GroupSamples(int32_t sampleCount, bool linked, SymCollectBlocks *blocks, int32_t *handleCount) {
    blocks->runs.Reset(ModuleAllocArray(static_cast<size_t>(sampleCount), sizeof(SymRunEntry)));
    if (!blocks->runs) return false;
    // The reference grouping sorts the samples themselves by comparison; the module sorts their
    // order by radix, which at a million samples costs a fraction of the comparison sorts.
    if (linked) {
        blocks->sampleOrder.Reset(ModuleAllocArray(static_cast<size_t>(sampleCount), sizeof(uint64_t)));
        blocks->sortScratch.Reset(ModuleAllocArray(2 * static_cast<size_t>(sampleCount), sizeof(uint64_t)));
        if (!blocks->sampleOrder || !blocks->sortScratch) return false;
    }
    *handleCount = GroupSymSamples(blocks->samples.get(), sampleCount, blocks->sampleOrder.get(),
                                   blocks->sortScratch.get(), blocks->runs.get());
    return true;
}

// The handles and their refs from the grouped samples, and the room for the list of changed
// handles. The ref pool takes the samples' block once they are read: with the radix order the
// refs are gathered into the sort's scratch first (each sample read once, asked for ahead of
// its read), the reference grouping writes them over the samples it sorted in place. So the
// samples and the pool never stand side by side. Unlinked, the corner links are not kept.
bool MakeHandles(int32_t sampleCount, int32_t handleCount, bool linked, SymCollectBlocks *blocks) {
    const size_t refTotal = static_cast<size_t>(sampleCount) + static_cast<size_t>(handleCount);
    SymCollection *collection = blocks->collection;
    UVSample *samples = blocks->samples.get();
    if (linked) {
        // The scratch holds two 8-byte entries a sample: room for one 16-byte ref each.
        static_assert(2 * sizeof(uint64_t) == sizeof(CornerRef), "a ref fills a sample's scratch");
        auto *refs = reinterpret_cast<CornerRef *>(blocks->sortScratch.get());
        GatherSymRefs(samples, blocks->sampleOrder.get(), blocks->runs.get(), sampleCount, handleCount, refs);
        SpreadSymRefs(refs, blocks->runs.get(), handleCount, reinterpret_cast<CornerRef *>(samples));
        blocks->sortScratch.Free();
    }
    collection->refPool.Reset(blocks->samples.Release());
    // The fills write every entry of the handles and the ref corners.
    collection->handles.Reset(ModuleAllocArray(static_cast<size_t>(handleCount) + 1, sizeof(SymHandle)));
    if (!collection->handles) return false;
    if (linked) {
        collection->refCorners.Reset(ModuleAllocArray(refTotal, sizeof(int32_t)));
        if (!collection->refCorners) return false;
        FillGatheredSymHandles(blocks->sampleOrder.get(), blocks->runs.get(), handleCount, collection->refPool.get(),
                               collection->handles.get(), collection->refCorners.get());
    } else {
        collection->cornerLinks.Free();
        FillSymHandles(samples, SymSampleOrder{nullptr}, blocks->runs.get(), handleCount, collection->handles.get(),
                       collection->refPool.get(), nullptr);
    }
    collection->changedHandles.Reset(ModuleAllocArray(static_cast<size_t>(handleCount) + 1, sizeof(int32_t)));
    return static_cast<bool>(collection->changedHandles);
}

} // namespace

LWError CollectSymHandles(const SymToolInstance *tool, MeshEditOp *edit, SymCollection *collection) {
    PointCounter points;
    int64_t polygonTotal = 0;
    CountForeground(tool, edit, &points, &polygonTotal);
    const int64_t pointTotal = points.count;
    if (polygonTotal == 0) return "no selected Pol";

    LWID type = 0;
    const char *currentMap = tool->stateQuery->vmap(LWVMAP_KIND_TEXTURE, &type);
    if (currentMap == nullptr) return "no selected UV";

    SymCollectBlocks blocks(collection);
    SymCollectContext ctx = {};
    if (!SelectMapCopy(edit, currentMap, collection)) return "err";
    if (!CollectPolygons(tool, edit, polygonTotal, &blocks, &ctx)) return "err";
    const int64_t kept = ctx.stored;
    // The reference APPLY searches the corners and needs no links.
    const bool linked = !UseReferenceAlgorithms();
    if (!CollectCorners(tool, kept, points, linked, &blocks, &ctx)) return "err";
    if (!CollectSamples(tool, edit, pointTotal, &blocks, &ctx)) return "err";
    const int32_t sampleCount = static_cast<int32_t>(ctx.stored);
    int32_t handleCount = 0;
    if (!GroupSamples(sampleCount, linked, &blocks, &handleCount)) return "err";
    if (!MakeHandles(sampleCount, handleCount, linked, &blocks)) return "err";
    blocks.ReleaseWork();
    collection->polygonCount = static_cast<int32_t>(kept);
    collection->cornerCount = static_cast<int32_t>(ctx.cornerSum);
    collection->handleCount = handleCount;
    collection->collected = true;
    return nullptr;
}
