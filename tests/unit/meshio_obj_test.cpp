#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

#include "meshio/lwo2.h"
#include "meshio/obj.h"
#include "obj_readback.h"
#include "runner/batch_selection.h"

namespace {

using hostsim::UV;
using objtest::CornerValues;
using Bytes = std::vector<uint8_t>;

// A quad and two triangles: groups, an object, materials, normals, and a last face that counts
// its indices backwards. Point 3 has (1,1) in two faces and (0,0) in the last one; vt 1 is
// shared by point 1 and that corner.
const char *const kFaces = "# a comment\n"
                           "mtllib box.mtl\n"
                           "o Box\n"
                           "v 0 0 0\n"
                           "v 1 0 0\n"
                           "v 1 1 0\n"
                           "v 0 1 0\n"
                           "v 2 0 0\n"
                           "vt 0 0\n"
                           "vt 1 0\n"
                           "vt 1 1\n"
                           "vt 0 1\n"
                           "vt 0.5 0.5 0\n"
                           "vn 0 0 1\n"
                           "g left side\n"
                           "usemtl red\n"
                           "f 1/1/1 2/2/1 3/3/1 4/4/1\n"
                           "g right\n"
                           "usemtl blue\n"
                           "f 2/2/1   5/5/1 3/3/1  # trailing comment\n"
                           "f -4/-4 -1/-1 -3/-5\n";

Bytes ToBytes(const std::string &text) { return Bytes(text.begin(), text.end()); }
std::string ToText(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Read {
    hostsim::Mesh mesh;
    meshio::ObjSource source;
    meshio::Problem problem;
    bool ok = false;
};

Read ReadText(const std::string &text) {
    Read r;
    r.ok = meshio::ReadObj("t.obj", ToBytes(text), r.mesh, r.source, r.problem);
    return r;
}

// Every write over the source is read again and must hold the mesh (CornerValues: an OBJ file
// stores what each corner shows, so a majority that an edit made even may come back split the
// other way).
std::string WriteOver(const Read &r) {
    Bytes out;
    meshio::Problem problem;
    EXPECT_TRUE(meshio::WriteObjOverSource(r.source, r.mesh, out, problem)) << problem.Text();
    objtest::ExpectReadsBackAs(out, r.mesh);
    return ToText(out);
}

std::string WriteFresh(const hostsim::Mesh &mesh) {
    Bytes out;
    meshio::Problem problem;
    EXPECT_TRUE(meshio::WriteObjFresh(mesh, out, problem)) << problem.Text();
    objtest::ExpectReadsBackAs(out, mesh);
    return ToText(out);
}

TEST(ObjRead, MajorityValueSharedOthersPerPolygon) {
    Read r = ReadText(kFaces);
    ASSERT_TRUE(r.ok) << r.problem.Text();
    const hostsim::Mesh &m = r.mesh;
    EXPECT_EQ(m.points.size(), 5u);
    EXPECT_EQ(m.polygons, (std::vector<std::vector<uint32_t>>{{0, 1, 2, 3}, {1, 4, 2}, {1, 4, 2}}));
    EXPECT_EQ(m.polygonSurfaces.List(), (std::vector<std::string>{"red", "blue", "blue"}));
    ASSERT_EQ(m.groups.size(), 4u);
    EXPECT_EQ(m.groups[0].name, "left");
    EXPECT_EQ(m.groups[1].name, "side");
    EXPECT_EQ(m.groups[2].kind, "object");
    EXPECT_EQ(m.groups[2].runs, (std::vector<hostsim::PolygonRun>{{0, 3}}));
    EXPECT_EQ(m.groups[3].name, "right");
    EXPECT_EQ(m.groups[3].runs, (std::vector<hostsim::PolygonRun>{{1, 3}}));
    ASSERT_EQ(m.maps.size(), 1u);
    EXPECT_EQ(m.currentMap, "Texture");
    const hostsim::UVMap &map = m.maps[0];
    EXPECT_EQ(map.points, (hostsim::PointValues{UV{0, 0}, UV{1, 0}, UV{1, 1}, UV{0, 1}, UV{0.5f, 0.5f}}));
    EXPECT_EQ(map.corners, (hostsim::CornerValues{{{2, 2}, UV{0, 0}}}));
}

TEST(ObjRead, TiesGoToTheFirstValueAndCornersWithoutCoordinatesStayBare) {
    Read r = ReadText("v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0\nvt 0.75 0\n"
                      "f 1/2 2/1 3\nf 1/1 3 2/1\n");
    ASSERT_TRUE(r.ok) << r.problem.Text();
    const hostsim::UVMap &map = r.mesh.maps[0];
    EXPECT_EQ(map.points, (hostsim::PointValues{UV{0.75f, 0}, UV{0.25f, 0}, std::nullopt}));
    EXPECT_EQ(map.corners, (hostsim::CornerValues{{{1, 0}, UV{0.25f, 0}}}));
    EXPECT_EQ(WriteOver(r), "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.25 0\nvt 0.75 0\nf 1/2 2/1 3\nf 1/1 3 2/1\n");
}

// A point whose corners show three or more values: the most used is shared, the first used of
// the most used on a tie, whichever position it came in.
TEST(ObjRead, TheMostUsedOfManyValuesIsShared) {
    const struct {
        std::vector<int> uses; // the vt (from 1) point 1 has in each face, in file order
        float shared;          // its shared value's u
    } cases[] = {{{1, 2, 3}, 0.1f},          {{1, 2, 3, 3}, 0.3f},    {{1, 2, 3, 2}, 0.2f},
                 {{1, 2, 3, 4, 4, 3}, 0.3f}, {{3, 1, 2, 1, 2}, 0.1f}, {{1, 2, 3, 4, 5, 5, 1, 5}, 0.5f}};
    for (const auto &c : cases) {
        std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.1 0\nvt 0.2 0\nvt 0.3 0\nvt 0.4 0\nvt 0.5 0\n";
        for (int vt : c.uses) text += "f 1/" + std::to_string(vt) + " 2 3\n";
        Read r = ReadText(text);
        ASSERT_TRUE(r.ok) << r.problem.Text();
        const hostsim::UVMap &map = r.mesh.maps[0];
        EXPECT_EQ(map.points.Get(0), (UV{c.shared, 0})) << text;
        for (size_t f = 0; f < c.uses.size(); ++f) {
            const float u = 0.1f * float(c.uses[f]);
            const bool own = map.corners.count({uint32_t(f), 0}) > 0;
            EXPECT_EQ(own, std::to_string(u) != std::to_string(c.shared)) << text << " face " << f;
        }
    }
}

TEST(ObjWrite, UneditedRoundTripKeepsEveryByte) {
    const std::string texts[] = {
        kFaces,
        "v 0 0 0\r\nv 1 0 \\\r\n 0\r\n\r\nv 0 1 0\r\nvt 0 0\r\nf 1/1 2/1 3/1", // CRLF, continued, no last end
        "\xEF\xBB\xBF"
        "f 1 2 3\nv 0 0 0\nv 1 0 0\nv 0 1 0\n",               // UTF-8 mark, faces first
        "v 0 0 0\rv 1 0 0\rv 0 1 0\rvt 0 0\rf 1/1 2/1 3/1\r", // lone CR
        "v 0 0 0\r\rv 1 0 \\\r 0\nv 0 1 0\r\n\r\n\nf 1 2 3",  // all three, continued after CR
    };
    for (const std::string &text : texts) {
        Read r = ReadText(text);
        ASSERT_TRUE(r.ok) << r.problem.Text();
        EXPECT_EQ(r.mesh.points.size(), 3u + (text == kFaces ? 2u : 0u));
        EXPECT_EQ(WriteOver(r), text);
    }
}

// Each kept line keeps its own line end; the vt lines a write adds take the end of the line
// they follow.
TEST(ObjWrite, LineEndsOfEveryKindAreKept) {
    const std::string text = "v 0 0 0\rv 1 0 0\r\nv 0 1 0\nvt 0 0\rvt 1 1\r\n# x\rf 1/1 2/2 3/2\rf 3/2 2/1 1/1";
    Read r = ReadText(text);
    ASSERT_TRUE(r.ok) << r.problem.Text();
    ASSERT_EQ(r.mesh.polygons.size(), 2u);
    r.mesh.maps[0].corners[{0, 0}] = UV{0.5f, 0.25f};
    EXPECT_EQ(WriteOver(r),
              "v 0 0 0\rv 1 0 0\r\nv 0 1 0\nvt 0 0\rvt 1 1\r\nvt 0.5 0.25\r\n# x\rf 1/3 2/2 3/2\rf 3/2 2/1 1/1");
}

TEST(ObjWrite, AValueOnlyItsOwnCornersUseRewritesTheVtLine) {
    Read r = ReadText(kFaces);
    ASSERT_TRUE(r.ok);
    r.mesh.maps[0].points.Set(4, UV{0.25f, 0.875f});
    std::vector<std::string> before = Lines(kFaces), after = Lines(WriteOver(r));
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], i == 12 ? "vt 0.25 0.875 0" : before[i]) << i;
}

