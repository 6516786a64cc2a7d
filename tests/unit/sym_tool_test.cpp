// The symmetry tool through the entries its activation fills, played on the host simulator as
// the host plays it: what it holds shows only in what its callbacks answer, draw and write.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "frame/frame.h"
#include "frame/memory.h"
#include "sym_tool_fixture.h"
#include "test_host.h"
#include "tool/sym_tool.h"

namespace {

using testhost::DrawCall;
using testhost::ToolSession;
using namespace symtooltest;

// The marked handle, found from the circle the draw makes round it: -1 for no circle, -2 for
// a circle round no handle.
int Marked(ToolSession &t) {
    // A marked handle shows as two consecutive draw calls, a move to its position and then the
    // circle. The circle carries no position that is read here, so the lookup uses the call before
    // it.
    const std::vector<DrawCall> calls = t.DrawCalls(kViewAlongZ);
    // The scan starts at 1 because the body reads the call before the current one.
    for (size_t i = 1; i < calls.size(); ++i)
        if (calls[i].what == "circle") {
            const int found = t.Find(calls[i - 1].p[0], calls[i - 1].p[1]);
            return found < 0 ? -2 : found;
        }
    return -1;
}

using Corner = std::array<float, 3>;

// The outlines the draw makes after the symmetry line, each as its corners in order (the
// closing line back to the first corner left out).
std::vector<std::vector<Corner>> Outlines(ToolSession &t) {
    // The first two calls are the move and the line of the symmetry line, so the scan below starts
    // at 2. An uncollected tool draws nothing, and the result is then empty.
    const std::vector<DrawCall> calls = t.DrawCalls(kViewAlongZ);
    std::vector<std::vector<Corner>> outlines;
    for (size_t i = 2; i < calls.size(); ++i) {
        const DrawCall &c = calls[i];
        // The move that precedes the mark's circle would otherwise open an outline of its own, so
        // this test has to come before the one that starts an outline.
        if (c.what == "moveTo" && i + 1 < calls.size() && calls[i + 1].what == "circle") break;
        if (c.what == "moveTo") outlines.emplace_back();
        if (outlines.empty()) break;
        outlines.back().push_back({c.p[0], c.p[1], c.p[2]});
    }
    // The quad is drawn as one move and four lines, five entries, and loses its last to become
    // four corners. An outline is created only together with its first entry, so there is
    // something to pop.
    for (auto &outline : outlines) outline.pop_back();
    return outlines;
}

// What the tool's next adjust does, found by an adjust of handle `probe` with no press before
// it: a MARK marks the probe, a CENTER centres on it, an APPLY mirrors the mark onto it, and
// no mode changes nothing. The probe must be neither the mark nor the centre, its value must
// be no other handle's, and the mark's mirror must not be its value; with no mark, an APPLY
// shows as no mode.
int ClickModeBy(ToolSession &t, int probe) {
    // The adjust below may change the handle, the centre or the mark, so all three are read first
    // and compared afterwards.
    const std::pair<float, float> before = t.HandleUV(probe);
    const double centerU = t.GetFloat(kCenterUValue);
    const double centerV = t.GetFloat(kCenterVValue);
    const int mark = Marked(t);
    // The event has neither flag set and no down goes before it, so the adjust acts in whatever
    // mode the tool already holds and this probe chooses none itself.
    LWToolEvent event = ToolSession::Event(false, false);
    t.funcs.adjust(t.I(), &event, probe);
    if (mark != probe && Marked(t) == probe) return kClickMark;
    const double u = t.GetFloat(kCenterUValue), v = t.GetFloat(kCenterVValue);
    // Either component may be the one that moves: from a centre of (0.9, 0.1) to a probe at (0.9,
    // 0.9) only V changes. Widening a float to double is exact, so plain equality is enough.
    if ((u != centerU || v != centerV) && u == double(before.first) && v == double(before.second)) return kClickCenter;
    if (t.HandleUV(probe) != before) return kClickApply;
    return kClickNone;
}

// Holds one simulated host at a time and checks two things round the tests: that a host saw no
// violations, and that the module's count of live allocations returns to where it stood.
class SymToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The defaults are global and the tool's done writes them, so they are put back both
        // before and after a test. Otherwise one test's centre and axis would be the next one's
        // starting values.
        symToolDefaults = {0.5, 0.5, 0};
        live = ModuleAllocLive();
    }
    void TearDown() override {
        // A host's violations can be read only while it exists, so they are checked before the
        // reset. A test that started no host has nothing to check.
        if (host) {
            EXPECT_TRUE(host->Violations().empty()) << testhost::ViolationText(*host);
        }
        host.reset();
        symToolDefaults = {0.5, 0.5, 0};
        // A session local to the test body has been destroyed by the time this runs, so an
        // instance that its end failed to release shows here as a higher count.
        EXPECT_EQ(ModuleAllocLive(), live) << "every block released";
    }
    // A new host with `mesh`, in its first step; the one before is gone.
    hostsim::Host &Start(hostsim::HostConfig config = {}, hostsim::Mesh mesh = TwoPolygons()) {
        // TearDown sees only the last host. A test that starts several, one for each case of a
        // loop, has the earlier ones checked here.
        if (host) {
            EXPECT_TRUE(host->Violations().empty()) << testhost::ViolationText(*host);
        }
        // Assigning the new host directly would construct it before the old one was destroyed. The
        // explicit reset keeps two hosts from existing at once.
        host.reset();
        host = std::make_unique<hostsim::Host>(std::move(config), std::move(mesh));
        host->BeginStep(0, nullptr);
        return *host;
    }
    // Searches the whole log of the current host. Start replaces the host, so calls from an
    // earlier case cannot be found here.
    bool Traced(const std::string &call) const {
        for (const hostsim::Json &entry : host->log().trace)
            if (entry.value("call", "") == call) return true;
        return false;
    }
    // Empty until Start is called, so a test has to call Start before it activates the tool or
    // uses the host.
    std::unique_ptr<hostsim::Host> host;
    // The number of live module allocations before the test; the leak checks are relative to it.
    long live = 0;
};

