#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "fake_tool_host.h"
#include "frame/memory.h"
#include "host_records.h"
#include "tool/sym_tool.h"

namespace {

// --- The host's globals -------------------------------------------------------------------

struct FakePanel {
    LWXPanelControl *controls = nullptr;
    std::vector<void *> hints;
    LWXPanelDataDesc *values = nullptr;
    LWXPanelGetFunc *get = nullptr;
    LWXPanelSetFunc *set = nullptr;
    void *instance = nullptr;
    std::map<uint32_t, void *> data;
};

struct FakeHost {
    uintptr_t productInfo = 3000 << 4;
    bool query = true, xpanel = true, panelCreate = true;
    const char *currentMap = "Texture";
    FakePanel panel;
} host;

const char *CurrentMap(int, LWID *) { return host.currentMap; }
LWStateQueryFuncs queryFuncs = StateQueryWith(CurrentMap);

FakePanel *PanelOf(LWXPanelID id) { return reinterpret_cast<FakePanel *>(id); }
LWXPanelFuncs MakeXPanelFuncs() {
    LWXPanelFuncs funcs{};
    funcs.version = 1;
    funcs.create = [](int, LWXPanelControl *controls) -> LWXPanelID {
        if (!host.panelCreate) return nullptr;
        host.panel = FakePanel{};
        host.panel.controls = controls;
        return reinterpret_cast<LWXPanelID>(&host.panel);
    };
    funcs.destroy = [](LWXPanelID) {};
    funcs.describe = [](LWXPanelID p, LWXPanelDataDesc *values, LWXPanelGetFunc *get,
                        LWXPanelSetFunc *set) {
        PanelOf(p)->values = values;
        PanelOf(p)->get = get;
        PanelOf(p)->set = set;
    };
    funcs.hint = [](LWXPanelID p, uint32_t, void **hints) {
        for (; *hints != nullptr; ++hints) PanelOf(p)->hints.push_back(*hints);
    };
    funcs.viewInst = [](LWXPanelID p, void *instance) { PanelOf(p)->instance = instance; };
    funcs.setData = [](LWXPanelID p, uint32_t cid, void *data) { PanelOf(p)->data[cid] = data; };
    funcs.getData = [](LWXPanelID p, uint32_t cid) -> void * { return PanelOf(p)->data[cid]; };
    return funcs;
}
LWXPanelFuncs xpanelFuncs = MakeXPanelFuncs();

void *Global(const char *name, int) {
    std::string n = name;
    if (n == LWSTATEQUERYFUNCS_GLOBAL) return host.query ? &queryFuncs : nullptr;
    if (n == LWXPANELFUNCS_GLOBAL) return host.xpanel ? &xpanelFuncs : nullptr;
    if (n == LWPRODUCTINFO_GLOBAL) return reinterpret_cast<void *>(host.productInfo);
    return nullptr;
}

// --- One activation -----------------------------------------------------------------------

struct Tool {
    LWMeshEditTool record = {};
    LWToolFuncs funcs = {};
    int status;

    explicit Tool(int build = 3000) {
        host.productInfo = uintptr_t(build) << 4;
        record.tool = &funcs;
        record.extraField = 0x7777;
        status = ActivateSymTool(0, Global, &record, nullptr);
    }
    ~Tool() {
        if (status == 0) funcs.done(record.instance);
    }
    SymToolInstance *operator->() { return static_cast<SymToolInstance *>(record.instance); }
    LWInstance I() { return record.instance; }

    LWError Build(fake::Mesh &mesh) {
        MeshEditOp op = mesh.Edit();
        return record.build(record.instance, &op);
    }
    int Press(bool right, bool ctrl, int handle) {
        LWToolEvent event = {};
        event.flags = (right ? LWTOOLF_ALT_BUTTON : 0) | (ctrl ? LWTOOLF_CONSTRAIN : 0);
        funcs.down(I(), &event);
        return funcs.adjust(I(), &event, handle);
    }
    std::pair<float, float> HandleUV(int i) { return {(*this)->handles[i].u, (*this)->handles[i].v}; }
    // The handle at exactly (u, v), as the host's nearest-handle search would find it.
    int Find(float u, float v) {
        LWToolEvent event = {};
        for (int i = 0; i < funcs.count(I(), &event); ++i) {
            double pos[3];
            if (funcs.handle(I(), &event, i, pos) == i + 1 && pos[0] == u && pos[1] == v) return i;
        }
        return -1;
    }
};

class SymToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = FakeHost{};
        symToolDefaults = {0.5, 0.5, 0};
        live = ModuleAllocLive();
    }
    void TearDown() override { EXPECT_EQ(ModuleAllocLive(), live) << "every block released"; }
    long live = 0;
};

