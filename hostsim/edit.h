// One mesh edit: the MeshEditOp the module works through. Reads see the maps as they were when
// the edit began; writes wait in a pending layer until done(0) commits them (a later write of
// the same value replaces an earlier one); any other code drops them.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "../host/lwmeshedit.h"
#include "json.h"
#include "mesh.h"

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
    Json Record() const;

    // The LWModCommand's editBegin (the configured host may refuse edits).
    static MeshEditOp *BeginThunk(int pointBuffer, int polygonBuffer, EDSelectionMode mode);

private:
    using PendingKey = std::tuple<std::string, int64_t, uint32_t>; // map, polygon or -1, point

    static Edit *Enter(EDStateRef state, const char *call);
    std::optional<uint32_t> PointArg(const void *id, const char *call);
    std::optional<uint32_t> PolygonArg(const void *id, const char *call);
    bool LayersArg(EltOpLayer layers, const char *call);
    const UV *ReadValue(uint32_t point) const;
    const UV *ReadCornerValue(uint32_t polygon, uint32_t point) const;
    EDPointInfo *PointInfo(uint32_t index);
    EDPolygonInfo *PolygonInfo(uint32_t index);
    EDError Write(const char *call, const void *point, const void *polygon, bool perPolygon,
                  LWID type, const char *name, int dim, const float *value);
    void Commit();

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
    MeshEditOp op_{};
    int number_;
    int mode_;
    bool violationIfLeftOpen_;
    bool open_ = true;
    bool discarded_ = false;
    std::vector<int> codes_;
    std::vector<UVMap> maps_; // as they were when the edit began
    bool mapChosen_ = false;  // pointVSet was called
    const UVMap *chosen_ = nullptr;
    std::map<PendingKey, UV> pending_;
    // Records handed to the module, one per element, refilled at every hand-out.
    std::vector<EDPointInfo> pointInfos_;
    std::vector<EDPolygonInfo> polygonInfos_;
    std::vector<std::array<float, 2>> vmapValues_;
    std::vector<std::vector<LWPntID>> polygonPoints_;
};

} // namespace hostsim
