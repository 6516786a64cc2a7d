// Writing LWO2, over the file a mesh was read from or anew. Over the source, a chunk is copied
// byte for byte unless it is the VMAP or VMAD of a map whose values in that layer changed;
// such a chunk is rewritten where it stood, its entries in their old order followed by new
// ones in index order. A map that gains values in a layer where it had no chunk gets a new
// one: a VMAP after the layer's points and maps, a VMAD after its polygons, tags and VMADs.
// A chunk may name only the points and polygons its layer defines before it (the reader's
// rule); one that would name later ones moves, with its VMPA, to where a new one would go.
#include "meshio/lwo2.h"

#include "meshio/bytes.h"
#include "meshio/lwo2_ids.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

namespace meshio {
namespace {

using namespace lwo2;
using hostsim::UV;

// One map's values within one layer, by the layer's own indices, in index order.
struct LayerMapEntries {
    size_t map = 0; // index into Mesh::maps
    std::vector<std::pair<uint32_t, UV>> points;
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, UV>> corners; // ((polygon, point), value)
};

// Per layer, the maps that have values in it, in map order: only what is there, so a file
// of many layers and many maps costs what its values cost.
using LayerEntries = std::vector<std::vector<LayerMapEntries>>;

std::vector<hostsim::Layer> EffectiveLayers(const hostsim::Mesh &mesh) {
    if (!mesh.layers.empty()) return mesh.layers;
    hostsim::Layer all;
    all.pointCount = uint32_t(mesh.points.size());
    all.polygonCount = uint32_t(mesh.polygons.size());
    return {all};
}

// The layers an OBJ mesh's objects make (lwo2.h), or none when they cannot be layers: no
// object, or a polygon using a point of an earlier layer's range.
std::vector<hostsim::Layer> ObjectLayers(const hostsim::Mesh &mesh) {
    std::vector<std::pair<hostsim::PolygonRun, const std::string *>> runs;
    for (const hostsim::PolygonGroup &group : mesh.groups)
        if (group.kind == "object")
            for (const hostsim::PolygonRun &run : group.runs)
                if (run.first < run.end && run.end <= mesh.polygons.size()) runs.push_back({run, &group.name});
    if (runs.empty() || mesh.points.size() > 0xFFFFFFFFu) return {};
    std::sort(runs.begin(), runs.end(), [](const auto &a, const auto &b) { return a.first.first < b.first.first; });
    std::vector<hostsim::Layer> layers;
    const std::string unnamed;
    auto add = [&](uint32_t first, uint32_t end, const std::string &name) {
        hostsim::Layer layer;
        layer.number = uint16_t(layers.size());
        layer.name = name;
        layer.firstPolygon = first;
        layer.polygonCount = end - first;
        layers.push_back(layer);
    };
    uint32_t next = 0;
    for (const auto &[run, name] : runs) {
        if (run.first < next) return {}; // objects overlapping: not one layer each
        if (run.first > next) add(next, run.first, unnamed);
        add(run.first, run.end, *name);
        next = run.end;
    }
    if (next < mesh.polygons.size()) add(next, uint32_t(mesh.polygons.size()), unnamed);
    if (layers.size() > 0x10000) return {};
    uint32_t firstPoint = 0;
    for (hostsim::Layer &layer : layers) {
        uint64_t end = firstPoint;
        for (uint32_t p = layer.firstPolygon; p < layer.firstPolygon + layer.polygonCount; ++p)
            for (uint32_t point : mesh.polygons[p]) {
                if (point < firstPoint) return {};
                end = std::max<uint64_t>(end, uint64_t(point) + 1);
            }
        layer.firstPoint = firstPoint;
        layer.pointCount = uint32_t(std::min<uint64_t>(end, mesh.points.size()) - firstPoint);
        firstPoint += layer.pointCount;
    }
    layers.back().pointCount += uint32_t(mesh.points.size() - firstPoint);
    return layers;
}

Problem MeshProblem(const std::string &message) { return Problem{"", "", message}; }

// The entry of map m in a layer's list, made when the map has none there yet (maps are
// visited in order, so it can only be the last one).
LayerMapEntries &EntriesOf(std::vector<LayerMapEntries> &layer, size_t m) {
    if (layer.empty() || layer.back().map != m) layer.push_back(LayerMapEntries{m, {}, {}});
    return layer.back();
}

// Every value of every map, split by layer; refuses what a file cannot hold.
bool CollectEntries(const hostsim::Mesh &mesh, const std::vector<hostsim::Layer> &layers, LayerEntries &out,
                    Problem &problem) {
    std::vector<uint32_t> pointLayer(mesh.points.size()), polygonLayer(mesh.polygons.size());
    uint32_t nextPoint = 0, nextPolygon = 0;
    for (size_t l = 0; l < layers.size(); ++l) {
        if (layers[l].firstPoint != nextPoint || layers[l].firstPolygon != nextPolygon ||
            size_t(nextPoint) + layers[l].pointCount > mesh.points.size() ||
            size_t(nextPolygon) + layers[l].polygonCount > mesh.polygons.size()) {
            problem = MeshProblem("the mesh's layers do not cover its points and polygons in order");
            return false;
        }
        for (uint32_t i = 0; i < layers[l].pointCount; ++i) pointLayer[nextPoint++] = uint32_t(l);
        for (uint32_t i = 0; i < layers[l].polygonCount; ++i) polygonLayer[nextPolygon++] = uint32_t(l);
    }
    if (nextPoint != mesh.points.size() || nextPolygon != mesh.polygons.size()) {
        problem = MeshProblem("the mesh's layers do not cover its points and polygons in order");
        return false;
    }
    for (std::span<const uint32_t> polygon : mesh.polygons)
        for (uint32_t point : polygon)
            if (point >= mesh.points.size()) {
                problem = MeshProblem("a polygon names point " + std::to_string(point) + ", past the mesh's " +
                                      std::to_string(mesh.points.size()) + " points");
                return false;
            }

    out.assign(layers.size(), {});
    for (size_t m = 0; m < mesh.maps.size(); ++m) {
        const hostsim::UVMap &map = mesh.maps[m];
        const std::string what = "map \"" + map.name + "\"";
        if (map.points.End() > mesh.points.size()) {
            problem = MeshProblem(what + " has a value for point " + std::to_string(map.points.End() - 1) +
                                  ", past the mesh's " + std::to_string(mesh.points.size()) + " points");
            return false;
        }
        bool finite = true;
        map.points.ForEach([&](uint32_t p, const UV &value) {
            if (!finite) return;
            if (!std::isfinite(value.u) || !std::isfinite(value.v)) {
                problem = MeshProblem(what + " gives point " + std::to_string(p) + " a non-finite value");
                finite = false;
                return;
            }
            const hostsim::Layer &layer = layers[pointLayer[p]];
            EntriesOf(out[pointLayer[p]], m).points.push_back({p - layer.firstPoint, value});
        });
        if (!finite) return false;
        for (const auto &[key, value] : map.corners) {
            const auto [polygon, point] = key;
            const std::string subject = "point " + std::to_string(point) + " in polygon " + std::to_string(polygon);
            if (polygon >= mesh.polygons.size() ||
                std::find(mesh.polygons[polygon].begin(), mesh.polygons[polygon].end(), point) ==
                    mesh.polygons[polygon].end()) {
                problem = MeshProblem(what + " has a value for " + subject + ", which is not a corner of that polygon");
                return false;
            }
            if (!std::isfinite(value.u) || !std::isfinite(value.v)) {
                problem = MeshProblem(what + " gives " + subject + " a non-finite value");
                return false;
            }
            const hostsim::Layer &layer = layers[polygonLayer[polygon]];
            EntriesOf(out[polygonLayer[polygon]], m)
                .corners.push_back({{polygon - layer.firstPolygon, point - layer.firstPoint}, value});
        }
    }
    return true;
}

// The map's entries in one layer, or null when it has none there.
const LayerMapEntries *FindEntries(const std::vector<LayerMapEntries> &layer, size_t m) {
    auto it = std::lower_bound(layer.begin(), layer.end(), m,
                               [](const LayerMapEntries &e, size_t map) { return e.map < map; });
    return it != layer.end() && it->map == m ? &*it : nullptr;
}

// Index of the entry with this key in a sorted list, or the list's size.
template <class Key, class Entries> size_t FindKey(const Entries &entries, const Key &key) {
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const auto &e, const Key &k) { return e.first < k; });
    return it != entries.end() && it->first == key ? size_t(it - entries.begin()) : entries.size();
}

