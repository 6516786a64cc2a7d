// The simulator's edit semantics where a scenario would not show a fault: delivery order and
// flags, counts, stopping and nested scans, pending writes and snapshots, refused writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "hostsim/edit.h"
#include "hostsim/host.h"

namespace {

using hostsim::Host;
using hostsim::Json;

// The tests drive a simulated host through the MeshEditOp callbacks a module gets, and check the
// results against the mesh read back with Maps() and the recorded Violations(). SixPoints supplies
// the mesh, Begin opens an edit on it, and scans, counts, reads and writes go through that edit's
// state. The edit ends with done, where 0 commits its queued writes and 4 drops them. Point i lies
// at x = i, so an order of points can be read from their positions.
hostsim::Mesh SixPoints() {
    hostsim::Mesh m;
    for (int i = 0; i < 6; ++i) m.points.push_back({double(i), 0, 0});
    m.polygons = {{0, 1, 2}, {3, 4, 5}};
    hostsim::UVMap uv;
    uv.name = "Texture";
    for (uint32_t i = 0; i < 6; ++i) uv.points.Set(i, hostsim::UV{0.1f * float(i), 0.5f});
    uv.corners[{0, 1}] = hostsim::UV{0.9f, 0.9f};
    m.maps.push_back(uv);
    m.currentMap = "Texture";
    m.selectedPoints = {4, 1, 2}; // 2 is deleted: never selected
    m.deletedPoints = {2};
    m.backgroundPoints = {5};
    return m;
}

// The op belongs to the edit the host has just begun, so the host must outlive it and the caller
// ends the edit with done.
MeshEditOp *Begin(Host &host) { return host.BeginEdit(2, false)->Op(); }

// Passed to the scans as their void pointer, because the callbacks are plain function pointers and
// can capture nothing.
struct Seen {
    std::vector<int> indices, flags;
    // A count of calls is never -1, so a scan runs to its end unless a test sets this.
    int stopAt = -1;
};

TEST(HostsimScan, SelectedFirstThenForegroundInIndexOrderWithFlags) {
    Host host({}, SixPoints());
    MeshEditOp *edit = Begin(host);
    Seen seen;
    edit->pointScan(
        edit->state,
        [](void *d, const EDPointInfo *info) -> EDError {
            auto *s = static_cast<Seen *>(d);
            s->indices.push_back(static_cast<int>(info->position[0]));
            s->flags.push_back(info->flags);
            return 0;
        },
        &seen, OPLYR_FG);
    EXPECT_EQ(seen.indices, (std::vector<int>{4, 1, 0, 2, 3})); // background 5 never
    // Point 2 is in the selected list but deleted: it gets flag 2 rather than 1 or 3, and comes in
    // index order among the rest, not with the selected ones.
    EXPECT_EQ(seen.flags, (std::vector<int>{1, 1, 0, 2, 0}));
    // Mode 1 counts 4 and 1 but not the deleted 2; mode 0 counts all five foreground points, the
    // deleted one included.
    EXPECT_EQ(edit->pointCount(edit->state, OPLYR_FG, 1), 2);
    EXPECT_EQ(edit->pointCount(edit->state, OPLYR_FG, 0), 5);

    std::vector<LWPntID> ids;
    edit->idPointScan(
        edit->state,
        [](void *d, LWPntID p) -> EDError {
            static_cast<std::vector<LWPntID> *>(d)->push_back(p);
            return 0;
        },
        &ids, OPLYR_FG, 1);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], host.ids().Point(4));
    EXPECT_EQ(ids[1], host.ids().Point(1));
    edit->done(edit->state, 4, 0);
    EXPECT_TRUE(host.Violations().empty());
}

// Scans by id and turns the ids back into mesh indices, so orders can be compared as plain
// numbers. The lookup is dereferenced unchecked: it holds only for ids of this same host.
std::vector<uint32_t> IdScanIndices(Host &host, MeshEditOp *edit, int selectedOnly) {
    struct Walk {
        Host *host;
        std::vector<uint32_t> indices;
    } walk{&host, {}};
    edit->idPointScan(
        edit->state,
        [](void *d, LWPntID p) -> EDError {
            auto *w = static_cast<Walk *>(d);
            w->indices.push_back(*w->host->ids().PointIndex(p));
            return 0;
        },
        &walk, OPLYR_FG, selectedOnly);
    return walk.indices;
}

