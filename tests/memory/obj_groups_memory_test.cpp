// Peak heap bytes of a batch run's file work on OBJ files with many groups, counted by a
// replaced operator new. A program of its own, so that the count sees only what a test does.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "meshio/meshfile.h"
#include "runner/batch_selection.h"

namespace {

std::atomic<size_t> liveBytes{0}, peakBytes{0};

// Each block carries its size in front, where the alignment of any object leaves room.
constexpr size_t kHeader = alignof(std::max_align_t);

void *Allocate(size_t size) noexcept {
    if (size > SIZE_MAX - kHeader) return nullptr;
    auto *block = static_cast<unsigned char *>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    *reinterpret_cast<size_t *>(block) = size;
    const size_t live = liveBytes.fetch_add(size) + size;
    size_t peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
    return block + kHeader;
}

void Release(void *pointer) noexcept {
    if (!pointer) return;
    auto *block = static_cast<unsigned char *>(pointer) - kHeader;
    liveBytes.fetch_sub(*reinterpret_cast<size_t *>(block));
    std::free(block);
}

void *AllocateOrThrow(size_t size) {
    if (void *pointer = Allocate(size)) return pointer;
    throw std::bad_alloc();
}

} // namespace

void *operator new(size_t size) { return AllocateOrThrow(size); }
void *operator new[](size_t size) { return AllocateOrThrow(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return Allocate(size); }
void operator delete(void *pointer) noexcept { Release(pointer); }
void operator delete[](void *pointer) noexcept { Release(pointer); }
void operator delete(void *pointer, size_t) noexcept { Release(pointer); }
void operator delete[](void *pointer, size_t) noexcept { Release(pointer); }
void operator delete(void *pointer, const std::nothrow_t &) noexcept { Release(pointer); }
void operator delete[](void *pointer, const std::nothrow_t &) noexcept { Release(pointer); }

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
        const size_t before = liveBytes.load();
        peakBytes.store(before);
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
        const size_t peak = peakBytes.load() - before;
        EXPECT_LE(peak, kBytesPerFileByte * bytes.size()) << peak / bytes.size() << " bytes per file byte";
    }
}

} // namespace
