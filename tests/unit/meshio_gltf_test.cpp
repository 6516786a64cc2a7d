#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#ifdef ORB_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#endif

#include "gltf_fixture.h"
#include "meshio/gltf.h"
#include "meshio/meshfile.h"
#include "meshio/output_plan.h"
#include "meshio/path_text.h"
#include "orbhost_process.h"
#include "runner/info.h"
#include "schema_check.h"
#include "temp_folder.h"

namespace {

using gltftest::Builder;
using gltftest::Bytes;
using gltftest::Json;
using hostsim::UV;

struct Read {
    hostsim::Mesh mesh;
    meshio::GltfSource source;
    meshio::Problem problem;
    bool ok = false;
};

Read ReadBytes(const Bytes &bytes, const meshio::GltfFileReader &files = nullptr) {
    Read r;
    r.ok = meshio::ReadGltf("m.gltf", bytes, files, r.mesh, r.source, r.problem);
    return r;
}

// A quad of two triangles split along a seam at point 0 (vertices 0 and 4 share its position),
// and a third triangle at vertex 4 that makes vertex 4's value the one most corners show.
Builder Seam(bool third) {
    Builder b;
    const size_t positions = b.Positions({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, -1, 1, 0});
    const size_t uv = b.Texcoords({0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0, 0.25f, 1});
    std::vector<uint16_t> indices = {0, 1, 2, 4, 2, 3};
    if (third) indices.insert(indices.end(), {4, 3, 5});
    const size_t index = b.Indices(indices);
    b.Mesh("quad", {{"attributes", {{"POSITION", positions}, {"TEXCOORD_0", uv}}}, {"indices", index}});
    return b;
}

TEST(GltfRead, WeldsAPrimitivesVerticesIntoPointsWithMajorityValues) {
    struct Case {
        const char *name;
        bool third;
        bool binary;
        UV shared; // point 0's
        UV own;    // the corner of point 0 in the polygon that shows the other value
        uint32_t ownPolygon;
    };
    // glTF's v is flipped: (0.5, 0) is (0.5, 1) in the mesh. A tie takes the first value shown.
    const Case cases[] = {
        {"tie, first shown", false, false, {0, 1}, {0.5f, 1}, 1},
        {"majority", true, true, {0.5f, 1}, {0, 1}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Builder b = Seam(c.third);
        const Read r = ReadBytes(c.binary ? b.Glb() : b.Gltf());
        ASSERT_TRUE(r.ok) << r.problem.Text();
        EXPECT_EQ(r.source.binary, c.binary);
        ASSERT_EQ(r.mesh.points.size(), 5u);
        const std::vector<std::vector<uint32_t>> polygons =
            c.third ? std::vector<std::vector<uint32_t>>{{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}
                    : std::vector<std::vector<uint32_t>>{{0, 1, 2}, {0, 2, 3}};
        EXPECT_EQ(r.mesh.polygons, polygons);
        ASSERT_EQ(r.mesh.maps.size(), 1u);
        const hostsim::UVMap &map = r.mesh.maps[0];
        EXPECT_EQ(map.name, "TEXCOORD_0");
        EXPECT_EQ(r.mesh.currentMap, "TEXCOORD_0");
        EXPECT_EQ(map.points.Get(0), c.shared);
        EXPECT_EQ(map.points.Get(1), (UV{1, 1}));
        EXPECT_EQ(map.points.Get(3), (UV{0, 0}));
        ASSERT_EQ(map.corners.size(), 1u);
        EXPECT_EQ(map.corners.at({c.ownPolygon, 0}), c.own);
        ASSERT_EQ(r.mesh.layers.size(), 1u);
        EXPECT_EQ(r.mesh.layers[0].name, "quad");
        EXPECT_EQ(r.mesh.layers[0].polygonCount, polygons.size());
    }
}

// Strips and fans become triangles facing as the glTF ones do; points and lines are left out
// and counted; a triangle that welding makes degenerate is left out too.
TEST(GltfRead, StripsFansAndPrimitivesLeftOut) {
    struct Case {
        int mode;
        std::vector<std::vector<uint32_t>> polygons;
        uint64_t degenerate;
    };
    // Five vertices on a row of a zigzag; vertex 4 at vertex 0's position.
    const Case cases[] = {
        {5, {{0, 1, 2}, {2, 1, 3}, {2, 3, 0}}, 0},
        {6, {{1, 2, 0}, {2, 3, 0}}, 1}, // the last (3, 4, 0) has point 0 twice
        {1, {}, 0},
        {0, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        Builder b;
        const size_t positions = b.Positions({0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0, 0, 0, 0});
        b.Mesh("m", {{"attributes", {{"POSITION", positions}}}, {"mode", c.mode}});
        const Read r = ReadBytes(b.Glb());
        ASSERT_TRUE(r.ok) << r.problem.Text();
        EXPECT_EQ(r.mesh.polygons, c.polygons);
        ASSERT_EQ(r.source.primitives.size(), 1u);
        EXPECT_EQ(r.source.primitives[0].mode, uint32_t(c.mode));
        EXPECT_EQ(r.source.primitives[0].triangles, c.polygons.size());
        EXPECT_EQ(r.source.primitives[0].degenerate, c.degenerate);
        EXPECT_TRUE(r.mesh.maps.empty());
    }
}

// KHR_mesh_quantization's normalized unsigned bytes and shorts, a sparse accessor over them
// and over an accessor without a buffer view, two sets in one primitive.
TEST(GltfRead, QuantizedAndSparseTexcoords) {
    Builder b;
    const size_t positions = b.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    const size_t set0 = b.Accessor(std::vector<uint16_t>{0, 65535, 65535, 65535, 0, 0}, gltftest::kUnsignedShort,
                                   "VEC2", 2, true);
    const size_t set1 = b.Accessor(std::vector<uint8_t>{0, 255, 51, 255, 0, 0}, gltftest::kUnsignedByte, "VEC2", 2,
                                   true);
    // Vertex 2 of set 1 replaced by (255, 255) through a sparse entry.
    const uint8_t sparseIndex[] = {2}, sparseValue[] = {255, 255};
    const size_t iview = b.View(sparseIndex, 1), vview = b.View(sparseValue, 2);
    b.doc["accessors"][set1]["sparse"] = {{"count", 1},
                                          {"indices", {{"bufferView", iview}, {"componentType", 5121}}},
                                          {"values", {{"bufferView", vview}}}};
    // Set 2: no data but a sparse float value at vertex 1.
    const float floatValue[] = {0.25f, 0.75f};
    const size_t fview = b.View(floatValue, sizeof floatValue);
    const uint8_t floatIndex[] = {1};
    const size_t fiview = b.View(floatIndex, 1);
    b.doc["accessors"].push_back({{"componentType", gltftest::kFloat},
                                  {"count", 3},
                                  {"type", "VEC2"},
                                  {"sparse",
                                   {{"count", 1},
                                    {"indices", {{"bufferView", fiview}, {"componentType", 5121}}},
                                    {"values", {{"bufferView", fview}}}}}});
    const size_t set2 = b.doc["accessors"].size() - 1;
    b.doc["extensionsUsed"] = {"KHR_mesh_quantization"};
    b.doc["extensionsRequired"] = {"KHR_mesh_quantization"};
    b.Mesh("m", {{"attributes",
                  {{"POSITION", positions}, {"TEXCOORD_1", set1}, {"TEXCOORD_0", set0}, {"TEXCOORD_2", set2}}}});
    const Read r = ReadBytes(b.Gltf());
    ASSERT_TRUE(r.ok) << r.problem.Text();
    ASSERT_EQ(r.mesh.maps.size(), 3u);
    const hostsim::UVMap &m0 = r.mesh.maps[0], &m1 = r.mesh.maps[1], &m2 = r.mesh.maps[2];
    EXPECT_EQ(m0.name, "TEXCOORD_0");
    EXPECT_EQ(m1.name, "TEXCOORD_1");
    EXPECT_EQ(m0.points.Get(0), (UV{0, 0}));
    EXPECT_EQ(m0.points.Get(1), (UV{1, 0}));
    EXPECT_EQ(m0.points.Get(2), (UV{0, 1}));
    EXPECT_EQ(m1.points.Get(0), (UV{0, 0}));
    EXPECT_EQ(m1.points.Get(1), (UV{0.2f, 0}));
    EXPECT_EQ(m1.points.Get(2), (UV{1, 0}));
    EXPECT_EQ(m2.points.Get(0), (UV{0, 1}));
    EXPECT_EQ(m2.points.Get(1), (UV{0.25f, 0.25f}));
    const auto &sets = r.source.primitives.at(0).texcoords;
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[0].encoding, meshio::GltfEncoding::kUnsignedShort);
    EXPECT_FALSE(sets[0].sparse);
    EXPECT_EQ(sets[1].encoding, meshio::GltfEncoding::kUnsignedByte);
    EXPECT_TRUE(sets[1].sparse);
    EXPECT_EQ(sets[2].encoding, meshio::GltfEncoding::kFloat);
}

// Each refusal names the file, the place (a JSON path or a byte) and what was expected, and
// leaves the mesh it was given as it was.
TEST(GltfRead, RefusesMalformedFiles) {
    struct Case {
        const char *name;
        std::function<Bytes(Builder &)> make;
        const char *place;
        const char *message; // a part of it
    };
    auto json = [](std::function<void(Json &)> change) {
        return [change](Builder &b) {
            Json doc = b.WithBuffer("data:application/octet-stream;base64," + gltftest::Base64(b.bin));
            change(doc);
            return Builder::Text(doc);
        };
    };
    const Case cases[] = {
        {"not JSON", [](Builder &) { return Bytes{'{', '"', 'a', '"', ':', ']'}; }, "byte 5", "expected JSON text"},
        {"version", json([](Json &d) { d["asset"]["version"] = "1.0"; }), "JSON /asset/version", "\"2.0\""},
        {"view past its buffer", json([](Json &d) { d["bufferViews"][0]["byteLength"] = 1000; }), "JSON /bufferViews/0",
         "run past the"},
        {"accessor past its view", json([](Json &d) { d["accessors"][0]["count"] = 7; }), "JSON /accessors/0",
         "7 elements from byte 0 run past"},
        {"count overflow", json([](Json &d) { d["accessors"][0]["count"] = uint64_t(1) << 62; }),
         "JSON /accessors/0/count", "expected a whole number"},
        {"offset overflow", json([](Json &d) { d["accessors"][0]["byteOffset"] = (uint64_t(1) << 53) - 4; }),
         "JSON /accessors/0", "run past"},
        {"indices past their view", json([](Json &d) { d["accessors"][2]["byteOffset"] = 2; }), "JSON /accessors/2",
         "run past"},
        {"index value",
         [](Builder &b) {
             std::vector<uint16_t> bad = {0, 1, 9, 0, 1, 2};
             const size_t i = b.Indices(bad);
             b.doc["meshes"][0]["primitives"][0]["indices"] = i;
             return b.Gltf();
         },
         "JSON /accessors/3", "element 2 is 9, past the primitive's 6 vertices"},
        {"reference past the array",
         json([](Json &d) { d["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 9; }),
         "JSON /meshes/0/primitives/0/attributes/POSITION", "index 9 is past the 3 accessors"},
        {"no POSITION", json([](Json &d) { d["meshes"][0]["primitives"][0]["attributes"].erase("POSITION"); }),
         "JSON /meshes/0/primitives/0/attributes", "expected a POSITION attribute"},
        {"signed texcoords", json([](Json &d) { d["accessors"][1]["componentType"] = 5122; }), "JSON /accessors/1",
         "normalized"},
        {"texcoord count", json([](Json &d) { d["accessors"][1]["count"] = 5; }),
         "JSON /meshes/0/primitives/0/attributes/TEXCOORD_0", "expected POSITION's 6"},
        {"compressed, not read", json([](Json &d) { d["extensionsRequired"] = {"KHR_meshopt_compression"}; }),
         "JSON /extensionsRequired/0", "which is not read; expected EXT_meshopt_compression"},
        {"sparse order", json([](Json &d) {
             d["bufferViews"].push_back({{"buffer", 0}, {"byteLength", 4}});
             d["accessors"][0]["sparse"] = {{"count", 2},
                                            {"indices", {{"bufferView", 3}, {"componentType", 5121}}},
                                            {"values", {{"bufferView", 0}}}};
         }),
         "JSON /accessors/0/sparse/indices", "index 1 is 0; expected above the one before"},
        {"no data, too many", json([](Json &d) {
             d["accessors"].push_back({{"componentType", 5126}, {"count", uint64_t(1) << 40}, {"type", "VEC2"}});
             d["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_1"] = 3;
         }),
         "JSON /accessors/3/count", "more than a file of this size may make"},
        {"base64", json([](Json &d) { d["buffers"][0]["uri"] = "data:application/octet-stream;base64,@@@@"; }),
         "JSON /buffers/0/uri", "not base64"},
        {"data URI short", json([](Json &d) { d["buffers"][0]["uri"] = "data:application/octet-stream;base64,AAAA"; }),
         "JSON /buffers/0/byteLength", "the data URI holds 3"},
        {"remote", json([](Json &d) { d["buffers"][0]["uri"] = "https://example.com/a.bin"; }), "JSON /buffers/0/uri",
         "beside this one"},
        {"GLB length",
         [](Builder &b) {
             Bytes glb = b.Glb();
             glb[8] += 4;
             return glb;
         },
         "byte 8", "the header gives a length of"},
        {"GLB chunk",
         [](Builder &b) {
             Bytes glb = b.Glb();
             glb[12] = 0xF0, glb[13] = 0xFF;
             return glb;
         },
         "byte 12", "runs past the file's end"},
        {"GLB BIN short",
         [](Builder &b) {
             Json doc = b.WithBuffer("");
             doc["buffers"][0]["byteLength"] = b.bin.size() + 8;
             return Builder::GlbOf(doc.dump(), b.bin);
         },
         "JSON /buffers/0/byteLength", "the BIN chunk holds"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Builder b = Seam(false);
        Read r;
        r.mesh.points = {{7, 7, 7}};
        r.ok = meshio::ReadGltf("bad.glb", c.make(b), nullptr, r.mesh, r.source, r.problem);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.problem.file, "bad.glb");
        EXPECT_EQ(r.problem.place, c.place) << r.problem.Text();
        EXPECT_NE(r.problem.message.find(c.message), std::string::npos) << r.problem.Text();
        EXPECT_EQ(r.mesh.points.size(), 1u);
    }
}

class GltfFileTest : public testfiles::TempFolderTest {
protected:
    GltfFileTest() : TempFolderTest("gltf") {}
    void Put(const std::string &name, const Bytes &bytes) {
        std::ofstream out(folder_ / meshio::PathOf(name), std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::string In(const std::string &name) const { return meshio::TextOf(folder_ / meshio::PathOf(name)); }
    // The Khronos validator finds no error in the file (when the build has it).
    void ExpectValid(const std::string &path) const {
#ifdef ORB_GLTF_VALIDATE
        const testfiles::ProcessOutcome outcome = testfiles::RunProgram(ORB_GLTF_NODE, {ORB_GLTF_VALIDATE, path},
                                                                        Path(""));
        EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
#else
        (void)path;
#endif
    }
};

// A .gltf whose buffer is a file beside it, both named in another script; the URI escapes the
// name as URIs do. Every material is a surface, each mesh a layer.
TEST_F(GltfFileTest, ReadsBuffersFromFilesBesideIt) {
    Builder b = Seam(false);
    b.doc["materials"] = {{{"name", "red"}}, Json::object()};
    b.doc["meshes"][0]["primitives"][0]["material"] = 1;
    const size_t positions = b.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    b.Mesh("second", {{"attributes", {{"POSITION", positions}}}, {"material", 0}});
    Put("данные é.bin", b.bin);
    Put("модель.gltf", b.GltfWithFile("%D0%B4%D0%B0%D0%BD%D0%BD%D1%8B%D0%B5%20%C3%A9.bin"));
    meshio::MeshFile file;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::ReadMeshFile(In("модель.gltf"), file, problem)) << problem.Text();
    EXPECT_EQ(file.format, meshio::Format::kGltf);
    ASSERT_EQ(file.mesh.layers.size(), 2u);
    EXPECT_EQ(file.mesh.layers[1].name, "second");
    EXPECT_EQ(file.mesh.layers[1].firstPoint, 5u);
    EXPECT_EQ(file.mesh.polygonSurfaces.List(), (std::vector<std::string>{"material_1", "material_1", "red"}));

    std::filesystem::remove(folder_ / meshio::PathOf("данные é.bin"));
    EXPECT_FALSE(meshio::ReadMeshFile(In("модель.gltf"), file, problem));
    EXPECT_NE(problem.file.find("данные é.bin"), std::string::npos) << problem.Text();

    // What a file may make counts the buffer files it reads: a small .gltf whose buffer file
    // holds more vertices than its own bytes would allow reads.
    Builder many;
    std::vector<float> xyz(3 * 70002);
    for (size_t i = 0; i < xyz.size(); ++i) xyz[i] = float(i);
    many.Mesh("many", {{"attributes", {{"POSITION", many.Positions(xyz)}}}});
    Put("many.bin", many.bin);
    Put("many.gltf", many.GltfWithFile("many.bin"));
    ASSERT_TRUE(meshio::ReadMeshFile(In("many.gltf"), file, problem)) << problem.Text();
    EXPECT_EQ(file.mesh.points.size(), 70002u);
}

// Converted to OBJ (the same space) a glTF file's numbers stay, to LWO2 they are mirrored in Z
// with the corners reversed.
TEST_F(GltfFileTest, ConvertsToObjAndLwo2) {
    Put("seam.glb", Seam(true).Glb());
    meshio::MeshFile file;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::ReadMeshFile(In("seam.glb"), file, problem)) << problem.Text();
    for (const char *name : {"out.obj", "out.lwo"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(meshio::WriteMeshFile(file, In(name), false, problem)) << problem.Text();
        meshio::MeshFile back;
        ASSERT_TRUE(meshio::ReadMeshFile(In(name), back, problem)) << problem.Text();
        ASSERT_EQ(back.mesh.points.size(), file.mesh.points.size());
        const bool lwo = back.format == meshio::Format::kLwo2;
        for (size_t p = 0; p < back.mesh.points.size(); ++p) {
            EXPECT_EQ(back.mesh.points[p][0], float(file.mesh.points[p][0]));
            EXPECT_EQ(back.mesh.points[p][2], lwo ? -float(file.mesh.points[p][2]) : float(file.mesh.points[p][2]));
        }
        ASSERT_EQ(back.mesh.polygons.size(), 3u);
        const std::vector<uint32_t> first(back.mesh.polygons[0].begin(), back.mesh.polygons[0].end());
        EXPECT_EQ(first, (lwo ? std::vector<uint32_t>{2, 1, 0} : std::vector<uint32_t>{0, 1, 2}));
        ASSERT_EQ(back.mesh.maps.size(), 1u);
        EXPECT_EQ(back.mesh.maps[0].points.Get(0), (UV{0.5f, 1}));
        EXPECT_EQ(back.mesh.maps[0].corners.size(), 1u);
    }
    // The other kind of glTF file is written anew, and reads back as the mesh it was made of.
    ASSERT_TRUE(meshio::WriteMeshFile(file, In("out.gltf"), false, problem)) << problem.Text();
    meshio::MeshFile again;
    ASSERT_TRUE(meshio::ReadMeshFile(In("out.gltf"), again, problem)) << problem.Text();
    EXPECT_EQ(again.mesh.points, file.mesh.points);
    EXPECT_EQ(again.mesh.polygons, file.mesh.polygons);
    ASSERT_EQ(again.mesh.maps.size(), 1u);
    EXPECT_EQ(again.mesh.maps[0].points, file.mesh.maps[0].points);
    EXPECT_EQ(again.mesh.maps[0].corners, file.mesh.maps[0].corners);
    ExpectValid(In("out.gltf"));
}

// Written back over itself, a glTF file changes only the bytes of the texture coordinates
// edited (in a data URI, the base64 of those bytes); an edit the file cannot hold where it is
// is refused with nothing written.
TEST_F(GltfFileTest, WritesBackOnlyTheEditedTexcoords) {
    struct Case {
        const char *name;
        bool binary;
        bool quantized; // TEXCOORD_0 as normalized unsigned shorts
        std::function<void(hostsim::Mesh &)> edit;
        int64_t vertex; // whose bytes change; -1 for none
        const char *refusal;
        std::function<void(Builder &)> change = nullptr; // of the file
    };
    const Case cases[] = {
        {"no change", true, false, [](hostsim::Mesh &) {}, -1, nullptr},
        {"no change, data URI", false, false, [](hostsim::Mesh &) {}, -1, nullptr},
        {"float", true, false,
         [](hostsim::Mesh &m) {
             m.maps[0].points.Set(1, {0.25f, 0.125f});
         },
         1, nullptr},
        {"short that fits", true, true,
         [](hostsim::Mesh &m) {
             m.maps[0].points.Set(1, {0.2f, 0.6f});
         },
         1, nullptr},
        {"a vertex split, data URI", false, false,
         [](hostsim::Mesh &m) {
             m.maps[0].corners.insert_or_assign({0, 2}, {0.5f, 0.5f});
         },
         -1, "into a .glb file only"},
        {"data URI changed", false, false,
         [](hostsim::Mesh &m) {
             m.maps[0].points.Set(1, {0.25f, 0.125f});
         },
         1, nullptr},
        {"geometry", true, false, [](hostsim::Mesh &m) { m.points[0][0] = 9; }, -1, "points or polygons changed"},
        {"texcoords over positions", true, false,
         [](hostsim::Mesh &m) {
             m.maps[0].points.Set(1, {0.25f, 0.125f});
         },
         -1, "shares bytes with another accessor", [](Builder &b) { b.doc["bufferViews"][1]["byteOffset"] = 44; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Builder b = Seam(true);
        if (c.quantized) {
            const size_t uv = b.Accessor(
                std::vector<uint16_t>{0, 0, 65535, 0, 65535, 65535, 0, 65535, 32768, 0, 16384, 65535},
                gltftest::kUnsignedShort, "VEC2", 2, true);
            b.doc["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"] = uv;
        }
        if (c.change) c.change(b);
        const std::string name = c.binary ? "m.glb" : "m.gltf";
        const Bytes before = c.binary ? b.Glb() : b.Gltf();
        Put(name, before);
        meshio::MeshFile file;
        meshio::Problem problem;
        ASSERT_TRUE(meshio::ReadMeshFile(In(name), file, problem)) << problem.Text();
        c.edit(file.mesh);
        const bool written = meshio::WriteMeshFile(file, In(name), true, problem);
        std::ifstream in(folder_ / name, std::ios::binary);
        const Bytes after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(after.size(), before.size());
        if (c.refusal) {
            EXPECT_FALSE(written);
            EXPECT_NE(problem.message.find(c.refusal), std::string::npos) << problem.Text();
            EXPECT_EQ(problem.file, In(name));
            EXPECT_TRUE(after == before);
            continue;
        }
        ASSERT_TRUE(written) << problem.Text();
        ExpectValid(In(name));
        std::vector<size_t> changed;
        for (size_t i = 0; i < before.size(); ++i)
            if (before[i] != after[i]) changed.push_back(i);
        if (c.vertex < 0) {
            EXPECT_TRUE(changed.empty());
            continue;
        }
        const uint64_t place = file.gltf->primitives[0].places[0].places[size_t(c.vertex)];
        const size_t size = c.quantized ? 4 : 8;
        EXPECT_FALSE(changed.empty());
        if (c.binary) {
            for (size_t i : changed) EXPECT_TRUE(i >= place && i < place + size) << i;
        } else { // in the data URI's base64 only, and there in the vertex's bytes only
            auto uri = [](const Bytes &file, size_t &from, size_t &to) {
                const std::string text(file.begin(), file.end());
                from = text.find(";base64,") + 8;
                to = text.find('"', from);
                Bytes data;
                EXPECT_TRUE(meshio::DecodeBase64(std::string_view(text).substr(from, to - from), data));
                return data;
            };
            size_t from, to;
            const Bytes was = uri(before, from, to), is = uri(after, from, to);
            for (size_t i : changed) EXPECT_TRUE(i >= from && i < to) << i;
            ASSERT_EQ(is.size(), was.size());
            const size_t at = size_t(place & (meshio::GltfSource::kUriBytes - 1));
            for (size_t i = 0; i < is.size(); ++i) {
                if (is[i] != was[i]) {
                    EXPECT_TRUE(i >= at && i < at + size) << i;
                }
            }
        }
        meshio::MeshFile back;
        ASSERT_TRUE(meshio::ReadMeshFile(In(name), back, problem)) << problem.Text();
        EXPECT_EQ(back.mesh.maps[0].points, file.mesh.maps[0].points);
        EXPECT_EQ(back.mesh.maps[0].corners, file.mesh.maps[0].corners);
    }
}

// A .glb's JSON and the elements of an accessor, each its bytes, as the test reads them.
struct Glb {
    Json doc;
    Bytes bin;
    explicit Glb(const Bytes &file) {
        auto get32 = [&](size_t at) {
            return uint32_t(file[at]) | uint32_t(file[at + 1]) << 8 | uint32_t(file[at + 2]) << 16 |
                   uint32_t(file[at + 3]) << 24;
        };
        const uint32_t json = get32(12);
        doc = Json::parse(file.begin() + 20, file.begin() + 20 + json);
        const size_t at = 20 + json;
        bin.assign(file.begin() + std::ptrdiff_t(at + 8), file.begin() + std::ptrdiff_t(at + 8 + get32(at)));
    }
    std::vector<Bytes> Elements(size_t accessor, size_t size) const {
        const Json &a = doc["accessors"][accessor];
        const Json &view = doc["bufferViews"][a["bufferView"].get<size_t>()];
        const size_t stride = view.value("byteStride", size);
        const size_t offset = view.value("byteOffset", size_t(0)) + a.value("byteOffset", size_t(0));
        std::vector<Bytes> out;
        for (size_t e = 0; e < a["count"].get<size_t>(); ++e)
            out.emplace_back(bin.begin() + std::ptrdiff_t(offset + e * stride),
                             bin.begin() + std::ptrdiff_t(offset + e * stride + size));
        return out;
    }
    std::vector<uint32_t> Indices(size_t accessor) const {
        const uint32_t type = doc["accessors"][accessor]["componentType"];
        const size_t size = type == 5121 ? 1 : type == 5123 ? 2 : 4;
        std::vector<uint32_t> out;
        for (const Bytes &e : Elements(accessor, size)) {
            uint32_t i = 0;
            for (size_t b = 0; b < size; ++b) i |= uint32_t(e[b]) << (8 * b);
            out.push_back(i);
        }
        return out;
    }
};

Bytes FileBytes(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A corner's value: its own, else its point's.
UV CornerValue(const hostsim::UVMap &map, uint32_t polygon, uint32_t point) {
    const auto own = map.corners.find({polygon, point});
    return own != map.corners.end() ? own->second : *map.points.Find(point);
}

// A .gltf whose buffer is a file beside it: a changed value is written into the buffer file
// (whole, through a temporary file, every byte but the value's kept) at its URI relative to the
// output, the .gltf keeping its bytes; an unchanged buffer file is copied beside an output in
// another folder only. Every refusal leaves every target as it was.
TEST_F(GltfFileTest, WritesValuesIntoBufferFiles) {
    struct Case {
        const char *name;
        const char *uri;    // of the buffer, from in/quad.gltf
        const char *output; // the .gltf written; in place when it is the input
        bool edit;
        std::function<void(const std::filesystem::path &)> before = nullptr; // between reading and writing
        const char *refusal = nullptr;
        const char *bin = nullptr; // the buffer file written: compared with the input's
        bool keepExisting = false;
    };
    const Case cases[] = {
        {"in place", "quad.bin", "in/quad.gltf", true, nullptr, nullptr, "in/quad.bin"},
        {"in place, nothing changed", "quad.bin", "in/quad.gltf", false},
        {"another folder", "quad.bin", "out/x.gltf", true, nullptr, nullptr, "out/quad.bin"},
        {"another folder, a copy", "quad.bin", "out/x.gltf", false, nullptr, nullptr, "out/quad.bin"},
        {"a subfolder of another folder", "data/quad.bin", "out/x.gltf", true,
         [](const std::filesystem::path &root) { std::filesystem::create_directories(root / "out" / "data"); }, nullptr,
         "out/data/quad.bin"},
        {"beside the input, under another name", "quad.bin", "in/other.gltf", true, nullptr, "is the input file"},
        {"the target a folder", "quad.bin", "out/x.gltf", true,
         [](const std::filesystem::path &root) { std::filesystem::create_directories(root / "out" / "quad.bin"); },
         "is a directory"},
        // -n leaves an existing buffer file, and the .gltf that would name it with it.
        {"another folder, -n and a buffer file there", "quad.bin", "out/x.gltf", true,
         [](const std::filesystem::path &root) { std::ofstream(root / "out" / "quad.bin") << "other"; }, nullptr,
         nullptr, true},
        {"climbing out", "../shared/quad.bin", "out/x.gltf", false, nullptr, "is not inside the output's folder"},
        {"changed since it was read", "quad.bin", "in/quad.gltf", true,
         [](const std::filesystem::path &root) {
             Bytes bin = Seam(true).bin;
             bin[0] ^= 1;
             std::ofstream(root / "in" / "quad.bin", std::ios::binary)
                 .write(reinterpret_cast<const char *>(bin.data()), std::streamsize(bin.size()));
         },
         "changed since it was read"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder_ / "in");
        std::filesystem::remove_all(folder_ / "out");
        std::filesystem::remove_all(folder_ / "shared");
        for (const char *dir : {"in", "out", "in/data", "shared"}) std::filesystem::create_directories(folder_ / dir);
        const Builder b = Seam(true);
        const std::string bin = std::string(c.uri).rfind("../", 0) == 0 ? "shared/quad.bin"
                                                                        : "in/" + std::string(c.uri);
        Put(bin, b.bin);
        Put("in/quad.gltf", b.GltfWithFile(c.uri));
        meshio::MeshFile file;
        meshio::Problem problem;
        ASSERT_TRUE(meshio::ReadMeshFile(In("in/quad.gltf"), file, problem)) << problem.Text();
        if (c.edit) file.mesh.maps[0].points.Set(1, {0.25f, 0.125f});
        if (c.before) c.before(folder_);
        const auto names = [&] {
            std::vector<std::string> all;
            for (const auto &entry : std::filesystem::recursive_directory_iterator(folder_))
                all.push_back(meshio::TextOf(entry.path()));
            std::sort(all.begin(), all.end());
            return all;
        };
        const std::vector<std::string> was = names();
        const bool inPlace = std::string(c.output) == "in/quad.gltf";
        meshio::OutputPlan plan(file);
        plan.SetMesh({In(c.output), inPlace, true});
        plan.KeepExisting(c.keepExisting);
        const bool written = plan.Commit(problem);
        if (c.refusal) {
            EXPECT_FALSE(written);
            EXPECT_NE(problem.Text().find(c.refusal), std::string::npos) << problem.Text();
            EXPECT_EQ(names(), was); // no file made, no temporary file left
            EXPECT_TRUE(FileBytes(folder_ / "in" / "quad.gltf") == b.GltfWithFile(c.uri));
            continue;
        }
        ASSERT_TRUE(written) << problem.Text();
        if (c.keepExisting) {
            EXPECT_EQ(plan.MeshPlacement(), meshio::Placement::kLeft);
            EXPECT_EQ(plan.BuffersWritten().at(0).second, meshio::Placement::kLeft);
            EXPECT_FALSE(std::filesystem::exists(folder_ / meshio::PathOf(c.output)));
            continue;
        }
        EXPECT_TRUE(FileBytes(folder_ / meshio::PathOf(c.output)) == b.GltfWithFile(c.uri));
        ASSERT_EQ(plan.BuffersWritten().size(), c.bin ? 1u : 0u);
        if (!c.bin) {
            EXPECT_TRUE(FileBytes(folder_ / "in" / "quad.bin") == b.bin);
            continue;
        }
        EXPECT_EQ(plan.BuffersWritten()[0].first, In(c.bin));
        const Bytes after = FileBytes(folder_ / meshio::PathOf(c.bin));
        ASSERT_EQ(after.size(), b.bin.size());
        const uint64_t place = file.gltf->primitives[0].places[0].places[1] & (meshio::GltfSource::kUriBytes - 1);
        for (size_t i = 0; i < after.size(); ++i) {
            if (!c.edit || i < place || i >= place + 8) {
                EXPECT_EQ(after[i], b.bin[i]) << i;
            }
        }
        if (!inPlace) { // the input as it was
            EXPECT_TRUE(FileBytes(folder_ / meshio::PathOf(bin)) == b.bin);
        }
        ExpectValid(In(c.output));
        meshio::MeshFile back;
        ASSERT_TRUE(meshio::ReadMeshFile(In(c.output), back, problem)) << problem.Text();
        EXPECT_EQ(back.mesh.maps[0].points, file.mesh.maps[0].points);
    }
    // Written without an output plan, which alone writes buffer files, a .gltf whose buffer file
    // holds changed values is refused rather than written without them.
    meshio::MeshFile file;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::ReadMeshFile(In("in/quad.gltf"), file, problem)) << problem.Text();
    file.mesh.maps[0].points.Set(1, {0.25f, 0.125f});
    const Bytes bin = FileBytes(folder_ / "in" / "quad.bin");
    EXPECT_FALSE(meshio::WriteMeshFile(file, In("in/quad.gltf"), true, problem));
    EXPECT_NE(problem.message.find("which only a run's outputs write beside it"), std::string::npos) << problem.Text();
    EXPECT_TRUE(FileBytes(folder_ / "in" / "quad.bin") == bin);

    // Two buffers naming one file: each would be written from the bytes read, one losing the
    // other's values.
    Json doc = Seam(true).WithBuffer("quad.bin");
    doc["buffers"].push_back(doc["buffers"][0]);
    doc["bufferViews"][1]["buffer"] = 1;
    Put("in/quad.bin", Seam(true).bin);
    Put("in/twice.gltf", Builder::Text(doc));
    meshio::MeshFile twice;
    ASSERT_TRUE(meshio::ReadMeshFile(In("in/twice.gltf"), twice, problem)) << problem.Text();
    twice.mesh.maps[0].points.Set(1, {0.25f, 0.125f});
    meshio::OutputPlan plan(twice);
    plan.SetMesh({In("in/twice.gltf"), true, true});
    EXPECT_FALSE(plan.Commit(problem));
    EXPECT_NE(problem.message.find("two of its buffers name the buffer file \"quad.bin\""), std::string::npos)
        << problem.Text();
    EXPECT_TRUE(FileBytes(folder_ / "in" / "quad.bin") == Seam(true).bin);
}

// A mesh that two nodes place and a mesh of a third: a layer per mesh, each mesh's nodes told;
// an edit of the shared mesh is written once, into its own accessor.
TEST_F(GltfFileTest, AMeshSeveralNodesPlaceIsOneLayer) {
    Builder b = Seam(false);
    const size_t positions = b.Positions({0, 0, 0, 1, 0, 0, 0, 1, 0});
    const size_t uv = b.Texcoords({0, 0, 1, 0, 0, 1});
    b.Mesh("single", {{"attributes", {{"POSITION", positions}, {"TEXCOORD_0", uv}}}});
    b.doc["nodes"] = {{{"mesh", 0}}, {{"mesh", 1}}, {{"mesh", 0}, {"translation", {2, 0, 0}}}, {{"children", {0}}}};
    b.doc["scenes"] = {{{"nodes", {1, 2, 3}}}};
    Put("nodes.glb", b.Glb());
    meshio::MeshFile file;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::ReadMeshFile(In("nodes.glb"), file, problem)) << problem.Text();
    ASSERT_EQ(file.mesh.layers.size(), 2u);
    EXPECT_EQ(file.mesh.points.size(), 8u);
    EXPECT_EQ(file.gltf->instances, (std::vector<std::vector<uint32_t>>{{0, 2}, {1}}));
    const orbhost::MeshInfo info = orbhost::DescribeMesh(file);
    EXPECT_NE(orbhost::InfoText(info).find("  mesh 0 (layer 1) is placed by nodes 0, 2\n"), std::string::npos)
        << orbhost::InfoText(info);
    EXPECT_EQ(orbhost::InfoJson(info)["gltf"]["instances"].dump(), "[[0,2],[1]]");
    file.mesh.maps[0].points.Set(1, {0.25f, 0.125f});
    ASSERT_TRUE(meshio::WriteMeshFile(file, In("nodes.glb"), true, problem)) << problem.Text();
    const Bytes before = b.Glb(), after = FileBytes(folder_ / "nodes.glb");
    ASSERT_EQ(after.size(), before.size());
    const uint64_t place = file.gltf->primitives[0].places[0].places[1];
    for (size_t i = 0; i < after.size(); ++i) {
        if (i < place || i >= place + 8) {
            EXPECT_EQ(after[i], before[i]) << i;
        }
    }
    ExpectValid(In("nodes.glb"));
}

// Values that do not fit where they are in a .glb: a vertex whose corners now disagree is split
// (every attribute of the primitive follows the vertex, strided colours included), a value a
// quantized accessor cannot hold makes it float. The old BIN bytes and every JSON object the
// change does not concern stay as they were; the notes say what was done. Where that cannot be
// done, the refusal says why and nothing is written.
TEST_F(GltfFileTest, SplitsVerticesAndWidensAccessorsThatDoNotFit) {
    struct Case {
        const char *name;
        bool quantized;
        std::function<void(hostsim::Mesh &)> edit;
        std::vector<std::string> notes;
        int mode = 4;
        const char *refusal = nullptr;
    };
    const auto split = [](hostsim::Mesh &m) { m.maps[0].corners.insert_or_assign({0, 2}, {0.5f, 0.5f}); };
    const Case cases[] = {
        {"split",
         false,
         split,
         {"mesh 0 primitive 0: 1 vertex added where corners that shared one now have other values"}},
        {"widened",
         true,
         [](hostsim::Mesh &m) {
             m.maps[0].points.Set(1, {0.3f, 0});
         },
         {"mesh 0 primitive 0: TEXCOORD_0 widened to float"}},
        {"split and widened",
         true,
         [](hostsim::Mesh &m) {
             m.maps[0].corners.insert_or_assign({0, 2}, {0.3f, 0.5f});
         },
         {"mesh 0 primitive 0: TEXCOORD_0 widened to float",
          "mesh 0 primitive 0: 1 vertex added where corners that shared one now have other values"}},
        {"split of a strip",
         false,
         [](hostsim::Mesh &m) {
             m.maps[0].corners.insert_or_assign({0, 1}, {0.5f, 0.5f});
         },
         {},
         5,
         "not split"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Builder b = Seam(true);
        // Colours of 3 bytes each, 4 apart.
        const uint8_t colours[] = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 10, 11, 12, 0, 13, 14, 15, 0, 16, 17, 18, 0};
        const size_t view = b.View(colours, sizeof colours);
        b.doc["bufferViews"][view]["byteStride"] = 4;
        b.doc["accessors"].push_back(
            {{"bufferView", view}, {"componentType", 5121}, {"normalized", true}, {"count", 6}, {"type", "VEC3"}});
        Json &primitive = b.doc["meshes"][0]["primitives"][0];
        primitive["attributes"]["COLOR_0"] = b.doc["accessors"].size() - 1;
        // A V of 0.1 that 1 - (1 - v) in floats does not give back: kept by its bytes.
        primitive["attributes"]["TEXCOORD_0"] = b.Texcoords({0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0, 0.25f, 0.1f});
        if (c.quantized)
            primitive["attributes"]["TEXCOORD_0"] = b.Accessor(
                std::vector<uint16_t>{0, 0, 65535, 0, 65535, 65535, 0, 65535, 32768, 0, 16384, 65535},
                gltftest::kUnsignedShort, "VEC2", 2, true);
        primitive["mode"] = c.mode;
        const Bytes before = b.Glb();
        Put("m.glb", before);
        meshio::MeshFile file;
        meshio::Problem problem;
        ASSERT_TRUE(meshio::ReadMeshFile(In("m.glb"), file, problem)) << problem.Text();
        c.edit(file.mesh);
        const bool written = meshio::WriteMeshFile(file, In("m.glb"), true, problem);
        const Bytes after = FileBytes(folder_ / "m.glb");
        if (c.refusal) {
            EXPECT_FALSE(written);
            EXPECT_NE(problem.message.find(c.refusal), std::string::npos) << problem.Text();
            EXPECT_TRUE(after == before);
            continue;
        }
        ASSERT_TRUE(written) << problem.Text();
        EXPECT_EQ(file.gltf->written, c.notes);
        ExpectValid(In("m.glb"));
        const Glb old(before), now(after);
        ASSERT_GE(now.bin.size(), old.bin.size());
        EXPECT_TRUE(std::equal(old.bin.begin(), old.bin.end(), now.bin.begin()));
        for (const auto &[key, value] : old.doc.items()) {
            if (key != "accessors" && key != "bufferViews" && key != "buffers" && key != "meshes") {
                EXPECT_EQ(now.doc[key], value) << key;
            }
        }
        const size_t length = now.doc["buffers"][0]["byteLength"];
        EXPECT_TRUE(length <= now.bin.size() && now.bin.size() - length < 4) << length; // padded to 4
        for (size_t i = 0; i < old.doc["bufferViews"].size(); ++i)
            EXPECT_EQ(now.doc["bufferViews"][i], old.doc["bufferViews"][i]);
        const size_t uv = old.doc["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"];
        for (size_t i = 0; i < old.doc["accessors"].size(); ++i) {
            if (i != uv || c.notes != std::vector<std::string>{"mesh 0 primitive 0: TEXCOORD_0 widened to float"}) {
                EXPECT_EQ(now.doc["accessors"][i], old.doc["accessors"][i]) << i;
            }
        }
        // Every corner shows the position and colour it showed, and the value edited.
        const Json &was = old.doc["meshes"][0]["primitives"][0]["attributes"];
        const Json &is = now.doc["meshes"][0]["primitives"][0]["attributes"];
        const std::vector<uint32_t> oldOrder = old.Indices(old.doc["meshes"][0]["primitives"][0]["indices"]);
        const std::vector<uint32_t> newOrder = now.Indices(now.doc["meshes"][0]["primitives"][0]["indices"]);
        ASSERT_EQ(newOrder.size(), oldOrder.size());
        EXPECT_EQ(now.doc["accessors"][now.doc["meshes"][0]["primitives"][0]["indices"].get<size_t>()]["componentType"],
                  gltftest::kUnsignedShort); // as they were: a few vertices more still fit
        for (const char *key : {"POSITION", "COLOR_0", "TEXCOORD_0"}) {
            const std::string k = key;
            if (k == "TEXCOORD_0" && c.quantized) continue;
            const size_t size = k == "POSITION" ? 12 : k == "COLOR_0" ? 3 : 8;
            const auto oldElements = old.Elements(was[key], size), newElements = now.Elements(is[key], size);
            for (size_t i = 0; i < oldOrder.size(); ++i) {
                if (k != "TEXCOORD_0" || i != 2) { // i == 2: the corner edited
                    EXPECT_EQ(newElements.at(newOrder[i]), oldElements.at(oldOrder[i])) << key << " " << i;
                }
            }
        }
        meshio::MeshFile back;
        ASSERT_TRUE(meshio::ReadMeshFile(In("m.glb"), back, problem)) << problem.Text();
        ASSERT_EQ(back.mesh.points, file.mesh.points);
        ASSERT_EQ(back.mesh.polygons, file.mesh.polygons);
        for (uint32_t f = 0; f < back.mesh.polygons.size(); ++f)
            for (uint32_t point : back.mesh.polygons[f])
                EXPECT_EQ(CornerValue(back.mesh.maps[0], f, point), CornerValue(file.mesh.maps[0], f, point))
                    << f << " " << point;
    }
}

// What info tells of a glTF file beyond the mesh: each primitive (those left out too), its sets
// and their encodings, materials and extensions.
TEST(GltfInfo, ReportsPrimitivesSetsAndExtensions) {
    Builder b = Seam(true);
    b.doc["materials"] = {{{"name", "red"}}};
    b.doc["meshes"][0]["primitives"][0]["material"] = 0;
    const size_t uv8 = b.Accessor(std::vector<uint8_t>(12, 255), gltftest::kUnsignedByte, "VEC2", 2, true);
    b.doc["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_1"] = uv8;
    b.doc["meshes"][0]["primitives"].push_back({{"attributes", {{"POSITION", 0}}}, {"mode", 1}});
    b.doc["extensionsUsed"] = {"KHR_mesh_quantization", "KHR_materials_unlit"};
    meshio::MeshFile file;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::ReadMeshBytes("quad.glb", meshio::Format::kGlb, b.Glb(), file, problem)) << problem.Text();
    const orbhost::MeshInfo info = orbhost::DescribeMesh(file);
    const std::string text = orbhost::InfoText(info);
    for (const char *line :
         {"quad.glb: GLB, 5 points, 3 polygons\n", "  map \"TEXCOORD_1\": 5 shared values, 0 per-polygon\n",
          "  material \"red\": 3 polygons\n", "  glTF: 1 mesh, 2 primitives, 1 material, 0 nodes\n",
          "  primitive 0.0: triangles, indexed, 6 vertices, 3 triangles, material 0, TEXCOORD_0 float, TEXCOORD_1 "
          "normalized unsigned byte\n",
          "  primitive 0.1: lines, left out\n", "  extensions used: KHR_mesh_quantization, KHR_materials_unlit\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    const hostsim::Json json = orbhost::InfoJson(info);
    EXPECT_EQ(json["format"], "GLB");
    EXPECT_EQ(json["gltf"]["primitives"][0]["texcoords"][1]["encoding"], "normalized unsigned byte");
    EXPECT_EQ(json["gltf"]["primitives"][1]["read"], false);
}

// orbhost over a glTF file: a server's run written as OBJ, a picture, info; a glTF output is
// refused with nothing written, or told what changed beyond the values.
TEST_F(GltfFileTest, OrbhostRunsDrawsAndReportsGltf) {
    Put("quad.glb", Seam(true).Glb());
    auto orbhost = [&](const std::vector<std::string> &args) {
        std::vector<std::string> all = args;
        if (args[0] != "info") all.insert(all.end(), {"--module", ORB_MODULE_PATH});
        return testfiles::RunProgram(ORB_HOST_PATH, all, Path(""));
    };
    const auto run = orbhost({"run", "RoundUVValue", In("quad.glb"), "--points", "all", "--resolution", "64", "--map",
                              "TEXCOORD_0", "-o", In("out.obj")});
    ASSERT_EQ(run.status, 0) << run.err;
    meshio::MeshFile out;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::ReadMeshFile(In("out.obj"), out, problem)) << problem.Text();
    EXPECT_EQ(out.mesh.polygons.size(), 3u);
    const auto draw = orbhost({"draw", In("quad.glb"), "-o", In("uv.svg")});
    EXPECT_EQ(draw.status, 0) << draw.err;
    EXPECT_TRUE(std::filesystem::exists(folder_ / "uv.svg"));
    const auto info = orbhost({"info", In("quad.glb")});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("primitive 0.0: triangles"), std::string::npos) << info.out;
    // The documents of info and of a run on a glTF file are the ones every format gives.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"info", In("quad.glb"), "--json"},
          std::vector<std::string>{"run", "UV_GetLength", In("quad.glb"), "--points", "0,1", "--json"}}) {
        const auto document = orbhost(args);
        EXPECT_EQ(document.status, 0) << document.err;
        EXPECT_TRUE(testfiles::MatchesSchema(document.out, folder_));
    }
    // A folder's glTF files are inputs; a run that changes nothing writes each back byte for byte.
    const auto folder = orbhost(
        {"run", "RoundUVValue", Path(""), "--points", "all", "--resolution", "64", "--output-dir", In("rounded")});
    EXPECT_EQ(folder.status, 0) << folder.err;
    std::ifstream rounded(folder_ / "rounded" / "quad.glb", std::ios::binary);
    EXPECT_TRUE(Bytes((std::istreambuf_iterator<char>(rounded)), std::istreambuf_iterator<char>()) == Seam(true).Glb());
    ExpectValid(In("rounded/quad.glb"));
    Put("quad.bin", Seam(true).bin);
    Put("quad.gltf", Seam(true).GltfWithFile("quad.bin"));
    // A .gltf's buffer file takes the run's values; the document lists it before the .gltf.
    const auto beside = orbhost(
        {"run", "UV_XSymmetrize", In("quad.gltf"), "--points", "0,1", "--map", "TEXCOORD_0", "--in-place", "--json"});
    EXPECT_EQ(beside.status, 0) << beside.err;
    EXPECT_TRUE(testfiles::MatchesSchema(beside.out, folder_));
    const Json written = Json::parse(beside.out)["files"][0]["written"];
    EXPECT_EQ(written[0]["kind"], "buffer") << written;
    EXPECT_EQ(written[0]["path"], In("quad.bin")) << written;
    EXPECT_EQ(written[1]["kind"], "mesh") << written;
    EXPECT_TRUE(FileBytes(folder_ / "quad.gltf") == Seam(true).GltfWithFile("quad.bin"));
    EXPECT_FALSE(FileBytes(folder_ / "quad.bin") == Seam(true).bin);
    // Mirrored values that normalized bytes cannot hold: the accessor is widened, and the run says so.
    Builder bytes = Seam(true);
    bytes.doc["meshes"][0]["primitives"][0]["attributes"]["TEXCOORD_0"] = bytes.Accessor(
        std::vector<uint8_t>{0, 0, 255, 0, 255, 255, 0, 255, 128, 0, 64, 255}, gltftest::kUnsignedByte, "VEC2", 2,
        true);
    Put("bytes.glb", bytes.Glb());
    const auto widened = orbhost({"run", "UV_Sym_Pol", In("bytes.glb"), "--polygons", "0,2", "--points", "3", "--map",
                                  "TEXCOORD_0", "--in-place"});
    EXPECT_EQ(widened.status, 0) << widened.err;
    EXPECT_NE(widened.err.find("bytes.glb: mesh 0 primitive 0: TEXCOORD_0 widened to float"), std::string::npos)
        << widened.err;
    ExpectValid(In("bytes.glb"));
}

#ifdef ORB_HAVE_ASSIMP
// assimp reads the same files a second way: each of its faces shows, corner by corner, the
// position and the texture coordinate (its V flipped as ours is) that our polygon shows, for a
// seam and a strip. (assimp 5.2 takes normalized integer coordinates for floats: quantized
// files are left out.)
TEST(GltfRead, AssimpSeesTheSameCorners) {
    Builder strip;
    const size_t positions = strip.Positions({0, 0, 0, 1, 1, 0, 2, 0, 0, 3, 1, 0});
    const size_t uv = strip.Texcoords({0, 0, 1, 0, 0, 1, 0.5f, 0.25f});
    strip.Mesh("strip", {{"attributes", {{"POSITION", positions}, {"TEXCOORD_0", uv}}}, {"mode", 5}});
    Builder seam = Seam(true), split = Seam(false);
    for (Builder *b : {&seam, &split, &strip}) { // assimp reads the meshes a scene's nodes use
        b->doc["nodes"] = {{{"mesh", 0}}};
        b->doc["scenes"] = {{{"nodes", {0}}}};
        b->doc["scene"] = 0;
    }
    for (const Bytes &bytes : {seam.Glb(), split.Gltf(), strip.Glb()}) {
        const Read r = ReadBytes(bytes);
        ASSERT_TRUE(r.ok) << r.problem.Text();
        Assimp::Importer importer;
        const aiScene *scene = importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0,
                                                           bytes[0] == 'g' ? "glb" : "gltf");
        ASSERT_NE(scene, nullptr) << importer.GetErrorString();
        ASSERT_EQ(scene->mNumMeshes, 1u);
        const aiMesh &mesh = *scene->mMeshes[0];
        ASSERT_EQ(mesh.mNumFaces, r.mesh.polygons.size());
        const hostsim::UVMap &map = r.mesh.maps.at(0);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            ASSERT_EQ(mesh.mFaces[f].mNumIndices, 3u);
            for (unsigned c = 0; c < 3; ++c) {
                const unsigned v = mesh.mFaces[f].mIndices[c];
                const uint32_t point = r.mesh.polygons[f][c];
                EXPECT_EQ(mesh.mVertices[v].x, float(r.mesh.points[point][0]));
                EXPECT_EQ(mesh.mVertices[v].y, float(r.mesh.points[point][1]));
                EXPECT_EQ(mesh.mVertices[v].z, float(r.mesh.points[point][2]));
                const auto own = map.corners.find({f, point});
                const UV value = own != map.corners.end() ? own->second : *map.points.Find(point);
                EXPECT_NEAR(mesh.mTextureCoords[0][v].x, value.u, 1e-6);
                EXPECT_NEAR(mesh.mTextureCoords[0][v].y, value.v, 1e-6);
            }
        }
    }
}
#endif

} // namespace
