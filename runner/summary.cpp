/*
 * Writes a played scenario as indented text, a heading line for each step and the violations at
 * the end. Summary walks the scenario's steps and the play's results side by side by index, and
 * the helpers append a step's messages, edits and panels to the same string. Values from the
 * scenario and the records mostly go through Text, so that quotes and control characters in them
 * cannot break the line layout.
 */
#include "summary.h"

namespace orbhost {

namespace {

// Texts in quotes (JSON escapes included, in their printable form), everything else as JSON.
std::string Text(const Json &v) { return hostsim::Dump(v); }

// A missing text becomes null, which prints differently from an empty text in quotes.
Json OptionalText(const std::optional<std::string> &text) { return text ? Json(*text) : Json(nullptr); }

// The second text is left out when absent, while a missing first one is still shown, as null.
void Messages(std::string &out, const hostsim::StepRecord &step) {
    for (const hostsim::MessageRecord &m : step.messages) {
        out += "  " + m.kind + ": " + Text(OptionalText(m.first));
        if (m.second) out += " / " + Text(*m.second);
        out += "\n";
    }
}

// One line for each edit, in the order recorded.
void Edits(std::string &out, const hostsim::StepRecord &step) {
    for (const hostsim::EditRecord &e : step.edits) {
        out += "  edit mode " + std::to_string(e.mode) + ", done " + Text(e.done);
        if (e.discarded) out += ", discarded by the host";
        out += "\n";
    }
}

// A panel: its title, how it ended, the keys played on it, and each control's value before and
// after.
void Panels(std::string &out, const hostsim::StepRecord &step) {
    // Only result 1 counts as confirmed; every other value reads as cancelled. Controls whose
    // value is null get no line.
    for (const hostsim::PanelRecord &p : step.panels) {
        out += "  panel " + Text(p.title) + ": " + (p.result == 1 ? "confirmed" : "cancelled");
        for (const hostsim::PanelKey &k : p.keys)
            out += ", key " + std::to_string(k.code) + " -> " + (k.handled ? std::to_string(*k.handled) : "null");
        if (!p.unplayed.empty()) out += ", unplayed " + Text(p.unplayed);
        out += "\n";
        for (const hostsim::ControlValues &c : p.controls)
            if (!c.value.is_null())
                out += "    " + c.type + " " + Text(c.label) + ": " + Text(c.initial) + " -> " + Text(c.value) + "\n";
    }
}

} // namespace

std::string Summary(const Scenario &scenario, const PlayResult &result) {
    std::string out;
    // The scenario's steps, the results and the changes share this index, so the scenario must
    // hold at least as many steps as were played.
    for (size_t i = 0; i < result.steps.size(); ++i) {
        const Step &given = scenario.steps[i];
        out += given.path + " ";
        // Selections and map changes are finished before the step record is reached below; only
        // run and tool steps go on to dereference it.
        if (given.kind == Step::Kind::Select) {
            out += "select " + Text(given.given["select"]) + "\n";
            continue;
        }
        if (given.kind == Step::Kind::CurrentMap) {
            out += "currentMap " + Text(given.given["currentMap"]) + "\n";
            continue;
        }
        const hostsim::StepRecord &step = *result.steps[i];
        out += (given.kind == Step::Kind::Run ? "run " : "tool ") + given.name + ": status " +
               std::to_string(step.status) + "\n";
        for (const hostsim::ToolActionRecord &a : step.actions)
            out += "  " + a.action + " -> " + Text(hostsim::ToolActionJson(a)["result"]) + "\n";
        Messages(out, step);
        Edits(out, step);
        Panels(out, step);
        // Maps with a count of zero are left out, so a step that changed nothing adds no map line.
        for (const auto &[map, n] : result.changes[i])
            if (n > 0)
                out += "  map \"" + hostsim::PrintableText(map) + "\": " + std::to_string(n) +
                       (n == 1 ? " value" : " values") + " changed\n";
        if (step.clipboard) out += "  clipboard: " + Text(*step.clipboard) + "\n";
    }
    // Said outright, so that the end of the text tells a clean play from one with violations.
    if (result.violations.empty()) out += "no violations\n";
    for (const hostsim::Violation &v : result.violations)
        out += "violation (" + v.kind + ", step " + (v.step < 0 ? "null" : std::to_string(v.step)) +
               "): " + hostsim::PrintableText(v.text) + "\n";
    return out;
}

} // namespace orbhost