// A quad whose point 0 has a value of its own (0.2, 0.7) that equals point 2's shared value,
// and a triangle sharing points 1 and 2.
fake::Mesh TwoPolygons() {
    fake::Mesh m;
    m.shared = {fake::UV{0.1f, 0.1f}, fake::UV{0.9f, 0.1f}, fake::UV{0.2f, 0.7f},
                fake::UV{0.1f, 0.9f}, fake::UV{0.9f, 0.9f}};
    m.polygons = {{0, 1, 2, 3}, {1, 4, 2}};
    m.own[{0, 0}] = {0.2f, 0.7f};
    return m;
}

// --- Activation and the state callbacks ---------------------------------------------------

TEST_F(SymToolTest, ExtraEntriesOnlyAboveBuilds1165And2518) {
    struct Case {
        int build;
        bool above1165, above2518;
    } cases[] = {{0, false, false}, {1165, false, false}, {1166, true, false},
                 {2518, true, false}, {2519, true, true}};
    for (const Case &c : cases) {
        Tool t(c.build);
        ASSERT_EQ(t.status, 0);
        EXPECT_EQ(t->hostBuild, c.build);
        const LWToolFuncs &f = t.funcs;
        EXPECT_TRUE(f.done && f.draw && f.help && f.dirty && f.count && f.handle && f.start &&
                    f.adjust && f.down && f.move && f.up && f.event && f.panel);
        EXPECT_TRUE(t.record.test && t.record.build && t.record.end);
        EXPECT_EQ(f.extra14 != nullptr && f.extra15 != nullptr, c.above1165) << c.build;
        EXPECT_EQ(f.extra16 && f.extra17 && f.extra18 && f.extra19, c.above2518) << c.build;
        EXPECT_EQ(t.record.extraEnd != nullptr, c.above2518) << c.build;
        EXPECT_EQ(t.record.extraField, c.above2518 ? 0 : 0x7777) << c.build;
        if (c.above2518) {
            EXPECT_EQ(f.extra14(t.I(), nullptr), 0);
            EXPECT_EQ(f.extra17(t.I(), nullptr), 0);
            EXPECT_EQ(t.record.extraEnd(t.I(), nullptr), 0);
        }
    }
}

TEST_F(SymToolTest, ActivationFailures) {
    host.query = false;
    EXPECT_EQ(Tool().status, 2);
    host = FakeHost{};
    host.xpanel = false;
    EXPECT_EQ(Tool().status, 2);
    host = FakeHost{};
    ModuleAllocFailAt(1);
    Tool t;
    ModuleAllocFailAt(0);
    EXPECT_EQ(t.status, 3);
    EXPECT_EQ(t.record.instance, nullptr);
}

TEST_F(SymToolTest, BeforeCollectionNothingAnswersButTheFirstTestAndDirty) {
    Tool t;
    LWToolEvent event = {};
    EXPECT_EQ(t.record.test(t.I()), LWT_TEST_UPDATE);
    EXPECT_EQ(t.record.test(t.I()), LWT_TEST_NOTHING);
    EXPECT_EQ(t.funcs.dirty(t.I()), 1);
    EXPECT_EQ(t.funcs.dirty(t.I()), 0);
    EXPECT_STREQ(t.funcs.help(t.I(), &event), "UVSym(DISABLE)");
    EXPECT_EQ(t.funcs.count(t.I(), &event), 0);
    double pos[3] = {7, 7, 7};
    EXPECT_EQ(t.funcs.handle(t.I(), &event, 0, pos), 0);
    EXPECT_EQ(pos[0], 7);
    EXPECT_EQ(t.Press(true, false, 0), 0);
    EXPECT_EQ(t->clickMode, 0);
    EXPECT_EQ(t->markedHandle, -1);
    EXPECT_EQ(t.funcs.dirty(t.I()), 0) << "adjust before collection changes nothing";
}