std::vector<uint8_t> UVChunkHeader(const std::string &name) {
    std::vector<uint8_t> data;
    BeWriter w(data);
    w.Id(kTxuv);
    w.U2(2);
    w.S0(name);
    return data;
}

void AppendEntry(std::vector<uint8_t> &data, uint32_t point, const uint32_t *polygon, UV value) {
    // Made in a buffer of the largest entry's size and appended at once.
    uint8_t entry[4 + 4 + 8];
    size_t size = 0;
    auto put = [&](uint32_t word, int bytes) {
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) entry[size++] = uint8_t(word >> shift);
    };
    auto vx = [&](uint32_t index) {
        if (index < 0xFF00)
            put(index, 2);
        else
            put(index | 0xFF000000u, 4);
    };
    auto f4 = [&](float number) {
        uint32_t bits;
        std::memcpy(&bits, &number, 4);
        put(bits, 4);
    };
    vx(point);
    if (polygon) vx(*polygon);
    f4(value.u);
    f4(value.v);
    data.insert(data.end(), entry, entry + size);
}

// One entry of a source's map chunk, indices the layer's own.
struct UVEntry {
    uint32_t point = 0, polygon = 0; // polygon for a VMAD only
    UV value;
};

// The entries of a source's map chunk, in file order, read from the source's bytes; the reader
// checked their form, so each one is there.
class UVEntries {
public:
    UVEntries(const LwoSource &source, const LwoUVChunk &chunk)
        : reader_(source.bytes.data(), std::min(chunk.entries, ChunkEnd(source, chunk)), ChunkEnd(source, chunk)),
          perPolygon_(chunk.perPolygon), left_(chunk.count) {}

