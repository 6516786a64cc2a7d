// Writing a glTF file back over itself: the bytes as read, with each changed texture
// coordinate put over its old bytes (in a .gltf's data URI, over the decoded buffer's). A
// vertex's value is the one its corners show; a vertex that no polygon uses keeps its own
// unless its point's shared value changed. What does not fit there (a vertex whose corners
// now disagree, a value a quantized accessor cannot hold) changes its primitive alone, in a
// .glb: see Changer. Every refusal comes before the first byte is put.
#include "meshio/gltf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

namespace meshio {
namespace {

using hostsim::UV;

// These are the glTF componentType codes a texture coordinate accessor may carry here: float is
// stored as it is, and the two integer types as fractions of 255 or 65535.
constexpr uint32_t kUnsignedByte = 5121, kUnsignedShort = 5123, kFloat = 5126;

// Writes the float's bits lowest byte first, as glTF stores them, whatever the byte order of the
// machine. The memcpy gets at the bits without breaking the aliasing rules.
void Put32(uint8_t *p, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(bits >> (8 * i));
}

// The stored component for a host value (V flipped), or false when the encoding cannot hold
// it so that it reads back as the same value.
bool Quantized(double stored, double largest, uint32_t &out) {
    // The condition is negated so that NaN, which fails both comparisons, is turned away along
    // with values outside 0 to 1. Only the range is judged here; whether the rounded step reads
    // back as the same value is tested in Encode.
    if (!(stored >= 0.0 && stored <= 1.0)) return false;
    out = uint32_t(std::lround(stored * largest));
    return true;
}

// Turns a host value into the accessor's bytes, with V flipped back to the file's direction: a
// host V of 0.25 is stored as 0.75. `bytes` must have room for 8, the size of two floats. `size`
// is set only on success, to 8, 4 or 2.
bool Encode(uint32_t componentType, UV value, uint8_t *bytes, size_t &size) {
    if (componentType == kFloat) {
        Put32(bytes, value.u);
        Put32(bytes + 4, float(1.0 - double(value.v)));
        size = 8;
        return true;
    }
    // Any type that is neither float nor unsigned byte is encoded as unsigned short, so the caller
    // must not pass other types.
    const double largest = componentType == kUnsignedByte ? 255.0 : 65535.0;
    uint32_t u, v;
    if (!Quantized(value.u, largest, u) || !Quantized(1.0 - double(value.v), largest, v)) return false;
    // Read back as the reader reads it: the value must come back unchanged.
    if (float(u / largest) != value.u || float(1.0 - v / largest) != value.v) return false;
    // Just the two value bytes are counted in `size`, so padding that follows them in a strided
    // accessor is left alone.
    if (componentType == kUnsignedByte) {
        bytes[0] = uint8_t(u);
        bytes[1] = uint8_t(v);
        size = 2;
    } else {
        bytes[0] = uint8_t(u), bytes[1] = uint8_t(u >> 8);
        bytes[2] = uint8_t(v), bytes[3] = uint8_t(v >> 8);
        size = 4;
    }
    return true;
}

std::string PrimitiveName(const GltfSource::Primitive &p) {
    return "mesh " + std::to_string(p.mesh) + " primitive " + std::to_string(p.index);
}

// Compressed data is decoded on reading and never encoded again here: a write over it would
// have to compress it anew, with every byte around it changed.
std::string CompressedRefusal(const GltfSource::Primitive &p, const std::string &what, const std::string &extension) {
    return PrimitiveName(p) + ": " + what + " is compressed (" + extension +
           ") and cannot be written in place; write another format (.lwo, .obj or the other glTF kind)";
}

// The new bytes of one vertex's coordinate. Only the first `size` of the 8 are set, so comparing
// or copying must stop there. The accessor is kept so that Overlaps can tell an accessor's own
// range from another's.
struct Edit {
    uint8_t bytes[8];
    size_t size = 0;
    uint64_t accessor = 0;
};

// What cannot be put over the old bytes. Primitives and sets are named by their positions in
// `source.primitives` and `places`, not by the mesh's numbering or the number in TEXCOORD_n.
struct GltfChanges {
    std::set<size_t> split;                                      // primitives whose vertices are split
    std::set<std::pair<size_t, size_t>> widen;                   // (primitive, set) widened to float
    std::map<std::pair<size_t, size_t>, std::vector<UV>> values; // of each set widened, per vertex
};

bool WriteGltfChanged(const GltfSource &source, const std::vector<uint8_t> &bytes, const hostsim::Mesh &mesh,
                      const GltfChanges &plan, ByteSink &out, Problem &problem, std::vector<std::string> *notes);

// The values each set of each primitive gets, the bytes they are put over where they fit, and
// what does not fit: the primitives and sets in `skip` are left to WriteGltfChanged.
bool Collect(const GltfSource &source, const hostsim::Mesh &mesh, const GltfChanges *skip, GltfChanges &plan,
             std::map<uint64_t, Edit> &edits, Problem &problem) {
    for (const GltfSource::Primitive &p : source.primitives)
        for (const GltfSource::SetPlaces &set : p.places) {
            // The positions come from the elements' addresses, so both loops must run over
            // references into the vectors themselves; a loop over copies would give nonsense here.
            const size_t pi = size_t(&p - source.primitives.data()), si = size_t(&set - p.places.data());
            if (skip && (skip->split.count(pi) || skip->widen.count({pi, si}))) continue;
            const std::string name = "TEXCOORD_" + std::to_string(set.set);
            const hostsim::UVMap *map = mesh.FindMap(name);
            // A set whose map is not in the mesh is left as the file has it.
            if (!map) continue;
            // Starting from the values read means that a vertex no corner gives a value to
            // compares equal further down and makes no edit.
            std::vector<UV> now = set.read;
            std::vector<bool> given(now.size(), false);
            for (size_t t = 0; t < p.corners.size(); ++t)
                for (uint32_t vertex : p.corners[t]) {
                    const uint32_t point = p.pointOf[vertex];
                    // A corner's own value is keyed by the host's polygon number and its point.
                    // Polygons of all primitives are numbered in one run, so triangle 3 of a
                    // primitive whose firstPolygon is 100 is looked up as 103. The point's shared
                    // value counts only where the corner has none.
                    const auto own = map->corners.find({uint32_t(p.firstPolygon + t), point});
                    const UV *shared = map->points.Find(point);
                    // Such a corner does not mark the vertex as given, so it never causes a split
                    // here; another corner's value decides.
                    if (own == map->corners.end() && !shared) continue; // no value: as it was
                    const UV value = own != map->corners.end() ? own->second : *shared;
                    // Two corners of one file vertex ask for different values, and one vertex can
                    // hold just one. The primitive is noted for splitting and the loop goes on:
                    // `now` then ends with the last corner's value, which does no harm because the
                    // caller collects again without this primitive.
                    if (given[vertex] && !(now[vertex] == value)) {
                        if (!p.compression.empty()) {
                            problem = {"", "", CompressedRefusal(p, name, p.compression)};
                            return false;
                        }
                        plan.split.insert(pi);
                    }
                    now[vertex] = value;
                    given[vertex] = true;
                }
            // These vertices have no corner to take a value from. The shared value is compared
            // with the one the point had on reading, not with the vertex's own, which may differ
            // from it without anything having been edited.
            for (const auto &[vertex, wasShared] : set.unused) {
                const UV *shared = map->points.Find(p.pointOf[vertex]);
                if (shared && !(*shared == wasShared)) now[vertex] = *shared;
            }
            for (size_t v = 0; v < now.size(); ++v) {
                // An unchanged vertex gets no edit, so its bytes stay exactly as they were. It
                // also means that compressed data, or an accessor without bytes, is refused only
                // when one of its values really changes.
                if (now[v] == set.read[v]) continue;
                if (!std::isfinite(now[v].u) || !std::isfinite(now[v].v)) {
                    problem = {"", "",
                               PrimitiveName(p) + ": " + name + " of vertex " + std::to_string(v) +
                                   " is not a finite number"};
                    return false;
                }
                if (!set.compressed.empty()) {
                    problem = {"", "", CompressedRefusal(p, name, set.compressed)};
                    return false;
                }
                // Tested before encoding, since `places[v]` is used as the key of the edit below
                // and must be a real place.
                if (set.places[v] == GltfSource::kNowhere) {
                    problem = {"", "",
                               PrimitiveName(p) + ": " + name + " of vertex " + std::to_string(v) +
                                   " changed but is held in no bytes of the file (no buffer view): write the "
                                   "run as .lwo, .obj or the other glTF kind"};
                    return false;
                }
                Edit edit;
                edit.accessor = set.accessor;
                if (!Encode(set.componentType, now[v], edit.bytes, edit.size)) {
                    // One value that does not fit widens the whole set, because an accessor has a
                    // single component type. The loop goes on, so later vertices can still be
                    // refused. Edits already recorded for this set stay in `edits`; the caller has
                    // to clear them and collect again with this plan as `skip`.
                    plan.widen.insert({pi, si});
                    plan.values[{pi, si}] = now;
                    continue;
                }
                // Two primitives may read the same accessor and so reach the same place twice.
                // Equal bytes count as one edit; different bytes cannot both be stored and are
                // refused.
                auto [it, fresh] = edits.try_emplace(set.places[v], edit);
                if (!fresh && std::memcmp(it->second.bytes, edit.bytes, edit.size) != 0) {
                    problem = {"", "",
                               PrimitiveName(p) + ": " + name +
                                   " shares its accessor with another primitive "
                                   "that gives vertex " +
                                   std::to_string(v) + " another value"};
                    return false;
                }
            }
        }
    return true;
}

// Whether an edit would put bytes over those of another accessor.
bool Overlaps(const GltfSource &source, const std::map<uint64_t, Edit> &edits, Problem &problem) {
    // Per range in the order of their beginnings, the two furthest ends of the ranges so far
    // that belong to two accessors: an edit overlaps another accessor's bytes when one of
    // those that is not its own reaches past its beginning.
    std::vector<GltfSource::Range> ranges = source.ranges;
    // Sorted by beginning, the ranges that can touch an edit are a leading part of the list, so
    // one prefix summary answers for all of them.
    std::sort(ranges.begin(), ranges.end(),
              [](const GltfSource::Range &a, const GltfSource::Range &b) { return a.begin < b.begin; });
    // `end` is the furthest end so far and `accessor` its owner; `second` is the furthest end
    // among the ranges of other accessors. Two ends are enough, because an edit has to leave out
    // just one accessor, its own.
    struct Reach {
        uint64_t end = 0, accessor = ~uint64_t(0), second = 0;
    };
    // Entry i sums up the first i ranges, so entry 0 stands for none. With A at bytes 0 to 40 and
    // B at 16 to 56, entry 1 is (40, A, 0) and entry 2 is (56, B, 40).
    std::vector<Reach> reach(ranges.size() + 1);
    for (size_t i = 0; i < ranges.size(); ++i) {
        Reach r = reach[i];
        const GltfSource::Range &range = ranges[i];
        if (range.accessor == r.accessor)
            r.end = std::max(r.end, range.end);
        else if (range.end > r.end) {
            // Another accessor takes the lead. The old lead is at least as far as any end before
            // it, so it becomes `second`; this must be saved before `end` is replaced.
            r.second = r.end;
            r.end = range.end;
            r.accessor = range.accessor;
        } else
            r.second = std::max(r.second, range.end);
        reach[i + 1] = r;
    }
    for (const auto &[place, edit] : edits) {
        // Counts the ranges that begin before the edit's end. In the example above, an 8-byte edit
        // of A at 8 ends at 16 and sees only A, so it passes. One at 16 ends at 24 and sees B too,
        // whose end 56 lies past 16, so it is refused.
        const size_t before = size_t(
            std::lower_bound(ranges.begin(), ranges.end(), place + edit.size,
                             [](const GltfSource::Range &range, uint64_t at) { return range.begin < at; }) -
            ranges.begin());
        const Reach &r = reach[before];
        if ((r.accessor != edit.accessor && r.end > place) || (r.accessor == edit.accessor && r.second > place)) {
            problem = {"", "",
                       "accessor " + std::to_string(edit.accessor) +
                           " shares bytes with another accessor; its values cannot be written there"};
            return false;
        }
    }
    // Edits come in order of place, so comparing each with the end of the one before finds every
    // overlap: 8 bytes at 100 followed by an edit at 104 is refused. The writers rely on this when
    // they copy the gap between two edits.
    uint64_t end = 0;
    for (const auto &[place, edit] : edits) {
        // Only places in the file's own bytes are measured against its length. Those with the
        // kInUri flag are measured where their buffer's bytes are at hand, in WriteIntoUris and
        // WriteGltfFileOver.
        if (place < end || (!(place & GltfSource::kInUri) && place + edit.size > source.bytes.size())) {
            problem = {"", "", "two texture coordinate accessors hold the same bytes with other values"};
            return false;
        }
        end = place + edit.size;
    }
    return true;
}

using Json = nlohmann::json;

// Reads four bytes lowest first on any machine. Each byte is widened before its shift, so that a
// high last byte does not overflow a signed int. The caller must make sure that four bytes are
// there.
uint32_t Get32(const uint8_t *p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Rounds up to a multiple of 4: 5 gives 8, while 0 and 8 stay as they are.
uint64_t Align4(uint64_t n) { return (n + 3) / 4 * 4; }

// The place of a value in JSON text already read as valid, found by its path of keys and
// indices, so that it is replaced with every other byte of the text kept. Without recursion:
// the text's nesting costs no stack.
class JsonText {
public:
    // A key of an object or an index in an array.
    struct Step {
        // The constructors convert implicitly so that a path can be written as a plain list of
        // keys and indices. An index has to be passed as size_t: a literal 0 could just as well be
        // a null const char* and would not compile.
        Step(std::string k) : key(std::move(k)), isKey(true) {}
        Step(const char *k) : key(k), isKey(true) {}
        Step(size_t i) : index(i) {}
        std::string key;
        size_t index = 0;
        bool isKey = false;
    };
    explicit JsonText(std::string_view text) : t_(text) {}

    // Gives the value's half-open range, quotes and brackets included. In
    // {"buffers":[{"byteLength":40}]} the path buffers, 0, byteLength gives the two characters 40.
    // On false, `begin` and `end` may not have been set and must not be used.
    bool Find(const std::vector<Step> &path, size_t &begin, size_t &end) const {
        size_t at = Skip(0);
        for (const Step &step : path) {
            if (at >= t_.size()) return false;
            if (step.isKey) {
                if (t_[at] != '{') return false;
                at = Skip(at + 1);
                bool found = false;
                while (at < t_.size() && t_[at] == '"') {
                    const size_t keyEnd = StringEnd(at);
                    // `keyEnd` lies past the closing quote: for "uri" at 10 it is 15, and the key
                    // is the 3 characters from 11. The raw text is compared, so a key written with
                    // escapes is not matched and the callers refuse the file.
                    const bool same = t_.substr(at + 1, keyEnd - at - 2) == step.key;
                    at = Skip(Skip(keyEnd) + 1); // past the colon
                    if (same) {
                        found = true;
                        break;
                    }
                    // Steps over the value to the next key. After the last member this lands on
                    // the closing brace, which ends the loop.
                    at = Next(at);
                }
                if (!found) return false;
            } else {
                if (t_[at] != '[') return false;
                at = Skip(at + 1);
                for (size_t i = 0; i < step.index; ++i) {
                    if (at >= t_.size() || t_[at] == ']') return false;
                    at = Next(at);
                }
                // An index equal to the number of elements lands on the closing bracket, which is
                // no value; index 2 of a two-element array ends here.
                if (at >= t_.size() || t_[at] == ']') return false;
            }
        }
        begin = at;
        end = ValueEnd(at);
        return at < t_.size();
    }

private:
    size_t Skip(size_t at) const {
        while (at < t_.size() && (t_[at] == ' ' || t_[at] == '\t' || t_[at] == '\n' || t_[at] == '\r')) ++at;
        return at;
    }
    // Past the value at `at` and the comma after it.
    size_t Next(size_t at) const {
        at = Skip(ValueEnd(at));
        return at < t_.size() && t_[at] == ',' ? Skip(at + 1) : at;
    }
    // `at` must be on the opening quote. A backslash takes the next character with it, so an
    // escaped quote does not end the string. The result lies past the closing quote.
    size_t StringEnd(size_t at) const {
        for (++at; at < t_.size(); ++at) {
            if (t_[at] == '\\')
                ++at;
            else if (t_[at] == '"')
                return at + 1;
        }
        return t_.size();
    }
    size_t ValueEnd(size_t at) const {
        if (at >= t_.size()) return at;
        if (t_[at] == '"') return StringEnd(at);
        if (t_[at] == '{' || t_[at] == '[') {
            // Braces and brackets share one depth count, which is enough because the text has
            // already been parsed as valid.
            size_t depth = 0;
            while (at < t_.size()) {
                const char c = t_[at];
                // Strings are stepped over whole, since a bracket inside one, in a name for
                // instance, must not change the depth.
                if (c == '"') {
                    at = StringEnd(at);
                    continue;
                }
                if (c == '{' || c == '[')
                    ++depth;
                else if ((c == '}' || c == ']') && --depth == 0)
                    return at + 1;
                ++at;
            }
            return at;
        }
        while (at < t_.size() && !std::strchr(",}] \t\r\n", t_[at])) ++at;
        return at;
    }

    // A view only: the text must outlive this object, and the positions returned are positions in
    // it.
    std::string_view t_;
};

uint32_t Components(const std::string &type) {
    if (type == "SCALAR") return 1;
    if (type == "VEC2") return 2;
    if (type == "VEC3") return 3;
    if (type == "VEC4") return 4;
    return 0; // matrices are not vertex attributes of a primitive
}

// Returns the bytes of one component for glTF's componentType codes, and 0 for an unknown code.
// Elements turns that 0 into a refusal, which also keeps it from dividing by a zero stride.
uint32_t ComponentBytes(uint64_t type) {
    switch (type) {
    case 5120:
    case 5121:
        return 1;
    case 5122:
    case 5123:
        return 2;
    case 5125:
    case 5126:
        return 4;
    }
    return 0;
}

// Splitting a primitive's vertices and widening texture coordinates to float: the new data
// appended to the BIN chunk in new buffer views, new accessors appended to "accessors", and in
// the JSON text only the numbers that name them replaced (a widened accessor's object
// rewritten), so that every other byte of the file stays as it was.
class Changer {
public:
    // Everything is held by reference and must outlive the object. `bytes` may already carry the
    // edits that fit in place, but must have the source's length and layout, since chunk positions
    // and accessor offsets are taken from it.
    Changer(const GltfSource &source, const std::vector<uint8_t> &bytes, const hostsim::Mesh &mesh,
            const GltfChanges &plan, Problem &problem)
        : source_(source), bytes_(bytes), mesh_(mesh), plan_(plan), problem_(problem) {}

    // Split and Widen only gather data and text edits; nothing goes to `out` before Put has them
    // all. Either can therefore refuse halfway with no output begun.
    bool Write(ByteSink &out, std::vector<std::string> *notes) {
        if (!source_.binary)
            return Refuse("a primitive's vertices must be split or its texture coordinates widened to float, "
                          "which is written back into a .glb file only: write the run to .lwo, .obj or the other glTF kind");
        // A .glb has a 12-byte header, then chunks of a length, a type and the data. The first
        // chunk is the JSON, so its length is at 12 and its text begins at 20.
        jsonLength_ = Get32(bytes_.data() + 12);
        text_ = std::string_view(reinterpret_cast<const char *>(bytes_.data()) + 20, jsonLength_);
        // The parsed document serves for looking things up. What is written is made from `text_`,
        // so the file's own spacing, key order and number format are kept.
        doc_ = Json::parse(text_);
        for (size_t at = 20 + jsonLength_; at + 8 <= bytes_.size(); at += 8 + Get32(bytes_.data() + at))
            if (Get32(bytes_.data() + at + 4) == 0x004E4942) binAt_ = at;
        // A position of 0 means that no BIN chunk was found, as the file header is there. A first
        // buffer with a uri has its bytes elsewhere, so data appended to the chunk would not
        // belong to it.
        if (!binAt_ || doc_["buffers"][0].contains("uri"))
            return Refuse("the primitive's data is not in the file's BIN chunk; its vertices cannot be split "
                          "or its texture coordinates widened there: write the run to .lwo, .obj or the other glTF kind");
        binLength_ = Get32(bytes_.data() + binAt_);
        // New data begins at the next multiple of 4 past the old chunk: 1022 bytes give 1024. Put
        // fills the gap with zeros, so view offsets counted from here come out right.
        base_ = Align4(binLength_);
        // Counts of what the file has already, from which the new views and accessors are numbered
        // on.
        views_ = doc_["bufferViews"].size();
        accessors_ = doc_["accessors"].size();
        for (size_t pi : plan_.split)
            if (!Split(pi, notes)) return false;
        // Sets of a split primitive are passed over, because Split gives all its sets new
        // accessors and widens them itself where needed.
        for (const auto &[pi, si] : plan_.widen)
            if (!plan_.split.count(pi) && !Widen(pi, si, notes)) return false;
        return Put(out);
    }

private:
    // Returns false so that a caller can set the problem and leave in one statement.
    bool Refuse(const std::string &message) {
        problem_ = {"", "", message};
        return false;
    }
    bool Replace(const std::vector<JsonText::Step> &path, std::string text) {
        size_t begin, end;
        if (!JsonText(text_).Find(path, begin, end))
            return Refuse("the JSON text is not laid out as expected (escaped names); it cannot be changed in "
                          "place: write the run to .lwo, .obj or the other glTF kind");
        // Positions refer to the text as read. Nothing is changed until Put, so one replacement
        // does not shift the range of another.
        edits_.push_back({begin, end, std::move(text)});
        return true;
    }
    // A buffer view of these bytes at the BIN chunk's end; `stride` 0 for packed.
    size_t View(const std::vector<uint8_t> &data, size_t stride) {
        while (added_.size() % 4) added_.push_back(0);
        // The offset is taken after the padding and before the data is added. After a view of 6
        // bytes the next begins at 8 past `base_`, a multiple of 4, so float data is aligned.
        Json view = {{"buffer", 0}, {"byteOffset", base_ + added_.size()}, {"byteLength", data.size()}};
        if (stride) view["byteStride"] = stride;
        added_.insert(added_.end(), data.begin(), data.end());
        newViews_.push_back(view);
        return views_ + newViews_.size() - 1;
    }
    size_t Accessor(Json accessor) {
        newAccessors_.push_back(std::move(accessor));
        return accessors_ + newAccessors_.size() - 1;
    }
    // An accessor's elements packed, `size` bytes each: from the BIN chunk, or zeros.
    bool Elements(uint64_t index, uint64_t count, std::vector<uint8_t> &out, uint32_t &size) {
        // The at() calls throw on an index or key that is not there; WriteGltfChanged turns that
        // into a refusal.
        const Json &a = doc_["accessors"].at(index);
        const std::string name = "accessor " + std::to_string(index);
        if (a.contains("sparse")) return Refuse(name + " is sparse; a primitive using it is not split");
        size = Components(a.at("type").get<std::string>()) * ComponentBytes(a.at("componentType").get<uint64_t>());
        if (!size) return Refuse(name + " is not a vertex attribute or index; its primitive is not split");
        if (a.at("count").get<uint64_t>() != count)
            return Refuse(name + " has another count than its primitive's vertices");
        // An accessor without a buffer view stands for zeros in glTF, so the zeros filled in here
        // are already the answer when there is none.
        out.assign(count * size, 0);
        if (!a.contains("bufferView")) return true;
        const Json &view = doc_["bufferViews"].at(a.at("bufferView").get<uint64_t>());
        if (view.at("buffer").get<uint64_t>() != 0)
            return Refuse(name + " is not in the file's BIN chunk; its primitive is not split");
        const uint64_t offset = view.value("byteOffset", uint64_t(0)) + a.value("byteOffset", uint64_t(0));
        const uint64_t stride = view.value("byteStride", uint64_t(size));
        // The order of the tests matters. A stride below `size` is refused before the division, an
        // offset past the chunk before the subtraction could wrap, and the division keeps the
        // products below from overflowing. A count of 0 wraps `count - 1` and is refused as well.
        // For 3 elements of 12 bytes at stride 16 from 100, the last one ends at 100 + 32 + 12 =
        // 144, which must lie inside both the chunk and the view.
        if (stride < size || offset > binLength_ || (binLength_ - offset) / stride < count - 1 ||
            offset + stride * (count - 1) + size > binLength_ ||
            offset + stride * (count - 1) + size >
                view.value("byteOffset", uint64_t(0)) + view.at("byteLength").get<uint64_t>())
            return Refuse(name + "'s elements run past its buffer view");
        // Interleaved elements are drawn together here. The 8 steps over the chunk's length and
        // type.
        for (uint64_t e = 0; e < count; ++e)
            std::memcpy(out.data() + e * size, bytes_.data() + binAt_ + 8 + offset + e * stride, size);
        return true;
    }
    // The values of a set, float or in the component type given (false when one does not fit).
    static bool Encoded(const std::vector<UV> &values, uint32_t componentType, std::vector<uint8_t> &out) {
        // Cleared first, since a failed try leaves the values encoded so far in `out` and Split
        // then calls again with float, which does not fail.
        out.clear();
        uint8_t bytes[8];
        size_t size = 0;
        for (const UV &value : values) {
            if (!Encode(componentType, value, bytes, size)) return false;
            out.insert(out.end(), bytes, bytes + size);
        }
        return true;
    }
    // A copy of an accessor over new packed data.
    static Json Moved(const Json &accessor, size_t view, uint64_t count) {
        // Type, name and other members carry over. The byte offset and sparse part go, because the
        // new data starts at its view's beginning and holds every element. `min` and `max` are
        // kept; callers that change values must erase them.
        Json moved = accessor;
        moved["bufferView"] = view;
        moved["count"] = count;
        moved.erase("byteOffset");
        moved.erase("sparse");
        return moved;
    }

    // Gives corners that disagree vertices of their own. It walks the index list, lets the first
    // corner of each vertex keep it, appends a vertex for each further combination of values, and
    // then writes new accessors for all attributes and the indices. The old data stays in the BIN
    // chunk, as other primitives may use it.
    bool Split(size_t pi, std::vector<std::string> *notes) {
        const GltfSource::Primitive &p = source_.primitives[pi];
        const std::vector<JsonText::Step> at = {"meshes", size_t(p.mesh), "primitives", size_t(p.index)};
        const Json &primitive = doc_["meshes"][p.mesh]["primitives"][p.index];
        if (!p.compression.empty())
            return Refuse(CompressedRefusal(p, "a vertex now has two values, and the primitive", p.compression));
        // Mode 4 is a list of separate triangles, where one index can be changed without touching
        // a neighbouring triangle. In a strip or fan an index serves several triangles.
        if (p.mode != 4 || !p.indexed)
            return Refuse(PrimitiveName(p) + ": a vertex now has two values; the vertices of a strip or a fan are "
                                             "not split: write the run to .lwo, .obj or the other glTF kind");
        const uint64_t indexAccessor = primitive.at("indices").get<uint64_t>();
        std::vector<uint8_t> raw;
        uint32_t size;
        if (!Elements(indexAccessor, doc_["accessors"].at(indexAccessor).at("count").get<uint64_t>(), raw, size))
            return false;
        // Kept apart because `size` is used again for the attributes below, while the choice of
        // the new index type needs the old width.
        const uint32_t indexSize = size;
        std::vector<uint32_t> order(raw.size() / size);
        // Indices of 1, 2 or 4 bytes are brought to one width, to be looked up and renumbered
        // alike.
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = size == 1 ? raw[i] : size == 2 ? uint32_t(raw[2 * i] | raw[2 * i + 1] << 8) : Get32(&raw[4 * i]);
        // Per set the values per vertex as the edited map gives them (the file's where no map).
        const size_t sets = p.places.size();
        std::vector<std::vector<UV>> values(sets);
        std::vector<const hostsim::UVMap *> maps(sets);
        for (size_t s = 0; s < sets; ++s) {
            values[s] = p.places[s].read;
            maps[s] = mesh_.FindMap("TEXCOORD_" + std::to_string(p.places[s].set));
            if (maps[s])
                for (const auto &[vertex, wasShared] : p.places[s].unused) {
                    const UV *shared = maps[s]->points.Find(p.pointOf[vertex]);
                    if (shared && !(*shared == wasShared)) values[s][vertex] = *shared;
                }
        }
        std::vector<bool> given(p.vertices, false);
        std::vector<uint32_t> origin; // of each vertex appended
        // Finds the vertex already appended for an old vertex and its values in all sets together,
        // so that corners wanting the same thing share one new vertex. The old vertex is part of
        // the key because normals and other attributes are copied from it.
        std::map<std::pair<uint32_t, std::vector<float>>, uint32_t> made;
        // Counts the triangles kept on reading, not those in the index list; the corner values are
        // keyed by that number.
        size_t t = 0;
        for (size_t i = 0; i + 2 < order.size(); i += 3) {
            const uint32_t a = p.pointOf[order[i]], b = p.pointOf[order[i + 1]], c = p.pointOf[order[i + 2]];
            // A triangle with a repeated point has no host polygon. If `t` were counted up for it,
            // all later corners would take the values of the wrong polygon. Its indices stay in
            // `order` unchanged.
            if (a == b || b == c || a == c) continue; // left out on reading
            if (t >= p.corners.size()) return Refuse(PrimitiveName(p) + ": its triangles are not those read");
            for (int k = 0; k < 3; ++k) {
                const uint32_t vertex = order[i + k], point = p.pointOf[vertex];
                std::vector<UV> wanted(sets);
                std::vector<float> key;
                for (size_t s = 0; s < sets; ++s) {
                    // The fallback for a corner without any value in the map: what the vertex
                    // holds now, which is the file's value or the one an earlier corner gave it.
                    wanted[s] = values[s][vertex];
                    if (maps[s]) {
                        const auto own = maps[s]->corners.find({uint32_t(p.firstPolygon + t), point});
                        const UV *shared = maps[s]->points.Find(point);
                        if (own != maps[s]->corners.end())
                            wanted[s] = own->second;
                        else if (shared)
                            wanted[s] = *shared;
                    }
                    key.push_back(wanted[s].u);
                    key.push_back(wanted[s].v);
                }
                // The first corner to use a vertex keeps its number and sets its values in all
                // sets.
                if (!given[vertex]) {
                    given[vertex] = true;
                    for (size_t s = 0; s < sets; ++s) values[s][vertex] = wanted[s];
                    continue;
                }
                bool same = true;
                for (size_t s = 0; s < sets; ++s) same = same && values[s][vertex] == wanted[s];
                if (same) continue;
                // Say a primitive has 4 vertices and three corners of vertex 2 want U 0, 0.5 and
                // 0.5. The first keeps 2, the second makes vertex 4 with origin 2, and the third
                // finds 4 in `made`. `origin` and each set's values must grow together, so that
                // position p.vertices + n means the same vertex in all of them.
                auto [it, fresh] = made.try_emplace({vertex, key}, uint32_t(p.vertices + origin.size()));
                if (fresh) {
                    origin.push_back(vertex);
                    for (size_t s = 0; s < sets; ++s) values[s].push_back(wanted[s]);
                }
                order[i + k] = it->second;
            }
            ++t;
        }
        const uint64_t count = p.vertices + origin.size();
        // Every attribute gets the vertices appended: texture coordinates of the sets read from
        // the values, the others copied from the vertex split.
        for (auto it = primitive.at("attributes").begin(); it != primitive.at("attributes").end(); ++it) {
            const uint64_t index = it.value().get<uint64_t>();
            const Json &accessor = doc_["accessors"].at(index);
            std::vector<uint8_t> data;
            Json moved;
            // A value of `sets` means that the attribute is not one of the texture coordinate sets
            // read, so its bytes are copied.
            size_t s = sets;
            for (size_t k = 0; k < sets; ++k)
                if (it.key() == "TEXCOORD_" + std::to_string(p.places[k].set)) s = k;
            if (s < sets) {
                uint32_t type = p.places[s].componentType;
                bool widened = false;
                // A value that does not fit turns this set alone to float; the primitive's other
                // sets keep their types.
                if (!Encoded(values[s], type, data)) {
                    type = kFloat;
                    widened = true;
                    Encoded(values[s], type, data);
                } else if (!accessor.contains("sparse")) {
                    // A value as read keeps its bytes: encoding it again may not give them back.
                    std::vector<uint8_t> raw;
                    uint32_t bytes;
                    if (!Elements(index, p.vertices, raw, bytes)) return false;
                    for (uint64_t v = 0; v < count; ++v) {
                        // An appended vertex is compared with the vertex it came from, so where
                        // only one set differs, its values in the other sets still keep their
                        // stored bytes.
                        const uint32_t from = v < p.vertices ? uint32_t(v) : origin[v - p.vertices];
                        if (values[s][v] == p.places[s].read[from])
                            std::memcpy(&data[v * bytes], &raw[from * bytes], bytes);
                    }
                }
                moved = Moved(accessor, View(data, 0), count);
                moved["componentType"] = type;
                // The old bounds may no longer hold for the new values, so they are dropped.
                moved.erase("min");
                moved.erase("max");
                if (widened) {
                    // `normalized` belongs to integer components and has no place on a float
                    // accessor.
                    moved.erase("normalized");
                    if (notes) notes->push_back(PrimitiveName(p) + ": " + it.key() + " widened to float");
                }
            } else {
                if (!Elements(index, p.vertices, data, size)) return false;
                for (uint32_t vertex : origin)
                    data.insert(data.end(), data.begin() + vertex * size, data.begin() + (vertex + 1) * size);
                // A vertex attribute's elements begin at multiples of 4.
                const uint32_t stride = uint32_t(Align4(size));
                // Three byte components become 4 bytes and three shorts go from 6 to 8, while
                // three floats at 12 stay packed. The view gets a byteStride only when padding was
                // put in.
                if (stride != size) {
                    std::vector<uint8_t> spaced(count * stride, 0);
                    for (uint64_t e = 0; e < count; ++e) std::memcpy(&spaced[e * stride], &data[e * size], size);
                    data = std::move(spaced);
                }
                // The bounds are kept here: the appended vertices are copies, so the smallest and
                // largest values do not change.
                moved = Moved(accessor, View(data, stride != size ? stride : 0), count);
            }
            std::vector<JsonText::Step> path = at;
            path.insert(path.end(), {std::string("attributes"), it.key()});
            if (!Replace(path, std::to_string(Accessor(moved)))) return false;
        }
        // The type never becomes narrower than it was, and grows when the vertices need it: byte
        // indices with 254 vertices stay bytes, with 256 they become shorts. The highest value of
        // each type is left unused, as glTF keeps it for primitive restart.
        const uint32_t indexType = count < 255 && indexSize == 1 ? 5121 : count < 65535 && indexSize <= 2 ? 5123 : 5125;
        std::vector<uint8_t> indices;
        for (uint32_t i : order)
            for (uint32_t b = 0; b < ComponentBytes(indexType); ++b) indices.push_back(uint8_t(i >> (8 * b)));
        // All indices are written back, those of skipped triangles too, so the count is the same
        // as before.
        Json moved = Moved(doc_["accessors"][indexAccessor], View(indices, 0), order.size());
        moved["componentType"] = indexType;
        moved.erase("min");
        moved.erase("max");
        std::vector<JsonText::Step> path = at;
        path.push_back(std::string("indices"));
        if (!Replace(path, std::to_string(Accessor(moved)))) return false;
        if (notes)
            notes->push_back(PrimitiveName(p) + ": " + std::to_string(origin.size()) +
                             (origin.size() == 1 ? " vertex" : " vertices") +
                             " added where corners that shared one now have other values");
        return true;
    }

    // Rewrites the accessor's own object under its old number, so the primitive's JSON needs no
    // change. Every user of that accessor sees the new type and data, which is why sharing is
    // refused first.
    bool Widen(size_t pi, size_t si, std::vector<std::string> *notes) {
        const GltfSource::Primitive &p = source_.primitives[pi];
        const GltfSource::SetPlaces &set = p.places[si];
        for (size_t q = 0; q < source_.primitives.size(); ++q)
            for (const GltfSource::SetPlaces &other : source_.primitives[q].places)
                if (&other != &set && other.accessor == set.accessor)
                    return Refuse(PrimitiveName(p) + ": TEXCOORD_" + std::to_string(set.set) +
                                  " needs widening to float, and its accessor is shared with another primitive: "
                                  "write the run to .lwo, .obj or the other glTF kind");
        std::vector<uint8_t> data;
        // The plan holds the whole set as Collect left it, unchanged vertices included, because
        // the new accessor replaces all the elements.
        Encoded(plan_.values.at({pi, si}), kFloat, data);
        Json widened = Moved(doc_["accessors"].at(set.accessor), View(data, 0), set.read.size());
        widened["componentType"] = kFloat;
        widened.erase("normalized");
        widened.erase("min");
        widened.erase("max");
        if (!Replace({std::string("accessors"), size_t(set.accessor)}, widened.dump())) return false;
        if (notes) notes->push_back(PrimitiveName(p) + ": TEXCOORD_" + std::to_string(set.set) + " widened to float");
        return true;
    }

    // The JSON chunk with the edits and the new objects, the BIN chunk with the data appended.
    bool Put(ByteSink &out) {
        // Each object is led by a comma to follow the array's last element; Append removes the
        // first comma where the array is empty.
        std::string extra;
        for (const Json &view : newViews_) {
            extra += ',';
            extra += view.dump();
        }
        if (!Append("bufferViews", extra)) return false;
        extra.clear();
        for (const Json &accessor : newAccessors_) {
            extra += ',';
            extra += accessor.dump();
        }
        if (!Append("accessors", extra)) return false;
        // The buffer's length covers the old chunk, its padding and the appended data, without the
        // padding that follows them.
        const uint64_t length = base_ + added_.size();
        if (!Replace({std::string("buffers"), size_t(0), std::string("byteLength")}, std::to_string(length)))
            return false;
        // The text is put together in one pass from front to back, so the edits, gathered in no
        // particular order, must be sorted and must not overlap.
        std::sort(edits_.begin(), edits_.end(), [](const TextEdit &a, const TextEdit &b) { return a.begin < b.begin; });
        std::string json;
        size_t at = 0;
        for (const TextEdit &edit : edits_) {
            json.append(text_.substr(at, edit.begin - at));
            json += edit.text;
            at = edit.end;
        }
        json.append(text_.substr(at));
        while (json.size() % 4) json += ' ';
        std::vector<uint8_t> chunks; // after the JSON chunk
        // The chunks are walked again in file order: those other than the BIN chunk are copied
        // with their headers, and the BIN chunk is built anew in its old position.
        for (size_t c = 20 + jsonLength_; c + 8 <= bytes_.size(); c += 8 + Get32(bytes_.data() + c)) {
            const size_t size = Get32(bytes_.data() + c);
            if (c != binAt_) {
                chunks.insert(chunks.end(), bytes_.begin() + c, bytes_.begin() + c + 8 + size);
                continue;
            }
            std::vector<uint8_t> bin(bytes_.begin() + c + 8, bytes_.begin() + c + 8 + size);
            // Grows the old data to `base_`, where the appended views expect to begin.
            bin.resize(base_, 0);
            bin.insert(bin.end(), added_.begin(), added_.end());
            bin.resize(Align4(bin.size()), 0);
            Put32Bits(chunks, uint32_t(bin.size()));
            Put32Bits(chunks, 0x004E4942);
            chunks.insert(chunks.end(), bin.begin(), bin.end());
        }
        const uint64_t total = 12 + 8 + json.size() + chunks.size();
        // The header holds the length in 32 bits. The test comes before the first Put, so a file
        // that is too large leaves no partial output.
        if (total > 0xFFFFFFFFu) return Refuse("the file would be larger than a .glb file may be");
        std::vector<uint8_t> head;
        // The 12-byte file header (magic, version 2, total length) is followed by the length and
        // type of the JSON chunk.
        Put32Bits(head, 0x46546C67);
        Put32Bits(head, 2);
        Put32Bits(head, uint32_t(total));
        Put32Bits(head, uint32_t(json.size()));
        Put32Bits(head, 0x4E4F534A);
        out.Put(head.data(), head.size());
        out.Put(reinterpret_cast<const uint8_t *>(json.data()), json.size());
        out.Put(chunks.data(), chunks.size());
        return true;
    }
    // Objects put after an array's last element.
    bool Append(const char *array, const std::string &extra) {
        if (extra.empty()) return true;
        size_t begin, end;
        if (!JsonText(text_).Find({std::string(array)}, begin, end))
            return Refuse(std::string("the JSON text's \"") + array + "\" is not laid out as expected");
        // The range is empty and lies just before the closing bracket, so the objects are inserted
        // and nothing is replaced.
        edits_.push_back({end - 1, end - 1, doc_[array].empty() ? extra.substr(1) : extra});
        return true;
    }
    static void Put32Bits(std::vector<uint8_t> &out, uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    }

    // A half-open range of `text_` and what goes in its place; an empty range inserts.
    struct TextEdit {
        size_t begin, end;
        std::string text;
    };
    const GltfSource &source_;
    const std::vector<uint8_t> &bytes_;
    const hostsim::Mesh &mesh_;
    const GltfChanges &plan_;
    Problem &problem_;
    uint32_t jsonLength_ = 0;
    // Points into `bytes_` and copies nothing.
    std::string_view text_;
    Json doc_;
    // Position of the BIN chunk's header; its data begins 8 bytes later.
    size_t binAt_ = 0;
    // The old chunk's length, and the aligned offset in the chunk at which `added_` will begin.
    uint64_t binLength_ = 0, base_ = 0;
    size_t views_ = 0, accessors_ = 0;
    std::vector<uint8_t> added_;
    std::vector<Json> newViews_, newAccessors_;
    std::vector<TextEdit> edits_;
};

bool WriteGltfChanged(const GltfSource &source, const std::vector<uint8_t> &bytes, const hostsim::Mesh &mesh,
                      const GltfChanges &plan, ByteSink &out, Problem &problem, std::vector<std::string> *notes) {
    // Notes are gathered here and passed on only on success, so a refused write does not report
    // vertices added or sets widened.
    std::vector<std::string> said;
    bool done;
    // The JSON library throws on missing keys, wrong types and indices out of range. Catching it
    // here turns a malformed document into an ordinary refusal.
    try {
        done = Changer(source, bytes, mesh, plan, problem).Write(out, &said);
    } catch (const std::exception &error) {
        problem = {"", "", std::string("the file's JSON cannot be changed: ") + error.what()};
        done = false;
    }
    if (done && notes) notes->insert(notes->end(), said.begin(), said.end());
    return done;
}

// The buffer file a place is in; null for the file's own bytes or a data URI.
const GltfSource::BufferFile *FileAt(const GltfSource &source, uint64_t place) {
    if (!(place & GltfSource::kInUri)) return nullptr;
    // With the flag removed, the bits from 40 up are the buffer's number and those below are the
    // offset in it. Offset 16 of buffer 2 is the flag, 2 << 40 and 16 together.
    const uint64_t buffer = (place & ~GltfSource::kInUri) >> 40;
    for (const GltfSource::BufferFile &file : source.files)
        if (file.buffer == buffer) return &file;
    return nullptr;
}

// The edits of a write over the source that fit where their values are, checked as a write
// makes them; false with `problem` for what must be split or widened (a .gltf's buffers are
// not) as well as for every other refusal.
bool EditsInPlace(const GltfSource &source, const hostsim::Mesh &mesh, std::map<uint64_t, Edit> &edits,
                  Problem &problem) {
    // Comes first because the corner lookups rest on the numbering of points and polygons being
    // the one read.
    if (!SameGeometry(source.geometry, mesh)) {
        problem = {"", "",
                   "the points or polygons changed; only texture coordinates are written back over a glTF file"};
        return false;
    }
    GltfChanges plan;
    // Nothing is skipped, so whatever needs a split or a widening shows in `plan` and is refused
    // below.
    if (!Collect(source, mesh, nullptr, plan, edits, problem)) return false;
    if (!plan.split.empty() || !plan.widen.empty()) {
        problem = {"", "",
                   "a primitive's vertices must be split or its texture coordinates widened to float, which is "
                   "written back into a .glb file only: write the run to .lwo, .obj or the other glTF kind"};
        return false;
    }
    return Overlaps(source, edits, problem);
}

// A .gltf file whose changed values are in data URIs: each such buffer decoded, changed and
// encoded again, its URI's text replaced (its media type kept), every other byte kept.
bool WriteIntoUris(const GltfSource &source, const std::map<uint64_t, Edit> &edits, ByteSink &out, Problem &problem) {
    if (source.binary) {
        problem = {"", "", "a .glb file's buffer in a data URI is not written: write the run to .lwo, .obj or the other glTF kind"};
        return false;
    }
    // The source's bytes are themselves the JSON text, so positions found in the text are
    // positions in the file.
    const std::string_view text(reinterpret_cast<const char *>(source.bytes.data()), source.bytes.size());
    try {
        const Json doc = Json::parse(text);
        struct TextEdit {
            size_t begin, end;
            std::string text;
        };
        std::vector<TextEdit> changes;
        // The buffer's number is in the high bits of a place, so the ordered edits of one buffer
        // stand together and each buffer is decoded and encoded once. Places in buffer files must
        // have been taken out before.
        auto it = edits.begin();
        while (it != edits.end()) {
            const uint64_t buffer = (it->first & ~GltfSource::kInUri) >> 40;
            const std::string uri = doc.at("buffers").at(buffer).at("uri").get<std::string>();
            const size_t comma = uri.find(',');
            std::vector<uint8_t> data;
            if (comma == std::string::npos || !DecodeBase64(std::string_view(uri).substr(comma + 1), data))
                throw std::runtime_error("a data URI is not base64");
            for (; it != edits.end() && ((it->first & ~GltfSource::kInUri) >> 40) == buffer; ++it) {
                const uint64_t at = it->first & (GltfSource::kUriBytes - 1);
                // Overlaps does not measure places in a data URI, so the decoded length is checked
                // here before the copy.
                if (at + it->second.size > data.size()) throw std::runtime_error("a value past its data URI");
                std::memcpy(data.data() + at, it->second.bytes, it->second.size);
            }
            size_t begin, end;
            if (!JsonText(text).Find({"buffers", size_t(buffer), "uri"}, begin, end)) {
                problem = {"", "",
                           "the JSON text is not laid out as expected (escaped names); its data URI cannot be "
                           "changed in place: write the run to .lwo, .obj or the other glTF kind"};
                return false;
            }
            // Everything up to the comma is kept as it was. The range found includes the quotes,
            // and dump() writes them again along with any escapes needed.
            changes.push_back({begin, end, Json(uri.substr(0, comma + 1) + EncodeBase64(data)).dump()});
        }
        std::sort(changes.begin(), changes.end(),
                  [](const TextEdit &a, const TextEdit &b) { return a.begin < b.begin; });
        size_t at = 0;
        // By now all buffers have been decoded, changed and encoded, so an error in any of them
        // came before the first byte was put.
        for (const TextEdit &change : changes) {
            out.Put(source.bytes.data() + at, change.begin - at);
            out.Put(reinterpret_cast<const uint8_t *>(change.text.data()), change.text.size());
            at = change.end;
        }
        out.Put(source.bytes.data() + at, source.bytes.size() - at);
    } catch (const std::exception &error) {
        problem = {"", "", std::string("the file's data URI cannot be written: ") + error.what()};
        return false;
    }
    return true;
}

} // namespace

// Collects the changes once to learn what does not fit. If something does not, it collects again
// without those primitives and sets, patches the rest into a copy and lets WriteGltfChanged add
// the new data. Otherwise the edits go over the old bytes, either inside data URIs or straight
// into the file's own bytes.
bool WriteGltfOverSource(const GltfSource &source, const hostsim::Mesh &mesh, ByteSink &out, Problem &problem,
                         std::vector<std::string> *notes) {
    if (!SameGeometry(source.geometry, mesh)) {
        problem = {"", "",
                   "the points or polygons changed; only texture coordinates are written back over a glTF file"};
        return false;
    }
    GltfChanges plan;
    std::map<uint64_t, Edit> edits; // by place in the file
    if (!Collect(source, mesh, nullptr, plan, edits, problem)) return false;
    if (!plan.split.empty() || !plan.widen.empty()) {
        // Again without what the changed primitives and sets hold: those get new bytes.
        edits.clear();
        // Stays empty: a primitive or set that would be noted here was already noted in the first
        // pass and is now skipped.
        GltfChanges again;
        if (!Collect(source, mesh, &plan, again, edits, problem) || !Overlaps(source, edits, problem)) return false;
        // A copy, since the source must stay as read. Its length does not change, so the positions
        // taken from the source hold in it.
        std::vector<uint8_t> patched = source.bytes;
        for (const auto &[place, edit] : edits) {
            // Only the file's own bytes can be patched here; a flagged place is no position in
            // them.
            if (place & GltfSource::kInUri) {
                problem = {"", "",
                           "values in a data URI or a buffer file and a primitive split or widened in one file are "
                           "not written together: write the run to .lwo, .obj or the other glTF kind"};
                return false;
            }
            std::memcpy(patched.data() + place, edit.bytes, edit.size);
        }
        return WriteGltfChanged(source, patched, mesh, plan, out, problem, notes);
    }
    if (!Overlaps(source, edits, problem)) return false;
    // Values in buffer files go with those files (WriteGltfFileOver): the .gltf keeps its bytes.
    for (auto it = edits.begin(); it != edits.end();) it = FileAt(source, it->first) ? edits.erase(it) : std::next(it);
    // The edits are ordered by place, so looking at the last one tells whether flagged places are
    // left.
    if (!edits.empty() && (std::prev(edits.end())->first & GltfSource::kInUri))
        return WriteIntoUris(source, edits, out, problem);
    // Copies the bytes between the edits and puts each edit in place of as many old bytes, so the
    // output is as long as the source. With no edits the whole source is copied. `place - at`
    // cannot wrap, because Overlaps has refused edits that overlap.
    uint64_t at = 0;
    for (const auto &[place, edit] : edits) {
        out.Put(source.bytes.data() + at, size_t(place - at));
        out.Put(edit.bytes, edit.size);
        at = place + edit.size;
    }
    out.Put(source.bytes.data() + at, size_t(source.bytes.size() - at));
    return true;
}

} // namespace meshio

namespace meshio {

// Lists, as sorted indices into `source.files`, the buffer files that a write must replace; each
// of them is then written with WriteGltfFileOver. A file whose values are all unchanged is not
// listed.
bool ChangedGltfFiles(const GltfSource &source, const hostsim::Mesh &mesh, std::vector<size_t> &changed,
                      Problem &problem) {
    changed.clear();
    std::map<uint64_t, Edit> edits;
    // With no buffer files there is nothing to list, and the mesh is not checked at all.
    if (source.files.empty()) return true;
    if (!EditsInPlace(source, mesh, edits, problem)) return false;
    for (const auto &[place, edit] : edits)
        if (const GltfSource::BufferFile *file = FileAt(source, place)) {
            const size_t index = size_t(file - source.files.data());
            // The edits of one file stand together, so comparing with the last index keeps the
            // list short; the sort and unique below make it ordered and free of repeats.
            if (changed.empty() || changed.back() != index) changed.push_back(index);
        }
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    return true;
}

// Writes one buffer file anew from its present bytes `was`. The edits are worked out again from
// the mesh on each call, so the mesh must be the one ChangedGltfFiles was asked about.
bool WriteGltfFileOver(const GltfSource &source, const hostsim::Mesh &mesh, size_t file,
                       const std::vector<uint8_t> &was, ByteSink &out, Problem &problem) {
    std::map<uint64_t, Edit> edits;
    if (!EditsInPlace(source, mesh, edits, problem)) return false;
    // An index outside `source.files` throws here, and the exception reaches the caller.
    const GltfSource::BufferFile &buffer = source.files.at(file);
    uint64_t at = 0;
    for (const auto &[place, edit] : edits) {
        // FileAt returns a pointer into `source.files`, so comparing addresses is enough to pass
        // over the edits of other files and of data URIs.
        if (FileAt(source, place) != &buffer) continue;
        const uint64_t offset = place & (GltfSource::kUriBytes - 1);
        // The length of `was` is known only here; Overlaps passes flagged places without measuring
        // them.
        if (offset < at || offset + edit.size > was.size()) {
            problem = {buffer.path, "", "a value lies past the bytes of the buffer file"};
            return false;
        }
        out.Put(was.data() + at, size_t(offset - at));
        out.Put(edit.bytes, edit.size);
        at = offset + edit.size;
    }
    // The rest after the last edit; with no edits for this file that is all of it, and the file
    // comes out unchanged.
    out.Put(was.data() + at, size_t(was.size() - at));
    return true;
}

} // namespace meshio
