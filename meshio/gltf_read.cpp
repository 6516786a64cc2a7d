// Reading glTF 2.0: the container (JSON text, or a GLB's JSON and BIN chunks), the buffers
// (BIN chunk, data URI, a file beside the file, each read only when a primitive uses it), the
// buffer views and accessors with every size checked against what holds it, then the meshes'
// triangle primitives. Every count and offset is a JSON number checked to be a whole number no
// larger than 2^53, so that the sums and products below (of at most a count, a stride of at
// most 255 and an offset) stay far inside 64 bits. An accessor without a buffer view holds no
// bytes of the file, and many primitives may use one accessor: the elements all such accessors
// and all primitives may make together are each bounded by a multiple of the file's size, so
// that what a file costs stays linear in its size.
#include "meshio/gltf.h"

#include "meshio/gltf_compressed.h"
#include "meshio/path_text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <unordered_map>

namespace meshio {

// The switch has no default on purpose of form: a value matching none of the cases falls out of it
// and yields the "?" below, so a caller gets printable text for whatever it passes in.
const char *GltfEncodingName(GltfEncoding encoding) {
    switch (encoding) {
    case GltfEncoding::kFloat:
        return "float";
    case GltfEncoding::kUnsignedByte:
        return "normalized unsigned byte";
    case GltfEncoding::kUnsignedShort:
        return "normalized unsigned short";
    }
    return "?";
}

namespace {

using Json = nlohmann::json;
using hostsim::UV;

// The limit leaves room for the arithmetic that follows: even 255 * 2^53 stays below 2^61, so an
// expression such as offset + stride * (count - 1) cannot wrap before it is compared with a size.
constexpr uint64_t kLargestWhole = uint64_t(1) << 53;
constexpr uint32_t kGlbMagic = 0x46546C67; // "glTF"
constexpr uint32_t kChunkJson = 0x4E4F534A;
constexpr uint32_t kChunkBin = 0x004E4942;
// Elements that accessors without a buffer view may make, per byte of the file.
constexpr uint64_t kElementsPerByte = 64;
// Bytes all compressed buffer views may decode to together, per byte read: many views may
// decode the same compressed bytes.
constexpr uint64_t kDecodedPerByte = 64;

// The numbers are glTF's own componentType values and are compared directly with what the JSON
// gives. 5124 has no entry, so an accessor naming it matches no list of expected types and is
// refused.
enum : uint32_t {
    kByte = 5120,
    kUnsignedByte = 5121,
    kShort = 5122,
    kUnsignedShort = 5123,
    kUnsignedInt = 5125,
    kFloat = 5126,
};

// Returns 0 for a type it does not know. Callers test the type against their permitted list first,
// since a size of 0 would make the bounds checks built on it pass for any count.
uint32_t ComponentSize(uint32_t type) {
    switch (type) {
    case kByte:
    case kUnsignedByte:
        return 1;
    case kShort:
    case kUnsignedShort:
        return 2;
    case kUnsignedInt:
    case kFloat:
        return 4;
    }
    return 0;
}

// Puts the value together byte by byte, so the result does not depend on the host's byte order and
// p needs no alignment. The caller must know that four bytes can be read at p.
uint32_t Little32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// One component as a number; normalized integers as glTF maps them to [0, 1] or [-1, 1].
double Component(const uint8_t *p, uint32_t type, bool normalized) {
    switch (type) {
    case kByte: {
        const double c = int8_t(p[0]);
        // The negative range has one value more than the positive: -128 / 127 is about -1.008, so
        // the result is held at -1.0. The same holds for -32768 in the short case below.
        return normalized ? std::max(c / 127.0, -1.0) : c;
    }
    case kUnsignedByte:
        return normalized ? p[0] / 255.0 : p[0];
    case kShort: {
        // The two bytes are joined as an unsigned 16-bit number first and then reinterpreted as
        // signed, so FF FF becomes -1 and not 65535.
        const double c = int16_t(uint16_t(p[0] | p[1] << 8));
        return normalized ? std::max(c / 32767.0, -1.0) : c;
    }
    case kUnsignedShort: {
        const double c = uint16_t(p[0] | p[1] << 8);
        return normalized ? c / 65535.0 : c;
    }
    case kUnsignedInt:
        return Little32(p);
    case kFloat: {
        const uint32_t bits = Little32(p);
        float f;
        // The bits are copied into the float, as reading them through a cast pointer would break
        // the aliasing rules. Infinities and NaN pass through here; ReadAccessor refuses them once
        // all elements are in place.
        std::memcpy(&f, &bits, 4);
        return f;
    }
    }
    return 0;
}

std::string Path(const std::string &base, const std::string &key) { return base + "/" + key; }
std::string Path(const std::string &base, uint64_t index) { return base + "/" + std::to_string(index); }

} // namespace

// Turns four characters of 6 bits into three bytes. Padding is optional, since trailing '=' are
// dropped before the length is looked at. Any other character outside the alphabet, a space or a
// line break included, fails the whole text, and out may then hold the bytes decoded so far. Empty
// text succeeds with no bytes.
bool DecodeBase64(std::string_view text, std::vector<uint8_t> &out) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // A remainder of one character carries 6 bits, too few for a byte, so no encoder can have made
    // it. Remainders of 2 and 3 give one and two more bytes.
    if (text.size() % 4 == 1) return false;
    out.clear();
    out.reserve(text.size() / 4 * 3 + 2);
    uint32_t bits = 0;
    int held = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0) return false;
        // Bits already written out are left to move up and fall off the top; only the lowest held
        // bits still count. For "TWE=", T and W give 19 * 64 + 22 = 1238 with 12 bits held; 1238
        // >> 4 is 77, the byte 'M', and 4 bits wait for the E, which completes 'a'.
        bits = bits << 6 | uint32_t(v);
        held += 6;
        if (held >= 8) {
            held -= 8;
            out.push_back(uint8_t(bits >> held));
        }
    }
    return true;
}

// The inverse of DecodeBase64, with padding. Three bytes become one 24-bit number and then four
// digits; missing bytes at the end count as zero and their digits are written as '='. The single
// byte 4D gives n = 4D0000, digits 19 and 16, and so "TQ==".
std::string EncodeBase64(const std::vector<uint8_t> &bytes) {
    static const char *const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        text += kDigits[n >> 18 & 63];
        text += kDigits[n >> 12 & 63];
        text += i + 1 < bytes.size() ? kDigits[n >> 6 & 63] : '=';
        text += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return text;
}

