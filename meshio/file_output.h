// Writing an output file so that nothing is destroyed that should not be. The bytes go to a
// temporary file beside the target, which is renamed over it only when complete; before that:
// - the target, by whatever name (a symbolic link, a hard link, "./"), is none of the run's
//   input files, unless the output is meant to replace that input (in place);
// - an existing target is a regular file with one name only, that its user may write, on a
//   file system mounted for writing (devices, FIFOs, sockets and folders are never replaced);
// - a symbolic link is followed: the file it names is replaced and the link stays;
// - a replaced file keeps its permission bits, and its owner and group where the process may
//   set them; a new file gets 0666 less the umask;
// - each input is still the file that was read (identity, size, modification time).
// From the last of these checks through the rename the run holds an advisory lock on an
// existing target (fcntl open-file-description locks, else flock), which another run waits for,
// a few seconds at most; under it the target must still be the file the run looked at (the same
// file, size and modification time), and a target that was missing is put in place only while
// it still is (a rename that replaces nothing). So of two runs that write one file at once, the
// second sees the first's file and is refused, never both kept with one lost. Windows, which
// replaces no file a handle holds open, locks the target (LockFileEx) for the checks only and
// holds a lock file beside it, removed when closed, through the rename. A program that takes no
// lock is still caught by the stamps, except in the moment from the last check to the rename.
// The temporary file's name starts with a dot, a shortened prefix of the target's name and a
// hash of the whole name, then the host's name, the process id and a counter; a run stopped by
// SIGINT, SIGTERM or SIGHUP (a console break on Windows) removes it, and a later run on the same
// target removes the ones that this host's processes left and that no longer exist (never
// another host's: its processes cannot be seen from here). "-" names standard output. Names are
// the program's text (path_text.h); messages show them as given.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "meshio/byte_sink.h"
#include "meshio/content_digest.h"
#include "meshio/file_state.h"
#include "meshio/problem.h"

namespace meshio {

struct GuardedInput {
    std::string path;
    FileStamp stamp;          // as it was read
    bool replaceable = false; // the output may replace it (an edit in place)
    // The bytes as read, for a check that reads the file again; none for bytes from elsewhere.
    std::optional<ContentDigest> digest = std::nullopt;
};

// How long a run waits for another's lock on its target: far longer than a run holds it (its
// last checks and the rename), so only a program that keeps the file locked is refused.
inline constexpr std::chrono::milliseconds kLockWait{5000};

struct OutputGuard {
    std::vector<GuardedInput> inputs;
    // Why an output onto a non-replaceable input is refused, after "is the input file".
    std::string inputRefusal = "it is only overwritten in place when asked";
    // Run when the temporary file is complete and every check passed, under the target's lock,
    // just before the rename; false abandons the write (the temporary file removed) with
    // `problem` filled.
    std::function<bool(Problem &)> lastCheck;
    // How long to wait for another program's lock on the target before the write is refused.
    std::chrono::milliseconds lockWait = kLockWait;
    // An existing target is left as it is, never replaced (--no-clobber): the write ends as
    // Placement::kLeft, also when another run makes the file after the checks (the rename of
    // a new target replaces nothing). The checks of the input still refuse a target that is it.
    bool keepExisting = false;
};

// What a write that was not refused did with its target.
enum class Placement {
    kWritten,   // the new bytes were put in place
    kUnchanged, // the target held these very bytes already: it was not touched (nor its time)
    kLeft,      // the target existed and keepExisting left it
};

inline constexpr const char *kStandardOutput = "-";

// The one check that an input is still the file that was read: its path names the same file,
// of the same size and modification time; false with the refusal if not ("PATH: changed since
// it was read: CHANGE (another run wrote it?); nothing was written", CHANGE as StampChange
// tells it). With `again` the file is read again into it (for a write over its source), and
// must then also hold the same bytes (the input's digest).
bool InputUnchanged(const GuardedInput &input, Problem &problem, std::vector<uint8_t> *again = nullptr);

// The refusals that can be known before anything is written: false with `problem` filled.
bool CheckOutput(const std::string &path, const OutputGuard &guard, Problem &problem);

// Checks as above, then writes `bytes` to `path` through a temporary file (or to standard
// output for "-"). On failure nothing is left: the target as it was, no temporary file.
bool WriteOutput(const std::string &path, const std::vector<uint8_t> &bytes, const OutputGuard &guard,
                 Problem &problem);

// What makes an output's bytes as they are written: puts them into the sink, or returns false
// with `problem` filled. It need not look at the sink's failures: WriteOutput does.
using OutputProducer = std::function<bool(ByteSink &, Problem &)>;

// The same with the bytes made while they are written: checks as above, then the producer runs
// into the temporary file (a buffer of about 1 MB before it, larger pieces straight through),
// so the output is never held whole. A producer that fails, or a write that fails, at any
// point leaves nothing: the target as it was, no temporary file; the producer's problem is
// the one told when both fail. Standard output gets the bytes only once the producer has
// made them all (a failed producer writes nothing there).
// An existing target that holds the same bytes as the complete temporary file, compared under
// the target's lock after every other check, is not replaced: the temporary file is removed
// and `placed` (where given) says kUnchanged, so the target keeps its modification time.
bool WriteOutput(const std::string &path, const OutputProducer &produce, const OutputGuard &guard, Problem &problem,
                 Placement *placed = nullptr);

// Whether two output names would write the same file: the same existing file by identity,
// else the same place once links are followed; "-" (standard output) only matches itself.
bool SameOutput(const std::string &a, const std::string &b);

} // namespace meshio
