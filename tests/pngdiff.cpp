// Compares two PNG images pixel by pixel: exit 0 when they have the same size and at most
// the given share of pixels differs by more than the given amount in some channel (rasterisers
// smooth text edges a little differently from one run of a machine to the next).
//   orbpngdiff ACTUAL.png EXPECTED.png [MAX_SHARE=0.005] [MAX_CHANNEL_DIFFERENCE=48]
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Image {
    png_uint_32 width = 0, height = 0;
    std::vector<png_byte> rgba;
};

bool Load(const char *path, Image &image) {
    png_image read{};
    read.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&read, path)) {
        std::fprintf(stderr, "%s: %s\n", path, read.message);
        return false;
    }
    read.format = PNG_FORMAT_RGBA;
    image.width = read.width;
    image.height = read.height;
    image.rgba.resize(PNG_IMAGE_SIZE(read));
    if (!png_image_finish_read(&read, nullptr, image.rgba.data(), 0, nullptr)) {
        std::fprintf(stderr, "%s: %s\n", path, read.message);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: orbpngdiff ACTUAL.png EXPECTED.png [MAX_SHARE] [MAX_CHANNEL_DIFFERENCE]\n");
        return 2;
    }
    const double maxShare = argc > 3 ? std::atof(argv[3]) : 0.005;
    const int maxDifference = argc > 4 ? std::atoi(argv[4]) : 48;
    Image actual, expected;
    if (!Load(argv[1], actual) || !Load(argv[2], expected)) return 2;
    if (actual.width != expected.width || actual.height != expected.height) {
        std::fprintf(stderr, "size %ux%u, expected %ux%u\n", actual.width, actual.height, expected.width,
                     expected.height);
        return 1;
    }
    size_t differing = 0;
    const size_t pixels = size_t(actual.width) * actual.height;
    for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(actual.rgba[4 * i + c]) - int(expected.rgba[4 * i + c])) > maxDifference) {
                ++differing;
                break;
            }
    const double share = double(differing) / double(pixels);
    std::printf("%zu of %zu pixels differ (%.4f%%)\n", differing, pixels, 100 * share);
    return share <= maxShare ? 0 : 1;
}
