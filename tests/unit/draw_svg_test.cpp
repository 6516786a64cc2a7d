#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "runner/draw_layout.h"
#include "runner/draw_svg.h"
#include "svg_reading.h"

namespace {

using hostsim::UV;
using orbhost::Labels;
using svgread::Segment;

size_t Count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string Group(const std::string &svg, const std::string &id) {
    size_t begin = svg.find("<g id=\"" + id + "\"");
    if (begin == std::string::npos) return "";
    return svg.substr(begin, svg.find("</g>", begin) - begin);
}

hostsim::Mesh Seam() {
    hostsim::Mesh mesh;
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    mesh.polygons = {{0, 1, 2, 3}, {1, 4, 2}, {3, 2, 4}};
    mesh.maps.push_back({"Texture", {UV{0, 0}, UV{0.5f, 0}, UV{0.5f, 1}, UV{0, 1}, std::nullopt}, {}});
    mesh.maps[0].corners[{1, 1}] = UV{0.6f, 0};
    mesh.maps[0].corners[{1, 4}] = UV{1, 0.5f};
    mesh.currentMap = "Texture";
    mesh.selectedPoints = {2, 0};
    mesh.selectedPolygons = {1};
    return mesh;
}

orbhost::UVPicture Picture(const hostsim::Mesh *mesh, Labels labels = Labels::Auto) {
    orbhost::UVPicture picture;
    picture.mesh = mesh;
    picture.labels = labels;
    return picture;
}

// The edges of polygons given by their corners' UVs, in the picture's pixels.
std::vector<Segment> Edges(const std::string &svg, const std::vector<std::vector<UV>> &polygons) {
    const svgread::UnitSquare square(svg);
    std::vector<Segment> edges;
    for (const auto &corners : polygons)
        for (size_t i = 0; i < corners.size(); ++i) {
            const UV a = corners[i], b = corners[(i + 1) % corners.size()];
            edges.push_back(svgread::Undirected(svgread::At(square.X(a.u), square.Y(a.v)),
                                                svgread::At(square.X(b.u), square.Y(b.v))));
        }
    return edges;
}

// Whether the drawn segments are the expected ones, each once, to the rounding of the unit
// square's own position (a few tenths of a pixel).
bool SameSegments(std::vector<Segment> drawn, const std::vector<Segment> &expected) {
    if (drawn.size() != expected.size()) return false;
    auto near = [](svgread::Point a, svgread::Point b) {
        return std::abs(a.first - b.first) <= 2 && std::abs(a.second - b.second) <= 2;
    };
    for (const Segment &e : expected) {
        auto found = std::find_if(drawn.begin(), drawn.end(), [&](const Segment &d) {
            return (near(d.first, e.first) && near(d.second, e.second)) ||
                   (near(d.first, e.second) && near(d.second, e.first));
        });
        if (found == drawn.end()) return false;
        drawn.erase(found);
    }
    return true;
}

TEST(DrawUVSvg, OutlinesValuesAndSelection) {
    const hostsim::Mesh mesh = Seam();
    orbhost::UVPicture picture = Picture(&mesh);
    picture.file = "models/seam.lwo";
    const std::string svg = orbhost::DrawUVSvg(picture);
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_NE(svg.find(">seam.lwo \xE2\x80\x94 map \"Texture\"</text>"), std::string::npos);
    // Polygon 2 has a corner without a value: only polygons 0 and 1 are outlined, each edge once.
    EXPECT_TRUE(SameSegments(svgread::Segments(svgread::Attribute(svg, "polygons", "d")),
                             Edges(svg, {{{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}}, {{0.6f, 0}, {1, 0.5f}, {0.5f, 1}}})));
    EXPECT_EQ(Count(svgread::Attribute(svg, "shared", "d"), "h0"), 4u);
    EXPECT_EQ(Count(svgread::Attribute(svg, "per-polygon", "d"), "z"), 2u);
    const std::string points = Group(svg, "selected-point-numbers");
    EXPECT_LT(points.find(">1</text>"), points.find(">2</text>"));
    EXPECT_EQ(Count(Group(svg, "selected-polygons"), "<text"), 1u);
    EXPECT_EQ(svgread::Attribute(svg, "before", "d"), "");
    EXPECT_EQ(svg, orbhost::DrawUVSvg(picture)); // the same bytes again
}

TEST(DrawUVSvg, BeforeLayoutAndToolDrawing) {
    hostsim::Mesh before = Seam(), after = Seam();
    after.maps[0].points.Set(0, UV{-0.5f, 1.5f}); // outside the unit square: the frame grows
    using orbhost::DrawCall;
    orbhost::UVPicture picture = Picture(&after);
    picture.before = &before;
    picture.map = "Texture";
    picture.tool = {{DrawCall::Kind::MoveTo, 0.5, -0.2, 0, 1},
                    {DrawCall::Kind::LineTo, 0.5, 1.2, 0, 0},
                    {DrawCall::Kind::MoveTo, 0, 1, 0, 0},
                    {DrawCall::Kind::Circle, 0, 0, 0.5, 101}};
    picture.file = "a & b";
    picture.note = "UV_Sym_Tool";
    const std::string svg = orbhost::DrawUVSvg(picture);
    EXPECT_EQ(svgread::Segments(svgread::Attribute(svg, "before", "d")).size(), 7u);
    EXPECT_NE(svg.find(">a &amp; b \xE2\x80\x94 map \"Texture\" \xE2\x80\x94 UV_Sym_Tool</text>"), std::string::npos);
    // The unit square and the layout before differ in colour and in dash.
    for (const char *attribute : {"stroke", "stroke-dasharray"})
        EXPECT_NE(svgread::Attribute(svg, "unit-square", attribute), svgread::Attribute(svg, "before", attribute));
    const std::string drawn = Group(svg, "tool");
    EXPECT_EQ(Count(drawn, "<circle"), 1u);
    EXPECT_NE(drawn.find("r=\"8\""), std::string::npos);
    const std::string legend = Group(svg, "legend");
    for (const char *entry : {"unit square", "before", "after", "tool's line", "tool's mark"})
        EXPECT_NE(legend.find(std::string(">") + entry + "</text>"), std::string::npos) << entry;
    // Values outside the unit square widen the frame: the square is drawn smaller.
    EXPECT_LT(svgread::UnitSquare(svg).side, svgread::UnitSquare(orbhost::DrawUVSvg(Picture(&before))).side);
}

// A map name that is not UTF-8 still makes a document that XML readers take.
TEST(DrawUVSvg, TitleTextIsAlwaysValidXml) {
    hostsim::Mesh mesh = Seam();
    mesh.maps[0].name = "Textur\xE4\x01";
    mesh.currentMap = mesh.maps[0].name;
    const std::string svg = orbhost::DrawUVSvg(Picture(&mesh));
    EXPECT_NE(svg.find("map \"Textur\xEF\xBF\xBD"
                       "E4\xEF\xBF\xBD\""),
              std::string::npos);
}

// Only the polygons asked for are drawn, with the values of their corners.
TEST(DrawUVSvg, OnlyThePolygonsAskedFor) {
    const hostsim::Mesh mesh = Seam();
    orbhost::UVPicture picture = Picture(&mesh);
    picture.only = std::vector<uint32_t>{1, 7, 1}; // past the mesh and twice: passed over
    const std::string svg = orbhost::DrawUVSvg(picture);
    EXPECT_TRUE(SameSegments(svgread::Segments(svgread::Attribute(svg, "polygons", "d")),
                             Edges(svg, {{{0.6f, 0}, {1, 0.5f}, {0.5f, 1}}})));
    EXPECT_EQ(Count(svgread::Attribute(svg, "shared", "d"), "h0"), 2u); // points 1 and 2; 4 has none
    EXPECT_EQ(Count(svgread::Attribute(svg, "per-polygon", "d"), "z"), 2u);
    picture.only = std::vector<uint32_t>{};
    EXPECT_EQ(svgread::Attribute(orbhost::DrawUVSvg(picture), "polygons", "d"), "");
}

// With every index shown, the selected points and polygons are numbered by their indices too,
// the ones --points and --polygons take, not by their place in the selection.
TEST(DrawUVSvg, AllLabelsNumberTheSelectionByIndex) {
    const hostsim::Mesh mesh = Seam(); // points 2 and 0 selected, then polygon 1
    auto texts = [](const std::string &group) {
        std::vector<std::string> found;
        for (size_t at = group.find("<text"); at != std::string::npos; at = group.find("<text", at + 1)) {
            const size_t begin = group.find('>', at) + 1;
            found.push_back(group.substr(begin, group.find("</text>", begin) - begin));
        }
        return found;
    };
    const std::string selection = orbhost::DrawUVSvg(Picture(&mesh, Labels::Selection));
    const std::string all = orbhost::DrawUVSvg(Picture(&mesh, Labels::All));
    EXPECT_EQ(texts(Group(selection, "selected-point-numbers")), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(texts(Group(all, "selected-point-numbers")), (std::vector<std::string>{"2", "0"}));
    EXPECT_EQ(texts(Group(selection, "selected-polygons")), (std::vector<std::string>{"1"}));
    EXPECT_EQ(texts(Group(all, "selected-polygons")), (std::vector<std::string>{"1"}));
    EXPECT_NE(all.find("selected point, by index"), std::string::npos);
}

// Labels: none, the selection in order, or every index too; those that would overlap an
// earlier one are left out, and the legend says how many.
TEST(DrawUVSvg, LabelsAndTheirThinning) {
    hostsim::Mesh mesh = Seam();
    const struct {
        Labels labels;
        size_t orders, points, indices;
    } cases[] = {{Labels::None, 0, 0, 0}, {Labels::Selection, 1, 2, 0}, {Labels::All, 1, 2, 2}};
    for (const auto &c : cases) {
        const std::string svg = orbhost::DrawUVSvg(Picture(&mesh, c.labels));
        EXPECT_EQ(Count(Group(svg, "selected-polygons"), "<text"), c.orders);
        EXPECT_EQ(Count(Group(svg, "selected-point-numbers"), "<text"), c.points);
        EXPECT_EQ(Count(Group(svg, "point-indices"), "<text"), c.indices); // points 1 and 3
        EXPECT_EQ(Count(Group(svg, "polygon-indices"), "<text"), c.labels == Labels::All ? 1u : 0u);
    }
    // Forty selections of one point: one number is drawn, the first.
    mesh.selectedPoints.clear();
    for (uint32_t k = 0; k < 40; ++k) {
        mesh.points.push_back({0, 0, 0});
        mesh.maps[0].points.Set(5 + k, UV{0.25f, 0.25f});
        mesh.selectedPoints.push_back(5 + k);
    }
    const std::string svg = orbhost::DrawUVSvg(Picture(&mesh, Labels::Selection));
    const std::string numbers = Group(svg, "selected-point-numbers");
    EXPECT_EQ(Count(numbers, "<text"), 1u);
    EXPECT_NE(numbers.find(">1</text>"), std::string::npos);
    EXPECT_NE(svg.find(">39 labels left out where they overlap</text>"), std::string::npos);
}

// A 100,000-quad grid: one outline path, no element per polygon or value, and a bounded
// size per polygon (every inner edge is shared, so drawing each once halves the path).
TEST(DrawUVSvg, LargeMeshesMakeCompactFiles) {
    const uint32_t n = 317; // quads per side
    hostsim::Mesh mesh;
    hostsim::UVMap map{"Texture", {}, {}};
    for (uint32_t y = 0; y <= n; ++y)
        for (uint32_t x = 0; x <= n; ++x) {
            mesh.points.push_back({double(x), double(y), 0});
            map.points.Set(y * (n + 1) + x, UV{float(x) / float(n), float(y) / float(n)});
        }
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            const uint32_t a = y * (n + 1) + x;
            mesh.polygons.push_back({a, a + 1, a + n + 2, a + n + 1});
        }
    mesh.maps.push_back(std::move(map));
    mesh.currentMap = "Texture";
    mesh.selectedPoints = {0, 1, 2};
    const std::string svg = orbhost::DrawUVSvg(Picture(&mesh));
    const size_t polygons = size_t(n) * n;
    EXPECT_LT(double(svg.size()) / double(polygons), 12.0) << svg.size() << " bytes";
    EXPECT_LT(Count(svg, "<path"), 12u);
    EXPECT_LT(Count(svg, "<text"), 30u); // axes and legend: no labels by default
    EXPECT_EQ(svgread::Attribute(svg, "fill", "d"), "");
    EXPECT_EQ(svgread::Attribute(svg, "shared", "d"), "");
    EXPECT_EQ(svgread::Segments(svgread::Attribute(svg, "polygons", "d")).size(), 2 * polygons + 2 * n);
}

// The values a run moved are marked exactly: a line from the old place to the new one for each,
// a dot at the new place for a shared value and a square for a per-polygon one, and the legend
// counts them; a value that had none before, or a corner split off where it was, is not moved.
TEST(DrawUVSvg, ValuesTheRunMovedAreMarked) {
    struct Move {
        UV from, to;
    };
    const struct {
        const char *edit;
        void (*apply)(hostsim::UVMap &);
        std::vector<Move> shared, perPolygon;
        const char *legend;
    } cases[] = {
        {"nothing", [](hostsim::UVMap &) {}, {}, {}, "no values moved"},
        {"a shared value",
         [](hostsim::UVMap &m) {
             m.points.Set(0, UV{0.25f, 0.125f});
         },
         {{{0, 0}, {0.25f, 0.125f}}},
         {},
         "1 value moved"},
        {"a per-polygon value",
         [](hostsim::UVMap &m) {
             m.corners[{1, 4}] = UV{0.75f, 0.5f};
         },
         {},
         {{{1, 0.5f}, {0.75f, 0.5f}}},
         "1 value moved"},
        {"a corner split off to a new place",
         [](hostsim::UVMap &m) {
             m.corners[{0, 0}] = UV{0.1f, 0.2f};
         },
         {},
         {{{0, 0}, {0.1f, 0.2f}}},
         "1 value moved"},
        {"a corner split off where it was, a new value",
         [](hostsim::UVMap &m) {
             m.corners[{0, 3}] = UV{0, 1};
             m.points.Set(4, UV{1, 1});
         },
         {},
         {},
         "no values moved"},
        {"several, one outside the unit square",
         [](hostsim::UVMap &m) {
             m.points.Set(2, UV{-0.5f, 1.5f});
             m.points.Set(3, UV{0, 0.5f});
             m.corners[{1, 1}] = UV{0.7f, 0.1f};
         },
         {{{0.5f, 1}, {-0.5f, 1.5f}}, {{0, 1}, {0, 0.5f}}},
         {{{0.6f, 0}, {0.7f, 0.1f}}},
         "3 values moved"},
    };
    const hostsim::Mesh before = Seam();
    for (const auto &c : cases) {
        hostsim::Mesh after = Seam();
        c.apply(after.maps[0]);
        orbhost::UVPicture picture = Picture(&after);
        picture.before = &before;
        const std::string svg = orbhost::DrawUVSvg(picture);
        const svgread::UnitSquare square(svg);
        auto at = [&](UV value) { return svgread::At(square.X(value.u), square.Y(value.v)); };
        std::vector<Segment> lines, dots;
        for (const auto *moves : {&c.shared, &c.perPolygon})
            for (const Move &move : *moves) lines.push_back(svgread::Undirected(at(move.from), at(move.to)));
        for (const Move &move : c.shared) dots.push_back({at(move.to), at(move.to)});
        EXPECT_TRUE(SameSegments(svgread::Segments(svgread::Attribute(svg, "moved-lines", "d")), lines)) << c.edit;
        EXPECT_TRUE(SameSegments(svgread::Segments(svgread::Attribute(svg, "moved-shared", "d")), dots)) << c.edit;
        EXPECT_EQ(Count(svgread::Attribute(svg, "moved-per-polygon", "d"), "z"), c.perPolygon.size()) << c.edit;
        EXPECT_NE(Group(svg, "legend").find(std::string(">") + c.legend + "</text>"), std::string::npos) << c.edit;
    }
    // Without a layout before (orbhost draw) nothing is compared and the legend says nothing of it.
    const std::string drawn = orbhost::DrawUVSvg(Picture(&before));
    EXPECT_EQ(drawn.find("moved"), std::string::npos);
}

// More moved values than a picture marks: counted in the legend, no mark or line drawn, so that
// a run moving every value of a dense mesh keeps its picture small.
TEST(DrawUVSvg, ManyMovedValuesAreCountedNotMarked) {
    const uint32_t n = 72; // 73 * 73 = 5329 points
    hostsim::Mesh before;
    hostsim::UVMap map{"Texture", {}, {}};
    for (uint32_t y = 0; y <= n; ++y)
        for (uint32_t x = 0; x <= n; ++x) {
            before.points.push_back({double(x), double(y), 0});
            map.points.Set(y * (n + 1) + x, UV{float(x) / float(n), float(y) / float(n)});
        }
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            const uint32_t a = y * (n + 1) + x;
            before.polygons.push_back({a, a + 1, a + n + 2, a + n + 1});
        }
    before.maps.push_back(map);
    hostsim::Mesh after = before;
    // Squeezed towards U = 0.5: every value moves but the middle column's 73.
    before.maps[0].points.ForEach([&](uint32_t p, const UV &value) {
        after.maps[0].points.Set(p, UV{value.u * 0.5f + 0.25f, value.v});
    });
    orbhost::UVPicture picture = Picture(&after);
    picture.before = &before;
    const std::string svg = orbhost::DrawUVSvg(picture);
    EXPECT_NE(svg.find(">5256 values moved (not marked: more than 5000)</text>"), std::string::npos);
    EXPECT_EQ(svg.find("id=\"moved-"), std::string::npos);
}

