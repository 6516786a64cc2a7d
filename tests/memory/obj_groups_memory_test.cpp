// Peak heap bytes of a batch run's file work on OBJ files with many groups.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "meshio/meshfile.h"
#include "runner/batch_selection.h"

namespace {

// One "g" line naming `names` groups, then `faces` triangles over three points.
std::vector<uint8_t> ManyGroups(size_t names, size_t faces) {
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\ng";
    for (size_t n = 0; n < names; ++n) text += " g" + std::to_string(n);
    text += "\n";
    for (size_t f = 0; f < faces; ++f) text += "f 1/1 2/1 3/1\n";
    return std::vector<uint8_t>(text.begin(), text.end());
}

// The most the file work may hold at once, per byte of the file: the kept lines and the mesh
// cost about forty bytes per byte of a short face line.
constexpr size_t kBytesPerFileByte = 100;

// Read, a group selected, written back over the source, anew as OBJ and as LWO2 (the groups
// become parts): every step costs in proportion to the file, however many groups a face is in.
TEST(ObjMemory, ManyGroupsOnManyFacesCostInProportionToTheFile) {
    for (size_t size : {1000, 2000, 4000, 8000}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> bytes = ManyGroups(size, size);
        const allocs::Window window;
        {
            meshio::MeshFile file;
            meshio::Problem problem;
            ASSERT_TRUE(meshio::ReadMeshBytes("groups.obj", meshio::Format::kObj, bytes, file, problem))
                << problem.Text();
            ASSERT_EQ(file.mesh.groups.size(), size);
            orbhost::SelectionRequest request;
            request.groups = {"g" + std::to_string(size - 1)};
            ASSERT_EQ(orbhost::ApplySelection(file.mesh, request), std::nullopt);
            EXPECT_EQ(file.mesh.selectedPolygons.size(), size);
            std::vector<uint8_t> out;
            ASSERT_TRUE(meshio::EncodeMeshFile(file, meshio::Format::kObj, out, problem)) << problem.Text();
            EXPECT_EQ(out, bytes);
            ASSERT_TRUE(meshio::WriteObjFresh(file.mesh, out, problem)) << problem.Text();
            ASSERT_TRUE(meshio::EncodeMeshFile(file, meshio::Format::kLwo2, out, problem)) << problem.Text();
        }
        const size_t peak = window.Peak();
        EXPECT_LE(peak, kBytesPerFileByte * bytes.size()) << peak / bytes.size() << " bytes per file byte";
    }
}

} // namespace
