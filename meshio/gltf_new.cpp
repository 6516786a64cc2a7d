// Writing a new glTF file for any mesh (gltf_write.cpp writes over the file read). The mesh's
// layers (or, for a mesh without layers, its objects) become meshes with a node each, its
// surfaces primitives of triangles, its texture maps TEXCOORD_n sets. glTF holds one value per
// vertex in each set, so a point whose corners show other values gets a vertex per distinct
// combination of values. The whole buffer is made in memory first: its layout must be in the
// JSON text, which comes before it in both kinds of file.
#include "meshio/gltf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace meshio {
namespace {
// Above this many corners a polygon that is not convex is fanned, not clipped: ear clipping
// costs the square of the corners (or worse), and such polygons are rare.
constexpr size_t kClipLimit = 1024;
} // namespace

void TriangulatePolygon(const std::vector<std::array<double, 3>> &points, std::span<const uint32_t> polygon,
                        std::vector<std::array<uint32_t, 3>> &out) {
    const uint32_t n = uint32_t(polygon.size());
    auto fan = [&] {
        for (uint32_t i = 1; i + 1 < n; ++i) out.push_back({0, i, i + 1});
    };
    if (n <= 3 || n > kClipLimit) return fan();
    double normal[3] = {0, 0, 0};
    for (uint32_t i = 0; i < n; ++i) {
        const auto &a = points[polygon[i]], &b = points[polygon[(i + 1) % n]];
        normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
        normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
        normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    int axis = 0;
    for (int a = 1; a < 3; ++a)
        if (std::fabs(normal[a]) > std::fabs(normal[axis])) axis = a;
    if (!(std::fabs(normal[axis]) > 0)) return fan();
    // The other two axes in cyclic order: the polygon turns counter-clockwise there when the
    // normal's component along `axis` is positive.
    const int x = (axis + 1) % 3, y = (axis + 2) % 3;
    const double sign = normal[axis] > 0 ? 1.0 : -1.0;
    auto at = [&](uint32_t c) { return std::array<double, 2>{points[polygon[c]][x], points[polygon[c]][y]}; };
    auto turn = [&](uint32_t a, uint32_t b, uint32_t c) {
        const auto p = at(a), q = at(b), r = at(c);
        return sign * ((q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]));
    };
    bool convex = true;
    for (uint32_t i = 0; i < n && convex; ++i) convex = turn(i, (i + 1) % n, (i + 2) % n) >= 0;
    if (convex) return fan();

    std::vector<uint32_t> prev(n), next(n);
    for (uint32_t i = 0; i < n; ++i) prev[i] = (i + n - 1) % n, next[i] = (i + 1) % n;
    auto inside = [&](uint32_t a, uint32_t b, uint32_t c, uint32_t p) {
        const auto q = at(p);
        if (q == at(a) || q == at(b) || q == at(c)) return false; // a corner at a corner's place
        return turn(a, b, p) >= 0 && turn(b, c, p) >= 0 && turn(c, a, p) >= 0;
    };
    auto isEar = [&](uint32_t b) {
        const uint32_t a = prev[b], c = next[b];
        if (turn(a, b, c) <= 0) return false;
        for (uint32_t p = next[c]; p != a; p = next[p])
            if (inside(a, b, c, p)) return false;
        return true;
    };
    uint32_t left = n, corner = 0;
    while (left > 3) {
        uint32_t tries = 0;
        while (tries < left && !isEar(corner)) corner = next[corner], ++tries;
        // None found (a polygon that crosses itself): the corner is cut anyway.
        out.push_back({prev[corner], corner, next[corner]});
        next[prev[corner]] = next[corner];
        prev[next[corner]] = prev[corner];
        corner = prev[corner];
        --left;
    }
    out.push_back({prev[corner], corner, next[corner]});
}

