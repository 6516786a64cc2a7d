// The journal of a batch run (--report FILE) and its resume (--resume FILE). The journal gets
// one JSON line per file as that file ends: the file's entry of the result document
// (batch_result.h) with one more key, "journal", holding what a resume needs: the file as named,
// the verb, the server, a fingerprint of the options that change the result, the digest of the
// input as the run read it and of each output as it was written. Each line goes to the end of
// the file in one write and is synced to the disk before the next file's line, so that a task
// killed at any moment leaves a record of every file that ended, and several processes may
// append to one journal. docs/farm.md tells what the journal holds and how a resume uses it.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../hostsim/json.h"
#include "batch.h"
#include "batch_result.h"

namespace orbhost {

// The journal's version, in every line's "journal" key.
constexpr int kJournalVersion = 1;

// The digest (32 hex digits) of a file's bytes, or none when it cannot be read.
std::optional<std::string> FileDigest(const std::string &path);

// What decides a file's result besides its bytes: the verb, the server, the module's bytes and
// every option that changes what the run does to the file (the panel and tool options, the
// selection, --map, --output-format, --labels). Not where the outputs go, how many run at once,
// the shard, the journal or the document: those change no file's result.
struct RunIdentity {
    std::string command, server, options; // options: a digest of them, 32 hex digits
};
RunIdentity IdentityOf(const BatchCommands &c);

// The line of one ended file: `entry` (its entry of the result document) with the "journal" key.
// `output` is the file the run wrote (its mesh or picture), whose digest the line keeps;
// `inputDigest` the input's as it was before the run.
hostsim::Json JournalLine(const hostsim::Json &entry, const RunIdentity &identity, const std::string &file,
                          const std::optional<std::string> &inputDigest, const std::optional<std::string> &output);

// A journal open for appending. Open makes the file if it is missing; a journal that ends in a
// torn line (a task killed as it wrote) gets a line end first, so that the next line stays whole.
class JournalWriter {
public:
    static std::unique_ptr<JournalWriter> Open(const std::string &path, std::string &error);
    ~JournalWriter();
    JournalWriter(const JournalWriter &) = delete;
    JournalWriter &operator=(const JournalWriter &) = delete;
    // Appends the line (compact, one write, then synced); returns why it could not.
    std::optional<std::string> Append(const hostsim::Json &line);

private:
    JournalWriter() = default;
    std::optional<std::string> Write(const std::string &bytes);
    std::string path_;
#ifdef _WIN32
    void *handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

// The lines of a journal, in order. A line cut short (its JSON text ends before it is whole: a
// task killed as it wrote it) is left out and counted in `torn`; an empty line is skipped; any
// other line that is not a journal line is refused ("FILE:LINE: ..."). A missing journal has no
// lines (the first run of a command that resumes from its own report).
std::optional<std::string> SplitJournal(const std::string &text, const std::string &file,
                                        std::vector<hostsim::Json> &lines, size_t &torn);
std::optional<std::string> ReadJournal(const std::string &file, std::vector<hostsim::Json> &lines, size_t &torn);

// Whether a file that ended with `status` is done, for a resume: kept (0) and no change (3).
// Bad input (2) is run again: it also says an output could not be written, which may not last.
bool DoneStatus(int status);

// The entry (without its "journal" key) of the last line about `file` with this identity, when
// that line says it is done and the file still holds the bytes it read (or, for a run that
// wrote over its input, the bytes it wrote), and the output it wrote is `output` and still
// holds those bytes; none otherwise.
std::optional<hostsim::Json> DoneEntry(const std::vector<hostsim::Json> &lines, const RunIdentity &identity,
                                       const std::string &file, const std::optional<std::string> &inputDigest,
                                       const std::optional<std::string> &output);

// The progress lines of --progress, in the manner of `ffmpeg -progress`: one block of
// key=value lines per file ended (or skipped), ending with progress=continue, and after the
// last file one block of the totals (no file=, status= the exit status) ending with progress=end.
struct ProgressCounts {
    size_t done = 0, total = 0, skipped = 0;
    size_t kept = 0, noChange = 0, badInput = 0, fault = 0, notRun = 0, stopped = 0;
    void Count(int status);
};
std::string ProgressBlock(const std::optional<std::string> &file, int status, const ProgressCounts &counts,
                          double elapsed, bool end);

// The journal side of one batch run: --report opened, --resume read, and --progress, for the
// run over many files and for one file alike.
class RunJournal {
public:
    // Reads the journal of --resume and opens the one of --report; returns the refusal (a bad
    // journal line, a journal that cannot be opened), before anything runs.
    std::optional<std::string> Open(const BatchCommands &c, size_t files);
    // The entry the resume journal holds for `file` when it is done there (DoneEntry), or none;
    // `output` is where this run would write it.
    std::optional<hostsim::Json> Done(const std::string &file, const std::optional<std::string> &output) const;
    // A file left as done (its recorded status), and a file that ended: its line appended and
    // its progress block printed.
    void Skipped(const std::string &file, int status);
    void Ended(const std::string &file, const hostsim::Json &entry, const FileRecord &record,
               const std::optional<std::string> &inputDigest);
    // The last progress block, with the run's exit status.
    void Finish(int status);
    // Whether a line could not be appended (its message printed): the run then ends with 1.
    bool Failed() const { return failed_; }
    bool progress = false, reporting = false;

private:
    RunIdentity identity_;
    std::unique_ptr<JournalWriter> writer_;
    std::vector<hostsim::Json> lines_;
    ProgressCounts counts_;
    double start_ = 0;
    bool failed_ = false;
};

} // namespace orbhost
