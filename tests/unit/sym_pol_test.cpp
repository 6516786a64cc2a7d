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
#include "fake_panel.h"
#include "frame/memory.h"
#include "host_records.h"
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

// A host of points, polygons and one map, enough for the pairing callbacks; it can report a
// polygon with more points than it showed the size scan.
struct FakeHost {
    std::vector<std::array<double, 3>> positions;
    std::vector<std::vector<LWPntID>> polygons;
    std::vector<std::optional<std::pair<float, float>>> shared;
    std::map<std::pair<int, int>, std::pair<float, float>> corners; // (polygon, point)
    std::vector<std::pair<int, std::array<float, 2>>> sharedWrites;
    EDPointInfo info = {};

    static FakeHost *Of(EDStateRef s) { return reinterpret_cast<FakeHost *>(s); }
    static int Index(const void *id) { return static_cast<int>(reinterpret_cast<uintptr_t>(id)) - 1; }
    static LWPntID Point(int i) { return reinterpret_cast<LWPntID>(static_cast<uintptr_t>(i + 1)); }
    static LWPolID Polygon(int i) { return reinterpret_cast<LWPolID>(static_cast<uintptr_t>(i + 1)); }

    MeshEditOp Edit() {
        MeshEditOp op = {};
        op.state = reinterpret_cast<EDStateRef>(this);
        op.pointInfo = [](EDStateRef s, LWPntID p) -> EDPointInfo * {
            FakeHost *h = Of(s);
            for (int c = 0; c < 3; ++c) h->info.position[c] = h->positions[Index(p)][c];
            h->info.pnt = p;
            return &h->info;
        };
        op.pointPos = [](EDStateRef s, LWPntID p, double pos[3]) {
            for (int c = 0; c < 3; ++c) pos[c] = Of(s)->positions[Index(p)][c];
        };
        op.polyPoints = [](EDStateRef s, LWPolID pol, const LWPntID **points) {
            const std::vector<LWPntID> &list = Of(s)->polygons[Index(pol)];
            *points = list.data();
            return static_cast<int>(list.size());
        };
        op.pointVGet = [](EDStateRef s, LWPntID p, float *uv) {
            const auto &value = Of(s)->shared[Index(p)];
            if (!value) return 0;
            uv[0] = value->first;
            uv[1] = value->second;
            return 1;
        };
        op.pointVPGet = [](EDStateRef s, LWPntID p, LWPolID pol, float *uv) {
            auto it = Of(s)->corners.find({Index(pol), Index(p)});
            if (it == Of(s)->corners.end()) return 0;
            uv[0] = it->second.first;
            uv[1] = it->second.second;
            return 1;
        };
        op.pntVMap = [](EDStateRef s, LWPntID p, LWID, const char *, int, const float *uv) {
            Of(s)->sharedWrites.push_back({Index(p), {uv[0], uv[1]}});
            return 0;
        };
        return op;
    }
};

// Hands every polygon, in order, to the classic or the ID pairing step.
void PairAll(FakeHost &host, PolygonSymmetryJob &job, bool classic) {
    for (size_t i = 0; i < host.polygons.size(); ++i) {
        if (!classic) {
            PairPolygon(&job, FakeHost::Polygon(static_cast<int>(i)));
            continue;
        }
        EDPolygonInfo info = {};
        info.pol = FakeHost::Polygon(static_cast<int>(i));
        info.flags = EDDF_SELECT;
        info.numPnts = static_cast<int>(host.polygons[i].size());
        info.points = host.polygons[i].data();
        PairSelectedPolygon(&job, &info);
    }
}

TEST(SymPolPairing, SourceLargerThanTheSizeScanSawStaysInsideTheTable) {
    for (bool classic : {true, false}) {
        FakeHost host;
        // Source: points 0..2 (x = 1, 2, 3), target: point 3 at x = -1 and point 4 at x = -3.
        host.positions = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {-1, 0, 0}, {-3, 0, 0}};
        host.shared = {std::pair{0.1f, 0.5f}, std::pair{0.2f, 0.5f}, std::pair{0.3f, 0.5f},
                       std::nullopt, std::nullopt};
        host.polygons = {{FakeHost::Point(0), FakeHost::Point(1), FakeHost::Point(2)},
                         {FakeHost::Point(3), FakeHost::Point(4)}};
        MeshEditOp edit = host.Edit();
        // The size scan was told two points; a guard entry after the table must stay untouched.
        MirrorEntry storage[3] = {};
        storage[2].uv[0] = 42.0f;
        PolygonSymmetryJob job = {};
        job.edit = &edit;
        job.mapName = "Texture";
        job.table = storage;
        job.centreUV[0] = 0.5f;
        job.maxPoints = 2;
        PairAll(host, job, classic);
        EXPECT_EQ(job.tableCount, 2) << classic;
        EXPECT_EQ(storage[2].uv[0], 42.0f) << classic;
        EXPECT_EQ(storage[2].position[0], 0.0) << classic;
        // Only the point with room in the table is matched: point 3 takes point 0's mirror.
        ASSERT_EQ(host.sharedWrites.size(), 1u) << classic;
        EXPECT_EQ(host.sharedWrites[0].first, 3);
        EXPECT_EQ(host.sharedWrites[0].second[0], 0.9f);
    }
}