TEST_F(SymToolTest, DoneRemembersCentreAndAxisForTheNextActivation) {
    {
        Tool t;
        t->centerU = 0.25;
        t->centerV = 0.75;
        t->symAxis = 1;
    }
    Tool next;
    EXPECT_EQ(next->centerU, 0.25);
    EXPECT_EQ(next->centerV, 0.75);
    EXPECT_EQ(next->symAxis, 1);
    next.funcs.event(next.I(), LWT_EVENT_RESET);
    next.funcs.done(next.I());
    next.status = -1; // released above
    EXPECT_EQ(symToolDefaults.centerU, 0.5);
    EXPECT_EQ(symToolDefaults.centerV, 0.5);
    EXPECT_EQ(symToolDefaults.symAxis, 1);
    SymToolDone(nullptr); // a null instance is no fault
}

// --- Presses, events and resets -----------------------------------------------------------

TEST_F(SymToolTest, PressFlagsChooseTheClickMode) {
    fake::Mesh mesh = TwoPolygons();
    Tool t;
    ASSERT_EQ(t.Build(mesh), nullptr);
    struct Case {
        bool right, ctrl;
        int before, after;
    } cases[] = {{true, false, 0, kClickMark}, {true, true, 0, kClickCenter},
                 {false, false, 0, kClickApply}, {false, true, kClickMark, kClickMark},
                 {false, true, kClickCenter, kClickCenter}};
    for (const Case &c : cases) {
        t->clickMode = c.before;
        LWToolEvent event = {};
        event.flags = (c.right ? LWTOOLF_ALT_BUTTON : 0) | (c.ctrl ? LWTOOLF_CONSTRAIN : 0);
        EXPECT_EQ(t.funcs.down(t.I(), &event), 0);
        EXPECT_EQ(t->clickMode, c.after) << c.right << c.ctrl;
    }
}

TEST_F(SymToolTest, EventTable) {
    fake::Mesh mesh = TwoPolygons();
    struct Case {
        int code;
        int pendingTest; // -1: unchanged
        bool clearsMark, keepsCollection;
    } cases[] = {{LWT_EVENT_DROP, 3, true, true}, {LWT_EVENT_RESET, 0, true, true},
                 {LWT_EVENT_ACTIVATE, 1, false, true}, {kSymEventFullReset, 3, true, false},
                 {7, -1, false, true}};
    for (const Case &c : cases) {
        Tool t;
        t->symAxis = 1;
        ASSERT_EQ(t.Build(mesh), nullptr);
        t.Press(true, false, 1);
        t->centerU = 0.1;
        t->pendingTest = 9;
        t->needsRedraw = 0;
        t.funcs.event(t.I(), c.code);
        EXPECT_EQ(t->pendingTest, c.pendingTest < 0 ? 9 : c.pendingTest) << c.code;
        EXPECT_EQ(t->needsRedraw, 1) << c.code;
        EXPECT_EQ(t->markedHandle, c.clearsMark ? -1 : 1) << c.code;
        EXPECT_EQ(t->centerU, c.clearsMark ? 0.5 : 0.1) << c.code;
        EXPECT_EQ(t->markUV[0], c.clearsMark ? 0.0f : t.HandleUV(1).first) << c.code;
        EXPECT_EQ(t->collected, c.keepsCollection ? 1 : 0) << c.code;
        EXPECT_EQ(t->handles != nullptr, c.keepsCollection) << c.code;
        EXPECT_EQ(t->clickMode, c.keepsCollection ? kClickMark : 0) << c.code;
        EXPECT_EQ(t->symAxis, 1) << "no event changes the axis";
    }
}

TEST_F(SymToolTest, DropBeforeCollectionOnlyAsksForARedraw) {
    Tool t;
    t->centerU = 0.1;
    t->needsRedraw = 0;
    t.funcs.event(t.I(), LWT_EVENT_DROP);
    EXPECT_EQ(t->pendingTest, 0);
    EXPECT_EQ(t->needsRedraw, 1);
    EXPECT_EQ(t->centerU, 0.1);
}

