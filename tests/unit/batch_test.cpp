// Batch runs on mesh files, played in-process against the real module.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lwo2_fixture.h"
#include "meshio/meshfile.h"
#include "runner/batch.h"
#include "runner/example_mesh.h"
#include "runner/input.h"
#include "runner/scenario.h"
#include "svg_reading.h"
#include "orbhost_process.h"
#include "schema_check.h"
#include "temp_folder.h"

#ifndef ORB_HOST_PATH
// Spawn hands this to RunProgram as the program to start. The build can define it as a full path;
// this bare name is used only when it does not.
#define ORB_HOST_PATH "orbhost"
#endif
#ifndef ORB_REAL_TESTDATA
// Only RoundingTheRealEarthChangesOnlyTxuvChunks uses this folder. With the fallback it looks for
// the mesh in the current folder and skips itself when the file is not there.
#define ORB_REAL_TESTDATA "."
#endif

namespace {

namespace fs = std::filesystem;
using hostsim::UV;
using Bytes = std::vector<uint8_t>;

using Outcome = testfiles::ProcessOutcome;

// Gives each test a folder holding one example mesh in two formats, strip.lwo and strip.obj, so
// the same point and polygon numbers can be used on either. Run plays a command line inside the
// test process, Spawn starts the real program, and Get, Put and Read move files in and out of the
// folder.
class BatchTest : public testfiles::TempFolderTest {
protected:
    BatchTest() : TempFolderTest("batch") {}
    // The base SetUp comes first because the files below are written into its folder. A failed
    // ASSERT here makes gtest skip the test body, so no test runs on a half-made folder.
    void SetUp() override {
        TempFolderTest::SetUp();
        meshio::MeshFile file;
        // The tests count on this mesh's exact numbers: 15 points, a map "Texture", groups "Left"
        // and "Right", and a seam whose corners hold per-polygon values. Changing the example mesh
        // means recalculating the indices, angles and handle numbers expected below.
        file.mesh = orbhost::ExampleMesh();
        meshio::Problem problem;
        ASSERT_TRUE(meshio::WriteMeshFile(file, Path("strip.lwo"), false, problem)) << problem.Text();
        ASSERT_TRUE(meshio::WriteMeshFile(file, Path("strip.obj"), false, problem)) << problem.Text();
    }
    // A file that cannot be opened gives an empty vector, not a failure. Two missing files
    // therefore compare equal, so tests that compare results also check the exit status or that
    // something changed.
    Bytes Get(const std::string &name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // An existing file of that name is replaced. Binary mode and the explicit length keep zero
    // bytes and line ends as given, which the LWO2 and UTF-16 inputs need.
    void Put(const std::string &name, const Bytes &bytes) const {
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), long(bytes.size()));
    }
    // gtest's ASSERT macros need a function returning void, so a failed read is only recorded here
    // and the test carries on with whatever the reader left in `file`.
    meshio::MeshFile Read(const std::string &name) const {
        meshio::MeshFile file;
        meshio::Problem problem;
        EXPECT_TRUE(meshio::ReadMeshFile(Path(name), file, problem)) << problem.Text();
        return file;
    }

    // `orbhost ARGS...` with the module beside the tests; "@NAME" stands for a file in the folder.
    Outcome Run(std::vector<std::string> args) const {
        // Only an "@" that begins an argument is replaced, so it has to stand alone as an option's
        // value, as in "--svg", "@out.svg". Empty arguments are tested first because a[0] is read.
        for (std::string &a : args)
            if (!a.empty() && a[0] == '@') a = Path(a.substr(1));
        // A new App and a new BatchCommands for every call, so no option given to one run is still
        // set in the next when a test calls Run several times.
        CLI::App app;
        app.require_subcommand(1);
        orbhost::BatchCommands commands;
        orbhost::AddBatchCommands(app, commands, ORB_MODULE_PATH);
        std::vector<const char *> argv = {"orbhost"};
        for (const std::string &a : args) argv.push_back(a.c_str());
        Outcome outcome;
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // require_subcommand(1) makes parse throw on a command line without a subcommand, so the
        // result dereferenced below is only asked for once a command has been chosen.
        try {
            app.parse(int(argv.size()), argv.data());
            outcome.status = *orbhost::RunBatchCommand(commands);
        } catch (const CLI::ParseError &e) {
            // A command line that CLI11 itself rejects gets the same status 2 as a refusal by the
            // commands. Its text goes to std::cerr while the capture is running, so a test finds
            // it in `err` like any other message.
            outcome.status = 2;
            std::cerr << e.what();
        }
        // Fetching the text also ends the capture and gives the streams back, so both must be
        // fetched before the next Run starts capturing again.
        outcome.out = ::testing::internal::GetCapturedStdout();
        outcome.err = ::testing::internal::GetCapturedStderr();
        return outcome;
    }

    // The orbhost program itself, for what only its main() does; stopped if it hangs.
    Outcome Spawn(const std::vector<std::string> &args) const {
        return testfiles::RunProgram(ORB_HOST_PATH, args, Path(""));
    }
};

// The nearest multiple of 1/64, worked out in double and narrowed once at the end so that it can
// be compared exactly with a stored float. For 0.1: 0.1 * 64 = 6.4, rounded to 6, and 6 / 64 =
// 0.09375.
float Border64(float x) { return float(std::round(double(x) * 64.0) / 64.0); }

TEST_F(BatchTest, RoundingAnLwo2ChangesOnlyItsVmap) {
    Outcome o = Run({"run", "RoundUVValue", "--mesh", "@strip.lwo", "--points", "all", "--resolution", "64", "--snap",
                     "border", "--axis", "uv", "-o", "@out.lwo", "--svg", "@out.svg"});
    ASSERT_EQ(o.status, 0) << o.err;
    // Every point of the example has a shared value in its first map, which is why the results of
    // Find are dereferenced in the loop without a test for null.
    const meshio::MeshFile in = Read("strip.lwo"), out = Read("out.lwo");
    for (size_t p = 0; p < in.mesh.points.size(); ++p) {
        const UV before = *in.mesh.maps[0].points.Find(uint32_t(p)), after = *out.mesh.maps[0].points.Find(uint32_t(p));
        EXPECT_EQ(after, (UV{Border64(before.u), Border64(before.v)})) << p;
    }
    EXPECT_EQ(out.mesh.maps[0].corners, in.mesh.maps[0].corners); // per-polygon values stay
    // The files differ in the VMAP chunk's values only.
    Bytes a = Get("strip.lwo"), b = Get("out.lwo");
    ASSERT_EQ(a.size(), b.size());
    // Zero stands for "no difference found yet". That works because byte 0 belongs to the FORM
    // tag, which both files begin with. When nothing differs, `first` stays 0 and the check
    // against `vmap` fails, so a run that did nothing cannot pass.
    size_t first = 0, last = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) last = i, first = first ? first : i;
    const size_t vmap = std::search(a.begin(), a.end(), std::begin("VMAP"), std::end("VMAP") - 1) - a.begin();
    const size_t vmapEnd = std::search(a.begin(), a.end(), std::begin("POLS"), std::end("POLS") - 1) - a.begin();
    // `vmap` is where the chunk's tag starts and `vmapEnd` where the next chunk, POLS, starts. The
    // tag itself must not change, so the first difference lies strictly after the one and the last
    // strictly before the other.
    EXPECT_GT(first, vmap);
    EXPECT_LT(last, vmapEnd);
    EXPECT_NE(Get("out.svg").size(), 0u);
}

