// The in-memory mesh the host simulator edits and the mesh files are read into: points,
// polygons, named texture maps with shared and per-polygon values, selection, deleted flags,
// foreground and background, and what files add: layers, polygon types, surfaces and groups.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "corner_values.h"
#include "point_values.h"
#include "polygon_list.h"
#include "polygon_names.h"
#include "uv.h"

namespace hostsim {

struct UVMap {
    std::string name;
    // The points' shared values, by point index; a point may have none.
    PointValues points;
    // The value a point has of its own in a polygon, by (polygon, point).
    CornerValues corners;
};

// A layer of a layered file (LWO2 LAYR): its points and polygons are the index ranges below,
// layers one after another in file order.
struct Layer {
    uint16_t number = 0;
    uint16_t flags = 0;
    std::array<float, 3> pivot{};
    std::string name;
    std::optional<uint16_t> parent;
    uint32_t firstPoint = 0;
    uint32_t pointCount = 0;
    uint32_t firstPolygon = 0;
    uint32_t polygonCount = 0;
};

// Polygons first to end - 1.
struct PolygonRun {
    uint32_t first = 0;
    uint32_t end = 0;
    friend bool operator==(const PolygonRun &, const PolygonRun &) = default;
};

// A named set of polygons: an OBJ group ("group") or object ("object"), an LWO2 part ("part").
// Held as runs, so that a group costs what the file that names it costs: an OBJ "g" line with
// many names before many faces gives each name one run, not a list of every face.
struct PolygonGroup {
    std::string kind;
    std::string name;
    std::vector<PolygonRun> runs; // ascending, none empty, each ending before the next begins

    // Adds the polygons first to end - 1, none of them before the last run's first; a run that
    // touches or overlaps the last one joins it.
    void Add(uint32_t first, uint32_t end) {
        if (first >= end) return;
        if (!runs.empty() && runs.back().end >= first) {
            if (end > runs.back().end) runs.back().end = end;
            return;
        }
        runs.push_back({first, end});
    }
};

// Polygon type IDs as the host reports them (EDPolygonInfo::type): four characters, big-endian.
constexpr uint32_t PolygonTypeId(const char (&id)[5]) {
    return uint32_t(uint8_t(id[0])) << 24 | uint32_t(uint8_t(id[1])) << 16 | uint32_t(uint8_t(id[2])) << 8 |
           uint32_t(uint8_t(id[3]));
}
constexpr uint32_t kPolygonFace = PolygonTypeId("FACE");

struct Mesh {
    std::vector<std::array<double, 3>> points;
    PolygonList polygons;                        // point indices in the polygon's order
    std::vector<UVMap> maps;                     // in the order they were given
    std::optional<std::string> currentMap;
    std::vector<uint32_t> selectedPoints; // in selection order
    std::vector<uint32_t> selectedPolygons;
    std::vector<uint32_t> deletedPoints;
    std::vector<uint32_t> deletedPolygons;
    std::vector<uint32_t> backgroundPoints;
    std::vector<uint32_t> backgroundPolygons;
    // Empty: one layer holding everything. Else they cover every point and polygon in order.
    std::vector<Layer> layers;
    // Empty: every polygon is a FACE. Else one type ID per polygon.
    std::vector<uint32_t> polygonTypes;
    // Empty: no surfaces known. Else one name per polygon (LWO2 SURF tag, OBJ material; "" none).
    PolygonNames polygonSurfaces;
    std::vector<PolygonGroup> groups;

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