TEST_F(SymToolTest, EndWithoutKeepResetsFullyAndTheNextBuildCollectsAnew) {
    fake::Mesh mesh = TwoPolygons();
    Tool t;
    ASSERT_EQ(t.Build(mesh), nullptr);
    t.record.end(t.I(), 1);
    EXPECT_EQ(t->pendingTest, 1);
    EXPECT_EQ(t->collected, 1);
    t.Press(true, false, 0);
    t->symAxis = 1;
    t.record.end(t.I(), 0);
    EXPECT_EQ(t->pendingTest, 0);
    EXPECT_EQ(t->collected, 0);
    EXPECT_EQ(t->handles, nullptr);
    EXPECT_EQ(t->corners, nullptr);
    EXPECT_EQ(t->handleCount + t->cornerCount + t->polygonCount + t->clickMode, 0);
    EXPECT_EQ(t->markedHandle, -1);
    EXPECT_EQ(t->symAxis, 1);
    EXPECT_STREQ(t->uvMapName, "Texture");
    ASSERT_EQ(t.Build(mesh), nullptr);
    EXPECT_EQ(t->collected, 1);
    EXPECT_EQ(t->handleCount, 5);
}

// --- Collection ---------------------------------------------------------------------------

TEST_F(SymToolTest, EqualOwnAndSharedValuesFormOneHandleWrittenEachItsWay) {
    for (int build : {997, 998}) {
        fake::Mesh mesh = TwoPolygons();
        Tool t(build);
        ASSERT_EQ(t.Build(mesh), nullptr);
        LWToolEvent event = {};
        EXPECT_STREQ(t.funcs.help(t.I(), &event), "UVSym(MARK:Right, APPLY:Left, CENTER:Ctrl+Right)");
        EXPECT_EQ(t->polygonCount, 2);
        EXPECT_EQ(t->cornerCount, 7);
        ASSERT_EQ(t.funcs.count(t.I(), &event), 5) << build;
        EXPECT_TRUE(mesh.doneCodes.empty()) << "the collecting build ends no edit";
        int shared = t.Find(0.2f, 0.7f);
        ASSERT_GE(shared, 0);
        EXPECT_EQ(t->handles[shared].refCount, 2);

        int source = t.Find(0.1f, 0.1f);
        t.Press(true, false, source);
        t.Press(false, false, shared);
        EXPECT_EQ(t.HandleUV(shared), std::make_pair(0.9f, 0.1f));
        EXPECT_EQ(t.record.test(t.I()), LWT_TEST_UPDATE);
        mesh.scans = 0;
        ASSERT_EQ(t.Build(mesh), nullptr);
        EXPECT_EQ(mesh.scans, build == 997 ? 1 : 0) << "the classic host gets its empty scan";
        ASSERT_EQ(mesh.writes.size(), 2u);
        EXPECT_EQ(mesh.writes[0].polygon, 0) << "the own value first, with pntVPMap";
        EXPECT_EQ(mesh.writes[0].point, 0);
        EXPECT_EQ(mesh.writes[1].polygon, -1) << "then the shared value, with pntVMap";
        EXPECT_EQ(mesh.writes[1].point, 2);
        EXPECT_EQ(mesh.writes[1].u, 0.9f);
        EXPECT_EQ(mesh.doneCodes, std::vector<int>{0});
        EXPECT_EQ(t->clickMode, 0);
        EXPECT_EQ(t->pendingTest, 0);
    }
}

TEST_F(SymToolTest, ApplyAcrossUAndVMovesTheHandleAndItsCorners) {
    struct Case {
        int axis;
        float u, v;
    } cases[] = {{0, 0.8f, 0.7f}, {1, 0.2f, 0.3f}};
    for (const Case &c : cases) {
        fake::Mesh mesh = TwoPolygons();
        Tool t;
        t->symAxis = c.axis;
        ASSERT_EQ(t.Build(mesh), nullptr);
        int marked = t.Find(0.2f, 0.7f);
        int target = t.Find(0.9f, 0.9f);
        EXPECT_EQ(t.Press(true, false, marked), marked);
        EXPECT_EQ(t.Press(false, false, target), target);
        t.Press(false, false, target); // a drag repeats the same action
        EXPECT_EQ(t.HandleUV(target), std::make_pair(c.u, c.v)) << c.axis;
        EXPECT_EQ(t->handles[target].changed, 1);
        // Corner 5 is point 4 in the triangle, showing its shared value.
        EXPECT_EQ(t->corners[5].position[0], c.u);
        EXPECT_EQ(t->corners[5].position[1], c.v);
        EXPECT_EQ(t->corners[5].position[2], 0.0f);
        EXPECT_EQ(t->corners[0].position[0], 0.2f) << "other corners stay";
    }
}

