/*
 * Builds LWO2 files chunk by chunk in memory, reads them into a mesh, edits the UV maps and writes
 * them back, either over the source that was read or as a fresh file. Output is judged in two
 * ways: split into raw chunks, which shows what moved or changed, and read again, which shows that
 * the values survived. Bad input is checked by the byte offset and message of the problem, then by
 * cutting and damaging a good file. The reader's source record must stay paired with the mesh it
 * came with, since writing over the source needs both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "lwo2_fixture.h"
#include "meshio/lwo2.h"

namespace {

using namespace lwo2test;
using hostsim::UV;

// Two layers: the first with two FACE triangles and a PTCH quad, surfaces and a part, maps
// "Texture" (per point and per polygon) and "Other", a weight map, parameters before a map and
// an unknown odd-length chunk; the second layer names a point in the long VX form.
File TwoLayers() {
    // Tests refer to these chunks by position, counted from 0: Texture's first VMAP is chunk 5 and
    // its VMAD chunk 12. A chunk added in the middle shifts those numbers and the expected id
    // lists.
    File f;
    f.Chunk("TAGS", Data().S0("Skin").S0("Cloth").S0("Arm"));
    f.Chunk("LAYR", Layer(0, "base"));
    f.Chunk("PNTS", Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    f.Chunk("BBOX", Data().F4(0).F4(0).F4(0).F4(1).F4(1).F4(0));
    f.Chunk("VMPA", Data().U4(0).U4(0));
    f.Chunk("VMAP", UVMap("Texture", {{0, 0, 0.f, 0.f}, {1, 0, 1.f, 0.f}, {2, 0, 1.f, 1.f}, {3, 0, 0.f, 1.f}}, false));
    // Point 1 stands before point 0, so a writer that sorted the entries would fail the
    // byte-for-byte round trip.
    f.Chunk("VMAP", UVMap("Other", {{1, 0, 0.25f, 0.5f}, {0, 0, 0.5f, 0.5f}}, false));
    f.Chunk("VMAP", Data().Id("WGHT").U2(1).S0("Weight").U2(0).F4(1));
    f.Chunk("POLS", Polygons("FACE", {{0, 1, 2}, {0, 2, 3}}));
    f.Chunk("POLS", Polygons("PTCH", {{0, 1, 2, 3}}));
    // Pairs of polygon and tag index: polygons 0 and 1 get tag 0, "Skin", and the quad, polygon 2,
    // gets tag 1, "Cloth".
    f.Chunk("PTAG", Data().Id("SURF").U2(0).U2(0).U2(1).U2(0).U2(2).U2(1));
    f.Chunk("PTAG", Data().Id("PART").U2(2).U2(2));
    // A VMAD entry gives the point first and then the polygon, while the mesh keys a corner as
    // {polygon, point}: this one is read as corner {1, 2}.
    f.Chunk("VMAD", UVMap("Texture", {{2, 1, 0.75f, 0.75f}}, true));
    // Three bytes of data need a pad byte that the length does not count, so a reader that skipped
    // only the length would lose its place here.
    f.Chunk("ZZZZ", Data().Raw({'a', 'b', 'c'}));
    f.Chunk("LAYR", Layer(5, "second"));
    f.Chunk("PNTS", Points({{2, 0, 0}, {3, 0, 0}, {3, 1, 0}}));
    // Index 1 would fit in two bytes. Encoding the polygon anew could shorten it, so this only
    // survives if the chunk is copied as it stands.
    f.Chunk("POLS", Data().Id("FACE").U2(3).U2(0).VX4(1).U2(2));
    f.Chunk("VMAP", UVMap("Texture", {{0, 0, 0.1f, 0.2f}, {2, 0, 0.3f, 0.4f}}, false));
    f.Chunk("SURF", Data().S0("Skin").S0("").Raw({0, 1}));
    return f;
}

// One chunk as it lies in the file, so that two files can be compared chunk by chunk, including
// parts that the mesh does not hold.
struct ChunkView {
    std::string id;
    Bytes whole; // header, data and pad
};

// Splits a file without using the reader under test. It expects a well-formed file, in which each
// chunk's length stays inside the bytes; anything shorter than 20 bytes gives an empty list.
std::vector<ChunkView> Chunks(const Bytes &file) {
    std::vector<ChunkView> chunks;
    // The first 12 bytes are the FORM id, its size and the form type; chunks follow from there.
    for (size_t p = 12; p + 8 <= file.size();) {
        uint32_t n = uint32_t(file[p + 4]) << 24 | uint32_t(file[p + 5]) << 16 | uint32_t(file[p + 6]) << 8 |
                     file[p + 7];
        // Chunks start at even offsets, and the length leaves out the pad: with n = 3 the step is
        // 8 + 3 + 1 = 12 bytes.
        size_t size = 8 + n + (n & 1);
        chunks.push_back({std::string(file.begin() + long(p), file.begin() + long(p) + 4),
                          Bytes(file.begin() + long(p), file.begin() + long(p + size))});
        p += size;
    }
    return chunks;
}

// What one read gives. After a refusal only the problem is meant to be looked at; the tests use
// the mesh and source when ok is true.
struct Read {
    hostsim::Mesh mesh;
    meshio::LwoSource source;
    meshio::Problem problem;
    bool ok = false;
};

// The name "t.lwo" only labels the problems, as the bytes come from memory; the refusal tests
// expect it back in problem.file.
Read ReadBytes(const Bytes &bytes) {
    Read r;
    r.ok = meshio::ReadLwo2("t.lwo", bytes, r.mesh, r.source, r.problem);
    return r;
}

// EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
// After a failed write the caller still gets whatever is in the buffer, so its own comparison may
// fail as well.
Bytes WriteOver(const Read &r) {
    Bytes out;
    meshio::Problem problem;
    EXPECT_TRUE(meshio::WriteLwo2OverSource(r.source, r.mesh, out, problem)) << problem.Text();
    return out;
}

TEST(Lwo2Read, ExposesLayersGeometrySurfacesAndMaps) {
    Read r = ReadBytes(TwoLayers().Form());
    ASSERT_TRUE(r.ok) << r.problem.Text();
    const hostsim::Mesh &m = r.mesh;
    ASSERT_EQ(m.layers.size(), 2u);
    EXPECT_EQ(m.layers[1].number, 5);
    EXPECT_EQ(m.layers[1].name, "second");
    // Layer one has four points and three polygons, the PTCH quad included, so the second layer
    // starts at point 4 and polygon 3.
    EXPECT_EQ(m.layers[1].firstPoint, 4u);
    EXPECT_EQ(m.layers[1].firstPolygon, 3u);
    EXPECT_EQ(m.points.size(), 7u);
    ASSERT_EQ(m.polygons.size(), 4u);
    EXPECT_EQ(m.polygons.ToVectors()[2], (std::vector<uint32_t>{0, 1, 2, 3}));
    EXPECT_EQ(m.polygons.ToVectors()[3], (std::vector<uint32_t>{4, 5, 6})); // layer-local indices made global
    EXPECT_EQ(m.polygonTypes, (std::vector<uint32_t>{hostsim::kPolygonFace, hostsim::kPolygonFace,
                                                     hostsim::PolygonTypeId("PTCH"), hostsim::kPolygonFace}));
    // No SURF entry names the second layer's polygon, which leaves it with an empty surface name.
    EXPECT_EQ(m.polygonSurfaces.List(), (std::vector<std::string>{"Skin", "Skin", "Cloth", ""}));
    ASSERT_EQ(m.groups.size(), 1u);
    EXPECT_EQ(m.groups[0].kind, "part");
    // The end of a run is exclusive: {2, 3} holds just the quad.
    EXPECT_EQ(m.groups[0].runs, (std::vector<hostsim::PolygonRun>{{2, 3}}));

    ASSERT_EQ(m.maps.size(), 2u); // the weight map is not a texture map
    EXPECT_EQ(m.currentMap, "Texture");
    const hostsim::UVMap &tex = m.maps[0];
    // The VMAPs called "Texture" in the two layers become one map: four values from the first and
    // two from the second. Point 5, local point 1 of layer two, has no entry and so no value,
    // while local point 2 becomes 4 + 2 = 6.
    EXPECT_EQ(tex.points.Size(), 6u);
    EXPECT_EQ(tex.points.Get(2), (UV{1, 1}));
    EXPECT_EQ(tex.points.Get(5), std::nullopt);
    EXPECT_EQ(tex.points.Get(6), (UV{0.3f, 0.4f}));
    ASSERT_EQ(tex.corners.size(), 1u);
    EXPECT_EQ(tex.corners.at({1, 2}), (UV{0.75f, 0.75f}));
    EXPECT_EQ(m.maps[1].points.Get(0), (UV{0.5f, 0.5f}));
}

// TAGS may name a surface twice: polygons tagged either way have the one surface.
TEST(Lwo2Read, SurfaceTagsOfOneNameAreOneSurface) {
    File f;
    f.Chunk("TAGS", Data().S0("Skin").S0("Cloth").S0("Skin"));
    f.Chunk("LAYR", Layer(0, ""));
    f.Chunk("PNTS", Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    f.Chunk("POLS", Polygons("FACE", {{0, 1, 2}, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}}));
    // Polygon 0 has tag 2 and polygon 1 has tag 0, both spelled "Skin"; polygon 2 is "Cloth" and
    // polygon 3 has no tag.
    f.Chunk("PTAG", Data().Id("SURF").U2(0).U2(2).U2(1).U2(0).U2(2).U2(1));
    Read r = ReadBytes(f.Form());
    ASSERT_TRUE(r.ok) << r.problem.Text();
    EXPECT_EQ(r.mesh.polygonSurfaces.List(), (std::vector<std::string>{"Skin", "Skin", "Cloth", ""}));
    // "Skin", "Cloth" and the empty name of the untagged polygon make three.
    EXPECT_EQ(r.mesh.polygonSurfaces.NameCount(), 3u);
    EXPECT_EQ(r.mesh.polygonSurfaces.IndexOf(0), r.mesh.polygonSurfaces.IndexOf(1));
}

// Byte equality covers what the mesh does not carry: the weight map, the unknown chunk and its
// pad, the order of map entries and the long form of an index.
TEST(Lwo2Write, UneditedRoundTripKeepsEveryByte) {
    const Bytes in = TwoLayers().Form();
    Read r = ReadBytes(in);
    ASSERT_TRUE(r.ok) << r.problem.Text();
    EXPECT_EQ(WriteOver(r), in);
}

TEST(Lwo2Write, OnlyTheEditedMapsChunksChangeInPlace) {
    const Bytes in = TwoLayers().Form();
    Read r = ReadBytes(in);
    ASSERT_TRUE(r.ok);
    r.mesh.maps[0].points.Set(1, UV{0.5f, 0.125f});    // first layer's VMAP
    // Polygon 1 is {0, 2, 3}, so point 3 is one of its corners; a point outside the polygon would
    // make the write fail.
    r.mesh.maps[0].corners[{1, 3}] = UV{0.0f, 0.875f}; // first layer's VMAD gains an entry
    const Bytes out = WriteOver(r);

    std::vector<ChunkView> before = Chunks(in), after = Chunks(out);
    ASSERT_EQ(before.size(), after.size());
    std::vector<size_t> changed;
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(before[i].id, after[i].id) << i;
        if (before[i].whole != after[i].whole) changed.push_back(i);
    }
    // The second layer's "Texture" chunk is absent from the list: an edit rewrites a map's chunks
    // in the layer it touches and leaves those of other layers alone.
    EXPECT_EQ(changed, (std::vector<size_t>{5, 12})); // Texture's VMAP and VMAD of layer one
    // Entries keep their order; the new one follows.
    EXPECT_EQ(
        after[5].whole,
        (File()
             .Chunk("VMAP", UVMap("Texture", {{0, 0, 0, 0}, {1, 0, 0.5f, 0.125f}, {2, 0, 1, 1}, {3, 0, 0, 1}}, false))
             .body));
    // The expected entry is {3, 1}, point before polygon, for the corner set above as {1, 3}.
    EXPECT_EQ(after[12].whole,
              (File().Chunk("VMAD", UVMap("Texture", {{2, 1, 0.75f, 0.75f}, {3, 1, 0, 0.875f}}, true)).body));

    Read again = ReadBytes(out);
    ASSERT_TRUE(again.ok) << again.problem.Text();
    EXPECT_EQ(again.mesh.maps[0].points, r.mesh.maps[0].points);
    EXPECT_EQ(again.mesh.maps[0].corners, r.mesh.maps[0].corners);
}

TEST(Lwo2Write, NewChunksGoWhereTheLayerKeepsItsMaps) {
    Read r = ReadBytes(TwoLayers().Form());
    ASSERT_TRUE(r.ok);
    // Point 5 is local point 1 of the second layer, so "Other" needs a VMAP there that the source
    // does not have.
    r.mesh.maps[1].points.Set(5, UV{0.5f, 0.5f});  // "Other" had nothing in layer two
    r.mesh.maps[1].corners[{3, 4}] = UV{0.f, 1.f}; // nor any VMAD anywhere
    // The chunk keeps its other three entries, so the id stays in the list and only its content
    // shrinks.
    r.mesh.maps[0].points.Erase(3);                // a value removed from a VMAP
    const Bytes out = WriteOver(r);
    std::vector<std::string> ids;
    for (const ChunkView &c : Chunks(out)) ids.push_back(c.id);
    // The first layer's 14 ids are as before. In the second, the new VMAD comes after POLS, since
    // it names a polygon, and the new VMAP stands beside the one already there. The ids alone do
    // not tell which VMAP is which; the read below checks the values.
    EXPECT_EQ(ids, (std::vector<std::string>{"TAGS", "LAYR", "PNTS", "BBOX", "VMPA", "VMAP", "VMAP",
                                             "VMAP", "POLS", "POLS", "PTAG", "PTAG", "VMAD", "ZZZZ",
                                             "LAYR", "PNTS", "POLS", "VMAD", "VMAP", "VMAP", "SURF"}));
    Read again = ReadBytes(out);
    ASSERT_TRUE(again.ok) << again.problem.Text();
    for (size_t m = 0; m < 2; ++m) {
        EXPECT_EQ(again.mesh.maps[m].points, r.mesh.maps[m].points) << m;
        EXPECT_EQ(again.mesh.maps[m].corners, r.mesh.maps[m].corners) << m;
    }
}

// Four of the 19 chunks go: the map's VMAP in each layer, its VMAD, and the VMPA in front of the
// first VMAP. Left behind, that VMPA would come to stand before the VMAP of "Other" and give its
// parameters to the wrong map.
TEST(Lwo2Write, AMapRemovedFromTheMeshTakesItsParametersAlong) {
    Read r = ReadBytes(TwoLayers().Form());
    ASSERT_TRUE(r.ok);
    r.mesh.maps.erase(r.mesh.maps.begin()); // "Texture"
    std::vector<std::string> ids;
    for (const ChunkView &c : Chunks(WriteOver(r))) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"TAGS", "LAYR", "PNTS", "BBOX", "VMAP", "VMAP", "POLS", "POLS", "PTAG",
                                             "PTAG", "ZZZZ", "LAYR", "PNTS", "POLS", "SURF"}));
}

TEST(Lwo2Write, RefusesWhatTheFileCannotHold) {
    Read r = ReadBytes(TwoLayers().Form());
    ASSERT_TRUE(r.ok);
    Bytes out;
    meshio::Problem problem;
    // Each fault goes into its own copy of the mesh as read, so that one refusal cannot hide
    // another.
    hostsim::Mesh moved = r.mesh;
    // Writing over the source carries UV edits only. A moved point has to be refused, or the
    // change would be lost without notice.
    moved.points[0][0] = 9;
    EXPECT_FALSE(meshio::WriteLwo2OverSource(r.source, moved, out, problem));
    EXPECT_NE(problem.message.find("only UV values"), std::string::npos) << problem.message;
    hostsim::Mesh nan = r.mesh;
    nan.maps[0].points.Set(0, UV{NAN, 0});
    EXPECT_FALSE(meshio::WriteLwo2OverSource(r.source, nan, out, problem));
    EXPECT_NE(problem.message.find("non-finite"), std::string::npos) << problem.message;
    hostsim::Mesh stray = r.mesh;
    // Polygon 0 is {0, 1, 2}; a VMAD entry for point 3 would be one that the reader itself
    // refuses.
    stray.maps[0].corners[{0, 3}] = UV{0, 0}; // point 3 is not a corner of polygon 0
    EXPECT_FALSE(meshio::WriteLwo2OverSource(r.source, stray, out, problem));
    EXPECT_NE(problem.message.find("not a corner"), std::string::npos) << problem.message;
}

// Here the writer gets the mesh without its source, so the file is built from the mesh alone and
// the test compares meshes, not bytes.
TEST(Lwo2Write, FreshFileReadsBackAsTheMesh) {
    Read r = ReadBytes(TwoLayers().Form());
    ASSERT_TRUE(r.ok);
    Bytes out;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::WriteLwo2Fresh(r.mesh, out, problem)) << problem.Text();
    Read again = ReadBytes(out);
    ASSERT_TRUE(again.ok) << again.problem.Text();
    const hostsim::Mesh &a = r.mesh, &b = again.mesh;
    EXPECT_EQ(b.points, a.points);
    EXPECT_EQ(b.polygons, a.polygons);
    EXPECT_EQ(b.polygonTypes, a.polygonTypes);
    // The one expected difference: the polygon without a surface comes back with "Default", the
    // name the writer gives it.
    EXPECT_EQ(b.polygonSurfaces.List(), (std::vector<std::string>{"Skin", "Skin", "Cloth", "Default"}));
    ASSERT_EQ(b.groups.size(), 1u);
    EXPECT_EQ(b.groups[0].runs, a.groups[0].runs);
    ASSERT_EQ(b.layers.size(), 2u);
    EXPECT_EQ(b.layers[1].number, 5);
    EXPECT_EQ(b.layers[1].name, "second");
    ASSERT_EQ(b.maps.size(), a.maps.size());
    for (size_t m = 0; m < a.maps.size(); ++m) {
        EXPECT_EQ(b.maps[m].name, a.maps[m].name);
        EXPECT_EQ(b.maps[m].points, a.maps[m].points);
        EXPECT_EQ(b.maps[m].corners, a.maps[m].corners);
    }
}

TEST(Lwo2Write, IndicesFromFFOOUseTheLongForm) {
    hostsim::Mesh mesh;
    // 65282 points make 0xFF01 the highest index. A VX below 0xFF00 takes two bytes; from there on
    // it takes four, with 0xFF as the first byte to mark the long form.
    const uint32_t count = 0xFF02;
    for (uint32_t i = 0; i < count; ++i) mesh.points.push_back({double(i), 0, 0});
    // The corners stand on both sides of the change: 0xFEFF is the last index in the short form
    // and 0xFF00 the first in the long one.
    mesh.polygons = {{0, 0xFEFF, 0xFF00, 0xFF01}};
    mesh.maps.push_back({"Texture", {}, {}});
    mesh.maps[0].points.Set(0xFF01, UV{0.5f, 0.25f});
    // The map values use long indices too, one in a VMAP and one in a VMAD, since those entries
    // name points in the same encoding.
    mesh.maps[0].corners[{0, 0xFF00}] = UV{0.125f, 1};
    Bytes out;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::WriteLwo2Fresh(mesh, out, problem)) << problem.Text();
    Read again = ReadBytes(out);
    ASSERT_TRUE(again.ok) << again.problem.Text();
    EXPECT_EQ(again.mesh.polygons, mesh.polygons);
    EXPECT_EQ(again.mesh.maps[0].points, mesh.maps[0].points);
    EXPECT_EQ(again.mesh.maps[0].corners, mesh.maps[0].corners);
    // Written over itself without an edit, the fresh file must also keep its bytes.
    EXPECT_EQ(WriteOver(again), out);
}

// A one-layer file with one chunk made bad by the case; `at` finds the chunk that holds the fault.
TEST(Lwo2Read, RefusesBadInputNamingThePlace) {
    const Data layer = Layer(0, "");
    // Three points, so index 3 is the first that does not exist.
    const Data square = Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    const Data triangle = Polygons("FACE", {{0, 1, 2}});
    struct Case {
        const char *name;
        File file;
        size_t place;     // byte offset the problem must name
        const char *text; // part of the message
    };
    // Each call starts a new file and returns it by value, so the chunk a case appends does not
    // show up in the others.
    auto base = [&] { return File().Chunk("TAGS", Data().S0("A")).Chunk("LAYR", layer).Chunk("PNTS", square); };
    // Offsets: TAGS at 12 (data 2: "A\0"), LAYR at 22 (18), PNTS at 48 (36), next at 92.
    const size_t next = 92;
    // The places add up header, fixed fields and entries. For the first case: 92 + 8 for the
    // header, 4 for "FACE", 2 for the corner count and 4 for two indices is 110, where the third
    // index lies. A VMAP named "T" has its first entry 8 + 4 + 2 + 2 = 16 bytes in, and each entry
    // is 10 long. The triangle's POLS takes 8 + 4 + 2 + 6 = 20 bytes, which is the 20 in the VMAD
    // cases.
    std::vector<Case> cases = {
        {"point past the count", base().Chunk("POLS", Polygons("FACE", {{0, 1, 3}})), next + 8 + 4 + 2 + 4,
         "names point 3, past the layer's 3 points"},
        {"VMAP point that does not exist", base().Chunk("VMAP", UVMap("T", {{0, 0, 0, 0}, {7, 0, 0, 0}}, false)),
         next + 8 + 4 + 2 + 2 + 10, "VMAP TXUV \"T\" names point 7, which does not exist"},
        {"weight map point that does not exist", base().Chunk("VMAP", Data().Id("WGHT").U2(1).S0("W").U2(3).F4(1)),
         next + 8 + 4 + 2 + 2, "names point 3, which does not exist"},
        {"VMAD polygon that does not exist",
         base().Chunk("POLS", triangle).Chunk("VMAD", UVMap("T", {{0, 1, 0, 0}}, true)), next + 20 + 16,
         "names polygon 1, which does not exist"},
        {"VMAD value of a point the polygon lacks",
         base()
             .Chunk("PNTS", Points({{5, 5, 5}}))
             .Chunk("POLS", triangle)
             .Chunk("VMAD", UVMap("T", {{3, 0, 0, 0}}, true)),
         next + 20 + 20 + 16, "which does not use that point"},
        {"NaN coordinate", File().Chunk("LAYR", layer).Chunk("PNTS", Points({{0, 0, 0}, {0, NAN, 0}})),
         12 + 26 + 8 + 12, "point 1 has a non-finite coordinate"},
        {"infinite UV", base().Chunk("VMAP", UVMap("T", {{1, 0, INFINITY, 0}}, false)), next + 16,
         "gives point 1 a non-finite value"},
        {"point listed twice", base().Chunk("VMAP", UVMap("T", {{1, 0, 0, 0}, {1, 0, 1, 1}}, false)), next + 16 + 10,
         "lists point 1 twice"},
        {"second map of one name", base().Chunk("VMAP", UVMap("T", {}, false)).Chunk("VMAP", UVMap("T", {}, false)),
         next + 16, "a second VMAP TXUV \"T\" in this layer"},
        {"tag past TAGS", base().Chunk("POLS", triangle).Chunk("PTAG", Data().Id("SURF").U2(0).U2(1)), next + 20 + 12,
         "names tag 1, past the 1 strings of TAGS"},
        {"PNTS not whole points", File().Chunk("LAYR", layer).Chunk("PNTS", Data().F4(0).F4(0)), 12 + 26 + 4,
         "PNTS length 8 is not a multiple of 12"},
        {"truncated polygon", base().Chunk("POLS", Data().Id("FACE").U2(3).U2(0).U2(1)), next + 8 + 4 + 6,
         "truncated polygon 0: expected 3 point indices"},
        {"truncated VMAP entry", base().Chunk("VMAP", Data().Raw(UVMap("T", {}, false).bytes).U2(0).F4(0)), next + 16,
         "truncated VMAP TXUV \"T\" entry"},
        {"unterminated name", base().Chunk("VMAP", Data().Id("TXUV").U2(2).Raw({'T', 'T'})), next + 14,
         "truncated VMAP: expected a type, a dimension and a name"},
    };
    // EXPECT lets the remaining cases run after a failure. The place must match exactly, while the
    // message need only contain the given text.
    for (const Case &c : cases) {
        Read r = ReadBytes(c.file.Form());
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.problem.file, "t.lwo") << c.name;
        EXPECT_EQ(r.problem.place, "byte " + std::to_string(c.place)) << c.name << ": " << r.problem.Text();
        EXPECT_NE(r.problem.message.find(c.text), std::string::npos) << c.name << ": " << r.problem.Text();
    }
}

TEST(Lwo2Read, RefusesBadFormsAndChunkHeaders) {
    Bytes good = TwoLayers().Form();
    struct Case {
        const char *name;
        Bytes bytes;
        std::string place;
        const char *text;
    };
    Bytes lwob = good;
    // Bytes 8 to 11 hold the form type, so this turns "LWO2" into "LWOB".
    lwob[11] = 'B';
    lwob[10] = 'O';
    Bytes longer = good;
    // The FORM size is left as it was, so the two extra bytes lie outside the form and the problem
    // is placed at the old end of the file.
    longer.push_back(0);
    longer.push_back(0);
    Bytes chunkTooLong = good;
    // The length is big-endian at bytes 16 to 19 and was 16. Setting byte 18 to 0x10 adds 4096,
    // which gives the 4112 in the message.
    chunkTooLong[12 + 6] = 0x10; // the TAGS length: 4096 and more
    // The FORM size now claims more than is there, so the fault is placed at that field, byte 4,
    // and not at the chunk that was cut.
    Bytes cut(good.begin(), good.end() - 10);
    const Case cases[] = {
        {"not IFF", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'L', 'W', 'O', '2'}, "byte 0", "expected an IFF file"},
        {"LWOB", lwob, "byte 8", "expected the form type \"LWO2\", found \"LWOB\""},
        {"cut short", cut, "byte 4", "the FORM claims"},
        {"bytes after the FORM", longer, "byte " + std::to_string(good.size()), "expected the end of the file"},
        {"chunk past the FORM", chunkTooLong, "byte 12", "truncated chunk TAGS: it claims 4112 bytes"},
        {"empty", Bytes{}, "byte 0", "expected an IFF file"},
    };
    for (const Case &c : cases) {
        Read r = ReadBytes(c.bytes);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.problem.place, c.place) << c.name << ": " << r.problem.Text();
        EXPECT_NE(r.problem.message.find(c.text), std::string::npos) << c.name << ": " << r.problem.Text();
    }
}

// Cut or damaged anywhere, a file is either refused or read into something that writes back.
TEST(Lwo2Read, DamagedFilesNeverCrashTheReader) {
    const Bytes good = TwoLayers().Form();
    // With the size field untouched, each shorter length disagrees with it and must be refused,
    // down to the empty file.
    for (size_t n = 0; n < good.size(); ++n) {
        Bytes cut(good.begin(), good.begin() + long(n));
        EXPECT_FALSE(ReadBytes(cut).ok) << n;
        if (n >= 12) { // the FORM size made to match: a cut inside a chunk is still refused
            // The FORM size counts what follows the field itself, hence n - 8; the loop stores it
            // big-endian.
            uint32_t size = uint32_t(n - 8);
            for (int i = 0; i < 4; ++i) cut[4 + i] = uint8_t(size >> (24 - 8 * i));
            Read r = ReadBytes(cut);
            // A cut between two chunks can leave a valid shorter file. Accepting it is fine as
            // long as it writes back to the same bytes.
            if (r.ok) {
                EXPECT_EQ(WriteOver(r), cut) << n;
            }
        }
    }
    // The fixed seed makes a failing trial number repeatable, since the standard fixes the
    // sequence mt19937 yields.
    std::mt19937 random(7);
    for (int trial = 0; trial < 3000; ++trial) {
        Bytes bad = good;
        for (int k = 0; k < 3; ++k) bad[12 + random() % (bad.size() - 12)] = uint8_t(random());
        // Damage starts at byte 12, behind the FORM header; otherwise many trials would stop at
        // the header check and not reach the chunks.
        Read r = ReadBytes(bad);
        if (r.ok) {
            EXPECT_EQ(WriteOver(r), bad) << trial;
        }
    }
}

// Whatever values an edit leaves, the file written over the source reads back holding them.
TEST(Lwo2Write, RandomEditsReadBackAsWritten) {
    // These fractions are exact in a float, so they can be compared with ==. {0, 0} and {1, 0} are
    // also the values of points 0 and 1 in "Texture": a corner may equal its point's value and
    // must still be kept as an entry of its own.
    const UV pool[] = {{0, 0}, {1, 0}, {0.5f, 0.5f}, {0.25f, 0.75f}};
    std::mt19937 random(3);
    for (int trial = 0; trial < 500; ++trial) {
        // Reading the file again gives each trial an unedited mesh and a source that matches it.
        Read r = ReadBytes(TwoLayers().Form());
        ASSERT_TRUE(r.ok);
        hostsim::Mesh &mesh = r.mesh;
        for (int k = 0; k < 4; ++k) {
            hostsim::UVMap &map = mesh.maps[random() % 2];
            const uint32_t f = random() % mesh.polygons.size();
            // Taking the point from the polygon's own corners keeps the key {f, p} valid; a free
            // choice would sometimes make a stray corner, which the writer refuses.
            const uint32_t p = mesh.polygons[f][random() % mesh.polygons[f].size()];
            switch (random() % 4) {
            case 0:
                map.points.Set(p, pool[random() % 4]);
                break;
            case 1:
                map.points.Erase(p);
                break;
            case 2:
                map.corners[{f, p}] = pool[random() % 4];
                break;
            default:
                map.corners.erase({f, p});
                break;
            }
        }
        Read again = ReadBytes(WriteOver(r));
        ASSERT_TRUE(again.ok) << again.problem.Text();
        // Maps are paired by position, so this also needs the order of the two maps to survive.
        for (size_t m = 0; m < 2; ++m) {
            ASSERT_EQ(again.mesh.maps[m].points, mesh.maps[m].points) << trial;
            ASSERT_EQ(again.mesh.maps[m].corners, mesh.maps[m].corners) << trial;
        }
    }
}

} // namespace

namespace {

// A layer whose points come in two PNTS chunks with a map between them, and whose polygons
// come in two POLS chunks with a VMAD between them.
File SplitLayer() {
    // Points 0 to 2 come before the VMAP and 3 and 4 after it; polygon 0 comes before the VMAD and
    // 1 and 2 after it. Numbering runs on through the layer, so {1, 4, 2} is polygon 2.
    File f;
    f.Chunk("LAYR", Layer(0, ""));
    f.Chunk("PNTS", Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}));
    f.Chunk("VMPA", Data().U4(0).U4(0));
    f.Chunk("VMAP", UVMap("Texture", {{0, 0, 0, 0}, {1, 0, 1, 0}}, false));
    f.Chunk("PNTS", Points({{0, 1, 0}, {2, 0, 0}}));
    f.Chunk("POLS", Polygons("FACE", {{0, 1, 2}}));
    f.Chunk("VMAD", UVMap("Texture", {{1, 0, 0.5f, 0}}, true));
    f.Chunk("POLS", Polygons("FACE", {{0, 2, 3}, {1, 4, 2}}));
    // There is no TAGS chunk here, yet the file must read: the 0 given for SMGP is not checked
    // against the tag strings as a SURF index is.
    f.Chunk("PTAG", Data().Id("SMGP").U2(2).U2(0));
    return f;
}

std::vector<std::string> Ids(const Bytes &file) {
    std::vector<std::string> ids;
    for (const ChunkView &c : Chunks(file)) ids.push_back(c.id);
    return ids;
}

} // namespace

// A map chunk names only points (and polygons) defined before it in its layer: a value for a
// point of a later PNTS moves the rewritten chunk, with its parameters, to where every point is
// defined; a change the chunk can hold leaves it where it stood.
TEST(Lwo2Write, AMapChunkNamesOnlyWhatItsPlaceDefines) {
    const std::vector<std::string> unchanged = {"LAYR", "PNTS", "VMPA", "VMAP", "PNTS", "POLS", "VMAD", "POLS", "PTAG"};
    struct Case {
        const char *what;
        void (*edit)(hostsim::UVMap &);
        std::vector<std::string> ids;
    } cases[] = {
        {"a changed value",
         [](hostsim::UVMap &m) {
             m.points.Set(1, UV{0.25f, 0});
         },
         unchanged},
        {"a value for a point defined before the map",
         [](hostsim::UVMap &m) {
             // Point 2 had no value, so the chunk grows by an entry, but the first PNTS already
             // defines the point and the chunk can stay.
             m.points.Set(2, UV{1, 1});
         },
         unchanged},
        {"a value for a point of the later PNTS",
         [](hostsim::UVMap &m) {
             // Point 3 comes from the second PNTS. VMPA and VMAP move behind it together, since
             // parameters belong to the map that follows them.
             m.points.Set(3, UV{0, 1});
         },
         {"LAYR", "PNTS", "PNTS", "VMPA", "VMAP", "POLS", "VMAD", "POLS", "PTAG"}},
        {"a corner of a polygon of the later POLS",
         [](hostsim::UVMap &m) {
             // Only the VMAD names polygons, so it alone moves, to the end of the layer, and the
             // VMAP stays between the two PNTS chunks.
             m.corners[{2, 4}] = UV{0.75f, 0.5f};
         },
         {"LAYR", "PNTS", "VMPA", "VMAP", "PNTS", "POLS", "POLS", "PTAG", "VMAD"}},
    };
    const Bytes in = SplitLayer().Form();
    // An empty string means that no index comes too early. Checking the input first shows that a
    // breach in the output is the writer's doing.
    ASSERT_EQ(LayerIndexBreach(in), "");
    for (const Case &c : cases) {
        Read r = ReadBytes(in);
        ASSERT_TRUE(r.ok) << r.problem.Text();
        c.edit(r.mesh.maps[0]);
        const Bytes out = WriteOver(r);
        EXPECT_EQ(Ids(out), c.ids) << c.what;
        EXPECT_EQ(LayerIndexBreach(out), "") << c.what;
        Read again = ReadBytes(out);
        ASSERT_TRUE(again.ok) << c.what << ": " << again.problem.Text();
        EXPECT_EQ(again.mesh.maps[0].points, r.mesh.maps[0].points) << c.what;
        EXPECT_EQ(again.mesh.maps[0].corners, r.mesh.maps[0].corners) << c.what;
        // A moved chunk must stay put on the next write, or saving repeatedly would keep
        // reordering the file.
        EXPECT_EQ(WriteOver(again), out) << c.what << ": written again, the file stays as it is";
    }
}

// VX indices count within a layer, so the bound on a layer's points is the layer's own: two
// layers that together hold more points than one VX can name read and write; one layer of
// that many is refused, at the first point past the bound. The bound is lowered here so that
// small files reach it.
TEST(Lwo2Read, TheVXBoundIsPerLayer) {
    const meshio::LwoLimits limits{9}; // indices 0 to 9: ten points a layer
    std::vector<std::array<float, 3>> eight(8, {0, 0, 0}), eleven(11, {0, 0, 0});
    File two;
    two.Chunk("LAYR", Layer(0, "")).Chunk("PNTS", Points(eight)).Chunk("POLS", Polygons("FACE", {{0, 6, 7}}));
    // The local corners 5, 6 and 7 become 13, 14 and 15 after the eight points of the first layer.
    // All three are past the lowered bound of 9, which must not be applied to global indices.
    two.Chunk("LAYR", Layer(1, "")).Chunk("PNTS", Points(eight)).Chunk("POLS", Polygons("FACE", {{5, 6, 7}}));
    two.Chunk("VMAP", UVMap("Texture", {{7, 0, 0.5f, 0.5f}}, false));
    Read r;
    r.ok = meshio::ReadLwo2("t.lwo", two.Form(), r.mesh, r.source, r.problem, limits);
    ASSERT_TRUE(r.ok) << r.problem.Text();
    EXPECT_EQ(r.mesh.points.size(), 16u);
    EXPECT_EQ(r.mesh.polygons.ToVectors()[1], (std::vector<uint32_t>{13, 14, 15}));
    EXPECT_EQ(r.mesh.maps[0].points.Get(15), (UV{0.5f, 0.5f}));
    Bytes out;
    meshio::Problem problem;
    // The fresh writer has to count by layer too: 16 points in all, but 8 in each.
    EXPECT_TRUE(meshio::WriteLwo2Fresh(r.mesh, out, problem, limits)) << problem.Text();

    File one;
    one.Chunk("LAYR", Layer(0, "")).Chunk("PNTS", Points(eleven));
    Read refused;
    EXPECT_FALSE(meshio::ReadLwo2("t.lwo", one.Form(), refused.mesh, refused.source, refused.problem, limits));
    // The offset is 166, where the eleventh point starts: the point with index 10 is the first
    // that the bound of 9 leaves out.
    const size_t tenth = 12 + 8 + 18 + 8 + 10 * 12; // FORM, LAYR, PNTS header, ten points
    EXPECT_EQ(refused.problem.Text(),
              "t.lwo: byte " + std::to_string(tenth) +
                  ": point 10 of the layer is past the 10 points a VX index can name in one layer");
    // The mesh has no layer list, and the writer's message counts its points as those of layer 1.
    // The writer refuses what the reader would not take back.
    hostsim::Mesh big;
    big.points.assign(11, {0, 0, 0});
    EXPECT_FALSE(meshio::WriteLwo2Fresh(big, out, problem, limits));
    EXPECT_EQ(problem.message, "layer 1 has 11 points and 0 polygons; a VX index can name 10 of each");
}