TEST(HostsimScan, CountsAndOrderFollowEveryChangeOfTheSelection) {
    hostsim::Mesh mesh = SixPoints();
    mesh.deletedPoints = {2, 5}; // 5 is background as well: counted in no mode
    mesh.deletedPolygons = {1};
    Host host({}, mesh);
    struct Case {
        // No value keeps the selection the mesh came with, while an empty list clears it.
        std::optional<std::vector<uint32_t>> points;
        std::vector<int> counts; // modes 0, 1, 2, 3
        // In the second case 3, 0, 5, 2 are selected; 5 is background and 2 deleted, which leaves
        // 3, 0 in the order given, followed by 1, 2, 4 by index.
        std::vector<uint32_t> all, selected;
    };
    const Case cases[] = {
        {std::nullopt, {5, 2, 1, 0}, {4, 1, 0, 2, 3}, {4, 1}},
        {std::vector<uint32_t>{3, 0, 5, 2}, {5, 2, 1, 0}, {3, 0, 1, 2, 4}, {3, 0}},
        {std::vector<uint32_t>{}, {5, 0, 1, 0}, {0, 1, 2, 3, 4}, {}},
    };
    for (const Case &c : cases) {
        // Selecting comes before Begin, so each edit starts with its own case's selection.
        host.Select(c.points, std::nullopt);
        MeshEditOp *edit = Begin(host);
        for (int mode = 0; mode < 4; ++mode)
            EXPECT_EQ(edit->pointCount(edit->state, OPLYR_FG, mode), c.counts[size_t(mode)]) << "mode " << mode;
        // As with points, mode 0 includes the deleted polygon and mode 2 counts it alone.
        EXPECT_EQ(edit->polyCount(edit->state, OPLYR_FG, 0), 2);
        EXPECT_EQ(edit->polyCount(edit->state, OPLYR_FG, 2), 1);
        EXPECT_EQ(IdScanIndices(host, edit, 0), c.all);
        EXPECT_EQ(IdScanIndices(host, edit, 1), c.selected);
        // A selected-only scan has run in between; the full order must come out unchanged.
        EXPECT_EQ(IdScanIndices(host, edit, 0), c.all) << "asked again";
        edit->done(edit->state, 4, 0);
    }
    // Mode 3 is asked in three edits, yet the same complaint is recorded once.
    ASSERT_EQ(host.Violations().size(), 1u);
    EXPECT_EQ(host.Violations()[0].kind, "badCountMode");
}

TEST(HostsimScan, AScanInsideAScanLeavesTheOuterOneIntact) {
    Host host({}, SixPoints());
    MeshEditOp *edit = Begin(host);
    struct Walk {
        Host *host;
        MeshEditOp *edit;
        std::vector<uint32_t> outer, inner;
    } walk{&host, edit, {}, {}};
    // The first full order is laid out inside the scan of the selected elements.
    edit->idPointScan(
        edit->state,
        [](void *d, LWPntID p) -> EDError {
            auto *w = static_cast<Walk *>(d);
            w->outer.push_back(*w->host->ids().PointIndex(p));
            // Runs for each outer point and replaces the earlier list, so the check below sees the
            // scan made at the last one.
            w->inner = IdScanIndices(*w->host, w->edit, 0);
            return 0;
        },
        &walk, OPLYR_FG, 1);
    // Point 1 still follows 4 here, though a full scan with a different order ran between the two
    // deliveries.
    EXPECT_EQ(walk.outer, (std::vector<uint32_t>{4, 1}));
    EXPECT_EQ(walk.inner, (std::vector<uint32_t>{4, 1, 0, 2, 3}));
    edit->done(edit->state, 4, 0);
}

TEST(HostsimScan, NonzeroResultStopsAndIsReturned) {
    Host host({}, SixPoints());
    MeshEditOp *edit = Begin(host);
    Seen seen;
    seen.stopAt = 2;
    EDError r = edit->idPolyScan(
        edit->state,
        [](void *d, LWPolID) -> EDError {
            auto *s = static_cast<Seen *>(d);
            s->indices.push_back(0);
            // The push comes first, so stopAt counts from one: the first polygon gives 0, the
            // second gives 7.
            return static_cast<int>(s->indices.size()) == s->stopAt ? 7 : 0;
        },
        &seen, OPLYR_FG, 0);
    EXPECT_EQ(r, 7);
    EXPECT_EQ(seen.indices.size(), 1u + 1u);
    edit->done(edit->state, 4, 0);
}

