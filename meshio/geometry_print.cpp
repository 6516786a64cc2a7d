/*
 * Hashes a mesh's counts, coordinates and corner indices in a fixed order into two 64-bit lanes,
 * so that a mesh is compared by hashing it again and matching both lanes.
 */
#include "geometry_print.h"

#include <cmath>
#include <cstring>

namespace meshio {

namespace {

uint64_t Mix(uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// Two independent running hashes of the words fed in order.
struct Lanes {
    uint64_t a = 0x243F6A8885A308D3ull, b = 0x13198A2E03707344ull;
    void Add(uint64_t word) {
        a = Mix(a ^ word) + 0x9E3779B97F4A7C15ull;
        b = Mix(b + (word ^ 0xA4093822299F31D0ull)) ^ (b >> 17);
    }
};

} // namespace

GeometryPrint PrintGeometry(const hostsim::Mesh &mesh) {
    GeometryPrint print;
    Lanes lanes;
    lanes.Add(mesh.points.size());
    for (const auto &point : mesh.points)
        for (double x : point) {
            // Hashing goes on after a NaN; the cleared flag alone makes SameGeometry refuse.
            if (std::isnan(x)) print.comparable = false;
            const double number = x == 0 ? 0.0 : x; // -0 as +0
            uint64_t bits;
            std::memcpy(&bits, &number, sizeof bits);
            lanes.Add(bits);
        }
    lanes.Add(mesh.polygons.size());
    for (std::span<const uint32_t> polygon : mesh.polygons) {
        // The size keeps different splits apart: corners 0 to 3 as 3 + 1 feed other words than as
        // 2 + 2.
        lanes.Add(polygon.size());
        size_t i = 0;
        // Two corners share a word: 5, 6, 7 feeds 5 << 32 | 6, then 7.
        for (; i + 1 < polygon.size(); i += 2) lanes.Add(uint64_t(polygon[i]) << 32 | polygon[i + 1]);
        if (i < polygon.size()) lanes.Add(polygon[i]);
    }
    print.lanes[0] = lanes.a;
    print.lanes[1] = lanes.b;
    return print;
}

bool SameGeometry(const GeometryPrint &print, const hostsim::Mesh &mesh) {
    if (!print.comparable) return false;
    const GeometryPrint now = PrintGeometry(mesh);
    return now.comparable && now.lanes[0] == print.lanes[0] && now.lanes[1] == print.lanes[1];
}

} // namespace meshio
