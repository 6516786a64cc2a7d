// The fast paths against the reference algorithms, result for result, on random meshes: the
// corner index of APPLY and the changed-handle list of the write-back (with the collection
// that builds them), and the hashed matching of UV_Sym_Pol. Each mesh is played twice through the
// host simulator, once per mode, and everything the module keeps or writes must be the same
// bits. The values come from small pools, so that equal values, -0 and +0, not-a-number and
// repeated points turn up often.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "commands/sym_pol.h"
#include "frame/reference.h"
#include "frame/servers.h"
#include "hostsim/edit.h"
#include "hostsim/host.h"
#include "tool/sym_group.h"
#include "tool/sym_index.h"
#include "tool/sym_tool.h"

namespace {

using hostsim::Json;

uint32_t Bits(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Sets the mode for one scope.
struct Reference {
    explicit Reference(int on) { orbReferenceAlgorithms = on; }
    ~Reference() { orbReferenceAlgorithms = 0; }
};

const float kCoordinates[] = {0.0f, -0.0f, 0.25f, 0.5f, 0.5f, 0.75f, 1.0f, NAN, INFINITY, 0x1.000002p-1f};

float Pick(std::mt19937 &rng) { return kCoordinates[rng() % (sizeof kCoordinates / sizeof *kCoordinates)]; }

// Points with shared values (or none), polygons of 1 to 6 corners that may list a point twice,
// values of their own at random corners, and a few deleted elements.
hostsim::Mesh RandomMesh(std::mt19937 &rng) {
    hostsim::Mesh m;
    const uint32_t points = 3 + rng() % 30;
    hostsim::UVMap map;
    map.name = "Texture";
    for (uint32_t p = 0; p < points; ++p) {
        m.points.push_back({double(p), 0.0, 0.0});
        if (rng() % 5 != 0) map.points.Set(p, hostsim::UV{Pick(rng), Pick(rng)});
    }
    const uint32_t polygons = 1 + rng() % 25;
    for (uint32_t k = 0; k < polygons; ++k) {
        std::vector<uint32_t> list;
        const uint32_t n = 1 + rng() % 6;
        for (uint32_t j = 0; j < n; ++j) list.push_back(rng() % points);
        for (uint32_t point : list)
            if (rng() % 3 == 0) map.corners[{k, point}] = hostsim::UV{Pick(rng), Pick(rng)};
        m.polygons.push_back(list);
    }
    if (rng() % 4 == 0) m.deletedPolygons.push_back(rng() % polygons);
    if (rng() % 4 == 0) m.deletedPoints.push_back(rng() % points);
    m.maps.push_back(map);
    m.currentMap = "Texture";
    return m;
}

// The tool's state in host-independent terms: IDs as element indices, floats as bits.
std::string ToolState(const hostsim::Host &host, const SymToolInstance *t) {
    auto point = [&](LWPntID id) { return id ? std::to_string(*host.ids().PointIndex(id)) : "-"; };
    auto polygon = [&](LWPolID id) { return id ? std::to_string(*host.ids().PolygonIndex(id)) : "-"; };
    std::string s = "m" + std::to_string(t->markedHandle) + "," + std::to_string(Bits(t->markUV[0])) + "," +
                    std::to_string(Bits(t->markUV[1])) + " c" + std::to_string(t->centerU) + "," +
                    std::to_string(t->centerV) + " k" + std::to_string(t->clickMode) + " a" +
                    std::to_string(t->symAxis) + " ";
    for (int32_t h = 0; h < t->collection.handleCount; ++h) {
        const SymHandle &handle = t->collection.handles[h];
        s += "h" + std::to_string(Bits(handle.u)) + "," + std::to_string(Bits(handle.v)) + "," +
             std::to_string(handle.changed) + ":";
        for (int32_t r = 0; r < handle.refCount; ++r)
            s += polygon(handle.refs[r].polygon) + "/" + point(handle.refs[r].point) + " ";
    }
    for (int32_t c = 0; c < t->collection.cornerCount; ++c) {
        const SymCorner &corner = t->collection.corners[c];
        s += "c" + std::to_string(Bits(corner.position[0])) + "," + std::to_string(Bits(corner.position[1])) + "," +
             polygon(corner.polygon) + "/" + point(corner.point) + " ";
    }
    return s;
}

// The globals of the simulator plus an XPanel record, which the tool's activation asks for.
LWXPanelFuncs xpanel{};
void *ToolGlobal(const char *name, int mode) {
    if (name != nullptr && std::strcmp(name, "LWXPanel") == 0) return &xpanel;
    return hostsim::Host::Global()(name, mode);
}

// One run of the tool on the mesh: collection, then presses chosen by the seed, each adjust
// repeated as a drag repeats it, a write-back after some; the states seen and the final maps.
std::vector<std::string> PlayTool(const hostsim::Mesh &mesh, uint32_t seed, int reference) {
    Reference mode(reference);
    std::mt19937 rng(seed);
    symToolDefaults = {0.5, 0.5, 0}; // what an earlier run left is no part of this one
    hostsim::HostConfig config;
    config.build = seed % 2 ? 997 : 3000; // both scan kinds
    hostsim::Host host(config, mesh);
    host.BeginStep(0, nullptr);
    LWMeshEditTool tool{};
    LWToolFuncs funcs{};
    tool.tool = &funcs;
    EXPECT_EQ(ActivateSymTool(1, ToolGlobal, &tool, nullptr), 0);
    auto *t = static_cast<SymToolInstance *>(tool.instance);
    std::vector<std::string> seen;
    auto build = [&] {
        hostsim::Edit *edit = host.BeginEdit(0, false);
        LWError problem = tool.build(tool.instance, edit->Op());
        if (edit->IsOpen()) edit->Discard();
        seen.push_back(problem ? problem : "built");
    };
    build();
    seen.push_back(ToolState(host, t));
    LWToolEvent event{};
    for (int press = 0; press < 12 && t->collection.handleCount > 0; ++press) {
        const int kind = int(rng() % 4);
        event.flags = kind == 0 ? LWTOOLF_ALT_BUTTON : kind == 1 ? (LWTOOLF_ALT_BUTTON | LWTOOLF_CONSTRAIN) : 0;
        funcs.down(tool.instance, &event);
        const int handle = int(rng() % uint32_t(t->collection.handleCount));
        funcs.adjust(tool.instance, &event, handle);
        funcs.adjust(tool.instance, &event, handle);
        if (rng() % 3 == 0) t->symAxis ^= 1;
        seen.push_back(ToolState(host, t));
        if (rng() % 3 == 0) build();
    }
    build();
    seen.push_back(host.Maps().dump());
    funcs.done(tool.instance);
    host.EndStep("the tool");
    Json violations = Json::array();
    for (const auto &v : host.Violations()) violations.push_back(v.kind + ": " + v.text);
    seen.push_back(violations.dump());
    return seen;
}

TEST(ReferencePaths, ToolCollectionApplyAndWriteBackMatchTheReferenceAlgorithms) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; ++round) {
        hostsim::Mesh mesh = RandomMesh(rng);
        const uint32_t seed = rng();
        std::vector<std::string> fast = PlayTool(mesh, seed, 0);
        std::vector<std::string> reference = PlayTool(mesh, seed, 1);
        ASSERT_EQ(fast.size(), reference.size()) << "round " << round;
        for (size_t i = 0; i < fast.size(); ++i) {
            if (fast[i] == reference[i]) continue;
            size_t at = 0;
            while (at < fast[i].size() && at < reference[i].size() && fast[i][at] == reference[i][at]) ++at;
            const size_t from = at < 60 ? 0 : at - 60;
            FAIL() << "round " << round << ", state " << i << " differs at " << at << ":\n  fast    "
                   << fast[i].substr(from, 160) << "\n  reference " << reference[i].substr(from, 160);
        }
    }
}

