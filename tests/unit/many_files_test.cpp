// Batch runs over many files: orbhost itself, run as a program, since each file runs in a
// child process of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "hostsim/json.h"
#include "runner/batch_result.h"
#include "runner/batch_inputs.h"
#include "orbhost_process.h"
#include "temp_folder.h"

#ifndef ORB_HOST_PATH
#define ORB_HOST_PATH "orbhost"
#endif
#ifndef ORB_REAL_TESTDATA
#define ORB_REAL_TESTDATA "."
#endif

namespace {

namespace fs = std::filesystem;
using hostsim::Json;

using Outcome = testfiles::ProcessOutcome;

std::string Slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A triangle (three points, an odd count) and a quad (four), each point with a UV of its own.
constexpr const char *kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.2 0.1\nvt 0.6 0.1\nvt 0.4 0.9\nf 1/1 2/2 3/3\n";
constexpr const char *kQuad =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0.1 0.1\nvt 0.3 0.1\nvt 0.3 0.5\nvt 0.1 0.5\nf 1/1 2/2 3/3 4/4\n";

class ManyFilesTest : public testfiles::TempFolderTest {
protected:
    ManyFilesTest() : TempFolderTest("many") {}

    void Put(const std::string &name, const std::string &text) const {
        fs::create_directories(fs::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Get(const std::string &name) const { return Slurp(Path(name)); }

    // orbhost ARGS... run in the test's folder, stdout and stderr captured; stopped if it hangs.
    Outcome Orbhost(const std::vector<std::string> &args) const {
        return testfiles::RunProgram(ORB_HOST_PATH, args, folder_.string(), folder_.string(), 120);
    }

    // The end table's line for `input`: "  STATUS WORD  CHANGED  INPUT  OUTPUT".
    static std::smatch TableLine(const std::string &err, const std::string &input) {
        static std::string text;
        text = err;
        std::smatch m;
        std::regex line("\n  ([0-9]) ([a-z ]+?) +(-|[0-9]+) +" + std::regex_replace(input, std::regex("[.]"), "\\.") +
                        " +([^\n]+)\n");
        std::regex_search(text, m, line);
        return m;
    }
};

// The files a folder run takes: the real files made by other programs and a few broken ones.
TEST_F(ManyFilesTest, FolderRunWritesWhatOneRunPerFileWrites) {
    if (!fs::is_directory(ORB_REAL_TESTDATA)) GTEST_SKIP() << "no real test files";
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(ORB_REAL_TESTDATA)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".lwo" && ext != ".obj") continue;
        Put("in/" + entry.path().filename().string(), Slurp(entry.path()));
        names.push_back(entry.path().filename().string());
    }
    ASSERT_GE(names.size(), 4u);
    const std::string lwo = Get("in/" + *std::find_if(names.begin(), names.end(), [](const std::string &n) {
                                    return n.find(".lwo") != std::string::npos;
                                }));
    Put("in/truncated.lwo", lwo.substr(0, lwo.size() / 2));
    Put("in/bad-line.obj", "v 0 0 0\nvt 0 0\nf 1/1 oops\n");
    fs::create_symlink("no-such-file.lwo", Path("in/unreadable.lwo"));
    Put("in/notes.txt", "not a mesh: a folder run leaves it out\n");
    names.insert(names.end(), {"truncated.lwo", "bad-line.obj", "unreadable.lwo"});

