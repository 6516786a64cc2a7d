// glTF 2.0 files, as JSON (.gltf, its buffers in data URIs or in files beside it) or binary
// (.glb, its first buffer in the file's BIN chunk). Each mesh becomes a layer (in the order of
// the file's "meshes", its name the mesh's; node transforms are not applied, so that a point
// is the vertex as stored), each triangle a polygon, each material a surface, each TEXCOORD_n
// set a texture map named "TEXCOORD_n". Strips and fans are turned into triangles; points and
// lines are left out and counted. The vertices of one primitive at the same position are welded
// into one point, whose shared value is the one most of its corners show (the first shown on a
// tie); the corners that show another get per-polygon values. glTF's V runs down from the
// image's top: the mesh holds 1 - v. The positions stay in glTF's space, which is OBJ's
// (handedness.h). Written back over the file read (gltf_write.cpp), or anew from any mesh
// (gltf_new.cpp).
#pragma once

#include "hostsim/mesh.h"
#include "meshio/byte_sink.h"
#include "meshio/content_digest.h"
#include "meshio/file_state.h"
#include "meshio/geometry_print.h"
#include "meshio/handedness.h"
#include "meshio/problem.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace meshio {

// How a TEXCOORD_n accessor stores its values.
enum class GltfEncoding { kFloat, kUnsignedByte, kUnsignedShort };
const char *GltfEncodingName(GltfEncoding encoding);

// What a file holds beyond the mesh, for reports.
struct GltfSource {
    static constexpr uint64_t kNowhere = ~uint64_t(0);
    // A place in a buffer held apart from the file's bytes (a data URI of the JSON text, or a
    // buffer file beside the .gltf): this bit, the buffer's index from bit 40, the byte in the
    // decoded buffer below.
    static constexpr uint64_t kInUri = uint64_t(1) << 63;
    static constexpr uint64_t kUriBuffers = (uint64_t(1) << 23) - 1, kUriBytes = uint64_t(1) << 40;
    // Where a TEXCOORD_n accessor's values are in the file's bytes (a .glb's BIN chunk) or in
    // a data URI's or a buffer file's (kInUri), per vertex; kNowhere for a value held nowhere
    // (no buffer view, or compressed).
    struct SetPlaces {
        uint32_t set = 0;
        uint32_t componentType = 0;
        uint64_t accessor = 0;
        std::vector<uint64_t> places;
        std::vector<hostsim::UV> read; // the values as read, as the mesh holds them
        // The extension the values were decoded from (KHR_draco_mesh_compression,
        // EXT_meshopt_compression); empty for values stored as they are.
        std::string compressed;
        // The vertices no polygon uses, with their point's shared value as read: such a vertex
        // takes its point's value only when that changed.
        std::vector<std::pair<uint32_t, hostsim::UV>> unused;
    };
    std::vector<uint8_t> bytes; // the file as read (the .gltf or .glb); buffers in other files are not kept
    // A buffer in a file beside a .gltf, as read: a write that changes values in it writes it
    // whole again, read once more and checked to hold the bytes read.
    struct BufferFile {
        uint64_t buffer = 0; // its index in "buffers"
        std::string name;    // the URI decoded: the file's name relative to the .gltf's folder
        std::string path;    // the file read
        ContentDigest digest;
        std::optional<FileStamp> stamp; // as read, when read from a path
    };
    std::vector<BufferFile> files;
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
        // The extension that compressed what it reads (positions, indices or coordinates),
        // empty for none.
        std::string compression;
        std::vector<TexcoordSet> texcoords;
        // For a write over the file: the primitive's first polygon, each vertex's point, the
        // vertices of each polygon made, and per set where each vertex's value is.
        uint32_t firstPolygon = 0;
        std::vector<uint32_t> pointOf;
        std::vector<std::array<uint32_t, 3>> corners;
        std::vector<SetPlaces> places; // in the order of texcoords
    };
    std::vector<Primitive> primitives; // every primitive, those left out (points, lines) included
    uint64_t meshes = 0;
    uint64_t materials = 0;
    uint64_t nodes = 0;
    // Per mesh, the nodes that place it (in the order of "nodes"): a mesh many nodes place is
    // one layer all the same, since its texture coordinates are the mesh's, not the node's.
    std::vector<std::vector<uint32_t>> instances;
    std::vector<std::string> extensionsUsed;
    std::vector<std::string> extensionsRequired;
    GeometryPrint geometry; // as read: a write over the file may change UVs only
    // The bytes of the file each accessor read takes (end past the last), so that a value is
    // not written over bytes another accessor reads as well.
    struct Range {
        uint64_t begin = 0, end = 0;
        uint64_t accessor = 0;
    };
    std::vector<Range> ranges;
    // What the last write over the file changed beyond values in place (a primitive split, an
    // accessor widened), a line each, for the run's summary.
    std::vector<std::string> written;
};

