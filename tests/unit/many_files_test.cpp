// Batch runs over many files: orbhost itself, run as a program, since each file runs in a
// child process of its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <thread>

#include "hostsim/json.h"
#include "lwo2_fixture.h"
#include "orbhost_process.h"
#include "schema_check.h"
#include "runner/batch_inputs.h"
#include "runner/batch_result.h"
#include "runner/many_files.h"
#include "runner/spawn.h"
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

// A file that cannot be opened reads as an empty string, so two missing outputs would compare
// equal. The tests therefore check an exit status or the files' existence before they compare
// contents.
std::string Slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A triangle (three points, an odd count) and a quad (four), each point with a UV of its own.
constexpr const char *kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.2 0.1\nvt 0.6 0.1\nvt 0.4 0.9\nf 1/1 2/2 3/3\n";
// Each corner pairs a point with the vt of its own number, as in the triangle, so no point has two
// UVs and the values count as shared, not per-polygon.
constexpr const char *kQuad =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0.1 0.1\nvt 0.3 0.1\nvt 0.3 0.5\nvt 0.1 0.5\nf 1/1 2/2 3/3 4/4\n";

class ManyFilesTest : public testfiles::TempFolderTest {
protected:
    ManyFilesTest() : TempFolderTest("many") {}

    // Missing parent folders are made first, so a name such as in/a.obj needs no preparation. The
    // stream is a temporary that closes at the end of its statement, so the bytes are on disk
    // before a child process reads them.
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
        std::regex line("\n  ([0-9]+) ([a-z ]+?) +(-|[0-9]+) +" + std::regex_replace(input, std::regex("[.]"), "\\.") +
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
        // The runs work on copies, so the real files are not touched.
        Put("in/" + entry.path().filename().string(), Slurp(entry.path()));
        names.push_back(entry.path().filename().string());
    }
    ASSERT_GE(names.size(), 4u);
    // The search result is dereferenced at once, so the real files must include at least one .lwo.
    const std::string lwo = Get("in/" + *std::find_if(names.begin(), names.end(), [](const std::string &n) {
                                    return n.find(".lwo") != std::string::npos;
                                }));
    Put("in/truncated.lwo", lwo.substr(0, lwo.size() / 2));
    // The third line's second corner is not an index, so reading fails after valid v and vt lines.
    Put("in/bad-line.obj", "v 0 0 0\nvt 0 0\nf 1/1 oops\n");
    // The link's target does not exist, so the name is listed in the folder but opening it fails.
    // This holds for root too, which missing read permission would not stop.
    fs::create_symlink("no-such-file.lwo", Path("in/unreadable.lwo"));
    Put("in/notes.txt", "not a mesh: a folder run leaves it out\n");
    // notes.txt stays out of this list, because its size is later compared with the number of
    // files the run reports.
    names.insert(names.end(), {"truncated.lwo", "bad-line.obj", "unreadable.lwo"});

    const std::vector<std::string> command = {"run", "RoundUVValue", "--points", "all", "--resolution", "64"};
    std::vector<std::string> many = command;
    // Four files at once let children finish in a different order from the one they started in;
    // the comparisons below look each file up by name and do not depend on it.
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
        // The output column holds "-" when nothing was written, as for an input that could not be
        // read.
        EXPECT_EQ(line[4].str(), fs::exists(Path("single/" + name)) ? "out/" + name : "-") << name;
        ASSERT_EQ(fs::exists(Path("out/" + name)), fs::exists(Path("single/" + name))) << name;
        if (fs::exists(Path("single/" + name))) {
            EXPECT_EQ(Get("out/" + name), Get("single/" + name)) << name;
        }
        // The file's block: its lines together, as one run alone prints them.
        const std::string block = std::regex_replace(alone.err, std::regex("written to single/"), "written to out/");
        // The lone run's stderr must appear as one unbroken piece, so a line of another file
        // printed in between would fail here. The output folder is the one difference, and it was
        // replaced above.
        EXPECT_NE(all.err.find(block), std::string::npos) << name << "\n" << alone.err;
    }
    EXPECT_EQ(all.status, 2); // the broken files; nothing misbehaved
    // The batch status is derived from the same statuses the lone runs gave, so the two ways of
    // running agree on the outcome as well as on the bytes.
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
    // With -j 1 the files run one after the other, a.obj first, which is the order in which a
    // remembered centre could reach b.obj.
    ASSERT_EQ(with({"--mesh", "a.obj", "--mesh", "b.obj", "--output-dir", "out", "-j", "1"}).status, 0);
    ASSERT_EQ(with({"--mesh", "b.obj", "-o", "alone.obj"}).status, 0);
    EXPECT_EQ(Get("out/b.obj"), Get("alone.obj"));
    // What b.obj would get after a.obj in one process: the triangle's first U as the centre.
    ASSERT_EQ(with({"--mesh", "b.obj", "--centre", "0.2", "-o", "leaked.obj"}).status, 0);
    // The control for the comparison above: if the centre 0.2 gave the same file as the default,
    // equal outputs would not show that nothing was carried over.
    EXPECT_NE(Get("leaked.obj"), Get("alone.obj"));
}