namespace {

// Replaces each %XX by the byte it names, so "a%20b" becomes "a b". A '%' without two hexadecimal
// digits after it fails. The digits are tested before std::stoi sees them, because stoi would
// throw on text without digits and would accept a lone digit followed by something else.
bool PercentDecoded(const std::string &uri, std::string &out) {
    out.clear();
    for (size_t i = 0; i < uri.size(); ++i) {
        if (uri[i] != '%') {
            out += uri[i];
            continue;
        }
        if (i + 2 >= uri.size() || !std::isxdigit((unsigned char)uri[i + 1]) ||
            !std::isxdigit((unsigned char)uri[i + 2]))
            return false;
        out += char(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return true;
}

// One entry per item of the JSON's "buffers", filled by LoadBuffer at first use. The data pointer
// does not own its bytes: they lie in the file's own bytes (the BIN chunk) or in an entry of
// owned_.
struct Buffer {
    const uint8_t *data = nullptr;
    // The declared byteLength, not what the source holds. Buffer views are checked against this
    // number, so surplus bytes, such as padding at the end of a BIN chunk, stay out of their
    // reach.
    uint64_t size = 0; // byteLength
    bool loaded = false;
    bool uri = false; // a data URI of the JSON text, or a file beside the .gltf
};

// A checked stretch of bytes: ReadView and DecodeView fill it only after offset and length have
// been found to lie inside the buffer or the decoded output. It owns nothing and is cheap to copy.
struct View {
    const uint8_t *data = nullptr;
    uint64_t size = 0;
    uint64_t stride = 0;                   // 0: packed
    uint64_t place = GltfSource::kNowhere; // of its first byte in the file's bytes
    const char *compressed = nullptr;      // the extension its bytes were decoded from
};

// An accessor's elements as numbers, `components` per element.
struct Elements {
    uint32_t componentType = 0;
    bool normalized = false;
    bool sparse = false;
    uint64_t count = 0;
    std::vector<double> values;
    std::vector<uint64_t> places; // per element, where its bytes are in the file (when asked for)
    uint64_t accessor = 0;
    const char *compressed = nullptr; // the extension its bytes were decoded from
};

// What one use of an accessor permits. types and normalized run in parallel and must have the same
// length: entry i of both together is one permitted encoding. components also picks the expected
// shape name in ReadAccessor, so it has to be 1, 2 or 3.
struct Expect {
    uint32_t components;
    std::vector<uint32_t> types; // componentType with normalized, in pairs below
    std::vector<bool> normalized;
    const char *what; // "float, or normalized unsigned byte or short"
};

// Holds the state of one reading. Read drives it once: container, JSON, top-level checks, then
// mesh by mesh and primitive by primitive, with accessors, views and buffers pulled in on demand.
// The constructor's arguments are kept as references, so they must outlive the reader, and the
// byte vector must not change while it runs, since buffers and views point into it.
class Reader {
public:
    Reader(const std::string &name, const std::vector<uint8_t> &bytes, const GltfFileReader &readFile,
           hostsim::Mesh &mesh, GltfSource &source, Problem &problem)
        : name_(name), bytes_(bytes), readFile_(readFile), mesh_(mesh), source_(source), problem_(problem) {
        // Small files are treated as if they had 1024 bytes, which lets even a tiny JSON text make
        // 64 * 1024 = 65536 elements. LoadBuffer raises the three allowances when it reads further
        // files.
        budget_ = kElementsPerByte * std::max<uint64_t>(bytes.size(), 1024);
        made_ = budget_;
        decodable_ = kDecodedPerByte * std::max<uint64_t>(bytes.size(), 1024);
    }

    bool Read();

private:
    // Returns false so that a check can end its method with "return Fail(...)". Callers pass that
    // false straight up without setting a message of their own, which keeps the place closest to
    // the cause.
    bool Fail(const std::string &place, const std::string &message) {
        problem_ = {name_, place, message};
        return false;
    }
    bool FailAt(const std::string &path, const std::string &message) { return Fail("JSON " + path, message); }

    bool Container();
    bool Whole(const Json &object, const std::string &path, const char *key, uint64_t &out, bool required,
               uint64_t fallback = 0);
    bool Reference(const Json &object, const std::string &path, const char *key, const char *array, uint64_t &out);
    // A pointer into doc_, or null when the key is absent. A key that is present with the JSON
    // value null gives a non-null pointer, so callers still test the type.
    const Json *Member(const Json &object, const char *key) const {
        auto it = object.find(key);
        return it == object.end() ? nullptr : &*it;
    }
    bool TopArrays();
    bool Extensions();
    bool LoadBuffer(uint64_t index);
    bool ReadView(uint64_t index, View &view);
    bool DecodeView(uint64_t index, const Json &extension, View &view);
    bool ReadDraco(const Json &extension, const std::string &path, const Json &attributes, gltf::DracoMesh &mesh);
    bool ReadAccessor(uint64_t index, const Expect &expect, Elements &out, bool places = false);
    bool ReadSparse(const Json &sparse, const std::string &path, uint32_t elementSize, uint64_t accessor,
                    Elements &out);
    bool ReadMesh(uint64_t m);
    bool ReadPrimitive(uint64_t m, uint64_t p, const Json &primitive, const std::string &path);

    const std::string &name_;
    const std::vector<uint8_t> &bytes_;
    const GltfFileReader &readFile_;
    hostsim::Mesh &mesh_;
    GltfSource &source_;
    Problem &problem_;
    bool binary_ = false;
    size_t jsonBegin_ = 0, jsonEnd_ = 0;
    // Empty when the container is plain JSON or a GLB without a BIN chunk. A chunk of length 0
    // does set it, so it tells presence, not content.
    std::optional<std::pair<size_t, size_t>> bin_; // offset and length of the BIN chunk's data
    Json doc_;
    std::vector<Buffer> buffers_;
    // Growing this vector moves the inner vectors, and a moved vector keeps its heap block, so the
    // pointers held by Buffer and View stay valid. That would no longer be so with an element type
    // that stores bytes inside itself, or if entries were resized or removed.
    std::vector<std::vector<uint8_t>> owned_; // buffers decoded or read from other files
    uint64_t budget_ = 0;                     // elements accessors without a buffer view may still make
    uint64_t made_ = 0;                       // vertices, values and indices primitives may still make
    // Shared by all meshes of the file: TEXCOORD_0 of every primitive goes into one map. It stores
    // indices, since mesh_.maps may reallocate as new sets turn up.
    std::map<uint32_t, size_t> mapOfSet_;     // TEXCOORD_n's map in mesh_.maps
    std::map<uint64_t, View> decoded_;        // buffer views decoded (EXT_meshopt_compression)
    uint64_t decodable_ = 0;                  // bytes decoding may still make
};

// Finds where the JSON text and the BIN data lie; neither is looked into here. Without the GLB
// magic the whole file is taken as JSON text, so a wrong or too short file is reported later by
// the JSON parser.
bool Reader::Container() {
    binary_ = bytes_.size() >= 4 && Little32(bytes_.data()) == kGlbMagic;
    if (!binary_) {
        jsonBegin_ = 0;
        jsonEnd_ = bytes_.size();
        return true;
    }
    // 20 bytes are the 12 of the header and the 8 of the first chunk's header; the fixed reads at
    // offsets 4 and 8 below rely on this check.
    if (bytes_.size() < 20) return Fail(BytePlace(bytes_.size()), "expected a 12-byte GLB header and a JSON chunk");
    const uint32_t version = Little32(bytes_.data() + 4), length = Little32(bytes_.data() + 8);
    if (version != 2) return Fail(BytePlace(4), "expected GLB version 2, not " + std::to_string(version));
    if (length != bytes_.size())
        return Fail(BytePlace(8), "the header gives a length of " + std::to_string(length) + " bytes; the file has " +
                                      std::to_string(bytes_.size()));
    size_t at = 12;
    bool first = true;
    while (at < bytes_.size()) {
        if (bytes_.size() - at < 8) return Fail(BytePlace(at), "expected a chunk header of 8 bytes");
        const uint64_t chunk = Little32(bytes_.data() + at), type = Little32(bytes_.data() + at + 4);
        // The remaining size was found to be at least 8 just above, so the subtraction cannot
        // wrap. With a JSON chunk of 100 bytes at 12, its data runs from 20 to 120 and the next
        // chunk header is expected at 120.
        if (chunk > bytes_.size() - at - 8)
            return Fail(BytePlace(at),
                        "the chunk's length of " + std::to_string(chunk) + " bytes runs past the file's end");
        if (first && type != kChunkJson) return Fail(BytePlace(at + 4), "expected the JSON chunk first");
        if (first) {
            jsonBegin_ = at + 8;
            jsonEnd_ = at + 8 + chunk;
        } else if (type == kChunkJson)
            return Fail(BytePlace(at + 4), "expected one JSON chunk");
        else if (type == kChunkBin) {
            if (bin_) return Fail(BytePlace(at + 4), "expected at most one BIN chunk");
            bin_ = {at + 8, size_t(chunk)};
        }
        first = false;
        at += 8 + chunk;
    }
    return true;
}

// Reads one whole number into out. A key that is absent gives the fallback, or a failure when
// required; a key that is present must be right even when optional. Negative numbers and numbers
// written with a fraction or exponent, such as 12.0, are refused, because the parser does not
// store those as unsigned integers.
bool Reader::Whole(const Json &object, const std::string &path, const char *key, uint64_t &out, bool required,
                   uint64_t fallback) {
    const Json *value = Member(object, key);
    if (!value) {
        if (required) return FailAt(Path(path, key), "expected a whole number, found none");
        out = fallback;
        return true;
    }
    if (!value->is_number_unsigned() || value->get<uint64_t>() > kLargestWhole)
        return FailAt(Path(path, key), "expected a whole number from 0 to 2^53, found " + value->dump());
    out = value->get<uint64_t>();
    return true;
}

// Reads an index and checks it against the top-level array it points into, so callers can index
// doc_[array] with it directly. A missing array counts as length 0, and then no index is valid.
// The key itself is required; callers test optional references with Member first.
bool Reader::Reference(const Json &object, const std::string &path, const char *key, const char *array, uint64_t &out) {
    if (!Whole(object, path, key, out, true)) return false;
    const Json *items = Member(doc_, array);
    const uint64_t count = items ? items->size() : 0;
    if (out >= count)
        return FailAt(Path(path, key), "index " + std::to_string(out) + " is past the " + std::to_string(count) + " " +
                                           array + " of the file");
    return true;
}

// Checks once that the arrays used later are arrays of objects. Reference, ReadView, ReadAccessor
// and the others index into them without repeating the test, so this must run before any of them,
// and a new top-level array read elsewhere belongs in this list.
bool Reader::TopArrays() {
    if (!doc_.is_object()) return FailAt("", "expected a JSON object");
    for (const char *key : {"buffers", "bufferViews", "accessors", "meshes", "materials", "nodes"})
        if (const Json *items = Member(doc_, key)) {
            if (!items->is_array()) return FailAt(Path("", key), "expected an array");
            for (size_t i = 0; i < items->size(); ++i)
                if (!(*items)[i].is_object()) return FailAt(Path(Path("", key), i), "expected an object");
        }
    const Json *asset = Member(doc_, "asset");
    const Json *version = asset && asset->is_object() ? Member(*asset, "version") : nullptr;
    // Any version that starts with "2." passes, "2.1" as well as "2.0"; a number in place of the
    // text does not.
    if (!version || !version->is_string() || version->get<std::string>().rfind("2.", 0) != 0)
        return FailAt("/asset/version", "expected the version \"2.0\"");
    return true;
}

// Records both lists for the source, but only a required extension can stop the reading here. One
// that is merely used is passed over, and if it concerns compressed data it is dealt with where a
// primitive or a buffer view carries it.
bool Reader::Extensions() {
    for (const char *key : {"extensionsUsed", "extensionsRequired"}) {
        const Json *names = Member(doc_, key);
        if (!names) continue;
        if (!names->is_array()) return FailAt(Path("", key), "expected an array of names");
        std::vector<std::string> &list = std::string(key) == "extensionsUsed" ? source_.extensionsUsed
                                                                              : source_.extensionsRequired;
        for (size_t i = 0; i < names->size(); ++i) {
            if (!(*names)[i].is_string()) return FailAt(Path(Path("", key), i), "expected a name");
            list.push_back((*names)[i].get<std::string>());
        }
    }
    for (size_t i = 0; i < source_.extensionsRequired.size(); ++i) {
        const std::string &name = source_.extensionsRequired[i];
        const std::string path = Path("/extensionsRequired", i);
        if ((name == gltf::kDraco && !gltf::DracoBuilt()) || (name == gltf::kMeshopt && !gltf::MeshoptBuilt()))
            return FailAt(path, "the file requires " + name + ", which this build does not read (made without " +
                                    (name == gltf::kDraco ? "Draco" : "meshoptimizer") + ")");
        if (name == "KHR_meshopt_compression")
            return FailAt(path, "the file requires " + name + ", which is not read; expected EXT_meshopt_compression");
        // Reached only when the decoder is built in, because the check above has already returned
        // for the other case.
        if (name == gltf::kDraco || name == gltf::kMeshopt) continue;
        // Those that change neither the vertices nor their reading; a material's or a
        // texture's extension leaves the coordinates as they are stored.
        const bool known = name == "KHR_mesh_quantization" || name.rfind("KHR_materials_", 0) == 0 ||
                           name.rfind("KHR_texture_", 0) == 0 || name == "EXT_texture_webp" ||
                           name == "KHR_lights_punctual";
        if (!known) return FailAt(path, "the file requires " + name + ", which is not known");
    }
    return true;
}

// Makes the bytes of one buffer available, from one of three sources, and does nothing on later
// calls. loaded is set as the last step, after the length check, so a buffer counts as loaded only
// when data and size are both valid. index must have passed Reference.
bool Reader::LoadBuffer(uint64_t index) {
    Buffer &buffer = buffers_[index];
    if (buffer.loaded) return true;
    const Json &item = doc_["buffers"][index];
    const std::string path = Path("/buffers", index);
    uint64_t length;
    if (!Whole(item, path, "byteLength", length, true)) return false;
    const Json *uri = Member(item, "uri");
    const uint8_t *data = nullptr;
    uint64_t held = 0;
    std::string where;
    if (!uri) {
        // A buffer without a uri has no bytes of its own, so three things must hold together: the
        // file is a GLB, it has a BIN chunk, and this is buffer 0.
        if (!binary_ || index != 0 || !bin_)
            return FailAt(path, "expected a uri: only the first buffer of a .glb file may be its BIN chunk");
        data = bytes_.data() + bin_->first;
        held = bin_->second;
        where = "the BIN chunk";
    } else {
        if (!uri->is_string()) return FailAt(Path(path, "uri"), "expected a text");
        const std::string text = uri->get<std::string>();
        std::vector<uint8_t> content;
        if (text.rfind("data:", 0) == 0) {
            const size_t comma = text.find(',');
            // "data:" has 5 characters and ";base64" has 7, so the comma can stand at 12 at the
            // earliest. Testing that first also keeps comma - 7 from wrapping.
            if (comma == std::string::npos || comma < 12 || text.compare(comma - 7, 7, ";base64") != 0)
                return FailAt(Path(path, "uri"), "expected a data URI in base64 (data:...;base64,...)");
            if (!DecodeBase64(std::string_view(text).substr(comma + 1), content))
                return FailAt(Path(path, "uri"), "the data URI's text is not base64");
            where = "the data URI";
            buffer.uri = true;
        } else {
            std::string decoded;
            const size_t colon = text.find(':'), slash = text.find('/');
            if ((colon != std::string::npos && (slash == std::string::npos || colon < slash)) ||
                (!text.empty() && (text[0] == '/' || text[0] == '\\')) || !PercentDecoded(text, decoded) ||
                decoded.empty())
                return FailAt(Path(path, "uri"), "expected a data URI or the name of a file beside this one");
            if (!readFile_) return FailAt(Path(path, "uri"), "a buffer in another file cannot be read here");
            // The name is resolved against the folder of the file being read, not the working
            // directory. The reading itself is left to the caller's function, which gets problem_
            // to fill when it fails.
            const std::string file = TextOf(PathOf(name_).parent_path() / PathOf(decoded));
            if (!readFile_(file, content, problem_)) return false;
            where = "the file " + file;
            source_.files.push_back({index, decoded, file, DigestOf(content.data(), content.size()), std::nullopt});
            buffer.uri = true;
            // What a file's bytes may make counts the buffer files it reads as well.
            made_ += kElementsPerByte * content.size();
            budget_ += kElementsPerByte * content.size();
            decodable_ += kDecodedPerByte * content.size();
        }
        // content is moved into owned_ before its address is taken, so that the pointer refers to
        // storage that lives as long as the reader.
        owned_.push_back(std::move(content));
        data = owned_.back().data();
        held = owned_.back().size();
    }
    if (held < length)
        return FailAt(Path(path, "byteLength"),
                      "expected " + std::to_string(length) + " bytes; " + where + " holds " + std::to_string(held));
    buffer.data = data;
    buffer.size = length;
    buffer.loaded = true;
    return true;
}

// Resolves a buffer view to checked bytes and loads its buffer if needed. A view with the meshopt
// extension is handed to DecodeView before its own buffer is touched, so a fallback buffer that
// has no bytes causes no failure.
bool Reader::ReadView(uint64_t index, View &view) {
    const Json &item = doc_["bufferViews"][index];
    const std::string path = Path("/bufferViews", index);
    uint64_t buffer, offset, length, stride;
    if (const Json *extensions = Member(item, "extensions"); extensions && extensions->is_object())
        if (const Json *meshopt = Member(*extensions, gltf::kMeshopt)) return DecodeView(index, *meshopt, view);
    if (!Reference(item, path, "buffer", "buffers", buffer) || !Whole(item, path, "byteOffset", offset, false) ||
        !Whole(item, path, "byteLength", length, true) || !Whole(item, path, "byteStride", stride, false))
        return false;
    // Whether the key exists is asked separately: an absent stride leaves 0, which means packed,
    // while a stride of 0 written in the file is an error.
    if (Member(item, "byteStride") && (stride < 4 || stride > 252 || stride % 4 != 0))
        return FailAt(Path(path, "byteStride"), "expected a multiple of 4 from 4 to 252");
    if (!LoadBuffer(buffer)) return false;
    // Both numbers are at most 2^53, so the sum cannot wrap. An end equal to the buffer's size is
    // permitted.
    if (offset + length > buffers_[buffer].size)
        return FailAt(path, "bytes " + std::to_string(offset) + " to " + std::to_string(offset + length) +
                                " run past the " + std::to_string(buffers_[buffer].size) + " bytes of buffer " +
                                std::to_string(buffer));
    // place and compressed keep their defaults here; the lines below set place where the bytes can
    // be traced back to the file or to a uri buffer.
    view = {buffers_[buffer].data + offset, length, stride};
    if (bin_ && buffers_[buffer].data == bytes_.data() + bin_->first)
        view.place = bin_->first + offset;
    else if (buffers_[buffer].uri && buffer < GltfSource::kUriBuffers && buffers_[buffer].size < GltfSource::kUriBytes)
        view.place = GltfSource::kInUri | buffer << 40 | offset;
    return true;
}

// A buffer view whose bytes are the meshopt codec's output from another buffer's (its own
// buffer a fallback that need not hold them), decoded once however many accessors use it.
bool Reader::DecodeView(uint64_t index, const Json &extension, View &view) {
    // The lookup comes first so that a view used by several accessors is charged to decodable_
    // once and not at each use.
    if (auto it = decoded_.find(index); it != decoded_.end()) {
        view = it->second;
        return true;
    }
    const Json &item = doc_["bufferViews"][index];
    const std::string path = Path("/bufferViews", index);
    const std::string epath = Path(Path(path, "extensions"), gltf::kMeshopt);
    if (!gltf::MeshoptBuilt())
        return FailAt(epath,
                      std::string("this build does not read ") + gltf::kMeshopt + " (made without meshoptimizer)");
    if (!extension.is_object()) return FailAt(epath, "expected an object");
    // Two sets of numbers are in play: offset, length, stride and count describe the compressed
    // bytes and what they decode to, while viewLength and viewStride belong to the outer buffer
    // view and govern how accessors walk the decoded bytes.
    uint64_t buffer, offset, length, stride, count, viewLength, viewStride;
    if (!Reference(extension, epath, "buffer", "buffers", buffer) ||
        !Whole(extension, epath, "byteOffset", offset, false) || !Whole(extension, epath, "byteLength", length, true) ||
        !Whole(extension, epath, "byteStride", stride, true) || !Whole(extension, epath, "count", count, true) ||
        !Whole(item, path, "byteLength", viewLength, true) || !Whole(item, path, "byteStride", viewStride, false))
        return false;
    std::string mode, filter;
    const Json *m = Member(extension, "mode"), *f = Member(extension, "filter");
    if (!m || !m->is_string()) return FailAt(Path(epath, "mode"), "expected ATTRIBUTES, TRIANGLES or INDICES");
    if (f && !f->is_string()) return FailAt(Path(epath, "filter"), "expected a filter's name");
    mode = m->get<std::string>();
    if (f) filter = f->get<std::string>();
    if (Member(item, "byteStride") && (viewStride < 4 || viewStride > 252 || viewStride % 4 != 0))
        return FailAt(Path(path, "byteStride"), "expected a multiple of 4 from 4 to 252");
    if (!LoadBuffer(buffer)) return false;
    if (offset + length > buffers_[buffer].size)
        return FailAt(epath, "bytes " + std::to_string(offset) + " to " + std::to_string(offset + length) +
                                 " run past the " + std::to_string(buffers_[buffer].size) + " bytes of buffer " +
                                 std::to_string(buffer));
    // Dividing the allowance avoids forming count * stride before it is known to be small: once
    // count is at most decodable_ / stride, the product is at most decodable_ and the subtraction
    // below cannot wrap. A stride of 0 is divided as 1. The charge is made before decoding, so the
    // memory is bounded before it is asked for.
    if (stride > 256 || count > decodable_ / std::max<uint64_t>(stride, 1))
        return FailAt(epath, "the compressed buffer views decode to more bytes than a file of this size may make");
    decodable_ -= count * stride;
    std::vector<uint8_t> out;
    std::string why;
    if (!gltf::DecodeMeshopt(buffers_[buffer].data + offset, size_t(length), count, stride, mode, filter, out, why))
        return FailAt(epath, why);
    if (out.size() < viewLength)
        return FailAt(Path(path, "byteLength"),
                      "expected " + std::to_string(viewLength) + " bytes; " + std::to_string(out.size()) + " decoded");
    owned_.push_back(std::move(out));
    // The place is kNowhere because decoded bytes exist in no file, so no source range or element
    // place is recorded for them.
    view = {owned_.back().data(), viewLength, viewStride, GltfSource::kNowhere, gltf::kMeshopt};
    decoded_[index] = view;
    return true;
}

// Overwrites some elements of an accessor that ReadAccessor has already filled, from its view or
// with zeros. out.values, out.count, componentType and normalized must be set before the call, and
// count must be at least 1, since the number of components is found by division.
bool Reader::ReadSparse(const Json &sparse, const std::string &path, uint32_t elementSize, uint64_t accessor,
                        Elements &out) {
    if (!sparse.is_object()) return FailAt(path, "expected an object");
    uint64_t count;
    if (!Whole(sparse, path, "count", count, true)) return false;
    if (count < 1 || count > out.count)
        return FailAt(Path(path, "count"), "expected from 1 to the accessor's " + std::to_string(out.count));
    const Json *indices = Member(sparse, "indices"), *values = Member(sparse, "values");
    if (!indices || !indices->is_object()) return FailAt(Path(path, "indices"), "expected an object");
    if (!values || !values->is_object()) return FailAt(Path(path, "values"), "expected an object");
    const std::string ipath = Path(path, "indices"), vpath = Path(path, "values");
    uint64_t iview, ioffset, itype, vview, voffset;
    if (!Reference(*indices, ipath, "bufferView", "bufferViews", iview) ||
        !Whole(*indices, ipath, "byteOffset", ioffset, false) ||
        !Whole(*indices, ipath, "componentType", itype, true) ||
        !Reference(*values, vpath, "bufferView", "bufferViews", vview) ||
        !Whole(*values, vpath, "byteOffset", voffset, false))
        return false;
    if (itype != kUnsignedByte && itype != kUnsignedShort && itype != kUnsignedInt)
        return FailAt(Path(ipath, "componentType"), "expected 5121, 5123 or 5125 (an unsigned integer)");
    View iv, vv;
    // Loading the second view may add entries to owned_. iv stays valid all the same, because the
    // bytes it points to do not move.
    if (!ReadView(iview, iv) || !ReadView(vview, vv)) return false;
    if (vv.compressed) out.compressed = vv.compressed;
    const uint32_t isize = ComponentSize(uint32_t(itype));
    if (iv.place != GltfSource::kNowhere)
        source_.ranges.push_back({iv.place + ioffset, iv.place + ioffset + count * isize, accessor});
    if (vv.place != GltfSource::kNowhere)
        source_.ranges.push_back({vv.place + voffset, vv.place + voffset + count * elementSize, accessor});
    // Both arrays are read as packed, so the size needed is count times the item size and the
    // views' strides are not consulted. For 3 replaced VEC2 floats the values take 3 * 8 = 24
    // bytes from voffset.
    if (ioffset + count * isize > iv.size)
        return FailAt(ipath, std::to_string(count) + " indices from byte " + std::to_string(ioffset) +
                                 " run past the buffer view's " + std::to_string(iv.size) + " bytes");
    if (voffset + count * elementSize > vv.size)
        return FailAt(vpath, std::to_string(count) + " values from byte " + std::to_string(voffset) +
                                 " run past the buffer view's " + std::to_string(vv.size) + " bytes");
    const size_t components = out.values.size() / out.count;
    const uint32_t csize = ComponentSize(out.componentType);
    uint64_t previous = 0;
    for (uint64_t k = 0; k < count; ++k) {
        const uint64_t target = uint64_t(Component(iv.data + ioffset + k * isize, uint32_t(itype), false));
        // The indices must rise strictly, which also rules out replacing one element twice. The
        // first index has no predecessor, so k > 0 is asked before comparing; otherwise a first
        // index of 0 would be refused.
        if (target >= out.count || (k > 0 && target <= previous))
            return FailAt(ipath, "index " + std::to_string(k) + " is " + std::to_string(target) +
                                     "; expected above the one before and below " + std::to_string(out.count));
        previous = target;
        // A replaced element now has its bytes in the values view, so its place moves there.
        // places is empty when the caller did not ask for it.
        if (!out.places.empty())
            out.places[target] = vv.place == GltfSource::kNowhere ? GltfSource::kNowhere
                                                                  : vv.place + voffset + k * elementSize;
        for (size_t c = 0; c < components; ++c)
            out.values[target * components + c] = Component(vv.data + voffset + k * elementSize + c * csize,
                                                            out.componentType, out.normalized);
    }
    out.sparse = true;
    return true;
}

// Turns an accessor into doubles in order: description checked, view resolved, extent checked,
// values read, sparse replacements applied, finiteness tested. Nothing is cached, so an accessor
// used by two primitives is read twice and, without a buffer view, charged to budget_ twice. A
// failure may leave out partly filled.
bool Reader::ReadAccessor(uint64_t index, const Expect &expect, Elements &out, bool places) {
    const Json &item = doc_["accessors"][index];
    const std::string path = Path("/accessors", index);
    uint64_t type, count, offset;
    if (!Whole(item, path, "componentType", type, true) || !Whole(item, path, "count", count, true) ||
        !Whole(item, path, "byteOffset", offset, false))
        return false;
    const Json *normalized = Member(item, "normalized");
    if (normalized && !normalized->is_boolean()) return FailAt(Path(path, "normalized"), "expected true or false");
    out.normalized = normalized && normalized->get<bool>();
    out.componentType = uint32_t(type);
    const Json *shape = Member(item, "type");
    static const char *const kShapes[] = {"", "SCALAR", "VEC2", "VEC3"};
    if (!shape || !shape->is_string() || shape->get<std::string>() != kShapes[expect.components])
        return FailAt(Path(path, "type"), std::string("expected \"") + kShapes[expect.components] + "\"");
    // Type and normalization must match at the same position. For texture coordinates 5121 is
    // accepted when normalized and refused when not.
    bool allowed = false;
    for (size_t i = 0; i < expect.types.size(); ++i)
        allowed = allowed || (expect.types[i] == type && expect.normalized[i] == out.normalized);
    if (!allowed)
        return FailAt(path, "componentType " + std::to_string(type) + (out.normalized ? " normalized" : "") +
                                ": expected " + expect.what);
    // Has to precede the extent check, where count - 1 would wrap for 0, and ReadSparse, which
    // divides by the count.
    if (count < 1) return FailAt(Path(path, "count"), "expected at least 1");
    const uint32_t elementSize = expect.components * ComponentSize(uint32_t(type));
    out.count = count;
    out.accessor = index;
    const Json *viewIndex = Member(item, "bufferView");
    View view;
    if (viewIndex) {
        uint64_t v;
        if (!Reference(item, path, "bufferView", "bufferViews", v) || !ReadView(v, view)) return false;
        const uint64_t stride = view.stride ? view.stride : elementSize;
        if (stride < elementSize)
            return FailAt(path, "the buffer view's stride of " + std::to_string(stride) +
                                    " is less than an element's " + std::to_string(elementSize) + " bytes");
        // The last element needs its own bytes but not a full stride after them. Three VEC3 floats
        // at stride 16 need 2 * 16 + 12 = 44 bytes, so a view of 44 is enough. As the stride is at
        // least the element's size, this also bounds count by the view's size before values is
        // allocated.
        if (offset + stride * (count - 1) + elementSize > view.size)
            return FailAt(path, std::to_string(count) + " elements from byte " + std::to_string(offset) +
                                    " run past the buffer view's " + std::to_string(view.size) + " bytes");
        // From here on the stride is the real step in bytes; the packed case no longer shows as 0,
        // and the loops below can multiply by it.
        view.stride = stride;
        out.compressed = view.compressed;
        if (view.place != GltfSource::kNowhere)
            source_.ranges.push_back(
                {view.place + offset, view.place + offset + stride * (count - 1) + elementSize, index});
    } else {
        // Holds no bytes: bounded by the file's size instead.
        if (count > budget_)
            return FailAt(Path(path, "count"), "an accessor without a buffer view of " + std::to_string(count) +
                                                   " elements: more than a file of this size may make");
        budget_ -= count;
    }
    // Zeros are the values glTF gives to an accessor without a buffer view, and the base that
    // sparse replacements then change.
    out.values.assign(count * expect.components, 0.0);
    if (places) {
        out.places.assign(count, GltfSource::kNowhere);
        if (viewIndex && view.place != GltfSource::kNowhere)
            for (uint64_t e = 0; e < count; ++e) out.places[e] = view.place + offset + e * view.stride;
    }
    if (viewIndex) {
        const uint32_t csize = ComponentSize(uint32_t(type));
        for (uint64_t e = 0; e < count; ++e)
            for (uint32_t c = 0; c < expect.components; ++c)
                out.values[e * expect.components + c] = Component(view.data + offset + e * view.stride + c * csize,
                                                                  uint32_t(type), out.normalized);
    }
    // Comes after the base values, which it overwrites in part, and before the finiteness test,
    // which thereby covers the replaced elements too.
    if (const Json *sparse = Member(item, "sparse"))
        if (!ReadSparse(*sparse, Path(path, "sparse"), elementSize, index, out)) return false;
    for (uint64_t e = 0; e < out.values.size(); ++e)
        if (!std::isfinite(out.values[e]))
            return FailAt(path, "element " + std::to_string(e / expect.components) + " is not a finite number");
    return true;
}

// The extension's bitstream decoded, with the attributes it names that are read (POSITION,
// TEXCOORD_n) in the order of its "attributes".
bool Reader::ReadDraco(const Json &extension, const std::string &path, const Json &attributes, gltf::DracoMesh &mesh) {
    if (!gltf::DracoBuilt())
        return FailAt(path, std::string("this build does not read ") + gltf::kDraco + " (made without Draco)");
    if (!extension.is_object()) return FailAt(path, "expected an object");
    uint64_t index;
    if (!Reference(extension, path, "bufferView", "bufferViews", index)) return false;
    const Json *named = Member(extension, "attributes");
    if (!named || !named->is_object()) return FailAt(Path(path, "attributes"), "expected an object");
    if (!Member(*named, "POSITION")) return FailAt(Path(path, "attributes"), "expected a POSITION attribute");
    // The attributes are collected in the order of this object's keys. ReadPrimitive walks the
    // same object with the same name test to number them, so the two loops must skip the same
    // names.
    for (auto it = named->begin(); it != named->end(); ++it) {
        const bool position = it.key() == "POSITION";
        if (!position && it.key().rfind("TEXCOORD_", 0) != 0) continue;
        if (!Member(attributes, it.key().c_str()))
            return FailAt(Path(Path(path, "attributes"), it.key()), "the primitive has no such attribute");
        uint64_t id;
        if (!Whole(*named, Path(path, "attributes"), it.key().c_str(), id, true)) return false;
        // The id is stored in 32 bits; a larger one would be cut to some other attribute's id.
        if (id > 0xFFFFFFFFu) return FailAt(Path(Path(path, "attributes"), it.key()), "expected a Draco attribute id");
        // The number of components is settled by the name, 3 for a position and 2 for a texture
        // coordinate. The empty values are for the decoder to fill.
        mesh.attributes.push_back({uint32_t(id), position ? 3u : 2u, {}});
    }
    View view;
    if (!ReadView(index, view)) return false;
    std::string why;
    // made_ is passed as the limit for the decoder but not lowered here; ReadPrimitive subtracts
    // the vertices and indices once it takes them over.
    if (!gltf::DecodeDraco(view.data, size_t(view.size), made_, mesh, why)) return FailAt(path, why);
    return true;
}

// One mesh becomes one layer. Its points and polygons are those appended between the two readings
// of the mesh's sizes, so its primitives must be read one after another with nothing else added in
// between.
bool Reader::ReadMesh(uint64_t m) {
    const Json &item = doc_["meshes"][m];
    const std::string path = Path("/meshes", m);
    const Json *primitives = Member(item, "primitives");
    if (!primitives || !primitives->is_array() || primitives->empty())
        return FailAt(Path(path, "primitives"), "expected an array of at least one primitive");
    hostsim::Layer layer;
    // Fits because Read refuses more than 65536 meshes before the first one is read, which leaves
    // numbers 0 to 65535.
    layer.number = uint16_t(m);
    if (const Json *name = Member(item, "name"); name && name->is_string()) layer.name = name->get<std::string>();
    layer.firstPoint = uint32_t(mesh_.points.size());
    layer.firstPolygon = uint32_t(mesh_.polygons.size());
    for (size_t p = 0; p < primitives->size(); ++p) {
        const Json &primitive = (*primitives)[p];
        if (!primitive.is_object()) return FailAt(Path(Path(path, "primitives"), p), "expected an object");
        if (!ReadPrimitive(m, p, primitive, Path(Path(path, "primitives"), p))) return false;
    }
    layer.pointCount = uint32_t(mesh_.points.size() - layer.firstPoint);
    layer.polygonCount = uint32_t(mesh_.polygons.size() - layer.firstPolygon);
    mesh_.layers.push_back(layer);
    return true;
}

// A corner's value in a set, for the tally of a point's values.
struct Shown {
    uint32_t point;
    UV value;
    uint64_t order; // of the corner, for ties
};

// Appends one primitive to the mesh: attributes read, vertex order settled, equal positions welded
// to points, triangles made, then each texture coordinate set split into a value per point and
// exceptions per corner. mesh_ is changed along the way, so a failure leaves it incomplete;
// ReadGltf discards it then.
bool Reader::ReadPrimitive(uint64_t m, uint64_t p, const Json &primitive, const std::string &path) {
    GltfSource::Primitive info;
    info.mesh = uint32_t(m);
    info.index = uint32_t(p);
    uint64_t mode;
    // 4, plain triangles, is glTF's default when no mode is given. 5 is a strip and 6 a fan.
    if (!Whole(primitive, path, "mode", mode, false, 4)) return false;
    if (mode > 6) return FailAt(Path(path, "mode"), "expected a mode from 0 to 6");
    info.mode = uint32_t(mode);
    if (Member(primitive, "material")) {
        uint64_t material;
        if (!Reference(primitive, path, "material", "materials", material)) return false;
        info.material = int64_t(material);
    }
    const Json *attributes = Member(primitive, "attributes");
    if (!attributes || !attributes->is_object()) return FailAt(Path(path, "attributes"), "expected an object");
    // Such a primitive is still recorded, so the list keeps an entry for it, but its accessors are
    // not read or checked.
    if (mode < 4) { // points and lines: left out
        source_.primitives.push_back(info);
        return true;
    }
    const std::string apath = Path(path, "attributes");
    if (!Member(*attributes, "POSITION")) return FailAt(apath, "expected a POSITION attribute");
    // A Draco primitive: its POSITION, its indices and the TEXCOORD_n sets the extension names
    // come from its bitstream; its accessors tell their counts and types only.
    const Json *draco = nullptr;
    if (const Json *extensions = Member(primitive, "extensions"); extensions && extensions->is_object())
        draco = Member(*extensions, gltf::kDraco);
    const std::string dpath = Path(Path(path, "extensions"), gltf::kDraco);
    gltf::DracoMesh decoded;
    std::map<std::string, size_t> fromDraco; // attribute name: its place in decoded.attributes
    if (draco) {
        if (mode != 4) return FailAt(Path(path, "mode"), "a Draco primitive of other than triangles is not read");
        if (!ReadDraco(*draco, dpath, *attributes, decoded)) return false;
        size_t a = 0;
        // The counter rises only for names ReadDraco also kept, which makes a the index into
        // decoded.attributes. ReadDraco has already made sure that "attributes" is an object, as
        // indexing a constant JSON value needs the key to exist.
        for (auto it = (*draco)["attributes"].begin(); it != (*draco)["attributes"].end(); ++it)
            if (it.key() == "POSITION" || it.key().rfind("TEXCOORD_", 0) == 0) fromDraco[it.key()] = a++;
        info.compression = gltf::kDraco;
    }
    // The values an attribute's accessor stands for, from the Draco bitstream.
    auto takeDraco = [&](const std::string &key, Elements &elements) {
        auto it = fromDraco.find(key);
        // A set the bitstream does not hold keeps the values its accessor gave.
        if (it == fromDraco.end()) return true;
        // This needs the accessor's count, so the call has to follow ReadAccessor. Equal counts
        // also ensure that the values taken over can be addressed by the same vertex numbers as
        // the accessor's.
        if (elements.count != decoded.points)
            return FailAt(Path(apath, key), "the accessor has " + std::to_string(elements.count) +
                                                " elements; the Draco bitstream " + std::to_string(decoded.points));
        elements.values = std::move(decoded.attributes[it->second].values);
        elements.compressed = gltf::kDraco;
        for (size_t e = 0; e < elements.values.size(); ++e)
            if (!std::isfinite(elements.values[e]))
                return FailAt(dpath, key + " of point " + std::to_string(e / (key == "POSITION" ? 3 : 2)) +
                                         " in the Draco bitstream is not a finite number");
        return true;
    };
    uint64_t accessor;
    if (!Reference(*attributes, apath, "POSITION", "accessors", accessor)) return false;
    const Expect positions{
        3,
        {kFloat, kByte, kByte, kUnsignedByte, kUnsignedByte, kShort, kShort, kUnsignedShort, kUnsignedShort},
        {false, false, true, false, true, false, true, false, true},
        "5126 (float), or a byte or short of KHR_mesh_quantization"};
    Elements position;
    if (!ReadAccessor(accessor, positions, position) || !takeDraco("POSITION", position)) return false;
    if (position.compressed) info.compression = position.compressed;
    const uint64_t vertices = position.count;
    info.vertices = vertices;
    // Many primitives may use one accessor: what they make together is bounded as well.
    if (vertices > made_) return FailAt(Path(apath, "POSITION"), "more vertices than a file of this size may make");
    made_ -= vertices;
    // Reckons with the worst case, in which no two vertices weld. It keeps point indices within 32
    // bits, and with them the vertex numbers used as uint32_t further down.
    if (mesh_.points.size() + vertices > std::numeric_limits<uint32_t>::max())
        return FailAt(Path(apath, "POSITION"), "more points than a mesh may hold");

    // The texture coordinate sets, by n.
    std::vector<std::pair<uint32_t, Elements>> sets;
    const Expect texcoords{2,
                           {kFloat, kUnsignedByte, kUnsignedShort},
                           {false, true, true},
                           "5126 (float), or 5121 or 5123 normalized (unsigned byte or short)"};
    for (auto it = attributes->begin(); it != attributes->end(); ++it) {
        const std::string &key = it.key();
        if (key.rfind("TEXCOORD_", 0) != 0) continue;
        const std::string digits = key.substr(9);
        // Leading zeros are refused, so "TEXCOORD_01" cannot stand beside "TEXCOORD_1" as a second
        // spelling of set 1. At most four digits also means that std::stoul below cannot overflow.
        if (digits.empty() || digits.size() > 4 || !std::all_of(digits.begin(), digits.end(), ::isdigit) ||
            (digits.size() > 1 && digits[0] == '0'))
            return FailAt(Path(apath, key), "expected TEXCOORD_n with n a number");
        if (!Reference(*attributes, apath, key.c_str(), "accessors", accessor)) return false;
        Elements set;
        // Places are asked for here and not for positions or indices, as they are kept per set in
        // the source's record.
        if (!ReadAccessor(accessor, texcoords, set, true) || !takeDraco(key, set)) return false;
        if (set.compressed) info.compression = set.compressed;
        if (set.count > made_) return FailAt(Path(apath, key), "more values than a file of this size may make");
        made_ -= set.count;
        // Every vertex number is later used to index the set's values, so a shorter set would be
        // read past its end.
        if (set.count != vertices)
            return FailAt(Path(apath, key), "the accessor has " + std::to_string(set.count) +
                                                " elements; expected POSITION's " + std::to_string(vertices));
        const uint32_t n = uint32_t(std::stoul(digits));
        info.texcoords.push_back({n,
                                  set.componentType == kFloat          ? GltfEncoding::kFloat
                                  : set.componentType == kUnsignedByte ? GltfEncoding::kUnsignedByte
                                                                       : GltfEncoding::kUnsignedShort,
                                  set.sparse});
        sets.emplace_back(n, std::move(set));
    }
    // The JSON object lists its keys as text, which puts TEXCOORD_10 before TEXCOORD_2. Both lists
    // are put in numerical order, so they run alike.
    std::sort(sets.begin(), sets.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    std::sort(info.texcoords.begin(), info.texcoords.end(), [](const auto &a, const auto &b) { return a.set < b.set; });

    // The vertex order of the primitive.
    std::vector<uint32_t> order;
    if (draco) {
        info.indexed = true;
        if (decoded.indices.size() > made_) return FailAt(dpath, "more indices than a file of this size may make");
        made_ -= decoded.indices.size();
        // pointOf and the attribute values are indexed with these numbers without a further test,
        // so each one is checked before the list is taken over. The indexed branch below does the
        // same.
        for (size_t i = 0; i < decoded.indices.size(); ++i)
            if (decoded.indices[i] >= vertices)
                return FailAt(dpath, "index " + std::to_string(i) + " of the Draco bitstream is past its " +
                                         std::to_string(vertices) + " points");
        order = std::move(decoded.indices);
    } else if (Member(primitive, "indices")) {
        info.indexed = true;
        if (!Reference(primitive, path, "indices", "accessors", accessor)) return false;
        const Expect indices{1,
                             {kUnsignedByte, kUnsignedShort, kUnsignedInt},
                             {false, false, false},
                             "5121, 5123 or 5125 (an unsigned integer)"};
        Elements index;
        if (!ReadAccessor(accessor, indices, index)) return false;
        if (index.compressed) info.compression = index.compressed;
        if (index.count > made_) return FailAt(Path(path, "indices"), "more indices than a file of this size may make");
        made_ -= index.count;
        order.reserve(index.count);
        for (uint64_t i = 0; i < index.count; ++i) {
            // Compared as doubles, which is exact, since indices have at most 32 bits and vertices
            // is below 2^32.
            if (index.values[i] >= double(vertices))
                return FailAt(Path("/accessors", accessor),
                              "element " + std::to_string(i) + " is " + std::to_string(uint64_t(index.values[i])) +
                                  ", past the primitive's " + std::to_string(vertices) + " vertices");
            order.push_back(uint32_t(index.values[i]));
        }
    } else {
        order.resize(vertices);
        // Without indices the vertices are used in stored order, as if the list 0, 1, 2, ... had
        // been given.
        for (uint32_t i = 0; i < vertices; ++i) order[i] = i;
    }

    // Welded: a point per position.
    struct Key {
        double x, y, z;
        bool operator==(const Key &) const = default;
    };
    struct Hash {
        size_t operator()(const Key &k) const {
            const std::hash<double> h;
            // y and z are multiplied by different constants before mixing, so that points whose
            // coordinates are merely swapped, such as (1, 2, 0) and (2, 1, 0), do not fall on one
            // hash.
            return h(k.x) ^ (h(k.y) * 0x9E3779B97F4A7C15ull) ^ (h(k.z) * 0xC2B2AE3D27D4EB4Full);
        }
    };
    // Lives for one primitive, so equal positions in two primitives give two points. The texture
    // coordinate code below relies on that: the points it sets belong to no earlier primitive.
    std::unordered_map<Key, uint32_t, Hash> pointAt;
    std::vector<uint32_t> pointOf(vertices);
    for (uint64_t v = 0; v < vertices; ++v) {
        // 0.0 - x: -0 and +0 are one position.
        const Key key{0.0 + position.values[3 * v], 0.0 + position.values[3 * v + 1], 0.0 + position.values[3 * v + 2]};
        // The index offered is that of the next point to be added. If the position is known the
        // offer is ignored and the earlier index returned; if not, the push below makes it true.
        auto [it, fresh] = pointAt.try_emplace(key, uint32_t(mesh_.points.size()));
        if (fresh) mesh_.points.push_back({key.x, key.y, key.z});
        pointOf[v] = it->second;
    }

    // Triangles, as vertex triples.
    std::vector<std::array<uint32_t, 3>> triangles;
    const size_t n = order.size();
    // Written as i + 2 < n so that fewer than three vertices give no triangle and nothing wraps.
    // Leftovers are dropped: 7 indices make 2 triangles.
    if (mode == 4)
        for (size_t i = 0; i + 2 < n; i += 3) triangles.push_back({order[i], order[i + 1], order[i + 2]});
    else if (mode == 5)
        for (size_t i = 0; i + 2 < n; ++i)
            triangles.push_back(i % 2 == 0 ? std::array{order[i], order[i + 1], order[i + 2]}
                                           : std::array{order[i + 1], order[i], order[i + 2]});
    else
        for (size_t i = 1; i + 1 < n; ++i) triangles.push_back({order[i], order[i + 1], order[0]});

    // The name given to each polygon: empty without a material, the material's own name if it has
    // one, else its index, as in "material_3".
    const std::string surface = info.material < 0 ? "" : [&] {
        const Json &material = doc_["materials"][size_t(info.material)];
        const Json *name = Member(material, "name");
        return name && name->is_string() && !name->get<std::string>().empty()
                   ? name->get<std::string>()
                   : "material_" + std::to_string(info.material);
    }();
    const uint32_t firstPolygon = uint32_t(mesh_.polygons.size());
    // Entry t belongs to polygon firstPolygon + t. Both lists grow together in the loop below, and
    // the corner values at the end depend on that pairing.
    std::vector<std::array<uint32_t, 3>> kept; // the vertices of each polygon made
    for (const auto &t : triangles) {
        const uint32_t a = pointOf[t[0]], b = pointOf[t[1]], c = pointOf[t[2]];
        // Compared by point and not by vertex, so a triangle of three different vertices is
        // dropped too when two of them weld to one position. What remains has three distinct
        // points, which makes polygon and point together a unique name for a corner.
        if (a == b || b == c || a == c) {
            ++info.degenerate;
            continue;
        }
        mesh_.polygons.push_back({a, b, c});
        kept.push_back(t);
        // In a file without materials the list of surfaces stays empty. In one with materials
        // every polygon gets an entry, an empty name included, so the list stays in step with the
        // polygons.
        if (!source_.materials) continue;
        mesh_.polygonSurfaces.push_back(surface);
    }
    info.triangles = kept.size();
    info.firstPolygon = firstPolygon;
    // Copied, not moved, because the loop over the sets still needs both pointOf and kept.
    info.pointOf = pointOf;
    info.corners = kept;

    for (auto &entry : sets) {
        const uint32_t setNumber = entry.first;
        Elements &set = entry.second; // a plain reference: lambdas below take it
        // A set seen for the first time gets the next free index, and the map is added right after
        // to match. The reference taken below is safe to hold only because no further map is added
        // within the same round.
        auto [slot, fresh] = mapOfSet_.try_emplace(setNumber, mesh_.maps.size());
        if (fresh) {
            mesh_.maps.push_back({});
            mesh_.maps.back().name = "TEXCOORD_" + std::to_string(setNumber);
        }
        hostsim::UVMap &map = mesh_.maps[slot->second];
        // glTF counts v from the top of the image, and the mesh takes 1 - v: a stored 0.25 becomes
        // 0.75. The subtraction is done in double and rounded to float once.
        auto valueOf = [&](uint32_t v) { return UV{float(set.values[2 * v]), float(1.0 - set.values[2 * v + 1])}; };
        GltfSource::SetPlaces placed;
        placed.set = setNumber;
        placed.accessor = set.accessor;
        placed.componentType = set.componentType;
        if (set.compressed) placed.compressed = set.compressed;
        // Only the places are moved out; set.values is still read by valueOf until the end of the
        // round.
        placed.places = std::move(set.places);
        placed.read.resize(vertices);
        for (uint32_t v = 0; v < vertices; ++v) placed.read[v] = valueOf(v);
        std::vector<Shown> shown;
        shown.reserve(kept.size() * 3);
        for (size_t t = 0; t < kept.size(); ++t)
            for (int c = 0; c < 3; ++c) shown.push_back({pointOf[kept[t][c]], valueOf(kept[t][c]), 3 * t + c});
        // Brings equal values of one point together, so that each can be counted as a run. Within
        // a run the earliest corner comes first, which makes the order of its first entry the one
        // to compare on a tie.
        std::sort(shown.begin(), shown.end(), [](const Shown &a, const Shown &b) {
            if (a.point != b.point) return a.point < b.point;
            if (a.value.u != b.value.u) return a.value.u < b.value.u;
            if (a.value.v != b.value.v) return a.value.v < b.value.v;
            return a.order < b.order;
        });
        // Per point the value most corners show, the first shown on a tie.
        for (size_t i = 0; i < shown.size();) {
            const uint32_t point = shown[i].point;
            UV best{};
            uint64_t most = 0, bestOrder = 0;
            while (i < shown.size() && shown[i].point == point) {
                size_t j = i;
                while (j < shown.size() && shown[j].point == point && shown[j].value == shown[i].value) ++j;
                // Suppose corners 0 and 7 of a point show A, and 3 and 5 show B. Both runs count
                // 2, and A wins because corner 0 comes before corner 3. As most starts at 0, the
                // first run is always taken, so best is set for every point.
                if (j - i > most || (j - i == most && shown[i].order < bestOrder)) {
                    best = shown[i].value;
                    most = j - i;
                    bestOrder = shown[i].order;
                }
                i = j;
            }
            map.points.Set(point, best);
        }
        // A point no triangle uses keeps its first vertex's value.
        for (uint32_t v = 0; v < vertices; ++v)
            if (!map.points.Find(pointOf[v])) map.points.Set(pointOf[v], valueOf(v));
        std::vector<bool> used(vertices, false);
        for (const auto &t : kept)
            for (uint32_t v : t) used[v] = true;
        // A vertex counts as unused also when only dropped triangles name it. It is recorded with
        // its point's final value, which may differ from the value stored for the vertex itself in
        // placed.read.
        for (uint32_t v = 0; v < vertices; ++v)
            if (!used[v]) placed.unused.push_back({v, *map.points.Find(pointOf[v])});
        for (size_t t = 0; t < kept.size(); ++t)
            for (int c = 0; c < 3; ++c) {
                const uint32_t point = pointOf[kept[t][c]];
                const UV value = valueOf(kept[t][c]);
                // Only corners that differ from their point's value are stored. At a seam where
                // four corners show A and two show B, the point holds A and the map gets two
                // entries.
                if (!(value == *map.points.Find(point)))
                    map.corners.insert_or_assign({uint32_t(firstPolygon + t), point}, value);
            }
        info.places.push_back(std::move(placed));
    }
    source_.primitives.push_back(std::move(info));
    return true;
}

// Runs the whole reading and must be called once per reader, since it appends to the mesh and the
// source. The counts in source_ are set before the meshes are read because ReadPrimitive consults
// the number of materials.
bool Reader::Read() {
    if (!Container()) return false;
    try {
        doc_ = Json::parse(bytes_.begin() + std::ptrdiff_t(jsonBegin_), bytes_.begin() + std::ptrdiff_t(jsonEnd_));
    } catch (const Json::parse_error &error) {
        // The parser counts bytes from 1 and from the start of the text it was given, so 1 is
        // taken off and the text's start added: the first byte of a GLB's JSON chunk is reported
        // as byte 20. An error at the end of the text is held to that end.
        const size_t at = jsonBegin_ + (error.byte > 0 ? error.byte - 1 : 0);
        std::string why = error.what();
        if (const size_t colon = why.find(": "); colon != std::string::npos) why = why.substr(colon + 2);
        return Fail(BytePlace(std::min(at, jsonEnd_)), "expected JSON text: " + why);
    }
    if (!TopArrays() || !Extensions()) return false;
    auto count = [&](const char *key) -> uint64_t {
        const Json *items = Member(doc_, key);
        return items ? items->size() : 0;
    };
    // Sized once and not again, so the reference LoadBuffer holds into it stays valid.
    buffers_.resize(count("buffers"));
    source_.meshes = count("meshes");
    source_.materials = count("materials");
    source_.nodes = count("nodes");
    if (source_.meshes > 65536) return FailAt("/meshes", "more than 65536 meshes: a layer each");
    for (uint64_t m = 0; m < source_.meshes; ++m)
        if (!ReadMesh(m)) return false;
    // One list per mesh, filled with the numbers of the nodes that name it, in rising order. A
    // mesh no node uses keeps an empty list and is still read. Nothing of a node beyond its mesh
    // is looked at, so the points stay in the mesh's own coordinates.
    source_.instances.resize(source_.meshes);
    for (uint64_t n = 0; n < source_.nodes; ++n) {
        const Json &node = doc_["nodes"][n];
        if (!Member(node, "mesh")) continue;
        uint64_t m;
        if (!Reference(node, Path("/nodes", n), "mesh", "meshes", m)) return false;
        source_.instances[m].push_back(uint32_t(n));
    }
    std::vector<hostsim::UVMap> sorted;
    // Maps were added in the order their sets turned up, mesh by mesh. Going through mapOfSet_
    // puts them in the order of n. The indices it holds are out of date afterwards, so this has to
    // wait until the last mesh has been read.
    for (const auto &[set, index] : mapOfSet_) sorted.push_back(std::move(mesh_.maps[index]));
    mesh_.maps = std::move(sorted);
    if (!mesh_.maps.empty()) mesh_.currentMap = mesh_.maps.front().name;
    // Taken last, when points, polygons and the order of the maps are final.
    source_.geometry = PrintGeometry(mesh_);
    return true;
}

} // namespace

// Works on local objects and hands them over only on success, so after a failure mesh and source
// are as they were and problem tells why. No exception derived from std::exception leaves the
// function's reading part.
bool ReadGltf(const std::string &name, std::vector<uint8_t> bytes, const GltfFileReader &readFile, hostsim::Mesh &mesh,
              GltfSource &source, Problem &problem) {
    hostsim::Mesh read;
    GltfSource kept;
    // The bytes are moved to their final owner before the reader is made, because the reader keeps
    // a reference to them and pointers into them.
    kept.bytes = std::move(bytes);
    bool done;
    try {
        Reader reader(name, kept.bytes, readFile, read, kept, problem);
        done = reader.Read();
        kept.binary = kept.bytes.size() >= 4 && Little32(kept.bytes.data()) == kGlbMagic;
    } catch (const std::bad_alloc &) {
        problem = {name, "", "too large to read into memory"};
        done = false;
    } catch (const std::exception &error) {
        problem = {name, "", std::string("cannot be read: ") + error.what()};
        done = false;
    }
    if (!done) return false;
    mesh = std::move(read);
    source = std::move(kept);
    return true;
}

} // namespace meshio
