// glTF files made in the test: buffer views and accessors appended to one buffer, written as a
// .glb (the buffer its BIN chunk) or as a .gltf (the buffer a data URI, or a file's name).
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace gltftest {

using Json = nlohmann::json;
using Bytes = std::vector<uint8_t>;

// Collects the pieces of a glTF file and turns them into bytes on request. Data goes into one
// growing buffer while the JSON document gains the entries that describe it, and these refer to
// each other by the indices the adding methods return, so a view comes before its accessor and an
// accessor before the primitive naming it. The output methods fill in the buffer entry on a copy
// of the document, so a builder can be written in several forms or extended after a write.
enum : int { kUnsignedByte = 5121, kUnsignedShort = 5123, kUnsignedInt = 5125, kFloat = 5126 };

inline std::string Base64(const Bytes &bytes) {
    static const char *const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // Missing bytes at the end count as zero here and become '=' below: the single byte 0x4D
        // gives 0x4D0000, digits 19 and 16, so "TQ==".
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        text += kDigits[n >> 18 & 63];
        text += kDigits[n >> 12 & 63];
        text += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return text;
}

struct Builder {
    Json doc = {{"asset", {{"version", "2.0"}}},
                {"buffers", Json::array()},
                {"bufferViews", Json::array()},
                {"accessors", Json::array()},
                {"meshes", Json::array()}};
    Bytes bin;

    // A buffer view of these bytes, 4-aligned in the buffer.
    size_t View(const void *data, size_t size) {
        while (bin.size() % 4) bin.push_back(0);
        // Taken after the padding: behind a 6-byte view at 0, the next one starts at 8, and the
        // first keeps its byteLength of 6.
        const size_t offset = bin.size();
        bin.insert(bin.end(), static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
        doc["bufferViews"].push_back({{"buffer", 0}, {"byteOffset", offset}, {"byteLength", size}});
        return doc["bufferViews"].size() - 1;
    }
    // T must have the size that componentType names, and components must agree with type; neither
    // is checked. Twelve floats as VEC3 give a count of 4.
    template <class T> size_t Accessor(const std::vector<T> &values, int componentType, const char *type,
                                       size_t components, bool normalized = false) {
        const size_t view = View(values.data(), values.size() * sizeof(T));
        Json accessor = {{"bufferView", view},
                         {"componentType", componentType},
                         {"count", values.size() / components},
                         {"type", type}};
        if (normalized) accessor["normalized"] = true;
        doc["accessors"].push_back(accessor);
        return doc["accessors"].size() - 1;
    }
    // With the bounds glTF requires of POSITION.
    size_t Positions(const std::vector<float> &xyz) {
        const size_t accessor = Accessor(xyz, kFloat, "VEC3", 3);
        Json min = Json::array(), max = Json::array();
        // Component c sits at c, c + 3, c + 6 and so on; the first point is read unconditionally,
        // so xyz must hold at least one.
        for (size_t c = 0; c < 3; ++c) {
            float low = xyz[c], high = xyz[c];
            for (size_t i = c; i < xyz.size(); i += 3) low = std::min(low, xyz[i]), high = std::max(high, xyz[i]);
            min.push_back(low);
            max.push_back(high);
        }
        doc["accessors"][accessor]["min"] = min;
        doc["accessors"][accessor]["max"] = max;
        return accessor;
    }
    size_t Texcoords(const std::vector<float> &uv) { return Accessor(uv, kFloat, "VEC2", 2); }
    size_t Indices(const std::vector<uint16_t> &indices) { return Accessor(indices, kUnsignedShort, "SCALAR", 1); }

    // A mesh of one primitive; returns the primitive for more members.
    Json &Mesh(const std::string &name, Json primitive) {
        doc["meshes"].push_back({{"name", name}, {"primitives", Json::array({primitive})}});
        // The reference points into doc itself, so members set through it appear in files written
        // afterwards.
        return doc["meshes"].back()["primitives"][0];
    }

    Json WithBuffer(const std::string &uri) const {
        Json out = doc;
        // The length is known only now, since bin grows with each view. It excludes the padding
        // GlbOf may add to the chunk.
        out["buffers"] = Json::array({{{"byteLength", bin.size()}}});
        if (!uri.empty()) out["buffers"][0]["uri"] = uri;
        return out;
    }
    static Bytes Text(const Json &json) {
        const std::string text = json.dump(1);
        return Bytes(text.begin(), text.end());
    }
    Bytes Gltf() const { return Text(WithBuffer("data:application/octet-stream;base64," + Base64(bin))); }
    // Only the JSON is returned; the caller has to store bin under the name uri gives.
    Bytes GltfWithFile(const std::string &uri) const { return Text(WithBuffer(uri)); }
    Bytes Glb() const { return GlbOf(WithBuffer("").dump(), bin); }

    static Bytes GlbOf(std::string json, Bytes data) {
        while (json.size() % 4) json += ' ';
        while (data.size() % 4) data.push_back(0);
        Bytes out;
        auto put32 = [&](uint32_t v) {
            // Lowest byte first whatever the host's order: 2 becomes 02 00 00 00.
            for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
        };
        put32(0x46546C67);
        put32(2);
        // Counts the padded sizes, so padding has to come first: 20 bytes of JSON and 5 of data
        // (padded to 8) make 12 + 8 + 20 + 8 + 8 = 56.
        put32(uint32_t(12 + 8 + json.size() + (data.empty() ? 0 : 8 + data.size())));
        put32(uint32_t(json.size()));
        put32(0x4E4F534A);
        out.insert(out.end(), json.begin(), json.end());
        // Without data the second chunk is left out entirely, header included.
        if (!data.empty()) {
            put32(uint32_t(data.size()));
            put32(0x004E4942);
            out.insert(out.end(), data.begin(), data.end());
        }
        return out;
    }
};

} // namespace gltftest