// The end table's columns line up whatever the names' scripts: a wide character takes two
// columns, a letter beyond ASCII one, however many bytes each is.
TEST_F(ManyFilesTest, TheTableLinesUpNamesInEveryScript) {
    const std::vector<std::string> names = {"ab.obj", "\xC3\x96\xC3\x9C.obj", "\xE6\xBC\xA2.obj"}; // ab, ÖÜ, 漢
    std::vector<std::string> args = {"run", "RoundUVValue", "--points", "all", "--output-dir", "out"};
    for (const std::string &name : names) {
        Put(name, kTriangle);
        args.insert(args.end(), {"--mesh", name});
    }
    const Outcome o = Orbhost(args);
    ASSERT_EQ(o.status, 0) << o.err;
    std::set<size_t> columns; // where the output column begins, in terminal columns
    for (const std::string &name : names) {
        const size_t row = o.err.find(name + " ");
        ASSERT_NE(row, std::string::npos) << o.err;
        const size_t start = o.err.rfind('\n', row) + 1, output = o.err.find("out/", row);
        size_t width = 0;
        for (size_t i = start; i < output; ++i) width += (static_cast<unsigned char>(o.err[i]) & 0xC0) != 0x80;
        columns.insert(width + (name[0] == '\xE6' ? 1 : 0));
    }
    EXPECT_EQ(columns.size(), 1u) << o.err;
}

TEST_F(ManyFilesTest, PatternsAndOutputFormatAndInPlace) {
    Put("in/a.obj", kTriangle);
    Put("in/b.obj", kQuad);
    // The text is no mesh, so if the pattern took this file the run would not end with status 0.
    Put("in/c.lwo", "not read: the pattern leaves it out");
    Put("in/.hidden.obj", "not read: a pattern takes a dot file only when it begins with one");
    const std::vector<std::string> run = {"run", "RoundUVValue", "--points", "all", "--resolution", "64"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = run;
        args.insert(args.end(), more.begin(), more.end());
        return Orbhost(args);
    };
    // Neither out nor out/new exists yet; the run has to make both levels.
    const Outcome o = with({"--mesh", "in/*.obj", "--output-format", "lwo", "--output-dir", "out/new"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Names(folder_ / "out/new"), (std::vector<std::string>{"a.lwo", "b.lwo"}));
    for (const char *name : {"a", "b"}) {
        // The lone run names its format by the extension of -o, the batch run by --output-format;
        // both must give the same bytes.
        ASSERT_EQ(with({"--mesh", std::string("in/") + name + ".obj", "-o", std::string(name) + ".lwo"}).status, 0);
        EXPECT_EQ(Get(std::string("out/new/") + name + ".lwo"), Get(std::string(name) + ".lwo")) << name;
    }
    // In place, file by file: each input becomes what its own run wrote.
    ASSERT_EQ(with({"--mesh", "in/?.obj", "--output-format", "obj", "--output-dir", "out/obj"}).status, 0);
    // This overwrites the inputs, so it must come after the run that fills out/obj. The other way
    // round, the reference files would be made from values already rounded.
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
        {{"--mesh", "empty"}, "orbhost: empty: the folder holds no .lwo, .obj, .gltf or .glb file\n"},
        {{"--mesh", "in", "-o", "x.obj"}, "-o: names one output, and there are 2 input files"},
        {{"--mesh", "in", "--svg", "x.svg"}, "--svg: names one picture, and there are 2 input files"},
        {{"--mesh", "in", "--output-dir", "out", "--in-place"}, "--output-dir: cannot go with --in-place"},
        {{"--mesh", "in/a.obj", "--output-format", "lwo"}, "--output-format: needs --output-dir"},
        {{"--mesh", "in", "--output-dir", "out", "--output-format", "fbx"},
         "--output-format: expected one of lwo, obj, gltf, glb"},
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
    // Nor can one picture share it with the result document.
    const Outcome drawJson = Orbhost({"draw", "--mesh", "in/a.obj", "--json"});
    EXPECT_EQ(drawJson.status, 2);
    EXPECT_EQ(drawJson.out, "");
    EXPECT_NE(drawJson.err.find("--json: standard output holds the result document; name the picture with -o FILE"),
              std::string::npos)
        << drawJson.err;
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
    EXPECT_TRUE(testfiles::MatchesSchema(one.out, folder_));
    const Json single = Json::parse(one.out);
    EXPECT_EQ(single["command"], "run");
    EXPECT_EQ(single["server"], "UV_GetLength");
    EXPECT_EQ(single["status"], 0);
    ASSERT_EQ(single["files"].size(), 1u);
    const Json &a = single["files"][0];
    EXPECT_EQ(a["input"], "in/a.obj");
    EXPECT_EQ(a["statusWord"], "kept");
    EXPECT_EQ(a["messages"],
              Json::parse(R"([{"kind": "info", "first": "0.40000002", "second": "Copied", "code": "measured"}])"));
    EXPECT_EQ(a["results"], Json::parse(R"([{"kind": "clipboard", "text": "0.40000002", "values": [0.40000002]}])"));
    EXPECT_EQ(a["changed"], Json::array());
    EXPECT_EQ(a["written"], Json::array());
    EXPECT_NE(one.err.find("in/a.obj: UV_GetLength changed no value"), std::string::npos);

    const Outcome many = Orbhost({"run", "RoundUVValue", "--mesh", "in", "--points", "all", "--resolution", "64",
                                  "--output-dir", "out", "--json"});
    EXPECT_EQ(many.status, 2) << many.err;
    EXPECT_TRUE(testfiles::MatchesSchema(many.out, folder_));
    const Json doc = Json::parse(many.out);
    EXPECT_EQ(doc["status"], 2);
    EXPECT_EQ(doc["options"]["panel"], Json::parse(R"({"snap": "border", "axis": "uv", "resolution": 64})"));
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
    EXPECT_EQ(doc["files"][2]["code"], "read-failed");
    EXPECT_NE(doc["files"][2]["error"].get<std::string>().find("line 2"), std::string::npos);
    EXPECT_NE(many.err.find("orbhost: 3 files, exit status 2 (bad input)"), std::string::npos);

    // draw takes --json too, over many files as over one.
    const Outcome drawn = Orbhost({"draw", "--mesh", "in", "--output-dir", "pictures", "--json"});
    EXPECT_EQ(drawn.status, 2) << drawn.err;
    EXPECT_TRUE(testfiles::MatchesSchema(drawn.out, folder_));
    const Json pictures = Json::parse(drawn.out);
    EXPECT_EQ(pictures["command"], "draw");
    EXPECT_EQ(pictures["files"][1]["written"], Json::parse(R"([{"kind": "svg", "path": "pictures/b.svg"}])"));
    EXPECT_EQ(pictures["files"][2]["code"], "read-failed");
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
    // The document says so with its code, for both.
    const Outcome json = Orbhost(
        {"run", "Bad_Abort", "--module", ORB_TEST_MODULE_PATH, "a.obj", "b.obj", "--points", "all", "--json"});
    EXPECT_EQ(json.status, 1);
    EXPECT_TRUE(testfiles::MatchesSchema(json.out, folder_));
    const Json document = Json::parse(json.out);
    for (const Json &f : document.at("files")) EXPECT_EQ(f["code"], "child-crashed") << f.dump();
}

// --- Stopping a run over many files --------------------------------------------------------

// A grid of n by n quads as OBJ text, large enough (n = 400: 13 MB) that a child takes a
// while to write its output, so that a signal can be seen to land while it writes.
std::string GridObj(int n) {
    std::string text;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) text += "v " + std::to_string(i) + " " + std::to_string(j) + " 0\n";
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            text += "vt " + std::to_string(double(i) / n) + " " + std::to_string(double(j) / n) + "\n";
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            const int a = j * (n + 1) + i + 1;
            text += "f";
            for (int p : {a, a + 1, a + n + 2, a + n + 1}) text += " " + std::to_string(p) + "/" + std::to_string(p);
            text += "\n";
        }
    return text;
}

