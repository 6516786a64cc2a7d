/*
 * Turns picture options into drawing choices: the label mode from its word, and the polygons to
 * draw by running the ordinary selection on a copy of the mesh.
 */
#include "draw_request.h"

namespace orbhost {

std::optional<std::string> ParseLabels(const std::optional<std::string> &text, Labels &labels) {
    labels = Labels::Auto;
    if (!text) return std::nullopt;
    if (*text == "none")
        labels = Labels::None;
    else if (*text == "selection")
        labels = Labels::Selection;
    else if (*text == "all")
        labels = Labels::All;
    else
        return "--labels: expected one of none, selection, all, found \"" + *text + "\"";
    return std::nullopt;
}

std::optional<std::string> DrawnPolygons(const hostsim::Mesh &mesh, const SelectionRequest &request,
                                         std::optional<std::vector<uint32_t>> &only) {
    only.reset();
    if (request.polygons.empty() && request.groups.empty()) return std::nullopt;
    // Points and the UV box are left out, so they have no influence on what is drawn.
    SelectionRequest polygons;
    polygons.polygons = request.polygons;
    polygons.groups = request.groups;
    polygons.layers = request.layers;
    hostsim::Mesh chosen = mesh;
    if (auto error = ApplySelection(chosen, polygons)) return error;
    // A selection that comes out empty still sets `only`, which means draw no polygon, unlike an
    // unset one.
    only = std::move(chosen.selectedPolygons);
    return std::nullopt;
}

} // namespace orbhost
