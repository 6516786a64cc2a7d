// A small stand-in for the host's mesh edit, enough to drive the symmetry tool's build: points
// with shared values, polygons with values of their own, deleted flags, both scan kinds, and a
// record of every write and every done. IDs are index + 1, so null is never an element.
#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "frame/host_api.h"

namespace fake {

// Backs a table of mesh edit callbacks with plain vectors and maps that a test fills in beforehand
// and inspects afterwards. The table carries the mesh's address as its state, and the callbacks
// turn that state and the element IDs back into the mesh and its indices. Reads answer from the
// values the test set up, while writes go only to a log, so a value read after a write is still
// the old one.
struct UV {
    float u, v;
};

struct Write {
    int point;
    int polygon; // -1: the point's shared value
    float u, v;
};

struct Mesh {
    // An empty entry is a point without a shared value. The length of this list also decides how
    // many points the scans visit.
    std::vector<std::optional<UV>> shared; // one per point
    std::vector<std::vector<int>> polygons;
    std::map<std::pair<int, int>, UV> own; // (polygon, point)
    std::vector<int> deletedPoints, deletedPolygons;
    // A point listed here fails both its shared and its per-polygon writes with that code, and the
    // failed write is not logged.
    std::map<int, int> writeErrors; // point -> code
    std::vector<Write> writes;
    std::vector<int> doneCodes;
    // Counts scans of all four kinds when they start, so one that the callback stops early counts
    // too.
    int scans = 0;

