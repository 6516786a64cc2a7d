// The real mesh files and their conversions as assimp, a reader independent of ours, sees them:
// what `orbhost info` reports must be what assimp finds, and a file converted to the other
// format must show assimp the same faces (corner positions in order, so also the same facing,
// and texture coordinates) as the source, as float numbers exactly. assimp reads without
// triangulating or joining vertices, and converts LightWave's left-handed space itself.
#ifdef ORB_HAVE_ASSIMP

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "meshio/meshfile.h"
#include "runner/info.h"

namespace {

namespace fs = std::filesystem;

using Corner = std::array<float, 5>; // x, y, z, u, v (u, v 0 without a texture channel)

struct Face {
    std::string material;
    std::vector<Corner> corners; // turned to begin at the least corner: the cycle is what counts
    friend bool operator<(const Face &a, const Face &b) {
        return std::tie(a.material, a.corners) < std::tie(b.material, b.corners);
    }
};

struct Seen {
    std::vector<Face> faces;                 // sorted
    std::map<std::string, size_t> nodeFaces; // faces under each node name (LWO: layer)
    std::map<std::string, std::set<std::array<float, 3>>> nodePositions;
    std::map<std::string, size_t> materialFaces;
    size_t uvChannels = 0; // the most any mesh has
    std::string error;
};

Face Turned(Face face) {
    std::rotate(face.corners.begin(), std::min_element(face.corners.begin(), face.corners.end()), face.corners.end());
    return face;
}

void Visit(const aiScene &scene, const aiNode &node, const aiMatrix4x4 &parent, Seen &seen) {
    const aiMatrix4x4 world = parent * node.mTransformation;
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        const aiMesh &mesh = *scene.mMeshes[node.mMeshes[i]];
        aiString material;
        scene.mMaterials[mesh.mMaterialIndex]->Get(AI_MATKEY_NAME, material);
        seen.uvChannels = std::max<size_t>(seen.uvChannels, mesh.GetNumUVChannels());
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            Face face{material.C_Str(), {}};
            for (unsigned k = 0; k < mesh.mFaces[f].mNumIndices; ++k) {
                const unsigned v = mesh.mFaces[f].mIndices[k];
                const aiVector3D p = world * mesh.mVertices[v];
                const aiVector3D uv = mesh.mTextureCoords[0] ? mesh.mTextureCoords[0][v] : aiVector3D();
                face.corners.push_back({p.x, p.y, p.z, uv.x, uv.y});
                seen.nodePositions[node.mName.C_Str()].insert({p.x, p.y, p.z});
            }
            seen.faces.push_back(Turned(std::move(face)));
            ++seen.nodeFaces[node.mName.C_Str()];
            ++seen.materialFaces[material.C_Str()];
        }
    }
    for (unsigned c = 0; c < node.mNumChildren; ++c) Visit(scene, *node.mChildren[c], world, seen);
}

Seen Look(const aiScene *scene, const Assimp::Importer &importer) {
    Seen seen;
    if (!scene || !scene->mRootNode) {
        seen.error = importer.GetErrorString();
        return seen;
    }
    Visit(*scene, *scene->mRootNode, aiMatrix4x4(), seen);
    std::sort(seen.faces.begin(), seen.faces.end());
    return seen;
}

Seen LookAtFile(const std::string &path) {
    Assimp::Importer importer;
    return Look(importer.ReadFile(path, 0), importer);
}

Seen LookAtBytes(const std::vector<uint8_t> &bytes, meshio::Format format) {
    Assimp::Importer importer;
    return Look(
        importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, format == meshio::Format::kObj ? "obj" : "lwo"),
        importer);
}

std::string Text(const Face &face) {
    std::string text = "\"" + face.material + "\"";
    for (const Corner &c : face.corners) {
        text += " (";
        for (size_t i = 0; i < c.size(); ++i) text += (i ? i == 3 ? " uv " : "," : "") + std::to_string(c[i]);
        text += ")";
    }
    return text;
}

// assimp's own decimal reading may land a float or two off the nearest one: numbers it read
// from OBJ text are compared within `ulps` units in the last place, binary ones exactly (0).
bool Near(const Face &a, const Face &b, int ulps) {
    if (a.material != b.material || a.corners.size() != b.corners.size()) return false;
    for (size_t c = 0; c < a.corners.size(); ++c)
        for (size_t i = 0; i < a.corners[c].size(); ++i) {
            float x = a.corners[c][i];
            for (int step = 0; step < ulps && x < b.corners[c][i]; ++step) x = std::nextafter(x, b.corners[c][i]);
            for (int step = 0; step < ulps && x > b.corners[c][i]; ++step) x = std::nextafter(x, b.corners[c][i]);
            if (x != b.corners[c][i]) return false;
        }
    return true;
}

// Empty when the lists are equal; else their sizes and the first face that differs.
std::string Difference(const std::vector<Face> &seen, const std::vector<Face> &wanted, int ulps = 0) {
    auto [a, b] = std::mismatch(seen.begin(), seen.end(), wanted.begin(), wanted.end(),
                                [&](const Face &x, const Face &y) { return Near(x, y, ulps); });
    if (a == seen.end() && b == wanted.end()) return "";
    return std::to_string(seen.size()) + " faces against " + std::to_string(wanted.size()) +
           "; first difference: " + (a == seen.end() ? "none" : Text(*a)) + " against " +
           (b == wanted.end() ? "none" : Text(*b));
}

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
            hostsim::UV uv;
            if (map) {
                auto corner = map->corners.find({uint32_t(f), point});
                if (corner != map->corners.end())
                    uv = corner->second;
                else if (const hostsim::UV *shared = map->points.Find(point))
                    uv = *shared;
            }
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

} // namespace

#endif // ORB_HAVE_ASSIMP