TEST(HostsimScan, VmapVecIsTheChosenMapsValueOrNull) {
    hostsim::Mesh mesh = SixPoints();
    // Point 3 now has no value in the map, so its vmapVec stays null even once the map is chosen.
    mesh.maps[0].points.Erase(3);
    Host host({}, mesh);
    MeshEditOp *edit = Begin(host);
    EXPECT_EQ(edit->pointInfo(edit->state, host.ids().Point(4))->vmapVec, nullptr); // no pointVSet yet
    edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, "Texture");
    const float *v = edit->pointInfo(edit->state, host.ids().Point(4))->vmapVec;
    ASSERT_NE(v, nullptr);
    // Exact equality works because SixPoints computes the value with the same float product.
    EXPECT_EQ(v[0], 0.1f * 4);
    EXPECT_EQ(edit->pointInfo(edit->state, host.ids().Point(3))->vmapVec, nullptr);
    edit->done(edit->state, 4, 0);
}

// Needs a map chosen by pointVSet first. The -1 start lies outside the values used here, so a read
// that leaves the buffer alone shows up as -1.
float ReadU(MeshEditOp *edit, LWPntID point) {
    float uv[2] = {-1, -1};
    edit->pointVGet(edit->state, point, uv);
    return uv[0];
}

TEST(HostsimEdit, WritesWaitForDoneZeroAndReadsSeeTheBeginning) {
    Host host({}, SixPoints());
    LWPntID p0 = host.ids().Point(0);
    MeshEditOp *a = Begin(host);
    a->pointVSet(a->state, nullptr, LWVMAP_TXUV, "Texture");
    const float first[2] = {0.5f, 0.5f}, second[2] = {0.7f, 0.25f};
    EXPECT_EQ(a->pntVMap(a->state, p0, LWVMAP_TXUV, "Texture", 2, first), 0);
    EXPECT_EQ(a->pntVMap(a->state, p0, LWVMAP_TXUV, "Texture", 2, second), 0); // replaces the first
    EXPECT_EQ(a->pntVPMap(a->state, p0, host.ids().Polygon(0), LWVMAP_TXUV, "Texture", 2, first), 0);
    EXPECT_EQ(ReadU(a, p0), 0.0f); // not its own pending write

    MeshEditOp *b = Begin(host); // begun before a commits
    b->pointVSet(b->state, nullptr, LWVMAP_TXUV, "Texture");
    // Commits a while b is still open; b must go on reading 0 for point 0, not 0.7.
    a->done(a->state, 0, 0);
    EXPECT_EQ(ReadU(b, p0), 0.0f); // still the mesh as b began
    const float dropped[2] = {0.125f, 0.125f};
    b->pntVMap(b->state, host.ids().Point(1), LWVMAP_TXUV, "Texture", 2, dropped);
    b->done(b->state, 4, 0);

    Json maps = host.Maps();
    // The last write wins. The 0.7 here is a double, which 0.7f widened would not equal: Maps()
    // gives floats by their short decimal value.
    EXPECT_EQ(maps["Texture"]["points"][0], Json::array({0.7, 0.25}));
    EXPECT_EQ(maps["Texture"]["points"][1], Json::array({0.1, 0.5}));
    // The per-polygon write to point 0 is stored apart from its plain value, which the line above
    // finds at 0.7.
    EXPECT_EQ(maps["Texture"]["corners"][0], Json::array({0, 0, 0.5, 0.5}));
    EXPECT_TRUE(host.Violations().empty());
}

TEST(HostsimEdit, ConfiguredWriteErrorsReturnTheirCodeAndWriteNothing) {
    hostsim::HostConfig config;
    // The key is the point's index, and the code applies to plain and per-polygon writes alike.
    config.writeErrors[1] = 7;
    Host host(config, SixPoints());
    MeshEditOp *e = Begin(host);
    const float uv[2] = {0.5f, 0.5f};
    EXPECT_EQ(e->pntVMap(e->state, host.ids().Point(1), LWVMAP_TXUV, "Texture", 2, uv), 7);
    EXPECT_EQ(e->pntVPMap(e->state, host.ids().Point(1), host.ids().Polygon(0), LWVMAP_TXUV, "Texture", 2, uv), 7);
    // Ends with 0 on purpose: with 4 the unchanged map would prove nothing about the refused
    // writes.
    e->done(e->state, 0, 0);
    EXPECT_EQ(host.Maps()["Texture"]["points"][1], Json::array({0.1, 0.5}));
    // The one corner is the one SixPoints put there.
    EXPECT_EQ(host.Maps()["Texture"]["corners"].size(), 1u);
}

