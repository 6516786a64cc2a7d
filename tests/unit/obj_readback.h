// Reading a written OBJ file again and comparing it with the mesh it was written from.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "meshio/obj.h"

namespace objtest {

// What each corner shows in the map an OBJ file gets: its polygon's value, else its point's.
inline std::vector<std::vector<std::optional<hostsim::UV>>> CornerValues(const hostsim::Mesh &mesh) {
    const hostsim::UVMap *map = meshio::ObjMapOf(mesh);
    std::vector<std::vector<std::optional<hostsim::UV>>> values;
    for (uint32_t f = 0; f < mesh.polygons.size(); ++f) {
        values.emplace_back();
        for (uint32_t p : mesh.polygons[f]) {
            std::optional<hostsim::UV> value;
            if (map) {
                auto it = map->corners.find({f, p});
                value = it != map->corners.end() ? it->second : map->points.Get(p);
            }
            values.back().push_back(value);
        }
    }
    return values;
}

// The file read again holds the mesh: its points, polygons, surfaces and groups, and at each
// corner the value the mesh shows there. A corner without a texture coordinate in the file
// shows its point's shared value when read; it may be bare only where that is the mesh's value
// or the mesh has none.
inline void ExpectReadsBackAs(const std::vector<uint8_t> &bytes, const hostsim::Mesh &mesh) {
    const std::string text(bytes.begin(), bytes.end());
    hostsim::Mesh again;
    meshio::ObjSource source;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::ReadObj("again.obj", bytes, again, source, problem)) << problem.Text() << "\n" << text;
    EXPECT_EQ(again.points, mesh.points);
    ASSERT_EQ(again.polygons, mesh.polygons);
    EXPECT_EQ(again.polygonSurfaces.List(), mesh.polygonSurfaces.List());
    ASSERT_EQ(again.groups.size(), mesh.groups.size());
    for (size_t g = 0; g < mesh.groups.size(); ++g) {
        EXPECT_EQ(again.groups[g].kind, mesh.groups[g].kind) << g;
        EXPECT_EQ(again.groups[g].name, mesh.groups[g].name) << g;
        EXPECT_EQ(again.groups[g].runs, mesh.groups[g].runs) << g;
    }
    const auto written = CornerValues(mesh), read = CornerValues(again);
    for (size_t f = 0; f < mesh.polygons.size(); ++f)
        for (size_t c = 0; c < mesh.polygons[f].size(); ++c) {
            const int64_t vt = source.FaceVt(f, c);
            if (vt >= 0) {
                ASSERT_EQ(std::optional(source.vtValues[size_t(vt)]), written[f][c]) << "face " << f << " corner " << c;
            } else if (written[f][c]) {
                ASSERT_EQ(read[f][c], written[f][c]) << "face " << f << " corner " << c;
            }
        }
}

} // namespace objtest