// --- Activation and the state callbacks ---------------------------------------------------

TEST_F(SymToolTest, ExtraEntriesOnlyAboveBuilds1165And2518) {
    // The builds sit on both sides of each limit: 1165 and 1166 for the first pair of entries,
    // 2518 and 2519 for the other four and the record's extra end. Both limits are exclusive.
    struct Case {
        uint32_t build;
        bool above1165, above2518;
    } cases[] = {{0, false, false}, {1165, false, false}, {1166, true, false}, {2518, true, false}, {2519, true, true}};
    for (const Case &c : cases) {
        hostsim::HostConfig config;
        config.build = c.build;
        Start(config);
        ToolSession t(ActivateSymTool);
        ASSERT_EQ(t.status, 0);
        const LWToolFuncs &f = t.funcs;
        EXPECT_TRUE(f.done && f.draw && f.help && f.dirty && f.count && f.handle && f.start && f.adjust && f.down &&
                    f.move && f.up && f.event && f.panel);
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
        // The build the activation read also picks the collection's scans.
        ASSERT_EQ(t.Build(), nullptr);
        // Of these builds only 0 is at or below 997, so it alone expects the classic scan. The
        // others expect the ID scan and no trace of the classic one.
        EXPECT_EQ(Traced("polyScan"), c.build <= 997) << c.build;
        EXPECT_EQ(Traced("idPolyScan"), c.build > 997) << c.build;
    }
}

// Either host global missing by itself gives status 2, while a failed allocation of the instance
// gives 3 and leaves the record without an instance.
TEST_F(SymToolTest, ActivationFailures) {
    for (const char *global : {LWSTATEQUERYFUNCS_GLOBAL, LWXPANELFUNCS_GLOBAL}) {
        hostsim::HostConfig config;
        config.missing = {global};
        Start(config);
        EXPECT_EQ(ToolSession(ActivateSymTool).status, 2) << global;
    }
    Start();
    // The first allocation from here on fails. The injection is switched off again right after the
    // activation so that nothing later in the test is hit by it.
    ModuleAllocFailAt(1);
    ToolSession t(ActivateSymTool);
    ModuleAllocFailAt(0);
    EXPECT_EQ(t.status, 3);
    EXPECT_EQ(t.record.instance, nullptr);
}

TEST_F(SymToolTest, BeforeCollectionNothingAnswersButTheFirstTestAndDirty) {
    Start();
    ToolSession t(ActivateSymTool);
    LWToolEvent event = {};
    // The first answer is the update a fresh activation has pending. Asking takes it, so the
    // second call gets nothing; dirty below is taken by reading in the same way.
    EXPECT_EQ(t.record.test(t.I()), LWT_TEST_UPDATE);
    EXPECT_EQ(t.record.test(t.I()), LWT_TEST_NOTHING);
    EXPECT_EQ(t.funcs.dirty(t.I()), 1);
    EXPECT_EQ(t.funcs.dirty(t.I()), 0);
    EXPECT_STREQ(t.funcs.help(t.I(), &event), "UVSym(DISABLE)");
    EXPECT_EQ(t.funcs.count(t.I(), &event), 0);
    // The sevens are a marker: a handle call that finds no collection returns 0 and must leave the
    // caller's position as it was.
    double pos[3] = {7, 7, 7};
    EXPECT_EQ(t.funcs.handle(t.I(), &event, 0, pos), 0);
    EXPECT_EQ(pos[0], 7);
    EXPECT_EQ(t.Press(true, false, 0), 0);
    EXPECT_EQ(t.funcs.dirty(t.I()), 0) << "adjust before collection changes nothing";
    // Neither a mark nor a click mode came of the press: a collection shows none.
    ASSERT_EQ(t.Build(), nullptr);
    EXPECT_EQ(Marked(t), -1);
    EXPECT_EQ(ClickModeBy(t, t.Find(0.9f, 0.9f)), kClickNone);
}

TEST_F(SymToolTest, DoneRemembersCentreAndAxisForTheNextActivation) {
    Start();
    {
        // The inner scope matters: the session's end runs the tool's done, which stores the centre
        // and axis that the next activation starts from.
        ToolSession t(ActivateSymTool);
        ASSERT_EQ(t.SetFloat(kCenterUValue, 0.25), 1);
        ASSERT_EQ(t.SetFloat(kCenterVValue, 0.75), 1);
        ASSERT_EQ(t.SetInt(kAxisValue, 1), 1);
    }
    ToolSession next(ActivateSymTool);
    EXPECT_EQ(next.GetFloat(kCenterUValue), 0.25);
    EXPECT_EQ(next.GetFloat(kCenterVValue), 0.75);
    EXPECT_EQ(next.GetInt(kAxisValue), 1);
    // RESET puts the centre back to 0.5 but leaves the axis, so the done that follows stores 0.5,
    // 0.5 and axis 1 instead of the 0.25 and 0.75 it began with.
    next.funcs.event(next.I(), LWT_EVENT_RESET);
    next.Done();
    EXPECT_EQ(symToolDefaults.centerU, 0.5);
    EXPECT_EQ(symToolDefaults.centerV, 0.5);
    EXPECT_EQ(symToolDefaults.symAxis, 1);
    SymToolDone(nullptr); // a null instance is no fault
}