TEST(ObjWrite, ASplitVtGetsANewLineAndBackwardIndicesFollow) {
    Read r = ReadText(kFaces);
    ASSERT_TRUE(r.ok);
    r.mesh.maps[0].points.Set(0, UV{0.125f, 0.125f}); // vt 1 still holds the last face's corner
    const std::string out = WriteOver(r);
    std::vector<std::string> before = Lines(kFaces), after = Lines(out);
    ASSERT_EQ(after.size(), before.size() + 1);
    for (size_t i = 0, j = 0; i < before.size(); ++i, ++j) {
        if (i == 13) { // after the last vt line
            EXPECT_EQ(after[j++], "vt 0.125 0.125");
        }
        const std::string expected = i == 16   ? "f 1/6/1 2/2/1 3/3/1 4/4/1"
                                     : i == 20 ? "f -4/-5 -1/-2 -3/-6"
                                               : before[i];
        EXPECT_EQ(after[j], expected) << i;
    }
    Read again = ReadText(out);
    ASSERT_TRUE(again.ok) << again.problem.Text();
    EXPECT_EQ(again.mesh.maps[0].points, r.mesh.maps[0].points);
    EXPECT_EQ(again.mesh.maps[0].corners, r.mesh.maps[0].corners);
}

TEST(ObjWrite, PerPolygonEditsAndRemovals) {
    Read r = ReadText(kFaces);
    ASSERT_TRUE(r.ok);
    hostsim::UVMap &map = r.mesh.maps[0];
    map.corners.erase({2, 2});      // the last face's point 3 back to the shared value
    map.corners[{1, 4}] = UV{0, 1}; // a corner gets the value another vt holds
    map.points.Erase(3);            // point 4 loses its value
    const std::string out = WriteOver(r);
    std::vector<std::string> after = Lines(out);
    EXPECT_EQ(after[16], "f 1/1/1 2/2/1 3/3/1 4//1");
    EXPECT_EQ(after[19], "f 2/2/1   5/4/1 3/3/1  # trailing comment");
    EXPECT_EQ(after[20], "f -4/-4 -1/-1 -3/3");
    Read again = ReadText(out);
    ASSERT_TRUE(again.ok) << again.problem.Text();
    EXPECT_EQ(CornerValues(again.mesh), CornerValues(r.mesh));
}