// The corner links on their own, for IDs as a host might hand them out: close together (the
// simulator's, read through a plain array) and far apart (through the hash table, growing).
// Linked all at once, or corner by corner as the walk links them after the point scan has
// noted the span of the IDs, where a host may deliver corners whose points that scan did not
// (or did not all) show: those must reach the hash table, not land outside the plain array.
TEST(ReferencePaths, CornerLinksJoinExactlyTheCornersThatShowOneValue) {
    std::mt19937 rng(5);
    for (uintptr_t stride : {uintptr_t(8), uintptr_t(1) << 20, uintptr_t(0x12340)}) {
        for (int round = 0; round < 200; ++round) {
            const int noted = round % 4 - 1; // -1 all at once; else the points noted: none, even ones, all
            const int points = 1 + int(rng() % 40), polygons = 1 + int(rng() % 8);
            auto pointId = [&](int i) { return reinterpret_cast<LWPntID>(uintptr_t(0x10000) + stride * uintptr_t(i)); };
            // One value per (polygon, point), as a host reads it: corners with the same pair
            // show the same bits.
            std::map<std::pair<LWPolID, LWPntID>, std::pair<float, float>> values;
            std::vector<SymCorner> corners(1 + rng() % 60);
            for (SymCorner &c : corners) {
                c.point = rng() % 20 == 0 ? nullptr : pointId(int(rng() % uint32_t(points)));
                c.polygon = rng() % 3 == 0 ? reinterpret_cast<LWPolID>(uintptr_t(8) * (1 + rng() % uint32_t(polygons)))
                                           : nullptr;
                auto value = values.emplace(std::pair{c.polygon, c.point}, std::pair{Pick(rng), Pick(rng)}).first;
                c.position[0] = value->second.first;
                c.position[1] = value->second.second;
            }
            const int32_t n = int32_t(corners.size());
            std::vector<int32_t> next(corners.size());
            SymCornerTable table;
            if (noted < 0) {
                ASSERT_TRUE(LinkSymCorners(corners.data(), n, size_t(rng() % 4), next.data(), &table));
            } else {
                SymPointSpan span;
                for (int i = 0; i < points; ++i)
                    if (noted == 2 || (noted == 1 && i % 2 == 0)) span.Note(pointId(i));
                ASSERT_TRUE(BeginSymCornerLinks(span, size_t(points), 0, &table));
                for (int32_t c = 0; c < n; ++c) {
                    const SymCorner &corner = corners[size_t(c)];
                    ASSERT_TRUE(LinkSymCorner(&table, next.data(), c, corner.point, corner.polygon,
                                              std::isnan(corner.position[0]) || std::isnan(corner.position[1])));
                }
            }
            // A corner must share a cycle with exactly the corners of its polygon and point,
            // except that corners with values of their own that are numbers may stand alone.
            for (int32_t a = 0; a < n; ++a) {
                std::vector<bool> in(corners.size(), false);
                ForEachLinkedCorner(next.data(), a, [&](int32_t c) { in[size_t(c)] = true; });
                const SymCorner &ca = corners[size_t(a)];
                const bool alone = ca.point == nullptr || (ca.polygon != nullptr && !std::isnan(ca.position[0]) &&
                                                           !std::isnan(ca.position[1]));
                for (int32_t b = 0; b < n; ++b) {
                    const SymCorner &cb = corners[size_t(b)];
                    const bool same = a == b || (!alone && cb.point == ca.point && cb.polygon == ca.polygon);
                    ASSERT_EQ(in[size_t(b)], same)
                        << "stride " << stride << " round " << round << " corners " << a << ", " << b;
                }
            }
            for (int i = 0; i < points + 2; ++i) {
                const int32_t found = SharedCornerOf(&table, pointId(i));
                bool any = false;
                for (const SymCorner &c : corners) any = any || (c.point == pointId(i) && c.polygon == nullptr);
                ASSERT_EQ(found >= 0, any) << "stride " << stride << " point " << i;
                if (found >= 0) {
                    ASSERT_EQ(corners[size_t(found)].point, pointId(i));
                    ASSERT_EQ(corners[size_t(found)].polygon, nullptr);
                }
            }
            ASSERT_EQ(SharedCornerOf(&table, reinterpret_cast<LWPntID>(uintptr_t(0x10000) + 4)), -1);
            ReleaseSymCornerTable(&table);
        }
    }
}