// Base64 as data URIs hold it: the text decoded (false for what is not base64), bytes encoded.
bool DecodeBase64(std::string_view text, std::vector<uint8_t> &out);
std::string EncodeBase64(const std::vector<uint8_t> &bytes);

// Reads the file at `name` from `bytes`, as GLB when they begin with its magic, else as JSON
// text. A buffer in another file is read
// through `readFile` with the name of that file (the URI resolved against `name`'s folder,
// percent escapes decoded); null: such a buffer is refused. Nothing is filled on a refusal.
using GltfFileReader = std::function<bool(const std::string &path, std::vector<uint8_t> &bytes, Problem &problem)>;
bool ReadGltf(const std::string &name, std::vector<uint8_t> bytes, const GltfFileReader &readFile, hostsim::Mesh &mesh,
              GltfSource &source, Problem &problem);

// The file's bytes with the values of the mesh's TEXCOORD_n maps that changed put where they
// are, every other byte as it was. Where they do not fit, in a .glb file whose data is in its
// BIN chunk, the primitive concerned changes and nothing else: a vertex whose corners now show
// two values is split (the vertices added at the end of new copies of each of the primitive's
// attributes and of its indices, appended to the BIN chunk with their buffer views and
// accessors, and the primitive's "attributes" and "indices" numbers replaced in the JSON text);
// a changed value in a buffer file of a .gltf leaves the .gltf's bytes as they are (the file is
// written with WriteGltfFileOver);
// a value a quantized accessor cannot hold makes that accessor float (its data appended, its
// object in the JSON rewritten). `notes` gets a line for each such change. Refused, before
// any byte is put: other points or polygons; a split or a widening in a .gltf file, in a strip
// or a fan, over a sparse attribute, or of an accessor another primitive shares; a changed
// value held in no bytes (a sparse accessor's zeros, compressed data); one accessor given two
// values for an element.
bool WriteGltfOverSource(const GltfSource &source, const hostsim::Mesh &mesh, ByteSink &out, Problem &problem,
                         std::vector<std::string> *notes = nullptr);

// A new glTF 2.0 file for any mesh (gltf_new.cpp): `binary` a .glb, its buffer the BIN chunk;
// else a .gltf, its one buffer a data URI, so that the file is one file. A glTF mesh per layer
// (for a mesh without layers, per object, else one), named as it, with a node each in one
// scene; a primitive of triangles per surface, with a material named as the surface (none for
// polygons without one). Polygons of more than three corners become triangles (a convex one
// fanned from its first corner, another cut by ear clipping); points, lines and polygons of
// other types than faces and patches are left out. Every map with values is a TEXCOORD_n set:
// a map named TEXCOORD_n keeps n where the numbers from 0 leave room, the others take the
// numbers left in the order of their names. A vertex per distinct point and values in every
// set (a corner without a value in a map shows (0, 0)), V flipped (glTF's v is 1 - V), floats
// throughout. kConvert writes a LightWave mesh in glTF's space (handedness.h): Z negated and
// every triangle's corners reversed. Refused before any byte is put: a non-finite position or
// value (glTF holds finite numbers only), a .glb past 4 GB, layers that do not cover the
// polygons in order. `notes` gets a line for each kind
// of thing left out.
bool WriteGltfFresh(const hostsim::Mesh &mesh, bool binary, ByteSink &out, Problem &problem,
                    Handedness handedness = Handedness::kKeep, std::vector<std::string> *notes = nullptr);
// The same collected in `out` (replacing what it held).
bool WriteGltfFresh(const hostsim::Mesh &mesh, bool binary, std::vector<uint8_t> &out, Problem &problem,
                    Handedness handedness = Handedness::kKeep, std::vector<std::string> *notes = nullptr);

// The triangles a new glTF file makes of a polygon (its point indices into `points`), appended
// to `out` as places among its corners, each triangle facing as the polygon does. A convex
// polygon (seen along its Newell normal), one without area and one of more than 1024 corners
// are fanned from the first corner; another is cut by ear clipping in the plane of the two
// axes its normal is farthest from, so that the triangles cover it and nothing more (a
// polygon that crosses itself gets triangles all the same, not a cover).
void TriangulatePolygon(const std::vector<std::array<double, 3>> &points, std::span<const uint32_t> polygon,
                        std::vector<std::array<uint32_t, 3>> &out);

// A .gltf's buffer files whose values a write over the source changes (their indices in
// `files`, in order), after the refusals that write would make.
bool ChangedGltfFiles(const GltfSource &source, const hostsim::Mesh &mesh, std::vector<size_t> &changed,
                      Problem &problem);
// The buffer file `file` of the source as a write over it makes it, from `was`, the bytes it
// held when read: every byte kept but those of the values that changed.
bool WriteGltfFileOver(const GltfSource &source, const hostsim::Mesh &mesh, size_t file,
                       const std::vector<uint8_t> &was, ByteSink &out, Problem &problem);

} // namespace meshio
