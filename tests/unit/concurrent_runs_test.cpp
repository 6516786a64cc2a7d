// Two orbhost runs that write one file at once, as the program itself runs them: each round
// must keep both edits (the second run read the first's result) or refuse one run with a
// message naming the file; never may both say they wrote while one edit is gone.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "meshio/meshfile.h"
#include "orbhost_process.h"
#include "temp_folder.h"

#ifndef ORB_HOST_PATH
#define ORB_HOST_PATH "orbhost"
#endif

namespace {

namespace fs = std::filesystem;
using Outcome = testfiles::ProcessOutcome;

// Four points, each with a value of its own; the runs move point 0's or point 1's U.
constexpr const char *kQuad =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0.3 0.3\nvt 0.4 0.3\nvt 0.4 0.4\nvt 0.3 0.4\nf 1/1 2/2 3/3 4/4\n";
constexpr const char *kAnotherRun = "(another run wrote it?); nothing was written";

// One of the two runs of a round: the point it moves and the U it gives it.
struct Edit {
    const char *point, *percent;
    float u;
};
constexpr Edit kEdits[2] = {{"0", "10", 0.1f}, {"1", "90", 0.9f}};

class ConcurrentRunsTest : public testfiles::TempFolderTest {
protected:
    ConcurrentRunsTest() : TempFolderTest("meet") {}
    void SetUp() override {
        TempFolderTest::SetUp();
        fs::create_directories(folder_ / "logs");
    }

