// The compressed forms of glTF vertex data the reader decodes: a primitive compressed with
// KHR_draco_mesh_compression (Draco's mesh bitstream) and a buffer view compressed with
// EXT_meshopt_compression (meshoptimizer's vertex and index codecs). Each library is optional
// (ORB_HAVE_DRACO, ORB_HAVE_MESHOPT): a build without one refuses what needs it. Before a
// decoder allocates, the counts its stream or the JSON claims are bounded by the caller's
// budget, so that a small file cannot make a large allocation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace meshio::gltf {

inline constexpr const char *kDraco = "KHR_draco_mesh_compression";
inline constexpr const char *kMeshopt = "EXT_meshopt_compression";

bool DracoBuilt();
bool MeshoptBuilt();

// A Draco mesh as plain numbers: per attribute asked for, `components` values per point.
struct DracoMesh {
    uint64_t points = 0;
    std::vector<uint32_t> indices; // three per face
    struct Attribute {
        uint32_t id = 0; // Draco's unique id, as the extension's "attributes" name it
        uint32_t components = 0;
        std::vector<double> values; // as Draco gives them back, dequantized
    };
    std::vector<Attribute> attributes; // in the order asked for
};

// Decodes `bytes` as a Draco mesh whose faces and points, as its header claims them, make at
// most `budget` elements together (three per face and one per point); false with `why` else.
// The attributes asked for are filled; one that is missing is refused.
bool DecodeDraco(const uint8_t *bytes, size_t size, uint64_t budget, DracoMesh &mesh, std::string &why);

// Decodes a meshopt-compressed buffer view: `count` elements of `stride` bytes by `mode`
// ("ATTRIBUTES", "TRIANGLES", "INDICES"), then `filter` ("NONE", "OCTAHEDRAL", "QUATERNION",
// "EXPONENTIAL"). The elements are refused when they would take more bytes than the codec can
// make of `size` compressed ones.
bool DecodeMeshopt(const uint8_t *bytes, size_t size, uint64_t count, uint64_t stride, const std::string &mode,
                   const std::string &filter, std::vector<uint8_t> &out, std::string &why);

} // namespace meshio::gltf