// Pairs of polygons whose positions come from a small pool (with -0, not-a-number and repeats),
// so that sources list one position twice and targets meet -0 against +0.
hostsim::Mesh RandomMirrorMesh(std::mt19937 &rng) {
    const double pool[] = {0.0, -0.0, 1.0, -1.0, 2.0, -2.0, NAN};
    auto coordinate = [&] { return pool[rng() % (sizeof pool / sizeof *pool)]; };
    hostsim::Mesh m;
    hostsim::UVMap map;
    map.name = "Texture";
    m.points.push_back({0, 0, 0});
    map.points.Set(0, hostsim::UV{0.5f, 0.5f});
    m.selectedPoints = {0};
    const uint32_t polygons = 2 + rng() % 6;
    for (uint32_t k = 0; k < polygons; ++k) {
        std::vector<uint32_t> list;
        // Small polygons are searched in order, large ones (16 points or more) through the index.
        const uint32_t n = 1 + rng() % 40;
        for (uint32_t j = 0; j < n; ++j) {
            list.push_back(uint32_t(m.points.size()));
            m.points.push_back({coordinate(), coordinate(), rng() % 2 ? 0.0 : -0.0});
            if (rng() % 6 != 0) map.points.Set(list.back(), hostsim::UV{Pick(rng), Pick(rng)});
            if (rng() % 4 == 0) map.corners[{k, list.back()}] = hostsim::UV{Pick(rng), Pick(rng)};
        }
        m.polygons.push_back(list);
        m.selectedPolygons.push_back(k);
    }
    m.maps.push_back(map);
    m.currentMap = "Texture";
    return m;
}