TEST_F(BatchTest, RoundingAnObjRewritesOnlyVtLines) {
    // The points come from the group "Right" instead of a list of indices, so this run also covers
    // selecting by group name.
    Outcome o = Run({"run", "RoundUVValue", "--mesh", "@strip.obj", "--group", "Right", "--resolution", "4096",
                     "--snap", "center", "-o", "@out.obj"});
    ASSERT_EQ(o.status, 0) << o.err;
    const Bytes in = Get("strip.obj"), out = Get("out.obj");
    std::istringstream a(std::string(in.begin(), in.end())), b(std::string(out.begin(), out.end()));
    std::string x, y;
    int changed = 0;
    while (std::getline(a, x)) {
        ASSERT_TRUE(std::getline(b, y));
        if (x != y) {
            // rfind with start 0 can only match at the very beginning, so this is a "starts with"
            // test. The same form is used for message prefixes and for "<svg" further down.
            EXPECT_EQ(x.rfind("vt ", 0), 0u) << x << " / " << y;
            ++changed;
        }
    }
    // Without this the test would also pass on an output identical to the input, where the loop
    // never reaches its check.
    EXPECT_GT(changed, 0);
}

TEST_F(BatchTest, ExitStatusAndMessages) {
    // Status 0 is a run that did its work, 2 a refusal, and 3 a run that ended without a change.
    // Measuring counts as work: UV_GetLength over three points exits 0 though it edits nothing,
    // while over a single point it has no result and exits 3.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *err; // part of stderr
        const char *out;
    } cases[] = {
        {{"run", "UV_XSymmetrize", "--mesh", "@strip.lwo", "--points", "4", "-o", "@no.lwo"},
         3,
         "warning: Need 2 pts or more\n",
         ""},
        {{"run", "UV_GetLength", "--mesh", "@strip.lwo", "--points", "0,1,2"}, 0, "info: 0.4\n", "0.4\n"},
        {{"run", "UV_GetLength", "--mesh", "@strip.lwo", "--points", "0"},
         3,
         "UV_GetLength ended without a change",
         ""},
        {{"run", "UV_SetAlign", "--mesh", "@strip.lwo", "--resolution", "64"},
         2,
         "--resolution is not an option of UV_SetAlign",
         ""},
        {{"run", "RoundUVValue", "--mesh", "@strip.lwo", "--resolution", "100"},
         2,
         "--resolution: expected one of",
         ""},
        {{"run", "RoundUVValue", "--mesh", "@strip.lwo", "--snap", "middle"},
         2,
         "--snap: expected one of center, border, found \"middle\"",
         ""},
        {{"run", "UV_Nothing", "--mesh", "@strip.lwo"},
         2,
         "the module has no CommandSequence server \"UV_Nothing\"",
         ""},
        {{"run", "RoundUVValue", "--mesh", "@strip.lwo", "--points", "0", "-o", "@strip.lwo"},
         2,
         "strip.lwo: is the input file; it is only overwritten in place when asked",
         ""},
        {{"run", "RoundUVValue", "--mesh", "@strip.lwo", "--map", "Other"}, 2, "--map: ", ""},
        {{"run", "RoundUVValue", "--mesh", "@none.lwo"}, 2, "none.lwo: cannot be opened", ""},
        {{"run", "RoundUVValue", "--mesh", "@strip.lwo", "--points", "1-99"},
         2,
         "--points: index 99 is past the 15",
         ""},
        {{"run", "RoundUVValue", "--mesh", "@strip.lwo", "-o", "@a.lwo", "--in-place"}, 2, "excludes", ""},
    };
    // `err` is looked for anywhere in stderr, but stdout must match in full. Refused runs and runs
    // without a result must therefore print nothing there, and a measured value stands there
    // alone, without the "info: " it carries on stderr.
    for (const Case &c : cases) {
        Outcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status) << c.args[1] << ": " << o.err;
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
        EXPECT_EQ(o.out, c.out) << o.err;
    }
    // no.lwo belongs to a run that was played and ended with 3, a.lwo to a command line refused
    // because -o and --in-place exclude each other. Neither may leave a file behind.
    EXPECT_FALSE(fs::exists(Path("no.lwo"))); // no change kept: nothing written
    EXPECT_FALSE(fs::exists(Path("a.lwo")));
}

TEST_F(BatchTest, InPlaceOverwritesTheInputOnlyWhenAsked) {
    const Bytes before = Get("strip.lwo");
    Outcome o = Run(
        {"run", "RoundUVValue", "--mesh", "@strip.lwo", "--points", "3", "--resolution", "64", "--in-place"});
    ASSERT_EQ(o.status, 0) << o.err;
    // The name stays the same, so changed bytes are the only sign that the result was really
    // written back over the input.
    EXPECT_NE(Get("strip.lwo"), before);
    EXPECT_EQ(Names(), (std::vector<std::string>{"strip.lwo", "strip.obj"})); // no temporary left
}

