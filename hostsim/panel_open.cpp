// An open panel and the scripted user: the open callback, then the step's actions until "ok",
// "cancel", a close from a callback, or the end of the actions.
#include <cmath>

#include "host.h"
#include "panel_records.h"
#include "panels.h"

namespace hostsim {

// An id that FindPanel does not accept gives 0, the same answer as a cancelled panel.
int ClassicPanels::OpenThunk(LWPanelID id, int flags) {
    Panel *p = FindPanel(id, "open");
    return p == nullptr ? 0 : Host::Current()->panels().Open(*p, flags);
}

// Runs the panel from open to close within this one call. Returns 1 for "ok", for a close from a
// callback and when the actions run out; 0 for "cancel", for a failed action and for a panel that
// is already open.
int ClassicPanels::Open(Panel &p, int flags) {
    if (p.open) {
        host_.Violate("reopen", "open of panel \"" + p.title + "\" while it is open");
        return 0;
    }
    StepLog &log = host_.log();
    // An index, not a reference: a callback may open another panel, which appends its own entry to
    // the list before this one is filled in.
    size_t slot = log.panels.size();
    log.panels.emplace_back(); // listed in the order the panels opened
    p.open = true;
    // Cleared before the open callback, so a close requested inside that callback still counts:
    // Play then runs no action and the result is 1.
    p.closeRequested = false;
    Json services = {{"userData", funcs_.user_data != nullptr}, {"globalFun", funcs_.globalFun == Host::Global()}};
    if (p.openCallback != nullptr) p.openCallback(reinterpret_cast<LWPanelID>(&p), p.userData);
    Json initial = Json::array();
    // Read after the open callback and before the first action, so values that callback sets count
    // as initial.
    for (const auto &c : p.controls) initial.push_back(c->ValueJson());
    std::vector<PanelKey> keys;
    int result = 1;
    Play(p, keys, result);
    Json unplayed = Json::array();
    if (p.closeRequested) {
        // A close from a callback confirms; what the user had not done yet is not played.
        result = 1;
        if (log.actions != nullptr)
            while (log.nextAction < log.actions->size()) unplayed.push_back((*log.actions)[log.nextAction++].given);
    }
    p.open = false;
    Json record = Record(p, initial, keys, unplayed, flags, result);
    record["services"] = services;
    PanelRecord &entry = log.panels[slot];
    entry.title = p.title;
    entry.result = result;
    entry.keys = std::move(keys);
    // A callback may add controls during play. With three controls at opening and a fourth added
    // by an event, index 3 has no initial value and gets null.
    for (size_t i = 0; i < p.controls.size(); ++i)
        entry.controls.push_back({p.controls[i]->type, p.controls[i]->label,
                                  i < initial.size() ? initial[i] : Json(nullptr), p.controls[i]->ValueJson()});
    entry.unplayed = unplayed;
    entry.printed = record;
    return result;
}

// The position in the actions lives in the step's log, so nested panels share it. With click, ok,
// ok, where the click's event opens a second panel, that panel takes the first ok and this one the
// second. Running out of actions leaves result as the caller set it; false means an action could
// not be carried out.
bool ClassicPanels::Play(Panel &p, std::vector<PanelKey> &keys, int &result) {
    StepLog &log = host_.log();
    if (log.actions == nullptr) return true;
    const std::vector<PanelAction> &actions = *log.actions;
    LWPanelID id = reinterpret_cast<LWPanelID>(&p);
    while (!p.closeRequested && log.nextAction < actions.size() && !host_.ScenarioError()) {
        const PanelAction &a = actions[log.nextAction++];
        if (a.kind == PanelAction::Kind::Ok || a.kind == PanelAction::Kind::Cancel) {
            result = a.kind == PanelAction::Kind::Ok ? 1 : 0;
            return true;
        }
        if (a.kind == PanelAction::Kind::Key) {
            // Stays empty without a key callback, which keeps "nobody asked" apart from a callback
            // that returned 0.
            std::optional<int> handled;
            if (p.keyCallback != nullptr) handled = p.keyCallback(id, p.userData, a.number);
            keys.push_back({a.number, handled});
            continue;
        }
        const char *what = a.kind == PanelAction::Kind::Set ? "set" : "click";
        if (a.number >= p.controls.size()) {
            host_.FailScenario(a.path + "." + what, "control " + std::to_string(a.number) +
                                                        " does not exist: panel \"" + p.title + "\" has " +
                                                        std::to_string(p.controls.size()) + " controls");
            result = 0;
            return false;
        }
        Control &c = *p.controls[a.number];
        // The value is stored before the event runs, so the callback already finds the new one; a
        // refused value raises no event. A click changes no value itself.
        if (a.kind == PanelAction::Kind::Set && !SetByUser(p, c, a)) {
            result = 0;
            return false;
        }
        if (c.event != nullptr) c.event(&c.handle, c.userData);
    }
    return true;
}

bool ClassicPanels::SetByUser(Panel &, Control &c, const PanelAction &a) {
    std::string where = a.path + ".value";
    std::string which = "control " + std::to_string(a.number) + " (" + c.type + " \"" + c.label + "\")";
    if (c.kind == Control::Kind::None) {
        host_.FailScenario(a.path + ".set", which + " holds no value; use \"click\"");
        return false;
    }
    if (c.kind == Control::Kind::Float) {
        c.floatValue = a.value;
        return true;
    }
    // With items the value is an index: four items allow 0..3, and an empty list gives 0..-1,
    // which refuses every value.
    int64_t low = c.items.is_array() ? 0 : c.minimum;
    int64_t high = c.items.is_array() ? static_cast<int64_t>(c.items.size()) - 1 : c.maximum;
    // The negated comparison also refuses NaN, which equals nothing; 2.5 fails because its floor
    // is 2. The range must be checked before the cast below, as converting a double that does not
    // fit an int32_t is undefined.
    if (!(a.value == std::floor(a.value)) || a.value < double(low) || a.value > double(high)) {
        host_.FailScenario(where, "expected an integer " + std::to_string(low) + ".." + std::to_string(high) + " for " +
                                      which);
        return false;
    }
    c.intValue = static_cast<int32_t>(a.value);
    return true;
}

Json ClassicPanels::Record(const Panel &p, const Json &initial, const std::vector<PanelKey> &keys, const Json &unplayed,
                           int flags, int result) const {
    Json keyList = Json::array();
    for (const PanelKey &k : keys)
        keyList.push_back({{"code", k.code}, {"handled", k.handled ? Json(*k.handled) : Json(nullptr)}});
    Json controls = Json::array();
    for (size_t i = 0; i < p.controls.size(); ++i) {
        const Control &c = *p.controls[i];
        Json r = {{"type", c.type}, {"label", c.label}};
        if (c.items.is_array()) r["items"] = c.items;
        if (c.lines.is_array()) r["lines"] = c.lines;
        if (c.type == "PercentControl") {
            r["min"] = c.minimum;
            r["max"] = c.maximum;
        }
        if (c.type == "ButtonControl") r["height"] = c.height;
        r["x"] = c.x;
        r["y"] = c.y;
        r["width"] = c.width;
        r["initial"] = i < initial.size() ? initial[i] : Json(nullptr);
        r["value"] = c.ValueJson();
        // Mode 0 means never drawn and prints as null; a mode without a name here prints as its
        // number.
        r["draw"] = c.drawMode == 0           ? Json(nullptr)
                    : c.drawMode == DR_RENDER ? Json("normal")
                    : c.drawMode == DR_GHOST  ? Json("ghosted")
                                              : Json(c.drawMode);
        r["activated"] = c.activated;
        controls.push_back(r);
    }
    // The keys print in this order because Json keeps insertion order; Open appends "services"
    // after them.
    return {{"title", p.title}, {"flags", flags},       {"attrs", p.attrs}, {"controls", controls},
            {"keys", keyList},  {"unplayed", unplayed}, {"result", result}};
}

} // namespace hostsim
