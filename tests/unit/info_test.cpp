// orbhost info: what it reports of a layered LWO2 and an OBJ, in text and JSON, and that a file
// it cannot read is named on stderr while the others are still reported.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "lwo2_fixture.h"
#include "runner/info.h"
#include "schema_check.h"
#include "temp_folder.h"

namespace {

using namespace lwo2test;

class InfoTest : public testfiles::TempFolderTest {
protected:
    InfoTest() : TempFolderTest("info") {}
    std::string Put(const std::string &name, const Bytes &bytes) {
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
        return Path(name);
    }
    std::string Put(const std::string &name, const std::string &text) {
        return Put(name, Bytes(text.begin(), text.end()));
    }

    struct Outcome {
        int status;
        std::string out, err;
    };
    Outcome Info(std::vector<std::string> files, bool json = false) {
        std::ostringstream out, err;
        orbhost::InfoCommand command;
        command.files = std::move(files);
        command.json = json;
        const int status = orbhost::RunInfo(command, out, err);
        return {status, out.str(), err.str()};
    }
};

// Two layers (the second numbered 5 in the file, so 6 for --layer), a map with shared and
// per-polygon values in both, a PTCH polygon, two surfaces and a part.
Bytes Layered() {
    File f;
    f.Chunk("TAGS", Data().S0("Skin").S0("Cloth").S0("Arm"));
    f.Chunk("LAYR", Layer(0, "base"));
    f.Chunk("PNTS", Points({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    f.Chunk("VMAP", UVMap("Texture", {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 1, 1}}, false));
    f.Chunk("POLS", Polygons("FACE", {{0, 1, 2}, {0, 2, 3}}));
    f.Chunk("POLS", Polygons("PTCH", {{0, 1, 2, 3}}));
    f.Chunk("PTAG", Data().Id("SURF").U2(0).U2(0).U2(1).U2(0).U2(2).U2(1));
    f.Chunk("PTAG", Data().Id("PART").U2(2).U2(2));
    f.Chunk("VMAD", UVMap("Texture", {{2, 1, 0.75f, 0.75f}, {0, 2, 0.5f, 0}}, true));
    f.Chunk("LAYR", Layer(5, "second"));
    f.Chunk("PNTS", Points({{2, 0, 0}, {3, 0, 0}, {3, 1, 0}}));
    f.Chunk("VMAP", UVMap("Texture", {{0, 0, 0.1f, 0.2f}}, false));
    f.Chunk("POLS", Polygons("FACE", {{0, 1, 2}}));
    f.Chunk("PTAG", Data().Id("SURF").U2(0).U2(1));
    return f.Form();
}

// Corner 2 of the second face gives point 3 another value than the first face does.
const char *kObj = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvt 0.5 0.5\n"
                   "o Box\ng top\nusemtl red\nf 1/1 2/2 3/3\nf 1/1 3/3 4/4\ng\nusemtl blue\nf 2/2 3/3 4/5\n";

TEST_F(InfoTest, ReportsLayersMapsSurfacesAndGroups) {
    const std::string lwo = Put("model.lwo", Layered()), obj = Put("model.obj", std::string(kObj));
    const Outcome o = Info({lwo, obj});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.out, lwo +
                         ": LWO2, 7 points, 4 polygons\n"
                         "  layer 1 \"base\": 4 points, 3 polygons\n"
                         "  layer 6 \"second\": 3 points, 1 polygon\n"
                         "  map \"Texture\": 4 shared values, 2 per-polygon\n"
                         "  type FACE: 3 polygons\n"
                         "  type PTCH: 1 polygon\n"
                         "  surface \"Skin\": 2 polygons\n"
                         "  surface \"Cloth\": 2 polygons\n"
                         "  part \"Arm\": 1 polygon\n" +
                         obj +
                         ": OBJ, 4 points, 3 polygons\n"
                         "  map \"Texture\": 4 shared values, 1 per-polygon\n"
                         "  type FACE: 3 polygons\n"
                         "  material \"red\": 2 polygons\n"
                         "  material \"blue\": 1 polygon\n"
                         "  group \"top\": 2 polygons\n"
                         "  object \"Box\": 3 polygons\n");

    const std::string printed = Info({lwo, obj}, true).out;
    EXPECT_TRUE(testfiles::MatchesSchema(printed, folder_));
    const hostsim::Json whole = hostsim::Json::parse(printed);
    EXPECT_EQ(whole["command"], "info");
    EXPECT_EQ(whole["status"], 0);
    const hostsim::Json &doc = whole["files"];
    ASSERT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc[0]["input"], lwo);
    EXPECT_EQ(doc[0]["format"], "LWO2");
    EXPECT_EQ(doc[0]["layers"][1], (hostsim::Json{{"layer", 6}, {"name", "second"}, {"points", 3}, {"polygons", 1}}));
    // Bounds over the shared and the per-polygon values of both layers.
    EXPECT_EQ(doc[0]["maps"][0], hostsim::Json::parse(R"({"name": "Texture", "shared": 4, "perPolygon": 2,
                                                          "bounds": {"u": [0, 1], "v": [0, 1]}})"));
    EXPECT_EQ(doc[0]["polygonTypes"], (hostsim::Json{{"FACE", 3}, {"PTCH", 1}}));
    // An OBJ has the same: its faces' type, its map's bounds.
    EXPECT_EQ(doc[1]["polygonTypes"], (hostsim::Json{{"FACE", 3}}));
    EXPECT_EQ(doc[1]["maps"][0]["bounds"], hostsim::Json::parse(R"({"u": [0, 1], "v": [0, 1]})"));
    EXPECT_EQ(doc[0]["groups"][0], (hostsim::Json{{"kind", "part"}, {"name", "Arm"}, {"polygons", 1}}));
    EXPECT_EQ(doc[1]["format"], "OBJ");
    EXPECT_EQ(doc[1]["layers"], hostsim::Json::array());
    EXPECT_EQ(doc[1]["surfaces"][1], (hostsim::Json{{"name", "blue"}, {"polygons", 1}}));
}

// A file that cannot be read is named with the place and what was expected; the files after it
// are still reported, and the status says that one failed.
TEST_F(InfoTest, AFileThatCannotBeReadIsNamedAndTheOthersStillReported) {
    const std::string bad = Put("bad.obj", std::string("v 0 0 0\nf 1 2\n"));
    const std::string good = Put("good.obj", std::string("v 0 0 0\nf 1\n"));
    const std::string missing = Path("none.lwo");
    const Outcome o = Info({bad, missing, good});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, bad + ": line 2: point index 2 is past the 1 points of the file\n" + missing +
                         ": cannot be opened: No such file or directory\n")
        << o.err;
    EXPECT_EQ(o.out, good + ": OBJ, 1 point, 1 polygon\n  no texture map\n  type FACE: 1 polygon\n");

    const Outcome json = Info({bad, good}, true);
    EXPECT_EQ(json.status, 2);
    EXPECT_TRUE(testfiles::MatchesSchema(json.out, folder_));
    const hostsim::Json whole = hostsim::Json::parse(json.out);
    EXPECT_EQ(whole["status"], 2);
    const hostsim::Json &doc = whole["files"];
    ASSERT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc[0]["error"], bad + ": line 2: point index 2 is past the 1 points of the file");
    EXPECT_EQ(doc[0]["code"], "read-failed");
    EXPECT_EQ(doc[1]["polygons"], 1);
    EXPECT_EQ(doc[1]["maps"], hostsim::Json::array());
}

} // namespace
