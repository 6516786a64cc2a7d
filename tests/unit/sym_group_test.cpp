#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tool/sym_group.h"

namespace {

LWPntID Point(int i) { return reinterpret_cast<LWPntID>(static_cast<uintptr_t>(i + 1)); }
LWPolID Poly(int i) { return reinterpret_cast<LWPolID>(static_cast<uintptr_t>(i + 1)); }

struct Grouped {
    std::vector<SymHandle> handles;
    std::vector<CornerRef> pool;
    std::vector<UVSample> samples;        // the ref pool, when the refs are written over them
    std::vector<std::vector<int>> points; // the refs' point indices per handle
    std::vector<int32_t> refCorners;      // per ref: its sample's corner, -1 after each handle
};

enum class Grouping { kReference, kRadixOrder, kRadixGathered };

// Samples (u, v) in the order found, sample i on point i and corner 3i + 1, even ones with
// polygon i, grouped by the reference comparison sorts with the refs written over the sorted
// samples, or by the radix order with the refs read through the order, or with them gathered
// into the sort's scratch and spread over the samples, as the tool does.
Grouped GroupBy(const std::vector<std::pair<float, float>> &uvs, Grouping grouping) {
    Grouped g;
    std::vector<UVSample> &samples = g.samples;
    samples.assign(uvs.size() + 1, UVSample{});
    for (size_t i = 0; i < uvs.size(); ++i)
        samples[i] = {uvs[i].first,  uvs[i].second, i % 2 == 0 ? Poly(int(i)) : nullptr,
                      Point(int(i)), int32_t(i),    int32_t(3 * i + 1)};
    const int32_t n = int32_t(uvs.size());
    const bool radix = grouping != Grouping::kReference;
    std::vector<SymRunEntry> table(uvs.size() + 1, SymRunEntry{});
    std::vector<uint64_t> order(uvs.size()), scratch(2 * uvs.size());
    int32_t h = GroupSymSamples(samples.data(), n, radix ? order.data() : nullptr, radix ? scratch.data() : nullptr,
                                table.data());
    g.handles.assign(size_t(h) + 1, SymHandle{});
    g.refCorners.assign(uvs.size() + size_t(h), -2);
    auto *overSamples = reinterpret_cast<CornerRef *>(samples.data());
    switch (grouping) {
    case Grouping::kReference:
        FillSymHandles(samples.data(), SymSampleOrder{nullptr}, table.data(), h, g.handles.data(), overSamples,
                       g.refCorners.data());
        break;
    case Grouping::kRadixOrder:
        g.pool.assign(uvs.size() + size_t(h), CornerRef{});
        FillSymHandles(samples.data(), SymSampleOrder{order.data()}, table.data(), h, g.handles.data(), g.pool.data(),
                       g.refCorners.data());
        break;
    case Grouping::kRadixGathered: {
        auto *refs = reinterpret_cast<CornerRef *>(scratch.data());
        GatherSymRefs(samples.data(), order.data(), table.data(), n, h, refs);
        SpreadSymRefs(refs, table.data(), h, overSamples);
        scratch.assign(scratch.size(), ~uint64_t(0)); // nothing may be read from the gathered refs after
        FillGatheredSymHandles(order.data(), table.data(), h, overSamples, g.handles.data(), g.refCorners.data());
        break;
    }
    }
    g.handles.pop_back();
    for (const SymHandle &handle : g.handles) {
        std::vector<int> pts;
        for (int r = 0; r < handle.refCount; ++r)
            pts.push_back(int(reinterpret_cast<uintptr_t>(handle.refs[r].point)) - 1);
        EXPECT_EQ(handle.refs[handle.refCount].point, nullptr) << "refs end with a null entry";
        EXPECT_EQ(handle.refs[handle.refCount].polygon, nullptr);
        g.points.push_back(pts);
    }
    return g;
}

std::string Described(const Grouped &g) {
    std::string text;
    for (size_t h = 0; h < g.handles.size(); ++h) {
        uint32_t u, v;
        std::memcpy(&u, &g.handles[h].u, sizeof u);
        std::memcpy(&v, &g.handles[h].v, sizeof v);
        text += std::to_string(u) + "," + std::to_string(v) + ":";
        for (int p : g.points[h]) text += " " + std::to_string(p);
        for (int r = 0; r < g.handles[h].refCount; ++r) {
            const CornerRef &ref = g.handles[h].refs[r];
            text += ref.polygon == nullptr ? " s" : " p" + std::to_string(reinterpret_cast<uintptr_t>(ref.polygon));
        }
        text += "\n";
    }
    text += "corners:";
    for (int32_t c : g.refCorners) text += " " + std::to_string(c);
    return text;
}

// The three groupings, which must agree handle for handle: value bits, refs and their corners.
Grouped Group(const std::vector<std::pair<float, float>> &uvs) {
    Grouped reference = GroupBy(uvs, Grouping::kReference);
    Grouped radix = GroupBy(uvs, Grouping::kRadixOrder);
    EXPECT_EQ(Described(radix), Described(reference));
    Grouped gathered = GroupBy(uvs, Grouping::kRadixGathered);
    EXPECT_EQ(Described(gathered), Described(reference));
    return gathered;
}

uint32_t Bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(SymGrouping, EqualValuesShareAHandleInAscendingUThenV) {
    const float next = std::nextafter(0.5f, 1.0f);
    struct Case {
        const char *name;
        std::vector<std::pair<float, float>> uvs;
        std::vector<std::vector<int>> handles; // sample indices per handle, in handle order
    } cases[] = {
        {"order", {{0.7f, 0.1f}, {0.2f, 0.9f}, {0.2f, 0.3f}, {0.7f, 0.1f}}, {{2}, {1}, {0, 3}}},
        {"zero and negative zero", {{0.0f, 0.5f}, {-0.0f, 0.5f}, {0.5f, -0.0f}, {0.5f, 0.0f}}, {{0, 1}, {2, 3}}},
        {"0.5 and its successor", {{0.5f, 0.5f}, {next, 0.5f}, {0.5f, next}}, {{0}, {2}, {1}}},
        {"all the same", {{0.3f, 0.3f}, {0.3f, 0.3f}, {0.3f, 0.3f}}, {{0, 1, 2}}},
        {"none", {}, {}},
    };
    for (const Case &c : cases) {
        Grouped g = Group(c.uvs);
        EXPECT_EQ(g.points, c.handles) << c.name;
        for (size_t h = 0; h + 1 < g.handles.size(); ++h)
            EXPECT_TRUE(g.handles[h].u < g.handles[h + 1].u ||
                        (g.handles[h].u == g.handles[h + 1].u && g.handles[h].v < g.handles[h + 1].v))
                << c.name << " handle " << h;
    }
}

TEST(SymGrouping, HandleTakesTheValueOfItsFirstFoundSample) {
    Grouped g = Group({{-0.0f, 0.25f}, {0.0f, 0.25f}});
    ASSERT_EQ(g.handles.size(), 1u);
    EXPECT_EQ(Bits(g.handles[0].u), Bits(-0.0f));
    EXPECT_EQ(g.handles[0].refs[0].polygon, Poly(0));
    EXPECT_EQ(g.handles[0].refs[1].polygon, nullptr);
}

TEST(SymGrouping, ValuesThatAreNotNumbersEachMakeAHandleOfTheirOwn) {
    const float nan = std::nanf("");
    Grouped g = Group({{nan, 0.1f}, {0.4f, nan}, {0.4f, 0.2f}, {nan, 0.1f}, {0.4f, nan}, {0.4f, 0.2f}, {nan, nan}});
    // Numbers first; a U that is not a number after every number, a V likewise in its run.
    ASSERT_EQ(g.points.size(), 6u);
    EXPECT_EQ(g.points[0], (std::vector<int>{2, 5}));
    EXPECT_EQ(g.points[1], (std::vector<int>{1}));
    EXPECT_EQ(g.points[2], (std::vector<int>{4}));
    int total = 0;
    for (const auto &pts : g.points) total += int(pts.size());
    EXPECT_EQ(total, 7) << "every sample in exactly one handle";
    for (size_t h = 3; h < 6; ++h) EXPECT_TRUE(std::isnan(g.handles[h].u));
}

TEST(SymGrouping, ManyValuesThatAreNotNumbersStillEnd) {
    std::vector<std::pair<float, float>> uvs;
    for (int i = 0; i < 300; ++i)
        uvs.push_back({i % 3 == 0 ? std::nanf("") : float(i % 7), i % 5 == 0 ? -std::nanf("") : 0.5f});
    Grouped g = Group(uvs);
    int total = 0;
    for (const auto &pts : g.points) total += int(pts.size());
    EXPECT_EQ(total, 300);
}

TEST(SymGrouping, RadixOrderAgreesWithTheComparisonSortsOnManySamples) {
    // Enough samples for every radix pass, from a pool where equal values, both zeros,
    // negatives, subnormals, infinities and both signs of not-a-number turn up often.
    const float pool[] = {0.0f,           -0.0f,    0.5f,      std::nextafter(0.5f, 1.0f),
                          -0.5f,          1.0f,     -1e30f,    1e-40f,
                          -1e-40f,        INFINITY, -INFINITY, std::nanf(""),
                          -std::nanf(""), 0.25f,    3.0e7f,    0.75f};
    std::mt19937 rng(5);
    for (size_t n : {size_t(3000), size_t(20000)}) {
        std::vector<std::pair<float, float>> uvs;
        for (size_t i = 0; i < n; ++i) {
            // A tenth from anywhere on the line, so that every digit of the keys varies.
            float u = rng() % 10 == 0 ? float(int32_t(rng())) * 1e-6f : pool[rng() % 16];
            uvs.push_back({u, pool[rng() % 16]});
        }
        Group(uvs);
    }
}

TEST(SymMirror, MirrorsInDoubleAndNarrowsOnce) {
    EXPECT_EQ(MirrorCoordinate(0.5, 0.2f), 0.8f);
    EXPECT_EQ(MirrorCoordinate(0.5, 0.7f), 0.3f);
    EXPECT_EQ(MirrorCoordinate(0.5, 0.5f), 0.5f);
    EXPECT_EQ(MirrorCoordinate(0.25, 1.0f), -0.5f);
    // A double centre of 0.1: the same steps in float would give -0x1.99999ep-4.
    EXPECT_EQ(MirrorCoordinate(0.1, 0.3f), -0x1.99999cp-4f);
    EXPECT_TRUE(std::isinf(MirrorCoordinate(1e300, 0.0f)));
}

} // namespace
