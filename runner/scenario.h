// A scenario file read and checked: the host configuration, the mesh and the steps. Everything
// the runner can check before the module runs is checked here; a failure names the JSON path.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../hostsim/config.h"
#include "../hostsim/mesh.h"
#include "input.h"
#include "../hostsim/tool_actions.h"

namespace orbhost {

struct Step {
    enum class Kind { Run, Tool, Select, CurrentMap };
    Kind kind = Kind::Run;
    std::string path; // "steps[3]"
    std::string name; // the server of a run
    bool hasPanel = false;
    std::vector<hostsim::PanelAction> panel;
    std::vector<hostsim::ToolAction> tool;
    std::optional<std::vector<uint32_t>> points, polygons; // select
    std::optional<std::string> map;                       // currentMap
    Json given;                                           // the step's value as written
};

struct Scenario {
    hostsim::HostConfig host;
    hostsim::Mesh mesh;
    std::vector<Step> steps;
};

// Throws InputError "PATH: expected ...". `folder` is where a mesh file the scenario names is
// looked for (its own folder).
Scenario ReadScenario(const Json &document, const std::string &folder = "");

} // namespace orbhost