struct ProcessInfo {
    pid_t pid, parent, group;
    char state;
};

// Every process of the system that has not ended (zombies left out), from /proc.
std::vector<ProcessInfo> Processes() {
    std::vector<ProcessInfo> list;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // A process may end while it is read: then its file reads as nothing.
        char buffer[1024] = "";
        if (FILE *file = std::fopen((entry.path() / "stat").c_str(), "r")) {
            buffer[std::fread(buffer, 1, sizeof buffer - 1, file)] = '\0';
            std::fclose(file);
        }
        const std::string stat = buffer;
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        ProcessInfo p{};
        if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &p.state, &p.parent, &p.group) != 3) continue;
        p.pid = pid_t(std::stol(name));
        if (p.state != 'Z' && p.state != 'X') list.push_back(p);
    }
    return list;
}

std::vector<pid_t> LiveInGroup(pid_t group) {
    std::vector<pid_t> pids;
    for (const ProcessInfo &p : Processes())
        if (p.group == group) pids.push_back(p.pid);
    return pids;
}

std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> pids;
    for (const ProcessInfo &p : Processes())
        if (p.parent == parent) pids.push_back(p.pid);
    return pids;
}

// The names, sizes and modification times in a folder, to see that nothing changes in it.
std::map<std::string, std::pair<uintmax_t, int64_t>> Snapshot(const fs::path &folder) {
    std::map<std::string, std::pair<uintmax_t, int64_t>> files;
    for (const auto &entry : fs::directory_iterator(folder)) {
        std::error_code error;
        const auto size = fs::file_size(entry.path(), error);
        const auto time = fs::last_write_time(entry.path(), error).time_since_epoch().count();
        files[entry.path().filename().string()] = {error ? 0 : size, time};
    }
    return files;
}

bool HoldsTemporary(const fs::path &folder) {
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".tmp") return true;
    return false;
}

// orbhost run in a process group of its own (so that every process it starts can be found),
// started without waiting for it. The stop signals have their default action in it, SIGHUP
// ignored when `ignoreHangup` (as under nohup); ORBHOST_TEST_FAILED_STARTS=`failedStarts`.
class Started {
public:
    Started(const fs::path &folder, const std::vector<std::string> &args, bool ignoreHangup = false,
            int failedStarts = 0)
        : folder_(folder) {
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            for (int s : {SIGTERM, SIGINT, SIGHUP}) std::signal(s, SIG_DFL);
            if (ignoreHangup) std::signal(SIGHUP, SIG_IGN);
            if (failedStarts > 0) setenv("ORBHOST_TEST_FAILED_STARTS", std::to_string(failedStarts).c_str(), 1);
            const int out = open((folder / "program.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open((folder / "program.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(folder.c_str()) != 0) _exit(100);
            std::vector<char *> argv = {const_cast<char *>(ORB_HOST_PATH)};
            for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(ORB_HOST_PATH, argv.data());
            _exit(101);
        }
        setpgid(pid_, pid_); // also here, so that it holds before either goes on
    }
    ~Started() {
        if (!waited_) {
            kill(-pid_, SIGKILL);
            Wait();
        }
    }
    pid_t pid() const { return pid_; }