    bool Next(UVEntry &entry) {
        if (!left_) return false;
        --left_;
        return reader_.VX(entry.point) && (!perPolygon_ || reader_.VX(entry.polygon)) && reader_.F4(entry.value.u) &&
               reader_.F4(entry.value.v);
    }

private:
    // Within the bytes, whatever they hold.
    static size_t ChunkEnd(const LwoSource &source, const LwoUVChunk &chunk) {
        const LwoChunk &c = source.chunks[chunk.chunk];
        return std::min(c.offset + 8 + c.length, source.bytes.size());
    }

    BeReader reader_;
    bool perPolygon_;
    size_t left_;
};

// Where the entry is among the wanted ones (their count when it is not). A chunk's entries
// mostly come in the wanted ones' order: the one after the last found is looked at first.
class WantedIndex {
public:
    WantedIndex(bool perPolygon, const LayerMapEntries &want) : perPolygon_(perPolygon), want_(want) {}
    size_t operator()(const UVEntry &entry) {
        const size_t count = perPolygon_ ? want_.corners.size() : want_.points.size();
        const bool next = next_ < count &&
                          (perPolygon_ ? want_.corners[next_].first == std::make_pair(entry.polygon, entry.point)
                                       : want_.points[next_].first == entry.point);
        const size_t at = next          ? next_
                          : perPolygon_ ? FindKey(want_.corners, std::make_pair(entry.polygon, entry.point))
                                        : FindKey(want_.points, entry.point);
        if (at < count) next_ = at + 1;
        return at;
    }

private:
    bool perPolygon_;
    const LayerMapEntries &want_;
    size_t next_ = 0;
};

bool SameEntries(const LwoSource &source, const LwoUVChunk &chunk, const LayerMapEntries &want) {
    const size_t count = chunk.perPolygon ? want.corners.size() : want.points.size();
    if (chunk.count != count) return false;
    UVEntries entries(source, chunk);
    WantedIndex wanted(chunk.perPolygon, want);
    for (UVEntry entry; entries.Next(entry);) {
        const size_t at = wanted(entry);
        if (at == count) return false;
        const UV &value = chunk.perPolygon ? want.corners[at].second : want.points[at].second;
        if (!(value == entry.value)) return false;
    }
    return true;
}

// Whether every wanted entry names only points and polygons defined before the chunk, as a
// reader demands of a map chunk.
bool FitsWhereItStands(const LwoUVChunk &chunk, const LayerMapEntries &want) {
    if (chunk.perPolygon) {
        for (const auto &[key, value] : want.corners)
            if (key.first >= chunk.polygonsBefore || key.second >= chunk.pointsBefore) return false;
        return true;
    }
    return want.points.empty() || want.points.back().first < chunk.pointsBefore;
}

