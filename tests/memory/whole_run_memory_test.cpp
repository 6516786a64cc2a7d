// Peak heap bytes of a whole `orbhost run` (read, selection, the command, the output written
// to a new file of the same format, or converted to the other one) on a grid of quads of more
// than 10 MB, as OBJ and as LWO2, printed as a multiple of the input file's size.
//
// The goal is four times the file; the bounds below are what the run holds today, so that it
// cannot grow back. A run holds the file's bytes only while it reads them and, for an output
// over the source, again while it writes (read back then); in between, the mesh (its polygons
// in one flat list, surfaces as an index each), what the reader keeps to write over the source
// (for an OBJ its vt values, line offsets, corner starts and vt indices; for an LWO2 map chunk
// only where its entries are), one copy of the maps as read, the host's ID tables and the
// command's edit. The output goes into its file as it is made, never whole in memory. An LWO2
// file is about 1.6 times denser than the OBJ of the same mesh, so its multiples are larger.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "batch_peak.h"
#include "meshio/lwo2.h"
#include "meshio/obj.h"
#include "../unit/quad_grid.h"
#include "../unit/temp_folder.h"

namespace {

constexpr double kObjPeakPerFileByte = 3.2;       // measured 3.03
constexpr double kLwo2PeakPerFileByte = 3.6;      // measured 3.42
constexpr double kObjToLwo2PeakPerFileByte = 3.1; // measured 2.89
constexpr double kLwo2ToObjPeakPerFileByte = 3.0; // measured 2.81
constexpr double kPeakPerFileByteGoal = 4.0;

class WholeRunMemory : public testfiles::TempFolderTest {
protected:
    WholeRunMemory() : TempFolderTest("memory") {}

    // The peak of one run on the bytes written as `name`, as a multiple of their size; the
    // output is `out-NAME`, or `out.EXTENSION` for a conversion.
    double PeakRatio(const std::vector<uint8_t> &bytes, const std::string &name, const std::string &extension = "") {
        const std::string in = Path(name), out = Path(extension.empty() ? "out-" + name : "out." + extension);
        std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
        const allocs::BatchPeak run = allocs::PeakOfBatchRun(
            {"UV_SetAlign", "--mesh", in, "--points", "all", "-o", out});
        EXPECT_EQ(run.status, orbhost::kBatchKept) << run.said;
        const size_t peak = run.peak;
        const double ratio = double(peak) / double(bytes.size());
        std::printf("%s: %zu bytes, peak %zu bytes, %.2f x the file\n", name.c_str(), bytes.size(), peak, ratio);
        return ratio;
    }
};

// A conversion writes a new file (no source bytes to copy) in the other format.
TEST_F(WholeRunMemory, ConversionsPeakWithinABoundOfTheFile) {
    std::vector<uint8_t> obj, lwo;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::WriteObjFresh(testfiles::QuadGrid(400, 400), obj, problem)) << problem.Text();
    EXPECT_LE(PeakRatio(obj, "grid.obj", "lwo"), kObjToLwo2PeakPerFileByte);
    obj = {};
    ASSERT_TRUE(meshio::WriteLwo2Fresh(testfiles::QuadGrid(500, 500), lwo, problem)) << problem.Text();
    EXPECT_LE(PeakRatio(lwo, "grid.lwo", "obj"), kLwo2ToObjPeakPerFileByte);
}

// What a user runs on a grid of 2 x 10^5 quads, in both formats: each run's peak heap at most
// four times the file. Where a run still peaks above that (measured on an 18.0 MB OBJ and a
// 10.2 MB LWO2: draw 4.07 and 6.27, the tool on the LWO2 5.10), its figure is printed and the
// bound checked only with ORB_MEMORY_GOALS=1 in the environment; the other runs are held to it
// always.
TEST_F(WholeRunMemory, RunToolAndDrawPeakWithinFourTimesTheFile) {
    const hostsim::Mesh grid = testfiles::QuadGrid(450, 450);
    const char *goals = std::getenv("ORB_MEMORY_GOALS");
    const bool allGoals = goals != nullptr && std::string(goals) == "1";
    struct Case {
        const char *verb;
        std::vector<std::string> (*args)(const std::string &in, const std::string &out);
        bool heldOnObj, heldOnLwo2; // within the bound today
    };
    const Case cases[] = {
        {"run",
         [](const std::string &in, const std::string &out) -> std::vector<std::string> {
             return {"run", "UV_SetAlign", "--mesh", in, "--points", "all", "-o", out};
         },
         true, true},
        {"tool",
         [](const std::string &in, const std::string &out) -> std::vector<std::string> {
             return {"tool", "--mesh", in, "--mark", "0.25,0.5", "--apply", "0.75,0.25", "-o", out};
         },
         true, false},
        {"draw",
         [](const std::string &in, const std::string &out) -> std::vector<std::string> {
             return {"draw", "--mesh", in, "-o", out + ".svg"};
         },
         false, false},
    };
    for (const char *extension : {"obj", "lwo"}) {
        std::vector<uint8_t> bytes;
        meshio::Problem problem;
        const bool obj = std::string(extension) == "obj";
        ASSERT_TRUE(obj ? meshio::WriteObjFresh(grid, bytes, problem) : meshio::WriteLwo2Fresh(grid, bytes, problem))
            << problem.Text();
        const std::string in = Path(std::string("grid.") + extension);
        std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
        for (const Case &c : cases) {
            const allocs::BatchPeak run = allocs::PeakOfBatch(c.args(in, Path(std::string("out.") + extension)));
            EXPECT_EQ(run.status, orbhost::kBatchKept) << c.verb << " " << extension << ": " << run.said;
            const double ratio = double(run.peak) / double(bytes.size());
            std::printf("%s on %s: %zu bytes, peak %zu bytes, %.2f x the file\n", c.verb, extension, bytes.size(),
                        run.peak, ratio);
            if (allGoals || (obj ? c.heldOnObj : c.heldOnLwo2)) {
                EXPECT_LE(ratio, kPeakPerFileByteGoal) << c.verb << " on " << extension;
            }
        }
    }
}

TEST_F(WholeRunMemory, ObjRunPeaksWithinABoundOfTheFile) {
    std::vector<uint8_t> bytes;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::WriteObjFresh(testfiles::QuadGrid(400, 400), bytes, problem)) << problem.Text();
    ASSERT_GT(bytes.size(), size_t(10) << 20);
    EXPECT_LE(PeakRatio(bytes, "grid.obj"), kObjPeakPerFileByte);
}

TEST_F(WholeRunMemory, Lwo2RunPeaksWithinABoundOfTheFile) {
    std::vector<uint8_t> bytes;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::WriteLwo2Fresh(testfiles::QuadGrid(500, 500), bytes, problem)) << problem.Text();
    ASSERT_GT(bytes.size(), size_t(10) << 20);
    EXPECT_LE(PeakRatio(bytes, "grid.lwo"), kLwo2PeakPerFileByte);
}

} // namespace
