// The per-polygon values keep one value per corner and walk them in (polygon, point) order
// however they were set: in order, just out of order (a polygon's points in its own order),
// far out of order (pending until a read merges them), and mixed with erases.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>
#include <vector>

#include "hostsim/corner_values.h"

namespace {

using hostsim::CornerValues;
using hostsim::UV;
using Key = CornerValues::Key;

std::vector<std::pair<Key, UV>> Walk(const CornerValues &values) {
    return std::vector<std::pair<Key, UV>>(values.begin(), values.end());
}

std::vector<std::pair<Key, UV>> Walk(const std::map<Key, UV> &values) {
    return std::vector<std::pair<Key, UV>>(values.begin(), values.end());
}

// Random sets, resets, erases and lookups against an ordered map, the keys drawn from a small
// range (many repeats) or a wide one, and in increasing runs (as files give them) or not.
TEST(CornerValues, AgreesWithAnOrderedMap) {
    struct Case {
        const char *what;
        uint32_t polygons;
        bool runs;
    };
    for (const Case &c : {Case{"few corners, random", 20, false}, Case{"many corners, random", 5000, false},
                          Case{"polygon order, points in their own order", 5000, true}}) {
        std::mt19937 random(7);
        CornerValues values;
        std::map<Key, UV> expected;
        uint32_t polygon = 0;
        for (int step = 0; step < 20000; ++step) {
            if (c.runs && random() % 4 == 0) polygon = std::min(polygon + 1, c.polygons - 1);
            const Key key{c.runs ? polygon : uint32_t(random() % c.polygons), uint32_t(random() % 8)};
            const UV value{float(step), float(step % 13)};
            switch (random() % 8) {
            case 0:
                EXPECT_EQ(values.erase(key), expected.erase(key)) << c.what;
                break;
            case 1:
                EXPECT_EQ(values.Insert(key, value), expected.emplace(key, value).second) << c.what;
                break;
            case 2: {
                auto it = values.find(key);
                auto want = expected.find(key);
                ASSERT_EQ(it == values.end(), want == expected.end()) << c.what;
                if (want != expected.end()) {
                    EXPECT_EQ(it->second, want->second) << c.what;
                }
                break;
            }
            default:
                values[key] = value;
                expected[key] = value;
            }
            ASSERT_EQ(values.size(), expected.size()) << c.what << ", step " << step;
            if (step % 1000 == 0) {
                ASSERT_EQ(Walk(values), Walk(expected)) << c.what << ", step " << step;
            }
        }
        EXPECT_EQ(Walk(values), Walk(expected)) << c.what;
        for (const auto &[key, value] : expected) EXPECT_EQ(values.at(key), value) << c.what;
        EXPECT_THROW((void)values.at({c.polygons, 0}), std::out_of_range);
    }
}

// Equal values compare equal whether or not some are still pending a merge.
TEST(CornerValues, EqualHoweverHeld) {
    CornerValues sorted{{{0, 1}, UV{1, 1}}, {{3, 2}, UV{2, 2}}, {{900, 0}, UV{3, 3}}};
    CornerValues pending;
    for (uint32_t p = 0; p < 100; ++p) pending[{1000 + p, 0}] = UV{};
    for (uint32_t p = 0; p < 100; ++p) pending.erase({1000 + p, 0});
    pending[{900, 0}] = UV{3, 3};
    pending[{3, 2}] = UV{2, 2}; // far before the end: pending
    pending[{0, 1}] = UV{1, 1};
    EXPECT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending.count({3, 2}), 1u);
    EXPECT_EQ(pending.count({3, 1}), 0u);
    EXPECT_TRUE(pending == sorted);
    pending[{3, 2}] = UV{2, 5};
    EXPECT_FALSE(pending == sorted);
}

} // namespace
