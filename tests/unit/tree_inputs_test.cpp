// Trees of inputs through orbhost as a program: --recursive takes a folder's whole tree (and a
// pattern in every folder below), in one order on every system, and --output-dir mirrors it;
// info finds its inputs the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "hostsim/json.h"
#include "orbhost_process.h"
#include "orbhost_folder.h"

namespace {

namespace fs = std::filesystem;
using Outcome = testfiles::ProcessOutcome;

constexpr const char *kTriangle = testfiles::kTriangleObj;
constexpr const char *kQuad = testfiles::kQuadObj;

class TreeInputsTest : public testfiles::OrbhostFolderTest {
protected:
    TreeInputsTest() : OrbhostFolderTest("tree") {}

    // Every file below `folder`, by its path below it.
    std::vector<std::string> Tree(const std::string &folder) const {
        std::vector<std::string> files;
        for (const auto &entry : fs::recursive_directory_iterator(Path(folder)))
            if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), Path(folder)).generic_string());
        std::sort(files.begin(), files.end());
        return files;
    }
    // A tree of meshes beside what --recursive leaves out: hidden files and folders, other
    // files, a link back up (a loop if it were entered).
    void MakeTree() const {
        Put("in/top.obj", kTriangle);
        Put("in/charB/body.obj", kQuad);
        Put("in/charA/body.obj", kTriangle);
        Put("in/charA/Жук/голова.obj", kQuad);
        Put("in/charA/notes.txt", "not a mesh");
        Put("in/charA/.backup.obj", "hidden");
        Put("in/.cache/x.obj", "hidden");
        fs::create_directory_symlink("..", Path("in/charA/up"));
    }
};

// The files of each document's entries, in order.
std::vector<std::string> Files(const std::string &document, const char *key) {
    std::vector<std::string> files;
    const hostsim::Json doc = hostsim::Json::parse(document);
    for (const hostsim::Json &f : doc.is_array() ? doc : doc.at("files")) files.push_back(f.at(key));
    return files;
}

const std::vector<std::string> kRound = {"run", "RoundUVValue", "--points", "all", "--resolution", "64"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string> &more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(TreeInputsTest, ARecursiveRunMirrorsTheTree) {
    MakeTree();
    const std::vector<std::string> tree = {"charA/body.obj", "charA/Жук/голова.obj", "charB/body.obj", "top.obj"};
    Outcome o = Orbhost(With(kRound, {"in", "-r", "--output-dir", "out", "--json"}));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Tree("out"), tree);
    std::vector<std::string> inputs;
    for (const std::string &t : tree) inputs.push_back("in/" + t);
    EXPECT_EQ(Files(o.out, "input"), inputs) << "sorted by the bytes of the path below the folder";
    for (const std::string &t : tree) {
        ASSERT_EQ(Orbhost(With(kRound, {"in/" + t, "-o", "one.obj"})).status, 0);
        EXPECT_EQ(Get("out/" + t), Get("one.obj")) << t;
    }
    // One file found deep: its output still goes where the tree puts it, the folders made.
    o = Orbhost(With(kRound, {"in/charA/Жук", "-r", "--output-dir", "deep"}));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Tree("deep"), std::vector<std::string>{"голова.obj"});

    // A pattern matches its file name in every folder below its own.
    o = Orbhost(With(kRound, {"in/b*.obj", "--recursive", "--output-dir", "pattern", "--json"}));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Files(o.out, "input"), (std::vector<std::string>{"in/charA/body.obj", "in/charB/body.obj"}));
    EXPECT_EQ(Tree("pattern"), (std::vector<std::string>{"charA/body.obj", "charB/body.obj"}));

    // Shards split the expanded, sorted list: together they are the tree, file for file.
    for (const char *shard : {"0/3", "1/3", "2/3"}) {
        o = Orbhost(With(kRound, {"in", "-r", "--output-dir", "shards", "--shard", shard}));
        ASSERT_EQ(o.status, 0) << shard << ": " << o.err;
    }
    EXPECT_EQ(Tree("shards"), tree);
    for (const std::string &t : tree) EXPECT_EQ(Get("shards/" + t), Get("out/" + t)) << t;

    // Without --recursive, as before: the folder's own files only.
    o = Orbhost(With(kRound, {"in", "--output-dir", "flat"}));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Tree("flat"), std::vector<std::string>{"top.obj"});
}

TEST_F(TreeInputsTest, RefusalsOfATree) {
    Put("clash/X/a.obj", kTriangle);
    Put("clash/x/a.obj", kQuad);
    Put("clash/y/a.obj", kQuad);
    Put("empty/sub/notes.txt", "no mesh");
    Put("empty/.hidden/a.obj", kTriangle);
    const struct {
        std::vector<std::string> args;
        std::string told;
    } cases[] = {
        // Folders that fold alike on Windows would put two outputs in one file; x/a and y/a
        // do not meet, since the tree is mirrored.
        {With(kRound, {"clash", "-r", "--output-dir", "out"}),
         "orbhost: --output-dir out: clash/X/a.obj and clash/x/a.obj would both write out/x/a.obj\n"},
        {With(kRound, {"empty", "-r", "--output-dir", "out"}),
         "orbhost: empty: the folder and the folders below it hold no .lwo, .obj, .gltf or .glb file\n"},
        {With(kRound, {"empty/*.lwo", "-r", "--output-dir", "out"}),
         "orbhost: empty/*.lwo: matches no file in the folder or the folders below it\n"},
        // Without --recursive the messages are as they were.
        {With(kRound, {"empty", "--output-dir", "out"}), "orbhost: empty: the folder holds no .lwo, .obj, .gltf or .glb file\n"},
    };
    for (const auto &c : cases) {
        const Outcome o = Orbhost(c.args);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_EQ(o.err, c.told);
        EXPECT_FALSE(fs::exists(Path("out/x"))) << "nothing made for a refused run";
    }
}

// info finds its inputs as run does: folders, patterns, trees and lists.
TEST_F(TreeInputsTest, InfoTakesWhatRunTakes) {
    MakeTree();
    Put("list.txt", "in/top.obj\r\nin/charB/body.obj\n\n");
    Put("list0", std::string("in/charA/body.obj") + '\0');
    const struct {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> files;
    } cases[] = {
        {{"in", "-r"}, 0, {"in/charA/body.obj", "in/charA/Жук/голова.obj", "in/charB/body.obj", "in/top.obj"}},
        {{"in"}, 0, {"in/top.obj"}},
        {{"in/*/b*.obj"}, 2, {}},
        {{"in/b*.obj", "--recursive"}, 0, {"in/charA/body.obj", "in/charB/body.obj"}},
        {{"--mesh-list", "list.txt", "--mesh-list0", "list0", "in/top.obj"},
         0,
         {"in/top.obj", "in/top.obj", "in/charB/body.obj", "in/charA/body.obj"}},
        {{"in/missing*.obj"}, 2, {}},
        {{}, 2, {}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = {"info", "--json"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = Orbhost(args);
        EXPECT_EQ(o.status, c.status) << o.err;
        if (c.status == 0) {
            EXPECT_EQ(Files(o.out, "input"), c.files) << o.err;
        } else {
            EXPECT_EQ(o.out, "") << "refused before any file is read";
        }
    }
    const Outcome text = Orbhost({"info", "in/b*.obj", "-r"});
    EXPECT_TRUE(std::regex_search(text.out, std::regex("^in/charA/body\\.obj: OBJ, 3 points, 1 polygon\n")))
        << text.out;
}

} // namespace
