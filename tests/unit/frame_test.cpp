// The preamble against the host simulator: which globals it asks for, the build number, the
// scan the build selects, and the list it fills.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "frame/frame.h"
#include "frame/memory.h"
#include "test_host.h"

namespace {

using hostsim::Json;
using Texts = std::vector<std::string>;

// n selected points in the given selection order (all of them, in index order, when empty).
hostsim::Mesh Points(uint32_t n, std::vector<uint32_t> selected = {}) {
    hostsim::Mesh mesh;
    // Every point sits at the origin, since the tests here compare only ids, counts and order.
    mesh.points.assign(n, {0, 0, 0});
    hostsim::UVMap map;
    map.name = "Texture";
    mesh.maps.push_back(map);
    mesh.currentMap = "Texture";
    // An empty list stands for "select all", so this helper cannot build a mesh with nothing
    // selected: Points(3) selects 0, 1, 2, while Points(3, {2, 1, 0}) keeps the order given.
    if (selected.empty())
        for (uint32_t i = 0; i < n; ++i) selected.push_back(i);
    mesh.selectedPoints = selected;
    return mesh;
}

hostsim::HostConfig Build(uint32_t build) {
    hostsim::HostConfig config;
    config.build = build;
    return config;
}

// The scan the last collection used: "pointScan1" (layers), "idPointScan11" (layers, selected).
std::string LastScan(hostsim::Host &host) {
    // Stays empty when the trace holds no scan at all, which is what the case without an ID
    // callback compares against.
    std::string scan;
    for (const Json &t : host.log().trace) {
        const std::string call = t.value("call", "");
        if (call.find("Scan") == std::string::npos) continue;
        // Each match replaces the one before, so the last scan wins. The numbers are appended as
        // JSON text: layers 1 and selectedOnly 1 turn "idPointScan" into "idPointScan11", while a
        // trace entry without selectedOnly ends after the layers, as in "pointScan1".
        scan = call + t["layers"].dump() + (t.contains("selectedOnly") ? t["selectedOnly"].dump() : "");
    }
    return scan;
}

// Collects into a list of `capacity` entries through a fresh edit of the host's mesh.
std::pair<SelectedPointList, int32_t> Collect(hostsim::Host &host, int32_t capacity) {
    HostContext ctx{};
    GetHostContext(hostsim::Host::Global(), &ctx);
    SelectedPointList list = NewPointList(testhost::SimulatedMessages(), capacity);
    // The count starts at zero and the capacity is the bound the collector must keep to, whatever
    // the host delivers.
    PointCollector collector{list, 0, capacity};
    hostsim::Edit *edit = host.BeginEdit(0, false);
    CollectSelectedPoints(edit->Op(), &ctx, &collector);
    edit->Discard();
    // The list passes to the caller, who must release it with FreePointList. It may be null if the
    // allocation failed, so callers check it or the count before reading entries.
    return {list, collector.count};
}

// Each test must end with no module allocation alive. TearDown also runs after a failed ASSERT has
// left the test body early, so a list skipped that way is reported here as well.
struct FrameTest : ::testing::Test {
    void TearDown() override { EXPECT_EQ(ModuleAllocLive(), 0); }
};

TEST_F(FrameTest, HostContextAsksInOrderAndNeedsQueryAndMessages) {
    hostsim::Host host(Build(998), Points(1));
    host.BeginStep(0, nullptr);
    testhost::Globals globals;
    HostContext ctx{};
    EXPECT_EQ(GetHostContext(globals.Func(), &ctx), 0);
    EXPECT_EQ(globals.asked, (Texts{"LWM: State Query 3", "Info Messages 2", "Product Info"}));
    // One use mode is recorded per global asked for, in the same order as the names above.
    EXPECT_EQ(globals.useModes, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(ctx.hostBuild, 998u);

    globals.Replace(LWMESSAGEFUNCS_GLOBAL, nullptr);
    // Dropping the low four bits of 0x12345 leaves 0x1234, and keeping twelve bits of that gives
    // 0x234, so both the shift and the mask are exercised.
    globals.Replace(LWPRODUCTINFO_GLOBAL, reinterpret_cast<void *>(uintptr_t(0x12345))); // bits 4..15 only
    EXPECT_EQ(GetHostContext(globals.Func(), &ctx), 2);
    EXPECT_EQ(ctx.hostBuild, 0x234u) << "the build is stored even when a service is missing";
    // With the messages back, the state query is the only service missing; either one alone must
    // give 2.
    globals.Restore(LWMESSAGEFUNCS_GLOBAL);
    globals.Replace(LWSTATEQUERYFUNCS_GLOBAL, nullptr);
    EXPECT_EQ(GetHostContext(globals.Func(), &ctx), 2);
    // The last call had the message service available and still reported nothing: the failure is
    // told by the return value only.
    EXPECT_TRUE(host.log().messages.empty());
    EXPECT_TRUE(host.Violations().empty()) << testhost::ViolationText(host);
}

TEST_F(FrameTest, ProductInfoZeroIsBuildZeroNotAnError) {
    hostsim::HostConfig config;
    // A zero product info must not be taken for a missing service, as a null state query or
    // message table is; the call still succeeds.
    config.productInfo = 0;
    hostsim::Host host(config, Points(1));
    HostContext ctx{};
    EXPECT_EQ(GetHostContext(hostsim::Host::Global(), &ctx), 0);
    EXPECT_EQ(ctx.hostBuild, 0u);
}

TEST_F(FrameTest, NoCurrentMapWarns) {
    hostsim::Host host(Build(998), Points(1));
    host.BeginStep(0, nullptr);
    HostContext ctx{};
    ASSERT_EQ(GetHostContext(hostsim::Host::Global(), &ctx), 0);
    EXPECT_STREQ(GetSelectedUVMap(&ctx), "Texture");
    // The same context is used again after the map is cleared, so the answer has to come from the
    // host's present state and not from something stored when the context was filled.
    host.SetCurrentMap(std::nullopt);
    EXPECT_EQ(GetSelectedUVMap(&ctx), nullptr);
    EXPECT_EQ(testhost::MessageFirsts(host), (Texts{"warning:no Select UV"}));
}

TEST_F(FrameTest, ScanChoiceByBuildAndDeliveryOrder) {
    struct Case {
        uint32_t build;
        const char *scan;
    } cases[] = {{997, "pointScan1"}, {998, "idPointScan11"}, {0, "pointScan1"}};
    for (const Case &c : cases) {
        hostsim::Host host(Build(c.build), Points(3, {2, 1, 0}));
        host.BeginStep(0, nullptr);
        auto [list, count] = Collect(host, 3);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(LastScan(host), c.scan) << c.build;
        EXPECT_EQ(count, 3);
        // The selection order is 2, 1, 0, so entry 0 must be point 2 and entry 2 point 0, with
        // either scan.
        for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(list[i], host.ids().Point(2 - i));
        // Index 3 equals the capacity: the list has one entry more than asked for, which holds the
        // end marker.
        EXPECT_EQ(list[3], nullptr);
        FreePointList(list);
        EXPECT_TRUE(host.Violations().empty()) << testhost::ViolationText(host);
    }
}

// What each kind of scan callback was handed.
struct ScanCalls {
    int classic = 0;
    int byId = 0;
};
// The comma expression counts the call and then yields 0. Returning the counter itself would hand
// the host a non-zero error code on the first element.
EDError CountClassicPoint(void *data, const EDPointInfo *) { return ++static_cast<ScanCalls *>(data)->classic, 0; }
EDError CountIdPoint(void *data, LWPntID) { return ++static_cast<ScanCalls *>(data)->byId, 0; }
EDError CountClassicPolygon(void *data, const EDPolygonInfo *) { return ++static_cast<ScanCalls *>(data)->classic, 0; }
EDError CountIdPolygon(void *data, LWPolID) { return ++static_cast<ScanCalls *>(data)->byId, 0; }

// Every caller's scan: the classic one up to build 997, whatever the selection flag, which only
// the ID scan above it is handed; without an ID callback the ID builds scan nothing.
TEST_F(FrameTest, ScanForegroundRunsTheScanOfTheBuildWithItsCallback) {
    struct Case {
        uint32_t build;
        bool polygons;
        int selectedOnly;
        bool withId;
        const char *scans;
        int classic, byId;
    } cases[] = {
        {997, false, EDSCAN_SELECTED, true, "pointScan1", 4, 0},
        {998, false, EDSCAN_SELECTED, true, "idPointScan11", 0, 2},
        {998, false, EDSCAN_ALL, true, "idPointScan10", 0, 4},
        {0, true, EDSCAN_SELECTED, true, "polyScan1", 2, 0},
        {998, true, EDSCAN_SELECTED, true, "idPolyScan11", 0, 1},
        {998, true, EDSCAN_ALL, true, "idPolyScan10", 0, 2},
        {997, true, EDSCAN_ALL, false, "polyScan1", 2, 0},
        {998, true, EDSCAN_ALL, false, "", 0, 0},
    };
    for (const Case &c : cases) {
        // All and selected differ for both kinds: four points with two selected, two polygons with
        // one selected. The counts therefore show whether the flag was obeyed; the classic scan
        // delivers all four points even when asked for the selected ones.
        hostsim::Mesh mesh = Points(4, {3, 1});
        mesh.polygons = {{0, 1, 2}, {1, 2, 3}};
        mesh.selectedPolygons = {1};
        // A new host for each case starts with its own trace, so LastScan cannot pick up the scan
        // of the case before.
        hostsim::Host host(Build(c.build), mesh);
        host.BeginStep(0, nullptr);
        hostsim::Edit *edit = host.BeginEdit(0, false);
        ScanCalls calls;
        if (c.polygons)
            ScanForeground(edit->Op(), c.build, CountClassicPolygon, c.withId ? CountIdPolygon : nullptr, &calls,
                           c.selectedOnly);
        else
            ScanForeground(edit->Op(), c.build, CountClassicPoint, c.withId ? CountIdPoint : nullptr, &calls,
                           c.selectedOnly);
        edit->Discard();
        EXPECT_EQ(LastScan(host), c.scans) << c.build << (c.polygons ? " polygons" : " points");
        EXPECT_EQ(calls.classic, c.classic) << c.build;
        EXPECT_EQ(calls.byId, c.byId) << c.build;
        EXPECT_TRUE(host.Violations().empty()) << testhost::ViolationText(host);
    }
}

TEST_F(FrameTest, ClassicScanKeepsOnlySelectedPoints) {
    // Points 0 and 3 selected, 2 deleted; the list has room for more than the two, as after a
    // host that counted more than it then delivers.
    hostsim::Mesh mesh = Points(4, {0, 3});
    mesh.deletedPoints = {2};
    hostsim::Host host(Build(997), mesh);
    host.BeginStep(0, nullptr);
    // The classic scan also hands over unselected points, so the collector has to filter. Points 0
    // and 3 land in entries 0 and 1 without gaps, and entry 2 stays null although the capacity is
    // 4.
    auto [list, count] = Collect(host, 4);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0], host.ids().Point(0));
    EXPECT_EQ(list[1], host.ids().Point(3));
    EXPECT_EQ(list[2], nullptr);
    FreePointList(list);
}

