#include "play.h"

#include "../hostsim/host.h"
#include "../hostsim/platform.h"
#include "crash_guard.h"

namespace orbhost {

namespace {

const char kCommandClass[] = "CommandSequence";
const char kToolClass[] = "MeshEditTool";

// Values that differ between two documents of maps (same maps, same shape).
std::map<std::string, int> Changes(const Json &before, const Json &after) {
    std::map<std::string, int> changes;
    for (const auto &[name, map] : after.items()) {
        int n = 0;
        const Json &old = before.at(name);
        for (size_t i = 0; i < map["points"].size(); ++i) n += map["points"][i] != old["points"][i];
        std::map<std::pair<int64_t, int64_t>, Json> corners;
        for (const Json &c : old["corners"]) corners[{c[0].get<int64_t>(), c[1].get<int64_t>()}] = c;
        for (const Json &c : map["corners"]) {
            auto it = corners.find({c[0].get<int64_t>(), c[1].get<int64_t>()});
            n += it == corners.end() || it->second != c;
        }
        changes[name] = n;
    }
    return changes;
}

Json ViolationsJson(const std::vector<hostsim::Violation> &violations) {
    Json list = Json::array();
    for (const auto &v : violations) {
        Json entry = {{"step", v.step < 0 ? Json(nullptr) : Json(v.step)}, {"kind", v.kind}, {"text", v.text}};
        if (v.count > 1) entry["count"] = v.count;
        list.push_back(entry);
    }
    return list;
}

} // namespace

void CheckServers(const Scenario &scenario, const Module &module) {
    for (const Step &step : scenario.steps) {
        const char *cls = step.kind == Step::Kind::Run ? kCommandClass : step.kind == Step::Kind::Tool ? kToolClass : nullptr;
        if (cls == nullptr || module.Find(cls, step.name) != nullptr) continue;
        std::string names;
        for (const ServerInfo &s : module.Servers())
            if (s.className == cls) names += (names.empty() ? "" : ", ") + s.name;
        throw InputError(step.path + (step.kind == Step::Kind::Run ? ".run" : ".tool") + ": the module has no " +
                         cls + " server \"" + step.name + "\" (it has: " + (names.empty() ? "none" : names) + ")");
    }
}

PlayResult Play(const Scenario &scenario, const Module &module) {
    PlayResult result;
    hostsim::Host host(scenario.host, scenario.mesh);
    Json steps = Json::array();
    for (size_t i = 0; i < scenario.steps.size(); ++i) {
        const Step &step = scenario.steps[i];
        int index = static_cast<int>(i);
        Json before = host.Maps();
        std::string context = step.path + (step.name.empty() ? "" : " (" + step.name + ")");
        SetCrashContext(context.c_str());
        Json record;
        switch (step.kind) {
        case Step::Kind::Run: {
            const ServerInfo *server = module.Find(kCommandClass, step.name);
            record = host.RunCommand(index, step.name, server->activate, module.ServerData(),
                                     step.hasPanel ? &step.panel : nullptr);
            break;
        }
        case Step::Kind::Tool: {
            const ServerInfo *server = module.Find(kToolClass, step.name);
            record = host.RunTool(index, step.name, server->activate, module.ServerData(), step.tool);
            break;
        }
        case Step::Kind::Select:
            host.Select(step.points, step.polygons);
            record = {{"select", step.given["select"]}};
            break;
        case Step::Kind::CurrentMap:
            host.SetCurrentMap(step.map);
            record = {{"currentMap", step.given["currentMap"]}};
            break;
        }
        SetCrashContext(nullptr);
        if (host.ScenarioError()) {
            result.scenarioError = host.ScenarioError();
            return result;
        }
        steps.push_back(record);
        result.changes.push_back(Changes(before, host.Maps()));
    }
    auto desktop = hostsim::platform::Desktop();
    result.document["steps"] = steps;
    result.document["final"] = {{"maps", host.Maps()}};
    result.document["desktop"] = {desktop[0], desktop[1]};
    result.document["violations"] = ViolationsJson(host.Violations());
    result.violations = !host.Violations().empty();
    result.mesh = host.mesh();
    return result;
}

} // namespace orbhost
