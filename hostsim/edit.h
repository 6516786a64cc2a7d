// One mesh edit: the MeshEditOp the module works through. Reads see the maps as they were when
// the edit began; writes wait in a pending layer until done(0) commits them (a later write of
// the same value replaces an earlier one); any other code drops them.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../frame/host_api.h"
#include "ids.h"
#include "json.h"
#include "map_view.h"
#include "mesh.h"
#include "records.h"
#include "step_record.h"

namespace hostsim {

class Host;

class Edit {
public:
    Edit(Host &host, int number, int mode, bool violationIfLeftOpen);
    Edit(const Edit &) = delete;
    Edit &operator=(const Edit &) = delete;

    MeshEditOp *Op() { return &op_; }
    EDStateRef State() const { return op_.state; }
    int Number() const { return number_; }
    bool IsOpen() const { return open_; }
    bool ViolationIfLeftOpen() const { return violationIfLeftOpen_; }
    // Ends an edit nobody ended: its writes are dropped.
    void Discard();
    // {"mode": M, "done": [codes...]}, plus "discarded": true for an edit the host dropped.
    EditRecord Outcome() const;
    Json Record() const { return EditJson(Outcome()); }

    // The LWModCommand's editBegin (the configured host may refuse edits).
    static MeshEditOp *BeginThunk(int pointBuffer, int polygonBuffer, EDSelectionMode mode);

private:
    static Edit *Enter(EDStateRef state, const char *call);
    // The element an ID names; a violation for an ID the host never gave out. Inline, so that
    // the index never makes a round trip through memory on the way of every host call.
    std::optional<uint32_t> PointArg(const void *id, const char *call) {
        auto index = ids_.PointIndex(id);
        if (!index) UnknownPoint(call);
        return index;
    }
    std::optional<uint32_t> PolygonArg(const void *id, const char *call) {
        auto index = ids_.PolygonIndex(id);
        if (!index) UnknownPolygon(call);
        return index;
    }
    void UnknownPoint(const char *call);
    void UnknownPolygon(const char *call);
    bool LayersArg(EltOpLayer layers, const char *call);
    const UV *ReadValue(uint32_t point) const;
    const UV *ReadCornerValue(uint32_t polygon, uint32_t point) const;
    EDPointInfo *PointInfo(uint32_t index);
    EDPolygonInfo *PolygonInfo(uint32_t index);
    EDError Write(const char *call, const void *point, const void *polygon, bool perPolygon, LWID type,
                  const char *name, int dim, const float *value);
    void Commit();
    // Drops what an ended edit no longer reads.
    void Release();

    static void Done(EDStateRef, EDError, int);
    static int PointCount(EDStateRef, EltOpLayer, int);
    static int PolyCount(EDStateRef, EltOpLayer, int);
    static EDError PointScan(EDStateRef, EDPointScanFunc *, void *, EltOpLayer);
    static EDError PolyScan(EDStateRef, EDPolyScanFunc *, void *, EltOpLayer);
    static EDPointInfo *PointInfoThunk(EDStateRef, LWPntID);
    static EDPolygonInfo *PolyInfoThunk(EDStateRef, LWPolID);
    static int PointVSet(EDStateRef, void *, LWID, const char *);
    static int PointVGet(EDStateRef, LWPntID, float *);
    static int PointVPGet(EDStateRef, LWPntID, LWPolID, float *);
    static EDError PntVMap(EDStateRef, LWPntID, LWID, const char *, int, const float *);
    static EDError PntVPMap(EDStateRef, LWPntID, LWPolID, LWID, const char *, int, const float *);
    static EDError IdPointScan(EDStateRef, EDPointIDScanFunc *, void *, EltOpLayer, int);
    static EDError IdPolyScan(EDStateRef, EDPolyIDScanFunc *, void *, EltOpLayer, int);
    static void PointPos(EDStateRef, LWPntID, double[3]);
    static int PolyPoints(EDStateRef, LWPolID, const LWPntID **);
    static int PointFlagsThunk(EDStateRef, LWPntID);
    static int PolyFlagsThunk(EDStateRef, LWPolID);

    Host &host_;
    const ElementIds &ids_;
    MeshEditOp op_{};
    int number_;
    int mode_;
    bool violationIfLeftOpen_;
    bool open_ = true;
    bool discarded_ = false;
    std::vector<int> codes_;
    MapViews maps_;          // as they were when the edit began; released when it ends
    bool mapChosen_ = false; // pointVSet was called
    const MapView *chosen_ = nullptr;
    std::vector<PendingWrite> pending_; // its room is kept for the next edit
    std::vector<MapRun> mapRuns_;       // the map of each run of pending_
    // The map the last write named: writes name one map over and over, and a mesh may have
    // thousands, so a write does not search them all each time.
    const UVMap *written_ = nullptr;
    // Records handed to the module, one per element, refilled at every hand-out; taken from
    // the host at the first hand-out and given back when the edit ends.
    std::unique_ptr<InfoRecords> records_;
    InfoRecords &Infos();
};

} // namespace hostsim
