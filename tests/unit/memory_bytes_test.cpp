// The byte counts of the allocation hook, which the benchmarks read for a collection's peak,
// and the owning blocks made from its allocations.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "frame/memory.h"

TEST(MemoryBytes, LiveAndPeakBytesFollowEveryKindOfBlock) {
    const size_t base = ModuleAllocLiveBytes();
    ModuleAllocResetPeak();
    void *a = ModuleAllocArray(10, 8);
    void *b = ModuleAllocZeroed(3, 5);
    void *c = ModuleAllocAligned16(7, 3);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(c) % 16, 0u);
    EXPECT_EQ(static_cast<const unsigned char *>(b)[14], 0);
    EXPECT_EQ(ModuleAllocLiveBytes(), base + 80 + 15 + 21);
    ModuleFree(a);
    EXPECT_EQ(ModuleAllocLiveBytes(), base + 36);
    EXPECT_EQ(ModuleAllocPeakBytes(), base + 116);
    ModuleAllocResetPeak();
    EXPECT_EQ(ModuleAllocPeakBytes(), base + 36);
    ModuleFree(b);
    ModuleFreeAligned(c);
    ModuleFree(nullptr);
    EXPECT_EQ(ModuleAllocLiveBytes(), base);
}

// A count and size whose product wraps around must be refused before the allocator sees the
// wrapped (small) size; a product just short of wrapping is too large for any block.
TEST(MemoryBytes, SizesThatOverflowAreRefusedByEveryAllocator) {
    struct Case {
        size_t count, size;
    } cases[] = {
        {SIZE_MAX / 8 + 2, 8},   // wraps to 8 bytes
        {SIZE_MAX / 2 + 1, 2},   // wraps to 0
        {SIZE_MAX / 24 + 1, 24}, // wraps to a few bytes
        {2, SIZE_MAX / 2 + 1},   // the size, not the count, is the large one
        {SIZE_MAX / 16, 16},     // no wrap, but no room for the block's header
    };
    const long live = ModuleAllocLive();
    for (const Case &c : cases) {
        EXPECT_EQ(ModuleAllocArray(c.count, c.size), nullptr) << c.count << " x " << c.size;
        EXPECT_EQ(ModuleAllocZeroed(c.count, c.size), nullptr) << c.count << " x " << c.size;
        EXPECT_EQ(ModuleAllocAligned16(c.count, c.size), nullptr) << c.count << " x " << c.size;
    }
    EXPECT_EQ(ModuleAllocLive(), live);
}

// An owning block frees what it holds exactly once, whether it goes, is given another block or
// hands its own on; what it handed on is the receiver's to free.
TEST(ModuleBlock, MovesHandOnAndResetsFreeTheOldBlockOnce) {
    const long live = ModuleAllocLive();
    {
        ModuleBlock<int> a(ModuleAllocArray(4, sizeof(int)));
        ModuleBlock<int> b;
        EXPECT_FALSE(b);
        int *held = a.get();
        b = std::move(a);
        EXPECT_FALSE(a);
        EXPECT_EQ(b.get(), held);
        EXPECT_EQ(ModuleAllocLive(), live + 1);
        b.Reset(ModuleAllocZeroed(2, sizeof(int)));
        EXPECT_EQ(ModuleAllocLive(), live + 1) << "the old block freed as the new one came";
        EXPECT_EQ(b[1], 0);
        ModuleBlock<int> c(std::move(b));
        EXPECT_FALSE(b);
        ModuleBlock<int, true> aligned(ModuleAllocAligned16(3, sizeof(int)));
        ModuleBlock<int, true> other;
        other = std::move(aligned);
        EXPECT_EQ(ModuleAllocLive(), live + 2);
    }
    EXPECT_EQ(ModuleAllocLive(), live);
}
