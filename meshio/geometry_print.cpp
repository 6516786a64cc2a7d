#include "geometry_print.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "meshio/threads.h"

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

// The points and the polygons are printed in blocks of a fixed size, each its own lanes, which
// are then fed in order into the whole's: the print is the same however many threads print the
// blocks (threads.h).
constexpr size_t kBlock = size_t(1) << 16;

GeometryPrint PrintGeometry(const hostsim::Mesh &mesh) {
    const size_t pointBlocks = (mesh.points.size() + kBlock - 1) / kBlock;
    const size_t polygonBlocks = (mesh.polygons.size() + kBlock - 1) / kBlock;
    std::vector<Lanes> blocks(pointBlocks + polygonBlocks);
    std::vector<char> comparable(blocks.size(), 1);
    auto printBlock = [&](size_t k) {
        // Kept in registers: the block's own lanes, stored once it is printed.
        Lanes lanes;
        bool numbers = true;
        if (k < pointBlocks) {
            const size_t end = std::min(mesh.points.size(), (k + 1) * kBlock);
            for (size_t p = k * kBlock; p < end; ++p)
                for (double x : mesh.points[p]) {
                    if (std::isnan(x)) numbers = false;
                    const double number = x == 0 ? 0.0 : x; // -0 as +0
                    uint64_t bits;
                    std::memcpy(&bits, &number, sizeof bits);
                    lanes.Add(bits);
                }
            blocks[k] = lanes;
            comparable[k] = numbers;
            return;
        }
        const size_t first = (k - pointBlocks) * kBlock, end = std::min(mesh.polygons.size(), first + kBlock);
        for (size_t f = first; f < end; ++f) {
            const std::span<const uint32_t> polygon = mesh.polygons[f];
            lanes.Add(polygon.size());
            size_t i = 0;
            for (; i + 1 < polygon.size(); i += 2) lanes.Add(uint64_t(polygon[i]) << 32 | polygon[i + 1]);
            if (i < polygon.size()) lanes.Add(polygon[i]);
        }
        blocks[k] = lanes;
    };
    // A small mesh's few blocks are printed here: a thread would cost more than it saves.
    if (blocks.size() < 4)
        for (size_t k = 0; k < blocks.size(); ++k) printBlock(k);
    else
        RunParts(blocks.size(), printBlock);
    GeometryPrint print;
    Lanes lanes;
    lanes.Add(mesh.points.size());
    lanes.Add(mesh.polygons.size());
    for (size_t k = 0; k < blocks.size(); ++k) {
        if (!comparable[k]) print.comparable = false;
        lanes.Add(blocks[k].a);
        lanes.Add(blocks[k].b);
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
