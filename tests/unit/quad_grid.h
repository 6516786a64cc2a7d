// A grid of w by h quads for tests of large files: every point with a shared value, every tenth
// quad with values of its own at its corners. `relief` lifts the points off the plane in steps
// of five heights (0: flat).
#pragma once

#include <cstdint>
#include <utility>

#include "hostsim/mesh.h"

namespace testfiles {

inline hostsim::Mesh QuadGrid(uint32_t w, uint32_t h, double relief = 0.0) {
    hostsim::Mesh mesh;
    hostsim::UVMap map;
    map.name = "Texture";
    for (uint32_t j = 0; j <= h; ++j)
        for (uint32_t i = 0; i <= w; ++i) {
            map.points.Set(uint32_t(mesh.points.size()), {float(i) / float(w), float(j) / float(h)});
            mesh.points.push_back({0.5 * i, 0.25 * j, relief * ((i + j) % 5)});
        }
    for (uint32_t j = 0; j < h; ++j)
        for (uint32_t i = 0; i < w; ++i) {
            const uint32_t a = j * (w + 1) + i, polygon = uint32_t(mesh.polygons.size());
            mesh.polygons.push_back({a, a + 1, a + w + 2, a + w + 1});
            if (polygon % 10 == 0)
                for (uint32_t p : mesh.polygons.back()) map.corners[{polygon, p}] = {0.75f, float(p % 7) / 7.0f};
        }
    mesh.maps.push_back(std::move(map));
    mesh.currentMap = "Texture";
    return mesh;
}

} // namespace testfiles