// The chunk's entries that remain, in their order with their new values, then the new ones.
std::vector<uint8_t> RewriteUVChunk(const LwoSource &source, const LwoUVChunk &chunk, const LayerMapEntries &want) {
    std::vector<uint8_t> data = UVChunkHeader(chunk.name);
    const size_t count = chunk.perPolygon ? want.corners.size() : want.points.size();
    data.reserve(data.size() + count * (chunk.perPolygon ? 16 : 12));
    std::vector<bool> written(count, false);
    UVEntries entries(source, chunk);
    WantedIndex wanted(chunk.perPolygon, want);
    for (UVEntry entry; entries.Next(entry);) {
        const size_t at = wanted(entry);
        if (at == count) continue;
        const UV &value = chunk.perPolygon ? want.corners[at].second : want.points[at].second;
        AppendEntry(data, entry.point, chunk.perPolygon ? &entry.polygon : nullptr, value);
        written[at] = true;
    }
    for (size_t at = 0; at < count; ++at) {
        if (written[at]) continue;
        if (chunk.perPolygon)
            AppendEntry(data, want.corners[at].first.second, &want.corners[at].first.first, want.corners[at].second);
        else
            AppendEntry(data, want.points[at].first, nullptr, want.points[at].second);
    }
    return data;
}

std::vector<uint8_t> NewUVChunk(const std::string &name, bool perPolygon, const LayerMapEntries &want) {
    std::vector<uint8_t> data = UVChunkHeader(name);
    if (perPolygon)
        for (const auto &[key, value] : want.corners) AppendEntry(data, key.second, &key.first, value);
    else
        for (const auto &[point, value] : want.points) AppendEntry(data, point, nullptr, value);
    return data;
}

// A whole file of `total` bytes fits in a FORM, whose U4 size counts all but its first eight.
bool FitsInForm(uint64_t total, Problem &problem) {
    if (total - 8 > 0xFFFFFFFFu) {
        problem = MeshProblem("the file would exceed the 4 GB an IFF FORM can hold");
        return false;
    }
    return true;
}

// FORM, its size (that of a file of `total` bytes), LWO2.
void PutFormHeader(ByteSink &out, uint64_t total) {
    std::vector<uint8_t> header;
    BeWriter w(header);
    w.Id(kForm);
    w.U4(uint32_t(total - 8));
    w.Id(kLwo2);
    out.Put(header);
}

// A chunk: ID, U4 length, data and the pad byte an odd length needs.
void PutChunk(ByteSink &out, uint32_t id, const std::vector<uint8_t> &data) {
    uint8_t header[8];
    for (int i = 0; i < 4; ++i) {
        header[i] = uint8_t(id >> (24 - 8 * i));
        header[4 + i] = uint8_t(uint32_t(data.size()) >> (24 - 8 * i));
    }
    out.Put(header, sizeof header);
    out.Put(data);
    if (data.size() % 2) out.PutByte(0);
}

// What a fresh file cannot hold, refused before anything is written: more points or
// polygons in a layer than a VX index names (indices count within a layer, whatever the
// file's total), and polygon types or surfaces given for some polygons only.
bool CheckFreshLimits(const hostsim::Mesh &mesh, const std::vector<hostsim::Layer> &layers, const LwoLimits &limits,
                      Problem &problem) {
    for (size_t l = 0; l < layers.size(); ++l)
        if (layers[l].pointCount > uint64_t(limits.maxIndex) + 1 ||
            layers[l].polygonCount > uint64_t(limits.maxIndex) + 1) {
            problem = MeshProblem("layer " + std::to_string(l + 1) + " has " + std::to_string(layers[l].pointCount) +
                                  " points and " + std::to_string(layers[l].polygonCount) +
                                  " polygons; a VX index can name " + std::to_string(uint64_t(limits.maxIndex) + 1) +
                                  " of each");
            return false;
        }
    if (!mesh.polygonTypes.empty() && mesh.polygonTypes.size() != mesh.polygons.size()) {
        problem = MeshProblem("the mesh has polygon types for some polygons only");
        return false;
    }
    if (!mesh.polygonSurfaces.empty() && mesh.polygonSurfaces.size() != mesh.polygons.size()) {
        problem = MeshProblem("the mesh has surfaces for some polygons only");
        return false;
    }
    return true;
}

// The TAGS of a fresh file and each polygon's surface and part among them.
struct FreshTags {
    std::vector<std::string> names;
    std::map<std::string, uint32_t> index;
    std::vector<uint32_t> surfaceTag; // per polygon
    std::vector<int64_t> partTag;     // per polygon, -1 for none
    size_t surfaces = 0;              // the first names of TAGS are the surfaces

    uint32_t TagOf(const std::string &name) {
        auto [it, fresh] = index.try_emplace(name, uint32_t(names.size()));
        if (fresh) names.push_back(name);
        return it->second;
    }
};

