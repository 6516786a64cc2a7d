// Peak heap bytes of a batch run's file work on OBJ files with many groups.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "alloc_count.h"
#include "costly_files.h"
#include "meshio/meshfile.h"
#include "runner/batch_selection.h"

namespace {

// The most the file work may hold at once, per byte of the file: the kept lines and the mesh
// cost about forty bytes per byte of a short face line.
constexpr size_t kBytesPerFileByte = 100;

// Read, a group selected, written back over the source, anew as OBJ and as LWO2 (the groups
// become parts): every step costs in proportion to the file, however many groups a face is in.
TEST(ObjMemory, ManyGroupsOnManyFacesCostInProportionToTheFile) {
    for (size_t size : {1000, 2000, 4000, 8000}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> bytes = costly::ManyGroupsFile(size, size);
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
