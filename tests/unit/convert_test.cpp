// orbhost convert as a program: each file written in the format asked, as meshio encodes it,
// with the outputs, lists, trees, -n and the document of the other verbs; no module loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "hostsim/json.h"
#include "meshio/meshfile.h"
#include "orbhost_process.h"
#include "schema_check.h"
#include "orbhost_folder.h"

namespace {

namespace fs = std::filesystem;
using Outcome = testfiles::ProcessOutcome;

constexpr const char *kQuad = testfiles::kQuadObj;

class ConvertTest : public testfiles::OrbhostFolderTest {
protected:
    ConvertTest() : OrbhostFolderTest("convert") {}
    // The file as meshio writes it in `format`.
    std::string Encoded(const std::string &name, meshio::Format format) const {
        meshio::MeshFile file;
        meshio::Problem problem;
        EXPECT_TRUE(meshio::ReadMeshFile(Path(name), file, problem)) << problem.Text();
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(meshio::EncodeMeshFile(file, format, bytes, problem)) << problem.Text();
        return std::string(bytes.begin(), bytes.end());
    }
};

TEST_F(ConvertTest, WritesEachFileInTheFormatAsked) {
    Put("in/a.obj", kQuad);
    Put("in/sub/b.obj", kQuad);
    Outcome o = Orbhost({"convert", "in/a.obj", "-o", "a.lwo"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "in/a.obj: converted to a.lwo\n");
    EXPECT_EQ(Get("a.lwo"), Encoded("in/a.obj", meshio::Format::kLwo2));
    // And back, from the LWO2 just written.
    o = Orbhost({"convert", "a.lwo", "-o", "a.obj"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Get("a.obj"), Encoded("a.lwo", meshio::Format::kObj));

    // A tree into a folder, the document naming the verb; -n leaves what is there.
    Put("out/a.lwo", "left");
    o = Orbhost({"convert", "in", "-r", "--output-dir", "out", "--output-format", "lwo", "-n", "--json"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Get("out/a.lwo"), "left");
    EXPECT_EQ(Get("out/sub/b.lwo"), Encoded("in/sub/b.obj", meshio::Format::kLwo2));
    const hostsim::Json doc = hostsim::Json::parse(o.out);
    EXPECT_EQ(doc.at("command"), "convert");
    EXPECT_TRUE(testfiles::MatchesSchema(o.out, folder_));
    EXPECT_EQ(doc.at("files").at(0).at("written").at(0).at("state"), "exists");

    const struct {
        std::vector<std::string> args;
        std::string told;
    } refused[] = {
        {{"convert", "in/a.obj"},
         "orbhost: convert: name the output: -o OUT (its extension picks the format), or --output-dir DIR (with "
         "--output-format lwo|obj|gltf|glb)\n"},
        {{"convert", "in/a.obj", "-o", "in/a.obj"},
         "in/a.obj: is the input file; it is only overwritten in place when asked\n"},
        {{"convert", "in/a.obj", "-o", "a.txt"}, ""},
    };
    for (const auto &c : refused) {
        o = Orbhost(c.args);
        EXPECT_EQ(o.status, 2) << o.err;
        if (!c.told.empty()) {
            EXPECT_EQ(o.err, c.told);
        }
    }
}

} // namespace
