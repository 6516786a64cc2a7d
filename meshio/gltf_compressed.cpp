// Draco and meshoptimizer behind plain functions, so that the reader does not depend on which
// of them a build has. Both libraries trust the counts they are given or read: every count is
// checked here first.
#include "meshio/gltf_compressed.h"

#include <algorithm>
#include <cstring>
#include <memory>

#ifndef ORB_HAVE_DRACO
// The value is also used outside the preprocessor, in DracoBuilt(), where an undefined name would
// not compile, so a build that says nothing counts as one without the library.
#define ORB_HAVE_DRACO 0
#endif
#ifndef ORB_HAVE_MESHOPT
#define ORB_HAVE_MESHOPT 0
#endif

#if ORB_HAVE_DRACO
#include <draco/compression/decode.h>
#endif
#if ORB_HAVE_MESHOPT
#include <meshoptimizer.h>
#endif

namespace meshio::gltf {

bool DracoBuilt() { return ORB_HAVE_DRACO != 0; }
bool MeshoptBuilt() { return ORB_HAVE_MESHOPT != 0; }

namespace {

// Draco's unsigned LEB128 numbers, of 32 bits at most.
bool Varint(const uint8_t *&at, const uint8_t *end, uint64_t &out) {
    // Seven bits of each byte count, the lowest group first, and a set top bit says that another
    // byte follows: AC 02 gives 0x2C + (2 << 7) = 300. On a refusal `at` has already moved and
    // `out` may hold part of a number.
    out = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (at >= end) return false;
        const uint8_t byte = *at++;
        out |= uint64_t(byte & 0x7F) << shift;
        // Five bytes carry up to 35 bits, so the size is checked on the 64-bit sum: FF FF FF FF 0F
        // is the largest number taken, FF FF FF FF 10 is refused.
        if (!(byte & 0x80)) return out <= 0xFFFFFFFFu;
    }
    // The fifth byte still announced another one.
    return false;
}

} // namespace

// The caller sets each attribute's id and component count beforehand; the points, indices and
// values are filled here. The header checks run in a build without Draco too, so a malformed
// stream gets the same message in both. On a refusal after decoding, `mesh` may be partly filled.
bool DecodeDraco(const uint8_t *bytes, size_t size, uint64_t budget, DracoMesh &mesh, std::string &why) {
    // The header and the counts of the connectivity that follows it (bitstream 2.2, which
    // every Draco release since 1.3 writes): a mesh header claiming more than the budget is
    // refused before the decoder allocates for it.
    if (size < 11 || std::memcmp(bytes, "DRACO", 5) != 0) {
        why = "the buffer view is not a Draco bitstream";
        return false;
    }
    if (bytes[5] != 2 || bytes[6] != 2) {
        why = "Draco bitstream " + std::to_string(bytes[5]) + "." + std::to_string(bytes[6]) + "; expected 2.2";
        return false;
    }
    if (bytes[7] != 1) {
        why = "the Draco bitstream is not a triangle mesh";
        return false;
    }
    const uint8_t method = bytes[8];
    if (method > 1) {
        why = "the Draco bitstream names an unknown encoder method " + std::to_string(method);
        return false;
    }
    // The flags are 16 bits, low byte first, and the top one marks metadata. Metadata would stand
    // between the header and the connectivity, so the numbers read below would not be the counts.
    if ((bytes[9] | bytes[10] << 8) & 0x8000) {
        why = "the Draco bitstream carries metadata, which is not read";
        return false;
    }
    const uint8_t *at = bytes + 11, *end = bytes + size;
    if (method == 1) ++at; // the edgebreaker's traversal
    uint64_t first, second;
    if (!Varint(at, end, first) || !Varint(at, end, second)) {
        why = "the Draco bitstream ends inside its counts";
        return false;
    }
    // Sequential: faces, then points. Edgebreaker: vertices, then faces; its points are at
    // most its corners.
    const uint64_t faces = method == 0 ? first : second;
    // An edgebreaker stream claiming 8 vertices and 12 faces is taken as max(8, 36) = 36 points,
    // which makes 3 * 12 + 36 = 72 elements to hold against the budget. Both counts fit 32 bits,
    // so these sums cannot wrap in 64.
    const uint64_t points = method == 0 ? second : std::max(first, 3 * second);
    if (3 * faces + points > budget) {
        why = "the Draco bitstream claims " + std::to_string(faces) + " faces and " + std::to_string(points) +
              " points: more than a file of this size may make";
        return false;
    }
#if ORB_HAVE_DRACO
    draco::DecoderBuffer buffer;
    // The buffer refers to `bytes` without copying them, and decoding starts again from the
    // header: the reading above only looked ahead.
    buffer.Init(reinterpret_cast<const char *>(bytes), size);
    draco::Decoder decoder;
    auto decoded = decoder.DecodeMeshFromBuffer(&buffer);
    if (!decoded.ok()) {
        why = "the Draco bitstream cannot be decoded: " + decoded.status().error_msg_string();
        return false;
    }
    const std::unique_ptr<draco::Mesh> m = std::move(decoded).value();
    mesh.points = m->num_points();
    // Widened before the multiplication, since three times a 32-bit face count could wrap.
    mesh.indices.resize(size_t(m->num_faces()) * 3);
    for (uint32_t f = 0; f < m->num_faces(); ++f)
        for (int k = 0; k < 3; ++k) mesh.indices[3 * f + k] = m->face(draco::FaceIndex(f))[k].value();
    for (DracoMesh::Attribute &attribute : mesh.attributes) {
        const draco::PointAttribute *a = m->GetAttributeByUniqueId(attribute.id);
        if (!a) {
            why = "the Draco bitstream has no attribute " + std::to_string(attribute.id);
            return false;
        }
        if (uint32_t(a->num_components()) != attribute.components) {
            why = "Draco attribute " + std::to_string(attribute.id) + " has " + std::to_string(a->num_components()) +
                  " components; expected " + std::to_string(attribute.components);
            return false;
        }
        // One flat array, point after point: component c of point p is at p * components + c,
        // which is why a differing component count is refused above.
        attribute.values.resize(mesh.points * attribute.components);
        float value[4];
        for (uint32_t p = 0; p < mesh.points; ++p) {
            // Draco may store a value once for several points, so the point's index is first
            // mapped to that of its value.
            if (!a->ConvertValue<float>(a->mapped_index(draco::PointIndex(p)), int8_t(attribute.components), value)) {
                why = "Draco attribute " + std::to_string(attribute.id) + " cannot be read as numbers";
                return false;
            }
            for (uint32_t c = 0; c < attribute.components; ++c)
                attribute.values[size_t(p) * attribute.components + c] = value[c];
        }
    }
    return true;
#else
    (void)mesh;
    why = "this build does not read ";
    why += kDraco;
    why += " (made without Draco)";
    return false;
#endif
}