TEST(ObjWrite, FacesWithoutCoordinatesGainThem) {
    const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//1 3//1\n";
    Read r = ReadText(text);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.mesh.maps.empty());
    EXPECT_EQ(WriteOver(r), text);
    r.mesh.maps.push_back({"Texture", {UV{0, 0}, UV{1, 0}, UV{0, 0}}, {}});
    EXPECT_EQ(WriteOver(r), "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nvt 0 0\nvt 1 0\nf 1/1/1 2/2/1 3/1/1\n");
}

TEST(ObjWrite, FreshFileReadsBackAsTheMesh) {
    Read r = ReadText(kFaces);
    ASSERT_TRUE(r.ok);
    Bytes out;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::WriteObjFresh(r.mesh, out, problem)) << problem.Text();
    Read again = ReadText(ToText(out));
    ASSERT_TRUE(again.ok) << again.problem.Text() << "\n" << ToText(out);
    EXPECT_EQ(again.mesh.points, r.mesh.points);
    EXPECT_EQ(again.mesh.polygons, r.mesh.polygons);
    EXPECT_EQ(again.mesh.polygonSurfaces.List(), r.mesh.polygonSurfaces.List());
    EXPECT_EQ(again.mesh.maps[0].points, r.mesh.maps[0].points);
    EXPECT_EQ(again.mesh.maps[0].corners, r.mesh.maps[0].corners);
    ASSERT_EQ(again.mesh.groups.size(), r.mesh.groups.size());
    for (size_t g = 0; g < r.mesh.groups.size(); ++g) {
        EXPECT_EQ(again.mesh.groups[g].name, r.mesh.groups[g].name);
        EXPECT_EQ(again.mesh.groups[g].runs, r.mesh.groups[g].runs);
    }
}