// The whole activation against the fake host: one centre point, two polygons, every scan
// delivering them in order; enough to reach the table allocation at either build.
struct ActivationHost {
    FakeHost mesh;
    fakepanel::Services panels;
    MeshEditOp edit = {};
    uintptr_t build = 998;
    std::vector<std::string> messages;
    std::vector<int> doneCodes;
    static inline ActivationHost *current = nullptr;

    ActivationHost() {
        current = this;
        mesh.positions = {{0, 5, 0}, {1, 0, 0}, {-1, 0, 0}};
        mesh.shared = {std::pair{0.5f, 0.5f}, std::pair{0.25f, 0.3f}, std::pair{0.0f, 0.0f}};
        mesh.polygons = {{FakeHost::Point(1)}, {FakeHost::Point(2)}};
        edit = mesh.Edit();
        edit.done = [](EDStateRef, EDError code, int) { current->doneCodes.push_back(code); };
        edit.pointCount = [](EDStateRef, EltOpLayer, int) { return 1; };
        edit.polyCount = [](EDStateRef, EltOpLayer, int) { return 2; };
        edit.pointVSet = [](EDStateRef, void *, LWID, const char *) { return 0; };
        edit.pointScan = [](EDStateRef, EDPointScanFunc *f, void *d, EltOpLayer) {
            EDPointInfo info = {};
            info.pnt = FakeHost::Point(0);
            info.flags = EDDF_SELECT;
            return f(d, &info);
        };
        edit.idPointScan = [](EDStateRef, EDPointIDScanFunc *f, void *d, EltOpLayer, int) {
            return f(d, FakeHost::Point(0));
        };
        edit.polyScan = [](EDStateRef s, EDPolyScanFunc *f, void *d, EltOpLayer) {
            for (int i = 0; i < 2; ++i) {
                EDPolygonInfo info = {};
                info.pol = FakeHost::Polygon(i);
                info.flags = EDDF_SELECT;
                info.numPnts = 1;
                info.points = FakeHost::Of(s)->polygons[i].data();
                f(d, &info);
            }
            return 0;
        };
        edit.idPolyScan = [](EDStateRef, EDPolyIDScanFunc *f, void *d, EltOpLayer, int) {
            for (int i = 0; i < 2; ++i) f(d, FakeHost::Polygon(i));
            return 0;
        };
    }
    ~ActivationHost() { current = nullptr; }

    static MeshEditOp *Begin(int, int, EDSelectionMode) { return &current->edit; }
    static const char *Vmap(int, LWID *) { return "Texture"; }
    static void Error(const char *first, const char *) { current->messages.push_back(std::string("error:") + first); }
    static void Warning(const char *first, const char *) { current->messages.push_back(std::string("warning:") + first); }
    static void Info(const char *first, const char *) { current->messages.push_back(std::string("info:") + first); }
    static void *Global(const char *name, int) {
        static LWStateQueryFuncs query = StateQueryWith(Vmap);
        static LWMessageFuncs message = MessagesWith(Info, Error, Warning);
        if (!std::strcmp(name, LWSTATEQUERYFUNCS_GLOBAL)) return &query;
        if (!std::strcmp(name, LWMESSAGEFUNCS_GLOBAL)) return &message;
        if (!std::strcmp(name, LWPRODUCTINFO_GLOBAL)) return reinterpret_cast<void *>(current->build << 4);
        if (!std::strcmp(name, LWPANELFUNCS_GLOBAL)) return &current->panels.funcs;
        return nullptr;
    }
    int Activate() {
        LWModCommand command{};
        command.editBegin = Begin;
        return ActivateSymPol(0, Global, &command, nullptr);
    }
};

TEST(SymPolActivation, TableAllocationFailureReportsMemErrAndDiscards) {
    RememberedChoices = kRememberedChoicesInitial; // "< X >", "< U >"
    for (uintptr_t build : {997u, 998u}) {
        // The table, then its hashed index: either failing is the same failure.
        for (long failing : {1L, 2L}) {
            ActivationHost host;
            host.build = build;
            ModuleAllocFailAt(failing);
            EXPECT_EQ(host.Activate(), 0);
            ModuleAllocFailAt(0);
            EXPECT_EQ(host.messages, (std::vector<std::string>{"error:memErr"})) << build << " " << failing;
            EXPECT_EQ(host.doneCodes, (std::vector<int>{EDERR_USERABORT})) << build << " " << failing;
            EXPECT_TRUE(host.mesh.sharedWrites.empty()) << build;
            EXPECT_EQ(ModuleAllocLive(), 0);
        }

        // The same run with memory to spare writes the twin and keeps the edit.
        ActivationHost again;
        again.build = build;
        EXPECT_EQ(again.Activate(), 0);
        EXPECT_TRUE(again.messages.empty()) << build;
        EXPECT_EQ(again.doneCodes, (std::vector<int>{EDERR_NONE})) << build;
        ASSERT_EQ(again.mesh.sharedWrites.size(), 1u) << build;
        EXPECT_EQ(again.mesh.sharedWrites[0].second[0], 0.75f);
        EXPECT_EQ(ModuleAllocLive(), 0);
    }
}

} // namespace