// The checks go from mode to stride, count, filter and size, each relying on those before it, and
// `out` is not touched until all have passed. If the decoder itself then fails, `out` keeps its
// new size and whatever was decoded.
bool DecodeMeshopt(const uint8_t *bytes, size_t size, uint64_t count, uint64_t stride, const std::string &mode,
                   const std::string &filter, std::vector<uint8_t> &out, std::string &why) {
    const bool attributes = mode == "ATTRIBUTES", triangles = mode == "TRIANGLES", indices = mode == "INDICES";
    if (!attributes && !triangles && !indices) {
        why = "mode \"" + mode + "\": expected ATTRIBUTES, TRIANGLES or INDICES";
        return false;
    }
    // This also rules out a stride of 0, by which the size bound below divides.
    if (attributes ? (stride < 4 || stride > 256 || stride % 4 != 0) : (stride != 2 && stride != 4)) {
        why = "byteStride " + std::to_string(stride) + " is not one the " + mode + " codec takes";
        return false;
    }
    // INDICES is a plain sequence and may have any count.
    if (triangles && count % 3 != 0) {
        why = "a count of " + std::to_string(count) + " indices is not one of whole triangles";
        return false;
    }
    const bool none = filter.empty() || filter == "NONE";
    // The filters rewrite vertex elements, so none goes with an index mode. The octahedral one
    // works on four components of 8 or 16 bits (4 or 8 bytes), the quaternion one on four of 16
    // bits (8 bytes), the exponential one on 32-bit words, which any stride accepted above
    // consists of.
    const bool fits = none || (attributes && ((filter == "OCTAHEDRAL" && (stride == 4 || stride == 8)) ||
                                              (filter == "QUATERNION" && stride == 8) || filter == "EXPONENTIAL"));
    if (!fits) {
        why = "filter \"" + filter + "\" does not go with mode " + mode + " and byteStride " + std::to_string(stride);
        return false;
    }
    // The codecs make at most 64 bytes of each compressed one (a vertex byte of 16 vertices
    // takes two bits at the least; a triangle a byte; an index a byte).
    if (count > (uint64_t(size) * 64) / stride) {
        // The bound is divided by the stride instead of multiplying the claimed count, which could
        // wrap. For 10 compressed bytes and a stride of 16 it is 640 / 16 = 40: 40 elements pass,
        // 41 do not.
        why = std::to_string(count) + " elements of " + std::to_string(stride) + " bytes from " + std::to_string(size) +
              " compressed bytes: more than the codec makes of them";
        return false;
    }
#if ORB_HAVE_MESHOPT
    // The bound above keeps this allocation within 64 times the compressed size.
    out.assign(size_t(count * stride), 0);
    // All three decoders return 0 on success.
    const int failed = attributes  ? meshopt_decodeVertexBuffer(out.data(), count, stride, bytes, size)
                       : triangles ? meshopt_decodeIndexBuffer(out.data(), count, stride, bytes, size)
                                   : meshopt_decodeIndexSequence(out.data(), count, stride, bytes, size);
    if (failed) {
        why = "the compressed data cannot be decoded (meshoptimizer error " + std::to_string(failed) + ")";
        return false;
    }
    // The filter runs in place over the decoded elements, so it must come after a successful
    // decode; with no filter they stay as they are.
    if (filter == "OCTAHEDRAL")
        meshopt_decodeFilterOct(out.data(), count, stride);
    else if (filter == "QUATERNION")
        meshopt_decodeFilterQuat(out.data(), count, stride);
    else if (filter == "EXPONENTIAL")
        meshopt_decodeFilterExp(out.data(), count, stride);
    return true;
#else
    (void)bytes;
    (void)out;
    why = "this build does not read ";
    why += kMeshopt;
    why += " (made without meshoptimizer)";
    return false;
#endif
}

} // namespace meshio::gltf
