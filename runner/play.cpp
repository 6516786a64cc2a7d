/*
 * Plays the steps of a scenario on a single host and collects their records, changes and
 * violations. CheckServers has to accept the scenario first, because PlayOn uses the servers it
 * looks up without testing for null. Both Play overloads end in PlayOn and differ in how the mesh
 * reaches it, as a copy or moved out of the scenario. The steps share the host, so each starts
 * from what the ones before it left there, and a scenario error ends the play at once.
 */
#include "play.h"

#include "../hostsim/host.h"
#include "../hostsim/platform.h"
#include "crash_guard.h"

#include <cmath>

namespace orbhost {

namespace {

const char kCommandClass[] = "CommandSequence";
const char kToolClass[] = "MeshEditTool";

// Two values are one when the result document shows them alike: -0 as 0, every NaN as "nan".
bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }
bool SameUV(const hostsim::UV &a, const hostsim::UV &b) { return SameFloat(a.u, b.u) && SameFloat(a.v, b.v); }

// Values that differ between the maps before a step and after it (the same maps): the shared
// values of the mesh's points and the corner values the step gave or changed. It looks at the
// values alone, so it costs what they cost, not maps times points.
std::map<std::string, int> Changes(const std::vector<hostsim::UVMap> &before, const hostsim::Mesh &after) {
    std::map<std::string, int> changes;
    const uint64_t pointCount = after.points.size();
    for (size_t m = 0; m < after.maps.size(); ++m) {
        // Maps are matched by position, not by name. `before` needs at least as many maps as
        // `after`, or at() throws.
        const hostsim::UVMap &now = after.maps[m], &old = before.at(m);
        int n = 0;
        now.points.ForEach([&](uint32_t p, const hostsim::UV &uv) {
            const hostsim::UV *was = old.points.Find(p);
            // The condition adds 0 or 1. A point without a value before counts as changed, and
            // values stored for indices past the last point are ignored.
            n += p < pointCount && (was == nullptr || !SameUV(*was, uv));
        });
        // Values the step removed, which the pass over the new ones cannot meet. If points 1 and 2
        // had values before, and now 2 (unchanged) and 3 have them, the first pass counts 3 and
        // this one counts 1, so n is 2.
        old.points.ForEach([&](uint32_t p, const hostsim::UV &) { n += p < pointCount && !now.points.Find(p); });
        // Corners are compared in one direction only: a corner value that is gone afterwards does
        // not add to n.
        for (const auto &[key, uv] : now.corners) {
            auto it = old.corners.find(key);
            n += it == old.corners.end() || !SameUV(it->second, uv);
        }
        changes[now.name] = n;
    }
    return changes;
}

Json ViolationsJson(const std::vector<hostsim::Violation> &violations) {
    Json list = Json::array();
    for (const auto &v : violations) {
        // A negative step number belongs to no step and is written as null. The count is added
        // only above 1, so an entry without it stands for one occurrence.
        Json entry = {{"step", v.step < 0 ? Json(nullptr) : Json(v.step)}, {"kind", v.kind}, {"text", v.text}};
        if (v.count > 1) entry["count"] = v.count;
        list.push_back(entry);
    }
    return list;
}

} // namespace

void CheckServers(const Scenario &scenario, const Module &module) {
    for (const Step &step : scenario.steps) {
        const char *cls = step.kind == Step::Kind::Run    ? kCommandClass
                          : step.kind == Step::Kind::Tool ? kToolClass
                                                          : nullptr;
        // Select and currentMap steps have no server class and are passed over. The first step
        // with an unknown server throws, and the message lists the module's servers of that class
        // only.
        if (cls == nullptr || module.Find(cls, step.name) != nullptr) continue;
        std::string names;
        for (const ServerInfo &s : module.Servers())
            if (s.className == cls) names += (names.empty() ? "" : ", ") + s.name;
        throw InputError(step.path + (step.kind == Step::Kind::Run ? ".run" : ".tool") + ": the module has no " + cls +
                         " server \"" + step.name + "\" (it has: " + (names.empty() ? "none" : names) + ")");
    }
}

namespace {

// Takes the mesh as its own parameter and must not read scenario.mesh, which the moving overload
// of Play has already emptied.
PlayResult PlayOn(const Scenario &scenario, hostsim::Mesh mesh, const Module &module, PlayOptions options) {
    PlayResult result;
    hostsim::Host host(scenario.host, std::move(mesh));
    Json steps = Json::array();
    for (size_t i = 0; i < scenario.steps.size(); ++i) {
        const Step &step = scenario.steps[i];
        int index = static_cast<int>(i);
        std::vector<hostsim::UVMap> before;
        // Copied before the step runs, as the host changes its maps in place.
        if (options.countChanges) before = host.mesh().maps;
        std::string context = step.path + (step.name.empty() ? "" : " (" + step.name + ")");
        SetCrashContext(context.c_str());
        std::optional<hostsim::StepRecord> record;
        Json printed;
        switch (step.kind) {
        case Step::Kind::Run: {
            const ServerInfo *server = module.Find(kCommandClass, step.name);
            record = host.RunCommand(index, step.name, server->activate, module.ServerData(),
                                     step.hasPanel ? &step.panel : nullptr);
            printed = hostsim::StepJson(*record);
            break;
        }
        case Step::Kind::Tool: {
            const ServerInfo *server = module.Find(kToolClass, step.name);
            record = host.RunTool(index, step.name, server->activate, module.ServerData(), step.tool);
            printed = hostsim::StepJson(*record);
            break;
        }
        case Step::Kind::Select:
            host.Select(step.points, step.polygons);
            // No record is set, so the entry in result.steps stays empty; the document repeats the
            // step as it was given.
            printed = {{"select", step.given["select"]}};
            break;
        case Step::Kind::CurrentMap:
            host.SetCurrentMap(step.map);
            printed = {{"currentMap", step.given["currentMap"]}};
            break;
        }
        // Reset while `context` still exists, since the pointer set above goes into its buffer.
        SetCrashContext(nullptr);
        if (host.ScenarioError()) {
            // The failing step is not recorded: an error at index 2 leaves two entries in
            // result.steps, while the document and the violations stay empty. The mesh is still
            // handed back as the step left it.
            result.scenarioError = host.ScenarioError();
            result.mesh = std::move(host.mesh());
            return result;
        }
        steps.push_back(std::move(printed));
        // Pushed for every kind of step, so that result.steps[i] belongs to scenario.steps[i].
        result.steps.push_back(std::move(record));
        if (options.countChanges) result.changes.push_back(Changes(before, host.mesh()));
    }
    auto desktop = hostsim::platform::Desktop();
    result.document["steps"] = steps;
    result.document["final"] = {{"maps", options.finalMaps ? host.Maps() : Json::object()}};
    result.document["desktop"] = {desktop[0], desktop[1]};
    result.document["violations"] = ViolationsJson(host.Violations());
    result.violations = host.Violations();
    // Moved out last, because the final maps above are still read from the host.
    result.mesh = std::move(host.mesh()); // the host ends here
    return result;
}

} // namespace

PlayResult Play(const Scenario &scenario, const Module &module, PlayOptions options) {
    return PlayOn(scenario, scenario.mesh, module, options);
}

PlayResult Play(Scenario &&scenario, const Module &module, PlayOptions options) {
    // Only the mesh is taken; PlayOn still reads the steps and host settings from the scenario.
    hostsim::Mesh mesh = std::move(scenario.mesh);
    return PlayOn(scenario, std::move(mesh), module, options);
}

} // namespace orbhost
