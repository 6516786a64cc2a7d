// The step record the runner reads instead of the document: a tool step's clicks, pumps and
// drawing as the typed record holds them, and the click lines and refusals made from them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "hostsim/step_record.h"
#include "runner/batch_report.h"
#include "runner/input.h"
#include "runner/module.h"
#include "runner/play.h"
#include "runner/scenario.h"

namespace {

constexpr const char *kSquare = R"({"points": [[0,0,0],[1,0,0],[1,1,0],[0,1,0]], "polygons": [[0,1,2,3]],
    "maps": {"Texture": {"points": [[0.2,0.7],[0.4,0.1],[0.9,0.9],[0.1,0.8]]}}, "currentMap": "Texture"})";

// A mark near one handle, one far from all, with a pick radius as `orbhost tool` plays them;
// the drawing last.
TEST(StepRecord, ToolClicksPumpsAndDrawingAreTyped) {
    orbhost::Scenario scenario = orbhost::ReadScenario(
        orbhost::ParseInput(std::string("{\"mesh\": ") + kSquare +
                            R"(, "steps": [{"tool": ["pump", {"click": {"at": [0.21, 0.69], "right": true}}, "pump",
            {"click": {"at": [5, 5], "right": true}}, {"draw": 2}]}]})"));
    for (hostsim::ToolAction &a : scenario.steps[0].tool)
        if (a.kind == hostsim::ToolAction::Kind::Click) a.pickRadius = 0.05;
    std::string error;
    std::unique_ptr<orbhost::Module> module = orbhost::Module::Load(ORB_MODULE_PATH, &error);
    ASSERT_NE(module, nullptr) << error;
    const orbhost::PlayResult result = orbhost::Play(scenario, *module);
    ASSERT_EQ(result.steps.size(), 1u);
    ASSERT_TRUE(result.steps[0].has_value());
    const hostsim::StepRecord &step = *result.steps[0];
    EXPECT_TRUE(step.tool);
    ASSERT_EQ(step.actions.size(), 5u);

    const hostsim::ToolActionRecord &pump = step.actions[0];
    ASSERT_TRUE(pump.pump.has_value());
    EXPECT_EQ(pump.pump->call, hostsim::PumpRecord::Call::Build); // the first build collects
    EXPECT_FALSE(pump.pump->built.has_value());

    const hostsim::ToolActionRecord &near = step.actions[1], &far = step.actions[3];
    for (const hostsim::ToolActionRecord *click : {&near, &far}) {
        EXPECT_TRUE(click->isClick && click->withPickRadius);
        ASSERT_TRUE(click->nearest.has_value()); // the nearest handle at any distance
    }
    EXPECT_FLOAT_EQ(float(near.nearest->u), 0.2f);
    EXPECT_FLOAT_EQ(float(near.nearest->v), 0.7f);
    EXPECT_FLOAT_EQ(float(far.nearest->u), 0.9f); // the corner nearest to (5, 5)
    EXPECT_FLOAT_EQ(float(far.nearest->v), 0.9f);
    ASSERT_TRUE(near.adjusted.has_value());
    EXPECT_EQ(*near.adjusted, near.nearest->handle);
    EXPECT_NEAR(near.nearest->distance, std::hypot(0.01, 0.01), 1e-6);
    EXPECT_FALSE(far.adjusted.has_value()); // beyond the radius: nothing adjusted

    const hostsim::ToolActionRecord &draw = step.actions[4];
    ASSERT_TRUE(draw.calls.has_value());
    EXPECT_FALSE(draw.calls->empty());
    for (const hostsim::DrawCallRecord &call : *draw.calls)
        EXPECT_EQ(call.kind == hostsim::DrawCallRecord::Kind::Circle, !call.at.has_value());

    // The document prints the record: each action as its entry.
    const orbhost::Json &printed = result.document["steps"][0]["actions"];
    ASSERT_EQ(printed.size(), step.actions.size());
    EXPECT_EQ(printed[1]["result"], *near.adjusted);
    EXPECT_TRUE(printed[3]["result"].is_null());
    EXPECT_EQ(printed[3]["nearest"]["handle"], far.nearest->handle);
    EXPECT_EQ(printed[4]["calls"].size(), draw.calls->size());
}

hostsim::ToolActionRecord Click(std::optional<int> adjusted, std::optional<hostsim::NearestHandle> nearest) {
    hostsim::ToolActionRecord a;
    a.action = "click";
    a.isClick = a.withPickRadius = true;
    a.adjusted = adjusted;
    a.nearest = nearest;
    return a;
}

