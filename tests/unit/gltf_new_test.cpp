// New glTF files written for any mesh: what the JSON holds, what our reader, assimp and the
// Khronos validator find in them, how maps become TEXCOORD_n sets, how polygons become
// triangles, and what is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include <nlohmann/json.hpp>

#include "assimp_faces.h"
#include "gltf_validate.h"
#include "meshio/gltf.h"
#include "meshio/meshfile.h"
#include "meshio/path_text.h"
#include "orbhost_process.h"
#include "temp_folder.h"

namespace {

using hostsim::UV;
using Json = nlohmann::json;
using Bytes = std::vector<uint8_t>;

// Two layers in LightWave's space. "body": two quads of surface "red" side by side (points
// 1 and 2 shared) and a triangle of "blue" over them; the other, unnamed: a triangle without a
// surface, a line, a lone point and a point no polygon uses. TEXCOORD_0 gives point 1 its own
// value in the second quad (a seam: two vertices for it); "UV" is listed first but takes set 1.
hostsim::Mesh TwoLayers() {
    hostsim::Mesh mesh;
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0},
                   {1, 2, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {5, 5, 5}};
    mesh.polygons = {{0, 1, 2, 3}, {1, 4, 5, 2}, {3, 2, 6}, {7, 8, 9}, {7, 8}, {9}};
    mesh.polygonSurfaces = {"red", "red", "blue", "", "", ""};
    hostsim::Layer body;
    body.name = "body";
    body.pointCount = 7;
    body.polygonCount = 3;
    hostsim::Layer other;
    other.number = 1;
    other.firstPoint = 7;
    other.pointCount = 4;
    other.firstPolygon = 3;
    other.polygonCount = 3;
    mesh.layers = {body, other};
    hostsim::UVMap uv{"UV", {}, {}}, texcoord{"TEXCOORD_0", {}, {}};
    for (uint32_t p = 0; p < mesh.points.size(); ++p) {
        uv.points.Set(p, {0.5f, 0.0625f * float(p)});
        texcoord.points.Set(p, {0.125f * float(p % 8), 0.25f + 0.0625f * float(p)});
    }
    texcoord.corners.insert_or_assign({1, 1}, {0.875f, 0.5f});
    mesh.maps = {uv, texcoord};
    return mesh;
}

// The JSON of a .glb or .gltf.
Json JsonOf(const Bytes &bytes) {
    if (bytes.size() >= 20 && std::memcmp(bytes.data(), "glTF", 4) == 0) {
        const uint32_t length = uint32_t(bytes[12]) | uint32_t(bytes[13]) << 8 | uint32_t(bytes[14]) << 16 |
                                uint32_t(bytes[15]) << 24;
        return Json::parse(bytes.begin() + 20, bytes.begin() + 20 + length);
    }
    return Json::parse(bytes.begin(), bytes.end());
}

