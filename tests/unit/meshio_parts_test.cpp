// A file read or written in parts on several threads gives what the one thread gives: the same
// mesh and source, the same problem (its line included), the same bytes written back. The
// parts are made tiny here so that small files are cut everywhere: inside the first line,
// beside continued lines, CRLF and lone CR ends, groups, objects and materials.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "meshio/geometry_print.h"
#include "meshio/obj.h"
#include "meshio/threads.h"

namespace {

using hostsim::UV;
using Bytes = std::vector<uint8_t>;

// The threads and part size a test asks for, the defaults again at its end.
class Threads {
public:
    Threads(unsigned threads, size_t partBytes) : threads_(meshio::FileThreads()), bytes_(meshio::FilePartBytes()) {
        meshio::SetFileThreads(threads);
        meshio::SetFilePartBytes(partBytes);
    }
    ~Threads() {
        meshio::SetFileThreads(threads_);
        meshio::SetFilePartBytes(bytes_);
    }

private:
    unsigned threads_;
    size_t bytes_;
};

struct Read {
    bool ok = false;
    meshio::Problem problem;
    hostsim::Mesh mesh;
    meshio::ObjSource source;
};

Read ReadText(const std::string &text, unsigned threads, size_t partBytes) {
    const Threads use(threads, partBytes);
    Read r;
    r.ok = meshio::ReadObj("t.obj", Bytes(text.begin(), text.end()), r.mesh, r.source, r.problem);
    return r;
}

void ExpectSameRead(const Read &a, const Read &b) {
    ASSERT_EQ(a.ok, b.ok) << a.problem.Text() << " | " << b.problem.Text();
    EXPECT_EQ(a.problem.Text(), b.problem.Text());
    if (!a.ok) return;
    EXPECT_EQ(a.mesh.points, b.mesh.points);
    EXPECT_TRUE(a.mesh.polygons == b.mesh.polygons);
    ASSERT_EQ(a.mesh.maps.size(), b.mesh.maps.size());
    for (size_t m = 0; m < a.mesh.maps.size(); ++m) {
        EXPECT_TRUE(a.mesh.maps[m].points == b.mesh.maps[m].points);
        EXPECT_TRUE(a.mesh.maps[m].corners == b.mesh.maps[m].corners);
    }
    EXPECT_TRUE(a.mesh.polygonSurfaces == b.mesh.polygonSurfaces);
    ASSERT_EQ(a.mesh.groups.size(), b.mesh.groups.size());
    for (size_t g = 0; g < a.mesh.groups.size(); ++g) {
        EXPECT_EQ(a.mesh.groups[g].kind, b.mesh.groups[g].kind);
        EXPECT_EQ(a.mesh.groups[g].name, b.mesh.groups[g].name);
        EXPECT_EQ(a.mesh.groups[g].runs, b.mesh.groups[g].runs);
    }
    EXPECT_EQ(a.source.vtLines, b.source.vtLines);
    EXPECT_EQ(a.source.vtValues, b.source.vtValues);
    EXPECT_EQ(a.source.faceLines, b.source.faceLines);
    EXPECT_EQ(a.source.cornerStarts, b.source.cornerStarts);
    EXPECT_EQ(a.source.cornerVt, b.source.cornerVt);
    EXPECT_TRUE(a.source.map.points == b.source.map.points);
    EXPECT_TRUE(a.source.map.corners == b.source.map.corners);
}

// A strip of quads with texture coordinates, each face counting its indices back as often as
// forward; `extra` goes after the first few faces.
std::string Strip(int quads, const std::string &extra, const char *end = "\n") {
    std::string text;
    for (int i = 0; i <= quads; ++i) {
        text += "v " + std::to_string(i) + " 0 0" + end + "v " + std::to_string(i) + " 1 0" + end;
        text += "vt " + std::to_string(i * 0.125) + " 0" + end + "vt " + std::to_string(i * 0.125) + " 1" + end;
    }
    for (int i = 0; i < quads; ++i) {
        if (i == 3) text += extra;
        const int a = 2 * i + 1;
        if (i % 2)
            text += "f " + std::to_string(a) + "/" + std::to_string(a) + " " + std::to_string(a + 2) + "/" +
                    std::to_string(a + 2) + " " + std::to_string(a + 3) + "/" + std::to_string(a + 3) + " " +
                    std::to_string(a + 1) + "/" + std::to_string(a + 1) + end;
        else
            text += "f -" + std::to_string(2 * (quads - i) + 2) + "/" + std::to_string(a) + " " +
                    std::to_string(a + 2) + "/-" + std::to_string(2 * (quads - i)) + " " + std::to_string(a + 3) + "/" +
                    std::to_string(a + 3) + " " + std::to_string(a + 1) + "/" + std::to_string(a + 1) + end;
    }
    return text;
}

TEST(ObjParts, ReadAsTheWholeFileIs) {
    const std::string names = "g left right\nusemtl Red\no Thing one\ng\nusemtl Blue\n";
    const std::string texts[] = {
        "\xEF\xBB\xBF" + Strip(12, names),
        Strip(12, names, "\r\n"),
        Strip(12, "g a\n", "\r"),
        Strip(12, "f 1 2 \\\n 3 4\nf 1/1 \\\r\n2/2 3/3\n# f x\n\n   \t\nvn 0 0 1\nf 1//1 2//1 3//1\n"),
        // Faces that name points and coordinates defined further on.
        "f 1/1 2/2 3/3\n" + Strip(8, "usemtl Late\n"),
        "usemtl First\nf 1 2 3\ng last\n" + Strip(8, "") + "usemtl Unused\ng\n",
    };
    const std::string problems[] = {
        Strip(12, "f 1 2 x\n"),
        Strip(12, "f 1 2 99999\n"),
        Strip(12, "f 1 2 -999\n"),
        Strip(12, "v 0 nan 0\n"),
        Strip(12, "vt 1 0\nf 1 2/99 3\n") + "f 1/1 1/2 1/1\n",
        Strip(12, "f 1/1 2/2 1/3\n"),
        Strip(12, "\rf 1 2 \\\n x\n", "\r"),
        Strip(12, "") + "f 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32 "
                        "33 34 1/2 1/1\n",
    };
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    all.insert(all.end(), std::begin(problems), std::end(problems));
    for (size_t t = 0; t < all.size(); ++t) {
        const Read whole = ReadText(all[t], 1, 1);
        EXPECT_EQ(whole.ok, t < std::size(texts)) << t << ": " << whole.problem.Text();
        for (unsigned threads : {2u, 5u})
            for (size_t partBytes : {size_t(1), size_t(37)}) {
                SCOPED_TRACE("text " + std::to_string(t) + ", " + std::to_string(threads) + " threads, parts of " +
                             std::to_string(partBytes));
                ExpectSameRead(whole, ReadText(all[t], threads, partBytes));
            }
    }
}

// Values changed so that vt lines are rewritten, faces get other coordinates and new vt lines
// come after the last one (moving the faces' backward indices): the same bytes from any number
// of pieces.
TEST(ObjParts, WrittenAsTheWholeFileIs) {
    for (const char *end : {"\n", "\r\n"}) {
        const std::string text = Strip(40, "g strip\nusemtl Red\n", end);
        Read r = ReadText(text, 1, 1);
        ASSERT_TRUE(r.ok) << r.problem.Text();
        hostsim::UVMap &map = r.mesh.maps[0];
        for (uint32_t p = 0; p < 20; ++p) map.points.Set(p, UV{0.5f, float(p)});
        for (uint32_t f = 25; f < 35; ++f) map.corners.insert_or_assign({f, r.mesh.polygons[f][0]}, UV{9, float(f)});
        map.corners.insert_or_assign({38, r.mesh.polygons[38][1]}, UV{0.25f, 0.75f});
        Bytes one;
        {
            const Threads use(1, 1);
            ASSERT_TRUE(meshio::WriteObjOverSource(r.source, r.mesh, one, r.problem)) << r.problem.Text();
        }
        ASSERT_NE(std::string(one.begin(), one.end()), text);
        for (unsigned threads : {2u, 3u, 8u})
            for (size_t partBytes : {size_t(1), size_t(100), size_t(1000)}) {
                SCOPED_TRACE(std::to_string(threads) + " threads, pieces of " + std::to_string(partBytes));
                const Threads use(threads, partBytes);
                Bytes pieces;
                ASSERT_TRUE(meshio::WriteObjOverSource(r.source, r.mesh, pieces, r.problem)) << r.problem.Text();
                EXPECT_EQ(std::string(pieces.begin(), pieces.end()), std::string(one.begin(), one.end()));
            }
    }
}

// The geometry's print is made in blocks on threads: the same print from any number of them,
// and another one for a point moved or a polygon turned, in the first block or the last.
TEST(ObjParts, TheGeometryPrintIsTheSameOnAnyThreads) {
    hostsim::Mesh mesh;
    const uint32_t points = 150000;
    for (uint32_t p = 0; p < points; ++p) mesh.points.push_back({double(p), -0.0, 1});
    for (uint32_t p = 0; p + 3 < points; p += 2) mesh.polygons.push_back(std::vector<uint32_t>{p, p + 1, p + 3});
    auto print = [&](unsigned threads) {
        const Threads use(threads, 1);
        return meshio::PrintGeometry(mesh);
    };
    const meshio::GeometryPrint one = print(1);
    for (unsigned threads : {2u, 7u}) {
        const meshio::GeometryPrint many = print(threads);
        EXPECT_EQ(many.lanes[0], one.lanes[0]);
        EXPECT_EQ(many.lanes[1], one.lanes[1]);
        EXPECT_TRUE(meshio::SameGeometry(one, mesh));
    }
    for (const uint32_t p : {0u, points - 1}) {
        mesh.points[p][1] = 0.5;
        EXPECT_FALSE(meshio::SameGeometry(one, mesh)) << p;
        mesh.points[p][1] = 0.0; // +0 as -0
        EXPECT_TRUE(meshio::SameGeometry(one, mesh)) << p;
    }
    for (const size_t f : {size_t(0), mesh.polygons.size() - 1}) {
        std::swap(mesh.polygons[f][0], mesh.polygons[f][1]);
        EXPECT_FALSE(meshio::SameGeometry(one, mesh)) << f;
        std::swap(mesh.polygons[f][0], mesh.polygons[f][1]);
    }
    mesh.points[points / 2][0] = std::nan("");
    EXPECT_FALSE(print(4).comparable);
}

} // namespace
