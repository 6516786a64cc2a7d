#include "batch_selection.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace orbhost {
namespace {

bool ParseUnsigned(const std::string &text, uint64_t &value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string> Split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    size_t begin = 0;
    for (size_t at; (at = text.find(separator, begin)) != std::string::npos; begin = at + 1)
        parts.push_back(text.substr(begin, at - begin));
    parts.push_back(text.substr(begin));
    return parts;
}

void AddOnce(std::vector<uint32_t> &list, std::set<uint32_t> &seen, uint32_t value) {
    if (seen.insert(value).second) list.push_back(value);
}

std::optional<hostsim::UV> CornerValue(const hostsim::UVMap &map, uint32_t polygon, uint32_t point) {
    auto it = map.corners.find({polygon, point});
    if (it != map.corners.end()) return it->second;
    return map.points.Get(point);
}

} // namespace

std::optional<std::string> ParseIndexList(const std::string &text, size_t count,
                                          std::vector<uint32_t> &out) {
    out.clear();
    if (text == "all") {
        for (size_t i = 0; i < count; ++i) out.push_back(uint32_t(i));
        return std::nullopt;
    }
    const std::string expected = "expected indices and ranges such as 4,9,2 or 0-11, or all";
    for (const std::string &item : Split(text, ',')) {
        const size_t dash = item.find('-');
        uint64_t first = 0, last = 0;
        if (dash == std::string::npos) {
            if (!ParseUnsigned(item, first)) return expected + ", found \"" + item + "\"";
            last = first;
        } else if (!ParseUnsigned(item.substr(0, dash), first) || !ParseUnsigned(item.substr(dash + 1), last)) {
            return expected + ", found \"" + item + "\"";
        }
        for (uint64_t index : {first, last})
            if (index >= count)
                return "index " + std::to_string(index) + " is past the " + std::to_string(count) +
                       " there are";
        if (first <= last)
            for (uint64_t i = first; i <= last; ++i) out.push_back(uint32_t(i));
        else
            for (uint64_t i = first + 1; i-- > last;) out.push_back(uint32_t(i));
    }
    return std::nullopt;
}