class GltfNewTest : public testfiles::TempFolderTest {
protected:
    GltfNewTest() : TempFolderTest("gltf-new") {}
    std::string In(const std::string &name) const { return meshio::TextOf(folder_ / meshio::PathOf(name)); }
    void Put(const std::string &name, const Bytes &bytes) const {
        std::ofstream out(folder_ / meshio::PathOf(name), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
};

// The file holds a mesh and a node per layer with faces, named as the layer, a primitive per
// surface with its material, the sets in their order, a vertex per point and values (7 for the
// red quads: point 1 twice); what it leaves out is noted. Our reader reads back every triangle
// with its positions, facing, values and surface; assimp sees the same; the validator finds
// no error. A LightWave mesh is converted to glTF's space, a mesh in OBJ's kept.
TEST_F(GltfNewTest, WritesLayersSurfacesSetsAndSplitVertices) {
    struct Case {
        const char *name;
        bool binary;
        meshio::Handedness handedness;
    };
    const Case cases[] = {{"two.glb", true, meshio::Handedness::kConvert},
                          {"two.gltf", false, meshio::Handedness::kKeep}};
    const hostsim::Mesh mesh = TwoLayers();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes bytes;
        meshio::Problem problem;
        std::vector<std::string> notes;
        ASSERT_TRUE(meshio::WriteGltfFresh(mesh, c.binary, bytes, problem, c.handedness, &notes)) << problem.Text();
        EXPECT_EQ(notes, (std::vector<std::string>{
                             "left out of the glTF file: 2 polygons of fewer than 3 corners (points, lines)",
                             "left out of the glTF file: 1 point that no face uses"}));
        const Json doc = JsonOf(bytes);
        EXPECT_EQ(doc["asset"], (Json{{"version", "2.0"}, {"generator", "orbhost"}}));
        EXPECT_EQ(doc["scenes"], Json::parse(R"([{"nodes": [0, 1]}])"));
        EXPECT_EQ(doc["nodes"], Json::parse(R"([{"name": "body", "mesh": 0}, {"mesh": 1}])"));
        EXPECT_EQ(doc["materials"], Json::parse(R"([{"name": "red"}, {"name": "blue"}])"));
        ASSERT_EQ(doc["meshes"].size(), 2u);
        EXPECT_EQ(doc["meshes"][0]["name"], "body");
        EXPECT_FALSE(doc["meshes"][1].contains("name"));
        const Json &red = doc["meshes"][0]["primitives"][0];
        EXPECT_EQ(red["material"], 0);
        EXPECT_EQ(doc["meshes"][0]["primitives"][1]["material"], 1);
        EXPECT_FALSE(doc["meshes"][1]["primitives"][0].contains("material"));
        std::vector<std::string> attributes;
        for (const auto &[key, value] : red["attributes"].items()) attributes.push_back(key);
        EXPECT_EQ(attributes, (std::vector<std::string>{"POSITION", "TEXCOORD_0", "TEXCOORD_1"}));
        const Json &position = doc["accessors"][red["attributes"]["POSITION"].get<size_t>()];
        EXPECT_EQ(position["count"], 7);
        EXPECT_EQ(position["min"], Json::parse("[0, 0, 0]"));
        EXPECT_EQ(position["max"], Json::parse("[2, 1, 0]"));
        EXPECT_EQ(doc["accessors"][red["indices"].get<size_t>()]["count"], 12);
        EXPECT_EQ(doc["buffers"][0].contains("uri"), !c.binary);

        Put(c.name, bytes);
        testfiles::ExpectValidGltf({In(c.name)}, Path(""));
        meshio::MeshFile back;
        ASSERT_TRUE(meshio::ReadMeshFile(In(c.name), back, problem)) << problem.Text();
        ASSERT_EQ(back.mesh.layers.size(), 2u);
        EXPECT_EQ(back.mesh.layers[0].name, "body");
        EXPECT_EQ(back.mesh.layers[1].name, "");
        ASSERT_EQ(back.mesh.maps.size(), 2u);
        const bool converted = c.handedness == meshio::Handedness::kConvert;
        for (size_t set = 0; set < 2; ++set) {
            SCOPED_TRACE(set);
            const hostsim::UVMap &source = mesh.maps[1 - set];
            EXPECT_EQ(back.mesh.maps[set].name, "TEXCOORD_" + std::to_string(set));
            EXPECT_EQ(
                assimpcheck::Difference(assimpcheck::TriangleFaces(back.mesh, false, &back.mesh.maps[set], "", false),
                                        assimpcheck::TriangleFaces(mesh, converted, &source, "")),
                "");
        }
#ifdef ORB_HAVE_ASSIMP
        const assimpcheck::Seen seen = assimpcheck::LookAtFile(In(c.name));
        ASSERT_EQ(seen.error, "");
        EXPECT_EQ(seen.uvChannels, 2u);
        EXPECT_EQ(assimpcheck::Difference(seen.faces, assimpcheck::TriangleFaces(mesh, converted, &mesh.maps[1], "")),
                  "");
        EXPECT_EQ(seen.nodeFaces.at("body"), 5u);
#endif
    }
}

// orbhost converts among the three formats, each way, with `convert -o` and with a run's
// --output-format: every glTF file written passes the validator, and every file written from
// glTF, or into it, shows assimp the source's triangles with their positions, facing, values
// and materials. A glTF file's sets come back from LWO2 as the same TEXCOORD_n, and OBJ's
// objects become meshes named as them.
TEST_F(GltfNewTest, OrbhostConvertsAmongTheThreeFormats) {
    hostsim::Mesh mesh = TwoLayers();
    mesh.maps.erase(mesh.maps.begin()); // the one map every format carries
    Bytes bytes;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::WriteLwo2Fresh(mesh, bytes, problem)) << problem.Text();
    Put("m.lwo", bytes);
    ASSERT_TRUE(meshio::WriteGltfFresh(TwoLayers(), true, bytes, problem)) << problem.Text();
    Put("two.glb", bytes);
    auto orbhost = [&](std::vector<std::string> args) {
        if (args[0] == "run") args.insert(args.end(), {"--module", ORB_MODULE_PATH});
        return testfiles::RunProgram(ORB_HOST_PATH, args, Path(""));
    };
    const std::vector<std::pair<const char *, const char *>> steps = {
        {"m.lwo", "a.glb"}, {"a.glb", "b.gltf"}, {"b.gltf", "c.lwo"},    {"a.glb", "d.obj"},
        {"d.obj", "e.glb"}, {"c.lwo", "f.gltf"}, {"two.glb", "two.lwo"}, {"two.lwo", "again.glb"}};
    for (const auto &[from, to] : steps) {
        const testfiles::ProcessOutcome o = orbhost({"convert", In(from), "-o", In(to)});
        EXPECT_EQ(o.status, 0) << from << " to " << to << ": " << o.err;
    }
    // A run's outputs in another format: the values it leaves as they were.
    const testfiles::ProcessOutcome run = orbhost({"run", "RoundUVValue", In("m.lwo"), "--points", "all",
                                                   "--resolution", "64", "--output-dir", In("out"), "--output-format",
                                                   "gltf"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("left out of the glTF file: 2 polygons of fewer than 3 corners"), std::string::npos)
        << run.err;
    auto read = [&](const std::string &name) {
        meshio::MeshFile file;
        EXPECT_TRUE(meshio::ReadMeshFile(In(name), file, problem)) << problem.Text();
        return file;
    };
    const std::vector<std::string> gltf = {"a.glb", "b.gltf", "e.glb", "f.gltf", "out/m.gltf", "again.glb"};
    std::vector<std::string> paths;
    for (const std::string &name : gltf) paths.push_back(In(name));
    testfiles::ExpectValidGltf(paths, Path(""));
    EXPECT_EQ(read("out/m.gltf").mesh.polygons, read("f.gltf").mesh.polygons);

    std::vector<assimpcheck::Face> wanted = assimpcheck::TriangleFaces(mesh, true, &mesh.maps[0], "");
    for (const std::string name : {"a.glb", "b.gltf", "c.lwo", "d.obj", "e.glb", "f.gltf", "out/m.gltf"}) {
        SCOPED_TRACE(name);
        const meshio::MeshFile file = read(name);
        ASSERT_FALSE(file.mesh.maps.empty());
        EXPECT_EQ(file.mesh.maps[0].name, file.format == meshio::Format::kObj ? "Texture" : "TEXCOORD_0");
        std::vector<assimpcheck::Face> ours = assimpcheck::TriangleFaces(
            file.mesh, file.format == meshio::Format::kLwo2, &file.mesh.maps[0], "", false);
        for (assimpcheck::Face &face : ours)
            if (face.material == "Default") face.material = ""; // LWO2's name for no surface
        std::sort(ours.begin(), ours.end());
        EXPECT_EQ(assimpcheck::Difference(ours, wanted), "");
#ifdef ORB_HAVE_ASSIMP
        assimpcheck::Seen seen = assimpcheck::LookAtFile(In(name));
        ASSERT_EQ(seen.error, "");
        for (assimpcheck::Face &face : seen.faces)
            if (face.material == "Default" || face.material == "DefaultMaterial") face.material = "";
        std::sort(seen.faces.begin(), seen.faces.end());
        EXPECT_EQ(assimpcheck::Difference(seen.faces, wanted, file.format == meshio::Format::kObj ? 2 : 0), "");
#endif
    }
    std::vector<std::string> layers;
    for (const hostsim::Layer &layer : read("e.glb").mesh.layers) layers.push_back(layer.name);
    EXPECT_EQ(layers, (std::vector<std::string>{"body", "Layer 2"}));
    const meshio::MeshFile two = read("two.glb"), again = read("again.glb");
    ASSERT_EQ(again.mesh.maps.size(), 2u);
    for (size_t set = 0; set < 2; ++set)
        EXPECT_EQ(
            assimpcheck::Difference(assimpcheck::TriangleFaces(again.mesh, false, &again.mesh.maps[set], "", false),
                                    assimpcheck::TriangleFaces(two.mesh, false, &two.mesh.maps[set], "Default", false)),
            "")
            << set;
}

// Maps become TEXCOORD_0, TEXCOORD_1, ... without a gap: one named TEXCOORD_n keeps n when the
// numbers leave room for it, the others take the numbers left in the order of their names; a
// map without values is left out, and a corner without a value in a map shows (0, 0).
TEST(GltfNew, NumbersSetsByTheMapsNames) {
    struct Case {
        std::vector<std::string> maps; // in the mesh's order; "empty" has no values
        std::vector<std::string> sets; // the map each set holds
    };
    const Case cases[] = {
        {{"Texture", "TEXCOORD_0"}, {"TEXCOORD_0", "Texture"}},
        {{"b", "a", "c"}, {"a", "b", "c"}},
        {{"TEXCOORD_1", "TEXCOORD_0"}, {"TEXCOORD_0", "TEXCOORD_1"}},
        {{"x", "TEXCOORD_5"}, {"TEXCOORD_5", "x"}},
        {{"TEXCOORD_1", "y"}, {"y", "TEXCOORD_1"}},
        {{"empty", "TEXCOORD_01"}, {"TEXCOORD_01"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.maps[0] + "," + c.maps[1]);
        hostsim::Mesh mesh;
        mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh.polygons = {{0, 1, 2}};
        for (size_t m = 0; m < c.maps.size(); ++m) {
            mesh.maps.push_back({c.maps[m], {}, {}});
            if (c.maps[m] != "empty") mesh.maps.back().points.Set(0, {0.125f * float(m), 0.5f});
        }
        Bytes bytes;
        meshio::Problem problem;
        ASSERT_TRUE(meshio::WriteGltfFresh(mesh, true, bytes, problem)) << problem.Text();
        meshio::MeshFile back;
        ASSERT_TRUE(meshio::ReadMeshBytes("m.glb", meshio::Format::kGlb, bytes, back, problem)) << problem.Text();
        ASSERT_EQ(back.mesh.maps.size(), c.sets.size());
        for (size_t n = 0; n < c.sets.size(); ++n) {
            EXPECT_EQ(back.mesh.maps[n].name, "TEXCOORD_" + std::to_string(n));
            const hostsim::UVMap *source = mesh.FindMap(c.sets[n]);
            EXPECT_EQ(back.mesh.maps[n].points.Get(0), source->points.Get(0)) << n;
            EXPECT_EQ(back.mesh.maps[n].points.Get(1), (UV{0, 0})) << n; // no value: (0, 0)
        }
    }
}

// A polygon becomes triangles that face as it does and cover it, however it turns and in
// whichever plane it lies: a U (which a fan from its first corner would spill out of, either
// way round and in another plane), a star, and a convex hexagon (fanned).
TEST(GltfNew, TriangulatesPolygonsCoveringThem) {
    using Points = std::vector<std::array<double, 3>>;
    auto flat = [](const std::vector<std::array<double, 2>> &outline, int plane) {
        Points points;
        for (const auto &p : outline)
            points.push_back(plane == 2   ? std::array{p[0], p[1], 0.0}
                             : plane == 1 ? std::array{p[1], 3.0, p[0]}
                                          : std::array{-1.0, p[0], p[1]});
        return points;
    };
    const std::vector<std::array<double, 2>> u = {{0, 0}, {3, 0}, {3, 2}, {2, 2}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    std::vector<std::array<double, 2>> star, hexagon;
    for (int i = 0; i < 10; ++i) {
        const double angle = i * M_PI / 5, radius = i % 2 ? 1 : 3;
        star.push_back({radius * std::cos(angle), radius * std::sin(angle)});
        hexagon.push_back({std::cos(angle * 5 / 3), std::sin(angle * 5 / 3)});
    }
    hexagon.resize(6);
    const std::vector<std::array<double, 2>> reversed(u.rbegin(), u.rend());
    const struct {
        const char *name;
        Points points;
        bool fanCovers;
    } cases[] = {
        {"U", flat(u, 2), false},
        {"U reversed", flat(reversed, 2), false},
        {"U in XZ", flat(u, 1), false},
        {"star in YZ", flat(star, 0), false},
        {"hexagon", flat(hexagon, 2), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> polygon(c.points.size());
        for (uint32_t i = 0; i < polygon.size(); ++i) polygon[i] = i;
        auto cross = [&](uint32_t a, uint32_t b, uint32_t d) {
            const auto &p = c.points[a], &q = c.points[b], &r = c.points[d];
            const std::array<double, 3> e{q[0] - p[0], q[1] - p[1], q[2] - p[2]},
                f{r[0] - p[0], r[1] - p[1], r[2] - p[2]};
            return std::array{e[1] * f[2] - e[2] * f[1], e[2] * f[0] - e[0] * f[2], e[0] * f[1] - e[1] * f[0]};
        };
        std::array<double, 3> normal{};
        for (uint32_t i = 1; i + 1 < polygon.size(); ++i) {
            const auto n = cross(0, i, i + 1);
            for (int a = 0; a < 3; ++a) normal[a] += n[a];
        }
        const double area = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]) / 2;
        // A cover: every triangle faces as the polygon, and their areas add up to its own.
        auto covers = [&](const std::vector<std::array<uint32_t, 3>> &triangles) {
            double sum = 0;
            for (const auto &t : triangles) {
                const auto n = cross(t[0], t[1], t[2]);
                const double along = n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2];
                if (along <= 0) return false;
                sum += std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
            }
            return triangles.size() == polygon.size() - 2 && std::fabs(sum - area) < 1e-9;
        };
        std::vector<std::array<uint32_t, 3>> triangles, fan;
        meshio::TriangulatePolygon(c.points, polygon, triangles);
        for (uint32_t i = 1; i + 1 < polygon.size(); ++i) fan.push_back({0, i, i + 1});
        EXPECT_TRUE(covers(triangles));
        EXPECT_EQ(covers(fan), c.fanCovers); // the case shows what a fan would do
        if (c.fanCovers) {
            EXPECT_EQ(triangles, fan);
        }
    }
}

// glTF holds finite numbers only: a position or value that is not one (or a coordinate past a
// float's range) is refused before any byte is put, as are layers that skip polygons.
TEST(GltfNew, RefusesNonFiniteNumbersAndBrokenLayers) {
    const float nan = std::nanf(""), inf = INFINITY;
    const struct {
        const char *name;
        std::function<void(hostsim::Mesh &)> spoil;
        const char *message;
    } cases[] = {
        {"position", [&](hostsim::Mesh &m) { m.points[2][1] = nan; }, "point 2 has a coordinate that is not"},
        {"past a float", [](hostsim::Mesh &m) { m.points[0][0] = 1e39; }, "point 0 has a coordinate that is not"},
        {"shared value",
         [&](hostsim::Mesh &m) {
             m.maps[0].points.Set(3, {inf, 0});
         },
         "map \"UV\" gives point 3 in polygon 0 a non-finite value"},
        {"corner value",
         [&](hostsim::Mesh &m) {
             m.maps[1].corners.insert_or_assign({1, 1}, {0, nan});
         },
         "map \"TEXCOORD_0\" gives point 1 in polygon 1 a non-finite value"},
        {"layers", [](hostsim::Mesh &m) { m.layers[1].firstPolygon = 4; },
         "the mesh's layers do not cover its polygons in order"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        hostsim::Mesh mesh = TwoLayers();
        c.spoil(mesh);
        Bytes bytes;
        meshio::VectorSink sink(bytes);
        meshio::Problem problem;
        EXPECT_FALSE(meshio::WriteGltfFresh(mesh, true, sink, problem));
        EXPECT_NE(problem.message.find(c.message), std::string::npos) << problem.Text();
        EXPECT_EQ(sink.Size(), 0u);
    }
}

} // namespace
