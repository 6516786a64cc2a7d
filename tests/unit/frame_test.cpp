// The preamble against the host simulator: which globals it asks for, the build number, the
// scan the build selects, and the list it fills.
#include <gtest/gtest.h>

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
    mesh.points.assign(n, {0, 0, 0});
    hostsim::UVMap map;
    map.name = "Texture";
    mesh.maps.push_back(map);
    // The current map is chosen by name, so this has to match the name of the map added above.
    mesh.currentMap = "Texture";
    // An empty list stands for all points, so this helper cannot make a mesh with nothing
    // selected.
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
    std::string scan;
    for (const Json &t : host.log().trace) {
        const std::string call = t.value("call", "");
        if (call.find("Scan") == std::string::npos) continue;
        // Each scan overwrites the one before, so the last remains. The arguments are appended as
        // JSON text: layers 1 and selectedOnly 1 turn "idPointScan" into "idPointScan11", while a
        // call without selectedOnly gets one number.
        scan = call + t["layers"].dump() + (t.contains("selectedOnly") ? t["selectedOnly"].dump() : "");
    }
    return scan;
}

// Collects into a list of `capacity` entries through a fresh edit of the host's mesh.
std::pair<SelectedPointList, int32_t> Collect(hostsim::Host &host, int32_t capacity) {
    HostContext ctx{};
    GetHostContext(hostsim::Host::Global(), &ctx);
    SelectedPointList list = NewPointList(testhost::SimulatedMessages(), capacity);
    // The count starts at zero, and the capacity is passed along so that the collector can stop at
    // the end of the list.
    PointCollector collector{list, 0, capacity};
    hostsim::Edit *edit = host.BeginEdit(0, false);
    CollectSelectedPoints(edit->Op(), &ctx, &collector);
    // The edit is discarded, but the list outlives it: the caller owns it and must release it with
    // FreePointList.
    edit->Discard();
    return {list, collector.count};
}

struct FrameTest : ::testing::Test {
    // A list that a test forgets to free shows up here, as the count of live allocations must be
    // back at zero after each test.
    void TearDown() override { EXPECT_EQ(ModuleAllocLive(), 0); }
};

TEST_F(FrameTest, HostContextAsksInOrderAndNeedsQueryAndMessages) {
    hostsim::Host host(Build(998), Points(1));
    host.BeginStep(0, nullptr);
    testhost::Globals globals;
    HostContext ctx{};
    EXPECT_EQ(GetHostContext(globals.Func(), &ctx), 0);
    EXPECT_EQ(globals.asked, (Texts{"LWM: State Query 3", "Info Messages 2", "Product Info"}));
    EXPECT_EQ(globals.useModes, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(ctx.hostBuild, 998u);

    globals.Replace(LWMESSAGEFUNCS_GLOBAL, nullptr);
    // The build is 12 bits wide here: 0x12345 without its lowest four bits is 0x1234, and its low
    // 12 bits are 0x234.
    globals.Replace(LWPRODUCTINFO_GLOBAL, reinterpret_cast<void *>(uintptr_t(0x12345))); // bits 4..15 only
    EXPECT_EQ(GetHostContext(globals.Func(), &ctx), 2);
    EXPECT_EQ(ctx.hostBuild, 0x234u) << "the build is stored even when a service is missing";
    // The first service is put back before the other is taken away, so each is shown to be needed
    // by itself.
    globals.Restore(LWMESSAGEFUNCS_GLOBAL);
    globals.Replace(LWSTATEQUERYFUNCS_GLOBAL, nullptr);
    EXPECT_EQ(GetHostContext(globals.Func(), &ctx), 2);
    EXPECT_TRUE(host.log().messages.empty());
    EXPECT_TRUE(host.Violations().empty()) << testhost::ViolationText(host);
}

TEST_F(FrameTest, ProductInfoZeroIsBuildZeroNotAnError) {
    hostsim::HostConfig config;
    // A product info of zero looks like a null pointer, yet it must not be taken for a missing
    // service.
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
    host.SetCurrentMap(std::nullopt);
    EXPECT_EQ(GetSelectedUVMap(&ctx), nullptr);
    // The list holds one warning, so the successful call before it gave no message.
    EXPECT_EQ(testhost::MessageFirsts(host), (Texts{"warning:no Select UV"}));
}

TEST_F(FrameTest, ScanChoiceByBuildAndDeliveryOrder) {
    struct Case {
        uint32_t build;
        const char *scan;
    } cases[] = {{997, "pointScan1"}, {998, "idPointScan11"}, {0, "pointScan1"}};
    // 997 and 998 lie on the two sides of the switch; build 0, the value for an unknown product,
    // gets the classic scan.
    for (const Case &c : cases) {
        hostsim::Host host(Build(c.build), Points(3, {2, 1, 0}));
        host.BeginStep(0, nullptr);
        auto [list, count] = Collect(host, 3);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(LastScan(host), c.scan) << c.build;
        EXPECT_EQ(count, 3);
        // The selection was 2, 1, 0, so list[0] is point 2: both scans must keep the order of
        // selection and not sort by index.
        for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(list[i], host.ids().Point(2 - i));
        // A list for 3 points has a fourth entry, the null that ends it.
        EXPECT_EQ(list[3], nullptr);
        FreePointList(list);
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
    auto [list, count] = Collect(host, 4);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0], host.ids().Point(0));
    EXPECT_EQ(list[1], host.ids().Point(3));
    // Entries past the count are null, so a reader that stops at the first null sees just the two
    // points.
    EXPECT_EQ(list[2], nullptr);
    FreePointList(list);
}

TEST_F(FrameTest, HostDeliveringMoreOrFewerThanCountedStaysInTheList) {
    {
        hostsim::Host host(Build(998), Points(5)); // counted 2, delivers 5
        host.BeginStep(0, nullptr);
        auto [list, count] = Collect(host, 2);
        // The collector drops what does not fit, and the count stays at the capacity instead of
        // rising to 5.
        EXPECT_EQ(count, 2);
        EXPECT_EQ(list[2], nullptr) << "the end marker is never overwritten";
        FreePointList(list);
    }
    hostsim::Host host(Build(998), Points(1)); // counted 3, delivers 1
    host.BeginStep(0, nullptr);
    auto [list, count] = Collect(host, 3);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(list[1], nullptr);
    EXPECT_EQ(list[2], nullptr);
    FreePointList(list);
}

TEST_F(FrameTest, EmptySelectionGivesOneNullEntry) {
    hostsim::Host host({}, Points(1));
    // No capacity still needs an allocation, for the end marker, so an empty list differs from the
    // null returned on failure.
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
    // Switches the forced failure off, so the null for a capacity of -1 comes from the size
    // itself.
    ModuleAllocFailAt(0);
    EXPECT_EQ(NewPointList(testhost::SimulatedMessages(), -1), nullptr);
    EXPECT_EQ(testhost::MessageFirsts(host), (Texts{"error:err", "error:err"}));
}

} // namespace