TEST_F(FrameTest, HostDeliveringMoreOrFewerThanCountedStaysInTheList) {
    {
        hostsim::Host host(Build(998), Points(5)); // counted 2, delivers 5
        host.BeginStep(0, nullptr);
        // Capacity 2 against five selected points: the collector must stop storing and counting at
        // 2, leaving index 2 as the end marker.
        auto [list, count] = Collect(host, 2);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(list[2], nullptr) << "the end marker is never overwritten";
        FreePointList(list);
    }
    hostsim::Host host(Build(998), Points(1)); // counted 3, delivers 1
    host.BeginStep(0, nullptr);
    auto [list, count] = Collect(host, 3);
    EXPECT_EQ(count, 1);
    // The unfilled entries must already be null when the list is created, so that a reader walking
    // to the first null stops after the one point delivered.
    EXPECT_EQ(list[1], nullptr);
    EXPECT_EQ(list[2], nullptr);
    FreePointList(list);
}

TEST_F(FrameTest, EmptySelectionGivesOneNullEntry) {
    hostsim::Host host({}, Points(1));
    // A capacity of zero still allocates the end marker, which keeps an empty list distinct from
    // the null returned on failure.
    SelectedPointList list = NewPointList(testhost::SimulatedMessages(), 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], nullptr);
    FreePointList(list);
}

