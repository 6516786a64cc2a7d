// The real mesh files and their conversions as assimp, a reader independent of ours, sees them:
// what `orbhost info` reports must be what assimp finds, and a file converted to the other
// format must show assimp the same faces (corner positions in order, so also the same facing,
// and texture coordinates) as the source, as float numbers exactly. assimp reads without
// triangulating or joining vertices, and converts LightWave's left-handed space itself.
#ifdef ORB_HAVE_ASSIMP

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "assimp_faces.h"
#include "gltf_validate.h"
#include "meshio/meshfile.h"
#include "runner/info.h"

namespace {

namespace fs = std::filesystem;

using namespace assimpcheck;
using testfiles::ExpectValidGltf;

std::vector<std::string> RealFiles() {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(ORB_REAL_TESTDATA, error)) {
        const std::string name = entry.path().filename().string();
        // The UTF-16 file is input to refuse, not a model.
        if (meshio::FormatOfPath(name) && name.find("UTF16") == std::string::npos)
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

#define REQUIRE_REAL_FILES(list)                                                                                       \
    if ((list).empty()) GTEST_SKIP() << "no real mesh files in " ORB_REAL_TESTDATA

// The faces of a mesh as assimp shows its file: an LWO2 mesh in the right-handed space (Z
// negated, corners reversed), the texture coordinates of the map assimp gives first (the
// file's first) at each corner.
std::vector<Face> OurFaces(const meshio::MeshFile &file, const std::string &unnamed = "Default") {
    const hostsim::Mesh &mesh = file.mesh;
    const bool lwo = file.format == meshio::Format::kLwo2;
    const hostsim::UVMap *map = mesh.maps.empty() ? nullptr : &mesh.maps.front();
    std::vector<Face> faces;
    for (size_t f = 0; f < mesh.polygons.size(); ++f) {
        Face face;
        face.material = mesh.polygonSurfaces.empty() || mesh.polygonSurfaces[f].empty() ? unnamed
                                                                                        : mesh.polygonSurfaces[f];
        for (uint32_t point : mesh.polygons[f]) {
            const auto &p = mesh.points[point];
            const hostsim::UV uv = CornerValue(map, uint32_t(f), point);
            face.corners.push_back({float(p[0]), float(p[1]), lwo ? -float(p[2]) : float(p[2]), uv.u, uv.v});
        }
        if (lwo) std::reverse(face.corners.begin(), face.corners.end());
        faces.push_back(Turned(std::move(face)));
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

// What info says of each real file is what assimp finds: the polygons of every layer (LWO2),
// surface and material, the points the layer's polygons use, how many maps hold values, and
// the faces themselves with their corners' texture coordinates.
TEST(AssimpCheck, InfoOfEveryRealFileIsWhatAssimpFinds) {
    const std::vector<std::string> files = RealFiles();
    REQUIRE_REAL_FILES(files);
    for (const std::string &path : files) {
        SCOPED_TRACE(path);
        meshio::MeshFile file;
        meshio::Problem problem;
        ASSERT_TRUE(meshio::ReadMeshFile(path, file, problem)) << problem.Text();
        const orbhost::MeshInfo info = orbhost::DescribeMesh(file);
        const Seen seen = LookAtFile(path);
        ASSERT_EQ(seen.error, "");
        EXPECT_EQ(seen.faces.size(), info.polygons);
        const bool obj = file.format == meshio::Format::kObj;
        EXPECT_EQ(Difference(seen.faces, OurFaces(file, obj ? "DefaultMaterial" : "Default"), obj ? 2 : 0), "");

        std::map<std::string, size_t> surfaces;
        for (const orbhost::InfoCount &surface : info.surfaces) surfaces[surface.name] = surface.polygons;
        if (surfaces.empty()) surfaces[""] = info.polygons;
        if (surfaces.count(""))
            surfaces[file.format == meshio::Format::kLwo2 ? "Default" : "DefaultMaterial"] += std::exchange(
                surfaces[""], 0);
        std::erase_if(surfaces, [](const auto &entry) { return entry.second == 0; });
        EXPECT_EQ(seen.materialFaces, surfaces);

        size_t mapsWithValues = 0;
        for (const orbhost::MeshInfo::Map &map : info.maps) mapsWithValues += map.shared + map.perPolygon > 0;
        EXPECT_EQ(seen.uvChannels, mapsWithValues);

        for (size_t l = 0; l < info.layers.size(); ++l) {
            const orbhost::MeshInfo::Layer &layer = info.layers[l];
            // assimp names an unnamed layer by its place among the layers.
            const std::string name = layer.name.empty() ? "Layer_" + std::to_string(l) : layer.name;
            EXPECT_EQ(seen.nodeFaces.count(name) ? seen.nodeFaces.at(name) : 0, layer.polygons) << name;
            std::set<uint32_t> used;
            const hostsim::Layer &ours = file.mesh.layers[l];
            for (uint32_t p = ours.firstPolygon; p < ours.firstPolygon + ours.polygonCount; ++p)
                used.insert(file.mesh.polygons[p].begin(), file.mesh.polygons[p].end());
            std::set<std::array<float, 3>> positions;
            for (uint32_t point : used) {
                const auto &p = file.mesh.points[point];
                positions.insert({float(p[0]), float(p[1]), -float(p[2])});
            }
            EXPECT_EQ(seen.nodePositions.count(name) ? seen.nodePositions.at(name).size() : 0, positions.size())
                << name;
        }
        if (file.format == meshio::Format::kObj) {
            for (const orbhost::MeshInfo::Group &group : info.groups)
                EXPECT_EQ(seen.nodeFaces.count(group.name) ? seen.nodeFaces.at(group.name) : 0, group.polygons)
                    << group.name;
        }
    }
}

// Every real file converted to the other format shows assimp the faces of the source, and
// converted back reads (in our reader) as the source: the same positions (an OBJ's numbers
// rounded to the floats LWO2 holds), the same polygons in the same corner order, the same
// corner values, layers by name and polygon count.
TEST(AssimpCheck, ConversionsKeepWhatAssimpSeesAndComeBack) {
    const std::vector<std::string> files = RealFiles();
    REQUIRE_REAL_FILES(files);
    for (const std::string &path : files) {
        SCOPED_TRACE(path);
        meshio::MeshFile file;
        meshio::Problem problem;
        ASSERT_TRUE(meshio::ReadMeshFile(path, file, problem)) << problem.Text();
        const meshio::Format other = file.format == meshio::Format::kObj ? meshio::Format::kLwo2 : meshio::Format::kObj;
        std::vector<uint8_t> converted;
        ASSERT_TRUE(meshio::EncodeMeshFile(file, other, converted, problem)) << problem.Text();

        const Seen source = LookAtFile(path), target = LookAtBytes(converted, other);
        ASSERT_EQ(target.error, "");
        std::vector<Face> sourceFaces = source.faces, targetFaces = target.faces;
        // Materials: an LWO2 polygon always has a surface, an OBJ face may have none.
        for (std::vector<Face> *faces : {&sourceFaces, &targetFaces})
            for (Face &face : *faces)
                if (face.material == "DefaultMaterial") face.material = "Default";
        std::sort(sourceFaces.begin(), sourceFaces.end());
        std::sort(targetFaces.begin(), targetFaces.end());
        EXPECT_EQ(Difference(targetFaces, sourceFaces, 2), ""); // one side read from OBJ text

        meshio::MeshFile middle, back;
        ASSERT_TRUE(meshio::ReadMeshBytes(other == meshio::Format::kObj ? "mid.obj" : "mid.lwo", other, converted,
                                          middle, problem))
            << problem.Text();
        std::vector<uint8_t> again;
        ASSERT_TRUE(meshio::EncodeMeshFile(middle, file.format, again, problem)) << problem.Text();
        ASSERT_TRUE(meshio::ReadMeshBytes(path, file.format, again, back, problem)) << problem.Text();
        ASSERT_EQ(back.mesh.points.size(), file.mesh.points.size());
        for (size_t p = 0; p < file.mesh.points.size(); ++p)
            for (int a = 0; a < 3; ++a)
                ASSERT_EQ(float(back.mesh.points[p][a]), float(file.mesh.points[p][a])) << "point " << p;
        EXPECT_EQ(back.mesh.polygons, file.mesh.polygons);
        EXPECT_EQ(Difference(OurFaces(back), OurFaces(file)), "");
        ASSERT_EQ(back.mesh.layers.size(), file.mesh.layers.size());
        for (size_t l = 0; l < file.mesh.layers.size(); ++l) {
            EXPECT_EQ(back.mesh.layers[l].polygonCount, file.mesh.layers[l].polygonCount);
            if (file.mesh.layers.size() > 1) {
                EXPECT_EQ(back.mesh.layers[l].name, file.mesh.layers[l].name);
            }
        }
    }
}

// Every real file written as a new glTF file (.glb and .gltf) passes the validator and shows
// assimp its polygons as the triangles TriangulatePolygon makes of them, with their positions
// (in glTF's space), facing, texture coordinates (of the map that becomes TEXCOORD_0, the first
// by name) and materials; read back and converted on to LWO2 and OBJ, it shows the same.
TEST(AssimpCheck, RealFilesWrittenAsGltfShowTheirTriangles) {
    const std::vector<std::string> files = RealFiles();
    REQUIRE_REAL_FILES(files);
    const fs::path folder = fs::temp_directory_path() / ("orb-gltf-real-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const struct Removed {
        fs::path path;
        ~Removed() {
            std::error_code ignored;
            fs::remove_all(path, ignored);
        }
    } removed{folder}; // however the test ends
    std::vector<std::string> written;
    auto unnamed = [](std::vector<Face> faces) {
        for (Face &face : faces)
            if (face.material == "DefaultMaterial" || face.material == "Default")
                face.material = ""; // assimp's name for none (OBJ), and LWO2's
        std::sort(faces.begin(), faces.end());
        return faces;
    };
    // glTF's names are UTF-8: a name that is not (Latin-1 in an OBJ) has U+FFFD where it is not.
    auto utf8 = [](std::vector<Face> faces) {
        for (Face &face : faces)
            face.material =
                nlohmann::json::parse(
                    nlohmann::json(face.material).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
                    .get<std::string>();
        return faces;
    };
    // Read back, the vertices of a primitive at one position are one point: a triangle with two
    // corners there has a point twice, and is left out.
    auto welded = [](std::vector<Face> faces) {
        std::erase_if(faces, [](const Face &face) {
            auto at = [&](size_t c) { return std::array{face.corners[c][0], face.corners[c][1], face.corners[c][2]}; };
            return at(0) == at(1) || at(1) == at(2) || at(0) == at(2);
        });
        return faces;
    };
    for (const std::string &path : files) {
        SCOPED_TRACE(path);
        meshio::MeshFile file;
        meshio::Problem problem;
        ASSERT_TRUE(meshio::ReadMeshFile(path, file, problem)) << problem.Text();
        const hostsim::UVMap *first = nullptr;
        for (const hostsim::UVMap &map : file.mesh.maps)
            if ((!map.points.Empty() || !map.corners.empty()) && (!first || map.name < first->name)) first = &map;
        const std::vector<Face> wanted = utf8(
            unnamed(TriangleFaces(file.mesh, file.format == meshio::Format::kLwo2, first, "")));
        for (const meshio::Format format : {meshio::Format::kGlb, meshio::Format::kGltf}) {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(meshio::EncodeMeshFile(file, format, bytes, problem)) << problem.Text();
            const std::string name = fs::path(path).stem().string();
            written.push_back((folder / (name + "." + Hint(format))).string());
            std::ofstream(written.back(), std::ios::binary)
                .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
            const Seen seen = LookAtBytes(bytes, format);
            ASSERT_EQ(seen.error, "");
            EXPECT_EQ(Difference(unnamed(seen.faces), wanted), "") << Hint(format);

            meshio::MeshFile back;
            ASSERT_TRUE(meshio::ReadMeshBytes(written.back(), format, bytes, back, problem)) << problem.Text();
            for (const meshio::Format other : {meshio::Format::kLwo2, meshio::Format::kObj}) {
                std::vector<uint8_t> converted;
                ASSERT_TRUE(meshio::EncodeMeshFile(back, other, converted, problem)) << problem.Text();
                const Seen again = LookAtBytes(converted, other);
                ASSERT_EQ(again.error, "");
                EXPECT_EQ(Difference(unnamed(again.faces), welded(wanted), other == meshio::Format::kObj ? 2 : 0), "")
                    << Hint(format) << " to " << Hint(other);
            }
        }
    }
    ExpectValidGltf(written, folder.string());
}

} // namespace

#endif // ORB_HAVE_ASSIMP
