// Mesh files made by other programs, read from the folder beside the project when it is there.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "lwo2_fixture.h"
#include "meshio/meshfile.h"
#include "obj_readback.h"

#ifdef ORB_HAVE_TINYOBJLOADER
#include <tiny_obj_loader.h>
#endif

namespace {

namespace fs = std::filesystem;
using hostsim::UV;
using Bytes = std::vector<uint8_t>;

// Lists the files in the real-data folder whose extension matches exactly, case included. The
// error_code overload makes a missing folder an empty range instead of an exception, so callers
// see an empty list and can skip. Directory order is unspecified, so the paths are sorted to keep
// test output in a steady order.
std::vector<std::string> RealFiles(const std::string &extension) {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(ORB_REAL_TESTDATA, error))
        if (entry.path().extension() == extension) files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in and must
// therefore expand in the test body itself. ORB_REAL_TESTDATA has to be a string literal, as it is
// joined to the message by literal concatenation.
#define REQUIRE_REAL_FILES(list)                                                                                       \
    if ((list).empty()) GTEST_SKIP() << "no real mesh files in " ORB_REAL_TESTDATA

// Only joins the path. Whether the file exists is left to the caller, through fs::exists or
// REQUIRE_REAL_FILES.
std::string Real(const char *name) { return std::string(ORB_REAL_TESTDATA) + "/" + name; }

// Binary mode and the unformatted stream iterator keep line ends and blanks as stored, which the
// byte comparisons depend on. A file that can't be opened gives an empty result, not an error.
Bytes FileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the mesh in the format it was read from. The file is taken as const, so a test can encode
// it, edit the mesh and encode it again. A failed write is recorded by EXPECT and the function
// still returns what it has, because a fatal ASSERT can't be used in a function that returns a
// value.
Bytes Encode(const meshio::MeshFile &file) {
    Bytes out;
    meshio::Problem problem;
    EXPECT_TRUE(meshio::EncodeMeshFile(file, file.format, out, problem)) << problem.Text();
    return out;
}

// Goes by the path, not by the content. The OBJ tests that loop over the folder use it to pass
// over files that the reader refuses.
bool IsUtf16(const std::string &path) { return path.find("UTF16") != std::string::npos; }

TEST(RealFiles, EveryLwo2RoundTripsToIdenticalBytes) {
    const std::vector<std::string> files = RealFiles(".lwo");
    REQUIRE_REAL_FILES(files);
    for (const std::string &path : files) {
        meshio::MeshFile file;
        meshio::Problem problem;
        ASSERT_TRUE(meshio::ReadMeshFile(path, file, problem)) << problem.Text();
        // EXPECT lets the loop go on, so one run reports each file that differs, whereas a file
        // that can't be read ends the test at the ASSERT above.
        EXPECT_EQ(Encode(file), FileBytes(path)) << path;
    }
}

// Every LWO2 file the suite holds (the real files, the fuzz seeds and regressions, any other
// under tests/) written back over itself: unchanged, with every UV value changed, and with
// every point given a value in every map. Each output keeps the layer index rule and reads back
// to the values written.
TEST(RealFiles, EveryLwo2WriteBackReadsBack) {
    std::vector<std::string> files = RealFiles(".lwo");
    std::error_code error;
    for (const auto &entry : fs::recursive_directory_iterator(std::string(ORB_SOURCE_DIR) + "/tests", error))
        if (entry.path().extension() == ".lwo") files.push_back(entry.path().string());
    // Fails where the other tests skip: files under tests/ are expected even when the folder of
    // real files is absent.
    ASSERT_FALSE(files.empty());
    struct Variant {
        const char *what;
        void (*edit)(hostsim::Mesh &);
    } variants[] = {
        {"unchanged", [](hostsim::Mesh &) {}},
        {"every value changed",
         [](hostsim::Mesh &mesh) {
             for (hostsim::UVMap &map : mesh.maps) {
                 // Changes values but adds and removes no entries: a shared (0.25, 0.75) becomes
                 // (0.75, -0.5), while the same value held by a corner becomes (0.75, 1.25) in the
                 // line below.
                 map.points.Update([](uint32_t, UV &uv) { uv = UV{uv.u + 0.5f, 0.25f - uv.v}; });
                 for (auto &[key, uv] : map.corners) uv = UV{uv.v, uv.u + 1};
             }
         }},
        {"every point given a value",
         [](hostsim::Mesh &mesh) {
             for (hostsim::UVMap &map : mesh.maps)
                 for (uint32_t p = 0; p < mesh.points.size(); ++p)
                     if (!map.points.Find(p)) map.points.Set(p, UV{float(p % 7) / 8, 0.125f});
         }},
    };
    for (const std::string &path : files)
        for (const Variant &v : variants) {
            // Read afresh for each variant, so that one variant's edit doesn't carry over into the
            // next.
            meshio::MeshFile file;
            meshio::Problem problem;
            ASSERT_TRUE(meshio::ReadMeshFile(path, file, problem)) << problem.Text();
            v.edit(file.mesh);
            const Bytes out = Encode(file);
            if (std::string(v.what) == "unchanged") {
                EXPECT_EQ(out, FileBytes(path)) << path;
            }
            EXPECT_EQ(lwo2test::LayerIndexBreach(out), "") << path << ", " << v.what;
            meshio::MeshFile again;
            ASSERT_TRUE(meshio::ReadMeshBytes("again.lwo", meshio::Format::kLwo2, out, again, problem))
                << path << ", " << v.what << ": " << problem.Text();
            // Has to be fatal, since the loop below indexes both map lists with the same m.
            ASSERT_EQ(again.mesh.maps.size(), file.mesh.maps.size()) << path;
            for (size_t m = 0; m < file.mesh.maps.size(); ++m) {
                EXPECT_EQ(again.mesh.maps[m].points, file.mesh.maps[m].points) << path << ", " << v.what;
                EXPECT_EQ(again.mesh.maps[m].corners, file.mesh.maps[m].corners) << path << ", " << v.what;
            }
        }
}

TEST(RealFiles, EveryObjRoundTripsToIdenticalBytes) {
    const std::vector<std::string> files = RealFiles(".obj");
    REQUIRE_REAL_FILES(files);
    for (const std::string &path : files) {
        if (IsUtf16(path)) continue;
        meshio::MeshFile file;
        meshio::Problem problem;
        ASSERT_TRUE(meshio::ReadMeshFile(path, file, problem)) << problem.Text();
        EXPECT_EQ(Encode(file), FileBytes(path)) << path;
    }
}

// Written back unchanged and with every UV moved, each file reads again as the mesh written.
TEST(RealFiles, EveryObjWriteBackReadsBackAsWritten) {
    const std::vector<std::string> files = RealFiles(".obj");
    REQUIRE_REAL_FILES(files);
    for (const std::string &path : files) {
        if (IsUtf16(path)) continue;
        SCOPED_TRACE(path);
        meshio::MeshFile file;
        meshio::Problem problem;
        ASSERT_TRUE(meshio::ReadMeshFile(path, file, problem)) << problem.Text();
        // The unedited write is checked first, so a failure here points at the round trip itself
        // and not at the edit below.
        objtest::ExpectReadsBackAs(Encode(file), file.mesh);
        // maps[0] is used next, so an OBJ file in the folder that yields no UV map fails the test
        // here.
        ASSERT_FALSE(file.mesh.maps.empty());
        hostsim::UVMap &map = file.mesh.maps[0];
        // Shared and per-corner values go through the same formula, so values that were equal stay
        // equal: (0.5, 0.5) becomes (0.375, 0.625) in both places.
        auto move = [](UV &value) { value = UV{value.u * 0.5f + 0.125f, 1.0f - value.v * 0.75f}; };
        map.points.Update([&](uint32_t, UV &value) { move(value); });
        for (auto &[key, value] : map.corners) move(value);
        objtest::ExpectReadsBackAs(Encode(file), file.mesh);
    }
}

TEST(RealFiles, WhatTheLwo2FilesHold) {
    const std::vector<std::string> files = RealFiles(".lwo");
    REQUIRE_REAL_FILES(files);
    struct Case {
        const char *name;
        // Points and polygons are totals over all layers, which is why hierarchy.lwo is written as
        // sums: 290 points and 306 polygons in its four layers.
        size_t layers, points, polygons;
        std::vector<std::string> maps;
        size_t corners; // of the first map
    } cases[] = {
        {"boxuv.lwo", 1, 24, 6, {"Texture"}, 0},
        {"box_2uv_1unused.lwo", 1, 8, 6, {"testUV0", "testUV1"}, 2},
        {"earth_uv_cylindrical_y.lwo", 1, 266, 288, {"TextureUVMap"}, 20},
        {"hierarchy.lwo", 4, 8 + 266 + 8 + 8, 6 + 288 + 6 + 6, {}, 0},
        {"Subdivision.lwo", 1, 26, 24, {}, 0},
    };
    for (const Case &c : cases) {
        meshio::MeshFile file;
        meshio::Problem problem;
        // The skip above covers only a folder without any .lwo file. Once there is one, all the
        // files named in the table must be present, or this fails.
        ASSERT_TRUE(meshio::ReadMeshFile(Real(c.name), file, problem)) << problem.Text();
        EXPECT_EQ(file.mesh.layers.size(), c.layers) << c.name;
        EXPECT_EQ(file.mesh.points.size(), c.points) << c.name;
        EXPECT_EQ(file.mesh.polygons.size(), c.polygons) << c.name;
        std::vector<std::string> maps;
        for (const hostsim::UVMap &map : file.mesh.maps) maps.push_back(map.name);
        EXPECT_EQ(maps, c.maps) << c.name;
        if (!maps.empty()) {
            EXPECT_EQ(file.mesh.maps[0].corners.size(), c.corners) << c.name;
        }
    }
}

TEST(RealFiles, Utf16ObjIsRefusedAtItsFirstLine) {
    meshio::MeshFile file;
    meshio::Problem problem;
    if (!fs::exists(Real("box_UTF16BE.obj"))) GTEST_SKIP() << "no real mesh files";
    EXPECT_FALSE(meshio::ReadMeshFile(Real("box_UTF16BE.obj"), file, problem));
    EXPECT_EQ(problem.Text(),
              Real("box_UTF16BE.obj") + ": line 1: UTF-16 text (byte order mark FE FF); expected ASCII or UTF-8 text");
}

// The two lists run in parallel: ids[i] is the four-letter id of chunks[i], which holds the whole
// chunk with its header and any pad byte.
struct ChunkList {
    std::vector<std::string> ids;
    std::vector<Bytes> chunks;
};

// Splits an IFF file into its top-level chunks, starting after the 12 bytes of FORM, length and
// form type. The chunk lengths are taken as they stand, so they must fit the file.
ChunkList Chunks(const Bytes &file) {
    ChunkList list;
    for (size_t p = 12; p + 8 <= file.size();) {
        // The length is big-endian. Each byte is widened to uint32_t before its shift, since a
        // byte of 128 or more shifted by 24 would not fit a signed int.
        uint32_t n = uint32_t(file[p + 4]) << 24 | uint32_t(file[p + 5]) << 16 | uint32_t(file[p + 6]) << 8 |
                     file[p + 7];
        // Chunks are padded to an even length, and the pad byte isn't counted in n: with n = 5 the
        // chunk takes 8 + 5 + 1 = 14 bytes.
        size_t size = 8 + n + (n & 1);
        list.ids.emplace_back(file.begin() + long(p), file.begin() + long(p) + 4);
        list.chunks.emplace_back(file.begin() + long(p), file.begin() + long(p + size));
        p += size;
    }
    return list;
}

// Rounds to the nearest 1/64, halves upwards: 0.3 gives 19.2, then floor(19.7) = 19, so 0.296875.
// The sum is done in double so that adding 0.5 loses no float precision.
float Snap(float value) { return float(std::floor(double(value) * 64.0 + 0.5) / 64.0); }

TEST(RealFiles, SnappingEveryEarthUVChangesOnlyItsTxuvChunks) {
    if (!fs::exists(Real("earth_uv_cylindrical_y.lwo"))) GTEST_SKIP() << "no real mesh files";
    meshio::MeshFile file;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::ReadMeshFile(Real("earth_uv_cylindrical_y.lwo"), file, problem)) << problem.Text();
    hostsim::UVMap &map = file.mesh.maps[0];
    map.points.Update([](uint32_t, UV &value) { value = UV{Snap(value.u), Snap(value.v)}; });
    for (auto &[key, value] : map.corners) value = UV{Snap(value.u), Snap(value.v)};
    const Bytes before = FileBytes(file.path), after = Encode(file);
    ChunkList a = Chunks(before), b = Chunks(after);
    // Equal id lists also mean equal counts, so the loop below can index both chunk lists with i.
    ASSERT_EQ(a.ids, b.ids);
    std::vector<std::string> changed;
    for (size_t i = 0; i < a.ids.size(); ++i)
        if (a.chunks[i] != b.chunks[i]) changed.push_back(a.ids[i]);
    // Shared point values are stored in VMAP and per-polygon ones in VMAD. The list is in file
    // order and names each changed chunk, so a second changed VMAP would fail too.
    EXPECT_EQ(changed, (std::vector<std::string>{"VMAP", "VMAD"}));
    meshio::MeshFile again;
    ASSERT_TRUE(meshio::ReadMeshBytes("again.lwo", meshio::Format::kLwo2, after, again, problem)) << problem.Text();
    EXPECT_EQ(again.mesh.maps[0].points, map.points);
    EXPECT_EQ(again.mesh.maps[0].corners, map.corners);
}

