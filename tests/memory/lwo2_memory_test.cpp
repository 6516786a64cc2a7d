// Peak heap bytes of reading, writing and running a command on LWO2 files whose shapes make a
// cost multiply where a structure holds maps times points or layers times maps: many empty
// texture maps beside many points, many maps beside many bare layers. At every size the peak
// must stay within a fixed multiple of the file's size.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "batch_peak.h"
#include "meshio/lwo2.h"
#include "costly_files.h"
#include "../unit/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace lwo2test;
using costly::BareLayersFile;
using costly::EmptyMapsFile;

// The peak may be this many times the file's size, plus a little for what every run holds.
constexpr size_t kBytesPerFileByte = 40;
constexpr size_t kFixedBytes = size_t(4) << 20;

struct Shape {
    const char *name;
    Bytes (*make)(uint32_t, uint32_t);
    uint32_t a, b; // at the smallest size; both double at each step
};

const Shape kShapes[] = {
    {"empty maps", EmptyMapsFile, 250, 8000},
    {"bare layers and maps", BareLayersFile, 2000, 200},
    {"bare layers", BareLayersFile, 20000, 1},
};

size_t Bound(size_t fileBytes) { return kBytesPerFileByte * fileBytes + kFixedBytes; }

class Lwo2Memory : public testfiles::TempFolderTest {
protected:
    Lwo2Memory() : TempFolderTest("memory") {}
};

TEST_F(Lwo2Memory, ReadingAndWritingStayWithinAMultipleOfTheFile) {
    for (const Shape &shape : kShapes)
        for (uint32_t scale = 1; scale <= 4; scale *= 2) {
            const Bytes file = shape.make(shape.a * scale, shape.b * scale);
            const std::string what = std::string(shape.name) + " x" + std::to_string(scale) + ", " +
                                     std::to_string(file.size()) + " bytes";
            hostsim::Mesh mesh;
            meshio::LwoSource source;
            meshio::Problem problem;
            allocs::Window read;
            ASSERT_TRUE(meshio::ReadLwo2("in.lwo", file, mesh, source, problem)) << problem.Text();
            EXPECT_LE(read.Peak(), Bound(file.size())) << "reading " << what;

            for (hostsim::UVMap &map : mesh.maps) map.points.Update([](uint32_t, hostsim::UV &uv) { uv.u += 1; });
            Bytes out;
            allocs::Window over;
            ASSERT_TRUE(meshio::WriteLwo2OverSource(source, mesh, out, problem)) << problem.Text();
            EXPECT_LE(over.Peak(), Bound(file.size())) << "writing back " << what;
            out.clear();
            out.shrink_to_fit();
            allocs::Window fresh;
            ASSERT_TRUE(meshio::WriteLwo2Fresh(mesh, out, problem)) << problem.Text();
            EXPECT_LE(fresh.Peak(), Bound(file.size())) << "writing anew " << what;
        }
}

TEST_F(Lwo2Memory, ACommandRunOnTheFileStaysWithinAMultipleOfIt) {
    for (const Shape &shape : kShapes)
        for (uint32_t scale = 1; scale <= 4; scale *= 2) {
            const Bytes file = shape.make(shape.a * scale, shape.b * scale);
            std::ofstream(Path("in.lwo"), std::ios::binary)
                .write(reinterpret_cast<const char *>(file.data()), long(file.size()));
            const std::string in = Path("in.lwo"), out = Path("out.lwo");
            const allocs::BatchPeak run = allocs::PeakOfBatchRun(
                {"RoundUVValue", "--mesh", in, "--points", "all", "--resolution", "64", "-o", out});
            ASSERT_EQ(run.status, orbhost::kBatchKept) << run.said;
            const size_t peak = run.peak;
            EXPECT_LE(peak, Bound(file.size()))
                << "RoundUVValue on " << shape.name << " x" << scale << ", " << file.size() << " bytes";
            fs::remove(out);
        }
}

} // namespace
