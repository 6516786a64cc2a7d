// Compressed glTF primitives, made here with the libraries' own encoders around one mesh: a
// quad with a seam and a third triangle (six vertices, two at one position). Read, they must
// give the mesh the same file gives uncompressed; a write that changes their values is refused,
// one that changes nothing gives the file back byte for byte.
#include <gtest/gtest.h>

#include <draco/compression/decode.h>
#include <draco/compression/encode.h>
#include <draco/mesh/mesh.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "gltf_fixture.h"
#include "meshio/gltf.h"
#include "meshio/meshfile.h"
#include "runner/info.h"
#include "temp_folder.h"

namespace {

using gltftest::Builder;
using gltftest::Bytes;
using gltftest::Json;
using hostsim::UV;

const std::vector<float> kPositions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, -1, 1, 0};
const std::vector<float> kTexcoords = {0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0, 0.25f, 1};
const std::vector<uint32_t> kIndices = {0, 1, 2, 4, 2, 3, 4, 3, 5};

Builder Plain() {
    Builder b;
    const size_t positions = b.Positions(kPositions);
    const size_t uv = b.Texcoords(kTexcoords);
    const size_t index = b.Indices(std::vector<uint16_t>(kIndices.begin(), kIndices.end()));
    b.Mesh("quad", {{"attributes", {{"POSITION", positions}, {"TEXCOORD_0", uv}}}, {"indices", index}});
    return b;
}

// An accessor that stands for decoded data: no buffer view.
size_t Declared(Builder &b, size_t count, int componentType, const char *type) {
    b.doc["accessors"].push_back({{"componentType", componentType}, {"count", count}, {"type", type}});
    return b.doc["accessors"].size() - 1;
}

// The quad as a Draco primitive: positions kept exactly (no quantization), texture
// coordinates quantized to `bits` (0: kept exactly), by the encoder `method`.
Builder Draco(int method, int bits) {
    draco::Mesh mesh;
    mesh.set_num_points(6);
    auto add = [&](draco::GeometryAttribute::Type type, int components, const std::vector<float> &values) {
        draco::GeometryAttribute attribute;
        attribute.Init(type, nullptr, int8_t(components), draco::DT_FLOAT32, false, sizeof(float) * components, 0);
        const int id = mesh.AddAttribute(attribute, true, 6);
        for (uint32_t v = 0; v < 6; ++v)
            mesh.attribute(id)->SetAttributeValue(draco::AttributeValueIndex(v), &values[components * v]);
        return mesh.attribute(id)->unique_id();
    };
    const uint32_t position = add(draco::GeometryAttribute::POSITION, 3, kPositions);
    const uint32_t texcoord = add(draco::GeometryAttribute::TEX_COORD, 2, kTexcoords);
    for (size_t t = 0; t < kIndices.size(); t += 3)
        mesh.AddFace(
            {draco::PointIndex(kIndices[t]), draco::PointIndex(kIndices[t + 1]), draco::PointIndex(kIndices[t + 2])});
    draco::Encoder encoder;
    encoder.SetEncodingMethod(method);
    if (bits) encoder.SetAttributeQuantization(draco::GeometryAttribute::TEX_COORD, bits);
    draco::EncoderBuffer encoded;
    EXPECT_TRUE(encoder.EncodeMeshToBuffer(mesh, &encoded).ok());
    // The accessors give the decoded mesh's counts, as a glTF encoder takes them.
    draco::DecoderBuffer in;
    in.Init(encoded.data(), encoded.size());
    draco::Decoder decoder;
    auto decoded = decoder.DecodeMeshFromBuffer(&in);
    EXPECT_TRUE(decoded.ok());
    const size_t points = decoded.ok() ? decoded.value()->num_points() : 0;

    Builder b;
    const size_t view = b.View(encoded.data(), encoded.size());
    const size_t p = Declared(b, points, gltftest::kFloat, "VEC3");
    b.doc["accessors"][p]["min"] = {-1, 0, 0};
    b.doc["accessors"][p]["max"] = {1, 1, 0};
    const size_t uv = Declared(b, points, gltftest::kFloat, "VEC2");
    const size_t index = Declared(b, kIndices.size(), gltftest::kUnsignedShort, "SCALAR");
    b.Mesh("quad", {{"attributes", {{"POSITION", p}, {"TEXCOORD_0", uv}}},
                    {"indices", index},
                    {"extensions",
                     {{"KHR_draco_mesh_compression",
                       {{"bufferView", view}, {"attributes", {{"POSITION", position}, {"TEXCOORD_0", texcoord}}}}}}}});
    b.doc["extensionsUsed"] = {"KHR_draco_mesh_compression"};
    b.doc["extensionsRequired"] = {"KHR_draco_mesh_compression"};
    return b;
}

