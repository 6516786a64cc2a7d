/*
 * Turns the text of a selection request into point and polygon lists and stores them in a mesh, or
 * returns the words of a refusal. ApplySelection resolves the layers first, because the later
 * steps ask which elements are in the background; it then takes index lists, groups and the UV box
 * in turn, all adding to one Chosen. SelectionTextRefusal runs the same item parsers with no mesh
 * at hand, so a text error reads the same from either. NothingToWorkOn reads the lists stored in
 * the mesh, so it belongs after ApplySelection. Throughout, an empty optional means success and a
 * string is the refusal.
 */
#include "batch_selection.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace orbhost {
namespace {

// Accepts digits alone: from_chars takes no sign or leading space for an unsigned type, and the
// test on `end` turns down a tail as in "12x". A number too large for 64 bits fails through
// `error`. Use `value` only after true, since "12x" has already stored 12 in it.
bool ParseUnsigned(const std::string &text, uint64_t &value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Keeps empty parts: "4,,9" gives "4", "" and "9", a trailing comma adds an empty last part, and
// an empty text gives one empty part. The result therefore has at least one element, and the item
// parsers refuse the empty ones instead of passing over them.
std::vector<std::string> Split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    size_t begin = 0;
    for (size_t at; (at = text.find(separator, begin)) != std::string::npos; begin = at + 1)
        parts.push_back(text.substr(begin, at - begin));
    parts.push_back(text.substr(begin));
    return parts;
}

// A set of point or polygon indices as one flag per index: a selection of every element of a
// large mesh costs a bit per element, not a tree node.
class IndexSet {
public:
    explicit IndexSet(size_t count = 0) : flags_(count, false) {}
    // An index past the flags is simply absent, so callers need no range check of their own.
    bool Has(uint32_t i) const { return i < flags_.size() && flags_[i]; }
    // False when it was there already.
    bool Insert(uint32_t i) {
        if (Has(i)) return false;
        // Grows on demand, which lets a set start with no size. The index is widened before the 1
        // is added, so that the largest uint32_t does not wrap to a size of 0.
        if (i >= flags_.size()) flags_.resize(size_t(i) + 1, false);
        flags_[i] = true;
        return true;
    }

private:
    std::vector<bool> flags_;
};

// List and set must change together: the list holds the order, the set answers quickly whether a
// value is in it. A repeated value keeps its first place, so 4,9,4 ends as 4,9.
void AddOnce(std::vector<uint32_t> &list, IndexSet &seen, uint32_t value) {
    if (seen.Insert(value)) list.push_back(value);
}

// A value set for this corner of the polygon goes before the one the point shares among its
// polygons. With neither, the result is empty, which the UV box counts as outside.
std::optional<hostsim::UV> CornerValue(const hostsim::UVMap &map, uint32_t polygon, uint32_t point) {
    auto it = map.corners.find({polygon, point});
    if (it != map.corners.end()) return it->second;
    return map.points.Get(point);
}

// The selection being made: points and polygons in the order they were first chosen, each
// once, and what lies in the background, which cannot be chosen.
struct Chosen {
    // The sets are sized for the whole mesh but start empty. The two background sets have to be
    // filled before anything is chosen, as AddPoint and AddPolygon do not look at them; each
    // selecting step makes that check.
    Chosen(size_t points, size_t polygons)
        : seenPoints(points), seenPolygons(polygons), backPoints(points), backPolygons(polygons) {}
    std::vector<uint32_t> points, polygons;
    IndexSet seenPoints, seenPolygons;
    IndexSet backPoints, backPolygons;