namespace {

using hostsim::UV;
using Json = nlohmann::ordered_json;

constexpr uint32_t kUnsignedShort = 5123, kUnsignedInt = 5125, kFloat = 5126;
constexpr uint32_t kArrayBuffer = 34962, kElementArrayBuffer = 34963;
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

Problem MeshProblem(const std::string &message) { return Problem{"", "", message}; }

// n of a map named TEXCOORD_n (n written without leading zeros), else none.
std::optional<uint64_t> SetNumberOfName(const std::string &name) {
    const std::string prefix = "TEXCOORD_";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    const char *first = name.data() + prefix.size(), *last = name.data() + name.size();
    if (*first == '0' && last - first > 1) return std::nullopt;
    uint64_t n = 0;
    const auto [end, error] = std::from_chars(first, last, n);
    if (error != std::errc() || end != last) return std::nullopt;
    return n;
}

bool HasValues(const hostsim::UVMap &map) { return !map.points.Empty() || !map.corners.empty(); }

// The maps written, by set number: of k maps with values, each named TEXCOORD_n with n below k
// keeps n (the first of a name given twice); the others take the numbers left, in the order of
// their names (glTF's sets are numbered from 0 without a gap).
std::vector<size_t> NumberSets(const hostsim::Mesh &mesh) {
    std::vector<size_t> maps;
    for (size_t m = 0; m < mesh.maps.size(); ++m)
        if (HasValues(mesh.maps[m])) maps.push_back(m);
    const size_t k = maps.size();
    std::vector<size_t> slot(k, SIZE_MAX), rest;
    for (size_t m : maps) {
        const std::optional<uint64_t> n = SetNumberOfName(mesh.maps[m].name);
        if (n && *n < k && slot[size_t(*n)] == SIZE_MAX)
            slot[size_t(*n)] = m;
        else
            rest.push_back(m);
    }
    std::stable_sort(rest.begin(), rest.end(),
                     [&](size_t a, size_t b) { return mesh.maps[a].name < mesh.maps[b].name; });
    size_t next = 0;
    for (size_t &s : slot)
        if (s == SIZE_MAX) s = rest[next++];
    return slot;
}

using Triangle = std::array<uint32_t, 3>; // corners of a polygon, by their place in it

// One primitive: its surface's material and the vertices made for its triangles.
struct Primitive {
    int64_t material = -1;
    std::vector<uint32_t> polygons;
    std::vector<uint32_t> vertexPoint;
    std::vector<UV> values; // per vertex, a value for each set
    std::vector<uint32_t> indices;
};

// One glTF mesh: a layer (or an object).
struct Part {
    std::string name;
    std::vector<Primitive> primitives;
};

bool CheckCounts(const hostsim::Mesh &mesh, Problem &problem) {
    if (!mesh.polygonSurfaces.empty() && mesh.polygonSurfaces.size() != mesh.polygons.size()) {
        problem = MeshProblem("the mesh has surfaces for some polygons only");
        return false;
    }
    if (!mesh.polygonTypes.empty() && mesh.polygonTypes.size() != mesh.polygons.size()) {
        problem = MeshProblem("the mesh has polygon types for some polygons only");
        return false;
    }
    // As the LWO2 writer asks: layers one after another, every polygon in one.
    uint64_t next = 0;
    for (const hostsim::Layer &layer : mesh.layers) {
        if (layer.firstPolygon != next) break;
        next += layer.polygonCount;
    }
    if (!mesh.layers.empty() && next != mesh.polygons.size()) {
        problem = MeshProblem("the mesh's layers do not cover its polygons in order");
        return false;
    }
    return true;
}

// The meshes to write and their polygons: a layer each (in the mesh's order), or for a mesh
// without layers an object each (an OBJ's "o", in the order of their first polygon; polygons
// in none make an unnamed one), else one unnamed mesh.
std::vector<Part> MakeParts(const hostsim::Mesh &mesh, std::vector<std::vector<uint32_t>> &polygons) {
    std::vector<Part> parts;
    if (!mesh.layers.empty()) {
        for (const hostsim::Layer &layer : mesh.layers) {
            parts.push_back({layer.name, {}});
            polygons.emplace_back();
            for (uint32_t p = 0; p < layer.polygonCount; ++p) polygons.back().push_back(layer.firstPolygon + p);
        }
        return parts;
    }
    std::vector<uint32_t> objectOf(mesh.polygons.size(), kNone);
    for (size_t g = 0; g < mesh.groups.size(); ++g) {
        if (mesh.groups[g].kind != "object") continue;
        for (const hostsim::PolygonRun &run : mesh.groups[g].runs)
            for (size_t p = run.first; p < std::min<size_t>(run.end, objectOf.size()); ++p)
                if (objectOf[p] == kNone) objectOf[p] = uint32_t(g);
    }
    std::unordered_map<uint32_t, size_t> partOf;
    for (size_t p = 0; p < mesh.polygons.size(); ++p) {
        const auto [it, fresh] = partOf.try_emplace(objectOf[p], parts.size());
        if (fresh) {
            parts.push_back({objectOf[p] == kNone ? std::string() : mesh.groups[objectOf[p]].name, {}});
            polygons.emplace_back();
        }
        polygons[it->second].push_back(uint32_t(p));
    }
    return parts;
}

// What is left out, for the notes.
struct LeftOut {
    uint64_t small = 0;      // polygons of fewer than three corners
    uint64_t notFaces = 0;   // curves, bones, metaballs
    uint64_t degenerate = 0; // triangles with a point twice
    uint64_t emptyParts = 0;
    uint64_t unusedPoints = 0;
};

bool IsSurfaceType(uint32_t type) {
    return type == hostsim::kPolygonFace || type == hostsim::PolygonTypeId("PTCH") ||
           type == hostsim::PolygonTypeId("SUBD");
}

class Builder {
public:
    Builder(const hostsim::Mesh &mesh, Handedness handedness)
        : mesh_(mesh), convert_(handedness == Handedness::kConvert), sets_(NumberSets(mesh)) {
        for (size_t s : sets_) maps_.push_back(&mesh.maps[s]);
    }