    // Waits for it (at most a minute; then it and its group are killed) and returns its raw
    // wait status.
    int Wait() {
        int status = 0;
        for (int i = 0; i < 6000 && !waited_; ++i) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                waited_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!waited_) {
            kill(-pid_, SIGKILL);
            waitpid(pid_, &status, 0);
            waited_ = true;
            ADD_FAILURE() << "orbhost did not end";
        }
        return status;
    }
    std::string Out() const { return Slurp(folder_ / "program.out"); }
    std::string Err() const { return Slurp(folder_ / "program.err"); }

private:
    fs::path folder_;
    pid_t pid_ = -1;
    bool waited_ = false;
};

// Waits (up to 30 s) until `ready` holds, checking every millisecond.
template <class Ready> bool WaitFor(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until) {
        if (ready()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

class StoppedRunTest : public ManyFilesTest {
protected:
    static constexpr int kFiles = 6;
    void SetUp() override {
        ManyFilesTest::SetUp();
        grid_ = GridObj(400);
        for (int i = 0; i < kFiles; ++i) Put("in/g" + std::to_string(i) + ".obj", grid_);
        const Outcome one = Orbhost(
            {"run", "RoundUVValue", "--points", "all", "--resolution", "64", "--mesh", "in/g0.obj", "-o", "whole.obj"});
        ASSERT_EQ(one.status, 0) << one.err;
        whole_ = Get("whole.obj");
        fs::rename(Path("whole.obj"), folder_ / ".." / (folder_.filename().string() + "-whole.obj"));
    }
    void TearDown() override {
        fs::remove(folder_ / ".." / (folder_.filename().string() + "-whole.obj"));
        ManyFilesTest::TearDown();
    }
    std::vector<std::string> Run(const std::vector<std::string> &more, const char *jobs = "2") const {
        std::vector<std::string> args = {"run", "RoundUVValue", "--points", "all", "--resolution",
                                         "64",  "--mesh",       "in",       "-j",  jobs};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::string grid_, whole_; // an input, and what a run alone writes for it
};

// A stop of the parent reaches the children that run, starts no other, leaves every output
// whole or absent, tells each file's fate exactly (also in the document), and ends the parent
// by the signal. Under nohup an ignored SIGHUP stays ignored: the run goes on to its end.
TEST_F(StoppedRunTest, StopReachesEveryChildAndEveryFileIsReported) {
    struct Case {
        int signal;
        bool inPlace, ignoreHangup;
    } cases[] = {{SIGTERM, false, false}, {SIGTERM, true, false}, {SIGINT, false, false}, {SIGHUP, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.inPlace ? " --in-place" : " --output-dir") +
                     (c.ignoreHangup ? " (SIGHUP ignored)" : ""));
        fs::remove_all(Path("out"));
        for (int i = 0; i < kFiles; ++i) Put("in/g" + std::to_string(i) + ".obj", grid_);
        const fs::path written = folder_ / (c.inPlace ? "in" : "out");
        Started run(folder_,
                    Run(c.inPlace ? std::vector<std::string>{"--in-place", "--json"}
                                  : std::vector<std::string>{"--output-dir", "out", "--json"}),
                    c.ignoreHangup);
        // The signal lands while a child writes: its temporary file is there.
        ASSERT_TRUE(WaitFor([&] { return HoldsTemporary(written); }));
        kill(run.pid(), c.signal);
        const int status = run.Wait();
        // Nothing of the run goes on after the parent: no process, no write.
        EXPECT_EQ(LiveInGroup(run.pid()), std::vector<pid_t>{});
        const auto atExit = Snapshot(written);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        EXPECT_EQ(Snapshot(written), atExit);
        EXPECT_FALSE(HoldsTemporary(written));

        const std::string err = run.Err();
        if (c.ignoreHangup) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << err;
        } else {
            ASSERT_TRUE(WIFSIGNALED(status)) << status << "\n" << err;
            EXPECT_EQ(WTERMSIG(status), c.signal);
            EXPECT_NE(err.find(std::string("files, stopped by ") + (c.signal == SIGTERM ? "SIGTERM" : "SIGINT") +
                               " (exit status " + std::to_string(128 + c.signal) + ")"),
                      std::string::npos)
                << err;
        }
        const std::string out = run.Out();
        EXPECT_TRUE(testfiles::MatchesSchema(out, folder_));
        const Json doc = Json::parse(out);
        EXPECT_EQ(doc["status"], c.ignoreHangup ? 0 : 128 + c.signal);
        ASSERT_EQ(doc["files"].size(), size_t(kFiles));
        int stopped = 0, cutShort = 0; // cut short: its child was running when the stop came
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "g" + std::to_string(i) + ".obj";
            const Json &f = doc["files"][i];
            EXPECT_EQ(f["input"], "in/" + name);
            const std::smatch line = TableLine(err, "in/" + name);
            ASSERT_FALSE(line.empty()) << err;
            EXPECT_EQ(std::stoi(line[1]), f["status"].get<int>());
            EXPECT_EQ(line[2].str(), f["statusWord"].get<std::string>());
            // Whole or absent (in place: the input as it was, or the whole output), and the
            // table and the document say which.
            const std::string now = c.inPlace                    ? Get("in/" + name)
                                    : fs::exists(written / name) ? Get("out/" + name)
                                                                 : "";
            const bool changed = now == whole_;
            EXPECT_TRUE(changed || now == (c.inPlace ? grid_ : "")) << name << ": " << now.size() << " bytes";
            EXPECT_EQ(line[4].str(), changed ? (c.inPlace ? "in/" : "out/") + name : "-") << name;
            EXPECT_EQ(f["written"].size(), changed ? 1u : 0u) << name;
            if (f["statusWord"] == "stopped") {
                ++stopped;
                EXPECT_EQ(f["code"], "stopped");
                EXPECT_EQ(f["status"], 128 + c.signal);
                ASSERT_TRUE(f["error"].is_string());
                cutShort += f["error"].get<std::string>().rfind("stopped by ", 0) == 0;
            } else {
                EXPECT_EQ(f["statusWord"], "kept") << f.dump();
                EXPECT_TRUE(changed) << name;
            }
        }
        EXPECT_EQ(stopped > 0, !c.ignoreHangup);
        EXPECT_EQ(cutShort > 0, !c.ignoreHangup); // the stop reached the children that ran
    }
}