// The quad with the views `compressed` names (of "positions", "texcoords", "indices") in
// meshopt's codecs: their bytes in buffer 0 (the BIN chunk), the plain bytes a fallback buffer
// without data.
Builder Meshopt(const std::vector<std::string> &compressed, const char *texcoordFilter = "NONE") {
    Builder b;
    Json fallback = Json::array();
    size_t plain = 0; // bytes of the fallback buffer
    auto view = [&](const std::string &what, const void *data, size_t count, size_t stride, const char *mode,
                    const char *filter) {
        if (std::find(compressed.begin(), compressed.end(), what) == compressed.end())
            return b.View(data, count * stride);
        std::vector<uint8_t> encoded;
        if (std::string(mode) == "ATTRIBUTES") {
            encoded.resize(meshopt_encodeVertexBufferBound(count, stride));
            encoded.resize(meshopt_encodeVertexBuffer(encoded.data(), encoded.size(), data, count, stride));
        } else {
            const auto *indices = static_cast<const uint16_t *>(data);
            const std::vector<uint32_t> wide(indices, indices + count);
            encoded.resize(meshopt_encodeIndexBufferBound(count, 6));
            encoded.resize(meshopt_encodeIndexBuffer(encoded.data(), encoded.size(), wide.data(), count));
        }
        while (b.bin.size() % 4) b.bin.push_back(0);
        const size_t at = b.bin.size();
        b.bin.insert(b.bin.end(), encoded.begin(), encoded.end());
        Json extension = {{"buffer", 0},          {"byteOffset", at}, {"byteLength", encoded.size()},
                          {"byteStride", stride}, {"count", count},   {"mode", mode}};
        if (std::string(filter) != "NONE") extension["filter"] = filter;
        Json v = {{"buffer", 1},
                  {"byteOffset", plain},
                  {"byteLength", count * stride},
                  {"extensions", {{"EXT_meshopt_compression", extension}}}};
        if (std::string(mode) == "ATTRIBUTES") v["byteStride"] = stride;
        plain += (count * stride + 3) / 4 * 4;
        b.doc["bufferViews"].push_back(v);
        return b.doc["bufferViews"].size() - 1;
    };
    auto accessor = [&](size_t v, size_t count, int type, const char *shape) {
        b.doc["accessors"].push_back({{"bufferView", v}, {"componentType", type}, {"count", count}, {"type", shape}});
        return b.doc["accessors"].size() - 1;
    };
    const size_t p = accessor(view("positions", kPositions.data(), 6, 12, "ATTRIBUTES", "NONE"), 6, gltftest::kFloat,
                              "VEC3");
    b.doc["accessors"][p]["min"] = {-1, 0, 0};
    b.doc["accessors"][p]["max"] = {1, 1, 0};
    std::vector<float> uv = kTexcoords;
    if (std::string(texcoordFilter) == "EXPONENTIAL") {
        std::vector<float> filtered(uv.size());
        meshopt_encodeFilterExp(filtered.data(), 6, 8, 24, uv.data());
        uv = filtered;
    }
    const size_t t = accessor(view("texcoords", uv.data(), 6, 8, "ATTRIBUTES", texcoordFilter), 6, gltftest::kFloat,
                              "VEC2");
    const std::vector<uint16_t> indices(kIndices.begin(), kIndices.end());
    const size_t i = accessor(view("indices", indices.data(), indices.size(), 2, "TRIANGLES", "NONE"), indices.size(),
                              gltftest::kUnsignedShort, "SCALAR");
    b.Mesh("quad", {{"attributes", {{"POSITION", p}, {"TEXCOORD_0", t}}}, {"indices", i}});
    b.doc["extensionsUsed"] = {"EXT_meshopt_compression"};
    b.doc["extensionsRequired"] = {"EXT_meshopt_compression"};
    b.doc["x-fallback"] = plain; // taken out by Glb() below
    return b;
}