std::optional<std::string> ApplySelection(hostsim::Mesh &mesh, const SelectionRequest &request) {
    hostsim::Mesh chosen = mesh;

    // Foreground layers first: what lies in the background cannot be selected.
    chosen.backgroundPoints.clear();
    chosen.backgroundPolygons.clear();
    if (request.layers && *request.layers != "all") {
        std::set<uint32_t> wanted;
        for (const std::string &item : Split(*request.layers, ',')) {
            uint64_t number = 0;
            if (!ParseUnsigned(item, number) || number < 1 || number > 0x10000)
                return "--layer: expected layer numbers from 1 (as Modeler shows them), or all; found \"" + item + "\"";
            const bool known = std::any_of(mesh.layers.begin(), mesh.layers.end(),
                                           [&](const hostsim::Layer &l) { return l.number + 1u == number; });
            if (!known && !(mesh.layers.empty() && number == 1))
                return "--layer: the mesh has no layer " + item;
            wanted.insert(uint32_t(number));
        }
        for (const hostsim::Layer &layer : mesh.layers) {
            if (wanted.count(layer.number + 1u)) continue;
            for (uint32_t i = 0; i < layer.pointCount; ++i) chosen.backgroundPoints.push_back(layer.firstPoint + i);
            for (uint32_t i = 0; i < layer.polygonCount; ++i) chosen.backgroundPolygons.push_back(layer.firstPolygon + i);
        }
    }
    const std::set<uint32_t> backPoints(chosen.backgroundPoints.begin(), chosen.backgroundPoints.end());
    const std::set<uint32_t> backPolygons(chosen.backgroundPolygons.begin(), chosen.backgroundPolygons.end());

    std::vector<uint32_t> points, polygons;
    std::set<uint32_t> seenPoints, seenPolygons;
    for (const std::string &list : request.points) {
        std::vector<uint32_t> indices;
        if (auto error = ParseIndexList(list, mesh.points.size(), indices)) return "--points: " + *error;
        for (uint32_t p : indices) {
            if (backPoints.count(p)) {
                if (list == "all") continue;
                return "--points: point " + std::to_string(p) + " lies in a background layer";
            }
            AddOnce(points, seenPoints, p);
        }
    }
    for (const std::string &list : request.polygons) {
        std::vector<uint32_t> indices;
        if (auto error = ParseIndexList(list, mesh.polygons.size(), indices)) return "--polygons: " + *error;
        for (uint32_t f : indices) {
            if (backPolygons.count(f)) {
                if (list == "all") continue;
                return "--polygons: polygon " + std::to_string(f) + " lies in a background layer";
            }
            AddOnce(polygons, seenPolygons, f);
        }
    }

    // Groups and surfaces select their foreground polygons and those polygons' points.
    for (const std::string &name : request.groups) {
        std::vector<uint32_t> members;
        for (size_t f = 0; f < mesh.polygonSurfaces.size(); ++f)
            if (mesh.polygonSurfaces[f] == name) members.push_back(uint32_t(f));
        for (const hostsim::PolygonGroup &group : mesh.groups)
            if (group.name == name)
                for (const hostsim::PolygonRun &run : group.runs)
                    for (size_t f = run.first; f < std::min<size_t>(run.end, mesh.polygons.size()); ++f)
                        members.push_back(uint32_t(f));
        if (members.empty()) return "--group: no surface, group or part is named \"" + name + "\"";
        std::sort(members.begin(), members.end());
        members.erase(std::unique(members.begin(), members.end()), members.end());
        std::vector<uint32_t> memberPoints;
        for (uint32_t f : members) {
            if (backPolygons.count(f)) continue;
            AddOnce(polygons, seenPolygons, f);
            memberPoints.insert(memberPoints.end(), mesh.polygons[f].begin(), mesh.polygons[f].end());
        }
        std::sort(memberPoints.begin(), memberPoints.end());
        for (uint32_t p : memberPoints) AddOnce(points, seenPoints, p);
    }

    // A UV box selects the points whose shared value lies in it and the polygons whose every
    // corner does, in index order.
    if (request.uvBox) {
        const std::string expected = "--uv-box: expected U0,V0,U1,V1";
        std::vector<std::string> parts = Split(*request.uvBox, ',');
        double box[4];
        if (parts.size() != 4) return expected;
        for (int i = 0; i < 4; ++i) {
            auto [end, error] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), box[i]);
            if (parts[i].empty() || error != std::errc() || end != parts[i].data() + parts[i].size() || !std::isfinite(box[i]))
                return expected + ", found \"" + parts[i] + "\"";
        }
        const hostsim::UVMap *map = mesh.currentMap ? mesh.FindMap(*mesh.currentMap) : nullptr;
        if (!map) return "--uv-box: the mesh has no current texture map";
        auto inside = [&](const std::optional<hostsim::UV> &uv) {
            return uv && std::min(box[0], box[2]) <= uv->u && uv->u <= std::max(box[0], box[2]) &&
                   std::min(box[1], box[3]) <= uv->v && uv->v <= std::max(box[1], box[3]);
        };
        map->points.ForEach([&](uint32_t p, const hostsim::UV &uv) {
            if (!backPoints.count(p) && inside(uv)) AddOnce(points, seenPoints, p);
        });
        for (uint32_t f = 0; f < mesh.polygons.size(); ++f) {
            if (backPolygons.count(f) || mesh.polygons[f].empty()) continue;
            bool all = true;
            for (uint32_t p : mesh.polygons[f]) all = all && inside(CornerValue(*map, f, p));
            if (all) AddOnce(polygons, seenPolygons, f);
        }
    }

    chosen.selectedPoints = std::move(points);
    chosen.selectedPolygons = std::move(polygons);
    mesh = std::move(chosen);
    return std::nullopt;
}

std::optional<std::string> NothingToWorkOn(const hostsim::Mesh &mesh, const std::string &server, bool tool,
                                           const SelectionRequest &request) {
    if (tool) {
        std::set<uint32_t> skipped(mesh.backgroundPolygons.begin(), mesh.backgroundPolygons.end());
        skipped.insert(mesh.deletedPolygons.begin(), mesh.deletedPolygons.end());
        for (uint32_t f = 0; f < mesh.polygons.size(); ++f)
            if (!skipped.count(f)) return std::nullopt;
        return server + " works on every polygon of the foreground layers, and " +
               (mesh.polygons.empty() ? std::string("the mesh has none")
                                      : "--layer " + request.layers.value_or("all") + " leaves none");
    }
    const bool polygons = server == "UV_Sym_Pol";
    if (!(polygons ? mesh.selectedPolygons : mesh.selectedPoints).empty()) return std::nullopt;
    const std::string what = polygons ? "polygon" : "point";
    return server + " works on the selected " + what + "s and no " + what + " is selected: give --" + what +
           "s with indices, ranges or all (or --group, --uv-box)";
}

} // namespace orbhost