// Every class of bad input ends with status 2 and a message that names the file and the place.
TEST_F(BatchTest, BadMeshFilesAreRefusedNamingThePlace) {
    using namespace lwo2test;
    // The chunks before the broken one have a fixed size, which is where the byte numbers below
    // come from: 12 bytes of FORM header, 26 of LAYR (8 + 18) and 44 of PNTS (8 + 3 * 12). The
    // next chunk starts at byte 82.
    auto base = [] {
        return File().Chunk("LAYR", Layer(0, "")).Chunk("PNTS", Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    };
    Bytes truncated = base().Chunk("POLS", Polygons("FACE", {{0, 1, 2}})).Form();
    // Cuts the last two point indices off the POLS chunk, whose header still promises 12 bytes of
    // data while 8 are left.
    truncated.resize(truncated.size() - 4);
    // Writes the shortened length back into the FORM header, high byte first: 98 bytes are left,
    // so the size becomes 98 - 8 = 90. The FORM is then consistent, and the short POLS chunk is
    // the only thing to complain about.
    for (int i = 0; i < 4; ++i) truncated[4 + i] = uint8_t((truncated.size() - 8) >> (24 - 8 * i));
    Put("truncated.lwo", truncated);
    // The message names the bad index itself. POLS data starts at 82 + 8 = 90, then come "FACE"
    // (4) and the corner count (2), so the three indices lie at 96, 98 and 100, and the 5 is at
    // byte 100.
    Put("index.lwo", base().Chunk("POLS", Polygons("FACE", {{0, 1, 5}})).Form());
    // The entry's point index is at byte 104: the data starts at 90, followed by "TXUV" (4), the
    // dimension (2) and "Texture" with its ending zero (8).
    Put("vmap.lwo", base().Chunk("VMAP", UVMap("Texture", {{3, 0, 0, 0}}, false)).Form());
    Put("nan.lwo", File().Chunk("LAYR", Layer(0, "")).Chunk("PNTS", Points({{0, NAN, 0}})).Form());
    // Big-endian UTF-16 with its byte order mark. The length is given because the text holds zero
    // bytes, where a plain C string would end. The literal is split so that "\0" and "1" are not
    // read together as one octal escape.
    const std::string utf16("\xFE\xFF\0v\0 \0"
                            "1",
                            9),
        nanObj = "v 0 0 0\nv nan 0 0\n", indexObj = "v 0 0 0\nf 1 2 1\n";
    Put("utf16.obj", Bytes(utf16.begin(), utf16.end()));
    Put("nan.obj", Bytes(nanObj.begin(), nanObj.end()));
    Put("index.obj", Bytes(indexObj.begin(), indexObj.end()));
    // LWO2 problems are placed by byte offset and OBJ problems by line. The numbering of points
    // follows the format as well: the first point is 0 in the LWO2 messages, while in nan.obj the
    // second "v" line is point 2.
    const struct {
        const char *file;
        const char *place;
    } cases[] = {
        {"truncated.lwo", "truncated.lwo: byte 82: truncated chunk POLS"},
        {"index.lwo", "index.lwo: byte 100: polygon 0 names point 5, past the layer's 3 points"},
        {"vmap.lwo", "vmap.lwo: byte 104: VMAP TXUV \"Texture\" names point 3, which does not exist"},
        {"nan.lwo", "nan.lwo: byte 46: point 0 has a non-finite coordinate"},
        {"utf16.obj", "utf16.obj: line 1: UTF-16 text"},
        {"nan.obj", "nan.obj: line 2: point 2 has a non-finite coordinate"},
        {"index.obj", "index.obj: line 2: point index 2 is past the 1 points"},
    };
    // All seven inputs go to the same output name, so the single check after the loop covers every
    // one of them.
    for (const auto &c : cases) {
        Outcome o = Run(
            {"run", "RoundUVValue", "--mesh", "@" + std::string(c.file), "--points", "all", "-o", "@out.lwo"});
        EXPECT_EQ(o.status, 2) << c.file;
        EXPECT_NE(o.err.find(c.place), std::string::npos) << o.err;
    }
    EXPECT_FALSE(fs::exists(Path("out.lwo")));
}

TEST_F(BatchTest, TheToolMirrorsTheMarkedPositionOntoTheClickedOne) {
    // Point 9 (x = 2, y = 1) sits at U 0.926, off the mirror image 0.9 of point 5 (U 0.1).
    Outcome o = Run({"tool", "--mesh", "@strip.lwo", "--axis", "u", "--centre", "0.5", "--mark", "0.1,0.5", "--apply",
                     "0.93,0.5", "--accept", "-o", "@out.lwo", "--svg", "@tool.svg"});
    // With the centre at 0.5 the mark's U of 0.1 mirrors to 2 * 0.5 - 0.1 = 0.9. The second click,
    // at 0.93, is 0.004 from point 9's U of 0.926 and so within the default pick radius of 0.01.
    ASSERT_EQ(o.status, 0) << o.err;
    const meshio::MeshFile in = Read("strip.lwo"), out = Read("out.lwo");
    // Only U is mirrored. Point 9 keeps the V it had in the input, and the loop below checks that
    // the other 14 points keep both values.
    EXPECT_EQ(out.mesh.maps[0].points.Get(9), (UV{0.9f, in.mesh.maps[0].points.Find(9)->v}));
    for (uint32_t p = 0; p < 15; ++p) {
        if (p != 9) {
            EXPECT_EQ(out.mesh.maps[0].points.Get(p), in.mesh.maps[0].points.Get(p)) << p;
        }
    }
    const Bytes svg = Get("tool.svg");
    EXPECT_NE(std::string(svg.begin(), svg.end()).find("<g id=\"tool\""), std::string::npos);
    // A mark with nothing applied changes nothing.
    o = Run({"tool", "--mesh", "@strip.lwo", "--mark", "0.1,0.5", "-o", "@none.lwo"});
    // The click found its handle, so this is not a refusal (2) but a run that ended without a
    // change (3).
    EXPECT_EQ(o.status, 3) << o.err;
    EXPECT_FALSE(fs::exists(Path("none.lwo")));
}

// The last line of stderr: the run's summary.
std::string LastLine(std::string text) {
    // The final newline has to go first, or the last line would always be the empty text behind
    // it. For a text of one line rfind gives npos, and npos + 1 wraps to 0, so the whole text is
    // returned.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text.substr(text.rfind('\n') + 1);
}

// Every run that plays ends with one line naming the input: the values that differ afterwards
// (not the writes), per map, shared and per-polygon, and where the result went.
TEST_F(BatchTest, EveryRunEndsWithASummaryLine) {
    const std::string in = Path("strip.lwo");
    // The summaries are compared as whole lines, so their wording, the singular "1 value" and the
    // order of the parts are fixed here. Changing the summary's text means changing these cases
    // too.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string summary;
    } cases[] = {
        // Three points written, but point 4 keeps its value.
        {{"run", "UV_SetAlign", "--mesh", "@strip.lwo", "--points", "4,9,14", "--mode", "u", "-o", "@a.lwo"},
         0,
         in + ": UV_SetAlign changed 2 values in map \"Texture\" (2 shared, 0 per-polygon); written to " +
             Path("a.lwo")},
        {{"run", "UV_SetAlign", "--mesh", "@strip.lwo", "--points", "4,9", "--mode", "u"},
         0,
         in + ": UV_SetAlign changed 1 value in map \"Texture\" (1 shared, 0 per-polygon); nothing written (no -o or "
              "--in-place given)"},
        {{"run", "UV_GetLength", "--mesh", "@strip.obj", "--points", "0,1,2", "--in-place"},
         0,
         // The file holds the result already: it is not rewritten.
         Path("strip.obj") + ": UV_GetLength changed no value; not rewritten (the file already holds these bytes)"},
        {{"run", "UV_XSymmetrize", "--mesh", "@strip.lwo", "--points", "4", "-o", "@no.lwo"},
         3,
         in + ": UV_XSymmetrize ended without a change; nothing written"},
        // A picture of a run that kept no edit is still written, and said so.
        {{"run", "UV_XSymmetrize", "--mesh", "@strip.lwo", "--points", "4", "-o", "@no.lwo", "--svg", "@no.svg"},
         3,
         in + ": UV_XSymmetrize ended without a change; picture written to " + Path("no.svg") +
             "; no mesh written (the run kept no edit)"},
        // The seam's two corner values at (0.55, 0.5) are one handle.
        {{"tool", "--mesh", "@strip.lwo", "--mark", "0.1,0.5", "--apply", "0.55,0.5", "--accept", "-o", "@t.lwo",
          "--svg", "@t.svg"},
         0,
         in + ": UV_Sym_Tool changed 2 values in map \"Texture\" (0 shared, 2 per-polygon); written to " +
             Path("t.lwo") + "; picture written to " + Path("t.svg")},
    };
    // The summary is taken from the end of stderr because the module's own messages and the tool's
    // hit lines come before it.
    for (const auto &c : cases) {
        Outcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status) << c.args[1] << ": " << o.err;
        EXPECT_EQ(LastLine(o.err), c.summary) << o.err;
    }
    EXPECT_TRUE(fs::exists(Path("no.svg")));
    EXPECT_FALSE(fs::exists(Path("no.lwo")));
    // The module's messages name the file too.
    Outcome o = Run({"run", "UV_SetAlign", "--mesh", "@strip.lwo", "--points", "0,1", "--mode", "each"});
    // The mode "each" needs three points and gets two. The warning must be the very first thing on
    // stderr, with the input's path in front, so that messages can be told apart when many files
    // are run.
    EXPECT_EQ(o.err.rfind(in + ": warning: Need 3 pts or more\n", 0), 0u) << o.err;
}