// Each click's line, up to the first that finds no handle in reach, whose refusal says why.
TEST(StepRecord, ClickLinesComeFromTheTypedClicks) {
    hostsim::Mesh mesh;
    mesh.points = {{0, 0, 0}, {1, 0, 0}};
    mesh.polygons = {{0, 1}};
    mesh.maps.resize(1);
    mesh.maps[0].name = "Texture";
    mesh.maps[0].points.Set(0, {0.25f, 0.5f});
    mesh.maps[0].points.Set(1, {0.25f, 0.5f});
    mesh.currentMap = "Texture";
    const std::vector<std::pair<std::string, std::string>> clicks = {{"mark", "0.25,0.5"}, {"apply", "0.9,0.9"}};
    const double nan = std::nan("");
    struct Case {
        const char *what;
        std::vector<hostsim::ToolActionRecord> actions;
        size_t hits;
        std::string refusal; // "" for none
    } cases[] = {
        {"both hit",
         {Click(0, hostsim::NearestHandle{0, 0.25, 0.5, 0}), Click(0, hostsim::NearestHandle{0, 0.25, 0.5, 0.1})},
         2,
         ""},
        {"the second beyond the radius",
         {Click(0, hostsim::NearestHandle{0, 0.25, 0.5, 0}),
          Click(std::nullopt, hostsim::NearestHandle{0, 0.25, 0.5, 0.9})},
         1,
         "--apply 0.9,0.9: no handle within the pick radius 0.01 (the nearest, handle 0 at 0.25,0.5, is 0.9 away)"},
        {"no handle collected",
         {Click(std::nullopt, std::nullopt)},
         0,
         "--mark 0.25,0.5: there is no handle to click (the tool collected none)"},
        {"a handle at no finite place",
         {Click(std::nullopt, hostsim::NearestHandle{0, nan, 0.5, nan})},
         0,
         "--mark 0.25,0.5: there is no handle to click (the tool collected none)"},
    };
    for (const Case &c : cases) {
        const orbhost::ClickReport report = orbhost::ReportClicks(clicks, c.actions, mesh, 0.01);
        EXPECT_EQ(report.hits.size(), c.hits) << c.what;
        EXPECT_EQ(report.refusal.value_or(""), c.refusal) << c.what;
    }
    const orbhost::ClickReport both = orbhost::ReportClicks(clicks, cases[0].actions, mesh, 0.01);
    ASSERT_EQ(both.hits.size(), 2u);
    EXPECT_EQ(both.hits[0], "--mark 0.25,0.5 hit handle 0 at 0.25,0.5, 2 refs (2 shared, 0 per-polygon)");
}

// A handle's refs are the collection's samples at its UV: each corner of a foreground polygon
// with a value of its own (a point the polygon lists twice counts twice), and each foreground
// point's shared value; background and deleted ones are not collected. Given the maps as
// collected, the values are theirs, whatever the mesh's maps hold since.
TEST(StepRecord, RefsCountWhatTheCollectionSamples) {
    hostsim::Mesh mesh;
    mesh.points.assign(6, {0, 0, 0});
    mesh.polygons = {{0, 1, 1, 2}, {2, 3, 4}, {4, 5, 0}, {1, 3, 5}};
    mesh.backgroundPolygons = {1};
    mesh.deletedPolygons = {2};
    mesh.deletedPoints = {5};
    hostsim::UVMap map;
    map.name = "Texture";
    const hostsim::UV at{0.25f, 0.5f}, other{0.75f, 0.5f};
    for (uint32_t p = 0; p < 6; ++p) map.points.Set(p, p % 2 == 0 ? at : other);
    map.corners[{0, 1}] = at; // listed twice: two refs
    map.corners[{0, 2}] = other;
    map.corners[{1, 3}] = at; // background polygon
    map.corners[{2, 5}] = at; // deleted polygon
    map.corners[{3, 3}] = at;
    map.corners[{3, 0}] = at; // no corner of polygon 3 shows point 0's value of its own
    mesh.maps.push_back(map);
    mesh.currentMap = "Texture";
    const orbhost::HandleRefs refs = orbhost::CountRefs(mesh, at);
    EXPECT_EQ(refs.perPolygon, 3);
    EXPECT_EQ(refs.shared, 3); // points 0, 2 and 4
    std::vector<hostsim::UVMap> collected = mesh.maps;
    mesh.maps[0].corners[{3, 3}] = other; // changed after the collection
    mesh.maps[0].points.Set(0, other);
    const orbhost::HandleRefs asCollected = orbhost::CountRefs(mesh, at, &collected);
    EXPECT_EQ(asCollected.perPolygon, refs.perPolygon);
    EXPECT_EQ(asCollected.shared, refs.shared);
    EXPECT_EQ(orbhost::CountRefs(mesh, at).shared, 2);
}

} // namespace
