// The glTF files Debian ships as samples (assimp-testmodels, scripts/install-deps.sh), read
// where the package puts them and written only into the test's folder: each is read or
// refused with a message; one read tells info, is written into another folder byte for byte
// (its buffer files copied beside it), and takes a changed value in place in a copy of its
// folder, which the Khronos validator finds as valid as the sample (or is refused for
// compressed data). Skipped when the package is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "meshio/meshfile.h"
#include "meshio/output_plan.h"
#include "meshio/path_text.h"
#include "orbhost_process.h"
#include "runner/info.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSamples = "/usr/share/assimp/models";

std::vector<uint8_t> FileBytes(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class GltfDebianSamples : public testfiles::TempFolderTest {
protected:
    GltfDebianSamples() : TempFolderTest("gltf-samples") {}
    // The files of `paths` the validator finds an error in (all of them when it cannot run).
    std::set<std::string> Invalid(const std::vector<std::string> &paths) const {
        std::set<std::string> invalid;
#ifdef ORB_GLTF_VALIDATE
        std::vector<std::string> args = {ORB_GLTF_VALIDATE};
        args.insert(args.end(), paths.begin(), paths.end());
        const testfiles::ProcessOutcome outcome = testfiles::RunProgram(ORB_GLTF_NODE, args, Path(""), "", 300);
        EXPECT_LE(outcome.status, 1) << outcome.out << outcome.err;
        for (const std::string &path : paths)
            if (outcome.out.find(path + ": error") != std::string::npos) invalid.insert(path);
#else
        (void)paths;
#endif
        return invalid;
    }
};

TEST_F(GltfDebianSamples, ReadWrittenBackAndChanged) {
    std::vector<fs::path> samples;
    if (fs::is_directory(kSamples))
        for (const auto &entry : fs::recursive_directory_iterator(kSamples)) {
            std::string extension = entry.path().extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
            if (entry.is_regular_file() && (extension == ".gltf" || extension == ".glb"))
                samples.push_back(entry.path());
        }
    if (samples.empty()) GTEST_SKIP() << "no glTF samples: the package assimp-testmodels is not installed";
    std::sort(samples.begin(), samples.end());
    size_t read = 0, changed = 0;
    std::vector<std::string> originals, outputs;
    for (size_t i = 0; i < samples.size(); ++i) {
        const fs::path &sample = samples[i];
        SCOPED_TRACE(sample.string());
        meshio::MeshFile file;
        meshio::Problem problem;
        if (!meshio::ReadMeshFile(sample.string(), file, problem)) {
            EXPECT_FALSE(problem.message.empty());
            continue;
        }
        ++read;
        EXPECT_NE(orbhost::InfoText(orbhost::DescribeMesh(file)).find("  glTF: "), std::string::npos);

        // Nothing changed, written into another folder: the same bytes, its buffer files beside.
        const fs::path copy = folder_ / std::to_string(i);
        fs::create_directories(copy / "same");
        const fs::path same = copy / "same" / sample.filename();
        meshio::OutputPlan plan(file);
        plan.SetMesh({same.string(), false, true});
        ASSERT_TRUE(plan.Commit(problem)) << problem.Text();
        EXPECT_TRUE(FileBytes(same) == FileBytes(sample));
        for (const meshio::GltfSource::BufferFile &buffer : file.gltf->files)
            EXPECT_TRUE(FileBytes(copy / "same" / meshio::PathOf(buffer.name)) == FileBytes(buffer.path))
                << buffer.name;

        // A point's value moved to another point's (a value its accessor holds), in place over a
        // copy of the sample's folder (its images and buffers with it).
        const hostsim::UVMap *map = file.mesh.maps.empty() ? nullptr : &file.mesh.maps[0];
        const hostsim::UV *first = nullptr, *other = nullptr;
        uint32_t point = 0;
        for (uint32_t p = 0; map && p < file.mesh.points.size() && !other; ++p)
            if (const hostsim::UV *value = map->points.Find(p)) {
                if (!first)
                    first = value, point = p;
                else if (!(*value == *first))
                    other = value;
            }
        if (!other) continue;
        fs::copy(sample.parent_path(), copy / "in", fs::copy_options::recursive);
        const fs::path in = copy / "in" / sample.filename();
        meshio::MeshFile edited;
        ASSERT_TRUE(meshio::ReadMeshFile(in.string(), edited, problem)) << problem.Text();
        edited.mesh.maps[0].points.Set(point, *other);
        meshio::OutputPlan write(edited);
        write.SetMesh({in.string(), true, true});
        if (!write.Commit(problem)) {
            // Compressed data is read, never written in place.
            EXPECT_NE(problem.message.find("is compressed (KHR_draco_mesh_compression)"), std::string::npos)
                << problem.Text();
            continue;
        }
        ++changed;
        meshio::MeshFile back;
        ASSERT_TRUE(meshio::ReadMeshFile(in.string(), back, problem)) << problem.Text();
        EXPECT_EQ(back.mesh.maps[0].points.Get(point), *other);
        originals.push_back(sample.string());
        outputs.push_back(in.string());
    }
    EXPECT_GT(read, 0u);
    EXPECT_GT(changed, 0u);
    // The validator finds an error in a changed file only where it finds one in the sample.
    const std::set<std::string> before = Invalid(originals), after = Invalid(outputs);
    for (size_t i = 0; i < outputs.size(); ++i)
        EXPECT_EQ(after.count(outputs[i]), before.count(originals[i])) << originals[i];
}

} // namespace
