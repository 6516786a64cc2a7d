// The journal of --report and its resume (--resume), --progress and --no-change-ok: the
// journal's lines as a killed or crowded task leaves them, and orbhost run as a program.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "hostsim/json.h"
#include "orbhost_process.h"
#include "runner/journal.h"
#include "temp_folder.h"

#ifndef ORB_HOST_PATH
#define ORB_HOST_PATH "orbhost"
#endif

namespace {

namespace fs = std::filesystem;
using hostsim::Json;
using Outcome = testfiles::ProcessOutcome;

// A file that cannot be opened reads as an empty string, so a missing file shows up in a test as
// wrong content, not as an error here.
std::string Slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The first corner's UV, 0.2,0.1, is the one NoChangeOkAndProgress marks. On a grid of 64 it lies
// off the lines (0.2 * 64 = 12.8), so rounding has something to change.
constexpr const char *kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.2 0.1\nvt 0.6 0.1\nvt 0.4 0.9\nf 1/1 2/2 3/3\n";
constexpr const char *kQuad =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0.1 0.1\nvt 0.3 0.1\nvt 0.3 0.5\nvt 0.1 0.5\nf 1/1 2/2 3/3 4/4\n";

// Each test works in its own temporary folder. The commands and the journals name files relative
// to it ("in/f1.obj", "j"), while the checks reach the same files through Path().
class JournalTest : public testfiles::TempFolderTest {
protected:
    JournalTest() : TempFolderTest("journal") {}
    // Creates the folders in the name first, so "in/a.obj" needs no setup. An existing file is
    // replaced whole, which is how the resume tests change an input or an output between two runs.
    void Put(const std::string &name, const std::string &text) const {
        fs::create_directories(fs::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Get(const std::string &name) const { return Slurp(Path(name)); }
    Outcome Orbhost(const std::vector<std::string> &args) const {
        return testfiles::RunProgram(ORB_HOST_PATH, args, folder_.string(), folder_.string(), 120);
    }
    // Reads a journal that must be whole: a refusal or a torn line fails the test. ReadJournal
    // returns an optional message, empty on success; the `*e` in the failure text is evaluated
    // only when there is one.
    std::vector<Json> Lines(const std::string &name) const {
        std::vector<Json> lines;
        size_t torn = 0;
        const auto e = orbhost::ReadJournal(Path(name), lines, torn);
        EXPECT_FALSE(e) << *e;
        EXPECT_EQ(torn, 0u);
        return lines;
    }
};

// The smallest line the reader accepts, with no digests and no output. Its newline matters: it is
// what separates the line from the next one when the tests join several. The default "opts" has to
// match the RunIdentity of the test below.
std::string Line(const std::string &file, int status, const std::string &options = "opts") {
    return hostsim::Dump({{"status", status},
                          {"journal",
                           {{"version", orbhost::kJournalVersion},
                            {"file", file},
                            {"command", "run"},
                            {"server", "S"},
                            {"options", options}}}}) +
           "\n";
}

// Draws the line between a torn journal and a wrong one. A line cut short is counted and passed
// over, even in the middle, since a killed task leaves such lines; a line that is broken in
// another way refuses the whole journal.
TEST(Journal, LinesAsKilledAndCrowdedTasksLeaveThem) {
    const std::string a = Line("a.obj", 0), b = Line("b.obj", 3);
    // The two counts are compared only where `refusal` is empty; in the other rows their zeros say
    // nothing.
    struct Case {
        std::string text;
        size_t lines, torn;
        std::string refusal; // empty: read
    };
    // The first 20 characters of a line are an object that is never closed, hence torn.
    // "{"status": 0,, }" is closed but malformed, hence refused. The last row looks for the
    // literal "version":1, so it needs changing whenever kJournalVersion does, or the replacement
    // finds nothing and the line is read as good.
    const Case cases[] = {
        {a + b, 2, 0, ""},
        {"", 0, 0, ""},
        {a + "\n\r\n" + b, 2, 0, ""},                                   // empty lines (two writers mending one tear)
        {a + b.substr(0, 20), 1, 1, ""},                                // killed as it wrote its last line
        {a + b.substr(0, 20) + "\n" + b, 2, 1, ""},                     // a torn line ended by the next writer
        {a + "{\"status\": 0}\n" + b, 0, 0, "j:2: not a journal line"}, // no journal record
        {a + "status=0\n", 0, 0, "j:2: not a journal line"},
        {a + b + "{\"status\": 0,, }\n", 0, 0, "j:3: not a journal line"}, // broken, not cut short
        {a + "[1, 2]\n", 0, 0, "j:2: not a journal line"},
        {std::regex_replace(a, std::regex("\"version\":1"), "\"version\":9"), 0, 0, "j:1: a journal of another"},
    };
    for (const Case &c : cases) {
        std::vector<Json> lines;
        size_t torn = 0;
        // "j" is just the name to put in messages; no file is opened, so the rows can hold any
        // text.
        const auto e = orbhost::SplitJournal(c.text, "j", lines, torn);
        if (c.refusal.empty()) {
            EXPECT_FALSE(e) << c.text << *e;
            EXPECT_EQ(lines.size(), c.lines) << c.text;
            EXPECT_EQ(torn, c.torn) << c.text;
        } else {
            ASSERT_TRUE(e) << c.text;
            // Looks for the start of the message only: the option, the journal's name and the
            // number of the offending line, counted from 1.
            EXPECT_NE(e->find("--resume " + c.refusal), std::string::npos) << *e;
        }
    }
}

TEST(Journal, DoneIsTheLastLineWithTheSameBytesAndOptions) {
    // The same command, server and options as Line() writes, so that a row differs from it only by
    // what the row sets itself.
    const orbhost::RunIdentity id{"run", "S", "opts"};
    // Completes a line of Line() with the digests and the output path DoneEntry compares. What a
    // row leaves out becomes null, as for a run that wrote no output.
    auto line = [](const std::string &file, int status, const char *in, const char *out = nullptr,
                   const char *outDigest = nullptr, const char *options = "opts") {
        Json l = Json::parse(Line(file, status, options));
        l["journal"]["inputDigest"] = in;
        l["journal"]["output"] = out ? Json(out) : Json();
        l["journal"]["outputDigest"] = outDigest ? Json(outDigest) : Json();
        return l;
    };
    struct Case {
        const char *what;
        std::vector<Json> lines;
        std::optional<std::string> output;
        bool done;
    };
    // In each row the file is "a" and its bytes now have the digest "D". Where the output is the
    // input itself, the digest after the run counts: input "X" and output "D" is done, while input
    // "D" and output "X" means the file holds its old bytes again and must run. Where the output
    // is another file, a matching input is not enough: the path must be the one asked for now and
    // the file must still be there.
    const Case cases[] = {
        {"kept", {line("a", 0, "D")}, std::nullopt, true},
        {"no change", {line("a", 3, "D")}, std::nullopt, true},
        {"bad input runs again", {line("a", 2, "D")}, std::nullopt, false},
        {"a fault", {line("a", 1, "D")}, std::nullopt, false},
        {"stopped", {line("a", 143, "D")}, std::nullopt, false},
        {"other bytes", {line("a", 0, "E")}, std::nullopt, false},
        {"other options", {line("a", 0, "D", nullptr, nullptr, "other")}, std::nullopt, false},
        {"another file", {line("b", 0, "D")}, std::nullopt, false},
        {"the last line wins", {line("a", 0, "D"), line("a", 1, "D")}, std::nullopt, false},
        {"done after a failure", {line("a", 1, "D"), line("a", 0, "D")}, std::nullopt, true},
        {"written over its input: its output's bytes", {line("a", 0, "X", "a", "D")}, "a", true},
        {"written over its input, then changed", {line("a", 0, "D", "a", "X")}, "a", false},
        {"an output elsewhere now", {line("a", 0, "D", "missing/a", "X")}, "other/a", false},
        {"its output gone", {line("a", 0, "D", "missing/a", "X")}, "missing/a", false},
    };
    for (const Case &c : cases) {
        const auto entry = orbhost::DoneEntry(c.lines, id, "a", std::string("D"), c.output);
        EXPECT_EQ(entry.has_value(), c.done) << c.what;
        // The entry goes into the result as the file's document, so the journal's own record has
        // to be gone from it.
        if (entry) {
            EXPECT_FALSE(entry->contains("journal")) << c.what;
        }
    }
}

// Writers in several processes at once, one of them finding a torn line at the end: every line
// whole, none lost.
TEST_F(JournalTest, ProcessesAppendingAtOnceLeaveWholeLines) {
    // One whole line, then a piece without a newline. Whoever appends next must end that piece
    // first, or its own line would be glued to it and lost.
    Put("j", Line("first.obj", 0) + "{\"status\": 0, \"jour");
    constexpr int kWriters = 4, kEach = 50;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        // The child leaves through _exit on every path. Returning would run the rest of the test
        // program a second time, with the fixture's cleanup removing the folder under the other
        // writers.
        if (pid == 0) {
            std::string error;
            // Opened after the fork, so each process has a writer of its own, as separate orbhost
            // runs would, and none inherits the parent's.
            auto writer = orbhost::JournalWriter::Open(Path("j"), error);
            for (int i = 0; writer && i < kEach; ++i) {
                Json line = Json::parse(Line("w" + std::to_string(w) + "-" + std::to_string(i), 0));
                line["padding"] = std::string(3000, 'x'); // longer than a pipe's atomic write
                // Append returns a true value on failure. The exit codes tell the two failures
                // apart: 1 for a journal that did not open, 2 for a line that was not written.
                if (writer->Append(line)) _exit(2);
            }
            _exit(writer ? 0 : 1);
        }
        children.push_back(pid);
    }
    // All the writers have to be finished before the journal is read, or the count below would
    // depend on timing.
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<Json> lines;
    size_t torn = 0;
    const auto e = orbhost::ReadJournal(Path("j"), lines, torn);
    ASSERT_FALSE(e) << *e;
    EXPECT_EQ(torn, 1u);
    // 1 + 4 * 50 = 201: the line that was there and all the appended ones. The torn piece is
    // counted apart.
    EXPECT_EQ(lines.size(), size_t(1 + kWriters * kEach));
}

TEST(Journal, ProgressBlocks) {
    orbhost::ProgressCounts n;
    n.total = 3;
    // Status 0 counts as kept and 3 as no change, so two of the three files are done.
    n.Count(0);
    n.Count(3);
    EXPECT_EQ(orbhost::ProgressBlock(std::string("b.obj"), 3, n, 1.5, false),
              "file=b.obj\nstatus=3\nfiles_done=2\nfiles_total=3\nfiles_skipped=0\nkept=1\nno_change=1\nbad_input=0\n"
              "fault=0\nnot_run=0\nstopped=0\nelapsed=1.500\nprogress=continue\n");
    // 130 counts as stopped, and still as a done file: 3 of 3. The closing block has no file, so
    // its "file=" line is left out rather than printed empty.
    n.Count(130);
    const std::string end = orbhost::ProgressBlock(std::nullopt, 130, n, 2, true);
    EXPECT_EQ(end.find("file="), std::string::npos);
    EXPECT_NE(end.find("status=130\nfiles_done=3\n"), std::string::npos);
    EXPECT_NE(end.find("stopped=1\nelapsed=2.000\nprogress=end\n"), std::string::npos);
}

// A user's round trip: the journal of a folder run, the same command again resuming from it,
// then with a file changed, with other options, and for one file alone.
TEST_F(JournalTest, ReportThenResumeTheSameCommand) {
    for (int i = 0; i < 4; ++i) Put("in/f" + std::to_string(i) + ".obj", i % 2 ? kQuad : kTriangle);
    Put("in/bad.obj", "v 0 0 0\nf 1 oops\n");
    // The journal is both written and resumed from, so one command serves for the first run, when
    // there is no "j" yet, and for the later ones. Element 6 is the resolution, which is replaced
    // further down.
    const std::vector<std::string> command = {"run", "RoundUVValue", "in",  "--points", "all", "--resolution",
                                              "64",  "--output-dir", "out", "-j",       "2",   "--report",
                                              "j",   "--resume",     "j"};
    const Outcome first = Orbhost(command);
    // One unreadable file gives the whole run status 2, although the others were processed.
    EXPECT_EQ(first.status, 2) << first.err;
    const std::vector<Json> lines = Lines("j");
    ASSERT_EQ(lines.size(), 5u);
    // With -j 2 the files may end in any order, so the lines are looked up by name and not by
    // position.
    std::map<std::string, Json> byFile;
    for (const Json &l : lines) byFile[l["journal"]["file"]] = l;
    const Json &kept = byFile["in/f1.obj"];
    EXPECT_EQ(kept["status"], 0);
    EXPECT_EQ(kept["journal"]["output"], "out/f1.obj");
    EXPECT_EQ(kept["journal"]["outputDigest"], orbhost::FileDigest(Path("out/f1.obj")).value());
    EXPECT_EQ(kept["journal"]["inputDigest"], orbhost::FileDigest(Path("in/f1.obj")).value());
    EXPECT_EQ(kept["written"][0]["path"], "out/f1.obj"); // the document's own entry
    EXPECT_EQ(byFile["in/bad.obj"]["status"], 2);
    EXPECT_TRUE(byFile["in/bad.obj"]["journal"]["outputDigest"].is_null());

    // The unchanged time of writing shows that a skipped file's output was left alone, not written
    // again with the same bytes.
    const auto stamp = fs::last_write_time(Path("out/f1.obj"));
    const Outcome again = Orbhost(command);
    EXPECT_EQ(again.status, 2) << again.err; // bad.obj ran again; the rest are skipped
    EXPECT_NE(again.err.find("5 files, 4 skipped (done in the journal), exit status 2"), std::string::npos)
        << again.err;
    EXPECT_NE(again.err.find("in/f1.obj: skipped: done in the journal (0 kept)"), std::string::npos) << again.err;
    EXPECT_NE(again.err.find("  0 skipped"), std::string::npos) << again.err;
    EXPECT_EQ(fs::last_write_time(Path("out/f1.obj")), stamp);
    EXPECT_EQ(Lines("j").size(), 6u); // only bad.obj's line added

    // A changed input, a changed output, other options: run again.
    Put("in/f0.obj", kQuad);
    // Here the input is as before but the output no longer has the digest in the journal. With f0
    // and bad.obj that makes three files to run, leaving f1 and f3 to skip.
    Put("out/f2.obj", kQuad);
    const Outcome changed = Orbhost(command);
    EXPECT_NE(changed.err.find("5 files, 2 skipped"), std::string::npos) << changed.err;
    std::vector<std::string> other = command;
    other[6] = "128";
    // Resolution 128 matches no line, so all five files run, and their newest lines now carry the
    // other options.
    const Outcome options = Orbhost(other);
    EXPECT_EQ(options.err.find("skipped"), std::string::npos) << options.err;

    // Once bad.obj is mended, every file is done, and the document says which were skipped.
    Put("in/bad.obj", kTriangle);
    std::vector<std::string> json = command;
    json.push_back("--json");
    // Brings the journal back to resolution 64 after the run with 128, and processes the mended
    // bad.obj. The next run then finds every file done.
    Orbhost(json);
    const Outcome done = Orbhost(json);
    EXPECT_EQ(done.status, 0) << done.err;
    const Json document = Json::parse(done.out);
    ASSERT_EQ(document["files"].size(), 5u);
    // A file that was run may have no "skipped" member; the default makes that a failed check and
    // not an exception.
    for (const Json &f : document["files"]) EXPECT_EQ(f.value("skipped", false), true) << f;

    // One file, no children: the same journal and resume.
    const std::vector<std::string> one = {"run",     "RoundUVValue", "in/f3.obj", "--points", "all", "-o",
                                          "one.obj", "--report",     "one",       "--resume", "one"};
    EXPECT_EQ(Orbhost(one).status, 0);
    ASSERT_EQ(Lines("one").size(), 1u);
    EXPECT_EQ(Lines("one")[0]["journal"]["output"], "one.obj");
    const Outcome skipped = Orbhost(one);
    EXPECT_EQ(skipped.status, 0);
    EXPECT_NE(skipped.err.find("in/f3.obj: skipped: done in the journal"), std::string::npos) << skipped.err;
    // A skipped file adds no line, so resuming over and over does not make the journal grow.
    EXPECT_EQ(Lines("one").size(), 1u);
}

// A file written over itself holds what its run wrote: the resume knows it by that digest.
TEST_F(JournalTest, InPlaceResumesFromWhatItWrote) {
    Put("in/a.obj", kTriangle);
    Put("in/b.obj", kQuad);
    const std::vector<std::string> command = {"run", "RoundUVValue", "in",       "--points", "all",      "--resolution",
                                              "64",  "--in-place",   "--report", "j",        "--resume", "j"};
    ASSERT_EQ(Orbhost(command).status, 0);
    const std::string rounded = Get("in/a.obj");
    // Makes sure the run changed the file. Otherwise input and output digest would be equal, and
    // the skip below would prove nothing about which one is compared.
    EXPECT_NE(rounded, kTriangle);
    const Outcome again = Orbhost(command);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.err.find("2 files, 2 skipped"), std::string::npos) << again.err;
    Put("in/b.obj", kQuad); // put back as it was: run again
    const Outcome changed = Orbhost(command);
    // b.obj now matches the inputDigest of its line but not the outputDigest. As the output is the
    // file itself, that means the rounding is gone, and it runs again.
    EXPECT_NE(changed.err.find("2 files, 1 skipped"), std::string::npos) << changed.err;
    EXPECT_EQ(Get("in/a.obj"), rounded);
    // Two lines from the first run, none from the second, one for b.obj from the third.
    EXPECT_EQ(Lines("j").size(), 3u);
}

// The lines around the garbage are good, yet nothing is taken from them: the journal is checked as
// a whole before the first file runs, so not even the output folder is made.
TEST_F(JournalTest, ABadJournalRunsNothing) {
    Put("in/a.obj", kTriangle);
    Put("in/b.obj", kQuad);
    Put("j", Line("in/a.obj", 0) + "garbage\n" + Line("in/b.obj", 0));
    const Outcome o = Orbhost({"run", "RoundUVValue", "in", "--points", "all", "--output-dir", "out", "--resume", "j"});
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("--resume j:2: not a journal line"), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(Path("out")));
}

