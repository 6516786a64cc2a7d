// The preamble against a minimal fake host: which globals it asks for, the build number, the
// scan the build selects, and the list it fills.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame/memory.h"
#include "host_records.h"

namespace {

struct FakeHost {
    bool haveQuery = true, haveMessage = true;
    uintptr_t productInfo = 998 << 4;
    const char *currentMap = "Texture";
    std::vector<std::string> asked, messages;
    std::vector<LWPntID> delivered; // what a scan hands out, in order
    std::vector<int> flags;         // classic scan: the flags of each delivered point
    std::string scanUsed;
} host;

std::vector<LWPntID> Ids(int n) {
    std::vector<LWPntID> ids;
    for (int i = 0; i < n; ++i) ids.push_back(reinterpret_cast<LWPntID>(uintptr_t(0x1000 + 16 * i)));
    return ids;
}

const char *Vmap(int, LWID *) { return host.currentMap; }
void Warning(const char *first, const char *) { host.messages.push_back(std::string("warning:") + first); }
void Error(const char *first, const char *) { host.messages.push_back(std::string("error:") + first); }
void Info(const char *first, const char *) { host.messages.push_back(std::string("info:") + first); }

LWStateQueryFuncs query = StateQueryWith(Vmap);
LWMessageFuncs message = MessagesWith(Info, Error, Warning);

void *Global(const char *name, int useMode) {
    EXPECT_EQ(useMode, 0);
    host.asked.push_back(name);
    if (!std::strcmp(name, LWSTATEQUERYFUNCS_GLOBAL)) return host.haveQuery ? &query : nullptr;
    if (!std::strcmp(name, LWMESSAGEFUNCS_GLOBAL)) return host.haveMessage ? &message : nullptr;
    if (!std::strcmp(name, LWPRODUCTINFO_GLOBAL)) return reinterpret_cast<void *>(host.productInfo);
    return nullptr;
}

EDError PointScan(EDStateRef, EDPointScanFunc *func, void *data, EltOpLayer layers) {
    host.scanUsed = "pointScan" + std::to_string(layers);
    for (size_t i = 0; i < host.delivered.size(); ++i) {
        EDPointInfo info{};
        info.pnt = host.delivered[i];
        info.flags = i < host.flags.size() ? host.flags[i] : EDDF_SELECT;
        if (func(data, &info)) break;
    }
    return 0;
}

EDError IdPointScan(EDStateRef, EDPointIDScanFunc *func, void *data, EltOpLayer layers, int selectedOnly) {
    host.scanUsed = "idPointScan" + std::to_string(layers) + std::to_string(selectedOnly);
    for (LWPntID id : host.delivered)
        if (func(data, id)) break;
    return 0;
}

struct FrameTest : ::testing::Test {
    void SetUp() override { host = FakeHost{}; }
    MeshEditOp Edit() {
        MeshEditOp edit{};
        edit.pointScan = PointScan;
        edit.idPointScan = IdPointScan;
        return edit;
    }
};

TEST_F(FrameTest, HostContextAsksInOrderAndNeedsQueryAndMessages) {
    HostContext ctx{};
    EXPECT_EQ(GetHostContext(Global, &ctx), 0);
    EXPECT_EQ(host.asked, (std::vector<std::string>{"LWM: State Query 3", "Info Messages 2", "Product Info"}));
    EXPECT_EQ(ctx.hostBuild, 998u);

    host.haveMessage = false;
    host.productInfo = 0x12345; // bits 4..15 only
    EXPECT_EQ(GetHostContext(Global, &ctx), 2);
    EXPECT_EQ(ctx.hostBuild, 0x234u) << "the build is stored even when a service is missing";
    host.haveMessage = true;
    host.haveQuery = false;
    EXPECT_EQ(GetHostContext(Global, &ctx), 2);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(FrameTest, ProductInfoZeroIsBuildZeroNotAnError) {
    host.productInfo = 0;
    HostContext ctx{};
    EXPECT_EQ(GetHostContext(Global, &ctx), 0);
    EXPECT_EQ(ctx.hostBuild, 0u);
}

TEST_F(FrameTest, NoCurrentMapWarns) {
    HostContext ctx{};
    ASSERT_EQ(GetHostContext(Global, &ctx), 0);
    EXPECT_STREQ(GetSelectedUVMap(&ctx), "Texture");
    host.currentMap = nullptr;
    EXPECT_EQ(GetSelectedUVMap(&ctx), nullptr);
    EXPECT_EQ(host.messages, (std::vector<std::string>{"warning:no Select UV"}));
}

TEST_F(FrameTest, ScanChoiceByBuildAndDeliveryOrder) {
    struct Case {
        uintptr_t build;
        const char *scan;
    } cases[] = {{997, "pointScan1"}, {998, "idPointScan11"}, {0, "pointScan1"}};
    for (const Case &c : cases) {
        host.productInfo = c.build << 4;
        host.delivered = Ids(3);
        std::swap(host.delivered[0], host.delivered[2]);
        HostContext ctx{};
        GetHostContext(Global, &ctx);
        SelectedPointList list = NewPointList(&message, 3);
        ASSERT_NE(list, nullptr);
        PointCollector collector{list, 0, 3};
        MeshEditOp edit = Edit();
        CollectSelectedPoints(&edit, &ctx, &collector);
        EXPECT_EQ(host.scanUsed, c.scan) << c.build;
        EXPECT_EQ(collector.count, 3);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(list[i], host.delivered[i]);
        EXPECT_EQ(list[3], nullptr);
        FreePointList(list);
    }
}

TEST_F(FrameTest, ClassicScanKeepsOnlySelectedPoints) {
    host.productInfo = 997 << 4;
    host.delivered = Ids(4);
    host.flags = {EDDF_SELECT, 0, EDDF_DELETE, EDDF_SELECT};
    HostContext ctx{};
    GetHostContext(Global, &ctx);
    SelectedPointList list = NewPointList(&message, 2);
    PointCollector collector{list, 0, 2};
    MeshEditOp edit = Edit();
    CollectSelectedPoints(&edit, &ctx, &collector);
    ASSERT_EQ(collector.count, 2);
    EXPECT_EQ(list[0], host.delivered[0]);
    EXPECT_EQ(list[1], host.delivered[3]);
    FreePointList(list);
}

TEST_F(FrameTest, HostDeliveringMoreOrFewerThanCountedStaysInTheList) {
    HostContext ctx{};
    GetHostContext(Global, &ctx);
    MeshEditOp edit = Edit();

    host.delivered = Ids(5); // counted 2, delivers 5
    SelectedPointList list = NewPointList(&message, 2);
    PointCollector more{list, 0, 2};
    CollectSelectedPoints(&edit, &ctx, &more);
    EXPECT_EQ(more.count, 2);
    EXPECT_EQ(list[2], nullptr) << "the end marker is never overwritten";
    FreePointList(list);

    host.delivered = Ids(1); // counted 3, delivers 1
    list = NewPointList(&message, 3);
    PointCollector fewer{list, 0, 3};
    CollectSelectedPoints(&edit, &ctx, &fewer);
    EXPECT_EQ(fewer.count, 1);
    EXPECT_EQ(list[1], nullptr);
    EXPECT_EQ(list[2], nullptr);
    FreePointList(list);
}

TEST_F(FrameTest, EmptySelectionGivesOneNullEntry) {
    SelectedPointList list = NewPointList(&message, 0);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list[0], nullptr);
    FreePointList(list);
}

TEST_F(FrameTest, ListAllocationFailureReportsErr) {
    ModuleAllocFailAt(1);
    EXPECT_EQ(NewPointList(&message, 4), nullptr);
    ModuleAllocFailAt(0);
    EXPECT_EQ(NewPointList(&message, -1), nullptr);
    EXPECT_EQ(host.messages, (std::vector<std::string>{"error:err", "error:err"}));
    EXPECT_EQ(ModuleAllocLive(), 0);
}

} // namespace