// Splits at LF only, so a CR stays at the end of its line and a changed line end shows up as a
// changed line.
std::vector<std::string> Lines(const Bytes &bytes) {
    std::vector<std::string> lines;
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Moving the UVs of one material's faces rewrites vt and f lines only; everything else stays.
TEST(RealFiles, EditedObjKeepsEveryOtherLine) {
    if (!fs::exists(Real("spider.obj"))) GTEST_SKIP() << "no real mesh files";
    meshio::MeshFile file;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::ReadMeshFile(Real("spider.obj"), file, problem)) << problem.Text();
    hostsim::Mesh &mesh = file.mesh;
    hostsim::UVMap &map = mesh.maps[0];
    const std::string surface = mesh.polygonSurfaces.at(0);
    // A set, because neighbouring faces share points: each point must be shifted by 0.5 once, not
    // once per face.
    std::set<uint32_t> moved;
    for (size_t f = 0; f < mesh.polygons.size(); ++f)
        if (mesh.polygonSurfaces[f] == surface)
            for (uint32_t p : mesh.polygons[f]) moved.insert(p);
    // Only shared values move; points without one are passed over and per-corner values stay.
    // Faces of other materials that use a moved point's shared value change with it.
    for (uint32_t p : moved)
        if (const UV *value = map.points.Find(p)) map.points.Set(p, UV{value->u + 0.5f, value->v});
    const Bytes after = Encode(file);

    std::vector<std::string> a = Lines(FileBytes(file.path)), b = Lines(after);
    // Dropping the vt and f lines before comparing lets the write add vt lines without upsetting
    // the comparison, while the remaining lines must match in text and order.
    auto untouched = [](const std::vector<std::string> &lines) {
        std::vector<std::string> kept;
        for (const std::string &line : lines)
            if (line.rfind("vt ", 0) != 0 && line.rfind("f ", 0) != 0) kept.push_back(line);
        return kept;
    };
    EXPECT_EQ(untouched(a), untouched(b));
    size_t changedFaces = 0;
    // Lines are paired by position, so a vt line added above the faces would shift them and make
    // them count as changed.
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) changedFaces += a[i] != b[i] && a[i].rfind("f ", 0) == 0;
    EXPECT_LT(changedFaces, mesh.polygons.size());

    meshio::MeshFile again;
    ASSERT_TRUE(meshio::ReadMeshBytes("again.obj", meshio::Format::kObj, after, again, problem)) << problem.Text();
    EXPECT_EQ(again.mesh.points, mesh.points);
    EXPECT_EQ(again.mesh.polygons, mesh.polygons);
    for (uint32_t f = 0; f < mesh.polygons.size(); ++f)
        for (uint32_t p : mesh.polygons[f]) {
            // Compares what each corner shows, not how it is stored. If a shared 0.25 moves to
            // 0.75 and a corner already had its own 0.75, the file reads back with one shared
            // value and no corner entry.
            auto value = [&](const hostsim::UVMap &m) -> std::optional<UV> {
                auto it = m.corners.find({f, p});
                return it != m.corners.end() ? it->second : m.points.Get(p);
            };
            ASSERT_EQ(value(again.mesh.maps[0]), value(map)) << f << " " << p;
        }
}