    // The result points at this mesh, which must stay at the same address for as long as the table
    // is used.
    MeshEditOp Edit();
};

inline Mesh *Of(EDStateRef s) { return reinterpret_cast<Mesh *>(s); }
inline LWPntID PointId(int i) { return reinterpret_cast<LWPntID>(static_cast<uintptr_t>(i + 1)); }
inline LWPolID PolyId(int i) { return reinterpret_cast<LWPolID>(static_cast<uintptr_t>(i + 1)); }
// Undoes the shift by one: ID 1 is index 0, and a null ID gives -1, which no list here holds.
inline int PointIndex(LWPntID p) { return static_cast<int>(reinterpret_cast<uintptr_t>(p)) - 1; }
inline int PolyIndex(LWPolID p) { return static_cast<int>(reinterpret_cast<uintptr_t>(p)) - 1; }

inline bool Contains(const std::vector<int> &list, int i) {
    for (int x : list)
        if (x == i) return true;
    return false;
}

// Point lists as IDs, kept alive for the scans and queries that hand them out.
inline const LWPntID *PointIds(Mesh *m, int polygon) {
    static std::map<std::pair<Mesh *, int>, std::vector<LWPntID>> lists;
    // Map entries stay put when others are added, so a list handed out for one polygon survives
    // requests for other polygons. Asking for the same polygon again refills its list in place.
    std::vector<LWPntID> &ids = lists[{m, polygon}];
    ids.clear();
    for (int p : m->polygons[polygon]) ids.push_back(PointId(p));
    return ids.data();
}

inline MeshEditOp Mesh::Edit() {
    // Zeroed first, so a callback not assigned below is null and must not be called.
    MeshEditOp op = {};
    op.state = reinterpret_cast<EDStateRef>(this);
    op.done = [](EDStateRef s, EDError code, int) { Of(s)->doneCodes.push_back(code); };
    op.pointScan = [](EDStateRef s, EDPointScanFunc *f, void *d, EltOpLayer) -> EDError {
        Mesh *m = Of(s);
        ++m->scans;
        for (size_t i = 0; i < m->shared.size(); ++i) {
            EDPointInfo info = {};
            info.pnt = PointId(static_cast<int>(i));
            // Deleted points are still visited, only flagged; skipping them is up to the callback.
            info.flags = Contains(m->deletedPoints, static_cast<int>(i)) ? EDDF_DELETE : 0;
            // A nonzero answer ends the scan, but the scan still returns 0, so the callback has to
            // keep its own error in its data.
            if (f(d, &info) != 0) break;
        }
        return 0;
    };
    op.polyScan = [](EDStateRef s, EDPolyScanFunc *f, void *d, EltOpLayer) -> EDError {
        Mesh *m = Of(s);
        ++m->scans;
        for (size_t k = 0; k < m->polygons.size(); ++k) {
            EDPolygonInfo info = {};
            info.pol = PolyId(static_cast<int>(k));
            info.flags = Contains(m->deletedPolygons, static_cast<int>(k)) ? EDDF_DELETE : 0;
            info.numPnts = static_cast<int>(m->polygons[k].size());
            info.points = PointIds(m, static_cast<int>(k));
            if (f(d, &info) != 0) break;
        }
        return 0;
    };
    op.polyInfo = [](EDStateRef s, LWPolID pol) -> EDPolygonInfo * {
        // One record serves every call: the next query overwrites it, so callers must copy what
        // they need before asking again.
        static EDPolygonInfo info;
        Mesh *m = Of(s);
        int k = PolyIndex(pol);
        info = {};
        info.pol = pol;
        info.flags = Contains(m->deletedPolygons, k) ? EDDF_DELETE : 0;
        info.numPnts = static_cast<int>(m->polygons[k].size());
        info.points = PointIds(m, k);
        return &info;
    };
    // The chosen map is ignored, as a mesh here holds values for one map only.
    op.pointVSet = [](EDStateRef, void *, LWID, const char *) { return 1; };
    op.pointVGet = [](EDStateRef s, LWPntID p, float *value) {
        const std::optional<UV> &uv = Of(s)->shared[PointIndex(p)];
        // Without a value the caller's buffer is left untouched, so the return value must be
        // checked first.
        if (!uv) return 0;
        value[0] = uv->u;
        value[1] = uv->v;
        return 1;
    };
    op.pointVPGet = [](EDStateRef s, LWPntID p, LWPolID pol, float *value) {
        auto &own = Of(s)->own;
        auto it = own.find({PolyIndex(pol), PointIndex(p)});
        // There is no fall back to the shared value; the caller has to ask for that separately.
        if (it == own.end()) return 0;
        value[0] = it->second.u;
        value[1] = it->second.v;
        return 1;
    };
    op.pntVMap = [](EDStateRef s, LWPntID p, LWID, const char *, int, const float *uv) -> EDError {
        Mesh *m = Of(s);
        auto err = m->writeErrors.find(PointIndex(p));
        if (err != m->writeErrors.end()) return err->second;
        m->writes.push_back({PointIndex(p), -1, uv[0], uv[1]});
        return 0;
    };
    op.pntVPMap = [](EDStateRef s, LWPntID p, LWPolID pol, LWID, const char *, int,
                     const float *uv) -> EDError {
        Mesh *m = Of(s);
        auto err = m->writeErrors.find(PointIndex(p));
        if (err != m->writeErrors.end()) return err->second;
        m->writes.push_back({PointIndex(p), PolyIndex(pol), uv[0], uv[1]});
        return 0;
    };
    // Passes bare IDs with no flags, deleted points included, so a caller learns of deletion
    // through pointFlags.
    op.idPointScan = [](EDStateRef s, EDPointIDScanFunc *f, void *d, EltOpLayer, int) -> EDError {
        Mesh *m = Of(s);
        ++m->scans;
        for (size_t i = 0; i < m->shared.size(); ++i)
            if (f(d, PointId(static_cast<int>(i))) != 0) break;
        return 0;
    };
    op.idPolyScan = [](EDStateRef s, EDPolyIDScanFunc *f, void *d, EltOpLayer, int) -> EDError {
        Mesh *m = Of(s);
        ++m->scans;
        for (size_t k = 0; k < m->polygons.size(); ++k)
            if (f(d, PolyId(static_cast<int>(k))) != 0) break;
        return 0;
    };
    op.polyPoints = [](EDStateRef s, LWPolID pol, const LWPntID **points) {
        Mesh *m = Of(s);
        *points = PointIds(m, PolyIndex(pol));
        return static_cast<int>(m->polygons[PolyIndex(pol)].size());
    };
    op.pointFlags = [](EDStateRef s, LWPntID p) {
        return Contains(Of(s)->deletedPoints, PointIndex(p)) ? EDDF_DELETE : 0;
    };
    op.polyFlags = [](EDStateRef s, LWPolID pol) {
        return Contains(Of(s)->deletedPolygons, PolyIndex(pol)) ? EDDF_DELETE : 0;
    };
    return op;
}

} // namespace fake