// --- Presses, events and resets -----------------------------------------------------------

TEST_F(SymToolTest, PressFlagsChooseTheClickMode) {
    Start();
    // The mode before the press matters only for Ctrl with the left button, which chooses nothing
    // and leaves the old mode. The last two rows show that for MARK and for CENTER.
    struct Case {
        bool right, ctrl;
        int before, after;
    } cases[] = {{true, false, 0, kClickMark},
                 {true, true, 0, kClickCenter},
                 {false, false, 0, kClickApply},
                 {false, true, kClickMark, kClickMark},
                 {false, true, kClickCenter, kClickCenter}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.right) + std::to_string(c.ctrl) + " after " + std::to_string(c.before));
        ToolSession t(ActivateSymTool);
        ASSERT_EQ(t.Build(), nullptr);
        // Every case has a mark, so that an APPLY shows; a write-back ends the modes.
        t.Press(true, false, t.Find(0.1f, 0.1f));
        // This build ends the mode the MARK press left but keeps the mark itself, so the row
        // starts with no mode and an APPLY can still show.
        if (c.before == kClickNone) {
            ASSERT_EQ(t.Build(), nullptr);
        }
        if (c.before == kClickCenter) t.Press(true, true, t.Find(0.9f, 0.1f));
        LWToolEvent event = ToolSession::Event(c.right, c.ctrl);
        // Only down is called here, since it is what chooses the mode. The adjust that reveals it
        // is made by ClickModeBy: an APPLY would turn (0.9, 0.9) into (0.9, 0.1), the mirror of
        // the mark (0.1, 0.1) about U 0.5.
        EXPECT_EQ(t.funcs.down(t.I(), &event), 0);
        EXPECT_EQ(ClickModeBy(t, t.Find(0.9f, 0.9f)), c.after);
    }
}

TEST_F(SymToolTest, EventTable) {
    Start();
    struct Case {
        int code;
        int pendingTest; // -1: unchanged
        bool clearsMark, keepsCollection;
    } cases[] = {{LWT_EVENT_DROP, 3, true, true},
                 {LWT_EVENT_RESET, 0, true, true},
                 {LWT_EVENT_ACTIVATE, 1, false, true},
                 {kSymEventFullReset, 3, true, false},
                 {7, -1, false, true}};
    // Handle 1 marked, the centre at U 0.1, the line across V, a pending ACCEPT (which no
    // event gives) and the redraws asked so far taken; then the event.
    auto stage = [](ToolSession &t, int code) {
        // The order matters: handles exist only after the build, and dirty is read last so that a
        // redraw seen after the event was asked for by the event and not by these steps.
        ASSERT_EQ(t.SetInt(kAxisValue, 1), 1);
        ASSERT_EQ(t.Build(), nullptr);
        t.Press(true, false, 1);
        ASSERT_EQ(t.SetFloat(kCenterUValue, 0.1), 1);
        t.Click(kAcceptId);
        t.funcs.dirty(t.I());
        t.funcs.event(t.I(), code);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("event " + std::to_string(c.code));
        {
            ToolSession t(ActivateSymTool);
            stage(t, c.code);
            // An event that sets no answer of its own must leave the ACCEPT from the panel
            // pending. For the others the event's answer replaces it.
            EXPECT_EQ(t.record.test(t.I()), c.pendingTest < 0 ? LWT_TEST_ACCEPT : c.pendingTest);
            EXPECT_EQ(t.funcs.dirty(t.I()), 1);
            EXPECT_EQ(Marked(t), c.clearsMark ? -1 : 1);
            // The centre follows the mark: events that clear the mark also put U back to 0.5, and
            // the others leave the 0.1 set above.
            EXPECT_EQ(t.GetFloat(kCenterUValue), c.clearsMark ? 0.5 : 0.1);
            EXPECT_EQ(t.Count(), c.keepsCollection ? 5 : 0);
            EXPECT_EQ(t.GetInt(kAxisValue), 1) << "no event changes the axis";
            if (!c.keepsCollection) {
                ASSERT_EQ(t.Build(), nullptr);
                EXPECT_GT(t.lastScans, 0) << "the collection went, so the build collects anew";
                EXPECT_EQ(ClickModeBy(t, t.Find(0.9f, 0.9f)), kClickNone);
            } else {
                const int probe = t.Find(0.9f, 0.9f);
                ASSERT_NE(probe, 1);
                // Dropping the mark does not end the mode. The press made while staging chose
                // MARK, so the next adjust marks the probe even after DROP or RESET.
                EXPECT_EQ(ClickModeBy(t, probe), kClickMark);
                ASSERT_EQ(t.Build(), nullptr);
                EXPECT_EQ(t.lastScans, 0) << "the collection stays, so the build only writes";
            }
        }
        // A full reset leaves no handles to press, so the APPLY check below applies only where the
        // collection stays.
        if (!c.keepsCollection) continue;
        // The value APPLY mirrors: the marked one while the mark stays, none once it is cleared.
        ToolSession t(ActivateSymTool);
        // A new session is staged because ClickModeBy has already moved the mark in the one above.
        stage(t, c.code);
        const int target = t.Find(0.9f, 0.9f);
        const std::pair<float, float> before = t.HandleUV(target);
        t.Press(false, false, target);
        if (c.clearsMark) {
            EXPECT_EQ(t.HandleUV(target), before);
        } else {
            // The axis is 1, so the mirror changes V and copies U from the mark. Comparing U alone
            // shows that the marked value was the one applied.
            EXPECT_EQ(t.HandleUV(target).first, t.HandleUV(1).first);
        }
    }
}

