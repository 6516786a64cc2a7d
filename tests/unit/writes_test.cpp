// Outputs as a build system and a version control see them, through orbhost as a program: an
// output that would get the bytes it holds is not rewritten, and -n leaves an output that
// exists, also one another process makes at the same time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "hostsim/json.h"
#include "orbhost_process.h"
#include "schema_check.h"
#include "orbhost_folder.h"

namespace {

namespace fs = std::filesystem;
using Outcome = testfiles::ProcessOutcome;

constexpr const char *kTriangle = testfiles::kTriangleObj;
constexpr const char *kQuad = testfiles::kQuadObj;

class WritesTest : public testfiles::OrbhostFolderTest {
protected:
    WritesTest() : OrbhostFolderTest("writes") {}

    // Sets an old modification time and returns it.
    fs::file_time_type MakeOld(const std::string &name) const {
        fs::last_write_time(Path(name), fs::file_time_type::clock::now() - std::chrono::hours(48));
        return fs::last_write_time(Path(name));
    }
};

const std::vector<std::string> kRound = {"run", "RoundUVValue", "--points", "all", "--resolution", "64"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string> &more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST_F(WritesTest, AnOutputThatHoldsTheBytesAlreadyIsNotRewritten) {
    Put("in/a.obj", kTriangle);
    Put("in/b.obj", kQuad);
    // In place over a folder, with a command that keeps the file as it is (a measure).
    const auto a = MakeOld("in/a.obj"), b = MakeOld("in/b.obj");
    Outcome o = Orbhost({"run", "UV_GetLength", "--points", "all", "in", "--in-place"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(fs::last_write_time(Path("in/a.obj")), a);
    EXPECT_EQ(fs::last_write_time(Path("in/b.obj")), b);
    EXPECT_NE(o.err.find("in/a.obj: UV_GetLength changed no value; not rewritten (the file already holds these "
                         "bytes)"),
              std::string::npos)
        << o.err;
    EXPECT_TRUE(std::regex_search(o.err, std::regex("in/b\\.obj +in/b\\.obj \\(unchanged\\)\n"))) << o.err;

    // -o onto the file a run before wrote: the same bytes, left; then other bytes, written.
    ASSERT_EQ(Orbhost(With(kRound, {"in/a.obj", "-o", "out.lwo"})).status, 0);
    const std::string first = Get("out.lwo");
    const auto written = MakeOld("out.lwo");
    o = Orbhost(With(kRound, {"in/a.obj", "-o", "out.lwo", "--json"}));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(fs::last_write_time(Path("out.lwo")), written);
    EXPECT_NE(o.err.find("; out.lwo already holds these bytes; not rewritten"), std::string::npos) << o.err;
    const hostsim::Json entry = hostsim::Json::parse(o.out).at("files").at(0).at("written").at(0);
    EXPECT_EQ(entry, hostsim::Json({{"kind", "mesh"}, {"path", "out.lwo"}, {"state", "unchanged"}}));
    Put("in/a.obj", kQuad);
    o = Orbhost(With(kRound, {"in/a.obj", "-o", "out.lwo"}));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("; written to out.lwo"), std::string::npos) << o.err;
    EXPECT_NE(Get("out.lwo"), first);
    EXPECT_NE(fs::last_write_time(Path("out.lwo")), written);
}

// Two separate workers whose inputs share a name write one output folder: with -n the first
// writes and the second is told it left that file; without it, the later one replaces it.
TEST_F(WritesTest, NoClobberLeavesWhatAnotherWorkerWrote) {
    Put("charA/body.obj", kTriangle);
    Put("charB/body.obj", kQuad);
    ASSERT_EQ(Orbhost(With(kRound, {"charA/body.obj", "-o", "a.obj"})).status, 0);
    ASSERT_EQ(Orbhost(With(kRound, {"charB/body.obj", "-o", "b.obj"})).status, 0);
    const std::string written = "; written to out/body.obj",
                      left = "; out/body.obj exists; left as it is (--no-clobber)";
    for (int round = 0; round < 4; ++round) {
        fs::remove_all(Path("out"));
        fs::create_directories(Path("out"));
        testfiles::StartedProgram started[2];
        for (int i = 0; i < 2; ++i)
            started[i] = testfiles::StartProgram(
                ORB_HOST_PATH,
                With(kRound, {i == 0 ? "charA/body.obj" : "charB/body.obj", "--output-dir", "out", "-n"}),
                folder_.string(), folder_.string(), 120, "worker" + std::to_string(i));
        Outcome o[2] = {testfiles::FinishProgram(started[0]), testfiles::FinishProgram(started[1])};
        int wrote = -1, leftBy = -1;
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(o[i].status, 0) << o[i].err;
            if (o[i].err.find(written) != std::string::npos) wrote = i;
            if (o[i].err.find(left) != std::string::npos) leftBy = i;
        }
        ASSERT_TRUE(wrote >= 0 && leftBy >= 0 && wrote != leftBy) << o[0].err << o[1].err;
        EXPECT_EQ(Get("out/body.obj"), Get(wrote == 0 ? "a.obj" : "b.obj")) << "round " << round;
        EXPECT_EQ(Names(folder_ / "out"), std::vector<std::string>{"body.obj"});
    }
    // Without -n, as before: one after the other, the later replaces the earlier.
    fs::remove_all(Path("out"));
    for (const char *input : {"charA/body.obj", "charB/body.obj"}) {
        const Outcome o = Orbhost(With(kRound, {input, "--output-dir", "out"}));
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_NE(o.err.find(written), std::string::npos) << o.err;
    }
    EXPECT_EQ(Get("out/body.obj"), Get("b.obj"));

    // Over several files: the one that exists is left and shown so, the others written; a
    // read-only output that is left is no refusal.
    Put("many/body.obj", kTriangle);
    Put("many/head.obj", kQuad);
    fs::permissions(Path("out/body.obj"), fs::perms::owner_read);
    const Outcome o = Orbhost(With(kRound, {"many", "--output-dir", "out", "-n", "--json"}));
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(std::regex_search(o.err, std::regex("many/body\\.obj +out/body\\.obj \\(exists, left\\)\n"))) << o.err;
    EXPECT_TRUE(std::regex_search(o.err, std::regex("many/head\\.obj +out/head\\.obj\n"))) << o.err;
    EXPECT_EQ(Get("out/body.obj"), Get("b.obj"));
    EXPECT_EQ(hostsim::Json::parse(o.out).at("files").at(0).at("written").at(0).at("state"), "exists");
    EXPECT_TRUE(testfiles::MatchesSchema(o.out, folder_));

    const Outcome inPlace = Orbhost(With(kRound, {"many/body.obj", "--in-place", "-n"}));
    EXPECT_EQ(inPlace.status, 2) << inPlace.err;
    EXPECT_NE(inPlace.err.find("excludes"), std::string::npos) << inPlace.err;
}

} // namespace
