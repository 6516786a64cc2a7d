/*
 * Tests a list with one name per polygon, kept as indices into a table of distinct names. Adding a
 * name finds or creates its table entry, and reading goes from the polygon's index to the name.
 * The tests check the visible list and the table's size separately, because lists that read the
 * same may have tables in different orders.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "hostsim/polygon_names.h"

namespace {

using hostsim::PolygonNames;
using Names = std::vector<std::string>;

TEST(PolygonNames, KeepsEachDistinctNameOnceWhateverTheRuns) {
    PolygonNames names;
    for (const char *name : {"Skin", "Skin", "Cloth", "Skin", "", "Cloth", ""}) names.push_back(name);
    EXPECT_EQ(names.List(), (Names{"Skin", "Skin", "Cloth", "Skin", "", "Cloth", ""}));
    EXPECT_EQ(names.size(), 7u);
    // Seven polygons share three names; the empty name counts as one of them.
    ASSERT_EQ(names.NameCount(), 3u);
    EXPECT_EQ(names.IndexOf(0), names.IndexOf(3)); // a name met again after another run
    EXPECT_EQ(names.IndexOf(2), names.IndexOf(5));
    EXPECT_EQ(names.Name(names.IndexOf(4)), "");
    EXPECT_EQ(names.Find("Cloth"), names.IndexOf(2));
    EXPECT_EQ(names.Find("Arm"), std::nullopt);
    EXPECT_EQ(names.at(6), "");
    EXPECT_THROW(names.at(7), std::out_of_range);

    Names walked;
    for (const std::string &name : names) walked.push_back(name);
    EXPECT_EQ(walked, names.List());

    names.clear();
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(names.NameCount(), 0u);
    names.push_back("Skin"); // the name remembered last was cleared with the table
    EXPECT_EQ(names.List(), (Names{"Skin"}));
}

TEST(PolygonNames, ResizeNamesNewPolygonsEmpty) {
    PolygonNames names;
    names.resize(2); // faces before a file's first material
    names.push_back("red");
    names.resize(5);
    EXPECT_EQ(names.List(), (Names{"", "", "red", "", ""}));
    // The four unnamed polygons share one empty entry, which with "red" makes two.
    EXPECT_EQ(names.NameCount(), 2u);
    names.resize(1);
    EXPECT_EQ(names.List(), (Names{""}));
}

TEST(PolygonNames, ComparesNamesNotTables) {
    PolygonNames ab = {"A", "B", "A"};
    PolygonNames ba;
    const uint32_t b = ba.Intern("B"); // a table in the other order
    const uint32_t a = ba.Intern("A");
    for (uint32_t index : {a, b, a}) ba.PushIndex(index);
    EXPECT_EQ(ab, ba);
    EXPECT_NE(ab, (PolygonNames{"A", "B", "B"}));
    EXPECT_NE(ab, (PolygonNames{"A", "B"}));
    EXPECT_EQ(PolygonNames(Names{"A", "B", "A"}), ab);

    ab = {"C"};
    EXPECT_EQ(ab.List(), (Names{"C"}));
    // Assignment must replace the table too; adding to the old one would leave "A" and "B" in the
    // count.
    EXPECT_EQ(ab.NameCount(), 1u);
}

TEST(PolygonNames, CopiesOwnTheirNames) {
    auto original = std::make_unique<PolygonNames>(PolygonNames{"Skin", "Cloth"});
    PolygonNames copy = *original;
    PolygonNames assigned;
    assigned = *original;
    original->push_back("Arm");
    // Destroys the source, so a copy that still referred to its strings would be reading freed
    // memory below.
    original.reset();
    copy.push_back("Cloth");
    copy.push_back("Arm");
    EXPECT_EQ(copy.List(), (Names{"Skin", "Cloth", "Cloth", "Arm"}));
    // The second "Cloth" has to find the copied entry again: four polygons, three names.
    EXPECT_EQ(copy.NameCount(), 3u);
    EXPECT_EQ(assigned.List(), (Names{"Skin", "Cloth"}));

    PolygonNames moved = std::move(assigned);
    moved.push_back("Skin");
    EXPECT_EQ(moved.List(), (Names{"Skin", "Cloth", "Skin"}));
    // Pushing "Skin" after the move must reuse the entry that was moved, so the count stays at 2.
    EXPECT_EQ(moved.NameCount(), 2u);
}

} // namespace