TEST(ObjWrite, FreshNamesEndingInABackslashDoNotSwallowTheNextLine) {
    // A backslash at the end of a line continues it: "g \" followed by "f 1" would read as one
    // line, and the face would be lost.
    Read r = ReadText("o obj\\#\ng grp\\ #\nusemtl red\\\t#\nv 0 1 0\nf 1\n");
    ASSERT_TRUE(r.ok) << r.problem.Text();
    Bytes out;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::WriteObjFresh(r.mesh, out, problem)) << problem.Text();
    Read again = ReadText(ToText(out));
    ASSERT_TRUE(again.ok) << again.problem.Text() << "\n" << ToText(out);
    EXPECT_EQ(again.mesh.polygons, r.mesh.polygons) << ToText(out);
    EXPECT_EQ(again.mesh.polygonSurfaces.List(), (std::vector<std::string>{"red\\"}));
    ASSERT_EQ(again.mesh.groups.size(), 2u);
    EXPECT_EQ(again.mesh.groups[0].name, r.mesh.groups[0].name);
    EXPECT_EQ(again.mesh.groups[1].name, r.mesh.groups[1].name);
}

// Each name of a "g" line holds the faces up to the next "g" line, an object those up to the
// next "o" line; a name given again goes on where it left off. Written anew they give the same
// lines, as LWO2 parts each polygon takes its first group, and each selects its faces.
TEST(ObjRead, GroupsAndObjectsHoldRunsOfFaces) {
    Read r = ReadText("v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                      "g a b\nf 1 2 3\no X\nf 1 2 3\ng b b\nf 1 2 3\ng\nf 1 2 3\n"
                      "g a\no Y\nf 1 2 3\ng c\no\nf 1 2 3\n");
    ASSERT_TRUE(r.ok) << r.problem.Text();
    using Runs = std::vector<hostsim::PolygonRun>;
    struct Group {
        std::string kind, name;
        Runs runs;
    };
    const Group expected[] = {{"group", "a", {{0, 2}, {4, 5}}},
                              {"group", "b", {{0, 3}}},
                              {"object", "X", {{1, 4}}},
                              {"object", "Y", {{4, 5}}},
                              {"group", "c", {{5, 6}}}};
    ASSERT_EQ(r.mesh.groups.size(), std::size(expected));
    for (size_t g = 0; g < std::size(expected); ++g) {
        EXPECT_EQ(r.mesh.groups[g].kind, expected[g].kind) << g;
        EXPECT_EQ(r.mesh.groups[g].name, expected[g].name) << g;
        EXPECT_EQ(r.mesh.groups[g].runs, expected[g].runs) << g;
    }

    EXPECT_EQ(WriteFresh(r.mesh), "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a b\nf 1 2 3\no X\nf 1 2 3\ng b\nf 1 2 3\n"
                                  "g \nf 1 2 3\no Y\ng a\nf 1 2 3\no \ng c\nf 1 2 3\n");

    Bytes lwo;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::WriteLwo2Fresh(r.mesh, lwo, problem)) << problem.Text();
    hostsim::Mesh parts;
    meshio::LwoSource lwoSource;
    ASSERT_TRUE(meshio::ReadLwo2("t.lwo", lwo, parts, lwoSource, problem)) << problem.Text();
    std::vector<std::pair<std::string, Runs>> partRuns;
    for (const hostsim::PolygonGroup &part : parts.groups) partRuns.push_back({part.name, part.runs});
    EXPECT_EQ(partRuns, (std::vector<std::pair<std::string, Runs>>{
                            {"a", {{0, 2}, {4, 5}}}, {"b", {{2, 3}}}, {"X", {{3, 4}}}, {"c", {{5, 6}}}}));

    const std::pair<const char *, std::vector<uint32_t>> selections[] = {
        {"a", {0, 1, 4}}, {"X", {1, 2, 3}}, {"c", {5}}};
    for (const auto &[name, polygons] : selections) {
        orbhost::SelectionRequest request;
        request.groups = {name};
        ASSERT_EQ(orbhost::ApplySelection(r.mesh, request), std::nullopt) << name;
        EXPECT_EQ(r.mesh.selectedPolygons, polygons) << name;
    }
}

