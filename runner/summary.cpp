/*
 * Renders a played scenario as plain text, step by step, followed by the violations. Summary walks
 * the result document's steps beside the scenario's own and hands the messages, edits and panels
 * of each run or tool step to helpers that append indented lines to one string. It only reads its
 * inputs, and relies on the document having the expected keys.
 */
#include "summary.h"

namespace orbhost {

namespace {

// Texts in quotes (JSON escapes included, in their printable form), everything else as JSON.
std::string Text(const Json &v) { return hostsim::Dump(v); }

void Messages(std::string &out, const Json &step) {
    for (const Json &m : step["messages"]) {
        out += "  " + m["kind"].get<std::string>() + ": " + Text(m["first"]);
        if (!m["second"].is_null()) out += " / " + Text(m["second"]);
        out += "\n";
    }
}

void Edits(std::string &out, const Json &step) {
    for (const Json &e : step["edits"]) {
        out += "  edit mode " + Text(e["mode"]) + ", done " + Text(e["done"]);
        if (e.contains("discarded")) out += ", discarded by the host";
        out += "\n";
    }
}

void Panels(std::string &out, const Json &step) {
    // Panels are optional in a step, unlike the messages and edits, which are read without a test.
    if (!step.contains("panels")) return;
    for (const Json &p : step["panels"]) {
        out += "  panel " + Text(p["title"]) + ": " + (p["result"] == 1 ? "confirmed" : "cancelled");
        for (const Json &k : p["keys"]) out += ", key " + Text(k["code"]) + " -> " + Text(k["handled"]);
        if (!p["unplayed"].empty()) out += ", unplayed " + Text(p["unplayed"]);
        out += "\n";
        // Controls whose value is null are left out; the others show their initial and final
        // value.
        for (const Json &c : p["controls"])
            if (!c["value"].is_null())
                out += "    " + c["type"].get<std::string>() + " " + Text(c["label"]) + ": " + Text(c["initial"]) +
                       " -> " + Text(c["value"]) + "\n";
    }
}

} // namespace

// scenario.steps, the document's steps and result.changes are matched by index, so all three must
// come from the same play and have an entry for each step.
std::string Summary(const Scenario &scenario, const PlayResult &result) {
    std::string out;
    const Json &steps = result.document["steps"];
    for (size_t i = 0; i < steps.size(); ++i) {
        const Json &step = steps[i];
        const Step &given = scenario.steps[i];
        out += given.path + " ";
        // Select and currentMap steps take one line and skip the rest, which reads keys such as
        // "status".
        if (given.kind == Step::Kind::Select) {
            out += "select " + Text(step["select"]) + "\n";
            continue;
        }
        if (given.kind == Step::Kind::CurrentMap) {
            out += "currentMap " + Text(step["currentMap"]) + "\n";
            continue;
        }
        out += (given.kind == Step::Kind::Run ? "run " : "tool ") + given.name + ": status " + Text(step["status"]) +
               "\n";
        if (step.contains("actions"))
            for (const Json &a : step["actions"])
                out += "  " + a["action"].get<std::string>() + " -> " + Text(a["result"]) + "\n";
        Messages(out, step);
        Edits(out, step);
        Panels(out, step);
        // Maps with a count of 0 are not mentioned; 1 gives "1 value changed" and 3 gives "3
        // values changed".
        for (const auto &[map, n] : result.changes[i])
            if (n > 0)
                out += "  map \"" + hostsim::PrintableText(map) + "\": " + std::to_string(n) +
                       (n == 1 ? " value" : " values") + " changed\n";
        if (step.contains("clipboard") && !step["clipboard"].is_null())
            out += "  clipboard: " + Text(step["clipboard"]) + "\n";
    }
    const Json &violations = result.document["violations"];
    // Said outright, so that a run without violations still ends with a verdict.
    if (violations.empty()) out += "no violations\n";
    for (const Json &v : violations)
        out += "violation (" + v["kind"].get<std::string>() + ", step " + Text(v["step"]) +
               "): " + hostsim::PrintableText(v["text"].get<std::string>()) + "\n";
    return out;
}

} // namespace orbhost