TEST_F(FrameTest, ListAllocationFailureReportsErr) {
    hostsim::Host host({}, Points(1));
    host.BeginStep(0, nullptr);
    ModuleAllocFailAt(1);
    EXPECT_EQ(NewPointList(testhost::SimulatedMessages(), 4), nullptr);
    // The forced failure is switched off first, so the next null is due to the negative capacity
    // alone. It also keeps the setting from reaching later tests.
    ModuleAllocFailAt(0);
    EXPECT_EQ(NewPointList(testhost::SimulatedMessages(), -1), nullptr);
    // Each of the two failures reports exactly one error.
    EXPECT_EQ(testhost::MessageFirsts(host), (Texts{"error:err", "error:err"}));
}

// The frame is the floor the commands and the tool stand on: none of its files may reach up
// into them (the server table names their activations through frame/servers.h).
TEST(FrameLayer, IncludesNothingOfTheCommandsOrTheTool) {
    namespace fs = std::filesystem;
    // Offending lines are gathered instead of failing at the first, so one run names them all with
    // file, line number and text.
    std::vector<std::string> found;
    // Only files directly in the directory are visited, not those in subdirectories. A missing
    // directory throws, so a wrong ORB_SOURCE_DIR fails the test and does not pass with nothing
    // found.
    for (const auto &entry : fs::directory_iterator(fs::path(ORB_SOURCE_DIR) / "frame")) {
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (line.starts_with("#include") &&
                (line.find("commands/") != std::string::npos || line.find("tool/") != std::string::npos))
                found.push_back(entry.path().filename().string() + ":" + std::to_string(number) + " " + line);
    }
    EXPECT_EQ(found, std::vector<std::string>{});
}

} // namespace