// The surfaces in order of first use ("Default" for polygons without one).
void TagSurfaces(const hostsim::Mesh &mesh, FreshTags &tags) {
    const hostsim::PolygonNames &surfaces = mesh.polygonSurfaces;
    tags.surfaceTag.resize(mesh.polygons.size());
    if (surfaces.empty()) {
        if (!mesh.polygons.empty()) std::fill(tags.surfaceTag.begin(), tags.surfaceTag.end(), tags.TagOf("Default"));
        return;
    }
    // Each name of the mesh's table is looked up once, at its first polygon.
    std::vector<int64_t> tagOfName(surfaces.NameCount(), -1);
    for (size_t p = 0; p < mesh.polygons.size(); ++p) {
        int64_t &tag = tagOfName[surfaces.IndexOf(p)];
        if (tag < 0) {
            const std::string &surface = surfaces[p];
            tag = tags.TagOf(surface.empty() ? "Default" : surface);
        }
        tags.surfaceTag[p] = uint32_t(tag);
    }
}

// The groups, which become parts: a polygon in several groups takes the first.
void TagParts(const hostsim::Mesh &mesh, bool objectsAreLayers, FreshTags &tags) {
    tags.partTag.assign(mesh.polygons.size(), -1);
    // Polygons still without a part: each points at or before the next one, so that a run
    // skips those an earlier group took and every polygon is visited once, however many
    // groups hold it.
    std::vector<uint32_t> untagged(mesh.polygons.size() + 1);
    for (size_t p = 0; p < untagged.size(); ++p) untagged[p] = uint32_t(p);
    auto nextUntagged = [&](uint32_t p) {
        uint32_t root = p;
        while (untagged[root] != root) root = untagged[root];
        while (untagged[p] != root) p = std::exchange(untagged[p], root);
        return root;
    };
    for (const hostsim::PolygonGroup &group : mesh.groups) {
        if (objectsAreLayers && group.kind == "object") continue;
        std::optional<uint32_t> tag; // taken up at the group's first polygon, as tags are in order of use
        for (const hostsim::PolygonRun &run : group.runs) {
            const uint32_t end = uint32_t(std::min<size_t>(run.end, tags.partTag.size()));
            for (uint32_t p = run.first < end ? nextUntagged(run.first) : end; p < end; p = nextUntagged(p + 1)) {
                if (!tag) tag = tags.TagOf(group.name);
                tags.partTag[p] = *tag;
                untagged[p] = p + 1;
            }
        }
    }
}

// TAGS: the surfaces, then the parts; refused when a PTAG could not name them all.
bool MakeFreshTags(const hostsim::Mesh &mesh, bool objectsAreLayers, FreshTags &tags, Problem &problem) {
    TagSurfaces(mesh, tags);
    tags.surfaces = tags.names.size();
    TagParts(mesh, objectsAreLayers, tags);
    if (tags.names.empty()) tags.names.push_back("Default");
    if (tags.names.size() > 0x10000) {
        problem = MeshProblem("more surfaces and groups than a PTAG's U2 tag index can name");
        return false;
    }
    return true;
}

// The chunks of a fresh file as they are put into out, after its FORM header; data is the
// scratch of the chunk being made, kept between chunks. Once the file has grown past what a
// FORM holds nothing more is put: it is refused at the end.
struct FreshChunks {
    const hostsim::Mesh &mesh;
    ByteSink &out;
    const uint64_t start; // where the FORM header is in out
    bool convert;         // from OBJ's space (handedness.h)
    bool tooLarge = false;
    std::vector<uint8_t> data;
    BeWriter w{data};

    FreshChunks(const hostsim::Mesh &m, ByteSink &o, Handedness h)
        : mesh(m), out(o), start(o.Size()), convert(h == Handedness::kConvert) {}
    FreshChunks(const FreshChunks &) = delete;
    FreshChunks &operator=(const FreshChunks &) = delete;

    // The writer of the next chunk's data.
    BeWriter &Begin() {
        data.clear();
        return w;
    }
    void End(uint32_t id) { Put(id, data); }
    void Put(uint32_t id, const std::vector<uint8_t> &chunk) {
        if (tooLarge) return;
        PutChunk(out, id, chunk);
        tooLarge = Total() - 8 > 0xFFFFFFFFu;
    }
    uint64_t Total() const { return out.Size() - start; }
};

void WriteTags(FreshChunks &chunks, const FreshTags &tags) {
    BeWriter &w = chunks.Begin();
    for (const std::string &tag : tags.names) w.S0(tag);
    chunks.End(kTags);
}

// A SURF for each surface, its name and no settings: readers (LightWave, assimp) then name the
// surface as the tags do and take default settings for the rest.
void WriteSurfaces(FreshChunks &chunks, const FreshTags &tags) {
    for (size_t t = 0; t < tags.surfaces; ++t) {
        BeWriter &w = chunks.Begin();
        w.S0(tags.names[t]);
        w.S0("");
        chunks.End(kSurf);
    }
}

