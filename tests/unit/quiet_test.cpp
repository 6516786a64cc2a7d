// -q through orbhost as a program: only a line per file that failed, and the document with
// --json; the exit status and the files written as without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "hostsim/json.h"
#include "orbhost_process.h"
#include "temp_folder.h"

#ifndef ORB_HOST_PATH
#define ORB_HOST_PATH "orbhost"
#endif

namespace {

namespace fs = std::filesystem;

// Each corner has its own vt and none lies on the grid the cases round to (0.2 * 64 is 12.8), so
// RoundUVValue has values to move.
constexpr const char *kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.2 0.1\nvt 0.6 0.1\nvt 0.4 0.9\nf 1/1 2/2 3/3\n";

class QuietTest : public testfiles::TempFolderTest {
protected:
    QuietTest() : TempFolderTest("quiet") {}
    // Creates the parent folders first, since a stream can't open "in/a.obj" without "in". Binary
    // mode keeps the line ends as given. The stream is a temporary, so the file is flushed and
    // closed when the statement ends, before any program reads it.
    void Put(const std::string &name, const std::string &text) const {
        fs::create_directories(fs::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary) << text;
    }
};

TEST_F(QuietTest, OnlyErrorsAndTheDocument) {
    Put("in/a.obj", kTriangle);
    Put("in/b.obj", kTriangle);
    Put("in/broken.obj", "v 0 0 0\nf 1 oops\n");
    const std::string broken = "in/broken.obj: line 2: expected a point index (a non-zero integer), found \"oops\"\n";
    const std::vector<std::string> round = {"run", "RoundUVValue", "--points", "all", "--resolution", "64", "-q"};
    // `document` tells what standard output must hold: text that parses as JSON, or nothing at
    // all. `err` is the whole of standard error, so one extra line fails the case.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
        bool document;
    } cases[] = {
        // A measure's value is not shown either; the document holds it.
        {{"run", "UV_GetLength", "--points", "all", "in/a.obj", "-q"}, 0, "", false},
        {{"run", "UV_GetLength", "--points", "all", "in/a.obj", "-q", "--json"}, 0, "", true},
        // No change is no error.
        {{"run", "UV_XSymmetrize", "--points", "0", "in/a.obj", "-q"}, 3, "", false},
        {{"run", "UV_GetLength", "--points", "all", "in/broken.obj", "--quiet"}, 2, broken, false},
        {{"run", "RoundUVValue", "--points", "all", "--resolution", "64", "-q", "in", "--output-dir", "out"},
         2,
         broken,
         false},
        {{"run", "RoundUVValue", "--points", "all", "--resolution", "64", "-q", "in", "--output-dir", "out", "--json"},
         2,
         broken,
         true},
        // A refusal before anything runs is an error too.
        {{"run", "RoundUVValue", "-q", "in", "-o", "one.obj"},
         2,
         "orbhost: -o: names one output, and there are 3 input files; give --output-dir DIR (or --in-place)\n",
         false},
    };
    for (const auto &c : cases) {
        // Two cases write to the same folder. Without this, the second could pass on files the
        // first had left.
        fs::remove_all(Path("out"));
        const testfiles::ProcessOutcome o = testfiles::RunProgram(ORB_HOST_PATH, c.args, folder_.string(),
                                                                  folder_.string(), 120);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(o.err, c.err);
        if (c.document) {
            EXPECT_NO_THROW(hostsim::Json::parse(o.out)) << o.out;
        } else {
            EXPECT_EQ(o.out, "");
        }
        // These runs end with status 2 because of broken.obj, yet the two good files beside it
        // must still be written.
        if (std::find(c.args.begin(), c.args.end(), "--output-dir") != c.args.end()) {
            EXPECT_TRUE(fs::exists(Path("out/a.obj")) && fs::exists(Path("out/b.obj"))) << "written as without -q";
        }
    }
}

} // namespace
