#include "example_mesh.h"

namespace orbhost {

hostsim::Mesh ExampleMesh() {
    hostsim::Mesh mesh;
    hostsim::UVMap map{"Texture", {}, {}};
    for (int y = 0; y <= 2; ++y)
        for (int x = -2; x <= 2; ++x) {
            mesh.points.push_back({double(x), double(y), 0});
            // U across, V up; the right half is pushed a little off its mirror position.
            float u = 0.1f + 0.2f * float(x + 2) + (x > 0 ? 0.013f * float(y + 1) : 0.0f);
            float v = 0.1f + 0.4f * float(y);
            map.points.Set(uint32_t(mesh.points.size() - 1), hostsim::UV{u, v});
        }
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t a = uint32_t(x + 5 * y);
            mesh.polygons.push_back({a, a + 1, a + 6, a + 5});
            mesh.polygonSurfaces.push_back(x < 2 ? "Left" : "Right");
        }
    // The seam: the right half's corners on X = 0 sit apart from the left half's.
    for (uint32_t f : {2u, 6u})
        for (uint32_t p : mesh.polygons[f])
            if (mesh.points[p][0] == 0)
                map.corners[{f, p}] = hostsim::UV{map.points.Find(p)->u + 0.05f, map.points.Find(p)->v};
    mesh.maps.push_back(map);
    mesh.currentMap = "Texture";
    return mesh;
}

} // namespace orbhost