Json PlaySymPol(const hostsim::Mesh &mesh, uint32_t build, int reference) {
    Reference mode(reference);
    hostsim::HostConfig config;
    config.build = build;
    hostsim::Host host(config, mesh);
    Json step = hostsim::StepJson(host.RunCommand(0, "UV_Sym_Pol", ActivateSymPol, nullptr, nullptr));
    Json violations = Json::array();
    for (const auto &v : host.Violations()) violations.push_back(v.kind + ": " + v.text);
    return {{"step", step}, {"maps", host.Maps()}, {"violations", violations}};
}

TEST(ReferencePaths, HashedMatchingFindsWhatTheOrderedSearchFinds) {
    std::mt19937 rng(99);
    int written = 0;
    for (int round = 0; round < 400; ++round) {
        hostsim::Mesh mesh = RandomMirrorMesh(rng);
        for (uint32_t build : {997u, 3000u}) {
            Json fast = PlaySymPol(mesh, build, 0);
            Json reference = PlaySymPol(mesh, build, 1);
            ASSERT_EQ(fast.dump(), reference.dump()) << "round " << round << " build " << build;
            written += fast["maps"] != Json(hostsim::Host({}, mesh).Maps());
        }
    }
    EXPECT_GT(written, 100) << "the meshes must give matches to compare";
}

TEST(ReferencePaths, MirrorIndexKeepsTheFirstEqualEntryAndMatchesNoNaN) {
    MirrorEntry table[4] = {};
    const double positions[4][3] = {{1, 2, 3}, {-0.0, 2, 3}, {0.0, 2, 3}, {1, NAN, 3}};
    for (int i = 0; i < 4; ++i) std::memcpy(table[i].position, positions[i], sizeof positions[i]);
    MirrorSlot slots[16] = {};
    MirrorIndex index = {slots, 16, 0};
    sympol::IndexMirrorEntries(&index, table, 4);
    const double zero[3] = {0.0, 2, 3}, nan[3] = {1, NAN, 3}, absent[3] = {5, 5, 5};
    EXPECT_EQ(sympol::FindIndexedMirrorEntry(&index, table, zero), 1); // -0 came first
    EXPECT_EQ(sympol::FindIndexedMirrorEntry(&index, table, nan), -1);
    EXPECT_EQ(sympol::FindIndexedMirrorEntry(&index, table, absent), -1);
    // The next source forgets the last: a stamp wrap clears the slots.
    index.stamp = 0xFFFFFFFFu;
    sympol::IndexMirrorEntries(&index, table, 1);
    EXPECT_EQ(index.stamp, 1u);
    EXPECT_EQ(sympol::FindIndexedMirrorEntry(&index, table, zero), -1);
    EXPECT_EQ(sympol::FindIndexedMirrorEntry(&index, table, positions[0]), 0);
}

} // namespace