TEST_F(SymToolTest, DropBeforeCollectionOnlyAsksForARedraw) {
    Start();
    ToolSession t(ActivateSymTool);
    ASSERT_EQ(t.SetFloat(kCenterUValue, 0.1), 1);
    // Setting the centre asked for a redraw; taking it here means the one expected below is due to
    // the event.
    t.funcs.dirty(t.I());
    t.funcs.event(t.I(), LWT_EVENT_DROP);
    // A fresh tool would answer with its pending update here, although no test has been asked yet.
    // The centre also stays at 0.1, whereas a DROP after collection restores 0.5.
    EXPECT_EQ(t.record.test(t.I()), LWT_TEST_NOTHING);
    EXPECT_EQ(t.funcs.dirty(t.I()), 1);
    EXPECT_EQ(t.GetFloat(kCenterUValue), 0.1);
}

TEST_F(SymToolTest, EndWithoutKeepResetsFullyAndTheNextBuildCollectsAnew) {
    Start();
    ToolSession t(ActivateSymTool);
    LWToolEvent event = {};
    ASSERT_EQ(t.Build(), nullptr);
    // The second argument is the keep flag: with 1 the collection stays and an update is asked
    // for, with 0 further down the handles, the mark and the mode go and nothing is asked for.
    t.record.end(t.I(), 1);
    EXPECT_EQ(t.record.test(t.I()), LWT_TEST_UPDATE);
    EXPECT_EQ(t.Count(), 5);
    t.Press(true, false, 0);
    ASSERT_EQ(t.SetInt(kAxisValue, 1), 1);
    t.record.end(t.I(), 0);
    EXPECT_EQ(t.record.test(t.I()), LWT_TEST_NOTHING);
    EXPECT_EQ(t.Count(), 0);
    EXPECT_STREQ(t.funcs.help(t.I(), &event), "UVSym(DISABLE)");
    EXPECT_TRUE(t.Draw(kViewAlongZ).empty());
    EXPECT_EQ(t.GetInt(kAxisValue), 1);
    ASSERT_EQ(t.Build(), nullptr);
    EXPECT_GT(t.lastScans, 0);
    EXPECT_EQ(t.Count(), 5);
    EXPECT_EQ(Marked(t), -1);
    EXPECT_EQ(ClickModeBy(t, t.Find(0.9f, 0.9f)), kClickNone);
    // The new collection writes to the map it named.
    t.Press(true, false, t.Find(0.1f, 0.1f));
    // The axis is still 1 after the reset, so the mark (0.1, 0.1) mirrors in V to (0.1, 0.9).
    // Point 4 alone has the target's value, hence the single write read back from the map below.
    t.Press(false, false, t.Find(0.9f, 0.9f));
    ASSERT_EQ(t.Build(), nullptr);
    ASSERT_EQ(t.writes.size(), 1u);
    EXPECT_EQ(t.writes[0].code, 0);
    const std::optional<hostsim::UV> written = host->mesh().maps[0].points.Get(4);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(std::make_pair(written->u, written->v), std::make_pair(t.writes[0].u, t.writes[0].v));
}

// --- Collection ---------------------------------------------------------------------------

TEST_F(SymToolTest, EqualOwnAndSharedValuesFormOneHandleWrittenEachItsWay) {
    // The last build that uses the classic scan and the first that uses the ID scan; both must
    // lead to the same handles and writes.
    for (uint32_t build : {997u, 998u}) {
        SCOPED_TRACE("build " + std::to_string(build));
        hostsim::HostConfig config;
        config.build = build;
        Start(config);
        ToolSession t(ActivateSymTool);
        ASSERT_EQ(t.Build(), nullptr);
        LWToolEvent event = {};
        EXPECT_STREQ(t.funcs.help(t.I(), &event), "UVSym(MARK:Right, APPLY:Left, CENTER:Ctrl+Right)");
        const std::vector<std::vector<Corner>> outlines = Outlines(t);
        ASSERT_EQ(outlines.size(), 2u);
        EXPECT_EQ(outlines[0].size() + outlines[1].size(), 7u);
        // Five shared values and one own value make six, but point 0's own value equals point 2's
        // shared one, so they share a handle and five remain.
        ASSERT_EQ(t.Count(), 5);
        EXPECT_TRUE(t.doneCodes.empty()) << "the collecting build ends no edit";
        int shared = t.Find(0.2f, 0.7f);
        ASSERT_GE(shared, 0);

        int source = t.Find(0.1f, 0.1f);
        t.Press(true, false, source);
        t.Press(false, false, shared);
        // The mark (0.1, 0.1) is mirrored across U about 0.5: U becomes 2 * 0.5 - 0.1 = 0.9, and V
        // is copied as it is.
        EXPECT_EQ(t.HandleUV(shared), std::make_pair(0.9f, 0.1f));
        EXPECT_EQ(t.record.test(t.I()), LWT_TEST_UPDATE);
        ASSERT_EQ(t.Build(), nullptr);
        EXPECT_EQ(t.lastScans, build == 997 ? 1 : 0) << "the classic host gets its empty scan";
        // The handle's two refs, each written its way.
        ASSERT_EQ(t.writes.size(), 2u);
        EXPECT_EQ(t.writes[0].polygon, 0) << "the own value first, with pntVPMap";
        EXPECT_EQ(t.writes[0].point, 0);
        EXPECT_EQ(t.writes[1].polygon, -1) << "then the shared value, with pntVMap";
        EXPECT_EQ(t.writes[1].point, 2);
        EXPECT_EQ(t.writes[1].u, 0.9f);
        EXPECT_EQ(t.doneCodes, std::vector<int>{0});
        EXPECT_EQ(t.record.test(t.I()), LWT_TEST_NOTHING);
        EXPECT_EQ(ClickModeBy(t, t.Find(0.9f, 0.9f)), kClickNone);
    }
}