    void Put(const std::string &name, const std::string &text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Get(const std::string &name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Both runs of a round started at once, in the test's folder; how each ended.
    std::array<Outcome, 2> RunBoth(const std::vector<std::string> &output) const {
        std::array<testfiles::StartedProgram, 2> started;
        for (int i = 0; i < 2; ++i) started[size_t(i)] = Start(kEdits[i], output, i);
        return {testfiles::FinishProgram(started[0]), testfiles::FinishProgram(started[1])};
    }
    testfiles::StartedProgram Start(const Edit &edit, const std::vector<std::string> &output, int run) const {
        std::vector<std::string> args = {"run",      "UV_SetAlign", "--mesh", "in.obj", "--points",
                                         edit.point, "--mode",      "u",      "--u",    edit.percent};
        args.insert(args.end(), output.begin(), output.end());
        return testfiles::StartProgram(ORB_HOST_PATH, args, Path("logs"), folder_.string(), 60,
                                       "run" + std::to_string(run));
    }

    // Which of the two edits the file holds.
    std::array<bool, 2> EditsIn(const std::string &name) const {
        meshio::MeshFile file;
        meshio::Problem problem;
        EXPECT_TRUE(meshio::ReadMeshFile(Path(name), file, problem)) << problem.Text();
        std::array<bool, 2> held{};
        for (int i = 0; i < 2; ++i) {
            const auto uv = file.mesh.maps.empty() ? nullptr : file.mesh.maps[0].points.Find(uint32_t(i));
            held[size_t(i)] = uv && std::fabs(uv->u - kEdits[i].u) < 1e-6f;
        }
        return held;
    }

    // Nothing but the files the round made: no temporary file left by either run.
    void ExpectOnly(const std::vector<std::string> &names, int round) const {
        EXPECT_EQ(Names(), names) << "round " << round;
    }
};

// The outcome of a round whose runs both wrote `target`: one kept and one refused with its
// message, or (in place only) both kept, the second over the first's result. Returns whether a
// run was refused.
bool CheckRound(const std::array<Outcome, 2> &runs, const std::array<bool, 2> &held, const std::string &target,
                bool inPlace, int round) {
    const bool refused[2] = {runs[0].status == 2, runs[1].status == 2};
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(runs[size_t(i)].status == 0 || refused[i])
            << "round " << round << ", run " << i << ": status " << runs[size_t(i)].status << "\n"
            << runs[size_t(i)].err;
    EXPECT_FALSE(refused[0] && refused[1]) << "round " << round << ": both refused\n" << runs[0].err << runs[1].err;
    for (int i = 0; i < 2; ++i) {
        if (!refused[i]) {
            EXPECT_NE(runs[size_t(i)].err.find("written " + std::string(inPlace ? "in place" : "to " + target)),
                      std::string::npos)
                << runs[size_t(i)].err;
            continue;
        }
        // The refusal names the file (after the input's name, as the runner's lines name another
        // file) and what changed, and writes nothing.
        const std::string &err = runs[size_t(i)].err;
        const std::string named = inPlace ? target + ": " : "in.obj: " + target + ": ";
        EXPECT_EQ(err.rfind(named, 0), 0u) << "round " << round << ": " << err;
        EXPECT_NE(err.find(kAnotherRun), std::string::npos) << "round " << round << ": " << err;
        EXPECT_FALSE(held[size_t(i)]) << "round " << round << ": the refused run's edit is in the file";
        EXPECT_TRUE(held[size_t(1 - i)]) << "round " << round << ": the kept run's edit is not in the file";
    }
    if (!refused[0] && !refused[1]) {
        if (inPlace) {
            EXPECT_TRUE(held[0] && held[1]) << "round " << round << ": both runs wrote in place and an edit is lost";
        } else {
            // Runs one after the other onto one -o target: the later one's file, whole.
            EXPECT_NE(held[0], held[1]) << "round " << round;
        }
    }
    return refused[0] || refused[1];
}

TEST_F(ConcurrentRunsTest, TwoRunsInPlaceKeepBothEditsOrRefuseOne) {
    int refusals = 0;
    const int rounds = 100;
    for (int round = 0; round < rounds; ++round) {
        Put("in.obj", kQuad);
        const auto runs = RunBoth({"--in-place"});
        refusals += CheckRound(runs, EditsIn("in.obj"), "in.obj", true, round);
        ExpectOnly({"in.obj", "logs"}, round);
        if (HasFailure()) break;
    }
    RecordProperty("refusals", refusals);
}

// Two -o runs onto one target that does not exist yet, and onto one that does: the target is
// one run's file, whole; a run that finds it made or replaced since it looked is refused.
TEST_F(ConcurrentRunsTest, TwoRunsOntoOneOutputWriteOneWholeOrRefuseOne) {
    Put("in.obj", kQuad);
    for (bool existing : {false, true})
        for (int round = 0; round < 25; ++round) {
            fs::remove(Path("out.obj"));
            if (existing) Put("out.obj", kQuad);
            const auto runs = RunBoth({"-o", "out.obj"});
            CheckRound(runs, EditsIn("out.obj"), "out.obj", false, round);
            EXPECT_EQ(Get("in.obj"), kQuad);
            ExpectOnly({"in.obj", "logs", "out.obj"}, round);
            if (HasFailure()) return;
        }
}

// Holds the lock another run would hold on a file while it replaces it; released when gone.
class HeldLock {
public:
    explicit HeldLock(const std::string &path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &whole) == 0;
    }
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    bool Held() const { return held_; }
    void Release() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
    bool held_ = false;
};

// The two runs made to meet for certain: the test holds the target's lock until both have
// their output in a temporary file, so both checked the target before either replaces it. The
// first to take the lock writes; the second finds the target replaced and is refused.
TEST_F(ConcurrentRunsTest, RunsThatWaitForTheLockSeeTheFirstRunsFile) {
    for (bool inPlace : {true, false}) {
        Put("in.obj", kQuad);
        fs::remove(Path("out.obj"));
        if (!inPlace) Put("out.obj", kQuad);
        const std::string target = inPlace ? "in.obj" : "out.obj";
        HeldLock lock(Path(target));
        ASSERT_TRUE(lock.Held()) << std::strerror(errno);
        const std::vector<std::string> output = inPlace ? std::vector<std::string>{"--in-place"}
                                                        : std::vector<std::string>{"-o", "out.obj"};
        std::array<testfiles::StartedProgram, 2> started = {Start(kEdits[0], output, 0), Start(kEdits[1], output, 1)};
        auto temporaries = [&] {
            size_t n = 0;
            for (const std::string &name : Names())
                n += name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
            return n;
        };
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        auto running = [&] {
            for (const auto &s : started) {
                siginfo_t info{};
                if (waitid(P_PID, id_t(s.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0)
                    return false;
            }
            return true;
        };
        while (temporaries() < 2 && running() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(temporaries(), 2u);
        std::this_thread::sleep_for(std::chrono::milliseconds(100)); // both wait for the lock by now
        lock.Release();
        const std::array<Outcome, 2> runs = {testfiles::FinishProgram(started[0]),
                                             testfiles::FinishProgram(started[1])};
        EXPECT_TRUE(CheckRound(runs, EditsIn(target), target, inPlace, 0)) << (inPlace ? "in place" : "-o");
        ExpectOnly(inPlace ? std::vector<std::string>{"in.obj", "logs"}
                           : std::vector<std::string>{"in.obj", "logs", "out.obj"},
                   0);
    }
}

} // namespace
