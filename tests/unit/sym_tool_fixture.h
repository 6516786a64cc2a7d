// What the tool's unit tests share: the ids of its XPanel values and its smallest mesh with a
// seam.
#pragma once

#include <cstdint>

#include "hostsim/mesh.h"

namespace symtooltest {

constexpr uint32_t kAcceptId = 0x8001;
constexpr uint32_t kAxisValue = 0x8002;
constexpr uint32_t kCenterUValue = 0x8003;
constexpr uint32_t kCenterVValue = 0x8004;
constexpr int kViewAlongZ = 2;

// A quad whose point 0 has a value of its own (0.2, 0.7) that equals point 2's shared value,
// and a triangle sharing points 1 and 2; point 3's shared value is `third`.
inline hostsim::Mesh TwoPolygons(hostsim::UV third = {0.1f, 0.9f}) {
    hostsim::Mesh m;
    m.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    m.polygons = {{0, 1, 2, 3}, {1, 4, 2}};
    hostsim::UVMap map;
    map.name = "Texture";
    map.points = {hostsim::UV{0.1f, 0.1f}, hostsim::UV{0.9f, 0.1f}, hostsim::UV{0.2f, 0.7f}, third,
                  hostsim::UV{0.9f, 0.9f}};
    map.corners[{0, 0}] = hostsim::UV{0.2f, 0.7f};
    m.maps.push_back(map);
    m.currentMap = "Texture";
    return m;
}

} // namespace symtooltest
