// Small mesh files whose cost multiplies where a reader or writer holds one thing per pair of
// others: many empty texture maps beside many points, many maps beside many bare layers, one
// OBJ group line of many names before many faces. The memory tests bound what they cost and
// the benchmarks time them, on the same bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/unit/lwo2_fixture.h"

namespace costly {

// One layer of `points` points; "Texture" gives every point a value, then `emptyMaps` maps
// with no value at all.
inline lwo2test::Bytes EmptyMapsFile(uint32_t emptyMaps, uint32_t points) {
    using namespace lwo2test;
    std::vector<std::array<float, 3>> positions;
    std::vector<UVEntry> values;
    for (uint32_t p = 0; p < points; ++p) {
        positions.push_back({float(p), 0, 0});
        values.push_back({p, 0, float(p % 100) / 100.0f, 0.5f});
    }
    File f;
    f.Chunk("LAYR", Layer(0, "")).Chunk("PNTS", Points(positions)).Chunk("VMAP", UVMap("Texture", values, false));
    for (uint32_t m = 0; m < emptyMaps; ++m) f.Chunk("VMAP", UVMap("E" + std::to_string(m), {}, false));
    return f.Form();
}

// A first layer where each of `maps` maps gives one of its points a value, then `bareLayers`
// layers with nothing but their LAYR.
inline lwo2test::Bytes BareLayersFile(uint32_t bareLayers, uint32_t maps) {
    using namespace lwo2test;
    std::vector<std::array<float, 3>> positions;
    for (uint32_t p = 0; p < maps; ++p) positions.push_back({float(p), 1, 0});
    File f;
    f.Chunk("LAYR", Layer(0, "")).Chunk("PNTS", Points(positions));
    for (uint32_t m = 0; m < maps; ++m)
        f.Chunk("VMAP", UVMap(m == 0 ? "Texture" : "M" + std::to_string(m), {{m, 0, 0.25f, 0.75f}}, false));
    for (uint32_t l = 1; l <= bareLayers; ++l) f.Chunk("LAYR", Layer(uint16_t(l), ""));
    return f.Form();
}

// One "g" line naming `names` groups, then `faces` triangles over three points.
inline std::vector<uint8_t> ManyGroupsFile(size_t names, size_t faces) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\ng";
    for (size_t n = 0; n < names; ++n) text += " g" + std::to_string(n);
    text += "\n";
    for (size_t f = 0; f < faces; ++f) text += "f 1/1 2/1 3/1\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace costly
