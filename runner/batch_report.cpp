/*
 * Turns what a run left behind into numbers and sentences: how many map values differ between two
 * meshes, the summary line of a run, and what each click of the tool hit. Values are compared in
 * two ways, by bits when changes are counted and by float equality when a handle's refs are. The
 * runner calls ChangedValues first and puts its list into the RunOutcome that SummaryLine words.
 * ReportClicks pairs the clicks asked for with the recorded actions and has CountRefs count the
 * values at each handle. Nothing here prints or writes a file; the callers get strings and records
 * back.
 */
#include "batch_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace orbhost {
namespace {

// Bits rather than ==, so that 0 turned into -0 counts as a change, while a NaN left alone does
// not.
bool SameBits(const hostsim::UV &a, const hostsim::UV &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A null `before` stands for a map that did not exist, so all its values count as new.
MapChanges Compare(const hostsim::UVMap *before, const hostsim::UVMap &after) {
    static const hostsim::UVMap kEmpty;
    const hostsim::UVMap &old = before ? *before : kEmpty;
    MapChanges changes{after.name};
    after.points.ForEach([&](uint32_t p, const hostsim::UV &value) {
        const hostsim::UV *was = old.points.Find(p);
        changes.shared += was == nullptr || !SameBits(*was, value);
    });
    // The pass above sees only points that still have a value; this one adds those that lost
    // theirs.
    old.points.ForEach([&](uint32_t p, const hostsim::UV &) { changes.shared += after.points.Find(p) == nullptr; });
    // Both walked in corner order side by side: a corner of one only, or of both with other bits.
    auto now = after.corners.begin(), was = old.corners.begin();
    const auto nowEnd = after.corners.end(), wasEnd = old.corners.end();
    // The smaller key is always the one the other side lacks, so only that side moves on. With
    // corners (0,1),(0,2) before and (0,2),(0,3) after, (0,1) counts as gone, (0,2) is compared by
    // its bits and (0,3) counts as new.
    while (now != nowEnd || was != wasEnd) {
        if (was == wasEnd || (now != nowEnd && now->first < was->first)) {
            ++changes.perPolygon;
            ++now;
        } else if (now == nowEnd || was->first < now->first) {
            ++changes.perPolygon;
            ++was;
        } else {
            changes.perPolygon += !SameBits(was->second, now->second);
            ++now;
            ++was;
        }
    }
    return changes;
}

std::string Values(const MapChanges &c) {
    const int n = c.shared + c.perPolygon;
    return std::to_string(n) + (n == 1 ? " value" : " values") + " in map \"" + c.map + "\" (" +
           std::to_string(c.shared) + " shared, " + std::to_string(c.perPolygon) + " per-polygon)";
}

// to_chars without a precision gives the fewest digits that read back as the same Number, so the
// type matters: 0.1f prints as 0.1, but widened to double first it would print as
// 0.10000000149011612.
template <typename Number> std::string Shortest(Number value) {
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("?");
}

// Three significant digits, for distances meant to be read and not typed back: 0.012345 becomes
// 0.0123.
std::string Rounded(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

} // namespace

// Goes by the maps of `after`, matched by name: a map without a changed value is left out, so an
// empty list means no change, and a map found only in `before` is not reported.
std::vector<MapChanges> ChangedValues(const hostsim::Mesh &before, const hostsim::Mesh &after) {
    std::vector<MapChanges> list;
    for (const hostsim::UVMap &map : after.maps) {
        MapChanges changes = Compare(before.FindMap(map.name), map);
        if (changes.shared + changes.perPolygon > 0) list.push_back(changes);
    }
    return list;
}

std::string SummaryLine(const RunOutcome &o) {
    std::string line = o.input + ": " + o.server;
    if (!o.kept) {
        line += " ended without a change" + o.found;
        // A step's line ends before any word on outputs, because RunSteps writes them once, after
        // the last step.
        if (o.step) return line;
        line += "; ";
        if (!o.picture.empty())
            return line + "picture written to " + o.picture + "; no mesh written (the run kept no edit)";
        return line + "nothing written";
    }
    if (o.changes.empty()) line += " changed no value";
    for (size_t i = 0; i < o.changes.size(); ++i) line += (i == 0 ? " changed " : " and ") + Values(o.changes[i]);
    line += o.found;
    if (o.step) return line;
    // Must come before the general state note, which would otherwise catch "unchanged" too; in
    // place, the path would only repeat the input's name.
    if (o.written && o.writtenState == "unchanged" && o.inPlace)
        line += "; not rewritten (the file already holds these bytes)";
    else if (o.written && !o.writtenState.empty())
        line += "; " + OutputStateNote(*o.written, o.writtenState);
    else if (o.written)
        line += o.inPlace ? "; written in place" : "; written to " + *o.written;
    else
        line += o.outputAsked ? "; nothing written" : "; nothing written (no -o or --in-place given)";
    if (!o.picture.empty())
        line += o.pictureState.empty() ? "; picture written to " + o.picture
                                       : "; picture " + OutputStateNote(o.picture, o.pictureState);
    return line;
}

std::string OutputStateNote(const std::string &path, const std::string &state) {
    if (state == "exists") return path + " exists; left as it is (--no-clobber)";
    return path + " already holds these bytes; not rewritten";
}

// `maps`, when given, replaces the mesh's own maps: after a tool run the mesh holds moved values,
// while the refs are wanted at the values as read. Polygons, points and the skip lists still come
// from `mesh`. Without a current map, or with one that is not found, both counts stay 0.
HandleRefs CountRefs(const hostsim::Mesh &mesh, hostsim::UV at, const std::vector<hostsim::UVMap> *maps) {
    HandleRefs refs;
    const hostsim::UVMap *map = nullptr;
    if (mesh.currentMap) {
        if (maps == nullptr)
            map = mesh.FindMap(*mesh.currentMap);
        else
            for (const hostsim::UVMap &m : *maps)
                if (m.name == *mesh.currentMap) map = &m;
    }
    if (map == nullptr) return refs;
    // Flags by index, not ordered sets: every polygon and point is asked once.
    auto skipped = [](size_t count, const std::vector<uint32_t> &a, const std::vector<uint32_t> &b) {
        // Grows the flags to cover the largest listed index, so the writes below stay in bounds:
        // with 4 points and a deleted point 6 there are 7 flags.
        for (const std::vector<uint32_t> *list : {&a, &b})
            for (uint32_t i : *list) count = std::max(count, size_t(i) + 1);
        std::vector<bool> skip(count, false);
        for (const std::vector<uint32_t> *list : {&a, &b})
            for (uint32_t i : *list) skip[i] = true;
        return skip;
    };
    const std::vector<bool> skipPolygons = skipped(mesh.polygons.size(), mesh.backgroundPolygons, mesh.deletedPolygons);
    const std::vector<bool> skipPoints = skipped(mesh.points.size(), mesh.backgroundPoints, mesh.deletedPoints);
    // Float equality, as the tool groups: 0 and -0 are one value, a NaN is none.
    auto equal = [&](const hostsim::UV &uv) { return uv.u == at.u && uv.v == at.v; };
    // The corner values lie in (polygon, point) order and the polygons are visited in order:
    // one cursor walks them, and a polygon looks only among its own values. A point the
    // polygon lists twice counts twice, as the collection reads each corner.
    auto value = map->corners.begin();
    const auto end = map->corners.end();
    for (uint32_t f = 0; f < mesh.polygons.size(); ++f) {
        while (value != end && value->first.first < f) ++value;
        if (value == end) break;
        // The cursor may already stand at a later polygon, when this one has no values of its own.
        // Values of a skipped polygon are passed over by the next round's advance.
        if (value->first.first != f || skipPolygons[f]) continue;
        auto last = value;
        while (last != end && last->first.first == f) ++last;
        for (uint32_t p : mesh.polygons[f])
            for (auto it = value; it != last; ++it)
                if (it->first.second == p) {
                    refs.perPolygon += equal(it->second);
                    break;
                }
    }
    map->points.ForEach([&](uint32_t p, const hostsim::UV &v) {
        // A point beyond the flags is in neither skip list, so it is counted; the size test has to
        // come before the lookup.
        refs.shared += !(p < skipPoints.size() && skipPoints[p]) && equal(v);
    });
    return refs;
}

ClickReport ReportClicks(const std::vector<std::pair<std::string, std::string>> &clicks,
                         const std::vector<hostsim::ToolActionRecord> &actions, const hostsim::Mesh &collected,
                         double radius, const std::vector<hostsim::UVMap> *maps) {
    ClickReport report;
    // The refs are counted at a handle's UV as it was collected. The first click on a handle
    // sees that UV: only APPLY moves a handle, and APPLY is a click on it.
    std::map<int64_t, hostsim::UV> collectedAt;
    size_t next = 0;
    for (const hostsim::ToolActionRecord &a : actions) {
        // Actions that are not clicks use up no entry of `clicks`, so the nth click action belongs
        // to the nth click asked for.
        if (!a.isClick || next >= clicks.size()) continue;
        const auto &[kind, at] = clicks[next++];
        const std::string click = "--" + kind + " " + at;
        const std::optional<hostsim::NearestHandle> &nearest = a.nearest;
        // `outOfReach` is not set here, which is how the caller tells a missing handle from one
        // too far away. Hits reported before a refusal stay in the report.
        if (!nearest || !std::isfinite(nearest->u) || !std::isfinite(nearest->v)) {
            report.refusal = click + ": there is no handle to click (the tool collected none)";
            break;
        }
        const int64_t index = nearest->handle;
        // Narrowed to float because CountRefs compares for equality with the map's float values.
        const hostsim::UV uv{float(nearest->u), float(nearest->v)};
        const std::string handle = "handle " + std::to_string(index) + " at " + NumberText(uv.u) + "," +
                                   NumberText(uv.v);
        if (!a.adjusted) {
            report.outOfReach = true;
            report.refusal = click + ": no handle within the pick radius " + NumberText(radius) + " (the nearest, " +
                             handle + ", is " + (std::isfinite(nearest->distance) ? Rounded(nearest->distance) : "?") +
                             " away)";
            break;
        }
        // try_emplace keeps the UV of the first click. If handle 3 is clicked at 0.25,0.5 and
        // moved to 0.75,0.5, a second click on it names the new place but still counts the refs at
        // 0.25,0.5.
        const HandleRefs refs = CountRefs(collected, collectedAt.try_emplace(index, uv).first->second, maps);
        const int total = refs.shared + refs.perPolygon;
        ToolHit hit{kind,        {0, 0},         int(index), {hostsim::PrintedFloat(uv.u), hostsim::PrintedFloat(uv.v)},
                    refs.shared, refs.perPolygon};
        const size_t comma = at.find(',');
        // Text before the comma is u, after it v: "0.5,0.25" gives 0.5 and 0.25. from_chars leaves
        // its target alone when it cannot parse, so such a part keeps the 0 set above.
        for (int i = 0; i < 2; ++i) {
            const std::string part = i == 0                       ? at.substr(0, comma)
                                     : comma == std::string::npos ? ""
                                                                  : at.substr(comma + 1);
            std::from_chars(part.data(), part.data() + part.size(), hit.at[i]); // checked before the run
        }
        report.records.push_back(hit);
        report.hits.push_back(click + " hit " + handle + ", " + std::to_string(total) +
                              (total == 1 ? " ref (" : " refs (") + std::to_string(refs.shared) + " shared, " +
                              std::to_string(refs.perPolygon) + " per-polygon)");
    }
    return report;
}

std::string NumberText(double value) { return Shortest(value); }
std::string NumberText(float value) { return Shortest(value); }

} // namespace orbhost
