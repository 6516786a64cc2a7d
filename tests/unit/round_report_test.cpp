/*
 * Checks the two counts of OffGridCorners on two triangles that share an edge: the corners in
 * scope, and those among them whose own value is off the grid. The cases vary only the selection,
 * the background and the grid.
 */
#include <gtest/gtest.h>

#include "runner/round_report.h"

namespace {

using hostsim::UV;

TEST(OffGridCorners, CountsTheSelectionsOwnValuesTheGridWouldMove) {
    hostsim::Mesh mesh;
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    mesh.polygons = {{0, 1, 2}, {1, 3, 2}};
    hostsim::UVMap map{"Texture", {}, {}};
    for (uint32_t p = 0; p < 4; ++p) map.points.Set(p, UV{0.1f, 0.1f}); // shared values are not counted
    map.corners[{0, 0}] = UV{3 / 64.f, 5 / 64.f};                       // on the borders at 64
    map.corners[{0, 1}] = UV{0.1f, 5 / 64.f};                           // U off
    map.corners[{1, 2}] = UV{3 / 64.f, 0.1f};                           // V off
    map.corners[{1, 3}] = UV{3.5f / 64, 5.5f / 64};                     // on the centres at 64
    mesh.maps.push_back(map);
    mesh.currentMap = "Texture";
    // Axis 0 tests U, 1 tests V and 2 both. On the borders at 64, corners {0, 1}, {1, 2} and {1,
    // 3} are off; axis 0 drops {1, 2}, whose U is 3/64. At 4096, 3/64 falls on 192 and 3.5/64 on
    // 224, both borders, so with centres all 4 are off. With polygon 1 in the background 3 corners
    // remain, and only {0, 1} is off.
    const struct {
        std::vector<uint32_t> points, background;
        int resolution;
        bool centres;
        int axis;
        size_t corners, off;
    } cases[] = {
        {{0, 1, 2, 3}, {}, 64, false, 2, 6, 3},  {{0, 1, 2, 3}, {}, 64, false, 0, 6, 2},
        {{0, 1, 2, 3}, {}, 64, false, 1, 6, 2},  {{0, 1, 2, 3}, {}, 64, true, 2, 6, 3},
        {{0, 1, 2, 3}, {}, 4096, true, 2, 6, 4}, {{0}, {}, 64, false, 2, 1, 0},
        {{0, 1, 2, 3}, {1}, 64, false, 2, 3, 1},
    };
    for (const auto &c : cases) {
        mesh.selectedPoints = c.points;
        mesh.backgroundPolygons = c.background;
        const orbhost::OffGridReport r = orbhost::OffGridCorners(mesh, c.resolution, c.centres, c.axis);
        EXPECT_EQ(r.corners, c.corners) << c.resolution << " " << c.centres << " " << c.axis;
        EXPECT_EQ(r.offGrid, c.off) << c.resolution << " " << c.centres << " " << c.axis;
        EXPECT_EQ(r.map, "Texture");
    }
}

} // namespace
