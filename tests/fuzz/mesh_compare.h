// What a mesh file must keep through a write and a read: the points, the polygons and every UV
// value, compared bit for bit (a value that is not a number must come back the same).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostsim/mesh.h"

namespace fuzzmesh {

inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
inline bool SameUV(const hostsim::UV &a, const hostsim::UV &b) { return SameBits(a.u, b.u) && SameBits(a.v, b.v); }

// The first difference, or null.
inline const char *GeometryAndUVDiffer(const hostsim::Mesh &a, const hostsim::Mesh &b) {
    if (a.points.size() != b.points.size()) return "point count";
    for (size_t i = 0; i < a.points.size(); ++i)
        if (std::memcmp(&a.points[i], &b.points[i], sizeof a.points[i]) != 0) return "a point position";
    if (a.polygons != b.polygons) return "the polygons";
    for (const hostsim::UVMap &m : a.maps) {
        const hostsim::UVMap *other = b.FindMap(m.name);
        const bool empty = m.corners.empty() && m.points.Empty();
        if (other == nullptr) {
            if (empty) continue; // a map without a value has nothing to write
            return "a texture map";
        }
        if (other->points.Size() != m.points.Size()) return "a map's count of shared values";
        bool same = true;
        m.points.ForEach([&](uint32_t p, const hostsim::UV &uv) {
            const hostsim::UV *y = other->points.Find(p);
            same = same && y != nullptr && SameUV(uv, *y);
        });
        if (!same) return "a shared UV value";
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
