// Selections found from the model: mirror twins and the centre point, on generated symmetric
// meshes whose other side's UVs are scrambled. The values a run must leave come from how the
// mesh is made: every source point's UV is a linear layout of its position, symmetric about
// U = 0.5, so a mirrored target must show the layout at its own position.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "hostsim/json.h"
#include "meshio/meshfile.h"
#include "orbhost_process.h"
#include "runner/batch.h"
#include "runner/mirror_pairs.h"
#include "schema_check.h"
#include "temp_folder.h"

#ifndef ORB_HOST_PATH
#define ORB_HOST_PATH "orbhost"
#endif

namespace {

namespace fs = std::filesystem;
using hostsim::UV;
using orbhost::LeftOut;
using orbhost::LeftOutReason;

// The layout of the source side, exact in floats for the positions used: U = 0.5 + x / 8.
UV Layout(const std::array<double, 3> &p) { return {float(0.5 + 0.125 * p[0]), float(0.25 + 0.125 * p[1])}; }
// A seam: a corner's own value, half a unit above the layout.
UV Seam(const std::array<double, 3> &p) { return {Layout(p).u, Layout(p).v + 0.5f}; }

enum class Role { Source, Target, LeftOut };

// Builds the mesh: points with the layout on the source side (x >= 0) and scrambled values on
// the other, polygons with the role the run must give them.
struct Builder {
    hostsim::Mesh mesh;
    hostsim::UVMap map{"Texture", {}, {}};
    std::vector<Role> roles;
    std::map<std::array<double, 3>, uint32_t> at;

