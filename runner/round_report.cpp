/*
 * Counts the selected corners whose own UV value snapping would change, and words that count as a
 * clause. Points and polygons are first marked by index, so the walk over the polygons' corners
 * needs no searching of the selection lists.
 */
#include "round_report.h"

#include <cmath>
#include <vector>

namespace orbhost {
namespace {

// One component snapped as RoundUVValue does it: in double precision, once back to a float.
float Snap(float x, int resolution, bool centres) {
    const double step = 1.0 / double(resolution), scale = 1.0 / step;
    // Floor picks the texel and the half step moves to its centre: at resolution 4, 0.3 gives
    // 0.375 here, but 0.25 on the borders below.
    if (centres) return float(std::floor(double(x) * scale) * step + 0.5 / double(resolution));
    return float(std::round(double(x) * scale) * step);
}

} // namespace

OffGridReport OffGridCorners(const hostsim::Mesh &mesh, int resolution, bool centres, int axis) {
    OffGridReport report;
    const hostsim::UVMap *map = mesh.currentMap ? mesh.FindMap(*mesh.currentMap) : nullptr;
    if (!map) return report;
    report.map = map->name;
    std::vector<uint8_t> selected(mesh.points.size(), 0), skipped(mesh.polygons.size(), 0);
    for (uint32_t p : mesh.selectedPoints) selected[p] = 1;
    // Has to follow the loop above, so that a point in both lists ends up unselected.
    for (uint32_t p : mesh.backgroundPoints) selected[p] = 0;
    for (uint32_t f : mesh.backgroundPolygons) skipped[f] = 1;
    for (uint32_t f : mesh.deletedPolygons) skipped[f] = 1;
    for (uint32_t f = 0; f < mesh.polygons.size(); ++f) {
        if (skipped[f]) continue;
        for (uint32_t p : mesh.polygons[f]) {
            if (!selected[p]) continue;
            ++report.corners;
            auto it = map->corners.find({f, p});
            // Already counted in the total, but with no value of its own it cannot be off the
            // grid.
            if (it == map->corners.end()) continue;
            const hostsim::UV &uv = it->second;
            const bool u = axis != 1 && Snap(uv.u, resolution, centres) != uv.u;
            const bool v = axis != 0 && Snap(uv.v, resolution, centres) != uv.v;
            // Adds one at most, even when both components would move.
            report.offGrid += u || v;
        }
    }
    return report;
}

std::string OffGridClause(const OffGridReport &r) {
    return "; " + std::to_string(r.offGrid) + " of " + std::to_string(r.corners) + " corners of the selection keep " +
           (r.offGrid == 1 ? "a value of its own" : "values of their own") + " off the grid";
}

} // namespace orbhost
