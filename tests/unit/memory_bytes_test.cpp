// The byte counts of the allocation hook, which the benchmarks read for a collection's peak.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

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

// Large blocks freed are kept for the next command: a block handed out again must come cleared
// from the allocators that promise zeroes, aligned from the aligned one, and never be handed
// out twice at once. Blocks of other sizes than the kept one must still work.
TEST(MemoryBytes, KeptLargeBlocksComeBackClearedAndOnlyOnce) {
    const size_t large = size_t(3) << 20;
    ModuleReleaseKept();
    auto *dirty = static_cast<unsigned char *>(ModuleAllocArray(large, 1));
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xAB, large);
    ModuleFree(dirty);

    auto *zeroed = static_cast<unsigned char *>(ModuleAllocZeroed(large / 4, 4));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(zeroed, dirty); // the kept block, reused
    EXPECT_EQ(zeroed[0], 0);
    EXPECT_EQ(zeroed[large / 2], 0);
    EXPECT_EQ(zeroed[large - 1], 0);
    auto *other = static_cast<unsigned char *>(ModuleAllocArray(large, 1));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, zeroed); // the kept block is out: a new one
    std::memset(zeroed, 0xCD, large);
    std::memset(other, 0xCD, large);
    ModuleFree(zeroed);
    ModuleFree(other);

    auto *aligned = static_cast<unsigned char *>(ModuleAllocAligned16(large / 8, 8));
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 16, 0u);
    EXPECT_EQ(aligned[0], 0);
    EXPECT_EQ(aligned[large - 1], 0);
    // Larger than anything kept: from the heap.
    auto *larger = static_cast<unsigned char *>(ModuleAllocZeroed(large * 2, 1));
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(larger[large * 2 - 1], 0);
    ModuleFreeAligned(aligned);
    ModuleFree(larger);
    ModuleReleaseKept();
}
