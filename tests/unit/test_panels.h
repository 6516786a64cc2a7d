// The simulator's classic panels as the panel unit tests look at them: the host's record of a
// panel and its controls, values read and set through the control handles as the module does,
// the scripted user pressing keys while a panel is open, and an editBegin that also keeps every
// write the module makes, whether the edit is then kept or dropped.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/host_api.h"
#include "hostsim/edit.h"
#include "hostsim/host.h"
#include "hostsim/panel_records.h"
#include "hostsim/panels.h"

namespace testpanels {

using hostsim::Json;
using Panel = hostsim::ClassicPanels::Panel;
using Control = hostsim::ClassicPanels::Control;

// The panel the module created last on `host`, or null.
inline Panel *LastPanel(hostsim::Host &host) { return host.panels().LastCreated(); }

// A control's value record read or set through its handle, the record filled by name.
inline LWValue Get(LWControl *control, int attribute, int type) {
    LWValue value{};
    value.type = type;
    control->get(control, attribute, &value);
    return value;
}
inline int32_t Int(LWControl *control, int attribute = CTL_VALUE) { return Get(control, attribute, LWT_INTEGER).intv; }
inline double Float(LWControl *control, int attribute = CTL_VALUE) { return Get(control, attribute, LWT_FLOAT).flt; }
inline void SetInt(LWControl *control, int32_t number, int attribute = CTL_VALUE) {
    LWValue value{};
    value.type = LWT_INTEGER;
    value.intv = number;
    control->set(control, attribute, &value);
}
inline void SetFloat(LWControl *control, double number, int attribute = CTL_VALUE) {
    LWValue value{};
    value.type = LWT_FLOAT;
    value.flt = number;
    control->set(control, attribute, &value);
}

// The host's record behind a handle the host gave out.
inline Control &RecordOf(LWControl *control) { return *static_cast<Control *>(control->priv); }

// How often the module set `attribute` on the control, and the record it gave last.
inline int SetCount(const Control &control, int attribute) {
    int n = 0;
    for (const auto &set : control.sets) n += set.first == attribute ? 1 : 0;
    return n;
}
inline std::optional<LWValue> LastSet(const Control &control, int attribute) {
    std::optional<LWValue> last;
    for (const auto &set : control.sets)
        if (set.first == attribute) last = set.second;
    return last;
}

// The modes the module drew control `index` of the panel with, in call order.
inline std::vector<int> DrawsOf(const Panel &panel, size_t index) {
    std::vector<int> modes;
    for (const auto &draw : panel.draws)
        if (draw.first == index) modes.push_back(draw.second);
    return modes;
}

// The scripted user: `keys` pressed in order, then OK (`confirm`) or Cancel.
inline std::vector<hostsim::PanelAction> KeysThen(const std::vector<uint32_t> &keys, bool confirm) {
    std::vector<hostsim::PanelAction> actions;
    for (uint32_t key : keys) {
        hostsim::PanelAction press;
        press.kind = hostsim::PanelAction::Kind::Key;
        press.number = key;
        press.given = {{"key", key}};
        press.path = "panel[" + std::to_string(actions.size()) + "]";
        actions.push_back(press);
    }
    hostsim::PanelAction last;
    last.kind = confirm ? hostsim::PanelAction::Kind::Ok : hostsim::PanelAction::Kind::Cancel;
    last.given = confirm ? "ok" : "cancel";
    last.path = "panel[" + std::to_string(actions.size()) + "]";
    actions.push_back(last);
    return actions;
}

// Opens the panel with the user pressing `keys` and then cancelling; the host's record of that
// opening. A key that closed the panel leaves the rest unplayed ("unplayed"), and the open then
// confirms.
inline Json PressKeys(hostsim::Host &host, LWPanelID panel, const std::vector<uint32_t> &keys) {
    const std::vector<hostsim::PanelAction> actions = KeysThen(keys, false);
    hostsim::StepLog &log = host.log();
    log.actions = &actions;
    log.nextAction = 0;
    host.panels().Services()->open(panel, PANF_BLOCKING | PANF_CANCEL);
    log.actions = nullptr;
    log.nextAction = 0;
    return log.panels.back().printed;
}

// An editBegin for a command's activation that hands out the simulator's edit with its
// pntVMap passing through here: every write the module makes is kept in `writes` (point index
// to value), also those of an edit that is then dropped. One recorder at a time.
class WriteRecorder {
public:
    WriteRecorder() { current_ = this; }
    ~WriteRecorder() { current_ = nullptr; }
    WriteRecorder(const WriteRecorder &) = delete;
    WriteRecorder &operator=(const WriteRecorder &) = delete;

    static MeshEditBegin *Begin() { return BeginThunk; }
    std::map<int, std::vector<float>> writes;

private:
    static inline WriteRecorder *current_ = nullptr;
    MeshEditOp op_{};
    MeshEditOp original_{};

    static MeshEditOp *BeginThunk(int pointBuffer, int polygonBuffer, EDSelectionMode mode) {
        MeshEditOp *edit = hostsim::Edit::BeginThunk(pointBuffer, polygonBuffer, mode);
        if (edit == nullptr) return nullptr;
        current_->original_ = *edit;
        current_->op_ = *edit;
        current_->op_.pntVMap = PntVMap;
        return &current_->op_;
    }
    static EDError PntVMap(EDStateRef state, LWPntID point, LWID type, const char *name, int dim, const float *value) {
        auto index = hostsim::Host::Current()->ids().PointIndex(point);
        current_->writes[index ? static_cast<int>(*index) : -1] = {value[0], value[1]};
        return current_->original_.pntVMap(state, point, type, name, dim, value);
    }
};

} // namespace testpanels
