// What a mesh file must keep through a write and a read: the points, the polygons and every UV
// value, compared bit for bit (a value that is not a number must come back the same).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostsim/mesh.h"

namespace fuzzmesh {

inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool SameUV(const hostsim::UV &a, const hostsim::UV &b) {
    return SameBits(a.u, b.u) && SameBits(a.v, b.v);
}

// The first difference, or null.
inline const char *GeometryAndUVDiffer(const hostsim::Mesh &a, const hostsim::Mesh &b) {
    if (a.points.size() != b.points.size()) return "point count";
    for (size_t i = 0; i < a.points.size(); ++i)
        if (std::memcmp(&a.points[i], &b.points[i], sizeof a.points[i]) != 0)
            return "a point position";
    if (a.polygons != b.polygons) return "the polygons";
    for (const hostsim::UVMap &m : a.maps) {
        const hostsim::UVMap *other = b.FindMap(m.name);
        bool empty = m.corners.empty();
        for (const auto &value : m.points) empty = empty && !value;
        if (other == nullptr) {
            if (empty) continue; // a map without a value has nothing to write
            return "a texture map";
        }
        if (other->points.size() != m.points.size()) return "a map's point count";
        for (size_t i = 0; i < m.points.size(); ++i) {
            const auto &x = m.points[i];
            const auto &y = other->points[i];
            if (x.has_value() != y.has_value() || (x && !SameUV(*x, *y)))
                return "a shared UV value";
        }
        if (other->corners.size() != m.corners.size()) return "the per-polygon values";
        for (const auto &[key, uv] : m.corners) {
            auto it = other->corners.find(key);
            if (it == other->corners.end() || !SameUV(uv, it->second)) return "a per-polygon value";
        }
    }
    return nullptr;
}

[[noreturn]] inline void Finding(const char *target, const char *what) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

} // namespace fuzzmesh