TEST_F(SymToolTest, EveryLaterBuildWritesEveryChangedHandleAgain) {
    fake::Mesh mesh = TwoPolygons();
    Tool t;
    ASSERT_EQ(t.Build(mesh), nullptr);
    t.Press(true, false, t.Find(0.1f, 0.1f));
    t.Press(false, false, t.Find(0.9f, 0.9f));
    ASSERT_EQ(t.Build(mesh), nullptr);
    t.Press(false, false, t.Find(0.1f, 0.9f));
    mesh.writes.clear();
    ASSERT_EQ(t.Build(mesh), nullptr);
    EXPECT_EQ(mesh.writes.size(), 2u);
    mesh.writes.clear();
    t.Press(true, false, 0); // a MARK alone still ends the edit, writing the same again
    ASSERT_EQ(t.Build(mesh), nullptr);
    EXPECT_EQ(mesh.writes.size(), 2u);
    EXPECT_EQ(mesh.doneCodes, (std::vector<int>{0, 0, 0}));
}

TEST_F(SymToolTest, AWriteErrorStopsTheWriteBackWithItsCode) {
    fake::Mesh mesh = TwoPolygons();
    mesh.writeErrors[0] = 7;
    Tool t;
    ASSERT_EQ(t.Build(mesh), nullptr);
    t.Press(true, false, t.Find(0.1f, 0.1f));
    t.Press(false, false, t.Find(0.2f, 0.7f)); // refs: point 0 in the quad (fails), point 2
    t.Press(false, false, t.Find(0.9f, 0.9f));
    EXPECT_EQ(t.Build(mesh), nullptr);
    EXPECT_TRUE(mesh.writes.empty());
    EXPECT_EQ(mesh.doneCodes, std::vector<int>{7});
    EXPECT_EQ(t->clickMode, 0);
    EXPECT_EQ(t->needsRedraw, 1);
    EXPECT_EQ(t->pendingTest, 0);
    mesh.writeErrors.clear();
    EXPECT_EQ(t.Build(mesh), nullptr);
    EXPECT_EQ(mesh.writes.size(), 3u) << "the changed flags stay, so every handle is tried again";
}

TEST_F(SymToolTest, CenterMovesTheLineAndApplyRefusesAMirrorThatIsNoNumber) {
    fake::Mesh mesh = TwoPolygons();
    mesh.shared[3] = fake::UV{std::nanf(""), 0.5f};
    Tool t;
    ASSERT_EQ(t.Build(mesh), nullptr);
    t.Press(true, true, t.Find(0.9f, 0.1f));
    EXPECT_EQ(t->centerU, double(0.9f));
    EXPECT_EQ(t->centerV, double(0.1f));
    int nanHandle = t->handleCount - 1; // not a number orders last
    ASSERT_TRUE(std::isnan(t->handles[nanHandle].u));
    t.Press(true, true, nanHandle);
    EXPECT_EQ(t->centerU, double(0.9f)) << "a centre that is no number is refused";
    t.Press(true, false, nanHandle);
    t.Press(false, false, 0);
    EXPECT_EQ(t->handles[0].changed, 0);
    EXPECT_EQ(t->pendingTest, 0) << "a refused APPLY asks for no update";
    t.Press(true, false, 0);
    t->centerU = 1e300;
    t.Press(false, false, 1);
    EXPECT_EQ(t->handles[1].changed, 0) << "an overflowing mirror is refused";
    EXPECT_EQ(t.Press(false, false, 99), 99);
    EXPECT_EQ(t.Press(false, false, -1), -1) << "indices the tool never gave out change nothing";
}

TEST_F(SymToolTest, CollectionProblemsLeaveTheToolUncollected) {
    Tool t;
    fake::Mesh empty;
    empty.shared = {fake::UV{0.1f, 0.1f}};
    EXPECT_STREQ(t.Build(empty), "no selected Pol");
    fake::Mesh mesh = TwoPolygons();
    mesh.deletedPolygons = {0, 1};
    host.currentMap = nullptr;
    EXPECT_STREQ(t.Build(mesh), "no selected UV");
    EXPECT_EQ(t->collected, 0);
    EXPECT_EQ(t->pendingTest, 1) << "untouched";
    host.currentMap = "Texture";
    ASSERT_EQ(t.Build(mesh), nullptr) << "deleted polygons are counted but not kept";
    EXPECT_EQ(t->polygonCount, 0);
    EXPECT_EQ(t->handleCount, 5) << "the points' shared values still make handles";
    EXPECT_TRUE(empty.doneCodes.empty() && mesh.doneCodes.empty());
}