// A server that needs a selection is refused with status 2 when there is none, and is not left to
// run and end with 3. In layers.lwo the second layer is stored as number 1 but asked for as
// --layer 2, because the option counts from 1.
TEST_F(BatchTest, RunsWithNothingToWorkOnAreRefused) {
    using namespace lwo2test;
    // Layer 2 holds points only.
    Put("layers.lwo", File()
                          .Chunk("LAYR", Layer(0, ""))
                          .Chunk("PNTS", Points({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}))
                          .Chunk("VMAP", UVMap("Texture", {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 1}}, false))
                          .Chunk("POLS", Polygons("FACE", {{0, 1, 2}}))
                          .Chunk("LAYR", Layer(1, ""))
                          .Chunk("PNTS", Points({{0, 0, 1}}))
                          .Form());
    const std::string points = "v 0 0 0\nv 1 0 0\n";
    Put("points.obj", Bytes(points.begin(), points.end()));
    // An empty selection comes about in different ways here: no option at all, a UV box that holds
    // no point, points given where polygons are needed, and a layer without polygons although
    // "all" is asked for.
    const struct {
        std::vector<std::string> args;
        const char *err;
    } cases[] = {
        {{"run", "RoundUVValue", "--mesh", "@strip.lwo", "-o", "@out.lwo"},
         "RoundUVValue works on the selected points and no point is selected: give --points with indices, ranges or all"},
        {{"run", "UV_GetLength", "--mesh", "@strip.lwo", "--uv-box", "5,5,6,6", "-o", "@out.lwo"},
         "UV_GetLength works on the selected points and no point is selected"},
        {{"run", "UV_Sym_Pol", "--mesh", "@strip.lwo", "--points", "2", "-o", "@out.lwo"},
         "UV_Sym_Pol works on the selected polygons and no polygon is selected: give --polygons with indices, ranges or all"},
        {{"run", "UV_Sym_Pol", "--mesh", "@layers.lwo", "--layer", "2", "--points", "all", "--polygons", "all", "-o",
          "@out.lwo"},
         "UV_Sym_Pol works on the selected polygons and no polygon is selected"},
        {{"tool", "--mesh", "@layers.lwo", "--layer", "2", "--mark", "0,0", "-o", "@out.lwo"},
         "UV_Sym_Tool works on every polygon of the foreground layers, and --layer 2 leaves none"},
        {{"tool", "--mesh", "@points.obj", "-o", "@out.lwo"},
         "UV_Sym_Tool works on every polygon of the foreground layers, and the mesh has none"},
    };
    for (const auto &c : cases) {
        Outcome o = Run(c.args);
        EXPECT_EQ(o.status, 2) << c.args[1] << ": " << o.err;
        // The leading ": " makes sure that something, the input's name, stands in front of the
        // text.
        EXPECT_NE(o.err.find(": " + std::string(c.err)), std::string::npos) << o.err;
    }
    EXPECT_FALSE(fs::exists(Path("out.lwo")));
    // The tool ignores the selection, so none is needed.
    EXPECT_EQ(Run({"tool", "--mesh", "@layers.lwo", "--layer", "1", "--mark", "0,0"}).status, 3);
}

TEST_F(BatchTest, NumbersThatAreNotFiniteAreRefused) {
    // "1e999" is written as an ordinary number but is too large for a double, so it must be
    // refused like "inf" itself. The radius -1 is finite and gets a message of its own about the
    // range.
    const struct {
        std::vector<std::string> args;
        const char *err;
    } cases[] = {
        {{"run", "UV_SetAlign", "--mesh", "@strip.lwo", "--points", "0", "--u", "inf", "-o", "@out.lwo"},
         "--u: expected a finite number, found \"inf\""},
        {{"run", "UV_SetAlign", "--mesh", "@strip.lwo", "--points", "0", "--v", "nan", "-o", "@out.lwo"},
         "--v: expected a finite number, found \"nan\""},
        {{"run", "UV_XSymmetrize", "--mesh", "@strip.lwo", "--points", "0,1", "--centre", "1e999", "-o", "@out.lwo"},
         "--centre: expected a finite number, found \"1e999\""},
        {{"tool", "--mesh", "@strip.lwo", "--centre", "-inf", "--mark", "0.1,0.5", "-o", "@out.lwo"},
         "--centre: expected a finite number, found \"-inf\""},
        {{"tool", "--mesh", "@strip.lwo", "--pick-radius", "nan", "--mark", "0.1,0.5", "-o", "@out.lwo"},
         "--pick-radius: expected a finite number, found \"nan\""},
        {{"tool", "--mesh", "@strip.lwo", "--pick-radius", "-1", "--mark", "0.1,0.5", "-o", "@out.lwo"},
         "--pick-radius: expected a distance of 0 or more, found -1"},
    };
    for (const auto &c : cases) {
        Outcome o = Run(c.args);
        EXPECT_EQ(o.status, 2) << c.args[1] << ": " << o.err;
        // Refused before the file is read: no file can make the number valid.
        EXPECT_EQ(o.err, "orbhost: " + std::string(c.err) + "\n");
    }
    EXPECT_FALSE(fs::exists(Path("out.lwo")));
}

// An option that no file can make valid is refused once, before any file runs, over one file
// or a folder alike: exit 2, its one message, no document (also with --json), nothing written.
// The folder holds a broken file too, which is never reached.
TEST_F(BatchTest, OptionsNoFileCanTakeAreRefusedOnce) {
    // Three good meshes and a broken one, so a refusal repeated for each file would show up as
    // several lines on stderr, and a run that reached d.obj as a message about that file.
    fs::create_directories(Path("in"));
    fs::copy_file(Path("strip.lwo"), Path("in/a.lwo"));
    fs::copy_file(Path("strip.obj"), Path("in/b.obj"));
    fs::copy_file(Path("strip.lwo"), Path("in/c.lwo"));
    Put("in/d.obj", Bytes{'f', ' ', '1', '\n'});
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"run", "RoundUVValue", "--points", "all", "--resolution", "100"},
         "--resolution: expected one of 64, 128, 256, 512, 768, 1024, 1536, 2048, 3072, 4096, found \"100\""},
        {{"run", "UV_SetAlign", "--points", "all", "--resolution", "64"},
         "--resolution is not an option of UV_SetAlign (its options: --mode, --u, --v, --clipboard)"},
        {{"run", "RoundUVValue", "--points", "all", "--u", "5"},
         "--u is not an option of RoundUVValue (its options: --resolution, --snap, --axis)"},
        {{"run", "UV_GetLength", "--points", "all", "--centre", "0.5"},
         "--centre is not an option of UV_GetLength (its options: none)"},
        {{"run", "UV_SetAlign", "--points", "all", "--mode", "diagonal"},
         "--mode: expected one of u, v, uv, orth, each, found \"diagonal\""},
        {{"run", "RoundUVValue", "--points", "all", "--snap", "middle"},
         "--snap: expected one of center, border, found \"middle\""},
        {{"run", "RoundUVValue", "--points", "all", "--axis", "w"}, "--axis: expected one of u, v, uv, found \"w\""},
        {{"run", "UV_Sym_Pol", "--polygons", "all", "--mirror-axis", "z"},
         "--mirror-axis: expected one of x, y, found \"z\""},
        {{"run", "UV_Sym_Pol", "--polygons", "all", "--uv-axis", "x"}, "--uv-axis: expected one of u, v, found \"x\""},
        {{"run", "UV_SetAlign", "--points", "all", "--u", "inf"}, "--u: expected a finite number, found \"inf\""},
        {{"run", "UV_GetLength", "--points", "all", "--labels", "some"},
         "--labels: expected one of none, selection, all, found \"some\""},
        {{"run", "UV_GetLength", "--points", "0,x"},
         "--points: expected indices and ranges such as 4,9,2 or 0-11, or all, found \"x\""},
        {{"run", "UV_Sym_Pol", "--polygons", "1-"},
         "--polygons: expected indices and ranges such as 4,9,2 or 0-11, or all, found \"1-\""},
        {{"run", "UV_GetLength", "--points", "all", "--layer", "0"},
         "--layer: expected layer numbers from 1 (as Modeler shows them), or all; found \"0\""},
        {{"run", "UV_GetLength", "--uv-box", "0,0,1"}, "--uv-box: expected U0,V0,U1,V1"},
        {{"run", "UV_Nothing", "--points", "all"}, "the module has no CommandSequence server \"UV_Nothing\" (it has: "},
        {{"run", "UV_Sym_Tool", "--points", "all"}, "the module has no CommandSequence server \"UV_Sym_Tool\""},
        {{"tool", "--axis", "w"}, "--axis: expected one of u, v, found \"w\""},
        {{"tool", "--centre", "nan"}, "--centre: expected a finite number, found \"nan\""},
        {{"tool", "--pick-radius", "-1"}, "--pick-radius: expected a distance of 0 or more, found -1"},
        {{"tool", "--mark", "0.1,0.5", "--apply", "0.9"}, "--apply: expected U,V, found \"0.9\""},
        {{"draw", "--labels", "some"}, "--labels: expected one of none, selection, all, found \"some\""},
        {{"draw", "--group", "Right", "--polygons", "x"},
         "--polygons: expected indices and ranges such as 4,9,2 or 0-11, or all, found \"x\""},
    };
    // Each case is run over the folder and over one file in it, and both must give the same single
    // message. Spawn does not replace "@", so the paths and the module are given in full here.
    for (const auto &c : cases) {
        const bool draw = c.args[0] == "draw";
        for (const std::string &mesh : {Path("in"), Path("in/a.lwo")}) {
            std::vector<std::string> args = c.args;
            args.insert(args.end(), {"--mesh", mesh, "--output-dir", Path("out"), "--module", ORB_MODULE_PATH});
            if (!draw) args.push_back("--json");
            const Outcome o = Spawn(args);
            const std::string what = c.args[1] + " " + mesh + ": " + o.err;
            EXPECT_EQ(o.status, 2) << what;
            // Only the beginning is compared, since some of the expected texts stop early, such as
            // the one that ends before the module's list of servers. The count of newlines below
            // then makes sure that nothing follows that line.
            EXPECT_EQ(o.err.rfind("orbhost: " + c.err, 0), 0u) << what;
            EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 1) << what;
            EXPECT_EQ(o.out, "") << what;
            // Not even the output folder may be made: the options have to be checked before any
            // preparation for writing.
            EXPECT_FALSE(fs::exists(Path("out"))) << what;
        }
    }
}

