// The faces of a mesh file as assimp, a reader independent of ours, sees them: each face with its
// material and its corners (position and the first texture coordinate set), as float numbers.
// assimp reads without triangulating or joining vertices, and converts LightWave's left-handed
// space itself. Faces, their comparison and the faces a mesh should show are there without
// assimp too, for comparisons with our own reader.
#pragma once

#ifdef ORB_HAVE_ASSIMP
#include <assimp/Importer.hpp>
#include <assimp/material.h>
#include <assimp/scene.h>
#endif

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "meshio/gltf.h"
#include "meshio/meshfile.h"

namespace assimpcheck {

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

inline Face Turned(Face face) {
    std::rotate(face.corners.begin(), std::min_element(face.corners.begin(), face.corners.end()), face.corners.end());
    return face;
}

#ifdef ORB_HAVE_ASSIMP
inline void Visit(const aiScene &scene, const aiNode &node, const aiMatrix4x4 &parent, Seen &seen) {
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

inline Seen Look(const aiScene *scene, const Assimp::Importer &importer) {
    Seen seen;
    if (!scene || !scene->mRootNode) {
        seen.error = importer.GetErrorString();
        return seen;
    }
    Visit(*scene, *scene->mRootNode, aiMatrix4x4(), seen);
    std::sort(seen.faces.begin(), seen.faces.end());
    return seen;
}

inline Seen LookAtFile(const std::string &path) {
    Assimp::Importer importer;
    return Look(importer.ReadFile(path, 0), importer);
}

// The extension assimp's readers are chosen by, for bytes in memory.
inline const char *Hint(meshio::Format format) {
    switch (format) {
    case meshio::Format::kLwo2:
        return "lwo";
    case meshio::Format::kObj:
        return "obj";
    case meshio::Format::kGltf:
        return "gltf";
    case meshio::Format::kGlb:
        return "glb";
    }
    return "";
}

inline Seen LookAtBytes(const std::vector<uint8_t> &bytes, meshio::Format format) {
    Assimp::Importer importer;
    return Look(importer.ReadFileFromMemory(bytes.data(), bytes.size(), 0, Hint(format)), importer);
}

#endif // ORB_HAVE_ASSIMP

inline std::string Text(const Face &face) {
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
inline bool Near(const Face &a, const Face &b, int ulps) {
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
inline std::string Difference(const std::vector<Face> &seen, const std::vector<Face> &wanted, int ulps = 0) {
    auto [a, b] = std::mismatch(seen.begin(), seen.end(), wanted.begin(), wanted.end(),
                                [&](const Face &x, const Face &y) { return Near(x, y, ulps); });
    if (a == seen.end() && b == wanted.end()) return "";
    return std::to_string(seen.size()) + " faces against " + std::to_string(wanted.size()) +
           "; first difference: " + (a == seen.end() ? "none" : Text(*a)) + " against " +
           (b == wanted.end() ? "none" : Text(*b));
}

// The value a polygon's corner shows in `map`: its own, else its point's shared one, else (0, 0).
inline hostsim::UV CornerValue(const hostsim::UVMap *map, uint32_t polygon, uint32_t point) {
    if (!map) return {};
    auto corner = map->corners.find({polygon, point});
    if (corner != map->corners.end()) return corner->second;
    if (const hostsim::UV *shared = map->points.Find(point)) return *shared;
    return {};
}

// The faces a new glTF file of this mesh shows assimp: each polygon of 3 corners or more as the
// triangles TriangulatePolygon makes of it, a LightWave mesh's (`leftHanded`) in glTF's space (Z
// negated, corners reversed), each corner with the value of `map` (none: 0, 0), each triangle
// named by its polygon's surface or `unnamed`. `throughGltf`: V as it reads back from the file
// (glTF holds 1 - V as a float, which readers turn back in floats); else as the mesh holds it.
inline std::vector<Face> TriangleFaces(const hostsim::Mesh &mesh, bool leftHanded, const hostsim::UVMap *map,
                                       const std::string &unnamed, bool throughGltf = true) {
    std::vector<Face> faces;
    std::vector<std::array<uint32_t, 3>> triangles;
    for (size_t f = 0; f < mesh.polygons.size(); ++f) {
        const std::span<const uint32_t> polygon = mesh.polygons[f];
        if (polygon.size() < 3) continue;
        triangles.clear();
        meshio::TriangulatePolygon(mesh.points, polygon, triangles);
        for (const auto &t : triangles) {
            if (polygon[t[0]] == polygon[t[1]] || polygon[t[1]] == polygon[t[2]] || polygon[t[0]] == polygon[t[2]])
                continue; // a point twice: left out
            Face face;
            face.material = mesh.polygonSurfaces.empty() || mesh.polygonSurfaces[f].empty() ? unnamed
                                                                                            : mesh.polygonSurfaces[f];
            for (uint32_t c : t) {
                const uint32_t point = polygon[c];
                const auto &p = mesh.points[point];
                const hostsim::UV uv = CornerValue(map, uint32_t(f), point);
                const float v = throughGltf ? 1.0f - float(1.0 - double(uv.v)) : uv.v;
                face.corners.push_back({float(p[0]), float(p[1]), leftHanded ? -float(p[2]) : float(p[2]), uv.u, v});
            }
            if (leftHanded) std::reverse(face.corners.begin(), face.corners.end());
            faces.push_back(Turned(std::move(face)));
        }
    }
    std::sort(faces.begin(), faces.end());
    return faces;
}

} // namespace assimpcheck
