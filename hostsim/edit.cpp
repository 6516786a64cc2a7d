// The edit's life, counts and scans. Values and writes are in edit_values.cpp.
#include "edit.h"

#include <algorithm>
#include <climits>

#include "host.h"

namespace hostsim {

// Carries one mesh edit from begin to done for a plug-in that sees only the function table in op_.
// The table's state is the Edit's own address, and the count, scan and query callbacks here turn
// it back into an open Edit through Enter before they touch the host. Writes wait in pending_,
// with mapRuns_ marking which stretch belongs to which map, and Done copies them into the mesh
// when its code is EDERR_NONE. Done with another code, or Discard, drops them. Both clear open_,
// so later calls through Enter are refused.
Edit::Edit(Host &host, int number, int mode, bool violationIfLeftOpen)
    : host_(host), ids_(host.ids()), number_(number), mode_(mode), violationIfLeftOpen_(violationIfLeftOpen),
      maps_(host.Views()) {
    // The log is borrowed from the host; Release hands it back when the edit ends.
    host.TakeLog(pending_);
    op_.state = reinterpret_cast<EDStateRef>(this);
    op_.layerNum = 1;
    op_.done = Done;
    op_.pointCount = PointCount;
    op_.polyCount = PolyCount;
    op_.pointScan = PointScan;
    op_.polyScan = PolyScan;
    op_.pointInfo = PointInfoThunk;
    op_.polyInfo = PolyInfoThunk;
    op_.pointVSet = PointVSet;
    op_.pointVGet = PointVGet;
    op_.pointVPGet = PointVPGet;
    op_.pntVMap = PntVMap;
    op_.pntVPMap = PntVPMap;
    op_.idPointScan = IdPointScan;
    op_.idPolyScan = IdPolyScan;
    op_.pointPos = PointPos;
    op_.polyPoints = PolyPoints;
    op_.pointFlags = PointFlagsThunk;
    op_.polyFlags = PolyFlagsThunk;
}

// The call is traced before the configuration is asked, so a refused begin still shows in the
// trace. The caller gets null when there is no current host or editBegin is off.
MeshEditOp *Edit::BeginThunk(int, int, EDSelectionMode mode) {
    Host *host = Host::Current();
    if (host == nullptr) return nullptr;
    host->Trace({{"call", "editBegin"}, {"mode", mode}});
    if (!host->config().editBegin) return nullptr;
    return host->BeginEdit(mode, true)->Op();
}

// Ends the edit without a done code: codes_ stays as it was and discarded_ tells Outcome what
// happened. The writes are cleared before Release so that the log goes back empty.
void Edit::Discard() {
    open_ = false;
    discarded_ = true;
    pending_.clear();
    mapRuns_.clear();
    Release();
}

// Shared last step of Done and Discard. Info pointers handed out earlier point into records_, so
// they no longer belong to this edit once the records go back to the host.
void Edit::Release() {
    chosen_ = nullptr;
    maps_.clear();
    host_.GiveBackLog(pending_);
    if (records_ != nullptr) host_.GiveBackRecords(std::move(records_));
}

// Taken on first use, so an edit that never asks for an info record borrows none.
InfoRecords &Edit::Infos() {
    if (records_ == nullptr) records_ = host_.TakeRecords();
    return *records_;
}

EditRecord Edit::Outcome() const { return {mode_, codes_, discarded_}; }

// Null means the caller must return its neutral result at once: no current host, a state FindEdit
// does not accept, or an edit already ended. The last case is reported here as callAfterDone.
Edit *Edit::Enter(EDStateRef state, const char *call) {
    Host *host = Host::Current();
    if (host == nullptr) return nullptr;
    Edit *e = host->FindEdit(state, call);
    if (e == nullptr) return nullptr;
    if (!e->open_) {
        host->Violate("callAfterDone",
                      std::string(call) + " on edit " + std::to_string(e->number_) + " after its done");
        return nullptr;
    }
    return e;
}

void Edit::UnknownPoint(const char *call) {
    host_.Violate("unknownPoint", std::string(call) + " with a point ID the host never gave out");
}

void Edit::UnknownPolygon(const char *call) {
    host_.Violate("unknownPolygon", std::string(call) + " with a polygon ID the host never gave out");
}

bool Edit::LayersArg(EltOpLayer layers, const char *call) {
    if (layers == OPLYR_FG) return true;
    host_.Violate("badLayers", std::string(call) + " with layer selector " + std::to_string(layers) +
                                   " (this host knows 1, the foreground layers)");
    return false;
}

// Looks the edit up with FindEdit rather than Enter, because Enter would report a repeated done as
// callAfterDone instead of doubleDone.
void Edit::Done(EDStateRef state, EDError code, int) {
    Host *host = Host::Current();
    if (host == nullptr) return;
    Edit *e = host->FindEdit(state, "done");
    if (e == nullptr) return;
    host->Trace({{"call", "done"}, {"code", code}});
    // Recorded before the open check, so the code of a repeated done also appears in the outcome.
    e->codes_.push_back(code);
    if (!e->open_) {
        host->Violate("doubleDone", "second done on edit " + std::to_string(e->number_));
        return;
    }
    e->open_ = false;
    e->chosen_ = nullptr;
    e->maps_.clear(); // its own views need no copy before the commit
    if (code == EDERR_NONE) e->Commit();
    e->pending_.clear();
    e->mapRuns_.clear();
    e->Release();
}

// Replays the writes in the order they were logged, so the last write to a point or corner wins.
// With no writes the host is not told of a map change at all.
void Edit::Commit() {
    if (pending_.empty()) return;
    host_.BeforeMapsChange();
    for (size_t run = 0; run < mapRuns_.size(); ++run) {
        UVMap &map = host_.mesh().maps.at(mapRuns_[run].map);
        // A run ends where the next begins, and the last one at the end of the log. With runs
        // starting at 0 and 5 and 8 writes, the first map gets writes 0 to 4 and the second 5 to
        // 7.
        const size_t end = run + 1 < mapRuns_.size() ? mapRuns_[run + 1].first : pending_.size();
        for (size_t k = mapRuns_[run].first; k < end; ++k) {
            const PendingWrite &w = pending_[k];
            // kShared in the polygon field marks a value for the point itself; any other polygon
            // number makes it a value for that one corner.
            if (w.polygon == PendingWrite::kShared)
                map.points.Set(w.point, w.uv);
            else
                map.corners[{w.polygon, w.point}] = w.uv;
        }
    }
}

namespace {

// Count mode 0 counts every foreground element, 1 the selected ones, 2 the deleted ones.
int CountOf(Host &host, const char *call, EltOpLayer layers, int mode, bool points) {
    host.Trace({{"call", call}, {"layers", layers}, {"mode", mode}});
    // The host's counts never exceed its element count, which the IDs keep within 32 bits.
    int n = static_cast<int>(std::min<size_t>(points ? host.PointCountOf(mode) : host.PolygonCountOf(mode), INT_MAX));
    // A bad mode is reported, but the number already fetched is still returned.
    if (mode < 0 || mode > 2)
        host.Violate("badCountMode", std::string(call) + " with count mode " + std::to_string(mode));
    // Only the selected count is skewed. With 2 selected, scanExtra 3 and scanShort 0 the result
    // is 0, not -1; with 10 selected, scanExtra 0 and scanShort 4 it is 14.
    if (mode == 1) n = std::max(0, n - host.config().scanExtra) + host.config().scanShort;
    return n;
}

} // namespace

int Edit::PointCount(EDStateRef state, EltOpLayer layers, int mode) {
    Edit *e = Enter(state, "pointCount");
    if (e == nullptr) return 0;
    // Counted before the layer check, so a call with a bad selector is still traced and a bad mode
    // in it is reported too.
    int n = CountOf(e->host_, "pointCount", layers, mode, true);
    return e->LayersArg(layers, "pointCount") ? n : 0;
}

int Edit::PolyCount(EDStateRef state, EltOpLayer layers, int mode) {
    Edit *e = Enter(state, "polyCount");
    if (e == nullptr) return 0;
    int n = CountOf(e->host_, "polyCount", layers, mode, false);
    return e->LayersArg(layers, "polyCount") ? n : 0;
}

EDPointInfo *Edit::PointInfo(uint32_t i) {
    PointRecord &record = Infos().points.At(i);
    EDPointInfo &info = record.info;
    // Reset first because records are reused; vmapVec is then set only if the point has a value.
    info = EDPointInfo{};
    info.pnt = host_.ids().Point(i);
    info.layer = 1;
    info.flags = host_.PointFlags(i);
    for (int k = 0; k < 3; ++k) info.position[k] = host_.mesh().points[i][k];
    if (const UV *uv = ReadValue(i)) {
        record.vmap = {uv->u, uv->v};
        // Points into the same record as info, so it is good only as long as that record is.
        info.vmapVec = record.vmap.data();
    }
    return &info;
}

// Every polygon is reported on layer 1 with the same surface and type; only the ID, flags and
// points come from the host.
EDPolygonInfo *Edit::PolygonInfo(uint32_t i) {
    EDPolygonInfo &info = Infos().polygons.At(i);
    info = EDPolygonInfo{};
    info.pol = host_.ids().Polygon(i);
    info.layer = 1;
    info.flags = host_.PolygonFlags(i);
    info.points = host_.PolygonPointIds(i, &info.numPnts);
    info.surface = "Default";
    info.type = LWID_('F', 'A', 'C', 'E');
    return &info;
}

// Visits selected and unselected points alike. A nonzero result from the callback stops the scan
// and becomes the scan's own result.
EDError Edit::PointScan(EDStateRef state, EDPointScanFunc *func, void *data, EltOpLayer layers) {
    Edit *e = Enter(state, "pointScan");
    if (e == nullptr) return 0;
    e->host_.Trace({{"call", "pointScan"}, {"layers", layers}});
    if (!e->LayersArg(layers, "pointScan")) return 0;
    if (func == nullptr) {
        e->host_.Violate("nullCallback", "pointScan with a null callback");
        return 0;
    }
    for (uint32_t i : e->host_.PointOrder(false)) {
        EDError r = func(data, e->PointInfo(i));
        if (r != 0) return r;
        // The callback may have called done, which gave the records back; going on would make
        // PointInfo borrow a new set for an ended edit.
        if (!e->open_) break; // ended from inside its own scan
    }
    return 0;
}

EDError Edit::PolyScan(EDStateRef state, EDPolyScanFunc *func, void *data, EltOpLayer layers) {
    Edit *e = Enter(state, "polyScan");
    if (e == nullptr) return 0;
    e->host_.Trace({{"call", "polyScan"}, {"layers", layers}});
    if (!e->LayersArg(layers, "polyScan")) return 0;
    if (func == nullptr) {
        e->host_.Violate("nullCallback", "polyScan with a null callback");
        return 0;
    }
    for (uint32_t i : e->host_.PolygonOrder(false)) {
        EDError r = func(data, e->PolygonInfo(i));
        if (r != 0) return r;
        if (!e->open_) break;
    }
    return 0;
}

// Passes bare IDs, so no info record is filled. Any nonzero selectedOnly limits the scan to
// selected points.
EDError Edit::IdPointScan(EDStateRef state, EDPointIDScanFunc *func, void *data, EltOpLayer layers, int selectedOnly) {
    Edit *e = Enter(state, "idPointScan");
    if (e == nullptr) return 0;
    e->host_.Trace({{"call", "idPointScan"}, {"layers", layers}, {"selectedOnly", selectedOnly}});
    if (!e->LayersArg(layers, "idPointScan")) return 0;
    if (func == nullptr) {
        e->host_.Violate("nullCallback", "idPointScan with a null callback");
        return 0;
    }
    for (uint32_t i : e->host_.PointOrder(selectedOnly != 0)) {
        EDError r = func(data, e->host_.ids().Point(i));
        if (r != 0) return r;
        if (!e->open_) break;
    }
    return 0;
}

EDError Edit::IdPolyScan(EDStateRef state, EDPolyIDScanFunc *func, void *data, EltOpLayer layers, int selectedOnly) {
    Edit *e = Enter(state, "idPolyScan");
    if (e == nullptr) return 0;
    e->host_.Trace({{"call", "idPolyScan"}, {"layers", layers}, {"selectedOnly", selectedOnly}});
    if (!e->LayersArg(layers, "idPolyScan")) return 0;
    if (func == nullptr) {
        e->host_.Violate("nullCallback", "idPolyScan with a null callback");
        return 0;
    }
    for (uint32_t i : e->host_.PolygonOrder(selectedOnly != 0)) {
        EDError r = func(data, e->host_.ids().Polygon(i));
        if (r != 0) return r;
        if (!e->open_) break;
    }
    return 0;
}

EDPointInfo *Edit::PointInfoThunk(EDStateRef state, LWPntID point) {
    Edit *e = Enter(state, "pointInfo");
    if (e == nullptr) return nullptr;
    auto i = e->PointArg(point, "pointInfo");
    return i ? e->PointInfo(*i) : nullptr;
}

EDPolygonInfo *Edit::PolyInfoThunk(EDStateRef state, LWPolID polygon) {
    Edit *e = Enter(state, "polyInfo");
    if (e == nullptr) return nullptr;
    auto i = e->PolygonArg(polygon, "polyInfo");
    return i ? e->PolygonInfo(*i) : nullptr;
}

// The position is left unwritten when the edit has ended or the ID is unknown.
void Edit::PointPos(EDStateRef state, LWPntID point, double position[3]) {
    Edit *e = Enter(state, "pointPos");
    if (e == nullptr) return;
    auto i = e->PointArg(point, "pointPos");
    if (!i) return;
    if (position == nullptr) {
        e->host_.Violate("nullArgument", "pointPos with a null position");
        return;
    }
    for (int k = 0; k < 3; ++k) position[k] = e->host_.mesh().points[*i][k];
}

// A null points asks for the count alone. On failure the result is 0 and *points is not touched,
// so callers must check the count first.
int Edit::PolyPoints(EDStateRef state, LWPolID polygon, const LWPntID **points) {
    Edit *e = Enter(state, "polyPoints");
    if (e == nullptr) return 0;
    auto i = e->PolygonArg(polygon, "polyPoints");
    if (!i) return 0;
    int count = 0;
    const LWPntID *ids = e->host_.PolygonPointIds(*i, &count);
    if (points != nullptr) *points = ids;
    return count;
}

int Edit::PointFlagsThunk(EDStateRef state, LWPntID point) {
    Edit *e = Enter(state, "pointFlags");
    if (e == nullptr) return 0;
    auto i = e->PointArg(point, "pointFlags");
    return i ? e->host_.PointFlags(*i) : 0;
}

int Edit::PolyFlagsThunk(EDStateRef state, LWPolID polygon) {
    Edit *e = Enter(state, "polyFlags");
    if (e == nullptr) return 0;
    auto i = e->PolygonArg(polygon, "polyFlags");
    return i ? e->host_.PolygonFlags(*i) : 0;
}

} // namespace hostsim
