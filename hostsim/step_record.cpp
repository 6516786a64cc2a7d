/*
 * Turns the typed records of a step into entries of the result document. StepJson writes the
 * fields particular to a tool or a command step, has ToolActionJson print each action played, and
 * has AddStepLog add the part both kinds share; StepLogJson gives that part alone. A missing text
 * prints as null, while some keys are left out when there is nothing to tell.
 */
#include "step_record.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace hostsim {

namespace {

Json OptionalText(const std::optional<std::string> &text) { return text ? Json(*text) : Json(nullptr); }

Json DrawCallJson(const DrawCallRecord &call) {
    if (call.kind == DrawCallRecord::Kind::Circle) return {"circle", DoubleJson(call.radius), call.flag};
    Json at = nullptr;
    if (call.at) at = {DoubleJson((*call.at)[0]), DoubleJson((*call.at)[1]), DoubleJson((*call.at)[2])};
    return {call.kind == DrawCallRecord::Kind::MoveTo ? "moveTo" : "lineTo", at, call.flag};
}

// Without a follow-up call the entry holds only the test code. A "result" appears for a build
// alone, where null means that it returned no text.
Json PumpJson(const PumpRecord &pump) {
    Json r = {{"test", pump.test}};
    switch (pump.call) {
    case PumpRecord::Call::None:
        break;
    case PumpRecord::Call::Build:
        r["call"] = "build";
        r["result"] = OptionalText(pump.built);
        break;
    case PumpRecord::Call::EndKeep:
        r["call"] = "end 1";
        break;
    case PumpRecord::Call::EndDrop:
        r["call"] = "end 0";
        break;
    }
    return r;
}

} // namespace

double PrintedFloat(float value) {
    if (!std::isfinite(value)) return value;
    char text[64];
    // to_chars writes no terminator, so one byte is held back for the one strtod needs. For 0.1f
    // the text is 0.1 and the result the double 0.1, where a plain cast would give about
    // 0.10000000149.
    auto result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = '\0';
    return std::strtod(text, nullptr);
}

Json MessageJson(const MessageRecord &m) {
    return {{"kind", m.kind}, {"first", OptionalText(m.first)}, {"second", OptionalText(m.second)}};
}

Json EditJson(const EditRecord &e) {
    Json r = {{"mode", e.mode}, {"done", e.done}};
    if (e.discarded) r["discarded"] = true;
    return r;
}

Json ToolActionJson(const ToolActionRecord &a) {
    Json entry = {{"action", a.action}, {"result", a.result}};
    // A pump or a click keeps its outcome in fields of its own, which replace the plain result set
    // above.
    if (a.pump) entry["result"] = PumpJson(*a.pump);
    if (a.isClick) entry["result"] = a.adjusted ? Json(*a.adjusted) : Json(nullptr);
    // An empty list still prints as an empty array, so a draw that drew nothing differs from a
    // tool without the callback.
    if (a.calls) {
        Json calls = Json::array();
        for (const DrawCallRecord &call : *a.calls) calls.push_back(DrawCallJson(call));
        entry["calls"] = calls;
    }
    if (a.withPickRadius) {
        Json nearest = nullptr; // null when the tool has no handle
        if (a.nearest)
            nearest = {{"handle", a.nearest->handle},
                       {"at", {DoubleJson(a.nearest->u), DoubleJson(a.nearest->v)}},
                       {"distance", DoubleJson(a.nearest->distance)}};
        entry["nearest"] = nearest;
    }
    return entry;
}

namespace {

// Appends the part every step has.
void AddStepLog(Json &step, const StepRecord &s) {
    Json messages = Json::array();
    for (const MessageRecord &m : s.messages) messages.push_back(MessageJson(m));
    Json edits = Json::array();
    for (const EditRecord &e : s.edits) edits.push_back(EditJson(e));
    Json panels = Json::array();
    for (const PanelRecord &p : s.panels) panels.push_back(p.printed);
    step["messages"] = messages;
    step["edits"] = edits;
    step["panels"] = panels;
    step["clipboard"] = OptionalText(s.clipboard);
    step["trace"] = s.trace;
}

} // namespace

Json StepLogJson(const StepRecord &s) {
    Json step;
    AddStepLog(step, s);
    return step;
}

Json StepJson(const StepRecord &s) {
    Json step;
    if (s.tool) {
        step["tool"] = s.server;
        step["status"] = s.status;
        step["filled"] = s.filled;
        Json actions = Json::array();
        for (const ToolActionRecord &a : s.actions) actions.push_back(ToolActionJson(a));
        step["actions"] = actions;
        // A tool step lists action names under this key, a command step the panel actions as the
        // scenario gave them.
        if (!s.unplayedActions.empty()) step["unplayed"] = s.unplayedActions;
        step["hostDone"] = s.hostDone;
    } else {
        step["run"] = s.server;
        step["status"] = s.status;
    }
    AddStepLog(step, s);
    if (s.tool)
        step["xpanels"] = s.xpanels;
    else if (!s.unplayed.empty())
        step["unplayed"] = s.unplayed;
    return step;
}

} // namespace hostsim