// The angle a rotation turned by is its result, on stdout like a measured value; the message
// stays on stderr.
TEST_F(BatchTest, RotationsPrintTheirAngleOnStdout) {
    // Point 0 at (0.1, 0.1), point 6 at (0.3, 0.5).
    const char *cases[][3] = {{"UV_RotX", "0,6", "-63.4349\n"}, {"UV_RotY", "0,6", "26.5651\n"}, {"UV_RotX", "0", ""}};
    // From point 0 to point 6 is a step of (0.2, 0.4), which lies atan(0.4 / 0.2) = 63.4349
    // degrees from the U axis. Turning by -63.4349 lays it along U, and by 90 - 63.4349 = 26.5651
    // along V. A single point has no direction, so there is no angle and the status is 3.
    for (const auto &c : cases) {
        Outcome o = Run({"run", c[0], "--mesh", "@strip.lwo", "--points", c[1]});
        EXPECT_EQ(o.status, *c[2] ? 0 : 3) << o.err;
        EXPECT_EQ(o.out, c[2]) << c[0];
        if (*c[2]) {
            EXPECT_NE(o.err.find("info: " + std::string(c[2])), std::string::npos) << o.err;
        }
    }
}

TEST_F(BatchTest, ToolClicksPickAHandleWithinThePickRadius) {
    const std::string in = Path("strip.lwo");
    // The handle at (0.55, 0.5) groups the seam's two corner values; after APPLY moved it to
    // (0.9, 0.5), a click there finds the same handle and the same two values.
    Outcome o = Run({"tool", "--mesh", "@strip.lwo", "--mark", "0.1,0.5", "--apply", "0.551,0.5", "--mark", "0.9,0.5"});
    // The click at U 0.551 is 0.001 from the handle at 0.55 and is taken. Applying moves that
    // handle to 0.9, the mirror image of the mark's 0.1 about the default centre 0.5, and it keeps
    // its number 10 there.
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find(in + ": --mark 0.1,0.5 hit handle 1 at 0.1,0.5, 1 ref (1 shared, 0 per-polygon)\n"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(in + ": --apply 0.551,0.5 hit handle 10 at 0.55,0.5, 2 refs (0 shared, 2 per-polygon)\n"),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(in + ": --mark 0.9,0.5 hit handle 10 at 0.9,0.5, 2 refs (0 shared, 2 per-polygon)\n"),
              std::string::npos)
        << o.err;

    // A click out of reach is refused, naming the nearest handle and its distance; nothing is written.
    const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    // The triangle has no texture coordinates at all, so the tool has a polygon to work on but no
    // handle to offer. That is a different message from a click that misses.
    Put("tri.obj", Bytes(tri.begin(), tri.end()));
    // The same click is refused and then accepted: (0.1, 0.52) is 0.02 from handle 1, beyond a
    // radius of 0.01 but within 0.03. The accepted run still exits with 3, because it only marks.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {{"tool", "--mesh", "@strip.lwo", "--mark", "0.1,0.5", "--apply", "0.5,0.3", "-o", "@out.lwo", "--svg",
          "@out.svg"},
         2,
         in +
             ": --apply 0.5,0.3: no handle within the pick radius 0.01 (the nearest, handle 6 at 0.5,0.1, is 0.2 away)"},
        {{"tool", "--mesh", "@strip.lwo", "--mark", "0.1,0.52", "--pick-radius", "0.01", "-o", "@out.lwo"},
         2,
         in +
             ": --mark 0.1,0.52: no handle within the pick radius 0.01 (the nearest, handle 1 at 0.1,0.5, is 0.02 away)"},
        {{"tool", "--mesh", "@strip.lwo", "--mark", "0.1,0.52", "--pick-radius", "0.03"},
         3,
         in + ": --mark 0.1,0.52 hit handle 1 at 0.1,0.5, 1 ref (1 shared, 0 per-polygon)"},
        {{"tool", "--mesh", "@tri.obj", "--mark", "0,0", "-o", "@out.lwo"},
         2,
         Path("tri.obj") + ": --mark 0,0: there is no handle to click (the tool collected none)"},
    };
    for (const auto &c : cases) {
        o = Run(c.args);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_NE(o.err.find(c.err + "\n"), std::string::npos) << o.err;
    }
    // In the first case the mark had already hit when the second click missed. The refusal still
    // covers the whole run, so neither the mesh nor the picture is written.
    EXPECT_FALSE(fs::exists(Path("out.lwo")));
    EXPECT_FALSE(fs::exists(Path("out.svg")));
}