// A parent killed outright takes its children with it: each ends at once (removing its
// temporary file), and nothing is written after.
TEST_F(StoppedRunTest, ChildrenDoNotOutliveAParentKilledOutright) {
    Started run(folder_, Run({"--output-dir", "out"}));
    ASSERT_TRUE(WaitFor([&] { return HoldsTemporary(folder_ / "out"); }));
    kill(run.pid(), SIGKILL);
    const int status = run.Wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The outputs there when the parent died, not counting the temporary files in flight.
    auto outputs = [&] {
        auto files = Snapshot(folder_ / "out");
        std::erase_if(files, [](const auto &entry) { return fs::path(entry.first).extension() == ".tmp"; });
        return files;
    };
    const auto atDeath = outputs();
    EXPECT_TRUE(WaitFor([&] { return LiveInGroup(run.pid()).empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(outputs(), atDeath);
    EXPECT_FALSE(HoldsTemporary(folder_ / "out"));
    for (const auto &[name, stamp] : atDeath) EXPECT_EQ(Get("out/" + name), whole_) << name;
}

// A child that a signal ends (here killed from outside) is a fault of its file; the others
// run on.
TEST_F(StoppedRunTest, ChildEndedByASignalIsAFault) {
    Started run(folder_, Run({"--output-dir", "out"}, "1"));
    std::vector<pid_t> children;
    ASSERT_TRUE(WaitFor([&] { return !(children = ChildrenOf(run.pid())).empty(); }));
    kill(children[0], SIGKILL);
    const int status = run.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = run.Err();
    const std::smatch first = TableLine(err, "in/g0.obj");
    ASSERT_FALSE(first.empty()) << err;
    EXPECT_EQ(first[1].str() + " " + first[2].str(), "1 fault");
    EXPECT_NE(err.find("in/g0.obj: ended by SIGKILL without a result"), std::string::npos) << err;
    for (int i = 1; i < kFiles; ++i) {
        const std::smatch line = TableLine(err, "in/g" + std::to_string(i) + ".obj");
        ASSERT_FALSE(line.empty()) << err;
        EXPECT_EQ(line[1].str(), "0");
    }
    EXPECT_FALSE(fs::exists(Path("out/g0.obj")));
    EXPECT_FALSE(HoldsTemporary(folder_ / "out"));
}

// --- Starting the children -------------------------------------------------------------------

// A start that fails is tried again; one that fails every try leaves its file not run (4, a
// failure of the runner, not of the module), and the other files run.
TEST_F(ManyFilesTest, FailedStartsAreTriedAgainThenNotRun) {
    Put("a.obj", kTriangle);
    Put("b.obj", kQuad);
    const std::vector<std::string> args = {"run",    "UV_GetLength", "--points", "all", "--mesh", "a.obj",
                                           "--mesh", "b.obj",        "-j",       "1",   "--json"};
    struct Case {
        int failedStarts;
        int status;
        const char *first;
    } cases[] = {{orbhost::kStartTries - 1, 0, "kept"}, {orbhost::kStartTries, 4, "not run"}};
    for (const Case &c : cases) {
        Started run(folder_, args, false, c.failedStarts);
        const int status = run.Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status) << run.Err();
        const std::string out = run.Out();
        EXPECT_TRUE(testfiles::MatchesSchema(out, folder_));
        const Json doc = Json::parse(out);
        EXPECT_EQ(doc["files"][0]["statusWord"], c.first);
        EXPECT_EQ(doc["files"][0]["code"], c.status == 4 ? Json("not-run") : Json());
        EXPECT_EQ(doc["files"][1]["statusWord"], "kept");
        const std::smatch line = TableLine(run.Err(), "a.obj");
        ASSERT_FALSE(line.empty()) << run.Err();
        EXPECT_EQ(line[2].str(), c.first);
        if (c.status == 4) {
            EXPECT_NE(run.Err().find("a.obj: not run: orbhost could not start itself again (refused by "
                                     "ORBHOST_TEST_FAILED_STARTS) (tried " +
                                     std::to_string(orbhost::kStartTries) + " times)\n"),
                      std::string::npos)
                << run.Err();
        }
    }
}

// Each child gets its one file, not the parent's inputs, and its own options where a "--"
// cannot reach them.
TEST(ManyFiles, ChildArgumentsHoldOneInput) {
    using Args = std::vector<std::string>;
    const std::string own = "--batch-parent=77";
    struct Case {
        Args parent;
        Args child;
    } cases[] = {
        {{"run", "UV_GetLength", "--mesh", "a.obj", "--mesh=b.obj", "--points", "all", "--mesh", "c"},
         {"run", "--batch-child", own, "--batch-file=-x.obj", "--batch-output=out/-x.obj", "UV_GetLength", "--points",
          "all"}},
        {{"run", "--mesh", "dir", "--points", "all", "-j", "2", "--", "UV_GetLength"},
         {"run", "--batch-child", own, "--batch-file=-x.obj", "--batch-output=out/-x.obj", "--points", "all", "-j", "2",
          "--", "UV_GetLength"}},
        {{"draw", "--mesh", "--mesh", "--output-dir", "pics"},
         {"draw", "--batch-child", own, "--batch-file=-x.obj", "--batch-output=out/-x.obj", "--output-dir", "pics"}},
    };
    for (const Case &c : cases) {
        const std::string subcommand = c.parent[0];
        EXPECT_EQ(orbhost::ChildArguments(c.parent, subcommand, "-x.obj", "out/-x.obj", 77), c.child)
            << ::testing::PrintToString(c.parent);
    }
    EXPECT_EQ(orbhost::ChildArguments({"tool", "--mesh", "a", "--mesh", "b"}, "tool", "a", std::nullopt, 5),
              (Args{"tool", "--batch-child", "--batch-parent=5", "--batch-file=a"}));
    // Input files given as plain arguments are left out too; an option's value is not one.
    auto takesValue = [](const std::string &name) { return name == "--group" || name == "-j" || name == "--labels"; };
    EXPECT_EQ(orbhost::ChildArguments({"run", "UV_GetLength", "a.obj", "--group", "b.obj", "c.obj", "--accept", "d.obj",
                                       "-j", "2", "--", "-e.obj"},
                                      "run", "a.obj", std::nullopt, 5, takesValue),
              (Args{"run", "--batch-child", "--batch-parent=5", "--batch-file=a.obj", "UV_GetLength", "--group",
                    "b.obj", "--accept", "-j", "2", "--"}));
    EXPECT_EQ(orbhost::ChildArguments({"draw", "a.obj", "b.obj", "--labels", "all"}, "draw", "b.obj", std::nullopt, 5,
                                      takesValue),
              (Args{"draw", "--batch-child", "--batch-parent=5", "--batch-file=b.obj", "--labels", "all"}));
}

// The names of an input list: lines (a CR before the LF dropped) or NUL-ended, empty ones
// skipped, names kept as they are; a NUL inside a list of lines is refused with its line.
TEST(ManyFiles, InputListsSplitIntoNames) {
    using Names = std::vector<std::string>;
    struct Case {
        std::string text;
        bool nul;
        Names names;
        std::string error;
    } cases[] = {
        {"a.lwo\nb c.obj\r\n\n\r\n*.lwo\n", false, {"a.lwo", "b c.obj", "*.lwo"}, ""},
        {"last-without-end.obj", false, {"last-without-end.obj"}, ""},
        {std::string("a\nb\0c\n", 6), false, {"a"}, "line 2: holds a NUL byte"},
        {std::string("a\nb\0\0c\r\0", 8), true, {"a\nb", "c\r"}, ""},
        {"", true, {}, ""},
    };
    for (const Case &c : cases) {
        Names names;
        const auto error = orbhost::SplitInputList(c.text, c.nul, names);
        EXPECT_EQ(names, c.names) << c.text;
        EXPECT_EQ(error.value_or("").substr(0, c.error.size()), c.error) << c.text;
        EXPECT_EQ(error.has_value(), !c.error.empty()) << c.text;
    }
}

// --mesh-list and --mesh-list0 (and - for standard input) run the files they name; a list that
// cannot be read, or holds a bad line, is refused before anything runs.
TEST_F(ManyFilesTest, InputListsRunTheirFiles) {
    Put("a.obj", kTriangle);
    Put("sub/b [1].obj", kQuad);
    Put("-c.obj", kTriangle);
    Put("list.txt", "a.obj\r\n\nsub/b [1].obj\n");
    Put("list0.txt", std::string("-c.obj\0", 7));
    const std::vector<std::string> run = {"run", "UV_XSymmetrize", "--points", "all"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = run;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    const Outcome o = Orbhost(with({"--mesh-list", "list.txt", "--mesh-list0=list0.txt", "--output-dir", "out"}));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Names(folder_ / "out"), (std::vector<std::string>{"-c.obj", "a.obj", "b [1].obj"}));
    const Outcome piped = testfiles::RunProgram(
        "/bin/sh",
        {"-c", std::string("'") + ORB_HOST_PATH +
                   "' run UV_XSymmetrize --points all --mesh-list - --output-dir piped < list.txt"},
        folder_.string(), folder_.string(), 120);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(Names(folder_ / "piped"), (std::vector<std::string>{"a.obj", "b [1].obj"}));

    Put("bad.txt", std::string("a.obj\nb\0.obj\n", 14));
    for (const auto &[args, text] :
         {std::pair{with({"--mesh-list", "missing.txt", "--output-dir", "x"}),
                    "--mesh-list missing.txt: cannot be read"},
          std::pair{with({"--mesh-list", "bad.txt", "--output-dir", "x"}), "--mesh-list bad.txt: line 2:"}}) {
        const Outcome refused = Orbhost(args);
        EXPECT_EQ(refused.status, 2);
        EXPECT_NE(refused.err.find(text), std::string::npos) << refused.err;
    }
    EXPECT_FALSE(fs::exists(folder_ / "x"));
}

// -j's default: the smallest of the affinity mask's CPUs, the cgroup quota (rounded up) and
// Slurm's CPUs per task; the cores when none tells, and never 0.
TEST(ManyFiles, DefaultJobsAreTheUsableCpus) {
    using std::nullopt;
    using Text = std::optional<std::string>;
    struct Case {
        unsigned affinity;
        Text cpuMax, slurm;
        unsigned cores, jobs;
    } cases[] = {
        {8, nullopt, nullopt, 16, 8},
        {0, nullopt, nullopt, 16, 16},
        {8, "max 100000", nullopt, 16, 8},
        {8, "150000 100000", nullopt, 16, 2},
        {8, "50000 100000", nullopt, 16, 1},
        {8, "400000 100000", "3", 16, 3},
        {2, "400000 100000", "3", 16, 2},
        {8, nullopt, "0", 16, 8},
        {8, "junk", "x", 16, 8},
        {0, nullopt, nullopt, 0, 1},
        {0, "300000 100000", nullopt, 16, 3},
    };
    for (const Case &c : cases)
        EXPECT_EQ(orbhost::UsableCpus(c.affinity, c.cpuMax, c.slurm, c.cores), c.jobs)
            << c.affinity << " " << c.cpuMax.value_or("-") << " " << c.slurm.value_or("-");
}

// Four shards of a folder of ten files run every file exactly once between them; a shard with
// no file is not an error, and a part that is not K/N with K below N is refused.
TEST_F(ManyFilesTest, ShardsRunEveryFileOnce) {
    std::vector<std::string> all;
    for (int i = 0; i < 10; ++i) {
        all.push_back("f" + std::to_string(i) + ".obj");
        Put("in/" + all.back(), i % 2 ? kQuad : kTriangle);
    }
    std::vector<std::string> ran;
    for (int k = 0; k < 4; ++k) {
        const std::string out = "out" + std::to_string(k);
        const Outcome o = Orbhost({"run", "UV_XSymmetrize", "in", "--points", "all", "--output-dir", out, "-j", "2",
                                   "--shard", std::to_string(k) + "/4"});
        EXPECT_EQ(o.status, 0) << o.err;
        const std::vector<std::string> names = Names(folder_ / out);
        EXPECT_EQ(names.size(), k < 2 ? 3u : 2u) << k;
        ran.insert(ran.end(), names.begin(), names.end());
    }
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, all);

    const Outcome empty = Orbhost({"run", "UV_XSymmetrize", "in/f1.obj", "in/f2.obj", "--points", "all", "--output-dir",
                                   "none", "--shard", "3/4"});
    EXPECT_EQ(empty.status, 0) << empty.err;
    EXPECT_NE(empty.err.find("--shard 3/4: no file in this part (2 inputs)"), std::string::npos) << empty.err;
    EXPECT_FALSE(fs::exists(folder_ / "none"));
    for (const char *bad : {"4/4", "1/0", "-1/4", "1", "a/4", "1/4x", "/4", "1/"}) {
        const Outcome refused = Orbhost({"run", "UV_XSymmetrize", "in", "--points", "all", "--shard", bad});
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_NE(refused.err.find("--shard: expected K/N"), std::string::npos) << bad << refused.err;
    }
}

// Files named after the server, as a shell's glob gives them, run each, beside --mesh; a name
// beginning with "-" after "--".
TEST_F(ManyFilesTest, InputFilesAsPlainArguments) {
    Put("a.obj", kTriangle);
    Put("b.obj", kQuad);
    Put("-c.obj", kTriangle);
    const Outcome o = Orbhost(
        {"run", "UV_XSymmetrize", "a.obj", "--points", "all", "b.obj", "--output-dir", "out", "--mesh=-c.obj"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Names(folder_ / "out"), (std::vector<std::string>{"-c.obj", "a.obj", "b.obj"}));
    const Outcome dash = Orbhost(
        {"run", "--points", "all", "--output-dir", "out2", "--", "UV_XSymmetrize", "a.obj", "-c.obj"});
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(Names(folder_ / "out2"), (std::vector<std::string>{"-c.obj", "a.obj"}));
    const Outcome none = Orbhost({"run", "UV_XSymmetrize", "--points", "all"});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("no input file"), std::string::npos) << none.err;
}

// A "--" before the server, and a file name that begins with "-", run as with one file.
TEST_F(ManyFilesTest, EndOfOptionsAndNamesThatLookLikeOptions) {
    Put("a.obj", kTriangle);
    Put("-b.obj", kQuad);
    const Outcome o = Orbhost(
        {"run", "--points", "all", "--mesh", "a.obj", "--mesh=-b.obj", "--output-dir", "out", "--", "UV_XSymmetrize"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Names(folder_ / "out"), (std::vector<std::string>{"-b.obj", "a.obj"}));
    ASSERT_EQ(Orbhost({"run", "UV_XSymmetrize", "--points", "all", "--mesh=-b.obj", "-o", "alone.obj"}).status, 0);
    EXPECT_EQ(Get("out/-b.obj"), Get("alone.obj"));
}

// Names that are not UTF-8 (Latin-1 here) print in their printable form once, with many files
// as with one: the file's name, its map's name, notes and errors the children pass on.
TEST_F(ManyFilesTest, TextsThatAreNotUtf8PrintOnce) {
    using namespace lwo2test;
    auto mesh = [](const std::string &map) {
        return File()
            .Chunk("LAYR", Layer(0, ""))
            .Chunk("PNTS", Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}))
            .Chunk("VMAP", UVMap(map, {{0, 0, 0.21f, 0.1f}, {1, 0, 0.63f, 0.1f}, {2, 0, 0.4f, 0.9f}}, false))
            .Chunk("POLS", Polygons("FACE", {{0, 1, 2}}))
            .Form();
    };
    auto put = [&](const std::string &name, const Bytes &bytes) {
        std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    };
    put("x\xE4.lwo", mesh("Textur\xE4"));
    put("y\xE4.lwo", mesh("Other\xF6"));
    const std::vector<std::string> run = {"run", "RoundUVValue", "--points",   "all",   "--resolution",
                                          "64",  "--map",        "Textur\xE4", "--json"};
    auto with = [&](std::vector<std::string> inputs) {
        std::vector<std::string> args = run;
        for (const std::string &input : inputs) args.insert(args.end(), {"--mesh", input});
        return Orbhost(args);
    };
    const Outcome many = with({"x\xE4.lwo", "y\xE4.lwo"});
    EXPECT_EQ(many.status, 2) << many.err;
    EXPECT_TRUE(testfiles::MatchesSchema(many.out, folder_));
    const Json doc = Json::parse(many.out);
    ASSERT_EQ(doc["files"].size(), 2u);
    const std::string mark = "\xEF\xBF\xBD"; // U+FFFD, before the two digits of a byte
    EXPECT_EQ(doc["files"][0]["input"], "x" + mark + "E4.lwo");
    EXPECT_EQ(doc["files"][0]["changed"][0]["map"], "Textur" + mark + "E4");
    EXPECT_NE(doc["files"][1]["error"].get<std::string>().find("(it has: Other" + mark + "F6)"), std::string::npos)
        << doc["files"][1].dump();
    for (int i = 0; i < 2; ++i) {
        const Outcome alone = with({i == 0 ? "x\xE4.lwo" : "y\xE4.lwo"});
        EXPECT_EQ(Json::parse(alone.out)["files"][0], doc["files"][i]) << alone.out;
    }
}