    const std::vector<std::string> command = {"run", "RoundUVValue", "--points", "all", "--resolution", "64"};
    std::vector<std::string> many = command;
    many.insert(many.end(), {"--mesh", "in", "--output-dir", "out", "-j", "4"});
    const Outcome all = Orbhost(many);
    std::vector<int> statuses;
    for (const std::string &name : names) {
        std::vector<std::string> one = command;
        one.insert(one.end(), {"--mesh", "in/" + name, "-o", "single/" + name});
        fs::create_directories(Path("single"));
        const Outcome alone = Orbhost(one);
        statuses.push_back(alone.status);
        const std::smatch line = TableLine(all.err, "in/" + name);
        ASSERT_FALSE(line.empty()) << name << "\n" << all.err;
        EXPECT_EQ(std::stoi(line[1]), alone.status) << name;
        EXPECT_EQ(line[2].str(), orbhost::StatusWord(alone.status));
        EXPECT_EQ(line[4].str(), fs::exists(Path("single/" + name)) ? "out/" + name : "-") << name;
        ASSERT_EQ(fs::exists(Path("out/" + name)), fs::exists(Path("single/" + name))) << name;
        if (fs::exists(Path("single/" + name))) {
            EXPECT_EQ(Get("out/" + name), Get("single/" + name)) << name;
        }
        // The file's block: its lines together, as one run alone prints them.
        const std::string block = std::regex_replace(alone.err, std::regex("written to single/"), "written to out/");
        EXPECT_NE(all.err.find(block), std::string::npos) << name << "\n" << alone.err;
    }
    EXPECT_EQ(all.status, 2); // the broken files; nothing misbehaved
    EXPECT_EQ(all.status, orbhost::WorstStatus(statuses));
    EXPECT_NE(all.err.find("orbhost: " + std::to_string(names.size()) + " files, exit status 2 (bad input)"),
              std::string::npos);
    EXPECT_EQ(all.err.find("notes.txt"), std::string::npos);
    EXPECT_EQ(all.out, "");
}

// The module remembers the centre of UV_XSymmetrize: an odd count takes it from its first
// point, and the next even count's panel offers it. Each file must see the module fresh.
TEST_F(ManyFilesTest, EachFileRunsAsIfAlone) {
    Put("a.obj", kTriangle);
    Put("b.obj", kQuad);
    const std::vector<std::string> run = {"run", "UV_XSymmetrize", "--points", "all"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = run;
        args.insert(args.end(), more.begin(), more.end());
        return Orbhost(args);
    };
    ASSERT_EQ(with({"--mesh", "a.obj", "--mesh", "b.obj", "--output-dir", "out", "-j", "1"}).status, 0);
    ASSERT_EQ(with({"--mesh", "b.obj", "-o", "alone.obj"}).status, 0);
    EXPECT_EQ(Get("out/b.obj"), Get("alone.obj"));
    // What b.obj would get after a.obj in one process: the triangle's first U as the centre.
    ASSERT_EQ(with({"--mesh", "b.obj", "--centre", "0.2", "-o", "leaked.obj"}).status, 0);
    EXPECT_NE(Get("leaked.obj"), Get("alone.obj"));
}

TEST_F(ManyFilesTest, PatternsAndOutputFormatAndInPlace) {
    Put("in/a.obj", kTriangle);
    Put("in/b.obj", kQuad);
    Put("in/c.lwo", "not read: the pattern leaves it out");
    Put("in/.hidden.obj", "not read: a pattern takes a dot file only when it begins with one");
    const std::vector<std::string> run = {"run", "RoundUVValue", "--points", "all", "--resolution", "64"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = run;
        args.insert(args.end(), more.begin(), more.end());
        return Orbhost(args);
    };
    const Outcome o = with({"--mesh", "in/*.obj", "--output-format", "lwo", "--output-dir", "out/new"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Names(folder_ / "out/new"), (std::vector<std::string>{"a.lwo", "b.lwo"}));
    for (const char *name : {"a", "b"}) {
        ASSERT_EQ(with({"--mesh", std::string("in/") + name + ".obj", "-o", std::string(name) + ".lwo"}).status, 0);
        EXPECT_EQ(Get(std::string("out/new/") + name + ".lwo"), Get(std::string(name) + ".lwo")) << name;
    }
    // In place, file by file: each input becomes what its own run wrote.
    ASSERT_EQ(with({"--mesh", "in/?.obj", "--output-format", "obj", "--output-dir", "out/obj"}).status, 0);
    ASSERT_EQ(with({"--mesh", "in/[ab].obj", "--in-place", "-j", "2"}).status, 0);
    for (const char *name : {"a.obj", "b.obj"})
        EXPECT_EQ(Get(std::string("in/") + name), Get(std::string("out/obj/") + name));
}

// Refused before anything runs: exit 2, the message, nothing written.
TEST_F(ManyFilesTest, RefusalsBeforeAnythingRuns) {
    Put("in/a.obj", kTriangle);
    Put("in/b.obj", kQuad);
    Put("other/a.obj", kQuad);
    Put("a/x.lwo", kQuad); // never read: refused before
    Put("b/X.lwo", kQuad);
    fs::create_directories(Path("empty"));
    const std::string before = Get("in/a.obj");
    struct Case {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"--mesh", "in/*.lwo"}, "orbhost: in/*.lwo: matches no file\n"},
        {{"--mesh", "in/*/a.obj"}, "in/*/a.obj: a pattern is expanded in the file name only"},
        {{"--mesh", "empty"}, "orbhost: empty: the folder holds no .lwo or .obj file\n"},
        {{"--mesh", "in", "-o", "x.obj"}, "-o: names one output, and there are 2 input files"},
        {{"--mesh", "in", "--svg", "x.svg"}, "--svg: names one picture, and there are 2 input files"},
        {{"--mesh", "in", "--output-dir", "out", "--in-place"}, "--output-dir: cannot go with --in-place"},
        {{"--mesh", "in/a.obj", "--output-format", "lwo"}, "--output-format: needs --output-dir"},
        {{"--mesh", "in", "--output-dir", "out", "--output-format", "fbx"},
         "--output-format: expected one of lwo, obj"},
        {{"--mesh", "in", "-j", "0"}, "-j: expected a number of files to run at once, 1 or more, found 0"},
        {{"--mesh", "in/a.obj", "--mesh", "./in/a.obj"}, "./in/a.obj: is the input in/a.obj again"},
        {{"--mesh", "in/a.obj", "--mesh", "other/a.obj", "--output-dir", "out"},
         "--output-dir out: in/a.obj and other/a.obj would both write out/a.obj"},
        // A Windows folder holds one of the two names.
        {{"--mesh", "a/x.lwo", "--mesh", "b/X.lwo", "--output-dir", "out"},
         "--output-dir out: a/x.lwo and b/X.lwo would both write out/X.lwo"},
        {{"--mesh", "in/a.obj", "--mesh", "in/b.obj", "--output-dir", "in"}, "in/a.obj: is the input file"},
        {{"--mesh", "in", "--json", "-o", "-"}, "--json: standard output holds the result document; -o -"},
        {{"--mesh", "in", "--u", "inf"}, "--u: expected a finite number"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"run", "RoundUVValue", "--points", "all"};
        if (std::string(c.message).find("--u:") != std::string::npos) args[1] = "UV_SetAlign";
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome o = Orbhost(args);
        EXPECT_EQ(o.status, 2) << c.message << "\n" << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "") << c.message;
        EXPECT_FALSE(fs::exists(Path("out"))) << c.message;
        EXPECT_EQ(Names(folder_ / "in"), (std::vector<std::string>{"a.obj", "b.obj"})) << c.message;
    }
    EXPECT_EQ(Get("in/a.obj"), before);
    // draw needs a folder for several pictures.
    const Outcome draw = Orbhost({"draw", "--mesh", "in"});
    EXPECT_EQ(draw.status, 2);
    EXPECT_NE(draw.err.find("draw: 2 input files cannot share standard output; give --output-dir DIR"),
              std::string::npos);
    ASSERT_EQ(Orbhost({"draw", "--mesh", "in", "--output-dir", "pictures"}).status, 0);
    EXPECT_EQ(Names(folder_ / "pictures"), (std::vector<std::string>{"a.svg", "b.svg"}));
}

