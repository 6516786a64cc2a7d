// Writing OBJ anew (obj_write_over.cpp writes over the source).
#include "meshio/obj.h"

#include "meshio/obj_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

namespace meshio {
namespace {

using hostsim::UV;
using obj::Token;

Problem MeshProblem(const std::string &message) { return Problem{"", "", message}; }

constexpr size_t kTextBlock = size_t(64) << 10;

template <typename Number> std::string NumberText(Number value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

struct UVLess {
    bool operator()(const UV &a, const UV &b) const { return a.u < b.u || (a.u == b.u && a.v < b.v); }
};

std::optional<UV> CornerValue(const hostsim::UVMap *map, uint32_t polygon, uint32_t point) {
    if (!map) return std::nullopt;
    auto it = map->corners.find({polygon, point});
    if (it != map->corners.end()) return it->second;
    return map->points.Get(point);
}

// A name line ("g", "o", "usemtl"). A name may end in a backslash ("g \#" reads as the group
// "\"), and a line that ends in one continues on the next: the face after it would be read
// as part of the name and lost. A comment after it keeps the line to itself.
std::string NameLine(const char *keyword, const std::string &names) {
    std::string line = std::string(keyword) + " " + names;
    if (line.back() == '\\') line += " #";
    return line + "\n";
}

// The names a "g" or "o" line gives each polygon in turn: the groups of one kind holding it, in
// the mesh's order of groups, joined by spaces. The names change only where a run begins or ends,
// so the line is made (and compared with the last one written) only there: a face costs the same
// however many groups it is in.
class NameLines {
public:
    // `none`: no line at all (the objects of a mesh whose layers give the o lines).
    NameLines(const hostsim::Mesh &mesh, bool objects, size_t polygons, bool none = false) : mesh_(mesh) {
        for (size_t g = 0; !none && g < mesh.groups.size(); ++g) {
            if ((mesh.groups[g].kind == "object") != objects) continue;
            for (const hostsim::PolygonRun &run : mesh.groups[g].runs) {
                const size_t end = std::min<size_t>(run.end, polygons);
                if (run.first >= end) continue;
                events_.push_back({run.first, g, true});
                events_.push_back({end, g, false});
            }
        }
        std::sort(events_.begin(), events_.end(), [](const Event &a, const Event &b) { return a.polygon < b.polygon; });
    }

    // The line from this polygon on where a run begins or ends at it, else null. Polygons are
    // asked for in increasing order.
    const std::string *ChangedAt(size_t polygon) {
        bool changed = false;
        for (; next_ < events_.size() && events_[next_].polygon <= polygon; ++next_, changed = true) {
            const Event &event = events_[next_];
            if (event.begins)
                ++active_[event.group];
            else if (--active_[event.group] == 0)
                active_.erase(event.group);
        }
        if (!changed) return nullptr;
        line_.clear();
        for (const auto &[group, count] : active_) {
            if (!line_.empty()) line_ += ' ';
            line_ += mesh_.groups[group].name;
        }
        return &line_;
    }

private:
    struct Event {
        size_t polygon;
        size_t group;
        bool begins;
    };
    const hostsim::Mesh &mesh_;
    std::vector<Event> events_;
    size_t next_ = 0;
    std::map<size_t, size_t> active_; // group -> runs holding the polygon
    std::string line_;
};

// The o lines a mesh of layers gets: one where each layer with polygons begins. A lone
// unnamed layer is the whole file and gets none.
class LayerObjects {
public:
    explicit LayerObjects(const hostsim::Mesh &mesh) {
        if (mesh.layers.empty() || (mesh.layers.size() == 1 && mesh.layers[0].name.empty())) return;
        for (const hostsim::Layer &layer : mesh.layers)
            if (layer.polygonCount)
                starts_.push_back({layer.firstPolygon,
                                   layer.name.empty() ? "Layer " + std::to_string(layer.number + 1) : layer.name});
    }
    bool Used() const { return !starts_.empty(); }
    // The name of the layer that begins at this polygon, else null. Polygons are asked for in
    // increasing order.
    const std::string *StartsAt(size_t polygon) {
        if (next_ >= starts_.size() || starts_[next_].first != polygon) return nullptr;
        return &starts_[next_++].second;
    }

private:
    std::vector<std::pair<size_t, std::string>> starts_;
    size_t next_ = 0;
};

} // namespace

bool CheckObjValues(const hostsim::UVMap *map, Problem &problem) {
    if (!map) return true;
    bool finite = true;
    map->points.ForEach([&](uint32_t p, const UV &value) {
        if (finite && (!std::isfinite(value.u) || !std::isfinite(value.v))) {
            problem = MeshProblem("map \"" + map->name + "\" gives point " + std::to_string(p) + " a non-finite value");
            finite = false;
        }
    });
    if (!finite) return false;
    for (const auto &[key, value] : map->corners)
        if (!std::isfinite(value.u) || !std::isfinite(value.v)) {
            problem = MeshProblem("map \"" + map->name + "\" gives point " + std::to_string(key.second) +
                                  " in polygon " + std::to_string(key.first) + " a non-finite value");
            return false;
        }
    return true;
}

const hostsim::UVMap *ObjMapOf(const hostsim::Mesh &mesh) {
    if (mesh.currentMap)
        if (const hostsim::UVMap *map = mesh.FindMap(*mesh.currentMap)) return map;
    if (const hostsim::UVMap *map = mesh.FindMap(kObjMapName)) return map;
    return mesh.maps.empty() ? nullptr : &mesh.maps.front();
}

bool WriteObjFresh(const hostsim::Mesh &mesh, ByteSink &out, Problem &problem, Handedness handedness) {
    const hostsim::UVMap *map = ObjMapOf(mesh);
    if (!CheckObjValues(map, problem)) return false;
    if (!mesh.polygonSurfaces.empty() && mesh.polygonSurfaces.size() != mesh.polygons.size()) {
        problem = MeshProblem("the mesh has surfaces for some polygons only");
        return false;
    }
    // The lines are made in a block of text that goes to the sink whenever it has grown large.
    std::string text;
    auto handOver = [&](size_t atLeast) {
        if (text.size() < atLeast) return;
        out.Put(text);
        text.clear();
    };
    for (size_t p = 0; p < mesh.points.size(); ++p) {
        handOver(kTextBlock);
        const auto &position = mesh.points[p];
        if (!std::isfinite(position[0]) || !std::isfinite(position[1]) || !std::isfinite(position[2])) {
            problem = MeshProblem("point " + std::to_string(p) + " has a non-finite coordinate");
            return false;
        }
        const double z = handedness == Handedness::kConvert ? OtherHandedZ(position[2]) : position[2];
        text += "v " + NumberText(position[0]) + " " + NumberText(position[1]) + " " + NumberText(z) + "\n";
    }
    std::map<UV, size_t, UVLess> vtOfValue;
    std::vector<std::vector<int64_t>> cornerVt(mesh.polygons.size());
    for (size_t f = 0; f < mesh.polygons.size(); ++f) {
        handOver(kTextBlock);
        if (mesh.polygons[f].empty()) {
            problem = MeshProblem("polygon " + std::to_string(f) + " has no points");
            return false;
        }
        for (uint32_t point : mesh.polygons[f]) {
            if (point >= mesh.points.size()) {
                problem = MeshProblem("polygon " + std::to_string(f) + " names point " + std::to_string(point) +
                                      ", past the mesh's points");
                return false;
            }
            std::optional<UV> value = CornerValue(map, uint32_t(f), point);
            if (!value) {
                cornerVt[f].push_back(-1);
                continue;
            }
            auto [it, fresh] = vtOfValue.try_emplace(*value, vtOfValue.size());
            if (fresh) text += "vt " + NumberText(value->u) + " " + NumberText(value->v) + "\n";
            cornerVt[f].push_back(int64_t(it->second));
        }
    }

    // g for groups and parts, o for objects (or layers), usemtl for surfaces, written where
    // they change.
    LayerObjects layerObjects(mesh);
    NameLines groupLines(mesh, false, mesh.polygons.size());
    NameLines objectLines(mesh, true, mesh.polygons.size(), layerObjects.Used());
    std::optional<std::string> group, object;
    std::optional<uint32_t> surface; // by its index among the mesh's surface names, each distinct
    for (size_t f = 0; f < mesh.polygons.size(); ++f) {
        handOver(kTextBlock);
        // Readers may begin an object with no group or material: after a layer's o line both
        // are given again.
        bool again = false;
        if (const std::string *name = layerObjects.StartsAt(f)) {
            text += NameLine("o", *name);
            again = true;
        }
        if (const std::string *line = objectLines.ChangedAt(f)) {
            if (object != *line && !(line->empty() && !object)) text += NameLine("o", *line);
            object = *line;
        }
        bool groupChanged = false;
        if (const std::string *line = groupLines.ChangedAt(f)) {
            groupChanged = group != *line && !(line->empty() && !group);
            group = *line;
        }
        if (groupChanged || (again && group && !group->empty())) text += NameLine("g", *group);
        if (!mesh.polygonSurfaces.empty()) {
            const uint32_t index = mesh.polygonSurfaces.IndexOf(f);
            const std::string &name = mesh.polygonSurfaces.Name(index);
            const bool changed = surface != index && !(name.empty() && !surface);
            if (changed || (again && !name.empty())) {
                text += NameLine("usemtl", name);
                surface = index;
            }
        }
        text += "f";
        const size_t corners = mesh.polygons[f].size();
        for (size_t i = 0; i < corners; ++i) {
            const size_t c = handedness == Handedness::kConvert ? corners - 1 - i : i;
            text += ' ';
            text += std::to_string(mesh.polygons[f][c] + 1);
            if (cornerVt[f][c] >= 0) {
                text += '/';
                text += std::to_string(cornerVt[f][c] + 1);
            }
        }
        text += "\n";
    }
    handOver(0);
    return true;
}

bool WriteObjFresh(const hostsim::Mesh &mesh, std::vector<uint8_t> &out, Problem &problem, Handedness handedness) {
    out.clear();
    VectorSink sink(out);
    return WriteObjFresh(mesh, sink, problem, handedness);
}

} // namespace meshio
