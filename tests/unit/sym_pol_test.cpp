#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "commands/sym_pol.h"
#include "frame/memory.h"
#include "test_host.h"
#include "frame/panels.h"
#include "frame/servers.h"

namespace {

using sympol::FindMirrorEntry;
using sympol::ReflectUV;
using sympol::SamePosition;
using sympol::SetEntryUV;

TEST(SymPolReflect, OneComponentReflectedInFloatStepsTheOtherCopied) {
    struct Case {
        float u, v, centre;
        int32_t axis;
        float wantU, wantV;
    } cases[] = {
        {0.25f, 0.3f, 0.5f, 0, 0.75f, 0.3f},
        {0.25f, 0.3f, 0.5f, 1, 0.25f, 0.7f},
        {0.5f, 0.3f, 0.5f, 0, 0.5f, 0.3f}, // on the line: unchanged
        // m - (u - m) rounded twice to float: one ulp above the double 2m - u (0x1.fbca96p-1).
        {0x1.0d5a5cp-7f, 0.0f, 0.5f, 0, 0x1.fbca98p-1f, 0.0f},
    };
    for (const Case &c : cases) {
        const float source[2] = {c.u, c.v};
        float out[2];
        ReflectUV(source, c.centre, c.axis, out);
        EXPECT_EQ(out[0], c.wantU) << c.u << " " << c.v << " axis " << c.axis;
        EXPECT_EQ(out[1], c.wantV) << c.u << " " << c.v << " axis " << c.axis;
    }
}

TEST(SymPolReflect, EntryWithoutDefinedValueIsMarked) {
    const float ok[2] = {0.25f, 0.3f};
    const float huge[2] = {-3e38f, 0.0f}; // 3e38 - (-3e38 - 3e38) overflows to infinity
    const float nan[2] = {NAN, 0.3f};
    MirrorEntry e = {};
    SetEntryUV(&e, true, ok, 0.5f, 0);
    EXPECT_TRUE(e.hasValue);
    EXPECT_EQ(e.uv[0], 0.75f);
    SetEntryUV(&e, false, ok, 0.5f, 0);
    EXPECT_FALSE(e.hasValue);
    SetEntryUV(&e, true, huge, 3e38f, 0);
    EXPECT_FALSE(e.hasValue);
    SetEntryUV(&e, true, nan, 0.5f, 1); // the copied component is not finite either
    EXPECT_FALSE(e.hasValue);
}

TEST(SymPolMatch, ExactPositionEquality) {
    const double base[3] = {1.0, 2.0, 3.0};
    const double negZero[3] = {-0.0, 2.0, 3.0};
    const double posZero[3] = {0.0, 2.0, 3.0};
    const double ulpOff[3] = {1.0, std::nextafter(2.0, 3.0), 3.0};
    const double withNan[3] = {NAN, 2.0, 3.0};
    EXPECT_TRUE(SamePosition(base, base));
    EXPECT_TRUE(SamePosition(negZero, posZero));
    EXPECT_FALSE(SamePosition(base, ulpOff));
    EXPECT_FALSE(SamePosition(withNan, withNan));
}

TEST(SymPolMatch, FirstEntryInTableOrderWithinCount) {
    MirrorEntry table[4] = {};
    const double a[3] = {1, 0, 0}, b[3] = {2, 0, 0};
    for (int c = 0; c < 3; ++c) {
        table[0].position[c] = a[c];
        table[1].position[c] = b[c];
        table[2].position[c] = b[c];
        table[3].position[c] = a[c];
    }
    const double origin[3] = {0, 0, 0};
    EXPECT_EQ(FindMirrorEntry(table, 4, b), 1);
    EXPECT_EQ(FindMirrorEntry(table, 4, a), 0);
    EXPECT_EQ(FindMirrorEntry(table, 4, origin), -1);
    EXPECT_EQ(FindMirrorEntry(table, 1, b), -1); // entries past the count are never searched
}

// Points at the given positions with shared values, and the polygons, all selected.
hostsim::Mesh PairingMesh(std::vector<std::array<double, 3>> positions, std::vector<std::optional<hostsim::UV>> shared,
                          std::vector<std::vector<uint32_t>> polygons) {
    hostsim::Mesh mesh;
    mesh.points = std::move(positions);
    mesh.polygons = hostsim::PolygonList(polygons);
    hostsim::UVMap map;
    map.name = "Texture";
    for (uint32_t i = 0; i < shared.size(); ++i)
        if (shared[i]) map.points.Set(i, *shared[i]);
    mesh.maps.push_back(map);
    mesh.currentMap = "Texture";
    for (uint32_t k = 0; k < mesh.polygons.size(); ++k) mesh.selectedPolygons.push_back(k);
    return mesh;
}

// Hands every polygon, in order, to the classic or the ID pairing step.
void PairAll(hostsim::Host &host, MeshEditOp *edit, PolygonSymmetryJob &job, bool classic) {
    for (uint32_t i = 0; i < host.mesh().polygons.size(); ++i) {
        if (classic)
            PairSelectedPolygon(&job, edit->polyInfo(edit->state, host.ids().Polygon(i)));
        else
            PairPolygon(&job, host.ids().Polygon(i));
    }
}

TEST(SymPolPairing, SourceLargerThanTheSizeScanSawStaysInsideTheTable) {
    for (bool classic : {true, false}) {
        // Source: points 0..2 (x = 1, 2, 3), target: point 3 at x = -1 and point 4 at x = -3.
        hostsim::Host host({}, PairingMesh({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {-1, 0, 0}, {-3, 0, 0}},
                                           {hostsim::UV{0.1f, 0.5f}, hostsim::UV{0.2f, 0.5f}, hostsim::UV{0.3f, 0.5f},
                                            std::nullopt, std::nullopt},
                                           {{0, 1, 2}, {3, 4}}));
        host.BeginStep(0, nullptr);
        MeshEditOp *edit = host.BeginEdit(0, false)->Op();
        ASSERT_EQ(edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, "Texture"), 1);
        // The size scan was told two points; a guard entry after the table must stay untouched.
        MirrorEntry storage[3] = {};
        storage[2].uv[0] = 42.0f;
        PolygonSymmetryJob job = {};
        job.edit = edit;
        job.mapName = "Texture";
        job.table = storage;
        job.centreUV[0] = 0.5f;
        job.maxPoints = 2;
        PairAll(host, edit, job, classic);
        edit->done(edit->state, EDERR_NONE, 0);
        EXPECT_EQ(job.tableCount, 2) << classic;
        EXPECT_EQ(storage[2].uv[0], 42.0f) << classic;
        EXPECT_EQ(storage[2].position[0], 0.0) << classic;
        // Only the point with room in the table is matched: point 3 takes point 0's mirror.
        const hostsim::PointValues &values = host.mesh().maps[0].points;
        ASSERT_TRUE(values.Get(3)) << classic;
        EXPECT_EQ(values.Get(3)->u, 0.9f);
        EXPECT_FALSE(values.Get(4)) << classic;
        EXPECT_TRUE(host.Violations().empty()) << testhost::ViolationText(host);
    }
}