// --size sets the longer side, whichever it is; the drawing (its viewBox) is the same at every size.
TEST(DrawUVSvg, SizeSetsTheLongerSide) {
    const hostsim::Mesh tall = Seam();
    hostsim::Mesh wide = Seam();
    wide.maps[0].points.Set(0, UV{-3, 0});
    for (const hostsim::Mesh *mesh : std::vector<const hostsim::Mesh *>{&tall, &wide}) {
        orbhost::UVPicture picture = Picture(mesh);
        // The <svg> element's own width and height: the first in the document.
        auto side = [](const std::string &svg, const std::string &name) {
            return std::stod(svg.substr(svg.find(" " + name + "=\"") + name.size() + 3));
        };
        const std::string drawn = orbhost::DrawUVSvg(picture);
        const double width = side(drawn, "width"), height = side(drawn, "height");
        const size_t box = drawn.find("viewBox=");
        const std::string viewBox = drawn.substr(box, drawn.find('"', box + 9) - box);
        for (int size : {100, 333, 8192}) {
            picture.size = size;
            const std::string svg = orbhost::DrawUVSvg(picture);
            const double w = side(svg, "width"), h = side(svg, "height");
            EXPECT_EQ(std::max(w, h), double(size));
            EXPECT_NEAR(w / h, width / height, 0.01) << size;
            EXPECT_NE(svg.find(viewBox), std::string::npos) << size;
        }
        EXPECT_EQ(width > height, mesh == &wide) << "the fixtures try both sides";
    }
}