    void AddPoint(uint32_t p) { AddOnce(points, seenPoints, p); }
    void AddPolygon(uint32_t f) { AddOnce(polygons, seenPolygons, f); }
};

// One item of --layer: a layer number as Modeler shows them.
std::optional<std::string> ParseLayerNumber(const std::string &item, uint64_t &number) {
    // Both ends are inclusive: 1 and 65536 pass, 0 and 65537 do not. The bound also lets
    // ChooseLayers narrow the number to 32 bits without loss.
    if (!ParseUnsigned(item, number) || number < 1 || number > 0x10000)
        return "--layer: expected layer numbers from 1 (as Modeler shows them), or all; found \"" + item + "\"";
    return std::nullopt;
}

// One item of an index list: an index or a range, FIRST-LAST.
std::optional<std::string> ParseIndexItem(const std::string &item, uint64_t &first, uint64_t &last) {
    // The text names no option, because it serves --points and --polygons alike; the callers put
    // the option in front.
    const std::string expected = "expected indices and ranges such as 4,9,2 or 0-11, or all";
    // The first dash splits the item. "-5" leaves an empty first half and "1-2-3" leaves "2-3" as
    // the second, so both are refused. A descending range such as 5-2 passes, and no upper limit
    // is tested here since the size of the mesh is not known.
    const size_t dash = item.find('-');
    if (dash == std::string::npos) {
        if (!ParseUnsigned(item, first)) return expected + ", found \"" + item + "\"";
        last = first;
    } else if (!ParseUnsigned(item.substr(0, dash), first) || !ParseUnsigned(item.substr(dash + 1), last)) {
        return expected + ", found \"" + item + "\"";
    }
    return std::nullopt;
}

// Foreground layers: every layer not named puts its points and polygons into the background.
std::optional<std::string> ChooseLayers(const hostsim::Mesh &mesh, const std::optional<std::string> &layers,
                                        std::vector<uint32_t> &backgroundPoints,
                                        std::vector<uint32_t> &backgroundPolygons) {
    // Both lists stay empty here, so no element is in the background. "all" counts only as the
    // whole text: in "1,all" it is an item like the others and fails to parse.
    if (!layers || *layers == "all") return std::nullopt;
    std::set<uint32_t> wanted;
    for (const std::string &item : Split(*layers, ',')) {
        uint64_t number = 0;
        if (auto error = ParseLayerNumber(item, number)) return error;
        const bool known = std::any_of(mesh.layers.begin(), mesh.layers.end(),
                                       [&](const hostsim::Layer &l) { return l.number + 1u == number; });
        // Layer numbers in the mesh count from 0 and those of the user from 1, hence the + 1u in
        // the comparisons. A mesh that lists no layers is treated as having just layer 1.
        if (!known && !(mesh.layers.empty() && number == 1)) return "--layer: the mesh has no layer " + item;
        wanted.insert(uint32_t(number));
    }
    // Each layer owns one contiguous run of points and one of polygons. With --layer 1, a layer
    // whose number is 1 (shown as 2), first point 8 and point count 4 puts points 8 to 11 into the
    // background.
    for (const hostsim::Layer &layer : mesh.layers) {
        if (wanted.count(layer.number + 1u)) continue;
        for (uint32_t i = 0; i < layer.pointCount; ++i) backgroundPoints.push_back(layer.firstPoint + i);
        for (uint32_t i = 0; i < layer.polygonCount; ++i) backgroundPolygons.push_back(layer.firstPolygon + i);
    }
    return std::nullopt;
}

// The lists of --points or --polygons: "all" passes over the background, a list that names
// an element there is refused.
std::optional<std::string> SelectIndices(const std::vector<std::string> &lists, size_t count, const char *what,
                                         const IndexSet &background, std::vector<uint32_t> &selected, IndexSet &seen) {
    std::vector<uint32_t> indices;
    for (const std::string &list : lists) {
        // ParseIndexList empties `indices` at each call, so one vector serves all the lists
        // without carrying indices over.
        if (auto error = ParseIndexList(list, count, indices)) return "--" + std::string(what) + "s: " + *error;
        for (uint32_t i : indices) {
            if (background.Has(i)) {
                // Only the literal word is lenient. In a mesh of 12 points, 0-11 names the same
                // points as "all" but is refused as soon as one of them is in the background.
                if (list == "all") continue;
                return "--" + std::string(what) + "s: " + what + " " + std::to_string(i) +
                       " lies in a background layer";
            }
            AddOnce(selected, seen, i);
        }
    }
    return std::nullopt;
}

// The polygons of the surfaces, groups and parts of that name, ascending, each once.
std::vector<uint32_t> GroupMembers(const hostsim::Mesh &mesh, const std::string &name) {
    std::vector<uint32_t> members;
    // Several sources can match one name, and all of them count. Runs are half-open and cut off at
    // the polygon count. If a surface gives 2 and 5, and a group of the same name has a run from 4
    // to 6, the list is 2,5,4,5 before sorting and 2,4,5 after.
    if (const std::optional<uint32_t> surface = mesh.polygonSurfaces.Find(name))
        for (size_t f = 0; f < mesh.polygonSurfaces.size(); ++f)
            if (mesh.polygonSurfaces.IndexOf(f) == *surface) members.push_back(uint32_t(f));
    for (const hostsim::PolygonGroup &group : mesh.groups)
        if (group.name == name)
            for (const hostsim::PolygonRun &run : group.runs)
                for (size_t f = run.first; f < std::min<size_t>(run.end, mesh.polygons.size()); ++f)
                    members.push_back(uint32_t(f));
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    return members;
}

// Groups and surfaces select their foreground polygons and those polygons' points.
std::optional<std::string> SelectGroups(const hostsim::Mesh &mesh, const std::vector<std::string> &groups,
                                        Chosen &chosen) {
    for (const std::string &name : groups) {
        const std::vector<uint32_t> members = GroupMembers(mesh, name);
        // This refuses a name that yields no polygon at all. A group that lies wholly in the
        // background passes and selects nothing, because its members are dropped one by one below.
        if (members.empty()) return "--group: no surface, group or part is named \"" + name + "\"";
        std::vector<uint32_t> memberPoints;
        for (uint32_t f : members) {
            if (chosen.backPolygons.Has(f)) continue;
            chosen.AddPolygon(f);
            memberPoints.insert(memberPoints.end(), mesh.polygons[f].begin(), mesh.polygons[f].end());
        }
        // Points go in by ascending index within one group, not in polygon order. Polygons (7,3,1)
        // and (3,1,8) add 1,3,7,8; a point chosen earlier keeps its earlier place.
        std::sort(memberPoints.begin(), memberPoints.end());
        for (uint32_t p : memberPoints) chosen.AddPoint(p);
    }
    return std::nullopt;
}

// "U0,V0,U1,V1": four finite numbers.
std::optional<std::string> ParseUVBox(const std::string &text, double box[4]) {
    const std::string expected = "--uv-box: expected U0,V0,U1,V1";
    std::vector<std::string> parts = Split(text, ',');
    if (parts.size() != 4) return expected;
    for (int i = 0; i < 4; ++i) {
        auto [end, error] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), box[i]);
        // from_chars reads "inf" and "nan" as numbers, so finiteness needs its own test. On a
        // refusal the box may be partly filled and must not be used.
        if (parts[i].empty() || error != std::errc() || end != parts[i].data() + parts[i].size() ||
            !std::isfinite(box[i]))
            return expected + ", found \"" + parts[i] + "\"";
    }
    return std::nullopt;
}