    uint32_t Point(double x, double y, double z) {
        const std::array<double, 3> p{x, y, z};
        if (auto it = at.find(p); it != at.end()) return it->second;
        const uint32_t i = uint32_t(mesh.points.size());
        mesh.points.push_back(p);
        map.points.Set(i, x >= 0 ? Layout(p) : UV{0.9f - 0.01f * float(i), 0.05f * float(i % 7)});
        at[p] = i;
        return i;
    }
    uint32_t Polygon(Role role, std::vector<std::array<double, 2>> xy, double z, int seamCorner = -1) {
        std::vector<uint32_t> points;
        for (auto [x, y] : xy) points.push_back(Point(x, y, z));
        const uint32_t f = uint32_t(mesh.polygons.size());
        mesh.polygons.push_back(points);
        roles.push_back(role);
        if (seamCorner >= 0) {
            const uint32_t p = points[size_t(seamCorner)];
            map.corners[{f, p}] = mesh.points[p][0] >= 0 ? Seam(mesh.points[p]) : UV{0.33f, 0.77f};
        }
        return f;
    }
    // A polygon and its twin, the twin listed the other way round from another corner, with
    // a seam at the same place.
    void Twins(std::vector<std::array<double, 2>> xy, double z, int seamCorner = -1) {
        Polygon(Role::Source, xy, z, seamCorner);
        std::vector<std::array<double, 2>> mirrored;
        for (auto [x, y] : xy) mirrored.push_back({-x, y});
        std::reverse(mirrored.begin(), mirrored.end());
        std::rotate(mirrored.begin(), mirrored.begin() + 1, mirrored.end());
        const int seam = seamCorner < 0 ? -1 : int((2 * xy.size() - 2 - size_t(seamCorner)) % xy.size());
        Polygon(Role::Target, mirrored, z, seam);
    }
    void EndLayer(uint16_t number, const std::string &name) {
        hostsim::Layer layer;
        layer.number = number;
        layer.name = name;
        if (!mesh.layers.empty()) {
            const hostsim::Layer &last = mesh.layers.back();
            layer.firstPoint = last.firstPoint + last.pointCount;
            layer.firstPolygon = last.firstPolygon + last.polygonCount;
        }
        layer.pointCount = uint32_t(mesh.points.size()) - layer.firstPoint;
        layer.polygonCount = uint32_t(mesh.polygons.size()) - layer.firstPolygon;
        mesh.layers.push_back(layer);
    }
};

// Two layers: quads and triangles with their twins (the first layer's sharing the points on
// the plane), seams, a quad across the plane that is its own mirror image, a triangle across
// it that is not, a polygon on each side without a twin, and points in no polygon.
struct SymmetricMesh {
    hostsim::Mesh mesh;
    std::vector<Role> roles;
};
SymmetricMesh MakeSymmetricMesh() {
    Builder b;
    b.Twins({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 0);
    b.Twins({{1, 0}, {2, 0}, {2, 1}, {1, 1}}, 0, 1);
    b.Twins({{0, 1}, {1, 1}, {0, 2}}, 0);
    b.Polygon(Role::LeftOut, {{-1, 3}, {1, 3}, {1, 4}, {-1, 4}}, 0); // its own mirror image
    b.Polygon(Role::LeftOut, {{-1, 5}, {2, 5}, {0, 6}}, 0);          // across the plane
    b.Polygon(Role::LeftOut, {{3, 0}, {4, 0}, {4, 1}, {3, 1}}, 0);   // no twin
    b.Polygon(Role::LeftOut, {{-3, 3}, {-4, 3}, {-3, 4}}, 0);        // no twin
    b.Point(5, 0, 0);
    b.Point(-5, 0, 0);
    b.EndLayer(0, "body");
    b.Twins({{0.5, 0}, {1.5, 0}, {1.5, 1}, {0.5, 1}}, 1, 2);
    b.Twins({{0.5, 1}, {1.5, 1}, {1, 2}}, 1);
    b.EndLayer(1, "head");
    b.mesh.maps.push_back(b.map);
    b.mesh.currentMap = "Texture";
    for (size_t f = 0; f < b.mesh.polygons.size(); ++f) b.mesh.polygonSurfaces.push_back("Skin");
    return {b.mesh, b.roles};
}

// What a corner shows: its own value, else its point's.
std::optional<UV> Shows(const hostsim::Mesh &mesh, uint32_t f, uint32_t p, const std::string &name = "Texture") {
    const hostsim::UVMap &map = *mesh.FindMap(name);
    auto it = map.corners.find({f, p});
    return it != map.corners.end() ? std::optional<UV>(it->second) : map.points.Get(p);
}

std::vector<uint32_t> All(size_t n) {
    std::vector<uint32_t> v(n);
    for (uint32_t i = 0; i < n; ++i) v[i] = i;
    return v;
}

TEST(MirrorPairs, PolygonTwinsInAnyOrderAndWhatIsLeftOut) {
    const SymmetricMesh s = MakeSymmetricMesh();
    const auto found = orbhost::FindPolygonPairs(s.mesh, All(s.mesh.polygons.size()), {0, true});
    const std::vector<std::pair<uint32_t, uint32_t>> pairs = {{0, 1}, {2, 3}, {4, 5}, {10, 11}, {12, 13}};
    EXPECT_EQ(found.pairs, pairs);
    const std::vector<LeftOut> left = {{6, LeftOutReason::SelfMirror},
                                       {7, LeftOutReason::Straddles},
                                       {8, LeftOutReason::NoTwin},
                                       {9, LeftOutReason::NoTwin}};
    EXPECT_EQ(found.leftOut, left);
    // From the other side the roles swap; within a selection only its polygons pair.
    const auto other = orbhost::FindPolygonPairs(s.mesh, All(s.mesh.polygons.size()), {0, false});
    ASSERT_EQ(other.pairs.size(), 5u);
    EXPECT_EQ(other.pairs[0], std::make_pair(1u, 0u));
    const std::vector<uint32_t> some = {3, 0, 1};
    const auto within = orbhost::FindPolygonPairs(s.mesh, some, {0, true});
    EXPECT_EQ(within.pairs, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}}));
    EXPECT_EQ(within.leftOut, (std::vector<LeftOut>{{3, LeftOutReason::NoTwin}}));
}

