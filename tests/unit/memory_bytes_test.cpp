// The byte counts of the allocation hook, which the benchmarks read for a collection's peak.
#include <gtest/gtest.h>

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
