// Reading LWO2: every chunk is listed with its place; the geometry, layers, surfaces, parts and
// the TXUV maps go into the mesh. Every index is checked against what the layer holds when the
// chunk is read (points come before the polygons and maps that name them), so a bad file is
// refused at the byte that is wrong.
#include "meshio/lwo2.h"

#include "meshio/bytes.h"
#include "meshio/lwo2_ids.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

namespace meshio {
namespace {

using namespace lwo2;
using hostsim::UV;

std::string Quoted(const std::string &text) { return "\"" + text + "\""; }

// Tests the ID's four bytes from the highest to the lowest. Space (0x20) counts as printable, so
// an ID padded with blanks passes, while a NUL or a byte above 0x7E makes the whole ID
// unacceptable.
bool Printable(uint32_t id) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        uint32_t c = (id >> shift) & 0xFF;
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

// The polygons of a POLS chunk (after its type) and their corners, counted ahead so that the
// mesh's arrays grow once; a chunk cut short counts what it holds, the reading proper refuses it.
struct PolsCount {
    size_t polygons = 0, corners = 0;
};
// Takes the reader by value, so counting moves only the copy and ReadPols still stands at the
// first polygon afterwards. It steps through the chunk by the same rules as ReadPols but checks no
// index against the layer.
PolsCount CountPols(BeReader r) {
    PolsCount n;
    uint32_t word = 0, point = 0;
    while (!r.AtEnd() && r.U2(word)) {
        // Only the low 10 bits are the corner count, the six above them being other data: a word
        // of 0x0404 gives 4 corners.
        const uint32_t count = word & kMaxPolygonSize;
        uint32_t i = 0;
        while (i < count && r.VX(point)) ++i;
        ++n.polygons;
        n.corners += i;
        if (i < count) break;
    }
    return n;
}

// Room for `more` elements, at least twice what the array holds when it must grow, so that
// arrays reserved chunk by chunk copy linearly.
template <class T> void GrowFor(std::vector<T> &array, size_t more) {
    // With 90 elements in a capacity of 100, asking for 20 more reserves 200, and asking for 300
    // more reserves 390. An array still without capacity gets exactly what is asked for.
    const size_t wanted = array.size() + more;
    if (wanted > array.capacity()) array.reserve(std::max(wanted, 2 * array.capacity()));
}

// Good for a single Read. Layer starts and map indices are taken from the current sizes of the
// mesh's arrays, so mesh and source must be empty at the start, and the source must already hold
// the bytes. The name and the limits are held by reference and must outlive the reader.
class Lwo2Reader {
public:
    Lwo2Reader(const std::string &name, LwoSource &source, hostsim::Mesh &mesh, Problem &problem,
               const LwoLimits &limits)
        : name_(name), source_(source), mesh_(mesh), problem_(problem), limits_(limits) {}

    bool Read();

private:
    // Returns false so that a check can report and leave in one statement. Nothing is rolled back:
    // after a failure the mesh and the source keep whatever was read before the bad byte.
    bool Fail(size_t offset, const std::string &message) {
        problem_ = {name_, BytePlace(offset), message};
        return false;
    }
    bool ReadChunk(const LwoChunk &chunk);
    bool ReadLayr(BeReader r);
    bool ReadPnts(BeReader r);
    bool ReadPols(BeReader r);
    bool ReadPtag(BeReader r);
    bool ReadTags(BeReader r);
    bool ReadVmap(BeReader r, bool perPolygon, size_t chunkIndex);
    bool Finish();

    // Needs at least one layer. Read sees to that by opening one before it hands on any chunk that
    // belongs to a layer.
    hostsim::Layer &Current() { return mesh_.layers.back(); }
    // Points and polygons are appended only to the newest layer, so each layer owns one unbroken
    // range of the mesh's arrays, starting at the sizes found here. layerChunks grows in step with
    // the layers, so one index serves both.
    void StartLayer(int layrChunk) {
        hostsim::Layer layer;
        layer.firstPoint = uint32_t(mesh_.points.size());
        layer.firstPolygon = uint32_t(mesh_.polygons.size());
        mesh_.layers.push_back(layer);
        source_.layerChunks.push_back(layrChunk);
        // The same map may have a chunk in every layer, so only repeats within one layer are
        // refused. mapIndex_ is kept, which is what joins the layers' values into one map.
        seenMaps_.clear();
    }
    // The size before the insertion is the index a new map will get: the first name gets 0, the
    // next new one 1, and the first name again returns 0. VMAP and VMAD chunks of one name
    // therefore fill the same map. Adding a map may move the others, so a pointer into maps lasts
    // only until the next new name.
    size_t MapIndex(const std::string &name) {
        auto [it, fresh] = mapIndex_.try_emplace(name, mesh_.maps.size());
        if (fresh) mesh_.maps.push_back(hostsim::UVMap{name, {}, {}});
        return it->second;
    }

