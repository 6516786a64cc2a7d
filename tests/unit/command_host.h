// A small stand-in host for unit tests of whole command activations: a list of points with
// optional UVs and a selection order, one edit at a time, the message services, "Host Display
// Info" and the fake panel services. Everything the command does to it lands in one event list
// in call order ("done:4", "info:first|second", "write:2:0.25,0.5"), so a test sees what
// happened before what.
#pragma once

#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fake_panel.h"
#include "frame/host_api.h"
#include "host_records.h"

namespace cmdhost {

// Stands in for the modeler during one command activation and records the calls that matter to a
// test. Run hands the command a service lookup and an edit starter; the edit it opens then leads
// back to the point callbacks here. Those callbacks are static functions, so they find their data
// through one shared pointer that the Host constructor sets and the destructor clears. That means
// one live Host at a time, alive for as long as the command may call back. The map chosen within
// an edit decides whether scans and reads see UVs.
struct Point {
    std::optional<std::array<float, 2>> uv;
};

class Host {
  public:
    std::vector<Point> points;
    // Indices into points, each below points.size() and listed once, because scans index points
    // with them unchecked.
    std::vector<size_t> selected; // in selection order
    uint32_t build = 3000;
    bool haveDisplay = true;
    std::vector<std::string> events;
    fakepanel::Services panels;

    Host() {
        current = this;
        edit.state = reinterpret_cast<EDStateRef>(this);
        edit.done = Done;
        edit.pointCount = PointCount;
        edit.pointScan = PointScan;
        edit.idPointScan = IdPointScan;
        edit.pointVSet = PointVSet;
        edit.pointVGet = PointVGet;
        edit.pntVMap = PntVMap;
        command.editBegin = EditBegin;
    }
    ~Host() { current = nullptr; }
    Host(const Host &) = delete;
    Host &operator=(const Host &) = delete;

    int Run(ActivateFunc *activate) { return activate(0, Global, &command, nullptr); }

  private:
    static inline Host *current = nullptr;
    MeshEditOp edit = {};
    LWModCommand command = {};
    LWStateQueryFuncs query = StateQueryWith(Vmap);
    LWMessageFuncs message = MessagesWith(Info, Error, Warning);
    HostDisplayInfo display = {};
    bool mapSet = false;
    // Kept as a member so that the pointers handed out through vmapVec outlive the loop step that
    // set them.
    std::vector<std::array<float, 2>> scanValues; // what vmapVec points at during a scan

    static void Log(const std::string &event) { current->events.push_back(event); }
    static void Message(const char *kind, const char *first, const char *second) {
        Log(std::string(kind) + ":" + first + (second ? std::string("|") + second : ""));
    }
    static void Info(const char *a, const char *b) { Message("info", a, b); }
    static void Error(const char *a, const char *b) { Message("error", a, b); }
    static void Warning(const char *a, const char *b) { Message("warning", a, b); }
    static const char *Vmap(int, LWID *) { return "Texture"; }

    static void *Global(const char *name, int) {
        if (!std::strcmp(name, LWSTATEQUERYFUNCS_GLOBAL)) return &current->query;
        if (!std::strcmp(name, LWMESSAGEFUNCS_GLOBAL)) return &current->message;
        // The build travels in the pointer value itself, shifted above the low four bits, which
        // stay zero: 3000 becomes 48000. The result must never be dereferenced.
        if (!std::strcmp(name, LWPRODUCTINFO_GLOBAL))
            return reinterpret_cast<void *>(static_cast<uintptr_t>(current->build) << 4);
        if (!std::strcmp(name, LWPANELFUNCS_GLOBAL)) return &current->panels.funcs;
        if (!std::strcmp(name, LWHOSTDISPLAYINFO_GLOBAL))
            return current->haveDisplay ? &current->display : nullptr;
        return nullptr;
    }

    // Ids are the index plus one, so point 0 gets id 1 and no point has a null id.
    static LWPntID Id(size_t i) { return reinterpret_cast<LWPntID>(static_cast<uintptr_t>(i + 1)); }
    static size_t Index(LWPntID id) { return reinterpret_cast<uintptr_t>(id) - 1; }
    // Selected points in selection order, then the rest.
    static std::vector<size_t> Order() {
        // With four points and a selection of 2 then 0, the result is 2, 0, 1, 3.
        std::vector<size_t> order = current->selected;
        for (size_t i = 0; i < current->points.size(); ++i) {
            bool isSelected = false;
            for (size_t s : current->selected) isSelected = isSelected || s == i;
            if (!isSelected) order.push_back(i);
        }
        return order;
    }
    static bool IsSelected(size_t i) {
        for (size_t s : current->selected)
            if (s == i) return true;
        return false;
    }

    static MeshEditOp *EditBegin(int, int, EDSelectionMode mode) {
        Log("editBegin:" + std::to_string(mode));
        // Each edit starts with no map chosen, so a choice made in an earlier edit does not carry
        // over.
        current->mapSet = false;
        return &current->edit;
    }
    static void Done(EDStateRef, EDError code, int) { Log("done:" + std::to_string(code)); }
    // Counts the selection whatever the arguments say, while PointScan visits unselected points
    // too.
    static int PointCount(EDStateRef, EltOpLayer, int) {
        return static_cast<int>(current->selected.size());
    }
    static EDError PointScan(EDStateRef, EDPointScanFunc *func, void *data, EltOpLayer) {
        std::vector<size_t> order = Order();
        // Sized once before the loop; growing it during the scan could move the storage and leave
        // earlier vmapVec pointers dangling.
        current->scanValues.assign(order.size(), {0, 0});
        for (size_t k = 0; k < order.size(); ++k) {
            EDPointInfo info{};
            info.pnt = Id(order[k]);
            info.flags = IsSelected(order[k]) ? EDDF_SELECT : 0;
            const auto &uv = current->points[order[k]].uv;
            // Without a chosen map or a UV on the point, vmapVec stays null from the zeroed info.
            if (current->mapSet && uv) {
                current->scanValues[k] = *uv;
                info.vmapVec = current->scanValues[k].data();
            }
            // A nonzero result from the callback ends the scan early, yet the scan still reports
            // 0.
            if (func(data, &info) != 0) break;
        }
        return 0;
    }
    static EDError IdPointScan(EDStateRef, EDPointIDScanFunc *func, void *data, EltOpLayer, int) {
        for (size_t i : current->selected)
            if (func(data, Id(i)) != 0) break;
        return 0;
    }
    static int PointVSet(EDStateRef, void *, LWID type, const char *name) {
        // Type and name must both match; anything else clears the choice, and the return value is
        // 0 either way.
        current->mapSet = type == LWVMAP_TXUV && !std::strcmp(name, "Texture");
        return 0;
    }
    static int PointVGet(EDStateRef, LWPntID point, float *value) {
        // An id outside the list makes at() throw; a null id wraps to the largest index and throws
        // as well.
        const auto &uv = current->points.at(Index(point)).uv;
        if (!current->mapSet || !uv) return 0;
        value[0] = (*uv)[0];
        value[1] = (*uv)[1];
        return 1;
    }
    // Only logs the write and leaves points unchanged, so a later read still returns the old UV.
    static EDError PntVMap(EDStateRef, LWPntID point, LWID, const char *, int, const float *v) {
        char text[96];
        // Nine significant digits are enough to tell any two floats apart.
        std::snprintf(text, sizeof text, "write:%zu:%.9g,%.9g", Index(point), v[0], v[1]);
        Log(text);
        return 0;
    }
};

} // namespace cmdhost