void WriteLayerHeader(FreshChunks &chunks, const hostsim::Layer &layer) {
    BeWriter &w = chunks.Begin();
    w.U2(layer.number);
    w.U2(layer.flags);
    w.F4(layer.pivot[0]);
    w.F4(layer.pivot[1]);
    w.F4(chunks.convert ? float(OtherHandedZ(layer.pivot[2])) : layer.pivot[2]);
    w.S0(layer.name);
    if (layer.parent) w.U2(*layer.parent);
    chunks.End(kLayr);
}

// PNTS and BBOX of a layer with points; refuses a coordinate that is not finite.
bool WritePoints(FreshChunks &chunks, const hostsim::Layer &layer, Problem &problem) {
    if (!layer.pointCount) return true;
    BeWriter &w = chunks.Begin();
    float low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    for (uint32_t i = 0; i < layer.pointCount; ++i) {
        const auto &position = chunks.mesh.points[layer.firstPoint + i];
        for (int a = 0; a < 3; ++a) {
            float c = float(a == 2 && chunks.convert ? OtherHandedZ(position[a]) : position[a]);
            if (!std::isfinite(c)) {
                problem = MeshProblem("point " + std::to_string(layer.firstPoint + i) + " has a non-finite coordinate");
                return false;
            }
            low[a] = i ? std::min(low[a], c) : c;
            high[a] = i ? std::max(high[a], c) : c;
            w.F4(c);
        }
    }
    chunks.End(kPnts);
    chunks.Begin();
    for (float c : low) w.F4(c);
    for (float c : high) w.F4(c);
    chunks.End(kBbox);
    return true;
}

// A VMAP (per point) or VMAD (per corner) for every map with such values in the layer.
void WriteMaps(FreshChunks &chunks, const std::vector<LayerMapEntries> &layerEntries, bool perPolygon) {
    for (const LayerMapEntries &entries : layerEntries)
        if (!(perPolygon ? entries.corners.empty() : entries.points.empty()))
            chunks.Put(perPolygon ? kVmad : kVmap, NewUVChunk(chunks.mesh.maps[entries.map].name, perPolygon, entries));
}

// One POLS per run of polygons of one type keeps the layer's polygon order. Refuses a polygon
// LWO2 cannot hold and one that uses a point of another layer.
bool WritePolygons(FreshChunks &chunks, const hostsim::Layer &layer, Problem &problem) {
    const hostsim::Mesh &mesh = chunks.mesh;
    for (uint32_t i = 0; i < layer.polygonCount;) {
        const uint32_t type = mesh.polygonTypes.empty() ? hostsim::kPolygonFace
                                                        : mesh.polygonTypes[layer.firstPolygon + i];
        BeWriter &w = chunks.Begin();
        w.Id(type);
        for (; i < layer.polygonCount; ++i) {
            const uint32_t p = layer.firstPolygon + i;
            if (!mesh.polygonTypes.empty() && mesh.polygonTypes[p] != type) break;
            const std::span<const uint32_t> polygon = mesh.polygons[p];
            if (polygon.size() > kMaxPolygonSize) {
                problem = MeshProblem("polygon " + std::to_string(p) + " has " + std::to_string(polygon.size()) +
                                      " points; LWO2 allows at most 1023");
                return false;
            }
            w.U2(uint32_t(polygon.size()));
            for (size_t c = 0; c < polygon.size(); ++c) {
                const uint32_t point = polygon[chunks.convert ? polygon.size() - 1 - c : c];
                if (point < layer.firstPoint || point - layer.firstPoint >= layer.pointCount) {
                    problem = MeshProblem("polygon " + std::to_string(p) + " uses point " + std::to_string(point) +
                                          " of another layer");
                    return false;
                }
                w.VX(point - layer.firstPoint);
            }
        }
        chunks.End(kPols);
    }
    return true;
}

// The layer's PTAGs: every polygon's surface, then the parts of those that have one.
void WritePolygonTags(FreshChunks &chunks, const hostsim::Layer &layer, const FreshTags &tags) {
    if (!layer.polygonCount) return;
    BeWriter &w = chunks.Begin();
    w.Id(kSurf);
    for (uint32_t i = 0; i < layer.polygonCount; ++i) {
        w.VX(i);
        w.U2(tags.surfaceTag[layer.firstPolygon + i]);
    }
    chunks.End(kPtag);
    chunks.Begin();
    w.Id(kPart);
    bool anyPart = false;
    for (uint32_t i = 0; i < layer.polygonCount; ++i) {
        if (tags.partTag[layer.firstPolygon + i] < 0) continue;
        w.VX(i);
        w.U2(uint32_t(tags.partTag[layer.firstPolygon + i]));
        anyPart = true;
    }
    if (anyPart) chunks.End(kPtag);
}

