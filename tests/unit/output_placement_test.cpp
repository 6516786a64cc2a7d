// What a write does with a target it is not refused: new bytes put in place, a target that
// holds the same bytes already left untouched (its modification time too), and an existing
// target left as it is when asked (no-clobber), also one made by another run meanwhile.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "meshio/file_output.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using meshio::Placement;

class OutputPlacementTest : public testfiles::TempFolderTest {
protected:
    OutputPlacementTest() : TempFolderTest("placement") {}
    void Put(const std::string &name, const std::string &text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Get(const std::string &name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

TEST_F(OutputPlacementTest, EachWayAWriteEnds) {
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    const struct {
        const char *what;
        const char *existing; // null: no target
        bool keepExisting;
        // Another run makes the target: 1 while this one's is written, 2 after every check,
        // just before the rename.
        int theirs;
        Placement placed;
        const char *after;
    } cases[] = {
        {"new target", nullptr, false, 0, Placement::kWritten, "mine"},
        {"other bytes", "older", false, 0, Placement::kWritten, "mine"},
        {"the same bytes", "mine", false, 0, Placement::kUnchanged, "mine"},
        // Only the size differs, or only a byte: both are rewritten.
        {"a longer file", "mine!", false, 0, Placement::kWritten, "mine"},
        {"one byte differs", "mind", false, 0, Placement::kWritten, "mine"},
        {"no-clobber, new target", nullptr, true, 0, Placement::kWritten, "mine"},
        {"no-clobber, existing", "older", true, 0, Placement::kLeft, "older"},
        {"no-clobber, made while written", nullptr, true, 1, Placement::kLeft, "theirs"},
        {"no-clobber, made before the rename", nullptr, true, 2, Placement::kLeft, "theirs"},
    };
    for (const auto &c : cases) {
        fs::remove(Path("out.obj"));
        fs::file_time_type before{};
        ino_t inode = 0;
        if (c.existing) {
            Put("out.obj", c.existing);
            fs::last_write_time(Path("out.obj"), old);
            before = fs::last_write_time(Path("out.obj"));
            struct stat s {};
            ASSERT_EQ(stat(Path("out.obj").c_str(), &s), 0);
            inode = s.st_ino;
        }
        meshio::OutputGuard guard;
        guard.keepExisting = c.keepExisting;
        if (c.theirs == 2)
            guard.lastCheck = [&](meshio::Problem &) {
                Put("out.obj", "theirs");
                return true;
            };
        meshio::Problem problem;
        Placement placed = Placement::kWritten;
        const meshio::OutputProducer produce = [&](meshio::ByteSink &sink, meshio::Problem &) {
            if (c.theirs == 1) Put("out.obj", "theirs");
            sink.Put("mine");
            return true;
        };
        ASSERT_TRUE(meshio::WriteOutput(Path("out.obj"), produce, guard, problem, &placed))
            << c.what << ": " << problem.Text();
        EXPECT_EQ(placed, c.placed) << c.what;
        EXPECT_EQ(Get("out.obj"), c.after) << c.what;
        EXPECT_EQ(Names(), std::vector<std::string>{"out.obj"}) << c.what << ": no temporary file is left";
        if (c.existing && placed != Placement::kWritten) {
            struct stat s {};
            ASSERT_EQ(stat(Path("out.obj").c_str(), &s), 0);
            EXPECT_EQ(s.st_ino, inode) << c.what << ": not renamed over";
            EXPECT_EQ(fs::last_write_time(Path("out.obj")), before) << c.what << ": its time kept";
        }
    }
}

// No-clobber leaves what exists, of any kind and mode, but still never takes the input.
TEST_F(OutputPlacementTest, NoClobberStillGuardsTheInput) {
    Put("in.obj", "input");
    Put("locked.obj", "read-only");
    fs::permissions(Path("locked.obj"), fs::perms::owner_read);
    meshio::OutputGuard guard;
    guard.keepExisting = true;
    struct stat s {};
    ASSERT_EQ(stat(Path("in.obj").c_str(), &s), 0);
    meshio::FileState state;
    ASSERT_EQ(meshio::StateOfPath(Path("in.obj"), state), 0);
    guard.inputs.push_back({Path("in.obj"), state.stamp, false});
    meshio::Problem problem;
    Placement placed = Placement::kWritten;
    EXPECT_TRUE(meshio::WriteOutput(Path("locked.obj"),
                                    meshio::OutputProducer([](meshio::ByteSink &sink, meshio::Problem &) {
                                        sink.Put("mine");
                                        return true;
                                    }),
                                    guard, problem, &placed))
        << problem.Text();
    EXPECT_EQ(placed, Placement::kLeft);
    EXPECT_EQ(Get("locked.obj"), "read-only");
    EXPECT_FALSE(meshio::CheckOutput(Path("in.obj"), guard, problem));
    EXPECT_NE(problem.Text().find("is the input file"), std::string::npos) << problem.Text();
}

} // namespace