// A UV box selects the points whose shared value lies in it and the polygons whose every
// corner does, in index order.
std::optional<std::string> SelectInUVBox(const hostsim::Mesh &mesh, const std::string &text, Chosen &chosen) {
    double box[4];
    if (auto error = ParseUVBox(text, box)) return error;
    const hostsim::UVMap *map = mesh.currentMap ? mesh.FindMap(*mesh.currentMap) : nullptr;
    if (!map) return "--uv-box: the mesh has no current texture map";
    // Any two opposite corners describe the box, since min and max sort them: 1,1,0,0 equals
    // 0,0,1,1. Values exactly on an edge are inside.
    auto inside = [&](const std::optional<hostsim::UV> &uv) {
        return uv && std::min(box[0], box[2]) <= uv->u && uv->u <= std::max(box[0], box[2]) &&
               std::min(box[1], box[3]) <= uv->v && uv->v <= std::max(box[1], box[3]);
    };
    // Only shared values are visited, so a point that has nothing but corner values is not
    // selected here, though its polygon may still be.
    map->points.ForEach([&](uint32_t p, const hostsim::UV &uv) {
        if (!chosen.backPoints.Has(p) && inside(uv)) chosen.AddPoint(p);
    });
    for (uint32_t f = 0; f < mesh.polygons.size(); ++f) {
        // A polygon without points is skipped, because `all` would stay true with no corner to
        // test and select it.
        if (chosen.backPolygons.Has(f) || mesh.polygons[f].empty()) continue;
        bool all = true;
        for (uint32_t p : mesh.polygons[f]) all = all && inside(CornerValue(*map, f, p));
        if (all) chosen.AddPolygon(f);
    }
    return std::nullopt;
}

} // namespace