// A .glb of a builder, with the fallback buffer of Meshopt() when it has one.
Bytes Glb(const Builder &b) {
    Json doc = b.WithBuffer("");
    if (doc.contains("x-fallback")) {
        doc["buffers"].push_back(
            {{"byteLength", doc["x-fallback"]}, {"extensions", {{"EXT_meshopt_compression", {{"fallback", true}}}}}});
        doc.erase("x-fallback");
    }
    return Builder::GlbOf(doc.dump(), b.bin);
}

struct Read {
    meshio::MeshFile file;
    meshio::Problem problem;
    bool ok = false;
};

Read ReadGlb(const Bytes &bytes) {
    Read r;
    r.ok = meshio::ReadMeshBytes("quad.glb", meshio::Format::kGlb, bytes, r.file, r.problem);
    return r;
}

// Each polygon as its corners' positions and values, turned to begin at its least position
// (its facing kept), the polygons sorted: a mesh's shape whatever order its points are in.
struct Corner {
    std::array<double, 3> at;
    UV uv;
};
std::vector<std::vector<Corner>> Corners(const hostsim::Mesh &mesh) {
    std::vector<std::vector<Corner>> out;
    const hostsim::UVMap &map = mesh.maps.at(0);
    for (uint32_t p = 0; p < mesh.polygons.size(); ++p) {
        std::vector<Corner> polygon;
        for (uint32_t point : mesh.polygons[p]) {
            const auto own = map.corners.find({p, point});
            polygon.push_back({mesh.points[point], own != map.corners.end() ? own->second : *map.points.Find(point)});
        }
        std::rotate(polygon.begin(),
                    std::min_element(polygon.begin(), polygon.end(),
                                     [](const Corner &a, const Corner &b) { return a.at < b.at; }),
                    polygon.end());
        out.push_back(polygon);
    }
    std::sort(out.begin(), out.end(), [](const auto &a, const auto &b) {
        for (size_t c = 0; c < a.size(); ++c)
            if (a[c].at != b[c].at) return a[c].at < b[c].at;
        return false;
    });
    return out;
}

void ExpectSameShape(const hostsim::Mesh &got, const hostsim::Mesh &want, float tolerance) {
    EXPECT_EQ(got.points.size(), want.points.size());
    const auto a = Corners(got), b = Corners(want);
    ASSERT_EQ(a.size(), b.size());
    for (size_t p = 0; p < a.size(); ++p)
        for (size_t c = 0; c < a[p].size(); ++c) {
            EXPECT_EQ(a[p][c].at, b[p][c].at) << p << " " << c;
            EXPECT_NEAR(a[p][c].uv.u, b[p][c].uv.u, tolerance) << p << " " << c;
            EXPECT_NEAR(a[p][c].uv.v, b[p][c].uv.v, tolerance) << p << " " << c;
        }
}