TEST_F(SymToolTest, ApplyAcrossUAndVMovesTheHandleAndItsCorners) {
    // The mark is (0.2, 0.7) and the centre 0.5. Axis 0 gives U = 1 - 0.2 = 0.8 with V kept; axis
    // 1 gives V = 1 - 0.7 = 0.3 with U kept.
    struct Case {
        int axis;
        float u, v;
    } cases[] = {{0, 0.8f, 0.7f}, {1, 0.2f, 0.3f}};
    for (const Case &c : cases) {
        SCOPED_TRACE("axis " + std::to_string(c.axis));
        Start();
        ToolSession t(ActivateSymTool);
        ASSERT_EQ(t.SetInt(kAxisValue, c.axis), 1);
        ASSERT_EQ(t.Build(), nullptr);
        int marked = t.Find(0.2f, 0.7f);
        int target = t.Find(0.9f, 0.9f);
        EXPECT_EQ(t.Press(true, false, marked), marked);
        EXPECT_EQ(t.Press(false, false, target), target);
        // The mirror is computed from the mark and not from the target's current value, so
        // repeating it gives the same result and does not flip the handle back.
        t.Press(false, false, target); // a drag repeats the same action
        EXPECT_EQ(t.HandleUV(target), std::make_pair(c.u, c.v));
        // Corner 5 is point 4 in the triangle, showing its shared value.
        const std::vector<std::vector<Corner>> outlines = Outlines(t);
        ASSERT_EQ(outlines.size(), 2u);
        ASSERT_EQ(outlines[1].size(), 3u);
        EXPECT_EQ(outlines[1][1], (Corner{c.u, c.v, 0.0f}));
        EXPECT_EQ(outlines[0][0][0], 0.2f) << "other corners stay";
        // The handle is changed: the next build writes it.
        ASSERT_EQ(t.Build(), nullptr);
        // Only the target is written. The marked handle was read but not changed, so it adds no
        // write.
        ASSERT_EQ(t.writes.size(), 1u);
        EXPECT_EQ(t.writes[0].point, 4);
        EXPECT_EQ(std::make_pair(t.writes[0].u, t.writes[0].v), std::make_pair(c.u, c.v));
    }
}

TEST_F(SymToolTest, EveryLaterBuildWritesEveryChangedHandleAgain) {
    Start();
    ToolSession t(ActivateSymTool);
    ASSERT_EQ(t.Build(), nullptr);
    t.Press(true, false, t.Find(0.1f, 0.1f));
    t.Press(false, false, t.Find(0.9f, 0.9f));
    ASSERT_EQ(t.Build(), nullptr);
    // The mark outlives the write-back, so this APPLY needs no new MARK. The handle changed before
    // the first build stays flagged, which is why the next build makes two writes and not one.
    t.Press(false, false, t.Find(0.1f, 0.9f));
    // The session gathers writes over all its builds, so the list is emptied to count those of the
    // next build alone.
    t.writes.clear();
    ASSERT_EQ(t.Build(), nullptr);
    EXPECT_EQ(t.writes.size(), 2u);
    t.writes.clear();
    t.Press(true, false, 0); // a MARK alone still ends the edit, writing the same again
    ASSERT_EQ(t.Build(), nullptr);
    EXPECT_EQ(t.writes.size(), 2u);
    EXPECT_EQ(t.doneCodes, (std::vector<int>{0, 0, 0}));
}

TEST_F(SymToolTest, AWriteErrorStopsTheWriteBackWithItsCode) {
    Start();
    const hostsim::Json before = host->Maps();
    ToolSession t(ActivateSymTool);
    t.failWrites[0] = 7;
    ASSERT_EQ(t.Build(), nullptr);
    t.Press(true, false, t.Find(0.1f, 0.1f));
    t.Press(false, false, t.Find(0.2f, 0.7f)); // refs: point 0 in the quad (fails), point 2
    t.Press(false, false, t.Find(0.9f, 0.9f));
    // Takes the redraw the presses asked for, so that the one seen after the failed build is known
    // to come from the build.
    t.funcs.dirty(t.I());
    EXPECT_EQ(t.Build(), nullptr);
    ASSERT_EQ(t.writes.size(), 1u) << "no write after the one that failed";
    EXPECT_EQ(t.writes[0].code, 7);
    EXPECT_EQ(host->Maps(), before);
    EXPECT_EQ(t.doneCodes, std::vector<int>{7});
    EXPECT_EQ(t.funcs.dirty(t.I()), 1);
    EXPECT_EQ(t.record.test(t.I()), LWT_TEST_NOTHING);
    // The mode ends even though the write failed. The mark (0.1, 0.1) is still held, so a
    // surviving APPLY would have moved the probe to (0.9, 0.1).
    EXPECT_EQ(ClickModeBy(t, t.Find(0.1f, 0.9f)), kClickNone);
    t.failWrites.clear();
    t.writes.clear();
    EXPECT_EQ(t.Build(), nullptr);
    // Two writes for the handle at (0.2, 0.7), which has an own and a shared value, and one for
    // the handle at (0.9, 0.9). The build retries them without a new press.
    EXPECT_EQ(t.writes.size(), 3u) << "the changed flags stay, so every handle is tried again";
}

