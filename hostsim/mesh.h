// The in-memory mesh the host simulator edits and the mesh files are read into: points,
// polygons, named texture maps with shared and per-polygon values, selection, deleted flags,
// foreground and background.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hostsim {

struct UV {
    float u = 0;
    float v = 0;
    friend bool operator==(const UV &, const UV &) = default;
};

struct UVMap {
    std::string name;
    // One entry per point: the point's shared value, or none.
    std::vector<std::optional<UV>> points;
    // The value a point has of its own in a polygon, by (polygon, point).
    std::map<std::pair<uint32_t, uint32_t>, UV> corners;
};

struct Mesh {
    std::vector<std::array<double, 3>> points;
    std::vector<std::vector<uint32_t>> polygons; // point indices in the polygon's order
    std::vector<UVMap> maps;                     // in the order they were given
    std::optional<std::string> currentMap;
    std::vector<uint32_t> selectedPoints; // in selection order
    std::vector<uint32_t> selectedPolygons;
    std::vector<uint32_t> deletedPoints;
    std::vector<uint32_t> deletedPolygons;
    std::vector<uint32_t> backgroundPoints;
    std::vector<uint32_t> backgroundPolygons;

    UVMap *FindMap(const std::string &name) {
        for (UVMap &m : maps)
            if (m.name == name) return &m;
        return nullptr;
    }
    const UVMap *FindMap(const std::string &name) const {
        for (const UVMap &m : maps)
            if (m.name == name) return &m;
        return nullptr;
    }
};

} // namespace hostsim
