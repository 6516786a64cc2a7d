// UV_SetAlign's arithmetic: "Each" accumulated in single, "Orth" in double, the degenerate
// line, the remembered mode and the "ClipBrd" texts.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "commands/align_kernel.h"

namespace {

struct Pair {
    float u, v;
};

// n counts both end points, so n = 5 returns three positions and n of 2 or less returns none.
// NextEvenPosition moves the spread's own w one step on, so the calls must follow StartEvenSpread
// in order.
std::vector<Pair> Spread(Pair a, Pair b, int32_t n) {
    float fa[2] = {a.u, a.v}, fb[2] = {b.u, b.v};
    EvenSpread spread = StartEvenSpread(fa, fb, n);
    std::vector<Pair> inner;
    for (int32_t i = 1; i < n - 1; ++i) {
        NextEvenPosition(&spread);
        inner.push_back({spread.w[0], spread.w[1]});
    }
    return inner;
}

TEST(AlignEach, SpreadsTheInnerPointsEvenly) {
    // Four intervals make steps of 0.25 and 0.125, which float holds exactly, so these values show
    // no rounding.
    std::vector<Pair> inner = Spread({0, 0}, {1, 0.5f}, 5);
    ASSERT_EQ(inner.size(), 3u);
    const Pair expected[] = {{0.25f, 0.125f}, {0.5f, 0.25f}, {0.75f, 0.375f}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(inner[i].u, expected[i].u) << i;
        EXPECT_EQ(inner[i].v, expected[i].v) << i;
    }
}

// Each position is the previous one plus the step, in float: a position recomputed from the
// first point (a + i * s, or in double) differs in the last bits here.
TEST(AlignEach, AccumulatesInSinglePrecision) {
    // Hex literals fix the exact bits. A sixth of the U span is 0x0.1686c1p-2, and every float sum
    // rounds its trailing 1 away: the fifth U is 0x1.644ec0p-2, where a + 5 * s would end in c4.
    std::vector<Pair> inner = Spread({0x1.e75a00p-3f, 0x1.16a536p-1f}, {0x1.7ad586p-2f, 0x1.353502p-1f}, 7);
    const Pair expected[] = {{0x1.0a33c0p-2f, 0x1.1bbd2ep-1f},
                             {0x1.20ba80p-2f, 0x1.20d526p-1f},
                             {0x1.374140p-2f, 0x1.25ed1ep-1f},
                             {0x1.4dc800p-2f, 0x1.2b0516p-1f},
                             {0x1.644ec0p-2f, 0x1.301d0ep-1f}};
    ASSERT_EQ(inner.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // EXPECT_EQ on purpose: EXPECT_FLOAT_EQ accepts a few units in the last place, the very
        // difference this test looks for.
        EXPECT_EQ(inner[i].u, expected[i].u) << i;
        EXPECT_EQ(inner[i].v, expected[i].v) << i;
    }
}

// False when either the line or the projection is refused; *q is then left untouched.
bool Project(Pair a, Pair b, Pair p, Pair *q) {
    float fa[2] = {a.u, a.v}, fb[2] = {b.u, b.v}, fp[2] = {p.u, p.v}, fq[2] = {-7, -7};
    OrthLine line;
    if (!MakeOrthLine(fa, fb, &line)) return false;
    if (!ProjectOntoLine(line, fp, fq)) return false;
    *q = {fq[0], fq[1]};
    return true;
}

TEST(AlignOrth, ProjectsOntoTheLineInDouble) {
    struct Case {
        // q is a + t * (b - a). For (1, 0) on the diagonal t is 1/2; for (3, 5) on the line to (2,
        // 0) it is 6/4, so t must not be clamped to the segment.
        Pair a, b, p, q;
    } cases[] = {
        {{0, 0}, {1, 1}, {1, 0}, {0.5f, 0.5f}},
        {{0, 0}, {1, 1}, {0.25f, 0.25f}, {0.25f, 0.25f}}, // on the line already
        {{0, 0}, {2, 0}, {3, 5}, {3, 0}},                 // past the last point
        // Computed in float, V would come out as 0x1.bdb5b0p-3.
        {{0x1.8522a2p-2f, 0x1.c898a0p-1f},
         {0x1.0d2f78p-1f, 0x1.1efb36p-1f},
         {0x1.e394acp-3f, 0x1.86e40ap-6f},
         {0x1.5a6a78p-1f, 0x1.bdb5b8p-3f}},
    };
    for (const Case &c : cases) {
        Pair q{};
        ASSERT_TRUE(Project(c.a, c.b, c.p, &q));
        EXPECT_EQ(q.u, c.q.u) << c.p.u << ", " << c.p.v;
        EXPECT_EQ(q.v, c.q.v) << c.p.u << ", " << c.p.v;
    }
}

TEST(AlignOrth, NoLineWhenFirstAndLastShareOneUV) {
    // The NaN end point makes the line's length NaN, which a plain comparison with zero would not
    // catch.
    float a[2] = {0.3f, 0.7f}, nan2[2] = {NAN, 0.5f};
    OrthLine line;
    EXPECT_FALSE(MakeOrthLine(a, a, &line));
    EXPECT_FALSE(MakeOrthLine(a, nan2, &line));
}

TEST(AlignOrth, NonFiniteProjectionIsRefused) {
    // The line is good and only p is bad, so the refusal must come from the projection. The -7 in
    // q shows whether a refused call wrote to it.
    float a[2] = {0, 0}, b[2] = {1, 1}, p[2] = {NAN, 0}, q[2] = {-7, -7};
    OrthLine line;
    ASSERT_TRUE(MakeOrthLine(a, b, &line));
    EXPECT_FALSE(ProjectOntoLine(line, p, q));
    EXPECT_EQ(q[0], -7.0f);
}

// The other component must come through bit for bit, hence the exact comparison with 0.3f and
// 0.1f.
TEST(AlignComponent, ReplacesOnlyTheModesComponent) {
    float uv[2] = {0.25f, 0.5f};
    float p[2] = {0.7f, 0.3f};
    AlignComponent(AlignU, uv, p);
    EXPECT_EQ(p[0], 0.25f);
    EXPECT_EQ(p[1], 0.3f);
    float r[2] = {0.1f, 0.9f};
    AlignComponent(AlignV, uv, r);
    EXPECT_EQ(r[0], 0.1f);
    EXPECT_EQ(r[1], 0.5f);
}

TEST(AlignRemembered, ModeKeepsTheOtherOwnersFields) {
    // The mode sits in the lowest bits, AlignOrth as 3 and AlignU as 0. Going back from 0x553 to
    // 0x550 shows that the old mode is cleared first, not merely combined with the new one.
    EXPECT_EQ(StoreAlignMode(0x550, AlignOrth), 0x553u);
    EXPECT_EQ(StoreAlignMode(0x553, AlignU), 0x550u);
    // Rounding (4-11) and polygon symmetry (12-13) survive; bits 16-31 are cleared.
    EXPECT_EQ(StoreAlignMode(0xABCD3904u, AlignEach), 0x3904u);
}

TEST(AlignClipText, PercentValuesWithTheirLineFeed) {
    // The values are percentages already and are not scaled again. AlignU and AlignV print one
    // number, the other modes both. 10.1f is really about 10.1000004 and must still print as 10.1,
    // while 0x1p-16f keeps eight digits.
    struct Case {
        int32_t mode;
        float u, v;
        const char *text;
    } cases[] = {
        {AlignU, 25, 75, "25\n"},
        {AlignV, 25, 75, "75\n"},
        {AlignUV, 25, 75, "25, 75\n"},
        {AlignOrth, 25, 75, "25, 75\n"},
        {AlignEach, -12.5f, 0, "-12.5, 0\n"},
        {AlignU, 0x1p-16f, 0, "1.5258789e-05\n"}, // C99 exponent, on every platform
        {AlignUV, 10.1f, 1e9f, "10.1, 1e+09\n"},
    };
    for (const Case &c : cases) {
        char text[64];
        FormatAlignClipText(c.mode, c.u, c.v, text, sizeof text);
        EXPECT_EQ(std::string(text), c.text) << c.mode;
    }
}

} // namespace