// Status 3 exits 0 with --no-change-ok, for one file and many; the files' own statuses stay.
TEST_F(JournalTest, NoChangeOkAndProgress) {
    Put("in/a.obj", kTriangle);
    Put("in/b.obj", kTriangle);
    Put("bad.obj", "f 1 oops\n");
    struct Case {
        std::vector<std::string> inputs;
        bool ok;
        int status;
    };
    const Case cases[] = {
        {{"in/a.obj"}, false, 3},           {{"in/a.obj"}, true, 0}, {{"in"}, false, 3}, {{"in"}, true, 0},
        {{"in/a.obj", "bad.obj"}, true, 2}, // only 3 becomes 0
    };
    for (const Case &c : cases) {
        // A mark with nothing applied: no change.
        std::vector<std::string> args = {"tool", "--mark", "0.2,0.1", "--json", "--progress"};
        args.insert(args.end(), c.inputs.begin(), c.inputs.end());
        if (c.ok) args.push_back("--no-change-ok");
        const Outcome o = Orbhost(args);
        EXPECT_EQ(o.status, c.status) << c.inputs[0] << c.ok << o.err;
        const Json document = Json::parse(o.out);
        // The option changes what the program returns, not what it reports: a file without a
        // change keeps its 3 in the document even where the exit status is 0.
        for (const Json &f : document["files"]) EXPECT_NE(f["status"], 0) << f; // as the files ended
        // A block per file, then the totals.
        const std::string end = "status=" + std::to_string(document["status"].get<int>()) +
                                "\nfiles_done=" + std::to_string(document["files"].size()) + "\n";
        EXPECT_NE(o.err.find(end), std::string::npos) << o.err;
        EXPECT_EQ(std::regex_search(o.err, std::regex("progress=end\n$")), true) << o.err;
        size_t blocks = 0;
        // Stepping on by one after a match keeps the search from finding the same place forever.
        // Two files give three blocks.
        for (size_t at = 0; (at = o.err.find("progress=", at)) != std::string::npos; ++at) ++blocks;
        EXPECT_EQ(blocks, document["files"].size() + 1) << o.err;
    }
}

} // namespace