// Every centre spelled with "re" takes "er" as well, names and values, and "uv" is "both":
// either spelling gives the same run.
TEST_F(BatchTest, EitherSpellingGivesTheSameRun) {
    const struct {
        std::vector<std::string> one, other;
    } cases[] = {
        {{"run", "UV_XSymmetrize", "--points", "5,9", "--centre", "0.4"},
         {"run", "UV_XSymmetrize", "--points", "5,9", "--center", "0.4"}},
        {{"run", "RoundUVValue", "--points", "all", "--resolution", "64", "--snap", "center"},
         {"run", "RoundUVValue", "--points", "all", "--resolution", "64", "--snap", "centre"}},
        {{"run", "RoundUVValue", "--points", "all", "--resolution", "64", "--axis", "uv"},
         {"run", "RoundUVValue", "--points", "all", "--resolution", "64", "--axis", "both"}},
        {{"tool", "--centre-at", "0.93,0.5", "--mark", "0.1,0.5", "--apply", "0.93,0.5", "--accept"},
         {"tool", "--center-at", "0.93,0.5", "--mark", "0.1,0.5", "--apply", "0.93,0.5", "--accept"}},
        {{"tool", "--axis", "u", "--centre", "0.3", "--mark", "0.1,0.5", "--apply", "0.55,0.5", "--accept"},
         {"tool", "--axis", "u", "--center", "0.3", "--mark", "0.1,0.5", "--apply", "0.55,0.5", "--accept"}},
    };
    for (const auto &c : cases) {
        std::vector<std::string> one = c.one, other = c.other;
        // Both command lines get the same input but an output of their own. Comparing the pointer
        // with &one tells which of the two is being completed.
        for (auto *args : {&one, &other})
            args->insert(args->end(), {"--mesh", "@strip.lwo", "-o", args == &one ? "@one.lwo" : "@other.lwo"});
        const Outcome a = Run(one), b = Run(other);
        EXPECT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(Get("one.lwo"), Get("other.lwo")) << ::testing::PrintToString(c.other);
        // Two runs that both did nothing would also agree with each other, so the result must
        // differ from the input as well.
        EXPECT_NE(Get("one.lwo"), Get("strip.lwo"));
        // Removed so that the next case cannot pass by comparing files left over from this one.
        fs::remove(Path("one.lwo"));
        fs::remove(Path("other.lwo"));
    }
}

// On a real file from beside the project: snapping at 64 texels rewrites TXUV chunks only.
TEST_F(BatchTest, RoundingTheRealEarthChangesOnlyTxuvChunks) {
    const std::string earth = std::string(ORB_REAL_TESTDATA) + "/earth_uv_cylindrical_y.lwo";
    if (!fs::exists(earth)) GTEST_SKIP() << "no real mesh files";
    Outcome o = Run(
        {"run", "RoundUVValue", "--mesh", earth, "--points", "all", "--resolution", "64", "-o", "@earth.lwo"});
    ASSERT_EQ(o.status, 0) << o.err;
    // Splits an IFF file into its top-level chunks, each with its tag and its whole bytes
    // including the header. It trusts the lengths it reads, so it is meant for well-formed files
    // only.
    auto chunks = [](const Bytes &file) {
        std::vector<std::pair<std::string, Bytes>> list;
        // Starts behind the 12 bytes of "FORM", its size and its type, and goes on as long as a
        // full 8-byte chunk header is left.
        for (size_t p = 12; p + 8 <= file.size();) {
            uint32_t n = uint32_t(file[p + 4]) << 24 | uint32_t(file[p + 5]) << 16 | uint32_t(file[p + 6]) << 8 |
                         file[p + 7];
            // IFF pads a chunk of odd length with one byte that its length does not count: a
            // length of 5 takes 8 + 5 + 1 = 14 bytes. Without the pad the next header would be
            // read one byte too early.
            const size_t size = 8 + n + (n & 1);
            list.push_back({std::string(file.begin() + long(p), file.begin() + long(p) + 4),
                            Bytes(file.begin() + long(p), file.begin() + long(p + size))});
            p += size;
        }
        return list;
    };
    std::ifstream in(earth, std::ios::binary);
    const auto a = chunks(Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    const auto b = chunks(Get("earth.lwo"));
    // ASSERT, because the loop below uses one index for both lists.
    ASSERT_EQ(a.size(), b.size());
    int changed = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].first, b[i].first);
        if (a[i].second == b[i].second) continue;
        ++changed;
        EXPECT_TRUE(a[i].first == "VMAP" || a[i].first == "VMAD") << a[i].first;
        // The bytes behind the 8-byte header name the kind of vertex map, so a weight or colour
        // map that had been rewritten would be caught here.
        EXPECT_EQ(std::string(a[i].second.begin() + 8, a[i].second.begin() + 12), "TXUV");
    }
    EXPECT_GT(changed, 0);
}

TEST_F(BatchTest, DrawWritesTheLayout) {
    Outcome o = Run({"draw", "--mesh", "@strip.obj", "--points", "2,0", "-o", "@uv.svg"});
    ASSERT_EQ(o.status, 0) << o.err;
    const Bytes svg = Get("uv.svg");
    EXPECT_EQ(std::string(svg.begin(), svg.begin() + 4), "<svg");
    // Without -o the picture goes to standard output.
    o = Run({"draw", "--mesh", "@strip.lwo"});
    EXPECT_EQ(o.out.rfind("<svg", 0), 0u);
    // A picture named .png is rendered, for draw and for a run's --svg.
    for (const auto &args : {std::vector<std::string>{"draw", "--mesh", "@strip.lwo", "-o", "@uv.png"},
                             {"run", "UV_GetLength", "--mesh", "@strip.lwo", "--points", "0,1", "--svg", "@uv.png"}}) {
        // Both runs write the same name, so the file is removed first. Otherwise the second check
        // could read the picture of the first run.
        fs::remove(Path("uv.png"));
        o = Run(args);
        ASSERT_EQ(o.status, 0) << o.err;
        const Bytes png = Get("uv.png");
        // Compares the 8-byte PNG signature. The min keeps the range inside a shorter file, which
        // then fails the comparison instead of being read past its end.
        EXPECT_EQ(std::string(png.begin(), png.begin() + std::min<size_t>(8, png.size())), "\x89PNG\r\n\x1a\n");
    }
    o = Run({"draw", "--mesh", "@strip.lwo", "--labels", "some"});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("--labels: expected one of none, selection, all, found \"some\""), std::string::npos) << o.err;
}

// --polygons and --group choose the polygons draw draws; both add up, in any order.
TEST_F(BatchTest, DrawDrawsOnlyThePolygonsNamed) {
    // Draws the strip without labels and returns its polygon edges in sorted order, so two
    // drawings are equal when they show the same edges, whatever order the polygons were named or
    // drawn in.
    auto outline = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"draw", "--mesh", "@strip.lwo", "--labels", "none"});
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, 0) << o.err;
        std::vector<svgread::Segment> segments = svgread::Segments(svgread::Attribute(o.out, "polygons", "d"));
        std::sort(segments.begin(), segments.end());
        return segments;
    };
    const auto left = outline({"--group", "Left"});
    EXPECT_EQ(left, outline({"--polygons", "5,4,1,0"}));
    // A block of 2 by 2 quads has 3 rows and 3 columns of lines with 2 edges each, so 6 + 6 = 12.
    // An edge shared by two quads counts once; counted for each quad there would be 16.
    EXPECT_EQ(left.size(), 12u); // a 2 by 2 block of quads
    EXPECT_EQ(outline({"--group", "Left", "--polygons", "2"}), outline({"--polygons", "0,1,2,4,5"}));
    // --points and --uv-box mark things as selected but do not narrow what is drawn, so the number
    // of edges is the same as without them.
    EXPECT_EQ(outline({"--points", "0,1", "--uv-box", "0,0,1,1"}).size(), outline({}).size()); // only select
    EXPECT_GT(outline({}).size(), left.size());
}