TEST_F(SymToolTest, CenterMovesTheLineAndApplyRefusesAMirrorThatIsNoNumber) {
    Start({}, TwoPolygons({std::nanf(""), 0.5f}));
    ToolSession t(ActivateSymTool);
    ASSERT_EQ(t.Build(), nullptr);
    t.Press(true, true, t.Find(0.9f, 0.1f));
    // The expected value is the float 0.9f widened, which is not the double 0.9; the centre takes
    // the handle's stored value exactly.
    EXPECT_EQ(t.GetFloat(kCenterUValue), double(0.9f));
    EXPECT_EQ(t.GetFloat(kCenterVValue), double(0.1f));
    int nanHandle = t.Count() - 1; // not a number orders last
    ASSERT_TRUE(std::isnan(t.HandleUV(nanHandle).first));
    t.Press(true, true, nanHandle);
    EXPECT_EQ(t.GetFloat(kCenterUValue), double(0.9f)) << "a centre that is no number is refused";
    // Marking a value that is no number is allowed; the refusal comes when APPLY would mirror it.
    // The target is read first to show that it stays.
    t.Press(true, false, nanHandle);
    const std::pair<float, float> first = t.HandleUV(0);
    t.Press(false, false, 0);
    EXPECT_EQ(t.HandleUV(0), first);
    EXPECT_EQ(t.record.test(t.I()), LWT_TEST_NOTHING) << "a refused APPLY asks for no update";
    t.Press(true, false, 0);
    // 1e300 is a valid double, so the panel accepts it, but a mirror near 2e300 is far beyond the
    // largest float, about 3.4e38, and cannot be stored in a handle.
    ASSERT_EQ(t.SetFloat(kCenterUValue, 1e300), 1);
    const std::pair<float, float> second = t.HandleUV(1);
    t.Press(false, false, 1);
    EXPECT_EQ(t.HandleUV(1), second) << "an overflowing mirror is refused";
    // The adjust hands back the index it was given, even one outside the list, so the return value
    // alone does not say that anything was changed.
    EXPECT_EQ(t.Press(false, false, 99), 99);
    EXPECT_EQ(t.Press(false, false, -1), -1) << "indices the tool never gave out change nothing";
    ASSERT_EQ(t.Build(), nullptr);
    EXPECT_TRUE(t.writes.empty()) << "no refused APPLY left a handle changed";
}

TEST_F(SymToolTest, CollectionProblemsLeaveTheToolUncollected) {
    hostsim::Mesh empty;
    empty.points = {{0, 0, 0}};
    hostsim::UVMap map;
    map.name = "Texture";
    map.points = {hostsim::UV{0.1f, 0.1f}};
    empty.maps.push_back(map);
    empty.currentMap = "Texture";
    Start({}, empty);
    {
        ToolSession t(ActivateSymTool);
        EXPECT_STREQ(t.Build(), "no selected Pol");
        EXPECT_EQ(t.Count(), 0);
        // A build that fails to collect leaves the activation's pending update in place, so the
        // host will still be told to update.
        EXPECT_EQ(t.record.test(t.I()), LWT_TEST_UPDATE) << "untouched";
        EXPECT_TRUE(t.doneCodes.empty());
    }
    hostsim::Mesh mesh = TwoPolygons();
    mesh.deletedPolygons = {0, 1};
    // With both polygons deleted and no current map, the error expected is the one about the map:
    // deleted polygons still count, so the check for polygons passes.
    mesh.currentMap.reset();
    Start({}, mesh);
    ToolSession t(ActivateSymTool);
    EXPECT_STREQ(t.Build(), "no selected UV");
    EXPECT_EQ(t.Count(), 0);
    EXPECT_EQ(t.record.test(t.I()), LWT_TEST_UPDATE) << "untouched";
    // The same session is used again: a collection that failed must not keep the tool from
    // collecting once the map is there.
    host->SetCurrentMap("Texture");
    ASSERT_EQ(t.Build(), nullptr) << "deleted polygons are counted but not kept";
    EXPECT_EQ(t.Draw(kViewAlongZ).size(), 2u) << "the line, and no outline";
    EXPECT_EQ(t.Count(), 5) << "the points' shared values still make handles";
    EXPECT_TRUE(t.doneCodes.empty());
}

// A deleted point's shared value makes no handle, through the classic scan's info records and
// the ID scan's flags query alike; point 4 is used only by polygon 1.
TEST_F(SymToolTest, DeletedPointsAndPolygonsAreNotCollected) {
    struct Case {
        std::vector<uint32_t> points, polygons;
        int handles;
    };
    // Deleting point 4 removes (0.9, 0.9) and leaves four values. Deleting point 3 as well removes
    // (0.1, 0.9) and leaves three. Losing the quad's own value costs no handle, because point 2
    // has the same value.
    const Case cases[] = {
        {{}, {}, 5},
        {{4}, {1}, 4},
        {{3, 4}, {0, 1}, 3},
    };
    for (uint32_t build : {kLastClassicScanBuild, kLastClassicScanBuild + 1})
        for (const Case &c : cases) {
            hostsim::Mesh mesh = TwoPolygons();
            mesh.deletedPoints = c.points;
            mesh.deletedPolygons = c.polygons;
            hostsim::HostConfig config;
            config.build = build;
            Start(config, mesh);
            ToolSession t(ActivateSymTool);
            ASSERT_EQ(t.Build(), nullptr);
            EXPECT_EQ(t.Count(), c.handles) << "build " << build << ", " << c.points.size() << " points deleted";
            int pointFour = 0; // handles at point 4's value
            for (int h = 0; h < t.Count(); ++h) pointFour += t.HandleUV(h) == std::make_pair(0.9f, 0.9f);
            EXPECT_EQ(pointFour, c.points.empty() ? 1 : 0) << "build " << build;
        }
}

