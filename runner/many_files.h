// Batch runs over many files: several --mesh values, folders (their .lwo and .obj files, by
// name, not descending into subfolders unless --recursive, whose outputs mirror the tree) and
// patterns ('chars/*.lwo', expanded here, so that they work where no shell expands them). Every file runs in a child process of its own, that
// is orbhost itself run again with the same options and that one file, so that each file meets
// a freshly loaded module as if it were run alone; up to -j N at once. Each file's messages
// print as one block when it ends; then a table of every file on stderr, and the exit status
// is the most severe of all (1, then 4, then 2, then 3, then 0). With several inputs, outputs go
// into --output-dir keeping each file's name (--output-format lwo|obj|gltf|glb changes the extension).
// A child that cannot be started after a few tries leaves its file not run (4). A stopped run
// (SIGTERM, SIGHUP, SIGINT) stops its children, starts no other, reports every file (the
// stopped ones as such) and then ends as the signal ends a process.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "batch.h"

namespace CLI {
class App;
}

namespace orbhost {

class RunJournal;

// Adds --output-dir, -j, and for run and tool --output-format and --json, and the hidden
// options of the child process, to one of the batch subcommands.
// Also --report, --resume, --progress and --no-change-ok (journal.h).
void AddManyFileOptions(CLI::App *app, BatchCommands &c);

// Expands the --mesh values, checks the options that concern several files and, for more than
// one input file, runs them all and returns the worst status. For a single input file (and in
// the child of a run over many) sets c.mesh and c.out and returns none: the caller runs it in
// this process. A refusal before anything runs prints its message and returns 2.
// `journal` is opened here (--report, --resume, --progress), before anything runs; a single file
// the resume journal holds as done is not run (its recorded status is returned).
std::optional<int> RunManyFiles(BatchCommands &c, RunJournal &journal);

// The number of files -j runs at once by default: the CPUs this process may use, the smallest
// of `affinity` (the CPUs its affinity mask allows; 0 when unknown), the cgroup's quota
// `cpuMax` ("QUOTA PERIOD" as cgroup v2's cpu.max holds it, rounded up; "max": none) and
// `slurmCpus` (SLURM_CPUS_PER_TASK); `cores` when none of these tells; at least 1.
unsigned UsableCpus(unsigned affinity, const std::optional<std::string> &cpuMax,
                    const std::optional<std::string> &slurmCpus, unsigned cores);

// The part `text` ("K/N", K from 0 to N-1) names; returns the refusal for anything else. File i
// of the inputs (in their order) is in part i mod N.
std::optional<std::string> ParseShard(const std::string &text, uint64_t &k, uint64_t &n);

// The command line of the child that runs `file` (its output `output`), from the parent's
// (`parent`, after the program's name): the parent's without its input values (every --mesh X
// and --mesh=X), with the child's own options right after the subcommand, where a "--" further
// on cannot make them positional, each joined to its value so that a name beginning with "-"
// stays a value. Given `takesValue` (whether an option takes the next argument as its value),
// the input files given as plain arguments are left out as well: every positional argument
// but run's first, the server.
std::vector<std::string> ChildArguments(const std::vector<std::string> &parent, const std::string &subcommand,
                                        const std::string &file, const std::optional<std::string> &output,
                                        long parentId, const std::function<bool(const std::string &)> &takesValue = {});

} // namespace orbhost