// The printable form decodes back to the bytes it was printed from, whatever they were.
TEST(ManyFiles, PrintableTextsDecodeToTheirBytes) {
    const std::string texts[] = {"plain",
                                 "Textur\xE4",
                                 "\xEF\xBF\xBD",
                                 "\xEF\xBF\xBD"
                                 "41",
                                 "\xEF\xBF",
                                 "\xFF\xFE\x80",
                                 "caf\xC3\xA9 \xE4\xBD\xA0",
                                 "\xF0\x9F\x98\x80\xF0",
                                 std::string(1, '\0') + "\xE4"};
    for (const std::string &text : texts) {
        const std::string printed = hostsim::PrintableText(text);
        EXPECT_EQ(orbhost::BytesOfPrintable(printed), text) << ::testing::PrintToString(text);
        EXPECT_EQ(orbhost::BytesOfPrintable(Json::parse(hostsim::Dump(Json{{"k", {text}}}))), (Json{{"k", {text}}}));
    }
}

// The command line a Windows child gets: what the C runtime reads back, and its length as
// Windows counts it.
TEST(ManyFiles, WindowsCommandLine) {
    EXPECT_EQ(orbhost::CommandLineOf(
                  {"C:\\orb\\orbhost.exe", "run", "--batch-file=in put\\a.obj", "", "say \"hi\"", "end\\", "tail\\\\"}),
              "C:\\orb\\orbhost.exe run \"--batch-file=in put\\a.obj\" \"\" \"say \\\"hi\\\"\" end\\ tail\\\\");
    EXPECT_EQ(orbhost::CommandLineOf({"a b\\"}), "\"a b\\\\\"");
    EXPECT_EQ(orbhost::Utf16Length("a\xC3\xA4\xE4\xBD\xA0\xF0\x9F\x98\x80"), 5u); // a, ä, 你, and a pair
}

TEST(ManyFiles, WorstStatusOrder) {
    struct Case {
        std::vector<int> statuses;
        int worst;
    } cases[] = {{{}, 0},     {{0, 0}, 0}, {{0, 3}, 3},    {{3, 2, 0}, 2}, {{2, 1, 3}, 1},  {{1, 2}, 1},
                 {{0, 5}, 5}, {{5, 3}, 3}, {{2, 4, 3}, 4}, {{4, 1}, 1},    {{1, 143}, 143}, {{130, 4}, 130}};
    for (const Case &c : cases)
        EXPECT_EQ(orbhost::WorstStatus(c.statuses), c.worst) << ::testing::PrintToString(c.statuses);
}

// This tests the matching alone: "*.lwo" takes ".lwo" here, though a folder pattern leaves dot
// files out. A "[" without its "]" stands for itself, "[!ab]" takes a character other than those
// listed, and stars may match nothing.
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