// Read, each compressed form gives the mesh of the plain file: the seam's two vertices welded
// into one point, the values dequantized as Draco gives them back (within half a step of
// their quantization), or exact.
TEST(GltfCompressed, ReadAsThePlainFile) {
    struct Case {
        const char *name;
        std::function<Builder()> make;
        float tolerance;
        const char *extension;
    };
    const Case cases[] = {
        {"Draco edgebreaker, lossless", [] { return Draco(draco::MESH_EDGEBREAKER_ENCODING, 0); }, 0,
         "KHR_draco_mesh_compression"},
        {"Draco sequential, 10-bit coordinates", [] { return Draco(draco::MESH_SEQUENTIAL_ENCODING, 10); }, 0.5f / 1023,
         "KHR_draco_mesh_compression"},
        {"meshopt, every view",
         [] {
             return Meshopt({"positions", "texcoords", "indices"});
         },
         0, "EXT_meshopt_compression"},
        {"meshopt, exponential filter", [] { return Meshopt({"texcoords"}, "EXPONENTIAL"); }, 0,
         "EXT_meshopt_compression"},
    };
    const Read plain = ReadGlb(Plain().Glb());
    ASSERT_TRUE(plain.ok) << plain.problem.Text();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = ReadGlb(Glb(c.make()));
        ASSERT_TRUE(r.ok) << r.problem.Text();
        ExpectSameShape(r.file.mesh, plain.file.mesh, c.tolerance);
        EXPECT_EQ(r.file.mesh.maps[0].corners.size(), plain.file.mesh.maps[0].corners.size());
        ASSERT_EQ(r.file.gltf->primitives.size(), 1u);
        EXPECT_EQ(r.file.gltf->primitives[0].compression, c.extension);
        const std::string info = orbhost::InfoText(orbhost::DescribeMesh(r.file));
        EXPECT_NE(info.find(std::string("3 triangles, ") + c.extension), std::string::npos) << info;
    }
}

// The counts a compressed stream or its JSON claims are bounded by the file before anything
// is decoded, so that a small file cannot make a large allocation.
TEST(GltfCompressed, RefusesCountsTheFileCannotHold) {
    struct Case {
        const char *name;
        std::function<Bytes()> make;
        const char *message;
    };
    auto draco = [](std::function<void(Bytes &)> change) {
        return [change] {
            Builder b = Draco(draco::MESH_SEQUENTIAL_ENCODING, 0);
            const size_t at = b.doc["bufferViews"][0].value("byteOffset", size_t(0));
            Bytes stream(b.bin.begin() + std::ptrdiff_t(at), b.bin.end());
            change(stream);
            b.bin.resize(at);
            b.bin.insert(b.bin.end(), stream.begin(), stream.end());
            b.doc["bufferViews"][0]["byteLength"] = stream.size();
            return Glb(b);
        };
    };
    const Case cases[] = {
        // The sequential encoder's counts follow the 11 bytes of the header: faces, points.
        {"Draco faces", draco([](Bytes &s) {
             s.insert(s.begin() + 11, {0xFF, 0xFF, 0xFF, 0xFF, 0x07});
         }),
         "claims 2147483647 faces"},
        {"Draco metadata", draco([](Bytes &s) { s[10] |= 0x80; }), "carries metadata"},
        {"Draco version", draco([](Bytes &s) { s[6] = 1; }), "expected 2.2"},
        {"Draco truncated", draco([](Bytes &s) { s.resize(s.size() / 2); }), "cannot be decoded"},
        {"meshopt count beyond the file",
         [] {
             Builder b = Meshopt({"positions"});
             b.doc["bufferViews"][0]["extensions"]["EXT_meshopt_compression"]["count"] = uint64_t(1) << 40;
             return Glb(b);
         },
         "decode to more bytes than a file of this size may make"},
        {"meshopt count beyond its bytes",
         [] {
             Builder b = Meshopt({"positions"});
             b.doc["bufferViews"][0]["extensions"]["EXT_meshopt_compression"]["count"] = 1000;
             return Glb(b);
         },
         "more than the codec makes of them"},
        {"meshopt stride",
         [] {
             Builder b = Meshopt({"positions"});
             b.doc["bufferViews"][0]["extensions"]["EXT_meshopt_compression"]["byteStride"] = 6;
             return Glb(b);
         },
         "byteStride 6"},
        {"meshopt data",
         [] {
             Builder b = Meshopt({"positions"});
             std::fill(b.bin.begin(), b.bin.begin() + 8, uint8_t(0x55));
             return Glb(b);
         },
         "cannot be decoded"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Read r = ReadGlb(c.make());
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.problem.message.find(c.message), std::string::npos) << r.problem.Text();
    }
}

