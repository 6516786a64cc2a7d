// The symmetry tool against the host simulator, for what the scenarios do not reach: a MARK
// whose kept component is not a number, and point IDs far apart, which the tool's corner table
// reads through its hash table instead of its plain array.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frame/memory.h"
#include "sym_tool_fixture.h"
#include "test_host.h"
#include "tool/sym_tool.h"

namespace {

using testhost::ToolSession;
using namespace symtooltest;

struct SymToolHost : ::testing::Test {
    void SetUp() override {
        symToolDefaults = {0.5, 0.5, 0};
        live = ModuleAllocLive();
    }
    void TearDown() override {
        symToolDefaults = {0.5, 0.5, 0};
        EXPECT_EQ(ModuleAllocLive(), live) << "every block released";
    }
    long live = 0;
};

// The mirror of a MARK is refused when either component would not be a number: the reflected
// one (checked by the mirror's own arithmetic) and the one copied as it is.
TEST_F(SymToolHost, ApplyRefusesAMarkWhoseKeptComponentIsNoNumber) {
    struct Case {
        int axis;
        hostsim::UV marked; // the mirrored component is a number, the kept one is not
    } cases[] = {{0, {0.3f, NAN}}, {1, {NAN, 0.3f}}, {0, {0.3f, INFINITY}}, {1, {-INFINITY, 0.3f}}};
    for (const Case &c : cases) {
        SCOPED_TRACE("axis " + std::to_string(c.axis));
        hostsim::Host host({}, TwoPolygons(c.marked));
        host.BeginStep(0, nullptr);
        const hostsim::Json before = host.Maps();
        {
            ToolSession t(ActivateSymTool);
            ASSERT_EQ(t.status, AFUNC_OK);
            ASSERT_EQ(t.SetInt(kAxisValue, c.axis), 1);
            ASSERT_EQ(t.Build(), nullptr);
            t.record.test(t.I()); // what the activation and the panel asked for
            int marked = -1;
            for (int i = 0; i < t.Count(); ++i) {
                const auto uv = t.HandleUV(i);
                if (!std::isfinite(uv.first) || !std::isfinite(uv.second)) marked = i;
            }
            ASSERT_GE(marked, 0);
            const int target = t.Find(0.9f, 0.9f);
            ASSERT_GE(target, 0);
            t.Press(true, false, marked);
            t.Press(false, false, target);
            EXPECT_EQ(t.HandleUV(target), std::make_pair(0.9f, 0.9f)) << "the handle stays";
            EXPECT_EQ(t.record.test(t.I()), LWT_TEST_NOTHING) << "a refused APPLY asks for no update";
            ASSERT_EQ(t.Build(), nullptr);
            EXPECT_TRUE(t.writes.empty());
        }
        host.EndStep("the tool");
        EXPECT_EQ(host.Maps(), before);
        EXPECT_TRUE(host.Violations().empty()) << testhost::ViolationText(host);
    }
}

// Everything a user sees of one session: the handles, the outlines after a MARK and an
// APPLY on a point two polygons share, the writes and the maps they leave.
std::vector<std::string> PlayApply(uint32_t idSpacing) {
    hostsim::HostConfig config;
    config.idSpacing = idSpacing;
    // Point 3's value is no number: its corner in the quad needs a pair of its own in the table.
    hostsim::Mesh mesh = TwoPolygons({NAN, 0.5f});
    mesh.maps[0].corners[{0, 3}] = hostsim::UV{NAN, 0.25f};
    hostsim::Host host(config, mesh);
    host.BeginStep(0, nullptr);
    std::vector<std::string> seen;
    {
        ToolSession t(ActivateSymTool);
        EXPECT_EQ(t.status, AFUNC_OK);
        EXPECT_EQ(t.Build(), nullptr);
        for (int i = 0; i < t.Count(); ++i) {
            const auto uv = t.HandleUV(i);
            seen.push_back("handle " + std::to_string(uv.first) + " " + std::to_string(uv.second));
        }
        t.Press(true, false, t.Find(0.1f, 0.1f));
        // Point 2's shared value, in both polygons, and point 0's own value in the quad.
        EXPECT_GE(t.Press(false, false, t.Find(0.2f, 0.7f)), 0);
        // Point 3's shared value, no number: its own value in the quad, no number either,
        // is a handle of its own and stays.
        for (int i = 0; i < t.Count(); ++i)
            if (std::isnan(t.HandleUV(i).first) && t.HandleUV(i).second == 0.5f) t.Press(false, false, i);
        for (const std::string &call : t.Draw(2)) seen.push_back(call);
        EXPECT_EQ(t.Build(), nullptr);
        for (const testhost::Write &w : t.writes)
            seen.push_back("write " + std::to_string(w.polygon) + "/" + std::to_string(w.point) + " " +
                           std::to_string(w.u) + " " + std::to_string(w.v) + " " + std::to_string(w.code));
    }
    host.EndStep("the tool");
    seen.push_back(host.Maps().dump());
    seen.push_back(testhost::ViolationText(host));
    return seen;
}

TEST_F(SymToolHost, IdsFarApartGiveWhatIdsCloseTogetherGive) {
    const std::vector<std::string> close = PlayApply(1);
    ASSERT_GT(close.size(), 10u);
    EXPECT_EQ(close.back(), "") << "no violations";
    for (uint32_t spacing : {1021u, 4099u}) {
        const std::vector<std::string> far = PlayApply(spacing);
        EXPECT_EQ(far, close) << "spacing " << spacing;
    }
}

} // namespace