// One file or many: one document on stdout, the human lines on stderr.
TEST_F(ManyFilesTest, JsonResultDocument) {
    Put("in/a.obj", kTriangle);
    Put("in/b.obj", kQuad);
    Put("in/c.obj", "v 0 0 0\nf 1 0\n");
    const Outcome one = Orbhost({"run", "UV_GetLength", "--mesh", "in/a.obj", "--points", "0,1", "--json"});
    ASSERT_EQ(one.status, 0) << one.err;
    const Json single = Json::parse(one.out);
    EXPECT_EQ(single["command"], "run");
    EXPECT_EQ(single["server"], "UV_GetLength");
    EXPECT_EQ(single["status"], 0);
    ASSERT_EQ(single["files"].size(), 1u);
    const Json &a = single["files"][0];
    EXPECT_EQ(a["input"], "in/a.obj");
    EXPECT_EQ(a["statusWord"], "kept");
    EXPECT_EQ(a["messages"], Json::parse(R"([{"kind": "info", "first": "0.40000002", "second": "Copied"}])"));
    EXPECT_EQ(a["results"], Json::parse(R"([{"kind": "clipboard", "text": "0.40000002"}])"));
    EXPECT_EQ(a["changed"], Json::array());
    EXPECT_EQ(a["written"], Json::array());
    EXPECT_NE(one.err.find("in/a.obj: UV_GetLength changed no value"), std::string::npos);

    const Outcome many = Orbhost({"run", "RoundUVValue", "--mesh", "in", "--points", "all", "--resolution", "64",
                                  "--output-dir", "out", "--json"});
    EXPECT_EQ(many.status, 2) << many.err;
    const Json doc = Json::parse(many.out);
    EXPECT_EQ(doc["status"], 2);
    ASSERT_EQ(doc["files"].size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Json &f = doc["files"][i];
        EXPECT_EQ(f["input"], std::string("in/") + "abc"[i] + ".obj");
        for (const char *key : {"messages", "results", "notes", "changed", "written"})
            EXPECT_TRUE(f[key].is_array()) << key;
    }
    EXPECT_EQ(doc["files"][0]["changed"], Json::parse(R"([{"map": "Texture", "shared": 3, "perPolygon": 0}])"));
    EXPECT_EQ(doc["files"][0]["written"], Json::parse(R"([{"kind": "mesh", "path": "out/a.obj"}])"));
    EXPECT_EQ(doc["files"][0]["error"], nullptr);
    EXPECT_EQ(doc["files"][2]["status"], 2);
    EXPECT_EQ(doc["files"][2]["statusWord"], "bad input");
    EXPECT_NE(doc["files"][2]["error"].get<std::string>().find("line 2"), std::string::npos);
    EXPECT_NE(many.err.find("orbhost: 3 files, exit status 2 (bad input)"), std::string::npos);
}

