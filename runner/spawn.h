// orbhost running itself again: one child process per file of a run over many files, so that
// each file meets a freshly loaded module (the module keeps its remembered panel choices in
// globals for as long as it is loaded). posix_spawn on POSIX systems, CreateProcessW on Windows.
//
// The children of a run are one group: a stop of the parent (SIGTERM, SIGHUP, SIGINT; on
// Windows Ctrl+C or Ctrl+Break) is passed on to every child that runs and no other child is
// started, and no child outlives a parent that was killed outright (on Linux the child asks
// for SIGTERM at its parent's death, on Windows the children are in a job object that ends
// them with the parent).
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orbhost {

struct ChildRun {
    bool started = false;
    std::string startError; // why it could not be started
    bool lasting = false;   // starting it again cannot help: its command line is too long
    int tries = 0;          // the starts tried
    int status = -1;        // its exit status, when it exited
    std::string signal;     // the signal that ended it ("SIGSEGV"), when one did
    std::string out, err;   // everything it wrote to standard output and standard error
};

// How often a start that fails is tried, in all (a system short of processes or handles for a
// moment, or Wine's process creation under load, fails one start and takes the next).
constexpr int kStartTries = 5;

// The children of one run over many files, up to `slots` at once (each of the run's threads
// uses a slot of its own). Only one group exists at a time: it owns the process's handlers of
// the stop signals while it lives, and installs them only where the signal has its default
// action (an ignored SIGHUP, under nohup, stays ignored, in the children too).
class ChildGroup {
public:
    explicit ChildGroup(size_t slots);
    ~ChildGroup();
    ChildGroup(const ChildGroup &) = delete;
    ChildGroup &operator=(const ChildGroup &) = delete;

    // Runs this program again with `args` (not counting the program's own name), standard input
    // empty, and waits for it; its output is captured whole. A failed start is tried again
    // after a short pause, up to kStartTries in all. None when the run was stopped before the
    // child started. Safe to call from several threads at once, each with its own slot: a
    // child inherits no other child's pipes.
    std::optional<ChildRun> Run(size_t slot, const std::vector<std::string> &args);

    // The signal that stopped the run (SIGTERM, ...; on Windows SIGINT for Ctrl+C and SIGBREAK
    // for Ctrl+Break), 0 while none has.
    static int StoppedBy();
    // Ends this process as the signal that stopped the run ends it (a shell sees 128 + N; on
    // Windows the status of a process ended by Ctrl+C). Only after StoppedBy() is not 0.
    [[noreturn]] static void EndStopped();

private:
    struct Live;
    std::unique_ptr<Live> live_;
};

// The signal's name, "SIGTERM"; "signal N" for one without a name here.
std::string SignalName(int signal);

// This process's id, for a child to tell that its parent is still the one that started it.
long ProcessId();
// In the child of a run over many files: asks the system to end this process with SIGTERM
// when its parent ends, and ends it at once when the parent that started it (`parent`) has
// ended already. Linux only; elsewhere nothing (Windows: the parent's job object does it).
void EndWithParent(long parent);

// `args` as one Windows command line, as the C runtime's parser reads it back: each argument
// quoted when it holds a blank or a quote, backslashes doubled only before a quote. UTF-8 in,
// UTF-8 out (its length in UTF-16 units is what Windows counts).
std::string CommandLineOf(const std::vector<std::string> &args);
// The UTF-16 units of a UTF-8 text.
size_t Utf16Length(const std::string &utf8);
// The longest command line CreateProcessW takes, in UTF-16 units without the final NUL.
constexpr size_t kLongestCommandLine = 32766;

// Whether standard error is a terminal (progress is shown only there).
bool StderrIsTerminal();

} // namespace orbhost