// Replaces what `out` held. "all" with a count of 0 gives an empty list and no refusal. After a
// refusal `out` may still hold the indices of earlier items, so it is of use only on success.
std::optional<std::string> ParseIndexList(const std::string &text, size_t count, std::vector<uint32_t> &out) {
    out.clear();
    if (text == "all") {
        for (size_t i = 0; i < count; ++i) out.push_back(uint32_t(i));
        return std::nullopt;
    }
    for (const std::string &item : Split(text, ',')) {
        uint64_t first = 0, last = 0;
        if (auto error = ParseIndexItem(item, first, last)) return error;
        // Both ends are tested before anything is added, so a huge range such as 0-99999999999 is
        // refused at once instead of filling memory first.
        for (uint64_t index : {first, last})
            if (index >= count)
                return "index " + std::to_string(index) + " is past the " + std::to_string(count) + " there are";
        // The falling loop compares before it decrements, which lets it reach 0 with an unsigned
        // counter. For 5-2 it starts at 6 and adds 5,4,3,2, then stops as 2 > 2 fails; for 2-0 it
        // adds 2,1,0.
        if (first <= last)
            for (uint64_t i = first; i <= last; ++i) out.push_back(uint32_t(i));
        else
            for (uint64_t i = first + 1; i-- > last;) out.push_back(uint32_t(i));
    }
    return std::nullopt;
}

// Checks in the order ApplySelection works: layers, points, polygons, box. Group names are left
// out, since whether a name is valid depends on the mesh, as do index limits and the existence of
// a layer.
std::optional<std::string> SelectionTextRefusal(const SelectionRequest &request) {
    if (request.layers && *request.layers != "all")
        for (const std::string &item : Split(*request.layers, ',')) {
            uint64_t number = 0;
            if (auto error = ParseLayerNumber(item, number)) return error;
        }
    using Lists = std::pair<const std::vector<std::string> *, const char *>;
    for (const auto &[lists, option] : {Lists{&request.points, "--points: "}, Lists{&request.polygons, "--polygons: "}})
        for (const std::string &list : *lists) {
            if (list == "all") continue;
            for (const std::string &item : Split(list, ',')) {
                uint64_t first = 0, last = 0;
                if (auto error = ParseIndexItem(item, first, last)) return option + *error;
            }
        }
    double box[4];
    if (request.uvBox)
        if (auto error = ParseUVBox(*request.uvBox, box)) return error;
    return std::nullopt;
}

std::optional<std::string> ApplySelection(hostsim::Mesh &mesh, const SelectionRequest &request) {
    // Foreground layers first: what lies in the background cannot be selected. The mesh
    // changes only once every step has passed.
    std::vector<uint32_t> backgroundPoints, backgroundPolygons;
    if (auto error = ChooseLayers(mesh, request.layers, backgroundPoints, backgroundPolygons)) return error;
    Chosen chosen(mesh.points.size(), mesh.polygons.size());
    for (uint32_t p : backgroundPoints) chosen.backPoints.Insert(p);
    for (uint32_t f : backgroundPolygons) chosen.backPolygons.Insert(f);

    // The order of these steps sets the order of the selection. If --points gives 9 and a group
    // then brings 3 and 9, the result is 9,3.
    if (auto error = SelectIndices(request.points, mesh.points.size(), "point", chosen.backPoints, chosen.points,
                                   chosen.seenPoints))
        return error;
    if (auto error = SelectIndices(request.polygons, mesh.polygons.size(), "polygon", chosen.backPolygons,
                                   chosen.polygons, chosen.seenPolygons))
        return error;
    if (auto error = SelectGroups(mesh, request.groups, chosen)) return error;
    if (request.uvBox)
        if (auto error = SelectInUVBox(mesh, *request.uvBox, chosen)) return error;

    // The new lists replace the old ones. A request with no options therefore clears an earlier
    // selection and background.
    mesh.backgroundPoints = std::move(backgroundPoints);
    mesh.backgroundPolygons = std::move(backgroundPolygons);
    mesh.selectedPoints = std::move(chosen.points);
    mesh.selectedPolygons = std::move(chosen.polygons);
    return std::nullopt;
}

std::optional<std::string> NothingToWorkOn(const hostsim::Mesh &mesh, const std::string &server, bool tool,
                                           const SelectionRequest &request) {
    if (tool) {
        // Deleted polygons count as absent along with background ones. A single polygon outside
        // both lists is enough to let the run go ahead.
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