// A file whose run crashes is a fault in the table; the others still run.
TEST_F(ManyFilesTest, CrashedFileIsAFault) {
    Put("a.obj", kTriangle);
    Put("b.obj", kQuad);
    const Outcome o = Orbhost({"run", "Bad_Abort", "--module", ORB_TEST_MODULE_PATH, "--mesh", "a.obj", "--mesh",
                               "b.obj", "--points", "all"});
    EXPECT_EQ(o.status, 1);
    for (const char *name : {"a.obj", "b.obj"}) {
        const std::smatch line = TableLine(o.err, name);
        ASSERT_FALSE(line.empty()) << o.err;
        EXPECT_EQ(line[1].str() + " " + line[2].str(), "1 fault");
        EXPECT_NE(o.err.find(std::string(name) + ": ended with status 1 and no result"), std::string::npos) << o.err;
    }
}

TEST(ManyFiles, WorstStatusOrder) {
    struct Case {
        std::vector<int> statuses;
        int worst;
    } cases[] = {{{}, 0},        {{0, 0}, 0}, {{0, 3}, 3}, {{3, 2, 0}, 2},
                 {{2, 1, 3}, 1}, {{1, 2}, 1}, {{0, 5}, 5}, {{5, 3}, 3}};
    for (const Case &c : cases)
        EXPECT_EQ(orbhost::WorstStatus(c.statuses), c.worst) << ::testing::PrintToString(c.statuses);
}

TEST(ManyFiles, Patterns) {
    struct Case {
        const char *pattern, *name;
        bool matches;
    } cases[] = {
        {"*.lwo", "a.lwo", true},     {"*.lwo", "a.obj", false}, {"*.lwo", ".lwo", true}, {"a?c.obj", "abc.obj", true},
        {"a?c.obj", "ac.obj", false}, {"[ab]*", "b1", true},     {"[!ab]*", "b1", false}, {"[a-c]x", "cx", true},
        {"[a-c]x", "dx", false},      {"*x*y", "axbxy", true},   {"[x", "[x", true},      {"**", "", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(orbhost::MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

} // namespace
