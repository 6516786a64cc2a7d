/*
 * Loads the mesh file a scenario names, resolving a relative path against the scenario's folder,
 * and applies the layer choice before returning the mesh.
 */
#include "scenario_mesh.h"

#include <filesystem>

#include "../meshio/meshfile.h"
#include "batch_selection.h"

namespace orbhost {

hostsim::Mesh ReadScenarioMeshFile(const Node &mesh, const std::string &folder) {
    const Node file = mesh["file"];
    std::filesystem::path path(file.String());
    if (path.is_relative() && !folder.empty()) path = std::filesystem::path(folder) / path;
    meshio::MeshFile read;
    meshio::Problem problem;
    if (!meshio::ReadMeshFile(path.string(), read, problem)) file.Fail(problem.Text());
    if (mesh.Has("layer")) {
        SelectionRequest layers;
        const Node layer = mesh["layer"];
        layers.layers = layer.value().is_number_integer() ? std::to_string(layer.value().get<int64_t>())
                                                          : layer.String();
        // The selection's message has a prefix of its own; it is cut after the first ": " because
        // Fail puts the JSON path there instead.
        if (auto error = ApplySelection(read.mesh, layers)) layer.Fail(error->substr(error->find(": ") + 2));
    }
    return read.mesh;
}

} // namespace orbhost
