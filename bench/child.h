// Child processes for the benchmarks that time what a user waits for: a program run from its
// start to its end, with the peak of its resident memory.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct ChildRun {
    int status = -1;    // the exit status, -1 when it did not exit by itself
    double ms = 0;      // wall time from the spawn to the end of the wait
    double peakRss = 0; // bytes: the child's largest resident set (wait4's ru_maxrss)
    std::string output; // its stdout, when asked for
};

// Runs argv[0] (a path) with the arguments, stdin and stderr from and to /dev/null, stdout
// captured when `capture` and else to /dev/null.
ChildRun RunChild(const std::vector<std::string> &argv, bool capture = false);

// This program's own path, to re-run it as a child.
std::string SelfPath();

// Runs argv as RunChild does, through a small process of this program's own (--orb_child_run),
// which spawns it, times it and reports its peak resident memory. The go-between matters: a
// process's ru_maxrss starts from the resident set of the process it was spawned from, and
// orbbench may hold gigabytes of meshes when it runs a child, the go-between a few megabytes.
ChildRun RunMeasured(const std::vector<std::string> &argv);

// The go-between's main: argv[0] is the program to run. Prints "STATUS MS PEAK_BYTES".
int ChildRunMain(int argc, char **argv);

} // namespace bench
