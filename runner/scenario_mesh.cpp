/*
 * Loads the mesh file a scenario names and, if a layer is given, applies it as a selection
 * request; a failure is reported on the node that caused it.
 */
#include "scenario_mesh.h"

#include <filesystem>

#include "../meshio/meshfile.h"
#include "../meshio/path_text.h"
#include "batch_selection.h"

namespace orbhost {

hostsim::Mesh ReadScenarioMeshFile(const Node &mesh, const std::string &folder) {
    const Node file = mesh["file"];
    std::filesystem::path path = meshio::PathOf(file.String());
    // An absolute path, or an empty folder, leaves the path as written.
    if (path.is_relative() && !folder.empty()) path = meshio::PathOf(folder) / path;
    meshio::MeshFile read;
    meshio::Problem problem;
    if (!meshio::ReadMeshFile(meshio::TextOf(path), read, problem)) file.Fail(problem.Text());
    if (mesh.Has("layer")) {
        SelectionRequest layers;
        const Node layer = mesh["layer"];
        // A number becomes text, so 2 and "2" make the same request.
        layers.layers = layer.value().is_number_integer() ? std::to_string(layer.value().get<int64_t>())
                                                          : layer.String();
        if (auto error = ApplySelection(read.mesh, layers)) layer.Fail(error->substr(error->find(": ") + 2));
    }
    return read.mesh;
}

} // namespace orbhost