TEST(ObjRead, RefusesBadInputNamingTheLine) {
    const std::string utf16le("v\0 \0"
                              "0\0",
                              6);
    struct Case {
        std::string text;
        int line;
        const char *message;
    } cases[] = {
        {std::string("\xFE\xFF\0#", 4), 1, "UTF-16 text (byte order mark FE FF)"},
        {"\xFF\xFE#\0", 1, "UTF-16 text (byte order mark FF FE)"},
        {"# fine\n" + utf16le, 2, "a NUL byte"},
        {"v 0 0 0\nv 1 0 0\nf 1 2 3\n", 3, "point index 3 is past the 2 points of the file"},
        {"v 0 0 0\nf 0 1 1\n", 2, "expected a point index (a non-zero integer), found \"0\""},
        {"v 0 0 0\nf -2 1 1\n", 2, "point index -2 reaches before the first of the 1 defined above it"},
        {"v 0 0 0\nvt 0 0\nf 1/2 1/1 1/1\n", 3, "texture coordinate index 2 is past the 1"},
        {"v 0 0 0\nf 1//4 1 1\n", 2, "normal index 4 is past the 0 normals"},
        {"v 0 0 \\\n 0\nv 0 nan 0\n", 3, "point 2 has a non-finite coordinate"},
        {"vt inf 0\n", 1, "texture coordinate 1 is not finite"},
        {"v 0 x 0\n", 1, "expected a number, found \"x\""},
        {"v 0 0\n", 1, "expected three coordinates after \"v\""},
        {"v 0 0 0\nf 1/1/1/1\n", 2, "expected a corner of the form v, v/t, v//n or v/t/n"},
        {"v 0 0 0\nvt 0 0\nvt 1 1\nf 1/1 1/1 1/2\n", 4, "point 1 is used twice in this face with different"},
        {"f\n", 1, "expected the corners of a face"},
        {"v 0 0 0\nf -9223372036854775808 1 1\n", 2,
         "point index -9223372036854775808 is out of range: expected 1 to 4294967295, or -1 to -4294967295 counting back"},
        {"v 0 0 0\nf 1 1 4294967296\n", 2, "point index 4294967296 is out of range"},
        {"v 0 0 0\nf 1 1 -4294967296\n", 2, "point index -4294967296 is out of range"},
        {"v 0 0 0\nvt 0 0\nf 1/+99999999999999999999 1 1\n", 3,
         "texture coordinate index +99999999999999999999 is out of range"},
        {"v 0 0 0\nvt 0 0\nf 1/-9223372036854775809 1 1\n", 3, "texture coordinate index -9223372036854775809 is out"},
        {"v 0 0 0\nf 1//-9223372036854775808 1 1\n", 2, "normal index -9223372036854775808 is out of range"},
        {"v 0 0 0\nf 1 1 1-\n", 2, "expected a point index (a non-zero integer), found \"1-\""},
        {"v 0 0 0\rv 1 0 0\rf 1 2 3\r", 3, "point index 3 is past the 2 points"},
        {"v 0 0 0\r\nv 1 0 0\r\rv 0 1 0\nf 1 2 x\r", 5, "expected a point index (a non-zero integer), found \"x\""},
    };
    for (const Case &c : cases) {
        Read r = ReadText(c.text);
        EXPECT_FALSE(r.ok) << c.message;
        EXPECT_EQ(r.problem.file, "t.obj");
        EXPECT_EQ(r.problem.place, "line " + std::to_string(c.line)) << r.problem.Text();
        EXPECT_NE(r.problem.message.find(c.message), std::string::npos) << r.problem.Text();
    }
}

// Damaged anywhere, a file is refused or read into something that writes back unchanged.
TEST(ObjRead, DamagedFilesNeverCrashTheReader) {
    const std::string good = kFaces;
    const char alphabet[] = "0123456789/-+. \\\n\r#fvtng\0eE";
    std::mt19937 random(11);
    for (int trial = 0; trial < 4000; ++trial) {
        std::string bad = good;
        for (int k = 0; k < 3; ++k) bad[random() % bad.size()] = alphabet[random() % (sizeof alphabet - 1)];
        Read r = ReadText(bad);
        if (r.ok) {
            EXPECT_EQ(WriteOver(r), bad) << trial;
        }
    }
}