TEST(HostsimEdit, AWriteNamesItsMapExactlyEveryTime) {
    hostsim::Mesh mesh = SixPoints();
    hostsim::UVMap other;
    // The explicit length keeps all eight characters; without it the name would end at the NUL and
    // be "Tex", one of the wrong names below.
    other.name = std::string("Tex\0ture", 8); // a NUL inside: no C string names it
    mesh.maps.push_back(other);
    Host host({}, mesh);
    MeshEditOp *e = Begin(host);
    const float uv[2] = {0.5f, 0.5f};
    // One buffer, rewritten between writes, as a module may keep it.
    char name[16];
    for (const char *wrong : {"Textur", "Texture2", "texture", "Tex", ""}) {
        std::snprintf(name, sizeof name, "Texture");
        // A good write goes first each time, so a host that remembered the map by the buffer's
        // address would wrongly accept the next name.
        EXPECT_EQ(e->pntVMap(e->state, host.ids().Point(1), LWVMAP_TXUV, name, 2, uv), 0);
        std::snprintf(name, sizeof name, "%s", wrong);
        EXPECT_EQ(e->pntVMap(e->state, host.ids().Point(0), LWVMAP_TXUV, name, 2, uv), 1) << wrong;
    }
    e->done(e->state, 0, 0);
    // One violation for each of the five wrong names, and none for the good writes between them.
    ASSERT_EQ(host.Violations().size(), 5u);
    for (const auto &v : host.Violations()) EXPECT_EQ(v.kind, "missingMap") << v.text;
    EXPECT_EQ(host.Maps()["Texture"]["points"][1], Json::array({0.5, 0.5}));
}

TEST(HostsimEdit, PerPolygonReadsOnlyAValueOfItsOwnAndLeavesTheBufferOtherwise) {
    Host host({}, SixPoints());
    MeshEditOp *e = Begin(host);
    e->pointVSet(e->state, nullptr, LWVMAP_TXUV, "Texture");
    float uv[2] = {-1, -1};
    EXPECT_EQ(e->pointVPGet(e->state, host.ids().Point(1), host.ids().Polygon(0), uv), 1);
    EXPECT_EQ(uv[0], 0.9f);
    // The read above left 0.9 in the buffer, so it is reset to show that the next call writes
    // nothing.
    uv[0] = -1;
    EXPECT_EQ(e->pointVPGet(e->state, host.ids().Point(0), host.ids().Polygon(0), uv), 0);
    EXPECT_EQ(uv[0], -1);
    e->done(e->state, 4, 0);
}

TEST(HostsimIds, OnlyTheHostsOwnTokensAreIds) {
    // Tokens stand 8 * spacing bytes apart: 8 bytes for 1, 8168 for 1021.
    for (uint32_t spacing : {1u, 1021u}) {
        hostsim::ElementIds ids;
        ids.Reset(3, 2, spacing);
        const char *point1 = reinterpret_cast<const char *>(ids.Point(1));
        EXPECT_EQ(ids.PointIndex(ids.Point(2)), 2u);
        EXPECT_EQ(ids.PolygonIndex(ids.Polygon(1)), 1u);
        // Points and polygons have separate tokens, and one kind is no id of the other.
        EXPECT_FALSE(ids.PointIndex(ids.Polygon(0)));
        EXPECT_FALSE(ids.PointIndex(point1 + 1)); // inside a token
        EXPECT_FALSE(ids.PointIndex(reinterpret_cast<const char *>(ids.Point(2)) + 8 * spacing)) << "one past the end";
        EXPECT_FALSE(ids.PolygonIndex(nullptr));
        EXPECT_EQ(size_t(point1 - reinterpret_cast<const char *>(ids.Point(0))), 8u * spacing);
        // With spacing 1 the address 8 bytes on is point 2's own token, so only a wider spacing
        // has fillers to refuse.
        if (spacing > 1) {
            EXPECT_FALSE(ids.PointIndex(point1 + 8)) << "a filler token";
        }
    }
}

} // namespace
