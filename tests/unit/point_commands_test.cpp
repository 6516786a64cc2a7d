// Whole activations of the alignment, rounding and measuring commands against the host
// simulator, for what a scenario document does not show: the order of the edit's end against
// the message box, and allocations that fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/align_kernel.h"
#include "frame/memory.h"
#include "frame/panels.h"
#include "frame/servers.h"
#include "test_host.h"

namespace {

using hostsim::Json;
using Events = std::vector<std::string>;

// Four points with values, the first three selected.
hostsim::Mesh FourPoints() {
    hostsim::Mesh mesh;
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    hostsim::UVMap map;
    map.name = "Texture";
    // The selected points 0, 1 and 2 form a path whose two segments have lengths sqrt(2) and 1,
    // which the length test relies on.
    map.points = {hostsim::UV{0, 0}, hostsim::UV{1, 1}, hostsim::UV{1, 0}, hostsim::UV{0.5f, 0.5f}};
    mesh.maps.push_back(map);
    mesh.currentMap = "Texture";
    mesh.selectedPoints = {0, 1, 2};
    return mesh;
}

Events EventsOf(const Json &step) { return step["events"].get<Events>(); }

struct PointCommandsTest : ::testing::Test {
    void SetUp() override {
        // The remembered choices are global and survive a command, so each test has to start from
        // the initial value.
        RememberedChoices = kRememberedChoicesInitial;
        ModuleAllocFailAt(0);
    }
    void TearDown() override {
        ModuleAllocFailAt(0);
        // Runs after every test, so the paths with a failed allocation must also free whatever
        // they did get.
        EXPECT_EQ(ModuleAllocLive(), 0);
    }
    testhost::Globals globals;
};

TEST_F(PointCommandsTest, MeasuringEndsTheEditBeforeTheMessageAndCopiesTheFirstLine) {
    hostsim::Host host({}, FourPoints());
    Json step = testhost::RunCommand(host, globals, ActivateGetLength);
    EXPECT_EQ(step["status"], 0);
    // 1.4142136 + 1 = 2.4142136: the path is left open, as closing it would add another 1. The
    // message comes after "done", once the edit has ended.
    EXPECT_EQ(EventsOf(step), (Events{"editBegin:2", "done:4", "info:2.4142136|Copied"}));
    EXPECT_EQ(step["clipboard"], "2.4142136");

    // Two points on one UV: the two-point angle is 0 / 0.
    hostsim::Mesh mesh = FourPoints();
    mesh.selectedPoints = {3, 0};
    // Point 3 already lies at (0.5, 0.5), so moving point 0 there makes both UV differences 0.
    mesh.maps[0].points.Set(0, hostsim::UV{0.5f, 0.5f});
    hostsim::Host again({}, mesh);
    step = testhost::RunCommand(again, globals, ActivateGetAngle);
    EXPECT_EQ(EventsOf(step), (Events{"editBegin:2", "done:4", "info:nan|Copied"}));
    EXPECT_EQ(step["clipboard"], "nan");
    EXPECT_TRUE(again.Violations().empty()) << testhost::ViolationText(again);
}

TEST_F(PointCommandsTest, MeasuringWithoutDisplayInfoEndsTheEditSilently) {
    hostsim::HostConfig config;
    config.missing = {LWHOSTDISPLAYINFO_GLOBAL};
    for (ActivateFunc *activate : {ActivateGetLength, ActivateGetAngle}) {
        hostsim::Host host(config, FourPoints());
        Json step = testhost::RunCommand(host, globals, activate);
        // With no display info there is neither a message nor a copy, but the edit that was begun
        // must still be ended.
        EXPECT_EQ(EventsOf(step), (Events{"editBegin:2", "done:4"}));
        EXPECT_EQ(step["clipboard"], nullptr);
    }
}

TEST_F(PointCommandsTest, LengthArrayThatCannotBeAllocatedReportsErr) {
    hostsim::Host host({}, FourPoints());
    ModuleAllocFailAt(1);
    Json step = testhost::RunCommand(host, globals, ActivateGetLength);
    // Unlike the result message, the error is reported while the edit is still open, so it comes
    // before "done".
    EXPECT_EQ(EventsOf(step), (Events{"editBegin:2", "error:err", "done:4"}));
}

TEST_F(PointCommandsTest, PointListThatCannotBeAllocatedDiscardsTheEditButKeepsTheChoices) {
    {
        hostsim::Host host({}, FourPoints());
        const auto actions = testhost::SetAndConfirm(0, AlignUV);
        ModuleAllocFailAt(1);
        Json step = testhost::RunCommand(host, globals, ActivateSetAlign, &actions);
        EXPECT_EQ(EventsOf(step), (Events{"editBegin:2", "error:err", "done:4"}));
        // The choice is remembered although the edit failed, so the user's confirmed setting
        // survives.
        EXPECT_EQ(RememberedChoices, 0x552u);
    }
    hostsim::Host host({}, FourPoints());
    const auto actions = testhost::SetAndConfirm(0, 0); // "<Center>"
    ModuleAllocFailAt(1);
    Json step = testhost::RunCommand(host, globals, ActivateRoundUVValue, &actions);
    EXPECT_EQ(EventsOf(step), (Events{"editBegin:1", "error:err", "done:4"}));
    // SetUp does not run between the two halves, so this command starts from the 0x552 left above;
    // the expected value differs from it only in bit 0x10.
    EXPECT_EQ(RememberedChoices, 0x542u);
    EXPECT_TRUE(host.Violations().empty()) << testhost::ViolationText(host);
}

} // namespace