TEST_F(SymToolTest, EveryFailedAllocationGivesErrAndReleasesAll) {
    fake::Mesh mesh = TwoPolygons();
    Tool t;
    long k = 1;
    for (;; ++k) {
        ModuleAllocFailAt(k);
        LWError result = t.Build(mesh);
        long attempts = ModuleAllocAttempts();
        ModuleAllocFailAt(0);
        if (attempts < k) {
            EXPECT_EQ(result, nullptr);
            break;
        }
        EXPECT_STREQ(result, "err") << "allocation " << k;
        EXPECT_EQ(t->collected, 0);
        EXPECT_EQ(t->handles, nullptr);
        EXPECT_EQ(ModuleAllocLive(), live + 1) << "only the instance is held after " << k;
    }
    EXPECT_EQ(k, 16) << "map name, polygons, counts, corners, corner links, samples, link array and table, "
                        "runs, sample order, sort scratch, refs, handles, ref corners, changed list";
    EXPECT_EQ(t->collected, 1);
}

TEST_F(SymToolTest, MeshesWithoutValuesOrWithOneValueStillCollect) {
    fake::Mesh none = TwoPolygons();
    none.own.clear();
    for (auto &uv : none.shared) uv.reset();
    none.shared[1] = fake::UV{0.4f, 0.6f};
    Tool t;
    ASSERT_EQ(t.Build(none), nullptr);
    EXPECT_EQ(t->handleCount, 1);
    // Corner 2 (point 2) has no value and follows corner 1 (point 1, (0.4, 0.6)).
    EXPECT_EQ(t->corners[2].position[0], 0.0f);
    EXPECT_EQ(t->corners[2].position[1], 0.0f);
    EXPECT_EQ(t->corners[1].position[0], 0.4f);

    fake::Mesh same = TwoPolygons();
    for (auto &uv : same.shared) uv = fake::UV{0.3f, 0.3f};
    same.own[{0, 0}] = {0.3f, 0.3f};
    Tool u;
    ASSERT_EQ(u.Build(same), nullptr);
    EXPECT_EQ(u->handleCount, 1);
    EXPECT_EQ(u->handles[0].refCount, 6);
}

// --- Drawing and the panel ----------------------------------------------------------------

struct DrawLog {
    std::vector<std::string> calls;
    static void Move(void *d, const float *p, int flag) { Log(d, "moveTo", p, flag); }
    static void Line(void *d, const float *p, int flag) { Log(d, "lineTo", p, flag); }
    static void Circle(void *d, double r, int flag) {
        static_cast<DrawLog *>(d)->calls.push_back("circle " + std::to_string(r) + " " +
                                                   std::to_string(flag));
    }
    static void Log(void *d, const char *what, const float *p, int flag) {
        char text[128];
        snprintf(text, sizeof text, "%s %g %g %g %d", what, p[0], p[1], p[2], flag);
        static_cast<DrawLog *>(d)->calls.push_back(text);
    }
};

std::vector<std::string> Draw(Tool &t, int axis) {
    DrawLog log;
    LWWireDrawAccess access{};
    access.data = &log;
    access.moveTo = DrawLog::Move;
    access.lineTo = DrawLog::Line;
    access.circle = DrawLog::Circle;
    access.axis = axis;
    t.funcs.draw(t.I(), &access);
    return log.calls;
}