TEST_F(SymToolTest, EveryFailedAllocationGivesErrAndReleasesAll) {
    Start();
    ToolSession t(ActivateSymTool);
    long k = 1;
    // Fails the first allocation of a build, then the second, and so on. Fewer attempts than k
    // means the chosen failure was not reached, so that build succeeded and the loop ends.
    for (;; ++k) {
        ModuleAllocFailAt(k);
        LWError result = t.Build();
        long attempts = ModuleAllocAttempts();
        // Switched off before the checks, so that only the build itself runs with the failure set.
        ModuleAllocFailAt(0);
        EXPECT_GT(t.lastScans, 0) << "nothing left of the failed collection before " << k;
        if (attempts < k) {
            EXPECT_EQ(result, nullptr);
            break;
        }
        EXPECT_STREQ(result, "err") << "allocation " << k;
        EXPECT_EQ(t.Count(), 0);
        // The base count was taken before the activation, so the one block above it is the
        // instance. Anything more would be left over from the failed collection.
        EXPECT_EQ(ModuleAllocLive(), live + 1) << "only the instance is held after " << k;
    }
    // The loop ends at the first k that is not reached, so 16 stands for 15 allocations in a
    // successful build. A change in what the collection allocates changes this number.
    EXPECT_EQ(k, 16) << "map name, polygons, counts, corners, own-value corners, corner links, link array and "
                        "table, samples (then the refs), runs, sample order, sort scratch, handles, ref corners, "
                        "changed list";
    EXPECT_EQ(t.Count(), 5);
}

TEST_F(SymToolTest, MeshesWithoutValuesOrWithOneValueStillCollect) {
    hostsim::Mesh none = TwoPolygons();
    none.maps[0].corners.clear();
    // Only point 1 has a value, and the quad's own value is cleared above, so exactly one handle
    // can form.
    none.maps[0].points = {std::nullopt, hostsim::UV{0.4f, 0.6f}, std::nullopt, std::nullopt, std::nullopt};
    Start({}, none);
    {
        ToolSession t(ActivateSymTool);
        ASSERT_EQ(t.Build(), nullptr);
        EXPECT_EQ(t.Count(), 1);
        // Corner 2 (point 2) has no value and follows corner 1 (point 1, (0.4, 0.6)).
        const std::vector<std::vector<Corner>> outlines = Outlines(t);
        ASSERT_EQ(outlines.size(), 2u);
        ASSERT_EQ(outlines[0].size(), 4u);
        // A corner without a value is drawn at (0, 0), so the outline keeps its four corners and
        // does not skip one.
        EXPECT_EQ(outlines[0][2][0], 0.0f);
        EXPECT_EQ(outlines[0][2][1], 0.0f);
        EXPECT_EQ(outlines[0][1][0], 0.4f);
    }

    hostsim::Mesh same = TwoPolygons();
    // The five shared values and the quad's own value are all made equal, which tests a single
    // handle with six refs. That is also the count of writes expected below.
    for (uint32_t p = 0; p < 5; ++p) same.maps[0].points.Set(p, {0.3f, 0.3f});
    same.maps[0].corners[{0, 0}] = {0.3f, 0.3f};
    Start({}, same);
    ToolSession u(ActivateSymTool);
    ASSERT_EQ(u.Build(), nullptr);
    EXPECT_EQ(u.Count(), 1);
    // All six values are the one handle's: mirrored onto itself, it writes each.
    u.Press(true, false, 0);
    u.Press(false, false, 0);
    ASSERT_EQ(u.Build(), nullptr);
    EXPECT_EQ(u.writes.size(), 6u);
}

// --- Drawing and the panel ----------------------------------------------------------------

