#include <gtest/gtest.h>

#include <regex>

#include "runner/draw_svg.h"

namespace {

using hostsim::UV;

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

TEST(DrawUVSvg, OutlinesValuesAndSelection) {
    const hostsim::Mesh mesh = Seam();
    const std::string svg = orbhost::DrawUVSvg({&mesh, nullptr, "", {}, ""});
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    EXPECT_NE(svg.find("<rect id=\"unit-square\""), std::string::npos);
    // Polygon 2 has a corner without a value: no outline for it.
    EXPECT_EQ(Count(Group(svg, "polygons"), "<path"), 2u);
    EXPECT_EQ(Count(Group(svg, "shared"), "<circle"), 4u);
    EXPECT_EQ(Count(Group(svg, "per-polygon"), "<rect"), 2u);
    const std::string points = Group(svg, "selected-points");
    EXPECT_LT(points.find(">1</text>"), points.find(">2</text>"));
    EXPECT_EQ(Count(Group(svg, "selected-polygons"), "<text"), 1u);
    EXPECT_EQ(Group(svg, "before"), "");
    EXPECT_EQ(svg, orbhost::DrawUVSvg({&mesh, nullptr, "", {}, ""})); // the same bytes again
}

TEST(DrawUVSvg, BeforeLayoutAndToolDrawing) {
    hostsim::Mesh before = Seam(), after = Seam();
    after.maps[0].points.Set(0, UV{-0.5f, 1.5f}); // outside the unit square: the frame grows
    using orbhost::DrawCall;
    std::vector<DrawCall> tool = {{DrawCall::Kind::MoveTo, 0.5, -0.2, 0, 1},
                                  {DrawCall::Kind::LineTo, 0.5, 1.2, 0, 0},
                                  {DrawCall::Kind::MoveTo, 0, 1, 0, 0},
                                  {DrawCall::Kind::Circle, 0, 0, 0.5, 101}};
    const std::string svg = orbhost::DrawUVSvg({&after, &before, "Texture", tool, "a & b"});
    EXPECT_EQ(Count(Group(svg, "before"), "<path"), 2u);
    EXPECT_NE(svg.find(">a &amp; b</text>"), std::string::npos);
    const std::string drawn = Group(svg, "tool");
    EXPECT_EQ(Count(drawn, "<circle"), 1u);
    EXPECT_NE(drawn.find("r=\"8.00\""), std::string::npos);
    // Values outside the unit square widen the frame: the square is drawn smaller.
    auto squareWidth = [](const std::string &text) {
        std::smatch match;
        std::regex_search(text, match, std::regex("id=\"unit-square\"[^>]* width=\"([0-9.]+)\""));
        return std::stod(match[1]);
    };
    EXPECT_LT(squareWidth(svg), squareWidth(orbhost::DrawUVSvg({&before, nullptr, "", {}, ""})));
}

} // namespace
