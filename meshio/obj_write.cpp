// Writing OBJ over the file a mesh was read from, or anew.
//
// Over the source, each corner's value is compared with the one it had when read; unchanged
// corners keep their text. A vt line takes a new value when every corner naming it changed (the
// value most of them want); a changed corner whose vt does not hold its value is pointed at one
// that does (reusing one, or a new vt line appended after the file's last vt line, so that no
// existing index moves). Faces below those new lines that count
// their vt indices backwards are adjusted to name the same coordinates.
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

bool CheckValues(const hostsim::UVMap *map, Problem &problem) {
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

// Text with some tokens replaced, replacements in token order.
std::string ReplaceTokens(const std::string &text, const std::vector<std::pair<Token, std::string>> &edits) {
    std::string out;
    size_t at = 0;
    for (const auto &[token, replacement] : edits) {
        out.append(text, at, token.begin - at);
        out += replacement;
        at = token.end;
    }
    out.append(text, at, std::string::npos);
    return out;
}

void Append(std::vector<uint8_t> &out, const std::string &text) { out.insert(out.end(), text.begin(), text.end()); }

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

const hostsim::UVMap *ObjMapOf(const hostsim::Mesh &mesh) {
    if (mesh.currentMap)
        if (const hostsim::UVMap *map = mesh.FindMap(*mesh.currentMap)) return map;
    if (const hostsim::UVMap *map = mesh.FindMap(kObjMapName)) return map;
    return mesh.maps.empty() ? nullptr : &mesh.maps.front();
}

bool WriteObjOverSource(const ObjSource &source, const hostsim::Mesh &mesh, std::vector<uint8_t> &out,
                        Problem &problem) {
    if (mesh.points != source.points || mesh.polygons != source.polygons) {
        problem = MeshProblem("the mesh's points or polygons differ from the file's: only UV "
                              "values can be written back over it");
        return false;
    }
    const hostsim::UVMap *map = ObjMapOf(mesh);
    if (!CheckValues(map, problem)) return false;
    const size_t vtCount = source.vtValues.size();

    // A corner is written anew only when what it shows differs from what it showed when read.
    const hostsim::UVMap *read = source.hasMap ? &source.map : nullptr;
    struct Corner {
        std::optional<UV> value;
        bool changed = false;
    };
    std::vector<std::vector<Corner>> corners(mesh.polygons.size());
    std::vector<bool> vtKept(vtCount, false);
    std::vector<std::vector<UV>> wanted(vtCount); // the changed corners' values, per vt
    for (size_t f = 0; f < mesh.polygons.size(); ++f)
        for (size_t c = 0; c < mesh.polygons[f].size(); ++c) {
            const uint32_t point = mesh.polygons[f][c];
            Corner corner{CornerValue(map, uint32_t(f), point), false};
            corner.changed = corner.value != CornerValue(read, uint32_t(f), point);
            corners[f].push_back(corner);
            const int64_t t = source.faceVt[f][c];
            if (t < 0) continue;
            if (!corner.changed)
                vtKept[size_t(t)] = true;
            else if (corner.value)
                wanted[size_t(t)].push_back(*corner.value);
        }
    // A vt takes a new value when every corner naming it changed; the value most of them want.
    std::vector<UV> vtFinal = source.vtValues;
    for (size_t t = 0; t < vtCount; ++t) {
        if (vtKept[t] || wanted[t].empty()) continue;
        std::vector<std::pair<UV, size_t>> counts;
        for (const UV &value : wanted[t]) {
            auto it = std::find_if(counts.begin(), counts.end(), [&](auto &e) { return e.first == value; });
            if (it == counts.end())
                counts.push_back({value, 1});
            else
                ++it->second;
        }
        const std::pair<UV, size_t> *best = &counts.front();
        for (const auto &entry : counts)
            if (entry.second > best->second) best = &entry;
        vtFinal[t] = best->first;
    }

    // Changed corners whose vt does not hold their value get one that does.
    std::map<UV, int64_t, UVLess> vtOfValue;
    for (size_t t = 0; t < vtCount; ++t) vtOfValue.try_emplace(vtFinal[t], int64_t(t));
    std::vector<UV> added;
    std::map<size_t, std::vector<std::pair<size_t, int64_t>>> faceEdits; // face -> (corner, new vt or -1)
    for (size_t f = 0; f < mesh.polygons.size(); ++f)
        for (size_t c = 0; c < mesh.polygons[f].size(); ++c) {
            const Corner &corner = corners[f][c];
            const int64_t t = source.faceVt[f][c];
            if (!corner.changed) continue;
            if (!corner.value) {
                if (t >= 0) faceEdits[f].push_back({c, -1});
                continue;
            }
            if (t >= 0 && vtFinal[size_t(t)] == *corner.value) continue;
            auto [it, fresh] = vtOfValue.try_emplace(*corner.value, int64_t(vtCount + added.size()));
            if (fresh) added.push_back(*corner.value);
            faceEdits[f].push_back({c, it->second});
        }

    // New vt lines follow the last vt line; without one they come before the first face.
    const bool afterVt = !source.vtLines.empty();
    const size_t anchor = afterVt ? source.vtLines.back()
                                  : (source.faceLines.empty() ? source.lines.size() : source.faceLines.front());
    std::vector<std::string> text(source.lines.size());
    std::vector<bool> rewritten(source.lines.size(), false);
    for (size_t t = 0; t < vtCount; ++t) {
        if (vtFinal[t] == source.vtValues[t]) continue;
        const size_t line = source.vtLines[t];
        const std::string joined = obj::Joined(source.lines[line].text);
        const std::vector<Token> tokens = obj::Tokens(joined);
        std::vector<std::pair<Token, std::string>> edits;
        if (!(vtFinal[t].u == source.vtValues[t].u)) edits.push_back({tokens[1], NumberText(vtFinal[t].u)});
        if (tokens.size() > 2) {
            if (!(vtFinal[t].v == source.vtValues[t].v)) edits.push_back({tokens[2], NumberText(vtFinal[t].v)});
        } else {
            edits.push_back({Token{tokens[1].end, tokens[1].end}, " " + NumberText(vtFinal[t].v)});
        }
        text[line] = ReplaceTokens(joined, edits);
        rewritten[line] = true;
    }
    for (size_t f = 0; f < mesh.polygons.size(); ++f) {
        const size_t line = source.faceLines[f];
        auto edits = faceEdits.find(f);
        const bool shifted = !added.empty() && afterVt && line > anchor;
        if (edits == faceEdits.end() && !shifted) continue;
        const std::string joined = obj::Joined(source.lines[line].text);
        const std::vector<Token> tokens = obj::Tokens(joined);
        std::vector<std::pair<Token, std::string>> tokenEdits;
        size_t next = 0;
        for (size_t c = 0; c + 1 < tokens.size(); ++c) {
            const Token token = tokens[c + 1];
            const std::string_view corner = std::string_view(joined).substr(token.begin, token.end - token.begin);
            const obj::CornerParts parts = obj::SplitCorner(corner);
            std::string texture(parts.texture);
            bool changed = false;
            if (edits != faceEdits.end() && next < edits->second.size() && edits->second[next].first == c) {
                const int64_t t = edits->second[next++].second;
                texture = t < 0 ? "" : std::to_string(t + 1);
                changed = true;
            } else if (shifted && !texture.empty() && texture[0] == '-') {
                int64_t raw = 0;
                obj::ParseNumber(parts.texture, raw);
                texture = std::to_string(raw - int64_t(added.size()));
                changed = true;
            }
            if (!changed) continue;
            std::string replacement(parts.point);
            if (!parts.normal.empty() || parts.slashes == 2)
                replacement += "/" + texture + "/" + std::string(parts.normal);
            else if (!texture.empty())
                replacement += "/" + texture;
            tokenEdits.push_back({token, replacement});
        }
        if (tokenEdits.empty()) continue;
        text[line] = ReplaceTokens(joined, tokenEdits);
        rewritten[line] = true;
    }

    std::string newLines;
    const std::string ending = anchor < source.lines.size() && !source.lines[anchor].ending.empty()
                                   ? source.lines[anchor].ending
                                   : "\n";
    for (const UV &value : added) newLines += "vt " + NumberText(value.u) + " " + NumberText(value.v) + ending;

    out.clear();
    for (size_t i = 0; i < source.lines.size(); ++i) {
        if (!afterVt && i == anchor) Append(out, newLines);
        Append(out, rewritten[i] ? text[i] : source.lines[i].text);
        std::string lineEnding = source.lines[i].ending;
        if (afterVt && i == anchor && !newLines.empty() && lineEnding.empty()) lineEnding = ending;
        Append(out, lineEnding);
        if (afterVt && i == anchor) Append(out, newLines);
    }
    if (!afterVt && anchor >= source.lines.size()) {
        if (!source.lines.empty() && source.lines.back().ending.empty() && !newLines.empty()) Append(out, "\n");
        Append(out, newLines);
    }
    return true;
}

bool WriteObjFresh(const hostsim::Mesh &mesh, std::vector<uint8_t> &out, Problem &problem, Handedness handedness) {
    const hostsim::UVMap *map = ObjMapOf(mesh);
    if (!CheckValues(map, problem)) return false;
    if (!mesh.polygonSurfaces.empty() && mesh.polygonSurfaces.size() != mesh.polygons.size()) {
        problem = MeshProblem("the mesh has surfaces for some polygons only");
        return false;
    }
    std::string text;
    for (size_t p = 0; p < mesh.points.size(); ++p) {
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
    std::optional<std::string> group, object, surface;
    for (size_t f = 0; f < mesh.polygons.size(); ++f) {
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
            const std::string &name = mesh.polygonSurfaces[f];
            const bool changed = surface != name && !(name.empty() && !surface);
            if (changed || (again && !name.empty())) {
                text += NameLine("usemtl", name);
                surface = name;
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
    out.assign(text.begin(), text.end());
    return true;
}

} // namespace meshio