TEST_F(SymToolTest, DrawsLineOutlinesAndMarkOnlyInTheViewAlongZ) {
    Start();
    ToolSession t(ActivateSymTool);
    EXPECT_TRUE(t.Draw(kViewAlongZ).empty()) << "nothing before collection";
    ASSERT_EQ(t.Build(), nullptr);
    // The tool is collected by now, so an empty result in these views is due to the view and not
    // to missing data.
    for (int axis : {0, 1, 3}) EXPECT_TRUE(t.Draw(axis).empty()) << axis;
    t.Press(true, false, t.Find(0.9f, 0.9f));
    ASSERT_EQ(t.SetInt(kAxisValue, 1), 1);
    ASSERT_EQ(t.SetFloat(kCenterVValue, 0.25), 1);
    // With axis 1 the line lies at V = 0.25 and runs from U -0.2 to 1.2. Then come the quad,
    // starting at point 0's own value (0.2, 0.7), the triangle, and the mark's move and circle.
    // Both outlines return to their first corner.
    std::vector<std::string> expected = {
        "moveTo -0.2 0.25 -0.01 1", "lineTo 1.2 0.25 -0.01 0", "moveTo 0.2 0.7 0 0", "lineTo 0.9 0.1 0 0",
        "lineTo 0.2 0.7 0 0",       "lineTo 0.1 0.9 0 0",      "lineTo 0.2 0.7 0 0", "moveTo 0.9 0.1 0 0",
        "lineTo 0.9 0.9 0 0",       "lineTo 0.2 0.7 0 0",      "lineTo 0.9 0.1 0 0", "moveTo 0.9 0.9 -0.01 0",
        "circle 0.500000 101",
    };
    EXPECT_EQ(t.Draw(kViewAlongZ), expected);
    ASSERT_EQ(t.SetInt(kAxisValue, 0), 1);
    ASSERT_EQ(t.SetFloat(kCenterUValue, 0.75), 1);
    std::vector<std::string> calls = t.Draw(kViewAlongZ);
    ASSERT_GE(calls.size(), 2u);
    // With axis 0 the two coordinates swap roles: the line lies at U = 0.75 and runs over V. The
    // centre's V of 0.25 set earlier has no part in it.
    EXPECT_EQ(calls[0], "moveTo 0.75 -0.2 -0.01 1");
    EXPECT_EQ(calls[1], "lineTo 0.75 1.2 -0.01 0");
}

TEST_F(SymToolTest, PanelValuesHintsAndAccept) {
    hostsim::HostConfig refusing;
    refusing.xpanelCreate = false;
    Start(refusing);
    {
        // A host that cannot create the panel must get a null panel back; the session still ends
        // normally afterwards.
        ToolSession t(ActivateSymTool);
        EXPECT_EQ(t.funcs.panel(t.I()), nullptr);
    }
    Start();
    ToolSession t(ActivateSymTool);
    LWXPanelID id = t.funcs.panel(t.I());
    hostsim::XPanels::Panel *made = host->xpanels().Latest();
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(id, host->xpanels().IdOf(*made));
    hostsim::XPanels::Panel &p = *made;
    std::vector<std::string> labels;
    for (const hostsim::Json &c : p.controls)
        labels.push_back(std::to_string(c["id"].get<uint32_t>()) + " " + c["label"].get<std::string>() + " " +
                         c["class"].get<std::string>());
    // The ids are decimal here: 32769 is 0x8001, the Accept button, and 32772 is 0x8004. The
    // button is a control without a value, so the value list below has three entries and not four.
    EXPECT_EQ(labels, (std::vector<std::string>{"32769 Accept vButton", "32770 Sym U/V iChoice", "32771 centerU float",
                                                "32772 centerV float"}));
    std::vector<std::string> values;
    for (const hostsim::XPanels::Value &v : p.values)
        values.push_back(std::to_string(v.vid) + " '" + v.name + "' " + v.type);
    EXPECT_EQ(values, (std::vector<std::string>{"32770 '' integer", "32771 '' float", "32772 '' float"}));
    // The host reads the hint list by its tags, which are these words.
    EXPECT_EQ(uint32_t(XPTAG_BUTNOTIFY), 0x3D015F02u);
    EXPECT_EQ(uint32_t(XPTAG_STRLIST), 0x3D014503u);
    EXPECT_EQ(p.hints, hostsim::Json::parse(R"([
        {"tag": "buttonNotify", "control": 32769, "callback": true},
        {"tag": "stringList", "control": 32770, "items": ["U", "V"]}])"));
    EXPECT_EQ(p.instance, t.I());
    EXPECT_EQ(p.data[0x8001], t.I());
    EXPECT_EQ(p.data[0], t.I());

    // The values the host reads are the tool's own: what a set changes, they show.
    auto *centerU = static_cast<double *>(p.get(t.I(), 0x8003));
    auto *centerV = static_cast<double *>(p.get(t.I(), 0x8004));
    auto *axisValue = static_cast<int32_t *>(p.get(t.I(), 0x8002));
    ASSERT_TRUE(centerU && centerV && axisValue);
    EXPECT_EQ(*centerU, 0.5);
    EXPECT_EQ(*axisValue, 0);
    // The Accept button has no value to read, so its id gives null.
    EXPECT_EQ(p.get(t.I(), 0x8001), nullptr);
    // Takes redraws asked for earlier, so that the 0 after the refused sets and the 1 after the
    // accepted ones reflect those sets alone.
    t.funcs.dirty(t.I());
    double centre = 0.125;
    int32_t axis = 1, badAxis = 2;
    // A set is refused for an id that is not one of the values, and for an axis other than the two
    // choices. Neither refusal may ask for a redraw.
    EXPECT_EQ(p.set(t.I(), 0x8005, &centre), 0);
    EXPECT_EQ(p.set(t.I(), 0x8002, &badAxis), 0);
    EXPECT_EQ(t.funcs.dirty(t.I()), 0);
    EXPECT_EQ(p.set(t.I(), 0x8004, &centre), 1);
    EXPECT_EQ(*centerV, 0.125);
    EXPECT_EQ(p.set(t.I(), 0x8002, &axis), 1);
    EXPECT_EQ(*axisValue, 1);
    EXPECT_EQ(t.funcs.dirty(t.I()), 1);
    // Asking takes whatever answer was pending, so the 2 that follows can come only from the
    // button press.
    int before = t.record.test(t.I());
    // The callback is given just the panel's id and the control's id, yet the answer has to show
    // up in this session's instance.
    p.buttons.at(0x8001)(id, 0x8001);
    EXPECT_EQ(t.record.test(t.I()), 2);
    EXPECT_NE(before, 2);
}

} // namespace
