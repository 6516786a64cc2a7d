// orbhost running itself again: one child process per file of a run over many files, so that
// each file meets a freshly loaded module (the module keeps its remembered panel choices in
// globals for as long as it is loaded). posix_spawn on POSIX systems, CreateProcessW on Windows.
#pragma once

#include <string>
#include <vector>

namespace orbhost {

struct ChildRun {
    bool started = false;
    std::string startError; // why it could not be started
    int status = -1;        // its exit status, when it exited
    std::string signal;     // the signal that ended it ("SIGSEGV"), when one did
    std::string out, err;   // everything it wrote to standard output and standard error
};

// Runs this program again with `args` (not counting the program's own name), standard input
// empty, and waits for it; its output is captured whole. Safe to call from several threads at
// once: a child inherits no other child's pipes.
ChildRun RunSelf(const std::vector<std::string> &args);

// Whether standard error is a terminal (progress is shown only there).
bool StderrIsTerminal();

} // namespace orbhost