    bool Build(Problem &problem);
    bool Write(bool binary, ByteSink &out, Problem &problem);
    const LeftOut &Left() const { return left_; }

private:
    bool MakePrimitive(Primitive &primitive, Problem &problem);
    // The corner's value in a map: its own, else its point's, else none.
    bool CornerValue(const hostsim::UVMap &map, uint32_t polygon, uint32_t point, UV &value, Problem &problem) const;
    size_t View(const void *data, size_t size, uint32_t target);
    size_t Accessor(size_t view, uint32_t componentType, uint64_t count, const char *type);

    const hostsim::Mesh &mesh_;
    bool convert_;
    std::vector<size_t> sets_;
    std::vector<const hostsim::UVMap *> maps_;
    std::vector<Part> parts_;
    std::vector<std::string> materials_;
    LeftOut left_;
    std::vector<uint8_t> bin_;
    Json views_ = Json::array(), accessors_ = Json::array();
};

bool Builder::CornerValue(const hostsim::UVMap &map, uint32_t polygon, uint32_t point, UV &value,
                          Problem &problem) const {
    const auto own = map.corners.find({polygon, point});
    const UV *found = own != map.corners.end() ? &own->second : map.points.Find(point);
    value = found ? *found : UV{};
    if (std::isfinite(value.u) && std::isfinite(value.v)) return true;
    problem = MeshProblem("map \"" + map.name + "\" gives point " + std::to_string(point) + " in polygon " +
                          std::to_string(polygon) + " a non-finite value, which glTF cannot hold");
    return false;
}

bool Builder::MakePrimitive(Primitive &primitive, Problem &problem) {
    const size_t m = maps_.size();
    std::unordered_map<uint32_t, uint32_t> firstOfPoint; // a point's first vertex; others chained
    std::vector<uint32_t> nextOfPoint;
    std::vector<Triangle> triangles;
    std::vector<UV> values(m);
    for (uint32_t polygon : primitive.polygons) {
        const std::span<const uint32_t> corners = mesh_.polygons[polygon];
        triangles.clear();
        TriangulatePolygon(mesh_.points, corners, triangles);
        for (Triangle t : triangles) {
            if (corners[t[0]] == corners[t[1]] || corners[t[1]] == corners[t[2]] || corners[t[0]] == corners[t[2]]) {
                ++left_.degenerate;
                continue;
            }
            if (convert_) std::swap(t[0], t[2]);
            for (uint32_t c : t) {
                const uint32_t point = corners[c];
                for (size_t s = 0; s < m; ++s)
                    if (!CornerValue(*maps_[s], polygon, point, values[s], problem)) return false;
                auto [it, fresh] = firstOfPoint.try_emplace(point, kNone);
                uint32_t *link = &it->second;
                while (*link != kNone &&
                       (m && std::memcmp(&primitive.values[size_t(*link) * m], values.data(), m * sizeof(UV)) != 0))
                    link = &nextOfPoint[*link];
                if (*link == kNone) {
                    if (primitive.vertexPoint.size() >= kNone - 1) {
                        problem = MeshProblem("a primitive would have more vertices than 32-bit indices can name");
                        return false;
                    }
                    *link = uint32_t(primitive.vertexPoint.size());
                    primitive.vertexPoint.push_back(point);
                    primitive.values.insert(primitive.values.end(), values.begin(), values.end());
                }
                const uint32_t vertex = *link;
                if (vertex == nextOfPoint.size()) nextOfPoint.push_back(kNone); // `link` may point into it
                primitive.indices.push_back(vertex);
            }
        }
    }
    return true;
}

bool Builder::Build(Problem &problem) {
    if (!CheckCounts(mesh_, problem)) return false;
    std::vector<std::vector<uint32_t>> partPolygons;
    std::vector<Part> parts = MakeParts(mesh_, partPolygons);
    std::unordered_map<uint32_t, int64_t> materialOfName; // by the mesh's surface name index
    std::vector<bool> used(mesh_.points.size(), false);
    for (size_t i = 0; i < parts.size(); ++i) {
        // The part's primitives, a surface each, in the order of their first polygon.
        std::unordered_map<int64_t, size_t> primitiveOf;
        for (uint32_t p : partPolygons[i]) {
            const std::span<const uint32_t> corners = mesh_.polygons[p];
            for (uint32_t point : corners)
                if (point >= mesh_.points.size()) {
                    problem = MeshProblem("polygon " + std::to_string(p) + " names point " + std::to_string(point) +
                                          ", past the mesh's points");
                    return false;
                }
            if (!mesh_.polygonTypes.empty() && !IsSurfaceType(mesh_.polygonTypes[p])) {
                ++left_.notFaces;
                continue;
            }
            if (corners.size() < 3) {
                ++left_.small;
                continue;
            }
            int64_t material = -1;
            if (!mesh_.polygonSurfaces.empty()) {
                const uint32_t name = mesh_.polygonSurfaces.IndexOf(p);
                auto [it, fresh] = materialOfName.try_emplace(name, -1);
                if (fresh && !mesh_.polygonSurfaces.Name(name).empty()) {
                    // The table's names are distinct: a new index is a new material.
                    it->second = int64_t(materials_.size());
                    materials_.push_back(mesh_.polygonSurfaces.Name(name));
                }
                material = it->second;
            }
            const auto [it, fresh] = primitiveOf.try_emplace(material, parts[i].primitives.size());
            if (fresh) parts[i].primitives.push_back({material, {}, {}, {}, {}});
            parts[i].primitives[it->second].polygons.push_back(p);
        }
        for (Primitive &primitive : parts[i].primitives) {
            if (!MakePrimitive(primitive, problem)) return false;
            for (uint32_t point : primitive.vertexPoint) used[point] = true;
        }
        std::erase_if(parts[i].primitives, [](const Primitive &p) { return p.indices.empty(); });
        if (parts[i].primitives.empty())
            ++left_.emptyParts;
        else
            parts_.push_back(std::move(parts[i]));
    }
    left_.unusedPoints = uint64_t(std::count(used.begin(), used.end(), false));
    return true;
}

size_t Builder::View(const void *data, size_t size, uint32_t target) {
    while (bin_.size() % 4) bin_.push_back(0);
    const size_t offset = bin_.size();
    bin_.insert(bin_.end(), static_cast<const uint8_t *>(data), static_cast<const uint8_t *>(data) + size);
    Json view = {{"buffer", 0}};
    if (offset) view["byteOffset"] = offset;
    view["byteLength"] = size;
    view["target"] = target;
    views_.push_back(std::move(view));
    return views_.size() - 1;
}

size_t Builder::Accessor(size_t view, uint32_t componentType, uint64_t count, const char *type) {
    accessors_.push_back({{"bufferView", view}, {"componentType", componentType}, {"count", count}, {"type", type}});
    return accessors_.size() - 1;
}

void PutLe32(std::vector<uint8_t> &out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

bool Builder::Write(bool binary, ByteSink &out, Problem &problem) {
    Json doc = Json::object();
    doc["asset"] = {{"version", "2.0"}, {"generator", "orbhost"}};
    Json meshes = Json::array(), nodes = Json::array();
    for (const Part &part : parts_) {
        Json primitives = Json::array();
        for (const Primitive &primitive : part.primitives) {
            const size_t vertices = primitive.vertexPoint.size();
            std::vector<float> xyz(vertices * 3);
            for (size_t v = 0; v < vertices; ++v) {
                const uint32_t point = primitive.vertexPoint[v];
                const auto &p = mesh_.points[point];
                for (int a = 0; a < 3; ++a) {
                    xyz[3 * v + a] = float(a == 2 && convert_ ? OtherHandedZ(p[a]) : p[a]);
                    if (!std::isfinite(xyz[3 * v + a])) {
                        problem = MeshProblem("point " + std::to_string(point) +
                                              " has a coordinate that is not a finite 32-bit float, which glTF "
                                              "cannot hold");
                        return false;
                    }
                }
            }
            Json attributes = Json::object();
            const size_t position = Accessor(View(xyz.data(), xyz.size() * 4, kArrayBuffer), kFloat, vertices, "VEC3");
            Json min = Json::array(), max = Json::array();
            for (int a = 0; a < 3; ++a) {
                float low = xyz[size_t(a)], high = low;
                for (size_t v = 1; v < vertices; ++v) {
                    low = std::min(low, xyz[3 * v + a]);
                    high = std::max(high, xyz[3 * v + a]);
                }
                min.push_back(low);
                max.push_back(high);
            }
            accessors_[position]["min"] = std::move(min);
            accessors_[position]["max"] = std::move(max);
            attributes["POSITION"] = position;
            const size_t m = maps_.size();
            std::vector<float> uv(vertices * 2);
            for (size_t s = 0; s < m; ++s) {
                for (size_t v = 0; v < vertices; ++v) {
                    const UV value = primitive.values[v * m + s];
                    uv[2 * v] = value.u;
                    uv[2 * v + 1] = float(1.0 - double(value.v)); // glTF's V runs down
                }
                attributes["TEXCOORD_" + std::to_string(s)] = Accessor(View(uv.data(), uv.size() * 4, kArrayBuffer),
                                                                       kFloat, vertices, "VEC2");
            }
            size_t indices;
            if (vertices < 0xFFFF) { // the largest value of each type is not an index
                std::vector<uint16_t> narrow(primitive.indices.begin(), primitive.indices.end());
                indices = Accessor(View(narrow.data(), narrow.size() * 2, kElementArrayBuffer), kUnsignedShort,
                                   narrow.size(), "SCALAR");
            } else
                indices = Accessor(View(primitive.indices.data(), primitive.indices.size() * 4, kElementArrayBuffer),
                                   kUnsignedInt, primitive.indices.size(), "SCALAR");
            Json item = {{"attributes", std::move(attributes)}, {"indices", indices}};
            if (primitive.material >= 0) item["material"] = primitive.material;
            primitives.push_back(std::move(item));
        }
        Json mesh = Json::object(), node = Json::object();
        if (!part.name.empty()) mesh["name"] = node["name"] = part.name;
        mesh["primitives"] = std::move(primitives);
        node["mesh"] = meshes.size();
        meshes.push_back(std::move(mesh));
        nodes.push_back(std::move(node));
    }
    if (!meshes.empty()) {
        doc["scene"] = 0;
        Json list = Json::array();
        for (size_t n = 0; n < nodes.size(); ++n) list.push_back(n);
        doc["scenes"] = Json::array({{{"nodes", std::move(list)}}});
        doc["nodes"] = std::move(nodes);
        doc["meshes"] = std::move(meshes);
        if (!materials_.empty()) {
            doc["materials"] = Json::array();
            for (const std::string &name : materials_) doc["materials"].push_back({{"name", name}});
        }
        doc["accessors"] = std::move(accessors_);
        doc["bufferViews"] = std::move(views_);
        doc["buffers"] = Json::array({{{"byteLength", bin_.size()}}});
    }
    // Names that are not UTF-8 (LWO2 strings may be any bytes) get U+FFFD where they are not.
    constexpr auto kReplace = nlohmann::detail::error_handler_t::replace;
    if (binary) {
        std::string text = doc.dump(-1, ' ', false, kReplace);
        while (text.size() % 4) text += ' ';
        while (bin_.size() % 4) bin_.push_back(0); // the chunk's padding; a data URI holds the buffer alone
        const uint64_t total = 12 + 8 + uint64_t(text.size()) + (bin_.empty() ? 0 : 8 + uint64_t(bin_.size()));
        if (total > 0xFFFFFFFFu) {
            problem = MeshProblem("the file would exceed the 4 GB a GLB file can hold; write it as .gltf");
            return false;
        }
        std::vector<uint8_t> header;
        PutLe32(header, 0x46546C67); // glTF
        PutLe32(header, 2);
        PutLe32(header, uint32_t(total));
        PutLe32(header, uint32_t(text.size()));
        PutLe32(header, 0x4E4F534A); // JSON
        out.Expect(total);
        out.Put(header);
        out.Put(text);
        if (!bin_.empty()) {
            header.clear();
            PutLe32(header, uint32_t(bin_.size()));
            PutLe32(header, 0x004E4942); // BIN
            out.Put(header);
            out.Put(bin_);
        }
        return true;
    }
    // The buffer's data URI is put in pieces: the text is made around a mark put in its place,
    // the last string of the text since "buffers" comes last.
    const std::string mark = "data:application/octet-stream;base64,";
    if (!bin_.empty()) doc["buffers"][0]["uri"] = mark;
    std::string text = doc.dump(1, ' ', false, kReplace) + "\n";
    const size_t cut = bin_.empty() ? text.size() : text.rfind(mark) + mark.size();
    out.Expect(text.size() + bin_.size() / 3 * 4 + 4);
    out.Put(std::string_view(text).substr(0, cut));
    constexpr size_t kPiece = size_t(3) << 14;
    std::vector<uint8_t> piece;
    for (size_t at = 0; at < bin_.size(); at += kPiece) {
        piece.assign(bin_.begin() + long(at), bin_.begin() + long(std::min(bin_.size(), at + kPiece)));
        out.Put(EncodeBase64(piece));
    }
    out.Put(std::string_view(text).substr(cut));
    return true;
}

std::string Count(uint64_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

bool WriteGltfFresh(const hostsim::Mesh &mesh, bool binary, ByteSink &out, Problem &problem, Handedness handedness,
                    std::vector<std::string> *notes) {
    Builder builder(mesh, handedness);
    if (!builder.Build(problem) || !builder.Write(binary, out, problem)) return false;
    if (!notes) return true;
    const LeftOut &left = builder.Left();
    auto note = [&](uint64_t n, const char *one, const char *many, const char *what) {
        if (n) notes->push_back("left out of the glTF file: " + Count(n, one, many) + what);
    };
    note(left.small, "polygon", "polygons", " of fewer than 3 corners (points, lines)");
    note(left.notFaces, "polygon", "polygons", " of another type than faces and patches");
    note(left.degenerate, "triangle", "triangles", " with a point twice");
    note(left.emptyParts, "layer", "layers", " without faces");
    note(left.unusedPoints, "point", "points", " that no face uses");
    return true;
}

bool WriteGltfFresh(const hostsim::Mesh &mesh, bool binary, std::vector<uint8_t> &out, Problem &problem,
                    Handedness handedness, std::vector<std::string> *notes) {
    out.clear();
    VectorSink sink(out);
    return WriteGltfFresh(mesh, binary, sink, problem, handedness, notes);
}

} // namespace meshio