// One layer: LAYR, its points and their maps, its polygons, their tags and their maps.
bool WriteLayer(FreshChunks &chunks, const hostsim::Layer &layer, const std::vector<LayerMapEntries> &layerEntries,
                const FreshTags &tags, Problem &problem) {
    WriteLayerHeader(chunks, layer);
    if (!WritePoints(chunks, layer, problem)) return false;
    WriteMaps(chunks, layerEntries, false);
    if (!WritePolygons(chunks, layer, problem)) return false;
    WritePolygonTags(chunks, layer, tags);
    WriteMaps(chunks, layerEntries, true);
    return true;
}

} // namespace

bool WriteLwo2OverSource(const LwoSource &source, const hostsim::Mesh &mesh, ByteSink &out, Problem &problem) {
    bool sameLayers = mesh.layers.size() == source.layers.size();
    for (size_t l = 0; sameLayers && l < mesh.layers.size(); ++l)
        sameLayers = mesh.layers[l].firstPoint == source.layers[l].firstPoint &&
                     mesh.layers[l].pointCount == source.layers[l].pointCount &&
                     mesh.layers[l].firstPolygon == source.layers[l].firstPolygon &&
                     mesh.layers[l].polygonCount == source.layers[l].polygonCount;
    if (!sameLayers || !source.SameGeometry(mesh)) {
        problem = MeshProblem("the mesh's points, polygons or layers differ from the file's: "
                              "only UV values can be written back over it");
        return false;
    }
    LayerEntries want;
    if (!CollectEntries(mesh, mesh.layers, want, problem)) return false;
    std::map<std::string, size_t> mapIndex;
    for (size_t m = 0; m < mesh.maps.size(); ++m) mapIndex.emplace(mesh.maps[m].name, m);

    // Per layer, the chunk after which its new VMAPs go (its last PNTS, BBOX or VMAP, so every
    // point is defined there) and its new VMADs (its last POLS, PTAG or VMAD), in one pass.
    const size_t count = source.chunks.size();
    std::vector<int> afterPoints(want.size(), -1), afterPolygons(want.size(), -1);
    for (size_t c = 0; c < count; ++c) {
        const int layer = source.chunks[c].layer;
        if (layer < 0 || size_t(layer) >= want.size()) continue;
        const uint32_t id = source.chunks[c].id;
        if (afterPoints[size_t(layer)] < 0) afterPoints[size_t(layer)] = afterPolygons[size_t(layer)] = int(c);
        if (id == kPnts || id == kBbox || id == kVmap) afterPoints[size_t(layer)] = int(c);
        if (id == kPols || id == kPtag || id == kVmad) afterPolygons[size_t(layer)] = int(c);
    }

    enum Action { kKeep, kReplace, kDrop };
    std::vector<Action> action(count, kKeep);
    std::vector<std::vector<uint8_t>> replacement(count);
    // Chunks written after chunk c, beyond c itself: moved and new map chunks (with the
    // parameters that stood before a moved one).
    std::vector<std::vector<std::pair<uint32_t, std::vector<uint8_t>>>> inserted(count);
    std::set<std::tuple<int, bool, size_t>> present; // layer, per polygon, map
    const LayerMapEntries empty;
    for (const LwoUVChunk &uv : source.uvChunks) {
        const int layer = source.chunks[uv.chunk].layer;
        const bool parameters = uv.chunk > 0 && source.chunks[uv.chunk - 1].id == kVmpa;
        auto it = mapIndex.find(uv.name);
        if (it == mapIndex.end()) { // the map is gone: so are its chunks and their parameters
            action[uv.chunk] = kDrop;
            if (parameters) action[uv.chunk - 1] = kDrop;
            continue;
        }
        present.insert({layer, uv.perPolygon, it->second});
        const LayerMapEntries *found = FindEntries(want[size_t(layer)], it->second);
        const LayerMapEntries &entries = found ? *found : empty;
        if (SameEntries(source, uv, entries)) continue;
        if (FitsWhereItStands(uv, entries)) {
            action[uv.chunk] = kReplace;
            replacement[uv.chunk] = RewriteUVChunk(source, uv, entries);
            continue;
        }
        // Values for points (or polygons) the layer defines only after the chunk: it moves to
        // where a new chunk of its kind would go, with its parameters.
        const int target = uv.perPolygon ? afterPolygons[size_t(layer)] : afterPoints[size_t(layer)];
        action[uv.chunk] = kDrop;
        if (parameters) {
            action[uv.chunk - 1] = kDrop;
            const LwoChunk &vmpa = source.chunks[uv.chunk - 1];
            const auto first = source.bytes.begin() + long(vmpa.offset + 8);
            inserted[size_t(target)].push_back({kVmpa, std::vector<uint8_t>(first, first + vmpa.length)});
        }
        inserted[size_t(target)].push_back({source.chunks[uv.chunk].id, RewriteUVChunk(source, uv, entries)});
    }

    for (size_t l = 0; l < want.size(); ++l)
        for (const LayerMapEntries &entries : want[l]) {
            const std::string &name = mesh.maps[entries.map].name;
            if (!entries.points.empty() && !present.count({int(l), false, entries.map}))
                inserted[size_t(afterPoints[l])].push_back({kVmap, NewUVChunk(name, false, entries)});
            if (!entries.corners.empty() && !present.count({int(l), true, entries.map}))
                inserted[size_t(afterPolygons[l])].push_back({kVmad, NewUVChunk(name, true, entries)});
        }

    // The output's size first: the FORM header is right from the start, and a file too large
    // for one is refused before anything is put.
    auto chunkSize = [](uint64_t length) { return 8 + length + (length & 1); };
    uint64_t total = 12;
    for (size_t c = 0; c < count; ++c) {
        if (action[c] == kKeep) total += chunkSize(source.chunks[c].length);
        if (action[c] == kReplace) total += chunkSize(replacement[c].size());
        for (const auto &entry : inserted[c]) total += chunkSize(entry.second.size());
    }
    if (!FitsInForm(total, problem)) return false;
    out.Expect(total);
    PutFormHeader(out, total);
    for (size_t c = 0; c < count; ++c) {
        const LwoChunk &chunk = source.chunks[c];
        if (action[c] == kKeep)
            out.Put(source.bytes.data() + chunk.offset, size_t(chunkSize(chunk.length)));
        else if (action[c] == kReplace)
            PutChunk(out, chunk.id, replacement[c]);
        for (const auto &[id, data] : inserted[c]) PutChunk(out, id, data);
    }
    return true;
}

