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
    std::optional<std::string> map;                        // currentMap
    Json given;                                            // the step's value as written
};

struct Scenario {
    hostsim::HostConfig host;
    hostsim::Mesh mesh;
    std::vector<Step> steps;
    // host.builds: the builds one file can be played at, in the order written (empty when the
    // scenario gives host.build or nothing). host.build holds the first until SelectBuild.
    std::vector<uint32_t> builds;
};

// Throws InputError "PATH: expected ...". `folder` is where a mesh file the scenario names is
// looked for (its own folder).
Scenario ReadScenario(const Json &document, const std::string &folder = "");

// Sets the host build the scenario is played at. `build` is the one asked for (orbhost's
// --build): it must be one of host.builds, and a scenario without host.builds takes none.
// Without `build` a scenario of several builds cannot be played; one of a single build plays it.
// Throws InputError "host.builds: ..." (or "--build N: ..." when the scenario lists no builds).
void SelectBuild(Scenario &scenario, std::optional<uint32_t> build);

} // namespace orbhost
