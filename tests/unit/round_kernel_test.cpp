// RoundUVValue's arithmetic: the snapping tables, the single narrowing, the remembered field.
#include <gtest/gtest.h>

#include <cmath>

#include "commands/align_kernel.h"
#include "commands/round_kernel.h"

namespace {

// Turns a texel count into the table index that the choices store. A resolution outside the table
// gives -1, which Snap passes on unchecked, so callers must name a listed one.
int32_t ResolutionIndex(int32_t resolution) {
    for (int32_t i = 0; i < kRoundResolutionCount; ++i)
        if (kRoundResolutions[i] == resolution) return i;
    return -1;
}

float Snap(int32_t alignment, int32_t resolution, float x) {
    RoundOptions o = MakeRoundOptions({alignment, RoundAxisU, ResolutionIndex(resolution)});
    return SnapComponent(x, o, RoundScale(o));
}

// For 0.1 the scaled value is 6.4: a border rounds it to 6, a centre takes the floor plus a half,
// 6.5. For -0.3 it is -19.2, whose floor is -20, so the centre is -19.5.
TEST(RoundSnap, BordersAndCentresAtResolution64) {
    struct Case {
        int32_t alignment;
        float x;
        double texels; // the expected result in texels of 1/64
    } cases[] = {
        {RoundBorder, 0.1f, 6},          {RoundBorder, 32.5f / 64, 33}, // a half goes up...
        {RoundBorder, -0.5f / 64, -1},                                  // ...and away from zero below it
        {RoundBorder, -32.5f / 64, -33}, {RoundBorder, 1.0f, 64},
        {RoundBorder, 2.3f, 147}, // not clamped to the unit square
        {RoundCenter, 0.1f, 6.5},        {RoundCenter, 0.0f, 0.5},
        {RoundCenter, 1.0f, 64.5}, // on a line: the texel above it
        {RoundCenter, -0.3f, -19.5},     {RoundCenter, -0.5f / 64, -0.5},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Snap(c.alignment, 64, c.x), static_cast<float>(c.texels / 64)) << c.alignment << " " << c.x;
}

TEST(RoundSnap, Resolution768IsNotABinaryFraction) {
    EXPECT_EQ(Snap(RoundBorder, 768, 0.5f), 0.5f);
    EXPECT_EQ(Snap(RoundCenter, 768, 0.0f), static_cast<float>(0.5 / 768));
    // One narrowing at the end: computed in float this would be 0x1.63c002p+1.
    EXPECT_EQ(Snap(RoundCenter, 768, 0x1.63c5acp+1f), 0x1.63cp+1f);
}

TEST(RoundSnap, ScaleIsTheResolutionForEveryEntry) {
    for (int32_t i = 0; i < kRoundResolutionCount; ++i) {
        RoundOptions o = MakeRoundOptions({RoundCenter, RoundAxisBoth, i});
        EXPECT_EQ(RoundScale(o), static_cast<double>(kRoundResolutions[i])) << i;
        // The offset is half a texel in UV units, so it depends on the resolution; for borders it
        // is zero.
        EXPECT_EQ(o.centreOffset, 0.5 / kRoundResolutions[i]);
    }
    EXPECT_EQ(MakeRoundOptions({RoundBorder, RoundAxisBoth, 3}).centreOffset, 0.0);
}

// At index 0, resolution 64, 0.1 snaps to 6/64 and 0.3 to 19/64. Both differ from their inputs, so
// snapping the wrong component would show.
TEST(RoundSnap, AxisLeavesTheOtherComponentBitForBit) {
    struct Case {
        int32_t axis;
        float u, v;
    } cases[] = {
        {RoundAxisU, Snap(RoundBorder, 64, 0.1f), 0.3f},
        {RoundAxisV, 0.1f, Snap(RoundBorder, 64, 0.3f)},
        {RoundAxisBoth, Snap(RoundBorder, 64, 0.1f), Snap(RoundBorder, 64, 0.3f)},
    };
    for (const Case &c : cases) {
        RoundOptions o = MakeRoundOptions({RoundBorder, c.axis, 0});
        float uv[2] = {0.1f, 0.3f};
        SnapUV(o, RoundScale(o), uv);
        EXPECT_EQ(uv[0], c.u) << c.axis;
        EXPECT_EQ(uv[1], c.v) << c.axis;
    }
}

TEST(RoundRemembered, FieldIsBitsFourToElevenWithBitSevenClear) {
    RoundChoices initial = ReadRoundChoices(kRememberedChoicesInitial);
    EXPECT_EQ(initial.alignment, RoundBorder);
    EXPECT_EQ(initial.axis, RoundAxisBoth);
    EXPECT_EQ(initial.resolution, 5);
    // Alignment sits in bit 4, axis in bits 5 and 6, resolution from bit 8. Centre and U are both
    // zero, which leaves only 9 << 8.
    EXPECT_EQ(StoreRoundChoices(0x550, {RoundCenter, RoundAxisU, 9}), 0x900u);
    EXPECT_EQ(StoreRoundChoices(0x550 | 0x80, {RoundBorder, RoundAxisBoth, 5}), 0x550u);
    // Storing keeps bits 0 to 3 and 12 to 15, which belong to other choices, and clears everything
    // above bit 15.
    EXPECT_EQ(StoreRoundChoices(0xFFFFFFFFu, {RoundCenter, RoundAxisU, 0}), 0xF00Fu);
    // Each refused case puts one field a single step past its largest accepted value; the accepted
    // case holds all three maxima.
    EXPECT_FALSE(AreRoundChoices({2, 0, 0}));
    EXPECT_FALSE(AreRoundChoices({0, 3, 0}));
    EXPECT_FALSE(AreRoundChoices({0, 0, 10}));
    EXPECT_TRUE(AreRoundChoices({1, 2, 9}));
}

// Three commands share one word, so each store must replace its own bits alone. The result 0x3924
// splits into 4 for alignment mode, 0x920 for rounding and 0x3000 for polygon symmetry.
TEST(RoundRemembered, OwnersSurviveEachOthersConfirmations) {
    uint32_t word = kRememberedChoicesInitial;
    word = StoreAlignMode(word, AlignEach);                       // 0x554
    word = StoreSymPolChoices(word, {1, 1});                      // polygon symmetry: Y, V
    word = StoreRoundChoices(word, {RoundCenter, RoundAxisV, 9}); // 0x3924
    EXPECT_EQ(word, 0x3924u);
    // Storing a second time must clear the old mode, not merge with it: the low 4 goes and 0x3920
    // remains.
    word = StoreAlignMode(word, AlignU);
    EXPECT_EQ(word, 0x3920u);
    RoundChoices back = ReadRoundChoices(word);
    EXPECT_EQ(back.alignment, RoundCenter);
    EXPECT_EQ(back.axis, RoundAxisV);
    EXPECT_EQ(back.resolution, 9);
}

} // namespace
