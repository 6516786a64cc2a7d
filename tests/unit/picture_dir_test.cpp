// --picture-dir through orbhost as a program: a picture of each file's run, named as its output
// (the tree mirrored), the same picture --svg gives for the file alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "orbhost_process.h"
#include "orbhost_folder.h"

namespace {

namespace fs = std::filesystem;
using Outcome = testfiles::ProcessOutcome;

constexpr const char *kTriangle = testfiles::kTriangleObj;
constexpr const char *kQuad = testfiles::kQuadObj;

class PictureDirTest : public testfiles::OrbhostFolderTest {
protected:
    PictureDirTest() : OrbhostFolderTest("pictures") {}
};

const std::vector<std::string> kRound = {"run", "RoundUVValue", "--points", "all", "--resolution", "64"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string> &more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(PictureDirTest, APictureOfEachFileNamedAsItsOutput) {
    Put("in/charA/body.obj", kTriangle);
    Put("in/charB/body.obj", kQuad);
    Put("in/top.obj", kQuad);
    Outcome o = Orbhost(
        With(kRound, {"in", "-r", "--output-dir", "out", "--output-format", "lwo", "--picture-dir", "pics"}));
    ASSERT_EQ(o.status, 0) << o.err;
    for (const char *name : {"charA/body", "charB/body", "top"}) {
        ASSERT_EQ(Orbhost(With(kRound, {std::string("in/") + name + ".obj", "--svg", "one.svg"})).status, 0);
        EXPECT_EQ(Get(std::string("pics/") + name + ".svg"), Get("one.svg")) << name;
    }
    // One file, as PNG (this build renders it; orbhost.exe refuses, batch_writes.cmake).
    o = Orbhost(With(kRound, {"in/top.obj", "--picture-dir", "png", "--picture-format", "png"}));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Get("png/top.png").substr(0, 8), "\x89PNG\r\n\x1a\n");

    const struct {
        std::vector<std::string> more;
        std::string told;
    } refused[] = {
        {{"in/charA/body.obj", "in/charB/body.obj", "--picture-dir", "p"},
         "orbhost: --picture-dir p: in/charA/body.obj and in/charB/body.obj would both draw p/body.svg\n"},
        {{"in", "--picture-dir", "p", "--picture-format", "gif"},
         "orbhost: --picture-format: expected one of svg, png, found \"gif\"\n"},
        {{"in", "--picture-format", "png"}, "orbhost: --picture-format: needs --picture-dir\n"},
        {{"in/top.obj", "--picture-dir", "p", "--svg", "x.svg"}, "orbhost: --picture-dir: cannot go with --svg\n"},
    };
    for (const auto &c : refused) {
        o = Orbhost(With(kRound, c.more));
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_EQ(o.err, c.told);
        EXPECT_FALSE(fs::exists(Path("p")));
    }
}

// A batch's pictures mark what each run moved and take --size; a size out of range is refused
// on every verb that draws, before anything is written.
TEST_F(PictureDirTest, MovedValuesAndSize) {
    Put("in/tri.obj", kTriangle); // rounding to 1/64 moves every one of its three values
    Put("in/quad.obj", kQuad);
    Outcome o = Orbhost(With(kRound, {"in", "--picture-dir", "pics", "--size", "400"}));
    ASSERT_EQ(o.status, 0) << o.err;
    for (const char *name : {"tri", "quad"}) {
        const std::string svg = Get(std::string("pics/") + name + ".svg");
        EXPECT_NE(svg.find(std::string(">") + (name[0] == 't' ? "3" : "4") + " values moved</text>"), std::string::npos)
            << name;
        EXPECT_NE(svg.find(" height=\"400\" viewBox="), std::string::npos) << name;
    }
    // A run over values already rounded moves none.
    ASSERT_EQ(Orbhost(With(kRound, {"in/quad.obj", "-o", "kept.obj"})).status, 0);
    ASSERT_EQ(Orbhost(With(kRound, {"kept.obj", "--svg", "same.svg"})).status, 0);
    EXPECT_NE(Get("same.svg").find(">no values moved</text>"), std::string::npos);

    for (const char *size : {"99", "8193", "0", "300px", "12.5", ""})
        for (const std::vector<std::string> &args :
             {With(kRound, {"in/tri.obj", "--svg", "p/x.svg"}), With(kRound, {"in", "--picture-dir", "p"}),
              std::vector<std::string>{"draw", "in/tri.obj", "-o", "p/x.svg"}}) {
            o = Orbhost(With(args, {"--size", size}));
            EXPECT_EQ(o.status, 2) << size << ": " << o.err;
            EXPECT_EQ(o.err, std::string("orbhost: --size: expected the picture's longer side in pixels, 100 to 8192, "
                                         "found \"") +
                                 size + "\"\n")
                << args[0];
            EXPECT_FALSE(fs::exists(Path("p")));
        }
}

} // namespace
