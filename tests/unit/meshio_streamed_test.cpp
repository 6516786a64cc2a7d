// A mesh written to a file goes there piece by piece as it is encoded; the file must hold the
// very bytes the encoder gives a vector, in both formats, over the source and anew, for the
// files made by other programs and for grids large enough that the file's buffer is emptied
// and the LWO2 FORM size is patched on the disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "meshio/meshfile.h"
#include "quad_grid.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using hostsim::UV;

Bytes FileBytes(const std::string &path) {
    Bytes bytes(size_t(fs::file_size(path)));
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char *>(bytes.data()), std::streamsize(bytes.size()));
    return bytes;
}

class StreamedOutput : public testfiles::TempFolderTest {
protected:
    StreamedOutput() : TempFolderTest("streamed") {}

    void Save(const std::string &name, const Bytes &bytes) const {
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
    }

    // The real files (those this reader takes), then the two grids, written here.
    std::vector<std::string> Inputs() const {
        std::vector<std::string> inputs;
        std::error_code error;
        for (const auto &entry : fs::directory_iterator(ORB_REAL_TESTDATA, error)) {
            const std::string path = entry.path().string();
            if (meshio::FormatOfPath(path) && path.find("UTF16") == std::string::npos) inputs.push_back(path);
        }
        std::sort(inputs.begin(), inputs.end());
        const hostsim::Mesh grid = testfiles::QuadGrid(170, 170, 0.125);
        Bytes bytes;
        meshio::Problem problem;
        EXPECT_TRUE(meshio::WriteLwo2Fresh(grid, bytes, problem)) << problem.Text();
        Save("grid.lwo", bytes);
        EXPECT_TRUE(meshio::WriteObjFresh(grid, bytes, problem)) << problem.Text();
        Save("grid.obj", bytes);
        inputs.push_back(Path("grid.lwo"));
        inputs.push_back(Path("grid.obj"));
        return inputs;
    }
};

TEST_F(StreamedOutput, AWrittenFileHoldsTheBytesOfTheEncoding) {
    const struct {
        const char *what;
        void (*edit)(hostsim::Mesh &);
    } variants[] = {
        {"unchanged", [](hostsim::Mesh &) {}}, // every LWO2 chunk copied from the source
        {"every value changed",                // chunks and vt lines rewritten where they stand
         [](hostsim::Mesh &mesh) {
             for (hostsim::UVMap &map : mesh.maps) {
                 map.points.Update([](uint32_t, UV &uv) { uv = UV{uv.u + 0.5f, 0.25f - uv.v}; });
                 for (auto &[key, uv] : map.corners) uv = UV{uv.v, uv.u + 1};
             }
         }},
        {"every point given a value", // new chunks and new vt lines
         [](hostsim::Mesh &mesh) {
             if (mesh.maps.empty()) {
                 mesh.maps.emplace_back();
                 mesh.maps.back().name = "Texture";
             }
             for (hostsim::UVMap &map : mesh.maps)
                 for (uint32_t p = 0; p < mesh.points.size(); ++p)
                     if (!map.points.Find(p)) map.points.Set(p, UV{float(p % 7) / 8, 0.125f});
         }},
    };
    const std::vector<std::string> inputs = Inputs();
    size_t large = 0;
    for (size_t i = 0; i < inputs.size(); ++i) {
        const std::string &input = inputs[i];
        const bool grid = i + 2 >= inputs.size(); // large, and one variant is enough for them
        meshio::MeshFile read;
        meshio::Problem problem;
        ASSERT_TRUE(meshio::ReadMeshFile(input, read, problem)) << problem.Text();
        for (const auto &variant : variants) {
            if (grid && &variant != &variants[1]) continue;
            meshio::MeshFile file = read;
            variant.edit(file.mesh);
            for (meshio::Format format : {meshio::Format::kLwo2, meshio::Format::kObj}) {
                const std::string output = Path(format == meshio::Format::kLwo2 ? "out.lwo" : "out.obj");
                SCOPED_TRACE(input + ", " + variant.what + ", to " + output);
                Bytes encoded;
                ASSERT_TRUE(meshio::EncodeMeshFile(file, format, encoded, problem)) << problem.Text();
                ASSERT_TRUE(meshio::WriteMeshFile(file, output, false, problem)) << problem.Text();
                const Bytes written = FileBytes(output);
                EXPECT_EQ(written.size(), encoded.size());
                EXPECT_TRUE(written == encoded);
                large += encoded.size() > size_t(1) << 20;
                fs::remove(output);
            }
        }
    }
    EXPECT_EQ(large, 4u) << "every output of the grids is larger than the file's buffer";
}

} // namespace
