// A map's shared values against a plain ordered map, through every switch between the array
// and the index: far and near points, overwrites and removals in random order.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "hostsim/point_values.h"

namespace {

using hostsim::PointValues;
using hostsim::UV;

void ExpectSame(const PointValues &values, const std::map<uint32_t, UV> &want, int step) {
    ASSERT_EQ(values.Size(), want.size()) << step;
    // End is one past the highest point, or 0 when empty. The sum is made in 64 bits, since
    // 0xFFFFFFFF + 1 would wrap to 0 in 32.
    ASSERT_EQ(values.End(), want.empty() ? 0 : uint64_t(want.rbegin()->first) + 1) << step;
    auto it = want.begin();
    values.ForEach([&](uint32_t p, const UV &uv) {
        // Guards the dereferences below; on failure it leaves only the lambda, not the whole
        // helper.
        ASSERT_NE(it, want.end()) << step;
        EXPECT_EQ(p, it->first) << step;
        EXPECT_EQ(uv, it->second) << step;
        ++it;
    });
    for (const auto &[p, uv] : want) ASSERT_EQ(values.Get(p), uv) << step;
}

TEST(PointValues, ReadsAsAnOrderedMapThroughEverySwitch) {
    std::mt19937 random(7);
    for (uint32_t spread : {16u, 1000u, 1u << 20, 0xFFFFFFFFu}) {
        PointValues values;
        std::map<uint32_t, UV> want;
        for (int step = 0; step < 3000; ++step) {
            // Mostly points near those already there, now and then one far past them.
            const uint32_t near = want.empty() ? 0 : want.rbegin()->first;
            // The clamp keeps points below spread: with spread 16, near 14 and a draw of 3, 17
            // becomes 15.
            const uint32_t point = random() % 8 == 0 ? uint32_t(random() % spread)
                                                     : uint32_t(std::min<uint64_t>(near + random() % 4, spread - 1));
            if (random() % 5 == 0) {
                // The point may well be absent, so erasing nothing must be harmless in both
                // containers.
                values.Erase(point);
                want.erase(point);
                EXPECT_EQ(values.Find(point), nullptr);
            } else {
                const UV uv{float(step), float(point % 13)};
                values.Set(point, uv);
                want[point] = uv;
            }
            if (step % 97 == 0) ExpectSame(values, want, step);
        }
        ExpectSame(values, want, -1);
        // Filled in ascending order with no removals, so its history differs from that of values,
        // yet the two must compare equal.
        PointValues copy;
        for (const auto &[p, uv] : want) copy.Set(p, uv);
        EXPECT_TRUE(copy == values) << "the same values however they are kept";
        if (!want.empty()) {
            // Every value written above is zero or more in both coordinates, so (-1, -1) is sure
            // to be a change.
            copy.Set(want.begin()->first, UV{-1, -1});
            EXPECT_FALSE(copy == values);
        }
    }
}

TEST(PointValues, ListsGivePointsInOrderAndSkipNulls) {
    // The null takes up position 1 without storing a value, so the size is 2 although the last
    // value sits at point 2.
    const PointValues values{UV{1, 2}, std::nullopt, UV{3, 4}};
    EXPECT_EQ(values.Size(), 2u);
    EXPECT_EQ(values.Get(0), (UV{1, 2}));
    EXPECT_EQ(values.Get(1), std::nullopt);
    EXPECT_EQ(values.Get(2), (UV{3, 4}));
    EXPECT_EQ(values.Get(3), std::nullopt);
}

} // namespace