#ifdef ORB_HAVE_TINYOBJLOADER
// tinyobjloader, read without triangulation, sees the same points, faces and corner UVs.
TEST(RealFiles, ObjGeometryAndUVsAgreeWithTinyobjloader) {
    const std::vector<std::string> files = RealFiles(".obj");
    REQUIRE_REAL_FILES(files);
    for (const std::string &path : files) {
        if (IsUtf16(path)) continue;
        meshio::MeshFile file;
        meshio::Problem problem;
        ASSERT_TRUE(meshio::ReadMeshFile(path, file, problem)) << problem.Text();
        tinyobj::ObjReaderConfig config;
        // Triangulation would split quads and larger faces, and the face and corner counts could
        // no longer be matched one to one.
        config.triangulate = false;
        config.mtl_search_path = "/nonexistent"; // materials are not what is compared
        tinyobj::ObjReader reader;
        ASSERT_TRUE(reader.ParseFromFile(path, config)) << reader.Error();
        const tinyobj::attrib_t &attrib = reader.GetAttrib();
        const hostsim::Mesh &mesh = file.mesh;
        ASSERT_EQ(attrib.vertices.size(), 3 * mesh.points.size()) << path;
        for (size_t p = 0; p < mesh.points.size(); ++p)
            for (int a = 0; a < 3; ++a)
                ASSERT_NEAR(attrib.vertices[3 * p + a], mesh.points[p][a], 1e-5) << path << " " << p;
        // Counts faces across all shapes, since the mesh keeps one polygon list, whereas the
        // offset into the indices starts again at 0 for each shape.
        size_t f = 0;
        for (const tinyobj::shape_t &shape : reader.GetShapes()) {
            size_t at = 0;
            for (unsigned char corners : shape.mesh.num_face_vertices) {
                ASSERT_LT(f, mesh.polygons.size()) << path;
                ASSERT_EQ(corners, mesh.polygons[f].size()) << path << " face " << f;
                for (size_t c = 0; c < corners; ++c) {
                    const tinyobj::index_t index = shape.mesh.indices[at + c];
                    const uint32_t point = mesh.polygons[f][c];
                    ASSERT_EQ(uint32_t(index.vertex_index), point) << path << " face " << f;
                    std::optional<UV> ours;
                    if (!mesh.maps.empty()) {
                        auto it = mesh.maps[0].corners.find({uint32_t(f), point});
                        ours = it != mesh.maps[0].corners.end() ? it->second : mesh.maps[0].points.Get(point);
                    }
                    // The loader gives a corner without a vt the index -1, which must go with no
                    // value on our side.
                    ASSERT_EQ(index.texcoord_index >= 0, ours.has_value()) << path << " face " << f;
                    if (ours) {
                        // Texture coordinates lie flat, two floats for each vt: index 3 is found
                        // at 6 and 7.
                        EXPECT_NEAR(attrib.texcoords[2 * index.texcoord_index], ours->u, 1e-6) << path;
                        EXPECT_NEAR(attrib.texcoords[2 * index.texcoord_index + 1], ours->v, 1e-6) << path;
                    }
                }
                at += corners;
                ++f;
            }
        }
        // The check inside the loop catches surplus faces from the loader; this one catches faces
        // it lacks.
        EXPECT_EQ(f, mesh.polygons.size()) << path;
    }
}
#endif

} // namespace