// The path text is exact: relative steps add up to the absolute positions they stand for.
TEST(DrawLayout, PathDataIsShortAndExact) {
    orbhost::PathData path;
    path.MoveTo({1000, 2000});
    path.LineTo({1005, 2000});
    path.LineTo({1005, 1995});
    path.LineTo({990, 2010});
    path.Close();
    path.MoveTo({995, 2000});
    path.LineTo({995, 2000}); // no length: nothing
    path.Dot();
    EXPECT_EQ(path.Text(), "M100 200h.5v-.5l-1.5 1.5zm-.5 0h0");
    const auto segments = svgread::Segments(path.Text());
    ASSERT_EQ(segments.size(), 5u);
    EXPECT_EQ(segments[3], svgread::Undirected({990, 2010}, {1000, 2000}));
    EXPECT_EQ(segments[4], svgread::Undirected({995, 2000}, {995, 2000}));
    for (const auto &[value, text] : std::vector<std::pair<orbhost::Tenths, std::string>>{
             {0, "0"}, {5, "0.5"}, {-5, "-0.5"}, {120, "12"}, {-1234, "-123.4"}})
        EXPECT_EQ(orbhost::TenthsText(value), text);
    EXPECT_EQ(orbhost::ToTenths(-0.04), 0);
    EXPECT_EQ(orbhost::ToTenths(2.25), 23);
}