class GltfCompressedFile : public testfiles::TempFolderTest {
protected:
    GltfCompressedFile() : TempFolderTest("gltf-compressed") {}
    gltftest::Bytes Contents(const std::string &name) const {
        std::ifstream in(folder_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// Written back: a run that changes nothing gives the file byte for byte; a changed value in a
// compressed set, or a vertex split in a primitive with anything compressed, is refused with
// the extension named and nothing written; a plain set beside compressed positions takes its
// values in place.
TEST_F(GltfCompressedFile, WritesBackOnlyWhatIsNotCompressed) {
    struct Case {
        const char *name;
        std::function<Builder()> make;
        std::function<void(hostsim::Mesh &)> edit;
        const char *refusal; // null: written
    };
    const auto none = [](hostsim::Mesh &) {};
    const auto value = [](hostsim::Mesh &m) { m.maps[0].points.Set(1, {0.25f, 0.125f}); };
    const auto split = [](hostsim::Mesh &m) {
        const uint32_t point = m.polygons[0][2]; // the vertex polygon 1 shows too
        m.maps[0].corners.insert_or_assign({0, point}, {0.5f, 0.5f});
    };
    const auto draco = [] { return Draco(draco::MESH_EDGEBREAKER_ENCODING, 12); };
    const auto positions = [] { return Meshopt({"positions"}); };
    const Case cases[] = {
        {"Draco, no change", draco, none, nullptr},
        {"Draco, a value", draco, value,
         "TEXCOORD_0 is compressed (KHR_draco_mesh_compression) and cannot be written "
         "in place; write another format"},
        {"meshopt, no change",
         [] {
             return Meshopt({"positions", "texcoords", "indices"});
         },
         none, nullptr},
        {"meshopt texcoords, a value", [] { return Meshopt({"texcoords"}); }, value,
         "TEXCOORD_0 is compressed (EXT_meshopt_compression)"},
        {"meshopt positions, a value", positions, value, nullptr},
        {"meshopt positions, a split", positions, split, "is compressed (EXT_meshopt_compression)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const gltftest::Bytes before = Glb(c.make());
        {
            std::ofstream out(folder_ / "quad.glb", std::ios::binary);
            out.write(reinterpret_cast<const char *>(before.data()), std::streamsize(before.size()));
        }
        meshio::MeshFile file;
        meshio::Problem problem;
        ASSERT_TRUE(meshio::ReadMeshFile(Path("quad.glb"), file, problem)) << problem.Text();
        c.edit(file.mesh);
        const bool written = meshio::WriteMeshFile(file, Path("quad.glb"), true, problem);
        const gltftest::Bytes after = Contents("quad.glb");
        if (c.refusal) {
            EXPECT_FALSE(written);
            EXPECT_NE(problem.message.find(c.refusal), std::string::npos) << problem.Text();
            EXPECT_TRUE(after == before);
            continue;
        }
        ASSERT_TRUE(written) << problem.Text();
        ASSERT_EQ(after.size(), before.size());
        meshio::MeshFile back;
        ASSERT_TRUE(meshio::ReadMeshFile(Path("quad.glb"), back, problem)) << problem.Text();
        EXPECT_EQ(back.mesh.maps[0].points, file.mesh.maps[0].points);
        EXPECT_EQ(back.mesh.maps[0].corners, file.mesh.maps[0].corners);
        // Converted, the mesh is complete: every polygon and value the compressed file holds.
        ASSERT_TRUE(meshio::WriteMeshFile(back, Path("quad.obj"), false, problem)) << problem.Text();
        meshio::MeshFile obj;
        ASSERT_TRUE(meshio::ReadMeshFile(Path("quad.obj"), obj, problem)) << problem.Text();
        ExpectSameShape(obj.mesh, back.mesh, 1e-6f);
    }
}

} // namespace
