// What a press does to a handle (MARK, APPLY, CENTER) and how changed handles reach the mesh.
#include <math.h>

#include <algorithm>
#include <utility>

#include "../frame/frame.h"
#include "../frame/reference.h"
#include "sym_index.h"
#include "sym_tool.h"

namespace {

EDError IgnorePolygon(void *, const EDPolygonInfo *) { return 0; }

// Every corner that shows one of the handle's values follows it, so the outlines are drawn
// with the values the next write-back will give the mesh.
void MoveCornersOf(SymCollection &collection, const SymHandle &handle) {
    if (!UseReferenceAlgorithms() && collection.refCorners) {
        const int32_t *entries = collection.refCorners.get() + (handle.refs - collection.refPool.get());
        for (int32_t r = 0; r < handle.refCount; ++r)
            ForEachLinkedCorner(collection.cornerLinks.get(), entries[r], [&collection, &handle](int32_t c) {
                collection.corners[c].position[0] = handle.u;
                collection.corners[c].position[1] = handle.v;
            });
        return;
    }
    // The reference search: every corner for every ref.
    for (int32_t r = 0; r < handle.refCount; ++r) {
        const CornerRef &ref = handle.refs[r];
        for (int32_t c = 0; c < collection.cornerCount; ++c) {
            SymCorner &corner = collection.corners[c];
            if (corner.polygon == ref.polygon && corner.point == ref.point) {
                corner.position[0] = handle.u;
                corner.position[1] = handle.v;
            }
        }
    }
}

// The clicked handle takes the mirror image of the marked value. A mirror that is not a finite
// number (a marked value or a centre that is not one, or one so far out that the mirror
// overflows) is refused: it would be written into the map.
void ApplyMirror(SymToolInstance *tool, SymHandle &handle) {
    if (tool->markedHandle == -1) return;
    const int a = tool->symAxis;
    const float kept = tool->markUV[1 - a];
    const float mirrored = MirrorCoordinate(a == 0 ? tool->centerU : tool->centerV, tool->markUV[a]);
    if (!isfinite(mirrored) || !isfinite(kept)) return;
    SymCollection &collection = tool->collection;
    if (handle.changed != 1) {
        const int32_t index = static_cast<int32_t>(&handle - collection.handles.get());
        if (collection.changedCount > 0 && collection.changedHandles[collection.changedCount - 1] > index)
            collection.changedSorted = false;
        collection.changedHandles[collection.changedCount++] = index;
    }
    handle.changed = 1;
    handle.u = a == 0 ? mirrored : kept;
    handle.v = a == 0 ? kept : mirrored;
    MoveCornersOf(collection, handle);
    tool->pendingTest = LWT_TEST_UPDATE;
}

} // namespace

// In double with one rounding at the end, as APPLY is defined; the centre is a double the
// tool keeps unrounded. It must not be merged with the commands' reflections, which are in
// float (UV_XSymmetrize and UV_YSymmetrize with a snap onto the centre line, UV_Sym_Pol with
// two roundings): the same reflection computed their way would differ in the last bit.
float MirrorCoordinate(double q, float m) { return static_cast<float>(q - (static_cast<double>(m) - q)); }

int SymToolAdjust(LWInstance instance, LWToolEvent *, int index) {
    auto *tool = static_cast<SymToolInstance *>(instance);
    // An index the tool never handed out names no handle.
    if (!tool->collection.collected || index < 0 || index >= tool->collection.handleCount) return index;
    SymHandle &handle = tool->collection.handles[index];
    switch (tool->clickMode) {
    case kClickCenter:
        // A centre that is not a finite number would be remembered for every later activation.
        if (isfinite(handle.u) && isfinite(handle.v)) {
            tool->centerU = handle.u;
            tool->centerV = handle.v;
        }
        break;
    case kClickMark:
        tool->markedHandle = index;
        tool->markUV[0] = handle.u;
        tool->markUV[1] = handle.v;
        break;
    case kClickApply:
        ApplyMirror(tool, handle);
        break;
    default:
        break;
    }
    tool->needsRedraw = true;
    return index;
}

LWError WriteBackSymHandles(SymToolInstance *tool, MeshEditOp *edit) {
    if (tool->markedHandle == -1) {
        tool->needsRedraw = true;
        tool->pendingTest = LWT_TEST_NOTHING;
        return nullptr;
    }
    // The classic builds want a scan before the writes; the ID builds none.
    ScanForeground(edit, static_cast<uint32_t>(tool->hostBuild), IgnorePolygon,
                   static_cast<EDPolyIDScanFunc *>(nullptr), nullptr, EDSCAN_ALL);

    // Every changed handle is written again with its latest value, in handle order; the first
    // failing write ends the edit with its code. The list of changed handles spares a visit
    // of every handle for the few a user has clicked.
    SymCollection &collection = tool->collection;
    if (!collection.changedSorted) {
        std::sort(collection.changedHandles.get(), collection.changedHandles.get() + collection.changedCount);
        collection.changedSorted = true;
    }
    const char *mapName = collection.uvMapName.get();
    const bool reference = UseReferenceAlgorithms();
    const int32_t visits = reference ? collection.handleCount : collection.changedCount;
    EDError code = EDERR_NONE;
    for (int32_t k = 0; k < visits && code == EDERR_NONE; ++k) {
        const SymHandle &handle = collection.handles[reference ? k : collection.changedHandles[k]];
        if (handle.changed != 1) continue;
        for (int32_t r = 0; r < handle.refCount && code == EDERR_NONE; ++r) {
            const CornerRef &ref = handle.refs[r];
            if (ref.polygon != nullptr)
                code = edit->pntVPMap(edit->state, ref.point, ref.polygon, LWVMAP_TXUV, mapName, 2, &handle.u);
            else
                code = edit->pntVMap(edit->state, ref.point, LWVMAP_TXUV, mapName, 2, &handle.u);
        }
    }
    edit->done(edit->state, code, EDSELM_DONE);

    tool->clickMode = kClickNone;
    tool->needsRedraw = true;
    tool->pendingTest = LWT_TEST_NOTHING;
    return nullptr;
}

LWError SymToolBuild(LWInstance instance, MeshEditOp *edit) {
    auto *tool = static_cast<SymToolInstance *>(instance);
    if (!tool->collection.collected && !tool->collection.handles) {
        SymCollection collection;
        LWError problem = CollectSymHandles(tool, edit, &collection);
        if (problem != nullptr) return problem;
        tool->collection = std::move(collection);
    }
    return WriteBackSymHandles(tool, edit);
}