// Each edge is drawn once however often, and in whichever direction, the polygons name it: for
// a corner with few edges and for the centre of a fan, which has more than are compared pairwise.
// Naming the corners' points changes nothing.
TEST(DrawLayout, OutlinesDrawEachEdgeOnce) {
    constexpr uint32_t kRim = 40;
    const orbhost::TenthsPoint centre{0, 0};
    auto rim = [](uint32_t i) { return orbhost::TenthsPoint{orbhost::Tenths(10 * i), 1000}; };
    std::set<svgread::Segment> expected;
    for (uint32_t i = 0; i <= kRim; ++i) expected.insert(svgread::Undirected(centre, rim(i)));
    for (uint32_t i = 0; i < kRim; ++i) expected.insert(svgread::Undirected(rim(i), rim(i + 1)));
    std::string paths[2];
    for (int named = 0; named < 2; ++named) {
        orbhost::OutlineSet outlines;
        for (uint32_t i = 0; i < kRim; ++i) {
            const std::vector<orbhost::TenthsPoint> once = {centre, rim(i), rim(i + 1)},
                                                    again = {rim(i + 1), rim(i), centre};
            const uint32_t points[] = {0, i + 1, i + 2}, reversed[] = {i + 2, i + 1, 0};
            outlines.AddPolygon(once, named ? points : nullptr);
            outlines.AddPolygon(again, named ? reversed : nullptr);
        }
        outlines.AddPolygon({rim(3), rim(3)}); // a line of no length adds no edge
        EXPECT_EQ(outlines.EdgeCount(), expected.size());
        paths[named] = outlines.Path();
        const auto segments = svgread::Segments(paths[named]);
        EXPECT_EQ(segments.size(), expected.size());
        EXPECT_EQ(std::set(segments.begin(), segments.end()), expected);
    }
    EXPECT_EQ(paths[0], paths[1]);
}

} // namespace