TEST(MirrorPairs, ExactPositionsOnlyAndTwinsClaimedTwice) {
    // A polygon's mirror image off by one step of a double, one listed twice, and -0 as +0.
    hostsim::Mesh mesh;
    mesh.points = {{1, 0, 0},   {2, 0, 0},    {2, 1, 0}, {-1, 0, 0}, {-2, 0, 0}, {-2, 1, 0},
                   {1, 5, 0},   {2, 5, 0},    {2, 6, 0}, {-1, 5, 0}, {-2, 5, 0}, {std::nextafter(-2.0, 0.0), 6, 0},
                   {0.0, 9, 0}, {-0.0, 9, 0}, {3, 9, 0}, {-3, 9, 0}};
    mesh.polygons = {{0, 1, 2}, {3, 5, 4}, {5, 4, 3}, {6, 7, 8}, {9, 11, 10}, {12, 14, 12}, {13, 13, 15}};
    const auto found = orbhost::FindPolygonPairs(mesh, All(mesh.polygons.size()), {0, true});
    EXPECT_EQ(found.pairs, (std::vector<std::pair<uint32_t, uint32_t>>{{5, 6}}));
    EXPECT_EQ(found.leftOut, (std::vector<LeftOut>{{0, LeftOutReason::ClaimedTwice},
                                                   {1, LeftOutReason::ClaimedTwice},
                                                   {2, LeftOutReason::ClaimedTwice},
                                                   {3, LeftOutReason::NoTwin},
                                                   {4, LeftOutReason::NoTwin}}));
    // Points: on the plane (either zero), twins, one position twice on the target side.
    mesh.points.push_back({-3, 9, 0});
    const auto points = orbhost::FindPointPairs(mesh, All(mesh.points.size()), {0, true});
    EXPECT_EQ(points.Count(LeftOutReason::SelfMirror), 2u);
    EXPECT_EQ(points.Count(LeftOutReason::ClaimedTwice), 3u); // 14, 15 and 16
    EXPECT_EQ(points.Count(LeftOutReason::NoTwin), 2u);       // 8 and 11
    EXPECT_EQ(points.pairs.size(), 5u);
    EXPECT_EQ(points.pairs.front(), std::make_pair(0u, 3u));
}

class MirrorRunTest : public testfiles::TempFolderTest {
protected:
    MirrorRunTest() : TempFolderTest("mirror") {}
    void SetUp() override {
        TempFolderTest::SetUp();
        made = MakeSymmetricMesh();
        Write(made.mesh, "sym.lwo");
    }
    void Write(const hostsim::Mesh &mesh, const std::string &name) const {
        meshio::MeshFile file;
        file.mesh = mesh;
        meshio::Problem problem;
        ASSERT_TRUE(meshio::WriteMeshFile(file, Path(name), false, problem)) << problem.Text();
    }
    void Put(const std::string &name, const std::string &text) const { std::ofstream(Path(name)) << text; }
    hostsim::Mesh Read(const std::string &name) const {
        meshio::MeshFile file;
        meshio::Problem problem;
        EXPECT_TRUE(meshio::ReadMeshFile(Path(name), file, problem)) << problem.Text();
        return file.mesh;
    }
    testfiles::ProcessOutcome Run(std::vector<std::string> args) const {
        for (std::string &a : args)
            if (!a.empty() && a[0] == '@') a = Path(a.substr(1));
        CLI::App app;
        app.require_subcommand(1);
        orbhost::BatchCommands commands;
        orbhost::AddBatchCommands(app, commands, ORB_MODULE_PATH);
        std::vector<const char *> argv = {"orbhost"};
        for (const std::string &a : args) argv.push_back(a.c_str());
        testfiles::ProcessOutcome outcome;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        try {
            app.parse(int(argv.size()), argv.data());
            outcome.status = *orbhost::RunBatchCommand(commands);
        } catch (const CLI::ParseError &e) {
            outcome.status = 2;
            std::cerr << e.what();
        }
        outcome.out = ::testing::internal::GetCapturedStdout();
        outcome.err = ::testing::internal::GetCapturedStderr();
        return outcome;
    }
    // Every corner of the result shows the layout (with its seam) where the polygon is a
    // target, and what it showed before everywhere else; shared values of points in no
    // polygon stay too.
    void ExpectMirrored(const hostsim::Mesh &after) const { ExpectMirrored(made.mesh, after, "Texture", 0); }
    // The same for a map whose layout is `lift` higher in V.
    void ExpectMirrored(const hostsim::Mesh &before, const hostsim::Mesh &after, const std::string &name,
                        float lift) const {
        ASSERT_EQ(after.polygons.size(), before.polygons.size());
        for (uint32_t f = 0; f < before.polygons.size(); ++f)
            for (uint32_t p : before.polygons[f]) {
                std::optional<UV> want = Shows(before, f, p, name);
                if (made.roles[f] == Role::Target) {
                    const hostsim::UVMap &map = *before.FindMap(name);
                    const bool seam = map.corners.find({f, p}) != map.corners.end();
                    want = seam ? Seam(before.points[p]) : Layout(before.points[p]);
                    want->v += lift;
                }
                EXPECT_EQ(Shows(after, f, p, name), want) << name << ": polygon " << f << " point " << p;
            }
        const uint32_t lone = uint32_t(made.mesh.layers[0].pointCount) - 1;
        EXPECT_EQ(after.FindMap(name)->points.Get(lone), before.FindMap(name)->points.Get(lone));
    }
    SymmetricMesh made;
};