// Whatever values an edit leaves, the file written over the source reads back showing them.
// (Removing a point's shared value is left out: a bare corner reads back as showing the value
// the point has elsewhere, as the host shows it.)
TEST(ObjWrite, RandomEditsReadBackAsWritten) {
    const UV pool[] = {{0, 0}, {1, 0}, {1, 1}, {0.5f, 0.5f}, {0.25f, 0.75f}, {0.125f, 0}};
    std::mt19937 random(5);
    for (int trial = 0; trial < 500; ++trial) {
        Read r = ReadText(kFaces);
        ASSERT_TRUE(r.ok);
        hostsim::Mesh &mesh = r.mesh;
        hostsim::UVMap &map = mesh.maps[0];
        for (int k = 0; k < 4; ++k) {
            const uint32_t f = random() % mesh.polygons.size();
            const uint32_t p = mesh.polygons[f][random() % mesh.polygons[f].size()];
            switch (random() % 3) {
            case 0:
                map.points.Set(p, pool[random() % 6]);
                break;
            case 1:
                map.corners[{f, p}] = pool[random() % 6];
                break;
            default:
                map.corners.erase({f, p});
                break;
            }
        }
        const std::string out = WriteOver(r);
        Read again = ReadText(out);
        ASSERT_TRUE(again.ok) << again.problem.Text() << "\n" << out;
        ASSERT_EQ(CornerValues(again.mesh), CornerValues(mesh)) << trial << "\n" << out;
    }
}

} // namespace

namespace {

// The write over the source refuses a mesh whose geometry is not the file's, whatever part of
// it changed, and takes one whose points only changed zero's sign.
TEST(ObjWriteOver, TellsTheGeometryAsRead) {
    const Read r = ReadText(kFaces);
    ASSERT_TRUE(r.ok) << r.problem.Text();
    struct Case {
        const char *what;
        void (*change)(hostsim::Mesh &);
        bool same;
    };
    const Case cases[] = {
        {"nothing", [](hostsim::Mesh &) {}, true},
        {"a zero as -0", [](hostsim::Mesh &m) { m.points[0][0] = -0.0; }, true},
        {"a point moved", [](hostsim::Mesh &m) { m.points[4][1] = 1e-300; }, false},
        {"a point NaN", [](hostsim::Mesh &m) { m.points[4][2] = NAN; }, false},
        {"a point added", [](hostsim::Mesh &m) { m.points.push_back({0, 0, 0}); }, false},
        {"a polygon turned",
         [](hostsim::Mesh &m) {
             const std::span<uint32_t> polygon = m.polygons[1];
             std::rotate(polygon.begin(), polygon.begin() + 1, polygon.end());
         },
         false},
        {"two polygons swapped",
         [](hostsim::Mesh &m) {
             auto polygons = m.polygons.ToVectors();
             std::swap(polygons[0], polygons[1]);
             m.polygons = hostsim::PolygonList(polygons);
         },
         false},
        {"a corner dropped",
         [](hostsim::Mesh &m) {
             auto polygons = m.polygons.ToVectors();
             polygons[0].pop_back();
             m.polygons = hostsim::PolygonList(polygons);
         },
         false},
    };
    for (const Case &c : cases) {
        hostsim::Mesh mesh = r.mesh;
        c.change(mesh);
        Bytes out;
        meshio::Problem problem;
        EXPECT_EQ(meshio::WriteObjOverSource(r.source, mesh, out, problem), c.same) << c.what;
        if (!c.same) {
            EXPECT_NE(problem.message.find("only UV values"), std::string::npos) << c.what;
        }
    }
}

// A point used twice in a face, once without a vt, shows there the value its other corner
// gives it: written back unchanged, the file stays as it was.
TEST(ObjWriteOver, KeepsAFaceThatUsesAPointTwiceOnceBare) {
    const std::string text = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
                             "vt 0 0\nvt 1 0\nvt 1 1\nvt 0.5 0.5\n"
                             "f 1/1 2/2 3/3\nf 1/1 3/3 4/4\nf 4/4 3/3 1/1\nf 2/4 3/3 2 1/1\n";
    Read r = ReadText(text);
    ASSERT_TRUE(r.ok) << r.problem.Text();
    ASSERT_EQ(r.mesh.maps[0].corners.count({3, 1}), 1u);
    EXPECT_EQ(WriteOver(r), text);
}

} // namespace
