// A run's outputs as one plan: every refusal known before anything is written, so that a mesh
// output that is refused leaves no picture behind and the other way round.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "meshio/output_plan.h"
#include "temp_folder.h"

namespace {

// The three points, three texture coordinates and one face are also the exact text that writing
// the unedited mesh gives, so a test can compare the input with this string even after an in-place
// write.
const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n";

// Each test starts with in.obj on disk and `file` already read from it. The base set-up runs first
// because the input is put into its folder.
class OutputPlanTest : public testfiles::TempFolderTest {
protected:
    OutputPlanTest() : TempFolderTest("plan") {}
    void SetUp() override {
        TempFolderTest::SetUp();
        Put("in.obj", kTriangle);
        meshio::Problem problem;
        ASSERT_TRUE(meshio::ReadMeshFile(Path("in.obj"), file, problem)) << problem.Text();
    }
    // An existing file is truncated, and the temporary stream closes at the end of the statement,
    // so the bytes are on disk before the next step. Binary mode keeps the length exact.
    void Put(const std::string &name, const std::string &text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Get(const std::string &name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // With `makes` false the producer still puts bytes before it fails, so the plan has to drop an
    // output already begun. `makes` is captured by value because the producer runs after this call
    // has returned.
    static meshio::OutputProducer Picture(bool makes) {
        return [makes](meshio::ByteSink &sink, meshio::Problem &problem) {
            if (!makes) problem = {"", "", "no picture"};
            sink.Put("<svg/>");
            return makes;
        };
    }

    meshio::MeshFile file;
};

TEST_F(OutputPlanTest, NothingIsWrittenWhileAnyOutputIsRefused) {
    struct Case {
        const char *picture, *mesh;
        bool inPlace, write, makes;
        const char *refusal; // after the folder; empty: both written
    };
    const Case cases[] = {
        {"pic.svg", "out.txt", false, true, true, "out.txt: expected an output file named .lwo, .obj, .gltf or .glb"},
        {"in.obj", "out.obj", false, true, true, "in.obj: is the input file; a picture is never written over it"},
        {"pic.svg", "in.obj", false, true, true,
         "in.obj: is the input file; it is only overwritten in place when asked"},
        {"out.obj", "out.obj", false, true, true,
         "out.obj: is also the mesh output; a picture needs a file of its own"},
        // A run that keeps nothing still owns its output's name.
        {"out.obj", "out.obj", false, false, true,
         "out.obj: is also the mesh output; a picture needs a file of its own"},
        {"pic.svg", "out.obj", false, true, false, ": no picture"},
        {"pic.svg", "in.obj", true, true, true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + c.mesh);
        meshio::OutputPlan plan(file);
        plan.SetMesh({Path(c.mesh), c.inPlace, c.write});
        plan.SetPicture({Path(c.picture), Picture(c.makes)});
        meshio::Problem problem;
        const bool written = plan.Commit(problem);
        const std::string refusal = c.refusal;
        EXPECT_EQ(written, refusal.empty());
        // A refusal starting with ':' belongs to a problem without a path and is compared as it
        // stands; the others get the folder in front, so "in.obj: is the input file..." becomes
        // the full path of in.obj and the same words.
        const std::string told = refusal.empty() || refusal[0] == ':' ? refusal : Path(refusal);
        EXPECT_EQ(written ? "" : problem.Text(), told);
        EXPECT_EQ(plan.PictureWritten(), refusal.empty());
        EXPECT_EQ(plan.MeshWritten(), refusal.empty());
        // The one case that succeeds writes its mesh over in.obj, so the picture is the only new
        // name.
        const std::vector<std::string> left = refusal.empty() ? std::vector<std::string>{"in.obj", "pic.svg"}
                                                              : std::vector<std::string>{"in.obj"};
        EXPECT_EQ(Names(), left);
        EXPECT_EQ(Get("in.obj"), kTriangle);
        // Removing a file that is not there is no error, so refused cases pass through here too.
        std::filesystem::remove(Path("pic.svg"));
    }
}

// The one guard of the input holds for every output: an input rewritten after it was read
// (same size, other bytes) is refused by the write over it, and what was written before stays
// told.
TEST_F(OutputPlanTest, AnInputThatChangedStopsTheWriteOverIt) {
    meshio::OutputPlan plan(file);
    // `true` allows writing over the input, which leaves the changed bytes as the only ground for
    // refusal.
    plan.SetMesh({Path("in.obj"), true});
    plan.SetPicture({Path("pic.svg"), Picture(true)});
    meshio::Problem problem;
    // The check passes while the input is still as it was read, so the refusal below can only come
    // from the commit.
    ASSERT_TRUE(plan.Check(problem)) << problem.Text();
    std::string other = kTriangle;
    // '#' takes the place of 'v', so the size stays the same.
    other[0] = '#';
    const auto modified = std::filesystem::last_write_time(Path("in.obj"));
    Put("in.obj", other);
    // Put sets a new modification time, so the old one goes back afterwards; only comparing the
    // bytes can now tell the files apart.
    std::filesystem::last_write_time(Path("in.obj"), modified);
    EXPECT_FALSE(plan.Commit(problem));
    EXPECT_EQ(problem.Text(), Path("in.obj") + ": changed since it was read: its bytes differ, though its size and "
                                               "modification time are the same (another program is writing it?); "
                                               "nothing was written");
    // The picture is written before the mesh and stays when the mesh fails, so a false Commit
    // doesn't mean that no output was made.
    EXPECT_TRUE(plan.PictureWritten());
    EXPECT_FALSE(plan.MeshWritten());
    EXPECT_EQ(Get("in.obj"), other);
}

} // namespace