TEST_F(SymToolTest, DrawsLineOutlinesAndMarkOnlyInTheViewAlongZ) {
    fake::Mesh mesh = TwoPolygons();
    Tool t;
    EXPECT_TRUE(Draw(t, 2).empty()) << "nothing before collection";
    ASSERT_EQ(t.Build(mesh), nullptr);
    for (int axis : {0, 1, 3}) EXPECT_TRUE(Draw(t, axis).empty()) << axis;
    t.Press(true, false, t.Find(0.9f, 0.9f));
    t->symAxis = 1;
    t->centerV = 0.25;
    std::vector<std::string> expected = {
        "moveTo -0.2 0.25 -0.01 1", "lineTo 1.2 0.25 -0.01 0",
        "moveTo 0.2 0.7 0 0",       "lineTo 0.9 0.1 0 0",  "lineTo 0.2 0.7 0 0",
        "lineTo 0.1 0.9 0 0",       "lineTo 0.2 0.7 0 0",  "moveTo 0.9 0.1 0 0",
        "lineTo 0.9 0.9 0 0",       "lineTo 0.2 0.7 0 0",  "lineTo 0.9 0.1 0 0",
        "moveTo 0.9 0.9 -0.01 0",   "circle 0.500000 101",
    };
    EXPECT_EQ(Draw(t, 2), expected);
    t->symAxis = 0;
    t->centerU = 0.75;
    std::vector<std::string> calls = Draw(t, 2);
    EXPECT_EQ(calls[0], "moveTo 0.75 -0.2 -0.01 1");
    EXPECT_EQ(calls[1], "lineTo 0.75 1.2 -0.01 0");
}

TEST_F(SymToolTest, PanelValuesHintsAndAccept) {
    Tool t;
    host.panelCreate = false;
    EXPECT_EQ(t.funcs.panel(t.I()), nullptr);
    host.panelCreate = true;
    LWXPanelID id = t.funcs.panel(t.I());
    ASSERT_EQ(id, reinterpret_cast<LWXPanelID>(&host.panel));
    FakePanel &p = host.panel;
    std::vector<std::string> labels;
    for (LWXPanelControl *c = p.controls; c->cid != 0; ++c)
        labels.push_back(std::to_string(c->cid) + " " + c->label + " " + c->ctrlclass);
    EXPECT_EQ(labels, (std::vector<std::string>{"32769 Accept vButton", "32770 Sym U/V iChoice",
                                                "32771 centerU float", "32772 centerV float"}));
    std::vector<std::string> values;
    for (LWXPanelDataDesc *v = p.values; v->vid != 0; ++v)
        values.push_back(std::to_string(v->vid) + " '" + v->name + "' " + v->datatype);
    EXPECT_EQ(values, (std::vector<std::string>{"32770 '' integer", "32771 '' float",
                                                "32772 '' float"}));
    ASSERT_EQ(p.hints.size(), 6u);
    EXPECT_EQ(uintptr_t(p.hints[0]), 0x3D015F02u);
    EXPECT_EQ(uintptr_t(p.hints[1]), 0x8001u);
    EXPECT_EQ(uintptr_t(p.hints[3]), 0x3D014503u);
    EXPECT_EQ(uintptr_t(p.hints[4]), 0x8002u);
    const char *const *choices = static_cast<const char *const *>(p.hints[5]);
    EXPECT_STREQ(choices[0], "U");
    EXPECT_STREQ(choices[1], "V");
    EXPECT_EQ(choices[2], nullptr);
    EXPECT_EQ(p.instance, t.I());
    EXPECT_EQ(p.data[0x8001], t.I());
    EXPECT_EQ(p.data[0], t.I());

    EXPECT_EQ(p.get(t.I(), 0x8003), &t->centerU);
    EXPECT_EQ(p.get(t.I(), 0x8004), &t->centerV);
    EXPECT_EQ(p.get(t.I(), 0x8002), &t->symAxis);
    EXPECT_EQ(p.get(t.I(), 0x8001), nullptr);
    t->needsRedraw = 0;
    double centre = 0.125;
    int32_t axis = 1, badAxis = 2;
    EXPECT_EQ(p.set(t.I(), 0x8005, &centre), 0);
    EXPECT_EQ(p.set(t.I(), 0x8002, &badAxis), 0);
    EXPECT_EQ(t->needsRedraw, 0);
    EXPECT_EQ(p.set(t.I(), 0x8004, &centre), 1);
    EXPECT_EQ(t->centerV, 0.125);
    EXPECT_EQ(p.set(t.I(), 0x8002, &axis), 1);
    EXPECT_EQ(t->symAxis, 1);
    EXPECT_EQ(t->needsRedraw, 1);
    int before = t->pendingTest;
    reinterpret_cast<LWXPanelBtnClickFunc *>(p.hints[2])(id, 0x8001);
    EXPECT_EQ(t->pendingTest, 2);
    EXPECT_NE(before, 2);
}

} // namespace
