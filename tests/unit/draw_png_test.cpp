// PNG pictures: the rendering is looked at pixel by pixel, not only found to exist.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <regex>

#include "runner/draw_png.h"
#include "runner/draw_svg.h"
#include "svg_reading.h"

// Rendering text loads fontconfig's font list once for the process and keeps it to the end, as
// it is made to: not a leak of ours.
extern "C" const char *__lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace {

using hostsim::UV;

struct Image {
    png_uint_32 width = 0, height = 0;
    std::vector<png_byte> rgb;
    const png_byte *At(double x, double y) const {
        return &rgb[3 * (size_t(std::lround(y)) * width + size_t(std::lround(x)))];
    }
};

bool Decode(const std::vector<uint8_t> &png, Image &image) {
    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&read, png.data(), png.size())) return false;
    read.format = PNG_FORMAT_RGB;
    image.width = read.width, image.height = read.height;
    image.rgb.resize(PNG_IMAGE_SIZE(read));
    return png_image_finish_read(&read, nullptr, image.rgb.data(), 0, nullptr) != 0;
}

// One quad from (0.2, 0.2) to (0.8, 0.8).
hostsim::Mesh Quad() {
    hostsim::Mesh mesh;
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.polygons = {{0, 1, 2, 3}};
    mesh.maps.push_back({"Texture", {UV{0.2f, 0.2f}, UV{0.8f, 0.2f}, UV{0.8f, 0.8f}, UV{0.2f, 0.8f}}, {}});
    mesh.currentMap = "Texture";
    return mesh;
}

TEST(DrawPng, RendersTheLayout) {
    const hostsim::Mesh mesh = Quad();
    orbhost::UVPicture picture;
    picture.mesh = &mesh;
    picture.file = "quad.lwo";
    const std::string svg = orbhost::DrawUVSvg(picture);
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(orbhost::PictureBytes("uv.PNG", picture, png, error)) << error;
    Image image;
    ASSERT_TRUE(Decode(png, image));
    std::smatch size;
    ASSERT_TRUE(std::regex_search(svg, size, std::regex("<svg [^>]*width=\"([0-9]+)\" height=\"([0-9]+)\"")));
    EXPECT_EQ(image.width, png_uint_32(std::stoul(size[1])));
    EXPECT_EQ(image.height, png_uint_32(std::stoul(size[2])));
    const svgread::UnitSquare square(svg);
    auto white = [](const png_byte *p) { return p[0] > 250 && p[1] > 250 && p[2] > 250; };
    EXPECT_TRUE(white(image.At(3, 3))) << "the background";
    EXPECT_TRUE(white(image.At(square.X(0.1), square.Y(0.5)))) << "outside the quad";
    // The quad's left edge is blue somewhere across its width; its inside is tinted blue.
    bool edge = false;
    for (int dx = -1; dx <= 1; ++dx) {
        const png_byte *p = image.At(square.X(0.2) + dx, square.Y(0.5));
        edge = edge || (p[2] > 140 && p[0] < 110);
    }
    EXPECT_TRUE(edge);
    const png_byte *inside = image.At(square.X(0.5), square.Y(0.5));
    EXPECT_FALSE(white(inside));
    EXPECT_GT(int(inside[2]), int(inside[0]) + 5);
    // The title is drawn: dark pixels where its text stands.
    int dark = 0;
    for (int y = 6; y < 24; ++y)
        for (int x = 48; x < 200; ++x) dark += image.At(x, y)[0] < 100;
    EXPECT_GT(dark, 30);
}

// --size: the PNG is rendered at the picture's size, its longer side the size asked for, and
// the drawing scaled with it (the unit square's corner moves in proportion).
TEST(DrawPng, RenderedAtTheSizeAskedFor) {
    const hostsim::Mesh mesh = Quad();
    orbhost::UVPicture picture;
    picture.mesh = &mesh;
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(orbhost::PictureBytes("uv.png", picture, png, error)) << error;
    Image full, small;
    ASSERT_TRUE(Decode(png, full));
    picture.size = 300;
    ASSERT_TRUE(orbhost::PictureBytes("uv.png", picture, png, error)) << error;
    ASSERT_TRUE(Decode(png, small));
    EXPECT_EQ(std::max(small.width, small.height), 300u);
    const double scale = 300.0 / double(std::max(full.width, full.height));
    EXPECT_NEAR(double(std::min(small.width, small.height)), scale * double(std::min(full.width, full.height)), 1);
    // The quad's tint at its middle, where the unit square's scaled place puts it.
    const svgread::UnitSquare square(orbhost::DrawUVSvg(picture));
    const png_byte *inside = small.At(scale * square.X(0.5), scale * square.Y(0.5));
    EXPECT_GT(int(inside[2]), int(inside[0]) + 5);
}

TEST(DrawPng, PicturesAreSvgUnlessNamedPng) {
    const hostsim::Mesh mesh = Quad();
    orbhost::UVPicture picture;
    picture.mesh = &mesh;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(orbhost::PictureBytes("uv.svg", picture, bytes, error));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), orbhost::DrawUVSvg(picture));
    EXPECT_FALSE(orbhost::IsPngPath("png"));
    EXPECT_TRUE(orbhost::IsPngPath("a.Png"));
    std::vector<uint8_t> png;
    EXPECT_FALSE(orbhost::RenderPng("<svg", png, error));
    EXPECT_EQ(error.rfind("the picture could not be read for rendering: ", 0), 0u) << error;
    EXPECT_EQ(orbhost::PictureRefusal("a.png"), std::nullopt); // this build renders them
}

} // namespace
