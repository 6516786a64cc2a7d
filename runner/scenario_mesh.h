// A scenario's mesh taken from a mesh file: "mesh": {"file": "x.lwo", "layer": "1,3", ...}. The
// file's path is taken relative to the scenario's folder; "layer" names the foreground layers as
// Modeler numbers them (from 1), as `orbhost run --layer` does.
#pragma once

#include <string>

#include "../hostsim/mesh.h"
#include "node.h"

namespace orbhost {

// Throws InputError "mesh.file: ..." when the file cannot be read.
hostsim::Mesh ReadScenarioMeshFile(const Node &mesh, const std::string &folder);

} // namespace orbhost