// The whole activation against the simulator: one centre point, two polygons, every scan
// delivering them in order; enough to reach the table allocation at either build.
struct Activation {
    hostsim::Json step;
    hostsim::Json maps;
};

Activation Activate(uint32_t build) {
    hostsim::Mesh mesh = PairingMesh({{0, 5, 0}, {1, 0, 0}, {-1, 0, 0}},
                                     {hostsim::UV{0.5f, 0.5f}, hostsim::UV{0.25f, 0.3f}, hostsim::UV{0.0f, 0.0f}},
                                     {{1}, {2}});
    mesh.selectedPoints = {0};
    hostsim::HostConfig config;
    config.build = build;
    hostsim::Host host(config, mesh);
    Activation run;
    run.step = hostsim::StepJson(host.RunCommand(0, "UV_Sym_Pol", ActivateSymPol, nullptr, nullptr));
    run.maps = host.Maps();
    EXPECT_TRUE(host.Violations().empty()) << testhost::ViolationText(host);
    return run;
}

TEST(SymPolActivation, TableAllocationFailureReportsMemErrAndDiscards) {
    RememberedChoices = kRememberedChoicesInitial; // "< X >", "< U >"
    const hostsim::Json untouched =
        hostsim::Host({}, PairingMesh({{0, 5, 0}, {1, 0, 0}, {-1, 0, 0}},
                                      {hostsim::UV{0.5f, 0.5f}, hostsim::UV{0.25f, 0.3f}, hostsim::UV{0.0f, 0.0f}},
                                      {{1}, {2}}))
            .Maps();
    const hostsim::Json memErr = {{"kind", "error"}, {"first", "memErr"}, {"second", nullptr}};
    for (uint32_t build : {997u, 998u}) {
        // The table, then its hashed index: either failing is the same failure.
        for (long failing : {1L, 2L}) {
            ModuleAllocFailAt(failing);
            Activation run = Activate(build);
            ModuleAllocFailAt(0);
            EXPECT_EQ(run.step["messages"], hostsim::Json::array({memErr})) << build << " " << failing;
            EXPECT_EQ(run.step["edits"][0]["done"], hostsim::Json::array({EDERR_USERABORT})) << build << " " << failing;
            EXPECT_EQ(run.maps, untouched) << build;
            EXPECT_EQ(ModuleAllocLive(), 0);
        }

        // The same run with memory to spare writes the twin and keeps the edit.
        Activation again = Activate(build);
        EXPECT_TRUE(again.step["messages"].empty()) << build;
        EXPECT_EQ(again.step["edits"][0]["done"], hostsim::Json::array({EDERR_NONE})) << build;
        hostsim::Json twin = untouched;
        twin["Texture"]["points"][2] = hostsim::UVJson(0.75f, 0.3f);
        EXPECT_EQ(again.maps, twin) << build;
        EXPECT_EQ(ModuleAllocLive(), 0);
    }
}

} // namespace
