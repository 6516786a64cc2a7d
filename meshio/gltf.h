// glTF 2.0 files, as JSON (.gltf, its buffers in data URIs or in files beside it) or binary
// (.glb, its first buffer in the file's BIN chunk). Each mesh becomes a layer (in the order of
// the file's "meshes", its name the mesh's; node transforms are not applied, so that a point
// is the vertex as stored), each triangle a polygon, each material a surface, each TEXCOORD_n
// set a texture map named "TEXCOORD_n". Strips and fans are turned into triangles; points and
// lines are left out and counted. The vertices of one primitive at the same position are welded
// into one point, whose shared value is the one most of its corners show (the first shown on a
// tie); the corners that show another get per-polygon values. glTF's V runs down from the
// image's top: the mesh holds 1 - v. The positions stay in glTF's space, which is OBJ's
// (handedness.h).
#pragma once

#include "hostsim/mesh.h"
#include "meshio/problem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace meshio {

// How a TEXCOORD_n accessor stores its values.
enum class GltfEncoding { kFloat, kUnsignedByte, kUnsignedShort };
const char *GltfEncodingName(GltfEncoding encoding);

// What a file holds beyond the mesh, for reports.
struct GltfSource {
    std::vector<uint8_t> bytes; // the file as read (the .gltf or .glb); buffers in other files are not kept
    bool binary = false;
    struct TexcoordSet {
        uint32_t set = 0; // n of TEXCOORD_n
        GltfEncoding encoding = GltfEncoding::kFloat;
        bool sparse = false;
    };
    struct Primitive {
        uint32_t mesh = 0;  // index in "meshes"
        uint32_t index = 0; // in the mesh's "primitives"
        uint32_t mode = 4;
        int64_t material = -1;
        uint64_t vertices = 0;
        uint64_t triangles = 0;  // read
        uint64_t degenerate = 0; // triangles left out: two of their corners welded into one point
        bool indexed = false;
        std::vector<TexcoordSet> texcoords;
    };
    std::vector<Primitive> primitives; // every primitive, those left out (points, lines) included
    uint64_t meshes = 0;
    uint64_t materials = 0;
    uint64_t nodes = 0;
    std::vector<std::string> extensionsUsed;
    std::vector<std::string> extensionsRequired;
};

// Reads the file at `name` from `bytes`, as GLB when they begin with its magic, else as JSON
// text. A buffer in another file is read
// through `readFile` with the name of that file (the URI resolved against `name`'s folder,
// percent escapes decoded); null: such a buffer is refused. Nothing is filled on a refusal.
using GltfFileReader = std::function<bool(const std::string &path, std::vector<uint8_t> &bytes, Problem &problem)>;
bool ReadGltf(const std::string &name, std::vector<uint8_t> bytes, const GltfFileReader &readFile, hostsim::Mesh &mesh,
              GltfSource &source, Problem &problem);

} // namespace meshio