TEST_F(BatchTest, AScenarioMayNameAMeshFile) {
    // A folder with a mesh file's name, for the second of the bad scenarios below.
    fs::create_directory(Path("folder.lwo"));
    const std::string text = R"({"mesh": {"file": "strip.lwo", "selected": {"points": [0, 1, 2]}},
                                 "steps": [{"run": "UV_GetLength"}]})";
    // The folder is passed along because the scenario names its mesh relative to it. A path
    // relative to the test's working directory would not find strip.lwo.
    orbhost::Scenario scenario = orbhost::ReadScenario(orbhost::ParseInput(text), folder_.string());
    EXPECT_EQ(scenario.mesh.points.size(), 15u);
    EXPECT_EQ(scenario.mesh.currentMap, "Texture");
    EXPECT_EQ(scenario.mesh.selectedPoints, (std::vector<uint32_t>{0, 1, 2}));
    const char *bad[][2] = {
        {R"({"mesh": {"file": "none.obj"}, "steps": []})", "mesh.file: "},
        {R"({"mesh": {"file": "folder.lwo"}, "steps": []})", "mesh.file: "},
        {R"({"mesh": {"file": "strip.lwo", "points": []}, "steps": []})", "mesh.points: unknown key"},
        {R"({"mesh": {"file": "strip.lwo", "layer": 4}, "steps": []})", "mesh.layer: the mesh has no layer 4"},
    };
    // Each error must begin with the path of the key at fault, such as "mesh.layer: ", so that a
    // user finds the place in the scenario. Reading without an exception is a failure too, which
    // ADD_FAILURE records.
    for (const auto &b : bad) {
        try {
            orbhost::ReadScenario(orbhost::ParseInput(b[0]), folder_.string());
            ADD_FAILURE() << b[0];
        } catch (const orbhost::InputError &e) {
            EXPECT_EQ(std::string(e.what()).rfind(b[1], 0), 0u) << e.what();
        }
    }
}

// No output goes over an input mesh, by whatever name, nor onto another output of the run.
TEST_F(BatchTest, NoOutputReplacesTheInput) {
    // Symbolic link targets are relative to the link's own folder, so the bare names here mean
    // files beside the links.
    fs::create_symlink("strip.lwo", Path("link.lwo"));
    fs::create_hard_link(Path("strip.lwo"), Path("hard.lwo"));
    // This link points to a file that does not exist yet. Comparing files on disk cannot show that
    // "-o out.lwo" and "--svg ahead.svg" meet, so the link has to be followed by name before
    // anything is written.
    fs::create_symlink("out.lwo", Path("ahead.svg"));
    // The same file with a "." step in its path, which operator/ keeps, so that comparing the two
    // paths as text would not find them equal.
    const std::string dotted = (folder_ / "." / "strip.lwo").string();
    const struct {
        std::vector<std::string> args;
        const char *err;
    } cases[] = {
        {{"draw", "--mesh", "@strip.lwo", "-o", "@strip.lwo"},
         "strip.lwo: is the input file; a picture is never written over it"},
        {{"draw", "--mesh", "@strip.lwo", "-o", dotted},
         "strip.lwo by another name; a picture is never written over it"},
        {{"draw", "--mesh", "@link.lwo", "-o", "@hard.lwo"}, "hard.lwo: is the input file"},
        {{"run", "RoundUVValue", "--mesh", "@strip.lwo", "--points", "all", "--svg", "@link.lwo"},
         "link.lwo: is the input file "},
        {{"run", "RoundUVValue", "--mesh", "@strip.lwo", "--points", "all", "--in-place", "--svg", "@hard.lwo"},
         "hard.lwo: is also the mesh output"},
        {{"tool", "--mesh", "@strip.lwo", "--mark", "0.1,0.5", "--apply", "0.93,0.5", "--svg", "@strip.lwo"},
         "strip.lwo: is the input file"},
        {{"run", "RoundUVValue", "--mesh", "@strip.lwo", "--points", "all", "-o", "@out.lwo", "--svg", "@out.lwo"},
         "out.lwo: is also the mesh output"},
        {{"run", "RoundUVValue", "--mesh", "@strip.lwo", "--points", "all", "-o", "@out.lwo", "--svg", "@ahead.svg"},
         "ahead.svg: is also the mesh output"},
        {{"run", "RoundUVValue", "--mesh", "@strip.lwo", "--points", "all", "-o", "-", "--svg", "-"},
         "-: is also the mesh output"},
    };
    const Bytes before = Get("strip.lwo");
    for (const auto &c : cases) {
        Outcome o = Run(c.args);
        EXPECT_EQ(o.status, 2) << c.args.back() << ": " << o.err;
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
        EXPECT_EQ(Get("strip.lwo"), before);
        // Writing by renaming a new file into place would turn the link into a regular file while
        // the input's bytes stayed the same, so the comparison above would not notice it.
        EXPECT_TRUE(fs::is_symlink(Path("link.lwo")));
        EXPECT_FALSE(fs::exists(Path("out.lwo")));
    }
}

// "-o -" puts the file on standard output, and standard output holds nothing else.
TEST_F(BatchTest, StandardOutputHoldsTheOutputFileAlone) {
    Outcome o = Run({"run", "UV_GetLength", "--mesh", "@strip.lwo", "--points", "0,1,2", "-o", "-"});
    ASSERT_EQ(o.status, 0) << o.err;
    meshio::MeshFile obj;
    meshio::Problem problem;
    // The input is an LWO2, yet what arrives on standard output is read as OBJ text. The reader
    // would stumble over a measured value or a message mixed into it.
    EXPECT_TRUE(
        meshio::ReadMeshBytes("stdout.obj", meshio::Format::kObj, Bytes(o.out.begin(), o.out.end()), obj, problem))
        << problem.Text();
    EXPECT_EQ(obj.mesh.points.size(), 15u);
    // The length normally goes to stdout, which the mesh occupies here, so it moves to stderr. The
    // newline in front makes it a line of its own and keeps "info: 0.4" from matching.
    EXPECT_NE(o.err.find("\n0.4\n"), std::string::npos) << o.err; // the measured value
    const std::vector<std::string> pictures[] = {
        {"draw", "--mesh", "@strip.obj", "-o", "-"},
        {"run", "UV_GetLength", "--mesh", "@strip.lwo", "--points", "0,1,2", "--svg", "-"},
        {"tool", "--mesh", "@strip.lwo", "--mark", "0.1,0.5", "--svg", "-"},
    };
    for (const auto &args : pictures) {
        o = Run(args);
        EXPECT_EQ(o.out.rfind("<svg", 0), 0u) << args[0] << ": " << o.out.substr(0, 40);
        // "</svg>" and its newline are 7 characters, so the last one found must end exactly where
        // the output ends.
        EXPECT_EQ(o.out.size() - o.out.rfind("</svg>\n"), 7u) << args[0];
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"strip.lwo", "strip.obj"}));
}

TEST_F(BatchTest, InPlaceEditsTheFileALinkNames) {
    fs::create_directory(Path("meshes"));
    fs::rename(Path("strip.lwo"), Path("meshes/strip.lwo"));
    // The mode 0640 differs from the 0644 that new files commonly get, so a replacement file that
    // did not take over the old permissions would show.
    ASSERT_EQ(chmod(Path("meshes/strip.lwo").c_str(), 0640), 0);
    fs::create_symlink("meshes/strip.lwo", Path("strip.lwo"));
    const Bytes before = Get("meshes/strip.lwo");
    Outcome o = Run(
        {"run", "RoundUVValue", "--mesh", "@strip.lwo", "--points", "3", "--resolution", "64", "--in-place"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(fs::is_symlink(Path("strip.lwo")));
    EXPECT_NE(Get("meshes/strip.lwo"), before);
    struct stat s {};
    ASSERT_EQ(stat(Path("meshes/strip.lwo").c_str(), &s), 0);
    // The mask drops the file type from st_mode and leaves the permission, set-id and sticky bits.
    EXPECT_EQ(s.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"meshes", "strip.lwo", "strip.obj"}));
    // A single entry means that no temporary file was left beside the real mesh, in the folder the
    // link leads to.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("meshes")), fs::directory_iterator()), 1);

    // Several names of one file: not parted silently.
    fs::create_hard_link(Path("strip.obj"), Path("twin.obj"));
    const Bytes obj = Get("strip.obj");
    o = Run({"run", "RoundUVValue", "--mesh", "@strip.obj", "--points", "3", "--resolution", "64", "--in-place"});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("strip.obj: has 2 hard links; "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("-o"), std::string::npos) << o.err;
    // The other name must still show the old bytes. The message offers -o as the way out, since a
    // new file leaves both names alone.
    EXPECT_EQ(Get("twin.obj"), obj);
}