TEST_F(MirrorRunTest, SymPolGivesEveryTwinTheMirroredValues) {
    auto o = Run({"run", "UV_Sym_Pol", "@sym.lwo", "--polygons", "all", "--pairs", "x", "--centre-point", "auto", "-o",
                  "@out.lwo", "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(testfiles::MatchesSchema(o.out, folder_));
    ExpectMirrored(Read("out.lwo"));
    EXPECT_NE(o.err.find("; 5 pairs of mirror twins across X = 0, 4 polygons left out (2 without a twin, 1 its own "
                         "mirror image, 1 across the plane); written to"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("centre point 0 (found on the mirror plane), shared value 0.5,0.25"), std::string::npos)
        << o.err;
    const hostsim::Json file = hostsim::Json::parse(o.out)["files"][0];
    EXPECT_EQ(file["pairs"]["pairs"], 5);
    EXPECT_EQ(file["pairs"]["source"], "+x");
    EXPECT_EQ(file["pairs"]["leftOut"][0], (hostsim::Json{{"index", 6}, {"reason", "selfMirror"}}));
    EXPECT_EQ(file["centrePoint"]["point"], 0);
    EXPECT_EQ(file["centrePoint"]["found"], true);
}

TEST_F(MirrorRunTest, AxisMirrorsPairPoints) {
    auto o = Run({"run", "UV_XSymmetrize", "@sym.lwo", "--pairs", "x", "-o", "@out.lwo"});
    ASSERT_EQ(o.status, 0) << o.err;
    // Every point with a twin on the other side gets the layout as its shared value; the
    // corners' own values stay, since the command writes shared values only.
    const hostsim::Mesh after = Read("out.lwo");
    const hostsim::UVMap &was = *made.mesh.FindMap("Texture"), &is = *after.FindMap("Texture");
    std::set<std::array<double, 3>> positions(made.mesh.points.begin(), made.mesh.points.end());
    for (uint32_t p = 0; p < made.mesh.points.size(); ++p) {
        const auto &at = made.mesh.points[p];
        const bool twin = at[0] < 0 && positions.count({-at[0], at[1], at[2]});
        EXPECT_EQ(is.points.Get(p), twin ? Layout(at) : was.points.Get(p)) << "point " << p;
    }
    EXPECT_EQ(is.corners.size(), was.corners.size());
    for (const auto &[corner, uv] : was.corners) EXPECT_EQ(is.corners.find(corner)->second, uv);
    EXPECT_NE(o.err.find("; 12 pairs of mirror twins across X = 0, 13 points left out (9 without a twin, 4 on the "
                         "plane); written to"),
              std::string::npos)
        << o.err;
}

TEST_F(MirrorRunTest, RefusalsOfTheModel) {
    // The plane points disagree on U once one of them is moved.
    hostsim::Mesh moved = made.mesh;
    moved.maps[0].points.Set(3, UV{0.625f, 0.375f}); // (0, 1): the second plane point met
    Write(moved, "moved.lwo");
    hostsim::Mesh lopsided = made.mesh;
    for (auto &p : lopsided.points) p[0] += 10;
    Write(lopsided, "lopsided.lwo");
    const struct {
        std::vector<std::string> args;
        std::string refusal;
    } cases[] = {
        {{"run", "UV_Sym_Pol", "@moved.lwo", "--pairs", "x"},
         Path("moved.lwo") + ": --centre-point auto: the points on the mirror plane X = 0 disagree on U: point 0 has U "
                             "0.5, point 3 has 0.625, so the layout is not symmetric about one line (give "
                             "--centre-point N)"},
        {{"run", "UV_Sym_Pol", "@lopsided.lwo", "--pairs", "x"},
         Path("lopsided.lwo") + ": --pairs x: no mirror twins across X = 0 among the 14 polygons sought, 14 polygons "
                                "left out (14 without a twin)"},
        {{"run", "UV_Sym_Pol", "@sym.lwo", "--pairs", "x", "--centre-point", "999"},
         Path("sym.lwo") + ": --centre-point: point 999 is past the 37 there are"},
    };
    for (const auto &c : cases) {
        auto o = Run(c.args);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_NE(o.err.find(c.refusal), std::string::npos) << o.err;
    }
}

TEST_F(MirrorRunTest, OptionsNoFileCanTakeAreRefusedOnce) {
    const struct {
        std::vector<std::string> args;
        std::string refusal;
    } cases[] = {
        {{"--pairs", "z"}, "--pairs: expected one of x, y, found \"z\""},
        {{"--pairs", "x", "--source", "+y"}, "--source: expected one of +x, -x, found \"+y\""},
        {{"--source", "-x"}, "--source: goes with --pairs"},
        {{"--centre-point", "middle"}, "--centre-point: expected auto or a point index, found \"middle\""},
        {{"--pairs", "y", "--mirror-axis", "x"}, "--pairs y and --mirror-axis x name different planes"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"run", "UV_Sym_Pol", "@sym.lwo", "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto o = Run(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, "orbhost: " + c.refusal + "\n");
        EXPECT_EQ(o.out, "");
    }
    auto o = Run({"run", "RoundUVValue", "@sym.lwo", "--pairs", "x"});
    EXPECT_EQ(o.err, "orbhost: --pairs: RoundUVValue does not take it (UV_Sym_Pol, UV_XSymmetrize and UV_YSymmetrize "
                     "do)\n");
}

// Several maps in one edit: each made current in turn, its own centre point found, and each
// mirrored; the second map's layout is the first's half a unit higher.
TEST_F(MirrorRunTest, OncePerMap) {
    hostsim::Mesh two = made.mesh;
    hostsim::UVMap detail = two.maps[0];
    detail.name = "Detail";
    detail.points.Update([](uint32_t, UV &uv) { uv.v += 0.5f; });
    for (auto &[corner, uv] : detail.corners) uv.v += 0.5f;
    two.maps.push_back(detail);
    Write(two, "two.lwo");
    for (const std::vector<std::string> &maps :
         {std::vector<std::string>{"--map", "all"}, std::vector<std::string>{"--map", "Texture", "--map", "Detail"}}) {
        std::vector<std::string> args = {"run", "UV_Sym_Pol", "@two.lwo", "--pairs", "x", "-o", "@out.lwo", "--json"};
        args.insert(args.end(), maps.begin(), maps.end());
        auto o = Run(args);
        ASSERT_EQ(o.status, 0) << o.err;
        const hostsim::Mesh after = Read("out.lwo");
        ExpectMirrored(after);
        ExpectMirrored(two, after, "Detail", 0.5f);
        EXPECT_NE(o.err.find("map \"Detail\": centre point 0 (found on the mirror plane), shared value 0.5,0.75"),
                  std::string::npos)
            << o.err;
        // The second way gives the same bytes, which the output holds already.
        EXPECT_NE(o.err.find("; run on 2 maps (\"Texture\", \"Detail\"); "), std::string::npos) << o.err;
        EXPECT_NE(o.err.find(maps[1] == "all" ? "; written to" : "out.lwo already holds these bytes; not rewritten"),
                  std::string::npos)
            << o.err;
        EXPECT_TRUE(testfiles::MatchesSchema(o.out, folder_));
        const hostsim::Json file = hostsim::Json::parse(o.out)["files"][0];
        ASSERT_EQ(file["maps"].size(), 2u);
        EXPECT_EQ(file["maps"][1]["map"], "Detail");
        EXPECT_EQ(file["maps"][1]["kept"], true);
        EXPECT_EQ(file["maps"][1]["centrePoint"]["uv"], hostsim::Json::array({0.5, 0.75}));
        EXPECT_EQ(file["changed"].size(), 2u);
    }
    const struct {
        std::vector<std::string> args;
        std::string refusal;
    } cases[] = {
        {{"run", "UV_Sym_Pol", "@two.lwo", "--pairs", "x", "--map", "Texture", "--map", "Nope"},
         Path("two.lwo") + ": --map: " + Path("two.lwo") + " has no texture map \"Nope\" (it has: Texture, Detail)\n"},
        {{"run", "UV_Sym_Pol", "@two.lwo", "--map", "Texture", "--map", "Texture"},
         "orbhost: --map: \"Texture\" is given twice\n"},
        {{"draw", "@two.lwo", "--map", "all"}, "orbhost: --map: only run takes several maps, or all\n"},
    };
    for (const auto &c : cases) {
        auto o = Run(c.args);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(c.refusal), std::string::npos) << o.err;
    }
}

// RoundUVValue snaps shared values only: the seams' own values are reported, the two of the
// scrambled side being off the grid (the layout's two are on it).
TEST_F(MirrorRunTest, RoundingReportsTheCornersItLeavesOffTheGrid) {
    auto o = Run({"run", "RoundUVValue", "@sym.lwo", "--points", "all", "--resolution", "64", "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(testfiles::MatchesSchema(o.out, folder_));
    EXPECT_NE(o.err.find("; 2 of 50 corners of the selection keep values of their own off the grid; nothing written"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(hostsim::Json::parse(o.out)["files"][0]["offGrid"],
              (hostsim::Json{{"map", "Texture"}, {"corners", 50}, {"offGrid", 2}}));
}

// Several commands in one run: the twins mirrored, then every shared value snapped to the grid
// of 64 (the layout's values lie on it already); one output, written once both kept.
TEST_F(MirrorRunTest, StepsPlayInOrderOnTheMeshTheStepBeforeLeft) {
    Put("steps.json", R"([{"server": "UV_Sym_Pol", "pairs": "x"},
                          {"server": "RoundUVValue", "resolution": 64, "points": "all", "snap": "border"}])");
    auto o = Run({"run", "--steps", "@steps.json", "@sym.lwo", "-o", "@out.lwo", "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(testfiles::MatchesSchema(o.out, folder_));
    const hostsim::Mesh after = Read("out.lwo");
    for (uint32_t f = 0; f < made.mesh.polygons.size(); ++f)
        for (uint32_t p : made.mesh.polygons[f]) {
            if (made.roles[f] != Role::Target) continue;
            const bool seam = made.mesh.maps[0].corners.find({f, p}) != made.mesh.maps[0].corners.end();
            EXPECT_EQ(Shows(after, f, p), seam ? Seam(made.mesh.points[p]) : Layout(made.mesh.points[p]))
                << "polygon " << f << " point " << p;
        }
    after.maps[0].points.ForEach([](uint32_t p, const UV &uv) {
        EXPECT_EQ(uv.u * 64, std::round(uv.u * 64)) << "point " << p;
        EXPECT_EQ(uv.v * 64, std::round(uv.v * 64)) << "point " << p;
    });
    EXPECT_NE(o.err.find("step [0] UV_Sym_Pol changed"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("steps (UV_Sym_Pol, RoundUVValue) changed"), std::string::npos) << o.err;
    const hostsim::Json file = hostsim::Json::parse(o.out)["files"][0];
    ASSERT_EQ(file["steps"].size(), 2u);
    EXPECT_EQ(file["steps"][1]["server"], "RoundUVValue");
    EXPECT_EQ(file["steps"][1]["status"], 0);
    EXPECT_EQ(file["written"][0]["path"], Path("out.lwo"));

    // A step that ends without a change ends the file's run: nothing written, the step named.
    Put("fails.json", R"([{"server": "UV_Sym_Pol", "pairs": "x"}, {"server": "UV_XSymmetrize", "points": "0"}])");
    o = Run({"run", "--steps", "@fails.json", "@sym.lwo", "-o", "@failed.lwo"});
    EXPECT_EQ(o.status, 3);
    EXPECT_NE(o.err.find("step [1] UV_XSymmetrize ended with exit status 3 (no change); nothing written"),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(fs::exists(Path("failed.lwo")));
}

// A bad step is refused before any file is read, naming the file, the step's place and what
// was expected; options of a step beside --steps too.
TEST_F(MirrorRunTest, BadStepsAreRefusedOnce) {
    const std::string file = "orbhost: --steps " + Path("s.json") + ": ";
    const struct {
        const char *steps;
        std::vector<std::string> more;
        std::string refusal;
    } cases[] = {
        {R"([{"server": "UV_Sym_Pol"}, {"server": "RoundUVValue", "resolution": 100}])",
         {},
         file + "[1].resolution: expected one of 64, 128, 256, 512, 768, 1024, 1536, 2048, 3072, 4096, found \"100\""},
        {R"([{"server": "RoundUVValue", "colour": "red"}])",
         {},
         file + "[0].colour: expected one of the options a step takes: mode, u, v, clipboard, resolution, snap, axis, "
                "centre, center, mirror-axis, uv-axis, pairs, source, centre-point, center-point, points, polygons, "
                "group, uv-box, layer, map"},
        {R"([{"pairs": "x"}])", {}, file + "[0].server: expected the name of a command"},
        {R"([{"server": "UV_Sym_Pol", "pairs": "z"}])", {}, file + "[0].pairs: expected one of x, y, found \"z\""},
        {R"([{"server": "UV_Sym_Pol", "points": [1, true]}])",
         {},
         file + "[0].points: expected a text or a number (or a list of them), found true"},
        {R"({"server": "UV_Sym_Pol"})", {}, file + "expected a list of steps, such as [{\"server\": ...}]"},
        {R"([{"server": "UV_Sym_Pol"}])",
         {"--points", "all"},
         "orbhost: --points: goes in a step of --steps (each step has its own options)"},
    };
    for (const auto &c : cases) {
        Put("s.json", c.steps);
        std::vector<std::string> args = {"run", "--steps", "@s.json", "@sym.lwo", "-o", "@out.lwo", "--json"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        auto o = Run(args);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.err, c.refusal + "\n");
        EXPECT_EQ(o.out, "");
        EXPECT_FALSE(fs::exists(Path("out.lwo")));
    }
}

// Over a folder (each file in a child process of orbhost itself), an OBJ beside an LWO2.
TEST_F(MirrorRunTest, OverAFolder) {
    fs::create_directories(Path("chars"));
    Write(made.mesh, "chars/a.lwo");
    Write(made.mesh, "chars/b.obj");
    auto o = testfiles::RunProgram(ORB_HOST_PATH,
                                   {"run", "UV_Sym_Pol", Path("chars"), "--pairs", "x", "--output-dir", Path("out"),
                                    "--json", "--module", ORB_MODULE_PATH},
                                   Path(""));
    ASSERT_EQ(o.status, 0) << o.err;
    ExpectMirrored(Read("out/a.lwo"));
    const hostsim::Json doc = hostsim::Json::parse(o.out);
    ASSERT_EQ(doc["files"].size(), 2u);
    for (const hostsim::Json &file : doc["files"]) EXPECT_EQ(file["pairs"]["pairs"], 5) << file.dump();
    // And the same in a --steps file, with RoundUVValue after it, into another folder.
    Put("steps.json", R"([{"server": "UV_Sym_Pol", "pairs": "x"}, {"server": "RoundUVValue", "points": "all"}])");
    auto steps = testfiles::RunProgram(ORB_HOST_PATH,
                                       {"run", "--steps", Path("steps.json"), Path("chars"), "--output-dir",
                                        Path("stepped"), "--json", "--module", ORB_MODULE_PATH},
                                       Path(""));
    ASSERT_EQ(steps.status, 0) << steps.err;
    const hostsim::Json stepped = hostsim::Json::parse(steps.out);
    for (const hostsim::Json &file : stepped.at("files")) EXPECT_EQ(file["steps"].size(), 2u);
    EXPECT_TRUE(fs::exists(Path("stepped/a.lwo")));
    EXPECT_TRUE(fs::exists(Path("stepped/b.obj")));
    // The OBJ's corners, read back, show what the LWO2's show (Z is negated by the OBJ, which
    // keeps the symmetry about X = 0).
    const hostsim::Mesh a = Read("out/a.lwo"), b = Read("out/b.obj");
    ASSERT_EQ(a.polygons.size(), b.polygons.size());
    for (uint32_t f = 0; f < a.polygons.size(); ++f)
        for (size_t i = 0; i < a.polygons[f].size(); ++i)
            EXPECT_EQ(Shows(a, f, a.polygons[f][i]), Shows(b, f, b.polygons[f][a.polygons[f].size() - 1 - i]))
                << "polygon " << f;
}

} // namespace
