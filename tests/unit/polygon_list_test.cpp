// The mesh's polygon list: polygons of any size (empty too) pushed from vectors, spans and
// braced lists, seen as spans over one shared array, edited in place, compared as lists of
// polygons (not as a flat run of corners).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "hostsim/polygon_list.h"

namespace {

using hostsim::PolygonList;
using Polygons = std::vector<std::vector<uint32_t>>;

static_assert(std::is_same_v<decltype(std::declval<const PolygonList &>()[0]), std::span<const uint32_t>>);
static_assert(std::is_same_v<decltype(*std::declval<const PolygonList &>().begin()), std::span<const uint32_t>>);
static_assert(std::is_same_v<decltype(std::declval<PolygonList &>()[0]), std::span<uint32_t>>);

TEST(PolygonList, HoldsPolygonsOfEverySizeInOrder) {
    PolygonList list;
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
    const std::vector<uint32_t> quad = {4, 5, 6, 7};
    const uint32_t pair[] = {8, 9};
    list.push_back({0, 1, 2});
    list.push_back(quad);
    list.push_back({});
    list.push_back(std::span(pair));
    list.push_back(std::vector<uint32_t>{});
    const Polygons expected = {{0, 1, 2}, {4, 5, 6, 7}, {}, {8, 9}, {}};
    EXPECT_EQ(list.ToVectors(), expected);
    EXPECT_EQ(list, expected);
    EXPECT_EQ(list.size(), 5u);
    EXPECT_EQ(list.corners(), 9u);
    EXPECT_TRUE(list.back().empty());
    Polygons seen;
    for (std::span<const uint32_t> polygon : std::as_const(list)) seen.emplace_back(polygon.begin(), polygon.end());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(PolygonList(expected), list);
    EXPECT_EQ((PolygonList{{0, 1, 2}, {4, 5, 6, 7}, {}, {8, 9}, {}}), list);
}

// A polygon's corners change in place, through an index, back() and iteration; its neighbours
// stay as they were.
TEST(PolygonList, EditsCornersInPlace) {
    PolygonList list = {{0, 1, 2, 3}, {4, 5, 6}, {7, 8}};
    const std::span<uint32_t> quad = list[0];
    std::reverse(quad.begin(), quad.end());
    list.back()[1] = 80;
    for (std::span<uint32_t> polygon : list)
        if (polygon.size() == 3) polygon[0] += 40;
    EXPECT_EQ(list, (Polygons{{3, 2, 1, 0}, {44, 5, 6}, {7, 80}}));
}

// Lists are equal when their polygons are: the same corners split otherwise, or one empty
// polygon more, make another list; a cleared list equals a new one.
TEST(PolygonList, ComparesPolygonByPolygon) {
    const PolygonList list = {{0, 1}, {2}};
    struct Case {
        const char *what;
        PolygonList other;
        bool equal;
    };
    const Case cases[] = {
        {"the same", {{0, 1}, {2}}, true},
        {"split otherwise", {{0}, {1, 2}}, false},
        {"an empty polygon more", {{0, 1}, {2}, {}}, false},
        {"a corner other", {{0, 1}, {3}}, false},
        {"one polygon fewer", {{0, 1}}, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(list == c.other, c.equal) << c.what;
        EXPECT_EQ(c.other == list.ToVectors(), c.equal) << c.what;
    }
    PolygonList cleared = list;
    cleared.clear();
    EXPECT_TRUE(cleared.empty());
    EXPECT_EQ(cleared, PolygonList());
    EXPECT_NE(cleared, PolygonList{{}});
    cleared.push_back({2});
    EXPECT_EQ(cleared, (PolygonList{{2}}));
}

// A polygon of the list itself pushed again is copied whole, however the array grows meanwhile.
TEST(PolygonList, PushesOneOfItsOwnPolygons) {
    PolygonList list = {{0, 1, 2}, {3, 4, 5, 6}};
    Polygons expected = list.ToVectors();
    for (int i = 0; i < 20; ++i) {
        list.push_back(list[size_t(i) % 2]);
        expected.push_back(expected[size_t(i) % 2]);
    }
    EXPECT_EQ(list, expected);
}

// Room reserved up front: the pushes that fill it move no corner. Counts past what a list can
// hold are refused and leave the list as it was.
TEST(PolygonList, ReservesRoomUpFront) {
    PolygonList list;
    list.reserve(3, 9);
    list.push_back({0, 1, 2, 3});
    const uint32_t *corners = list[0].data();
    list.push_back({4, 5, 6});
    list.push_back({7, 8});
    EXPECT_EQ(list[0].data(), corners);
    EXPECT_THROW(list.reserve(std::numeric_limits<size_t>::max(), 0), std::length_error);
    EXPECT_THROW(list.reserve(0, std::numeric_limits<size_t>::max()), std::length_error);
    EXPECT_EQ(list, (Polygons{{0, 1, 2, 3}, {4, 5, 6}, {7, 8}}));
}

} // namespace
