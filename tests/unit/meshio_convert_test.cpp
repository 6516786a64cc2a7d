// Conversions between LWO2 and OBJ: which OBJ objects become layers and which stay parts, the o
// lines LWO2 layers give, the SURF chunks that name the surfaces, and Z = 0 kept as "0".
#include <gtest/gtest.h>

#include "lwo2_fixture.h"
#include "meshio/meshfile.h"

namespace {

using namespace lwo2test;
using Runs = std::vector<hostsim::PolygonRun>;

meshio::MeshFile Read(const std::string &name, meshio::Format format, const Bytes &bytes) {
    meshio::MeshFile file;
    meshio::Problem problem;
    EXPECT_TRUE(meshio::ReadMeshBytes(name, format, bytes, file, problem)) << problem.Text();
    return file;
}

meshio::MeshFile Convert(const meshio::MeshFile &file, meshio::Format format) {
    Bytes out;
    meshio::Problem problem;
    EXPECT_TRUE(meshio::EncodeMeshFile(file, format, out, problem)) << problem.Text();
    return Read(format == meshio::Format::kObj ? "out.obj" : "out.lwo", format, out);
}

std::string ObjText(const meshio::MeshFile &file) {
    Bytes out;
    meshio::Problem problem;
    EXPECT_TRUE(meshio::EncodeMeshFile(file, meshio::Format::kObj, out, problem)) << problem.Text();
    return std::string(out.begin(), out.end());
}

Bytes Text(const std::string &text) { return Bytes(text.begin(), text.end()); }

TEST(MeshConvert, ObjObjectsBecomeLayersWhenTheirPointsFollowOneAnother) {
    struct Case {
        const char *what;
        const char *obj;
        std::vector<std::pair<std::string, std::pair<uint32_t, uint32_t>>> layers; // name, (points, polygons)
        std::vector<std::pair<std::string, Runs>> parts;
    } cases[] = {
        {"each object's points before its faces; faces before the first o make a layer",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\no A\nv 2 0 0\nv 3 0 0\nv 2 1 0\nf 4 5 6\nf 6 5 4\n"
         "o B\nv 4 0 0\nv 5 0 0\nv 4 1 0\nv 9 9 9\nf 7 8 9\n",
         {{"", {3, 1}}, {"A", {3, 2}}, {"B", {4, 1}}},
         {}},
        {"an object using a point of an earlier one: one layer, the objects as parts",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\no A\nf 1 2 3\no B\nf 2 4 3\n",
         {{"", {4, 2}}},
         {{"A", {{0, 1}}}, {"B", {{1, 2}}}}},
        {"no object: one layer", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng G\nf 1 2 3\n", {{"", {3, 1}}}, {{"G", {{0, 1}}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const meshio::MeshFile obj = Read("in.obj", meshio::Format::kObj, Text(c.obj));
        const meshio::MeshFile lwo = Convert(obj, meshio::Format::kLwo2);
        std::vector<std::pair<std::string, std::pair<uint32_t, uint32_t>>> layers;
        for (const hostsim::Layer &layer : lwo.mesh.layers)
            layers.push_back({layer.name, {layer.pointCount, layer.polygonCount}});
        EXPECT_EQ(layers, c.layers);
        std::vector<std::pair<std::string, Runs>> parts;
        for (const hostsim::PolygonGroup &group : lwo.mesh.groups) parts.push_back({group.name, group.runs});
        EXPECT_EQ(parts, c.parts);
        EXPECT_EQ(lwo.mesh.points.size(), obj.mesh.points.size());
        // And back: the same faces in the same order and corner order.
        EXPECT_EQ(Convert(lwo, meshio::Format::kObj).mesh.polygons, obj.mesh.polygons);
    }
}

// Two layers, the second unnamed and numbered 3 in the file, with a surface and a part.
Bytes TwoLayers(const std::string &firstName) {
    File f;
    f.Chunk("TAGS", Data().S0("Skin").S0("Arm"));
    f.Chunk("LAYR", Layer(0, firstName));
    f.Chunk("PNTS", Points({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}));
    f.Chunk("POLS", Polygons("FACE", {{0, 1, 2}}));
    f.Chunk("PTAG", Data().Id("SURF").U2(0).U2(0));
    f.Chunk("PTAG", Data().Id("PART").U2(0).U2(1));
    f.Chunk("LAYR", Layer(3, ""));
    f.Chunk("PNTS", Points({{2, 0, 0}, {3, 0, 0}, {2, 1, 0}}));
    f.Chunk("POLS", Polygons("FACE", {{0, 1, 2}}));
    f.Chunk("PTAG", Data().Id("SURF").U2(0).U2(0));
    f.Chunk("PTAG", Data().Id("PART").U2(0).U2(1));
    return f.Form();
}

// Layers give o lines (an unnamed one Modeler's name for it), and the group and material are
// given again after each; a lone unnamed layer gives none. Z = 0 stays "0", never "-0".
TEST(MeshConvert, LayersBecomeObjectsWithTheirGroupAndMaterial) {
    EXPECT_EQ(ObjText(Read("in.lwo", meshio::Format::kLwo2, TwoLayers("base"))),
              "v 0 0 -1\nv 1 0 0\nv 0 1 0\nv 2 0 0\nv 3 0 0\nv 2 1 0\n"
              "o base\ng Arm\nusemtl Skin\nf 3 2 1\no Layer 4\ng Arm\nusemtl Skin\nf 6 5 4\n");
    File lone;
    lone.Chunk("LAYR", Layer(0, ""));
    lone.Chunk("PNTS", Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    lone.Chunk("POLS", Polygons("FACE", {{0, 1, 2}}));
    EXPECT_EQ(ObjText(Read("in.lwo", meshio::Format::kLwo2, lone.Form())), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 3 2 1\n");
}

// A new LWO2 file names each surface in a SURF chunk (readers otherwise fall back to a default
// surface), and only the surfaces, not the parts.
TEST(MeshConvert, FreshLwo2NamesItsSurfacesInSurfChunks) {
    const meshio::MeshFile obj = Read(
        "in.obj", meshio::Format::kObj,
        Text("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nusemtl red\ng part\nf 1 2 3\nusemtl blue\nf 3 2 1\n"));
    Bytes out;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::EncodeMeshFile(obj, meshio::Format::kLwo2, out, problem)) << problem.Text();
    meshio::MeshFile lwo = Read("out.lwo", meshio::Format::kLwo2, out);
    std::vector<std::string> surfaces;
    for (const meshio::LwoChunk &chunk : lwo.lwo->chunks)
        if (chunk.id == meshio::lwo2::kSurf)
            surfaces.emplace_back(reinterpret_cast<const char *>(&out[chunk.offset + 8]));
    EXPECT_EQ(surfaces, (std::vector<std::string>{"Default", "red", "blue"}));
    EXPECT_EQ(lwo.mesh.polygonSurfaces.List(), (std::vector<std::string>{"Default", "red", "blue"}));
}

} // namespace