// What only orbhost's main() reads: a scenario file that is not a regular file is refused at once.
TEST_F(BatchTest, AScenarioMustBeARegularFile) {
    // Opening a FIFO for reading waits until someone writes to it, and /dev/zero never ends. Both
    // have to be recognised by their type before they are read, or the program would hang, which
    // is why this test uses Spawn.
    ASSERT_EQ(mkfifo(Path("pipe.json").c_str(), 0644), 0);
    fs::create_directory(Path("folder.json"));
    const struct {
        std::string path;
        const char *err;
    } cases[] = {
        {Path("pipe.json"), "pipe.json: is a FIFO (named pipe), not a regular file"},
        {Path("folder.json"), "folder.json: is a directory, not a regular file"},
        {"/dev/zero", "/dev/zero: is a character device, not a regular file"},
    };
    for (const auto &c : cases) {
        Outcome o = Spawn({"scenario", c.path, "--module", ORB_MODULE_PATH});
        EXPECT_EQ(o.status, 2) << c.path << ": " << o.err;
        EXPECT_NE(o.err.find(c.err), std::string::npos) << o.err;
    }
}

// The example's own files: none may be another of them by a link, since each is read later.
TEST_F(BatchTest, TheExampleRefusesAnOutputThatIsItsInput) {
    const fs::path out = folder_ / "example";
    fs::create_directory(out);
    // The relative target means strip.lwo inside the example folder, not the one SetUp wrote. It
    // does not exist yet, so the clash between the two outputs has to be found before the first of
    // them is written.
    fs::create_symlink("strip.lwo", out / "1-UV_SetAlign.svg");
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = orbhost::RunExample(out.string(), ORB_MODULE_PATH);
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_NE(err.find("1-UV_SetAlign.svg: is the same file as "), std::string::npos) << err;
    // The one entry is the link made above.
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1); // nothing written
}

} // namespace

// The result document of each verb, as a pipeline reads it: valid by the schema, with the
// typed values beside the texts (the tool's hits, the measured numbers, the options with
// their defaults, the codes of refusals and messages, a picture's real kind).
TEST_F(BatchTest, ResultDocumentsAreTypedAndMatchTheSchema) {
    using hostsim::Json;
    // `pointer` is a JSON pointer into the result document and `expected` the JSON that must stand
    // there. A file name that begins with "@" in the expected text stands for one in the test's
    // folder, as in the arguments.
    const struct {
        std::vector<std::string> args;
        int status;
        const char *pointer; // a part of the document, and what it must be
        const char *expected;
    } cases[] = {
        {{"tool", "--mesh", "@strip.lwo", "--mark", "0.1,0.5", "--apply", "0.551,0.5"},
         0,
         "/files/0/hits",
         R"([{"click": "mark", "at": [0.1, 0.5], "handle": 1, "uv": [0.1, 0.5], "refs": {"shared": 1, "perPolygon": 0}},
             {"click": "apply", "at": [0.551, 0.5], "handle": 10, "uv": [0.55, 0.5],
              "refs": {"shared": 0, "perPolygon": 2}}])"},
        {{"tool", "--mesh", "@strip.lwo", "--mark", "0.1,0.5"},
         3,
         "/options",
         R"({"selection": {"points": [], "polygons": [], "groups": [], "uvBox": null, "layers": null},
             "labels": null, "size": null, "output": null, "outputDir": null, "jobs": 1, "shard": null, "report": null,
             "resume": null, "noChangeOk": false, "recursive": false, "noClobber": false, "quiet": false,
             "inPlace": false, "outputFormat": null, "picture": null, "pictureDir": null, "pictureFormat": null, "panel": {"axis": "u", "centre": 0.5}, "pickRadius": 0.01,
             "clicks": [{"click": "mark", "at": [0.1, 0.5]}], "accept": false})"},
        {{"tool", "--mesh", "@strip.lwo", "--mark", "0.1,0.52"}, 2, "/files/0/code", R"("click-out-of-reach")"},
        {{"run", "UV_RotX", "--mesh", "@strip.lwo", "--points", "0,6"},
         0,
         "/files/0/results",
         R"([{"kind": "angle", "text": "-63.4349", "values": [-63.4349]}])"},
        {{"run", "UV_RotX", "--mesh", "@strip.lwo", "--points", "0,6"}, 0, "/files/0/messages/0/code", R"("angle")"},
        {{"run", "UV_SetAlign", "--mesh", "@strip.lwo", "--points", "0,6", "--mode", "each"},
         3,
         "/files/0/messages",
         R"([{"kind": "warning", "first": "Need 3 pts or more", "second": null, "code": "need-3-points"}])"},
        {{"run", "RoundUVValue", "--mesh", "@strip.obj", "--points", "all", "--resolution", "64", "--snap", "centre"},
         0,
         "/options/panel",
         R"({"snap": "center", "axis": "uv", "resolution": 64})"},
        {{"run", "RoundUVValue", "--mesh", "@strip.lwo", "--points", "all", "-o", "@out.lwo", "--svg", "@out.png"},
         0,
         "/files/0/written",
         R"([{"kind": "mesh", "path": "@out.lwo"}, {"kind": "png", "path": "@out.png"}])"},
        {{"run", "RoundUVValue", "--mesh", "@strip.lwo", "--points", "all", "--map", "Nothing"},
         2,
         "/files/0/code",
         R"("map-missing")"},
        {{"run", "UV_GetLength", "--mesh", "@strip.lwo", "--points", "all", "--map", "Texture"},
         0,
         "/map",
         R"("Texture")"},
        {{"run", "UV_GetLength", "--mesh", "@missing.lwo", "--points", "all"}, 2, "/files/0/code", R"("read-failed")"},
        {{"draw", "--mesh", "@strip.lwo", "-o", "@uv.png"},
         0,
         "/files/0/written",
         R"([{"kind": "png", "path": "@uv.png"}])"},
        {{"draw", "--mesh", "@strip.lwo", "-o", "@uv.svg"}, 0, "/server", "null"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        const std::string what = ::testing::PrintToString(c.args);
        const Outcome o = Run(args);
        EXPECT_EQ(o.status, c.status) << what << o.err;
        // ASSERT, because parse would throw on text that is not JSON. The check also shows that
        // --json leaves nothing else on standard output, also for runs that end with 2 or 3.
        ASSERT_TRUE(Json::accept(o.out)) << what << o.out;
        EXPECT_TRUE(testfiles::MatchesSchema(o.out, Path(""))) << what;
        const Json doc = Json::parse(o.out);
        EXPECT_EQ(doc["schema"], "orbhost-result/1");
        EXPECT_EQ(doc["orbhost"]["version"], ORB_VERSION);
        EXPECT_EQ(doc["command"], c.args[0]);
        std::string expected = c.expected;
        // Replaces the "@" behind an opening quote by the folder's path and leaves the quote in
        // place, which is why the position is at + 1. Path("") has to end in a separator for the
        // name to join on correctly.
        for (size_t at; (at = expected.find("\"@")) != std::string::npos;) expected.replace(at + 1, 1, Path(""));
        // Both sides are compared as parsed values, so the spacing and line breaks of the expected
        // text do not matter.
        EXPECT_EQ(doc.at(Json::json_pointer(c.pointer)), Json::parse(expected)) << what;
    }
}
