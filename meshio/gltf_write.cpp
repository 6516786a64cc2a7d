// Writing a glTF file back over itself: the bytes as read, with each changed texture
// coordinate put over its old bytes. A vertex's value is the one its corners show; a vertex
// that no polygon uses keeps its own unless its point's shared value changed. Every refusal comes before the first byte is put.
#include "meshio/gltf.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace meshio {
namespace {

using hostsim::UV;

constexpr uint32_t kUnsignedByte = 5121, kUnsignedShort = 5123, kFloat = 5126;

void Put32(uint8_t *p, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(bits >> (8 * i));
}

// The stored component for a host value (V flipped), or false when the encoding cannot hold
// it so that it reads back as the same value.
bool Quantized(double stored, double largest, uint32_t &out) {
    if (!(stored >= 0.0 && stored <= 1.0)) return false;
    out = uint32_t(std::lround(stored * largest));
    return true;
}

bool Encode(uint32_t componentType, UV value, uint8_t *bytes, size_t &size) {
    if (componentType == kFloat) {
        Put32(bytes, value.u);
        Put32(bytes + 4, float(1.0 - double(value.v)));
        size = 8;
        return true;
    }
    const double largest = componentType == kUnsignedByte ? 255.0 : 65535.0;
    uint32_t u, v;
    if (!Quantized(value.u, largest, u) || !Quantized(1.0 - double(value.v), largest, v)) return false;
    // Read back as the reader reads it: the value must come back unchanged.
    if (float(u / largest) != value.u || float(1.0 - v / largest) != value.v) return false;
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

} // namespace

bool WriteGltfOverSource(const GltfSource &source, const hostsim::Mesh &mesh, ByteSink &out, Problem &problem) {
    if (!SameGeometry(source.geometry, mesh)) {
        problem = {"", "",
                   "the points or polygons changed; only texture coordinates are written back over a glTF file"};
        return false;
    }
    struct Edit {
        uint8_t bytes[8];
        size_t size = 0;
        uint64_t accessor = 0;
    };
    std::map<uint64_t, Edit> edits; // by place in the file
    for (const GltfSource::Primitive &p : source.primitives)
        for (const GltfSource::SetPlaces &set : p.places) {
            const std::string name = "TEXCOORD_" + std::to_string(set.set);
            const hostsim::UVMap *map = mesh.FindMap(name);
            if (!map) continue;
            std::vector<UV> now = set.read;
            std::vector<bool> given(now.size(), false);
            for (size_t t = 0; t < p.corners.size(); ++t)
                for (uint32_t vertex : p.corners[t]) {
                    const uint32_t point = p.pointOf[vertex];
                    const auto own = map->corners.find({uint32_t(p.firstPolygon + t), point});
                    const UV *shared = map->points.Find(point);
                    if (own == map->corners.end() && !shared) continue; // no value: as it was
                    const UV value = own != map->corners.end() ? own->second : *shared;
                    if (given[vertex] && !(now[vertex] == value)) {
                        problem = {"", "",
                                   PrimitiveName(p) + ": vertex " + std::to_string(vertex) + " of " + name +
                                       " now has two values (its corners were edited apart); writing that "
                                       "back needs the vertex split, which is not done: write the run to "
                                       ".lwo or .obj"};
                        return false;
                    }
                    now[vertex] = value;
                    given[vertex] = true;
                }
            for (const auto &[vertex, wasShared] : set.unused) {
                const UV *shared = map->points.Find(p.pointOf[vertex]);
                if (shared && !(*shared == wasShared)) now[vertex] = *shared;
            }
            for (size_t v = 0; v < now.size(); ++v) {
                if (now[v] == set.read[v]) continue;
                if (!std::isfinite(now[v].u) || !std::isfinite(now[v].v)) {
                    problem = {"", "",
                               PrimitiveName(p) + ": " + name + " of vertex " + std::to_string(v) +
                                   " is not a finite number"};
                    return false;
                }
                if (set.places[v] == GltfSource::kNowhere) {
                    problem = {"", "",
                               PrimitiveName(p) + ": " + name + " of vertex " + std::to_string(v) +
                                   " changed but is not held in the file's own bytes (a data URI, a buffer "
                                   "file or no buffer view): write the run as .glb, .lwo or .obj"};
                    return false;
                }
                Edit edit;
                edit.accessor = set.accessor;
                if (!Encode(set.componentType, now[v], edit.bytes, edit.size)) {
                    problem = {"", "",
                               PrimitiveName(p) + ": " + name + " of vertex " + std::to_string(v) + " (" +
                                   std::to_string(now[v].u) + ", " + std::to_string(now[v].v) +
                                   ") is not representable in the accessor's normalized integers; widening "
                                   "it to float is not done: write the run to .lwo or .obj"};
                    return false;
                }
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
    // Per range in the order of their beginnings, the two furthest ends of the ranges so far
    // that belong to two accessors: an edit overlaps another accessor's bytes when one of
    // those that is not its own reaches past its beginning.
    std::vector<GltfSource::Range> ranges = source.ranges;
    std::sort(ranges.begin(), ranges.end(),
              [](const GltfSource::Range &a, const GltfSource::Range &b) { return a.begin < b.begin; });
    struct Reach {
        uint64_t end = 0, accessor = ~uint64_t(0), second = 0;
    };
    std::vector<Reach> reach(ranges.size() + 1);
    for (size_t i = 0; i < ranges.size(); ++i) {
        Reach r = reach[i];
        const GltfSource::Range &range = ranges[i];
        if (range.accessor == r.accessor)
            r.end = std::max(r.end, range.end);
        else if (range.end > r.end) {
            r.second = r.end;
            r.end = range.end;
            r.accessor = range.accessor;
        } else
            r.second = std::max(r.second, range.end);
        reach[i + 1] = r;
    }
    for (const auto &[place, edit] : edits) {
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
    uint64_t end = 0;
    for (const auto &[place, edit] : edits) {
        if (place < end || place + edit.size > source.bytes.size()) {
            problem = {"", "", "two texture coordinate accessors hold the same bytes with other values"};
            return false;
        }
        end = place + edit.size;
    }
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