bool WriteLwo2OverSource(const LwoSource &source, const hostsim::Mesh &mesh, std::vector<uint8_t> &out,
                         Problem &problem) {
    out.clear();
    VectorSink sink(out);
    return WriteLwo2OverSource(source, mesh, sink, problem);
}

bool WriteLwo2Fresh(const hostsim::Mesh &mesh, ByteSink &out, Problem &problem, const LwoLimits &limits,
                    Handedness handedness) {
    std::vector<hostsim::Layer> layers = mesh.layers.empty() ? ObjectLayers(mesh) : std::vector<hostsim::Layer>{};
    const bool objectsAreLayers = !layers.empty();
    if (!objectsAreLayers) layers = EffectiveLayers(mesh);
    LayerEntries want;
    if (!CollectEntries(mesh, layers, want, problem)) return false;
    if (!CheckFreshLimits(mesh, layers, limits, problem)) return false;
    FreshTags tags;
    if (!MakeFreshTags(mesh, objectsAreLayers, tags, problem)) return false;

    FreshChunks chunks(mesh, out, handedness);
    PutFormHeader(out, 12); // its size is put once the chunks are out
    WriteTags(chunks, tags);
    for (size_t l = 0; l < layers.size(); ++l)
        if (!WriteLayer(chunks, layers[l], want[l], tags, problem)) return false;
    WriteSurfaces(chunks, tags);
    if (!FitsInForm(chunks.Total(), problem)) return false; // what was put stops where it grew too large
    uint8_t size[4];
    for (int i = 0; i < 4; ++i) size[i] = uint8_t(uint32_t(chunks.Total() - 8) >> (24 - 8 * i));
    out.Patch(chunks.start + 4, size, sizeof size);
    return true;
}

bool WriteLwo2Fresh(const hostsim::Mesh &mesh, std::vector<uint8_t> &out, Problem &problem, const LwoLimits &limits,
                    Handedness handedness) {
    out.clear();
    VectorSink sink(out);
    return WriteLwo2Fresh(mesh, sink, problem, limits, handedness);
}

} // namespace meshio
