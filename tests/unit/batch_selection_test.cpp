/*
 * Checks how index lists such as "0-3,7" are read, and how the points, polygons, groups, UV box
 * and layers of a request become a mesh's selection. The selection tests play requests against one
 * small two-layer mesh built by hand, so each expected list can be worked out from its indices.
 * Both functions under test return an empty optional on success and a message otherwise.
 */
#include <gtest/gtest.h>

#include "runner/batch_selection.h"

namespace {

using hostsim::UV;

// Two layers (numbers 0 and 2, shown as 1 and 3): four points and two polygons each.
hostsim::Mesh TwoLayerMesh() {
    hostsim::Mesh mesh;
    for (int i = 0; i < 8; ++i) mesh.points.push_back({double(i), 0, 0});
    mesh.polygons = {{0, 1, 2}, {1, 2, 3}, {4, 5, 6}, {5, 6, 7}};
    mesh.layers.resize(2);
    mesh.layers[0] = {0, 0, {}, "a", {}, 0, 4, 0, 2};
    mesh.layers[1] = {2, 0, {}, "b", {}, 4, 4, 2, 2};
    mesh.polygonSurfaces = {"Skin", "Cloth", "Skin", "Cloth"};
    mesh.groups.push_back({"part", "Arm", {{1, 2}}});
    hostsim::UVMap map{"Texture", {}, {}};
    // U grows by 0.1 per point, so a box in U picks a run of neighbouring points. The corner value
    // set next replaces the shared one for point 3 in polygon 1 alone.
    for (uint32_t i = 0; i < 8; ++i) map.points.Set(i, UV{0.1f * float(i), 0.5f});
    map.corners[{1, 3}] = UV{0.9f, 0.9f};
    mesh.maps.push_back(map);
    mesh.currentMap = "Texture";
    return mesh;
}

TEST(ParseIndexList, OrderedIndicesRangesAndAll) {
    struct Case {
        const char *text;
        std::vector<uint32_t> indices;
    } cases[] = {
        {"4,9,2", {4, 9, 2}},
        {"0-3,7", {0, 1, 2, 3, 7}},
        {"5-2", {5, 4, 3, 2}},
        {"all", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case &c : cases) {
        std::vector<uint32_t> out;
        EXPECT_EQ(orbhost::ParseIndexList(c.text, 10, out), std::nullopt) << c.text;
        EXPECT_EQ(out, c.indices) << c.text;
    }
    // With 10 items the highest index is 9, so "10" and "2-10" fail on range, the others on form.
    const char *bad[] = {"", "1,,2", "a", "-1", "1-", "10", "2-10", "1.5"};
    for (const char *text : bad) {
        std::vector<uint32_t> out;
        EXPECT_NE(orbhost::ParseIndexList(text, 10, out), std::nullopt) << text;
    }
}

TEST(ApplySelection, FormsCombineInTheOrderGiven) {
    hostsim::Mesh mesh = TwoLayerMesh();
    orbhost::SelectionRequest request;
    request.points = {"6,1"};
    request.groups = {"Arm"};
    ASSERT_EQ(orbhost::ApplySelection(mesh, request), std::nullopt);
    // 6 and 1 come first as typed; Arm's polygon 1 then adds points 1, 2 and 3, and the 1 already
    // there is not repeated.
    EXPECT_EQ(mesh.selectedPoints, (std::vector<uint32_t>{6, 1, 2, 3}));
    EXPECT_EQ(mesh.selectedPolygons, (std::vector<uint32_t>{1}));

    request = {};
    request.groups = {"Skin"};
    request.layers = "3";
    ASSERT_EQ(orbhost::ApplySelection(mesh, request), std::nullopt);
    // Skin covers polygons 0 and 2, but polygon 0 lies in the layer put in the background, so
    // polygon 2 and its points remain.
    EXPECT_EQ(mesh.selectedPolygons, (std::vector<uint32_t>{2}));
    EXPECT_EQ(mesh.selectedPoints, (std::vector<uint32_t>{4, 5, 6}));
    EXPECT_EQ(mesh.backgroundPolygons, (std::vector<uint32_t>{0, 1}));

    request = {};
    request.uvBox = "0.25,0,0.65,1"; // points 3 to 6 by their shared values
    ASSERT_EQ(orbhost::ApplySelection(mesh, request), std::nullopt);
    EXPECT_EQ(mesh.selectedPoints, (std::vector<uint32_t>{3, 4, 5, 6}));
    EXPECT_EQ(mesh.selectedPolygons, (std::vector<uint32_t>{2})); // polygon 1's corner of 3 is elsewhere
    // This request names no layer, so the background set by the previous one must be gone.
    EXPECT_TRUE(mesh.backgroundPoints.empty());
}

TEST(ApplySelection, RefusesWhatTheMeshDoesNotHave) {
    struct Case {
        orbhost::SelectionRequest request;
        const char *message;
    } cases[] = {
        {{{"1,8"}, {}, {}, {}, {}}, "--points: index 8 is past the 8 there are"},
        {{{}, {"0-x"}, {}, {}, {}}, "--polygons: expected indices and ranges"},
        {{{}, {}, {"Leg"}, {}, {}}, "--group: no surface, group or part is named \"Leg\""},
        {{{}, {}, {}, {"0,0,1"}, {}}, "--uv-box: expected U0,V0,U1,V1"},
        {{{}, {}, {}, {}, {"2"}}, "--layer: the mesh has no layer 2"},
        {{{"5"}, {}, {}, {}, {"1"}}, "--points: point 5 lies in a background layer"},
    };
    for (const Case &c : cases) {
        hostsim::Mesh mesh = TwoLayerMesh();
        // A selection made beforehand shows whether a refused request leaves part of itself
        // behind.
        mesh.selectedPoints = {0};
        auto error = orbhost::ApplySelection(mesh, c.request);
        ASSERT_TRUE(error.has_value()) << c.message;
        EXPECT_EQ(error->rfind(c.message, 0), 0u) << *error;
        EXPECT_EQ(mesh.selectedPoints, (std::vector<uint32_t>{0})); // unchanged
    }
}

} // namespace