    const std::string &name_;
    LwoSource &source_;
    hostsim::Mesh &mesh_;
    Problem &problem_;
    const LwoLimits &limits_;
    // The strings of all TAGS chunks read so far, in file order; a PTAG's tag number is an index
    // into this list.
    std::vector<std::string> tags_;
    // Runs parallel to the mesh's polygons over all layers, so it is indexed by the file-wide
    // polygon number. If a polygon is given a surface more than once, the last one stays.
    std::vector<int> polygonSurfaceTags_; // -1 none
    // Part name to file-wide polygon numbers, in the order the PTAG entries came.
    std::map<std::string, std::vector<uint32_t>> parts_;
    // Names in order of first use, which the map above loses by sorting its keys; Finish makes the
    // groups in this order.
    std::vector<std::string> partOrder_;
    std::map<std::string, size_t> mapIndex_;
    // The bool is true for a VMAD, so a layer may have both a VMAP and a VMAD of one name.
    std::set<std::pair<bool, std::string>> seenMaps_; // TXUV maps of the current layer
};

// Checks the FORM header first, then walks the chunks once in file order, reading each before
// moving to the next. That order matters: an index in a chunk can only refer to points, polygons
// and tags already read.
bool Lwo2Reader::Read() {
    const std::vector<uint8_t> &bytes = source_.bytes;
    BeReader header(bytes.data(), 0, bytes.size());
    uint32_t form = 0, size = 0, type = 0;
    if (!header.U4(form) || form != kForm) return Fail(0, "expected an IFF file starting with \"FORM\"");
    if (!header.U4(size) || !header.U4(type)) return Fail(bytes.size(), "truncated FORM header: expected 12 bytes");
    if (type != kLwo2) return Fail(8, "expected the form type \"LWO2\", found " + Quoted(IdText(type)));
    // Chunks with an odd length are followed by a pad byte, so a FORM's content has an even size.
    if (size % 2) return Fail(4, "the FORM size " + std::to_string(size) + " is odd; expected an even size");
    // The size counts the four bytes of the form type, hence the minimum of 4, but not the 8 bytes
    // before them: a file of 20 bytes must claim 12. The 12 header bytes have been read by now, so
    // the subtraction in the message cannot go below zero.
    if (size < 4 || size_t(size) + 8 > bytes.size())
        return Fail(4, "the FORM claims " + std::to_string(size) + " bytes but the file holds " +
                           std::to_string(bytes.size() - 8) + " after its header");
    const size_t end = size_t(size) + 8;
    if (end < bytes.size())
        return Fail(end, "expected the end of the file where the FORM ends, found " +
                             std::to_string(bytes.size() - end) + " more bytes");

    // Starts after the 12 header bytes. Each round advances by at least the 8 bytes of a chunk
    // header and, through the length check below, never beyond the end.
    for (size_t pos = 12; pos < end;) {
        BeReader r(bytes.data(), pos, end);
        LwoChunk chunk;
        chunk.offset = pos;
        // With 8 bytes known to remain, the two U4 reads that follow need no check of their own.
        if (r.Left() < 8)
            return Fail(pos, "truncated chunk header: expected 8 bytes, " + std::to_string(r.Left()) +
                                 " remain in the FORM");
        r.U4(chunk.id);
        r.U4(chunk.length);
        if (!Printable(chunk.id)) return Fail(pos, "expected a chunk ID of four printable characters");
        // The stored length leaves out the pad byte: a chunk of length 5 takes 6 bytes of data,
        // and with its header the position moves on by 14.
        size_t padded = size_t(chunk.length) + (chunk.length & 1);
        if (padded > r.Left())
            return Fail(pos, "truncated chunk " + IdText(chunk.id) + ": it claims " + std::to_string(chunk.length) +
                                 " bytes" + (chunk.length & 1 ? " and a pad byte" : "") + ", " +
                                 std::to_string(r.Left()) + " remain in the FORM");
        // A LAYR opens a new layer. Another layer chunk coming before any LAYR opens one with no
        // LAYR of its own, marked -1. Chunks such as TAGS open nothing and keep layer -1.
        if (IsLayerChunk(chunk.id)) {
            // The chunk is not in the list yet, so the list's size is the index it is about to
            // get.
            if (chunk.id == kLayr)
                StartLayer(int(source_.chunks.size()));
            else if (mesh_.layers.empty())
                StartLayer(-1);
            chunk.layer = int(mesh_.layers.size()) - 1;
        }
        // Must come before ReadChunk, which passes the last index of this list to ReadVmap as the
        // chunk's own.
        source_.chunks.push_back(chunk);
        if (!ReadChunk(chunk)) return false;
        pos += 8 + padded;
    }
    return Finish();
}

// The reader ends at the chunk's stated length, before any pad byte, so a body that is too short
// fails instead of running into the next chunk. It works over the whole file's bytes, so the
// places in problems are file offsets.
bool Lwo2Reader::ReadChunk(const LwoChunk &chunk) {
    BeReader r(source_.bytes.data(), chunk.offset + 8, chunk.offset + 8 + chunk.length);
    switch (chunk.id) {
    case kLayr:
        return ReadLayr(r);
    case kPnts:
        return ReadPnts(r);
    case kPols:
        return ReadPols(r);
    case kPtag:
        return ReadPtag(r);
    case kTags:
        return ReadTags(r);
    case kVmap:
        return ReadVmap(r, false, source_.chunks.size() - 1);
    case kVmad:
        return ReadVmap(r, true, source_.chunks.size() - 1);
    default:
        return true; // kept as bytes
    }
}

bool Lwo2Reader::ReadLayr(BeReader r) {
    hostsim::Layer &layer = Current();
    uint32_t number = 0, flags = 0;
    if (!r.U2(number) || !r.U2(flags) || !r.F4(layer.pivot[0]) || !r.F4(layer.pivot[1]) || !r.F4(layer.pivot[2]) ||
        !r.S0(layer.name))
        return Fail(r.Pos(), "truncated LAYR: expected a number, flags, a pivot and a name");
    layer.number = uint16_t(number);
    layer.flags = uint16_t(flags);
    uint32_t parent = 0;
    // The parent is optional: a LAYR that ends after its name is accepted and leaves the layer's
    // default parent.
    if (r.U2(parent)) layer.parent = uint16_t(parent);
    return true;
}

bool Lwo2Reader::ReadPnts(BeReader r) {
    // The place reported is the chunk's length field, the four bytes just before its data.
    if (r.Left() % 12)
        return Fail(r.Pos() - 4,
                    "PNTS length " + std::to_string(r.Left()) + " is not a multiple of 12 (three F4 per point)");
    // Room for the chunk's points at once (a file of one layer gets its exact size); growth
    // stays geometric over many layers. Bounded by the file's size.
    const size_t wanted = mesh_.points.size() + r.Left() / 12;
    if (wanted > mesh_.points.capacity()) mesh_.points.reserve(std::max(wanted, 2 * mesh_.points.capacity()));
    // The length is a multiple of 12, so three whole F4 values remain in each round and their
    // results need no check.
    while (!r.AtEnd()) {
        size_t at = r.Pos();
        float xyz[3] = {0, 0, 0};
        r.F4(xyz[0]);
        r.F4(xyz[1]);
        r.F4(xyz[2]);
        if (!std::isfinite(xyz[0]) || !std::isfinite(xyz[1]) || !std::isfinite(xyz[2]))
            return Fail(at, "point " + std::to_string(Current().pointCount) +
                                " has a non-finite coordinate; expected finite numbers");
        // VX indices count within the layer, so the bound is the layer's, not the file's.
        if (Current().pointCount > limits_.maxIndex)
            return Fail(at, "point " + std::to_string(Current().pointCount) + " of the layer is past the " +
                                std::to_string(uint64_t(limits_.maxIndex) + 1) +
                                " points a VX index can name in one layer");
        // The count before the push is the new point's index in the layer, which is why the bound
        // above uses ">": with a maxIndex of 3, points 0 to 3 are taken and the fifth is refused.
        mesh_.points.push_back({xyz[0], xyz[1], xyz[2]});
        ++Current().pointCount;
    }
    return true;
}

// Turns the layer's own point indices into file-wide ones. A polygon with a count of 0 is kept as
// one without corners, so later polygon numbers still match the file.
bool Lwo2Reader::ReadPols(BeReader r) {
    uint32_t type = 0;
    if (!r.U4(type)) return Fail(r.Pos(), "truncated POLS: expected a polygon type");
    hostsim::Layer &layer = Current();
    const PolsCount more = CountPols(r);
    mesh_.polygons.reserve(mesh_.polygons.size() + more.polygons, mesh_.polygons.corners() + more.corners);
    // The arrays beside the polygons grow alike: geometrically over many chunks.
    GrowFor(mesh_.polygonTypes, more.polygons);
    GrowFor(polygonSurfaceTags_, more.polygons);
    std::vector<uint32_t> polygon;
    polygon.reserve(kMaxPolygonSize);
    while (!r.AtEnd()) {
        size_t at = r.Pos();
        uint32_t word = 0;
        if (!r.U2(word)) return Fail(at, "truncated polygon: expected a U2 point count");
        uint32_t count = word & kMaxPolygonSize;
        polygon.clear();
        for (uint32_t i = 0; i < count; ++i) {
            size_t indexAt = r.Pos();
            uint32_t point = 0;
            if (!r.VX(point))
                return Fail(indexAt, "truncated polygon " + std::to_string(layer.polygonCount) + ": expected " +
                                         std::to_string(count) + " point indices");
            // Compares with the points read so far, so a polygon cannot name a point from a PNTS
            // that comes later in the layer.
            if (point >= layer.pointCount)
                return Fail(indexAt, "polygon " + std::to_string(layer.polygonCount) + " names point " +
                                         std::to_string(point) + ", past the layer's " +
                                         std::to_string(layer.pointCount) + " points");
            // In a layer whose first point is 100, index 5 becomes point 105.
            polygon.push_back(layer.firstPoint + point);
        }
        // The polygon, its type and its surface tag are pushed together; skipping one would shift
        // the arrays against each other.
        mesh_.polygons.push_back(polygon);
        mesh_.polygonTypes.push_back(type);
        polygonSurfaceTags_.push_back(-1);
        ++layer.polygonCount;
    }
    return true;
}

// Appends to the list, so a second TAGS chunk continues the numbering of the first. Equal strings
// keep separate numbers.
bool Lwo2Reader::ReadTags(BeReader r) {
    while (!r.AtEnd()) {
        size_t at = r.Pos();
        std::string tag;
        if (!r.S0(tag)) return Fail(at, "expected a NUL-terminated tag string");
        tags_.push_back(std::move(tag));
    }
    return true;
}

bool Lwo2Reader::ReadPtag(BeReader r) {
    uint32_t type = 0;
    if (!r.U4(type)) return Fail(r.Pos(), "truncated PTAG: expected a tag type");
    const hostsim::Layer &layer = Current();
    const std::string what = "PTAG " + IdText(type);
    while (!r.AtEnd()) {
        size_t at = r.Pos();
        uint32_t polygon = 0, tag = 0;
        if (!r.VX(polygon) || !r.U2(tag))
            return Fail(at, "truncated " + what + " entry: expected a polygon and a tag index");
        if (polygon >= layer.polygonCount)
            return Fail(at, what + " names polygon " + std::to_string(polygon) + ", past the layer's " +
                                std::to_string(layer.polygonCount) + " polygons");
        // Only SURF and PART look their tag up in the strings, so for other types the number is
        // not held to this bound.
        if ((type == kSurf || type == kPart) && tag >= tags_.size())
            return Fail(at, what + " names tag " + std::to_string(tag) + ", past the " + std::to_string(tags_.size()) +
                                " strings of TAGS");
        uint32_t global = layer.firstPolygon + polygon;
        if (type == kSurf) {
            polygonSurfaceTags_[global] = int(tag);
        } else if (type == kPart) {
            // Parts are keyed by text and not by tag number, so two tags with the same string, or
            // the same part in several layers, make one group.
            auto [it, fresh] = parts_.try_emplace(tags_[tag]);
            if (fresh) partOrder_.push_back(tags_[tag]);
            it->second.push_back(global);
        }
    }
    return true;
}

// Handles both kinds, which differ only in the polygon index that a VMAD entry has after its
// point. Maps other than TXUV of dimension 2 have their indices checked and their values skipped,
// and leave nothing in the mesh or in uvChunks.
bool Lwo2Reader::ReadVmap(BeReader r, bool perPolygon, size_t chunkIndex) {
    const std::string kind = perPolygon ? "VMAD" : "VMAP";
    uint32_t type = 0, dimension = 0;
    std::string mapName;
    if (!r.U4(type) || !r.U2(dimension) || !r.S0(mapName))
        return Fail(r.Pos(), "truncated " + kind + ": expected a type, a dimension and a name");
    const std::string what = kind + " " + IdText(type) + " " + Quoted(mapName);
    const bool uv = type == kTxuv && dimension == 2;
    if (uv && !seenMaps_.insert({perPolygon, mapName}).second)
        return Fail(source_.chunks[chunkIndex].offset, "a second " + what + " in this layer; expected one per map");

    const hostsim::Layer &layer = Current();
    LwoUVChunk entries;
    entries.chunk = chunkIndex;
    entries.perPolygon = perPolygon;
    entries.name = mapName;
    entries.entries = r.Pos();
    // The values go straight into the mesh's map: the chunk keeps only where its entries are.
    hostsim::UVMap *map = uv ? &mesh_.maps[MapIndex(mapName)] : nullptr;
    // Entries seen: a bit per point, or per corner of the layer's polygons, where those are few
    // beside the chunk's entries (so that the bits cost no more than the chunk's bytes), else a
    // tree. A corner is named by the first place its point has in the polygon.
    const size_t mostEntries = r.Left() / 10; // a VX of two bytes and two F4 at least
    // Corners are numbered through the whole mesh; subtracting this makes them count from the
    // layer's first. The end of the range is asked for with the index one past the layer's last
    // polygon.
    const size_t firstCorner = mesh_.polygons.FirstCorner(layer.firstPolygon);
    const size_t slots = perPolygon
                             ? mesh_.polygons.FirstCorner(size_t(layer.firstPolygon) + layer.polygonCount) - firstCorner
                             : size_t(layer.pointCount);
    std::vector<bool> seenSlots;
    // A chunk with 1000 bytes of entries has at most 100 of them, so up to 6464 slots (808 bytes
    // of bits) are marked in the array; a larger layer uses the tree.
    if (uv && slots <= 64 * mostEntries + 64) seenSlots.assign(slots, false);
    std::set<std::pair<uint32_t, uint32_t>> seen;
    auto firstTime = [&](uint32_t point, uint32_t polygon, size_t slot) {
        // An empty array means the tree is in use. It is also empty when the layer has no slots at
        // all, but then the index and corner checks refuse every entry before this is called.
        if (seenSlots.empty()) return seen.insert({point, polygon}).second;
        if (seenSlots[slot]) return false;
        seenSlots[slot] = true;
        return true;
    };
    while (!r.AtEnd()) {
        size_t at = r.Pos();
        uint32_t point = 0, polygon = 0;
        // Checking the room for all the values here is what lets the F4 reads and the Skip below
        // go unchecked.
        if (!r.VX(point) || (perPolygon && !r.VX(polygon)) || r.Left() < 4 * size_t(dimension))
            return Fail(at, "truncated " + what + " entry: expected " +
                                (perPolygon ? "a point, a polygon" : std::string("a point")) + " and " +
                                std::to_string(dimension) + " F4 values");
        if (point >= layer.pointCount)
            return Fail(at, what + " names point " + std::to_string(point) + ", which does not exist: the layer has " +
                                std::to_string(layer.pointCount) + " points");
        if (perPolygon && polygon >= layer.polygonCount)
            return Fail(at, what + " names polygon " + std::to_string(polygon) +
                                ", which does not exist: the layer has " + std::to_string(layer.polygonCount) +
                                " polygons");
        if (!uv) {
            r.Skip(4 * size_t(dimension));
            continue;
        }
        UV value;
        r.F4(value.u);
        r.F4(value.v);
        auto subject = [&] {
            return "point " + std::to_string(point) + (perPolygon ? " in polygon " + std::to_string(polygon) : "");
        };
        if (!std::isfinite(value.u) || !std::isfinite(value.v))
            return Fail(at, what + " gives " + subject() + " a non-finite value");
        // An entry whose point is not a corner of its polygon is refused the first time it
        // comes, so it is never seen twice: looking for the corner first tells the same.
        size_t slot = point;
        if (perPolygon) {
            const std::span<const uint32_t> corners = mesh_.polygons[layer.firstPolygon + polygon];
            // If a polygon uses a point twice, the first place stands for both, so a second entry
            // for that pair is found to be a repeat by the bits just as by the tree.
            const auto corner = std::find(corners.begin(), corners.end(), layer.firstPoint + point);
            if (corner == corners.end())
                return Fail(at, what + " gives point " + std::to_string(point) + " a value in polygon " +
                                    std::to_string(polygon) + ", which does not use that point");
            // If the layer's corners start at 40, the polygon's at 47 and the point is its third
            // corner, the slot is 47 - 40 + 2 = 9.
            slot = mesh_.polygons.FirstCorner(layer.firstPolygon + polygon) - firstCorner +
                   size_t(corner - corners.begin());
        }
        if (!firstTime(point, perPolygon ? polygon : 0, slot)) return Fail(at, what + " lists " + subject() + " twice");
        // Keys are file-wide indices, so values from different layers, whose ranges do not
        // overlap, can share one map without replacing each other.
        if (perPolygon)
            map->corners.insert_or_assign({layer.firstPolygon + polygon, layer.firstPoint + point}, value);
        else
            map->points.Set(layer.firstPoint + point, value);
        ++entries.count;
    }
    if (!uv) return true;

    // Taken now because later PNTS or POLS chunks may still add to the layer, and this chunk may
    // not name what they add.
    entries.pointsBefore = layer.pointCount;
    entries.polygonsBefore = layer.polygonCount;
    source_.uvChunks.push_back(std::move(entries));
    return true;
}

// Does what needs the whole file: picks the first map met as the current one, turns surface tags
// into names and part lists into groups, then records the geometry for later comparison.
bool Lwo2Reader::Finish() {
    if (!mesh_.maps.empty()) mesh_.currentMap = mesh_.maps.front().name;

    bool anySurface = false;
    for (int tag : polygonSurfaceTags_) anySurface = anySurface || tag >= 0;
    // With no surface on any polygon the table stays empty. Otherwise every polygon gets an entry,
    // so that the indices stay in step with the polygons.
    if (anySurface) {
        // Each tag's name goes into the table once, at the first polygon that has it; the
        // last slot is for polygons without a surface.
        std::vector<int64_t> nameOfTag(tags_.size() + 1, -1);
        mesh_.polygonSurfaces.reserve(polygonSurfaceTags_.size());
        for (int tag : polygonSurfaceTags_) {
            // With 3 tags the slots are 0 to 2 for the tags and 3 for polygons without a surface,
            // which get an empty name.
            const size_t slot = tag >= 0 ? size_t(tag) : tags_.size();
            if (nameOfTag[slot] < 0)
                nameOfTag[slot] = mesh_.polygonSurfaces.Intern(tag >= 0 ? tags_[slot] : std::string());
            mesh_.polygonSurfaces.PushIndex(uint32_t(nameOfTag[slot]));
        }
    }
    for (const std::string &part : partOrder_) {
        std::vector<uint32_t> polygons = parts_[part];
        // PTAG entries may come in any order; sorting hands the polygons to the group in ascending
        // order, each as a half-open range such as 7 to 8.
        std::sort(polygons.begin(), polygons.end());
        hostsim::PolygonGroup group{"part", part, {}};
        for (uint32_t polygon : polygons) group.Add(polygon, polygon + 1);
        mesh_.groups.push_back(std::move(group));
    }
    // Copied only after the last chunk, when the layers' point and polygon counts are final.
    source_.layers = mesh_.layers;
    source_.geometry = PrintGeometry(mesh_);
    return true;
}

} // namespace

// The namespace is needed: inside the member function the plain name would find the member itself
// and not the free function.
bool LwoSource::SameGeometry(const hostsim::Mesh &mesh) const { return meshio::SameGeometry(geometry, mesh); }

// Whatever mesh and source held is discarded, even if the read then fails. The bytes move into the
// source before the reader runs, since it reads them from there and the chunk offsets refer to
// them.
bool ReadLwo2(const std::string &name, std::vector<uint8_t> bytes, hostsim::Mesh &mesh, LwoSource &source,
              Problem &problem, const LwoLimits &limits) {
    mesh = hostsim::Mesh{};
    source = LwoSource{};
    source.bytes = std::move(bytes);
    return Lwo2Reader(name, source, mesh, problem, limits).Read();
}

} // namespace meshio
