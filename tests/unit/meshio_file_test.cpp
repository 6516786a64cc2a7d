/*
 * These tests take one small two-layer LWO2 file through the path-based reader and writer,
 * checking the files left on disk and the mesh read back. Each disk test puts its input in the
 * fixture's temporary folder, reads it into a MeshFile, may edit the mesh in memory, then writes
 * it under a name whose extension picks the format. Refusals are checked by their message and by
 * the folder's listing, so a stray file fails the test. The extension and layer-choice tests need
 * no disk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "lwo2_fixture.h"
#include "meshio/meshfile.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using namespace lwo2test;

class MeshFileTest : public testfiles::TempFolderTest {
protected:
    MeshFileTest() : TempFolderTest("meshio") {}
    // The stream is a temporary, so it is flushed and closed by the end of the statement and the
    // file is complete when Put returns. Binary mode keeps the bytes from newline translation.
    void Put(const std::string &name, const Bytes &bytes) const {
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
    }
    // A file that cannot be opened reads as empty, so comparing against known bytes also shows
    // that the file exists.
    Bytes Get(const std::string &name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// Point indexes start again at 0 in each layer, so both POLS chunks say 0, 1, 2. The layer numbers
// are 0 and 3, which keeps a number distinct from a position, and only the first layer has a UV
// map and nonzero Z values.
Bytes TwoLayerFile() {
    File f;
    f.Chunk("TAGS", Data().S0("Default"));
    f.Chunk("LAYR", Layer(0, "one"));
    f.Chunk("PNTS", Points({{0, 0, 0.5f}, {1, 0, -2}, {0, 1, 0}}));
    f.Chunk("VMAP", UVMap("Texture", {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 1}}, false));
    f.Chunk("POLS", Polygons("FACE", {{0, 1, 2}}));
    f.Chunk("LAYR", Layer(3, "two"));
    f.Chunk("PNTS", Points({{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}));
    f.Chunk("POLS", Polygons("FACE", {{0, 1, 2}}));
    return f.Form();
}

TEST(MeshFileFormat, FromTheExtension) {
    EXPECT_EQ(meshio::FormatOfPath("a/b.lwo"), meshio::Format::kLwo2);
    EXPECT_EQ(meshio::FormatOfPath("B.LWO"), meshio::Format::kLwo2);
    EXPECT_EQ(meshio::FormatOfPath("x.Obj"), meshio::Format::kObj);
    // A near miss and a bare name: "lwo" without a dot is a file name, not an extension.
    EXPECT_EQ(meshio::FormatOfPath("x.lws"), std::nullopt);
    EXPECT_EQ(meshio::FormatOfPath("lwo"), std::nullopt);
}

TEST_F(MeshFileTest, WritesThroughATemporaryFileAndGuardsTheInput) {
    Put("in.lwo", TwoLayerFile());
    meshio::MeshFile file;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::ReadMeshFile(Path("in.lwo"), file, problem)) << problem.Text();
    // This edit makes the output differ from the input; without it, the check that the refused
    // write left in.lwo alone would pass even if the file had been overwritten.
    file.mesh.maps[0].points.Set(0, hostsim::UV{0.5f, 0.5f});

    ASSERT_TRUE(meshio::WriteMeshFile(file, Path("out.lwo"), false, problem)) << problem.Text();
    EXPECT_EQ(Names(), (std::vector<std::string>{"in.lwo", "out.lwo"}));

    EXPECT_FALSE(meshio::WriteMeshFile(file, Path("in.lwo"), false, problem));
    EXPECT_EQ(problem.Text(), Path("in.lwo") + ": is the input file; it is only overwritten in place when asked");
    EXPECT_EQ(Get("in.lwo"), TwoLayerFile());
    ASSERT_TRUE(meshio::WriteMeshFile(file, Path("in.lwo"), true, problem)) << problem.Text();
    EXPECT_EQ(Get("in.lwo"), Get("out.lwo"));

    EXPECT_FALSE(meshio::WriteMeshFile(file, Path("missing/out.lwo"), false, problem));
    EXPECT_NE(problem.message.find("cannot create a temporary file"), std::string::npos) << problem.Text();
    EXPECT_FALSE(meshio::WriteMeshFile(file, Path("out.txt"), false, problem));
    // Lists the folder after both failed writes as well, so neither a temporary file nor out.txt
    // may remain.
    EXPECT_EQ(Names(), (std::vector<std::string>{"in.lwo", "out.lwo"}));
}

TEST_F(MeshFileTest, AMeshTheFormatCannotHoldLeavesNoFile) {
    Put("in.lwo", TwoLayerFile());
    meshio::MeshFile file;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::ReadMeshFile(Path("in.lwo"), file, problem));
    // NaN is the value neither format accepts here. The problem names the file the mesh was read
    // from, not the output path.
    file.mesh.maps[0].points.Set(1, hostsim::UV{NAN, 0});
    EXPECT_FALSE(meshio::WriteMeshFile(file, Path("out.lwo"), false, problem));
    EXPECT_EQ(problem.file, Path("in.lwo"));
    EXPECT_FALSE(meshio::WriteMeshFile(file, Path("out.obj"), false, problem));
    EXPECT_EQ(Names(), (std::vector<std::string>{"in.lwo"}));
}

// LightWave's left-handed, clockwise space to OBJ's right-handed, counter-clockwise one: Z
// negated, corners reversed, layers as objects; and back to the same numbers, order and layers.
TEST_F(MeshFileTest, ConvertsBetweenFormats) {
    Put("in.lwo", TwoLayerFile());
    meshio::MeshFile file, obj, back;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::ReadMeshFile(Path("in.lwo"), file, problem));
    ASSERT_TRUE(meshio::WriteMeshFile(file, Path("mid.obj"), false, problem)) << problem.Text();
    ASSERT_TRUE(meshio::ReadMeshFile(Path("mid.obj"), obj, problem)) << problem.Text();
    // Z 0.5 becomes -0.5 and -2 becomes 2. The second layer's points follow the first's three, so
    // its corners 0, 1, 2 become 3, 4, 5 and, reversed, 5, 4, 3.
    EXPECT_EQ(obj.mesh.points, (std::vector<std::array<double, 3>>{
                                   {0, 0, -0.5}, {1, 0, 2}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}}));
    EXPECT_EQ(obj.mesh.polygons, (std::vector<std::vector<uint32_t>>{{2, 1, 0}, {5, 4, 3}}));
    ASSERT_EQ(obj.mesh.maps.size(), 1u);
    EXPECT_EQ(obj.mesh.maps[0].points, file.mesh.maps[0].points);
    ASSERT_EQ(obj.mesh.groups.size(), 2u);
    EXPECT_EQ(obj.mesh.groups[1].kind, "object");
    EXPECT_EQ(obj.mesh.groups[1].name, "two");
    // A run is a first polygon and the one past its last: {1, 2} is polygon 1 alone.
    EXPECT_EQ(obj.mesh.groups[1].runs, (std::vector<hostsim::PolygonRun>{{1, 2}}));

    ASSERT_TRUE(meshio::WriteMeshFile(obj, Path("back.lwo"), false, problem)) << problem.Text();
    ASSERT_TRUE(meshio::ReadMeshFile(Path("back.lwo"), back, problem)) << problem.Text();
    EXPECT_EQ(back.mesh.points, file.mesh.points);
    EXPECT_EQ(back.mesh.polygons, file.mesh.polygons);
    EXPECT_EQ(back.mesh.maps[0].points, file.mesh.maps[0].points);
    ASSERT_EQ(back.mesh.layers.size(), 2u);
    // Names and sizes are compared, not layer numbers, since an OBJ o line carries only a name.
    for (size_t l = 0; l < 2; ++l) {
        EXPECT_EQ(back.mesh.layers[l].name, file.mesh.layers[l].name);
        EXPECT_EQ(back.mesh.layers[l].pointCount, 3u);
        EXPECT_EQ(back.mesh.layers[l].polygonCount, 1u);
    }
    EXPECT_TRUE(back.mesh.groups.empty()); // the objects became layers, not parts as well
}

TEST_F(MeshFileTest, MissingFilesAndUnknownKindsAreRefused) {
    meshio::MeshFile file;
    meshio::Problem problem;
    EXPECT_FALSE(meshio::ReadMeshFile(Path("none.lwo"), file, problem));
    EXPECT_NE(problem.Text().find("none.lwo: cannot be opened"), std::string::npos) << problem.Text();
    // The file exists but is empty, so the refusal comes from its extension and not from a failed
    // open.
    Put("mesh.ply", {});
    EXPECT_FALSE(meshio::ReadMeshFile(Path("mesh.ply"), file, problem));
    EXPECT_EQ(problem.message, "expected a mesh file named .lwo, .obj, .gltf or .glb");
}

TEST(ChooseForegroundLayers, OtherLayersBecomeBackground) {
    meshio::MeshFile file;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::ReadMeshBytes("t.lwo", meshio::Format::kLwo2, TwoLayerFile(), file, problem));
    std::string why;
    // Layers are chosen by their number in the file: 3 is the second layer, so the first one's
    // points 0 to 2 and polygon 0 go to the background.
    ASSERT_TRUE(meshio::ChooseForegroundLayers(file.mesh, {3}, why)) << why;
    EXPECT_EQ(file.mesh.backgroundPoints, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(file.mesh.backgroundPolygons, (std::vector<uint32_t>{0}));
    // A second choice replaces the first, so the background list empties instead of growing.
    ASSERT_TRUE(meshio::ChooseForegroundLayers(file.mesh, {0, 3}, why));
    EXPECT_TRUE(file.mesh.backgroundPoints.empty());
    // Position 1 exists but no layer is numbered 1, so the choice fails.
    EXPECT_FALSE(meshio::ChooseForegroundLayers(file.mesh, {1}, why));
    EXPECT_EQ(why, "no layer has the number 1");
}

} // namespace
