#include "many_files.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

#include "../meshio/file_output.h"
#include "../meshio/file_state.h"
#include "../meshio/path_text.h"
#include "../meshio/threads.h"
#include "batch_inputs.h"
#include "batch_result.h"
#include "codes.h"
#include "draw_png.h"
#include "journal.h"
#include "result_document.h"
#include "spawn.h"
#include "utf8_text.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <sched.h>
#endif

namespace orbhost {
namespace {

namespace fs = std::filesystem;
using hostsim::Json;

int Refuse(const std::string &text) {
    std::cerr << "orbhost: " << text << "\n";
    return kBatchBadInput;
}

// One input file of a run over many, and its output.
struct Planned {
    std::string input;
    std::optional<std::string> output;
    FileRecord record;
    Json entry;                             // the file's entry of the result document
    bool fromChild = false;                 // the child printed its record (it did not crash)
    bool ended = false;                     // its child ran, or could not be started
    bool skipped = false;                   // done in the journal --resume names: not run again
    std::optional<std::string> inputDigest; // its bytes before it ran, for the journal
    // What the file's run would replace (its output, or its input with --in-place) as it was
    // before the child started, to tell whether a stopped child wrote it.
    std::optional<std::string> target;
    meshio::FileState before;
    std::string relative;               // its path below the folder that found it, which --output-dir mirrors
    std::optional<std::string> picture; // --picture-dir: the file's picture
};

bool IsDraw(const BatchCommands &c) { return c.draw && *c.draw; }
bool IsConvert(const BatchCommands &c) { return c.convert && *c.convert; }
bool IsRun(const BatchCommands &c) { return c.run && *c.run; }

// The output's path below --output-dir: the input's below its folder (its own name, unless
// --recursive found it deeper), with the extension of the output format.
std::string OutputBelow(const BatchCommands &c, const std::string &relative) {
    const size_t cut = relative.rfind('/');
    const std::string folders = cut == std::string::npos ? "" : relative.substr(0, cut + 1);
    fs::path name = meshio::PathOf(relative.substr(folders.size()));
    if (IsDraw(c))
        name.replace_extension(".svg");
    else if (c.outputFormat)
        name.replace_extension("." + AsciiLower(*c.outputFormat));
    return folders + meshio::TextOf(name);
}

// The name below DIR of a path below it, a folder at a time, so that it is shown as DIR is written.
std::string InFolder(const std::string &folder, const std::string &below) {
    std::string name = folder;
    for (size_t at = 0; at <= below.size();) {
        size_t slash = below.find('/', at);
        if (slash == std::string::npos) slash = below.size();
        name = JoinPath(name, below.substr(at, slash - at));
        at = slash + 1;
    }
    return name;
}

// The output's name in --output-dir.
std::string OutputName(const BatchCommands &c, const std::string &relative) {
    return InFolder(*c.outputDir, OutputBelow(c, relative));
}

// --picture-dir: each file's picture named as its output (below the folder as the output is
// below --output-dir) with the picture's extension; the folders made. Refused (before anything
// runs) when two pictures would be one file.
std::optional<std::string> PlanPictures(const BatchCommands &c, std::vector<Planned> &files) {
    if (!c.pictureDir) return std::nullopt;
    const std::string extension = "." + AsciiLower(c.pictureFormat.value_or("svg"));
    std::map<std::string, std::string> names;
    for (Planned &f : files) {
        const std::string output = OutputBelow(c, f.relative);
        const size_t cut = output.rfind('/');
        const std::string folders = cut == std::string::npos ? "" : output.substr(0, cut + 1);
        fs::path name = meshio::PathOf(output.substr(folders.size()));
        name.replace_extension(extension);
        const std::string below = folders + meshio::TextOf(name);
        f.picture = InFolder(*c.pictureDir, below);
        const auto [it, added] = names.try_emplace(FoldedName(below), f.input);
        if (!added)
            return "--picture-dir " + *c.pictureDir + ": " + it->second + " and " + f.input + " would both draw " +
                   *f.picture;
    }
    std::error_code error;
    for (const Planned &f : files)
        if (!fs::create_directories(meshio::PathOf(*f.picture).parent_path(), error) && error)
            return "--picture-dir " + *c.pictureDir + ": cannot make the folder: " + error.message();
    return std::nullopt;
}

// The options a run over several files cannot take, and the format of --output-format.
std::optional<std::string> CheckOptions(const BatchCommands &c, size_t inputs) {
    if (c.pictureFormat && AsciiLower(*c.pictureFormat) != "svg" && AsciiLower(*c.pictureFormat) != "png")
        return "--picture-format: expected one of svg, png, found \"" + *c.pictureFormat + "\"";
    if (c.pictureFormat && !c.pictureDir) return "--picture-format: needs --picture-dir";
    if (c.pictureDir && !c.svg.empty()) return "--picture-dir: cannot go with --svg";
    if (c.pictureFormat && AsciiLower(*c.pictureFormat) == "png")
        if (auto refusal = PictureRefusal(InFolder(*c.pictureDir, "picture.png")))
            return "--picture-format png: " + *refusal;
    if (c.jobs && *c.jobs < 1)
        return "-j: expected a number of files to run at once, 1 or more, found " + std::to_string(*c.jobs);
    if (c.outputFormat) {
        const std::string format = AsciiLower(*c.outputFormat);
        if (format != "lwo" && format != "obj" && format != "gltf" && format != "glb")
            return "--output-format: expected one of lwo, obj, gltf, glb, found \"" + *c.outputFormat + "\"";
    }
    if (c.outputFormat && !c.outputDir)
        return "--output-format: needs --output-dir (with -o the name's extension chooses)";
    if (c.outputDir && (c.out || c.inPlace))
        return std::string("--output-dir: cannot go with ") + (c.inPlace ? "--in-place" : "-o");
    if (c.json && IsDraw(c) && !c.out && !c.outputDir)
        return "--json: standard output holds the result document; name the picture with -o FILE";
    if (c.json && (c.out == meshio::kStandardOutput || c.svg == meshio::kStandardOutput))
        return "--json: standard output holds the result document; " +
               std::string(c.out == meshio::kStandardOutput ? "-o -" : "--svg -") + " cannot go there too";
    if (inputs < 2) return std::nullopt;
    const std::string count = std::to_string(inputs) + " input files";
    if (c.out && IsDraw(c)) return "-o: names one SVG, and there are " + count + "; give --output-dir DIR";
    if (c.out) return "-o: names one output, and there are " + count + "; give --output-dir DIR (or --in-place)";
    if (IsDraw(c) && !c.outputDir) return "draw: " + count + " cannot share standard output; give --output-dir DIR";
    if (!c.svg.empty()) return "--svg: names one picture, and there are " + count + "; run the files one by one";
    if (c.arguments.empty()) return "a run over several files needs orbhost's own command line to run each file";
    return std::nullopt;
}

// The refusals of a run over several files that can be known before anything runs: an input
// named twice, two inputs writing one output, an output that is an input of the run.
std::optional<std::string> CheckPlan(const BatchCommands &c, std::vector<Planned> &files) {
    std::vector<std::pair<meshio::FileStamp, std::string>> seen;
    meshio::OutputGuard guard;
    guard.inputRefusal = "--output-dir never writes over an input of the run";
    guard.keepExisting = c.noClobber;
    for (const Planned &f : files) {
        meshio::FileState state;
        if (meshio::StateOfPath(f.input, state) != 0 || state.kind != meshio::FileKind::kRegular) continue;
        for (const auto &[stamp, name] : seen)
            if (stamp.SameFile(state.stamp))
                return f.input + ": is the input " + name + " again; each file is run once";
        seen.push_back({state.stamp, f.input});
        guard.inputs.push_back({f.input, state.stamp, false});
    }
    if (!c.outputDir) return std::nullopt;
    std::map<std::string, std::string> names; // the output's name, in any case -> its input
    for (Planned &f : files) {
        f.output = OutputName(c, f.relative);
        const auto [it, added] = names.try_emplace(FoldedName(OutputBelow(c, f.relative)), f.input);
        if (!added)
            return "--output-dir " + *c.outputDir + ": " + it->second + " and " + f.input + " would both write " +
                   *f.output;
    }
    std::error_code error;
    const fs::path folder = meshio::PathOf(*c.outputDir);
    const fs::file_status dir = fs::status(folder, error);
    if (fs::exists(dir) && !fs::is_directory(dir)) return "--output-dir " + *c.outputDir + ": is not a folder";
    // A new folder holds none of the inputs; it is made before anything runs, and so are the
    // folders of a mirrored tree, before the outputs in them are checked.
    const bool fresh = !fs::exists(dir);
    if (fresh && !fs::create_directories(folder, error) && error)
        return "--output-dir " + *c.outputDir + ": cannot make the folder: " + error.message();
    for (const Planned &f : files) {
        const fs::path parent = meshio::PathOf(*f.output).parent_path();
        if (f.relative.find('/') != std::string::npos && !fs::create_directories(parent, error) && error)
            return "--output-dir " + *c.outputDir + ": cannot make the folder " + meshio::TextOf(parent) + ": " +
                   error.message();
    }
    if (fresh) return std::nullopt;
    meshio::Problem problem;
    for (const Planned &f : files)
        if (!meshio::CheckOutput(*f.output, guard, problem)) return problem.Text();
    return std::nullopt;
}

// The progress line, on a terminal only and only once the run has taken a moment.
class Progress {
public:
    Progress(size_t total, bool wanted) : total_(total), shown_(wanted && StderrIsTerminal()), start_(Clock::now()) {}
    void Show(size_t done) {
        if (!shown_ || Clock::now() - start_ < std::chrono::seconds(1)) return;
        Clear();
        line_ = "orbhost: " + std::to_string(done) + " of " + std::to_string(total_) + " files done";
        std::cerr << line_ << std::flush;
    }
    void Clear() {
        if (line_.empty()) return;
        std::cerr << "\r" << std::string(line_.size(), ' ') << "\r" << std::flush;
        line_.clear();
    }

private:
    using Clock = std::chrono::steady_clock;
    size_t total_;
    bool shown_;
    Clock::time_point start_;
    std::string line_;
};

// What the child left: its record, or for a child that ended without one, a record saying why:
// it could not be started (not run), the run was stopped while it ran, or it crashed. The
// exit status is the process's.
void TakeResult(const BatchCommands &c, Planned &f, const ChildRun &run) {
    const int stop = ChildGroup::StoppedBy();
    std::optional<FileRecord> record;
    if (run.started) {
        try {
            // The child printed its texts in their printable form; the parent prints them
            // again, so they are taken back to their bytes here.
            f.entry = BytesOfPrintable(Json::parse(run.out));
            record = FromJson(f.entry);
        } catch (const Json::exception &) {}
    }
    f.fromChild = record.has_value();
    f.ended = true;
    if (!record) {
        record = FileRecord{};
        if (!run.started) {
            record->error = "not run: " + run.startError +
                            (run.lasting ? "" : " (tried " + std::to_string(run.tries) + " times)");
            record->status = kBatchNotRun;
            record->code = code::kNotRun;
        } else if (stop != 0) {
            record->error = "stopped by " + SignalName(stop) + " before it ended";
            record->status = StoppedStatus(stop);
            record->code = code::kStopped;
        } else {
            record->error = run.signal.empty() ? "ended with status " + std::to_string(run.status) + " and no result"
                                               : "ended by " + run.signal + " without a result";
            record->status = kBatchFault;
            record->code = code::kChildCrashed;
        }
        f.entry = Json();
    } else if (run.signal.empty()) {
        record->status = run.status;
    } else if (stop == 0) {
        record->status = kBatchFault; // it told its result, then a signal ended it
        record->code = code::kChildCrashed;
    }
    if (IsStoppedStatus(record->status)) record->code = code::kStopped;
    record->input = f.input;
    if (IsStoppedStatus(record->status) && f.target) {
        // Its output was renamed into place before the signal came: written whole.
        meshio::FileState after;
        if (meshio::StateOfPath(*f.target, after) == 0 && after.kind == meshio::FileKind::kRegular &&
            (f.before.kind != meshio::FileKind::kRegular || !(after.stamp == f.before.stamp))) {
            (IsDraw(c) ? record->svg : record->mesh) = *f.target;
            record->error = "stopped by " + SignalName(stop) + " after it wrote " + *f.target;
        }
    }
    f.entry = ToJson(*record);
    f.record = std::move(*record);
}

// A file the journal of --resume records as done: not run again, its entry and status as the
// journal has them (so that a resumed run ends as the whole run would have), marked skipped.
void SkipIfDone(const BatchCommands &c, Planned &f, RunJournal &journal) {
    const std::optional<std::string> output = f.output    ? f.output
                                              : c.out     ? c.out
                                              : c.inPlace ? std::optional<std::string>(f.input)
                                                          : std::nullopt;
    std::optional<Json> entry = journal.Done(f.input, output);
    if (!entry) return;
    f.skipped = f.ended = true;
    f.record = FromJson(*entry).value_or(FileRecord{});
    f.record.input = f.input;
    f.record.status = (*entry)["status"].get<int>();
    // The entry printed again from the record, so that it has the document's shape.
    f.entry = ToJson(f.record);
    f.entry["skipped"] = true;
    std::cerr << f.input << ": skipped: done in the journal (" << f.record.status << " " << StatusWord(f.record.status)
              << ")\n"
              << std::flush;
    journal.Skipped(f.input, f.record.status);
}

// A file that never started because the run was stopped.
void NotStarted(Planned &f, int stop) {
    f.record = FileRecord{};
    f.record.input = f.input;
    f.record.status = StoppedStatus(stop);
    f.record.error = "not started: the run was stopped by " + SignalName(stop);
    f.record.code = code::kStopped;
    f.entry = ToJson(f.record);
}

// A file's messages when it ends, in one piece: what it wrote to stderr (and, for a child that
// left no record, why), then, unless stdout holds the result document, the values it showed,
// each after the file's name.
void PrintBlock(const BatchCommands &c, const Planned &f, const ChildRun &run) {
    if (c.quiet) {
        if (IsErrorStatus(f.record.status)) std::cerr << ErrorLine(f.record) << "\n";
        std::cerr.flush();
        return;
    }
    std::cerr << run.err;
    if (!f.fromChild) std::cerr << f.input << ": " << f.record.error.value_or("no result") << "\n";
    std::cerr.flush();
    if (c.json) return;
    for (const FileResult &r : f.record.results) std::cout << f.input << ": " << r.text << "\n";
    std::cout.flush();
}

// The columns a name takes in a terminal: one per UTF-8 character (a byte that is no part of
// one counts as one), two for the wide characters of East Asian scripts and most emoji.
size_t Columns(const std::string &text) {
    size_t columns = 0;
    for (size_t at = 0; at < text.size();) {
        const uint32_t code = NextUnit(text, at);
        const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                          (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                          (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                          (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x1F300 && code <= 0x1F64F) ||
                          (code >= 0x1F900 && code <= 0x1F9FF) || (code >= 0x20000 && code <= 0x3FFFD);
        columns += wide ? 2 : 1;
    }
    return columns;
}

std::string Padded(const std::string &text, size_t width) {
    const size_t columns = Columns(text);
    return columns >= width ? text : text + std::string(width - columns, ' ');
}

// The end table: a line for every file, in input order.
void PrintTable(const std::vector<Planned> &files, int worst, int stop) {
    size_t skipped = 0;
    for (const Planned &f : files) skipped += f.skipped;
    size_t width = 4;
    for (const Planned &f : files) width = std::max(width, Columns(f.input));
    std::cerr << "orbhost: " << files.size() << " files, ";
    if (skipped != 0) std::cerr << skipped << " skipped (done in the journal), ";
    if (stop != 0)
        std::cerr << "stopped by " << SignalName(stop) << " (exit status " << StoppedStatus(stop) << ")\n";
    else
        std::cerr << "exit status " << worst << " (" << StatusWord(worst) << ")\n";
    std::cerr << "  " << Padded("status", 13) << " " << Padded("changed", 8) << " " << Padded("file", width)
              << "  output\n";
    for (const Planned &f : files) {
        const FileRecord &r = f.record;
        const bool played = r.status == kBatchKept || r.status == kBatchNoChange;
        std::string changed = played ? std::to_string(TotalChanged(r)) : "-";
        changed = std::string(changed.size() < 7 ? 7 - changed.size() : 0, ' ') + changed;
        const std::string &state = r.mesh ? r.meshState : r.svgState;
        std::string output = r.mesh ? *r.mesh : r.svg ? *r.svg : "-";
        if (state == "unchanged") output += " (unchanged)";
        if (state == "exists") output += " (exists, left)";
        std::cerr << "  " << Padded(std::to_string(r.status) + " " + (f.skipped ? "skipped" : StatusWord(r.status)), 13)
                  << " " << Padded(changed, 8) << " " << Padded(f.input, width) << "  " << output << "\n";
    }
    std::cerr.flush();
}

// What a file's run replaces, as it is before its child starts.
void NoteTarget(const BatchCommands &c, Planned &f) {
    f.target = f.output ? f.output : c.inPlace ? std::optional<std::string>(f.input) : std::nullopt;
    if (f.target && meshio::StateOfPath(*f.target, f.before) != 0) f.before = meshio::FileState{};
    if (c.report) f.inputDigest = FileDigest(f.input);
}

// Runs every file in a child of its own, up to `jobs` at once; prints each file's block as it
// ends, and keeps the records in input order. A stop ends the loop once every child that was
// running has ended; the files it kept from starting are left for the caller.
void RunChildren(const BatchCommands &c, std::vector<Planned> &files, unsigned jobs, ChildGroup &group,
                 RunJournal &journal) {
    const CLI::App *app = IsRun(c) ? c.run : IsDraw(c) ? c.draw : IsConvert(c) ? c.convert : c.tool;
    const std::string subcommand = app->get_name();
    auto takesValue = [app](const std::string &name) {
        const CLI::Option *option = app->get_option_no_throw(name);
        return option != nullptr && option->get_items_expected_min() > 0;
    };
    std::vector<size_t> order; // the files to run, in input order
    for (size_t i = 0; i < files.size(); ++i)
        if (!files[i].skipped) order.push_back(i);
    std::vector<std::vector<std::string>> args(files.size());
    for (size_t i : order)
        args[i] = ChildArguments(c.arguments, subcommand, files[i].input, files[i].output, ProcessId(), takesValue);
    // Each child's picture beside its own options (after "--batch-child", before any "--").
    for (size_t i = 0; i < files.size(); ++i)
        if (files[i].picture) {
            const auto at = std::find(args[i].begin(), args[i].end(), "--batch-child");
            if (at != args[i].end()) args[i].insert(at + 1, "--svg=" + *files[i].picture);
        }
    std::mutex lock;
    std::condition_variable ended;
    std::vector<std::pair<size_t, ChildRun>> finished;
    std::atomic<size_t> next{0};
    size_t working = 0; // threads still taking files, under `lock`
    auto work = [&](size_t slot) {
        for (size_t k; (k = next++) < order.size();) {
            const size_t i = order[k];
            NoteTarget(c, files[i]);
            std::optional<ChildRun> run = group.Run(slot, args[i]);
            if (!run) break; // stopped: this file and the ones after it never start
            std::lock_guard<std::mutex> hold(lock);
            finished.emplace_back(i, std::move(*run));
            ended.notify_one();
        }
        std::lock_guard<std::mutex> hold(lock);
        --working;
        ended.notify_one();
    };
    std::vector<std::thread> workers;
    for (unsigned j = 0; j < jobs && j < order.size(); ++j) {
        try {
            {
                std::lock_guard<std::mutex> hold(lock);
                ++working;
            }
            workers.emplace_back(work, workers.size());
        } catch (const std::system_error &) {
            std::lock_guard<std::mutex> hold(lock);
            --working;
            break; // fewer at once; with none at all, this thread runs them
        }
    }
    if (workers.empty()) {
        ++working;
        work(0);
    }
    Progress progress(order.size(), !journal.progress && !c.quiet);
    size_t done = 0;
    for (bool more = true; more;) {
        std::unique_lock<std::mutex> hold(lock);
        ended.wait_for(hold, std::chrono::milliseconds(250), [&] { return !finished.empty() || working == 0; });
        std::vector<std::pair<size_t, ChildRun>> batch;
        batch.swap(finished);
        more = working > 0;
        hold.unlock();
        for (auto &[i, run] : batch) {
            TakeResult(c, files[i], run);
            progress.Clear();
            PrintBlock(c, files[i], run);
            journal.Ended(files[i].input, files[i].entry, files[i].record, files[i].inputDigest);
            ++done;
        }
        progress.Show(done);
    }
    for (std::thread &t : workers) t.join();
    progress.Clear();
}

// A count written as a whole number above 0, or 0.
uint64_t PositiveCount(const std::string &text) {
    uint64_t n = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    return error == std::errc() && end == text.data() + text.size() ? n : 0;
}

#ifndef _WIN32
// The cpu.max of this process's cgroup (cgroup v2), or of the nearest folder above it that
// has one, as its text.
std::optional<std::string> CgroupCpuMax() {
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        if (line.rfind("0::", 0) != 0) continue;
        std::string path = line.substr(3);
        for (;;) {
            std::ifstream max("/sys/fs/cgroup" + path + "/cpu.max");
            std::string text;
            if (max && std::getline(max, text) && text.rfind("max", 0) != 0) return text;
            if (path.empty() || path == "/") break;
            path = path.substr(0, path.rfind('/'));
        }
    }
    return std::nullopt;
}
#endif

unsigned DefaultJobs() {
    unsigned affinity = 0;
    std::optional<std::string> cpuMax;
#ifdef _WIN32
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (; process != 0; process &= process - 1) ++affinity;
#else
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) affinity = unsigned(CPU_COUNT(&set));
    cpuMax = CgroupCpuMax();
#endif
    const char *slurm = std::getenv("SLURM_CPUS_PER_TASK");
    return UsableCpus(affinity, cpuMax, slurm ? std::optional<std::string>(slurm) : std::nullopt,
                      std::thread::hardware_concurrency());
}

} // namespace

unsigned UsableCpus(unsigned affinity, const std::optional<std::string> &cpuMax,
                    const std::optional<std::string> &slurmCpus, unsigned cores) {
    uint64_t usable = affinity;
    auto least = [&usable](uint64_t n) {
        if (n != 0 && (usable == 0 || n < usable)) usable = n;
    };
    if (cpuMax) {
        const size_t space = cpuMax->find(' ');
        const uint64_t quota = PositiveCount(cpuMax->substr(0, space));
        const uint64_t period = space == std::string::npos ? 0 : PositiveCount(cpuMax->substr(space + 1));
        if (quota != 0 && period != 0) least(std::max<uint64_t>(1, (quota + period - 1) / period));
    }
    if (slurmCpus) least(PositiveCount(*slurmCpus));
    if (usable == 0) usable = cores;
    return unsigned(std::clamp<uint64_t>(usable, 1, 1u << 16));
}

std::optional<std::string> ParseShard(const std::string &text, uint64_t &k, uint64_t &n) {
    const size_t slash = text.find('/');
    const std::string refusal = "--shard: expected K/N with K from 0 to N-1, found \"" + text + "\"";
    if (slash == std::string::npos) return refusal;
    const std::string first = text.substr(0, slash);
    auto [end, error] = std::from_chars(first.data(), first.data() + first.size(), k);
    n = PositiveCount(text.substr(slash + 1));
    if (first.empty() || error != std::errc() || end != first.data() + first.size() || n == 0 || k >= n) return refusal;
    return std::nullopt;
}

std::vector<std::string> ChildArguments(const std::vector<std::string> &parent, const std::string &subcommand,
                                        const std::string &file, const std::optional<std::string> &output,
                                        long parentId, const std::function<bool(const std::string &)> &takesValue) {
    std::vector<std::string> args;
    size_t i = 0;
    while (i < parent.size() && parent[i] != subcommand) args.push_back(parent[i++]);
    if (i < parent.size()) args.push_back(parent[i++]);
    args.insert(args.end(), {"--batch-child", "--batch-parent=" + std::to_string(parentId), "--batch-file=" + file});
    if (output) args.push_back("--batch-output=" + *output);
    size_t positionals = 0; // seen so far
    const size_t kept = subcommand == "run" ? 1 : 0;
    for (bool options = true; i < parent.size(); ++i) {
        const std::string &a = parent[i];
        if (options && a == "--") { // positional from here on
            options = false;
            args.push_back(a);
            continue;
        }
        if (options && (a == "--mesh" || a == "--mesh-list" || a == "--mesh-list0")) {
            ++i; // and its value
            continue;
        }
        if (options &&
            (a.rfind("--mesh=", 0) == 0 || a.rfind("--mesh-list=", 0) == 0 || a.rfind("--mesh-list0=", 0) == 0))
            continue;
        const bool option = options && a.size() > 1 && a[0] == '-';
        if (option && takesValue && a.find('=') == std::string::npos && takesValue(a) && i + 1 < parent.size()) {
            args.push_back(a);
            args.push_back(parent[++i]);
            continue;
        }
        if (!option && takesValue && positionals++ >= kept) continue; // an input file
        args.push_back(a);
    }
    return args;
}

void AddManyFileOptions(CLI::App *app, BatchCommands &c) {
    const bool draw = app->get_name() == "draw";
    app->add_option("--output-dir", c.outputDir,
                    draw ? "Write each file's SVG into this folder as NAME.svg (made if missing)"
                         : "Write each file's result into this folder under its own name (made if missing)");
    if (!draw) {
        app->add_option("--output-format", c.outputFormat,
                        "With --output-dir: lwo, obj, gltf or glb (default: each input's own format)");
    }
    app->add_flag("--json", c.json, "Print a result document (JSON) on stdout; the human lines stay on stderr");
    app->add_flag(
        "-r,--recursive", c.recursive,
        "Folders: every mesh file (.lwo, .obj, .gltf, .glb) of the tree; patterns: in every folder below too");
    if (!draw) {
        app->add_option("--picture-dir", c.pictureDir,
                        "Draw each file's run (before, after) into this folder, named as its output (made if missing)");
        app->add_option("--picture-format", c.pictureFormat, "With --picture-dir: svg or png (default: svg)");
    }
    app->add_flag("-q,--quiet", c.quiet,
                  "Print only errors (a line per file that failed) and, with --json, the document");
    app->add_option("--shard", c.shard, "Run only part K of N of the inputs (K/N, K from 0; file i in part i mod N)");
    app->add_option("-j,--jobs", c.jobs, "Files to run at once (default: the CPUs this process may use)");
    app->add_option("--report", c.report,
                    "Append one JSON line per file to this journal as the file ends (synced: a kill loses none)")
        ->type_name("FILE");
    app->add_option("--resume", c.resume,
                    "Skip the files this journal records as done with the same input bytes and options")
        ->type_name("FILE");
    app->add_flag("--progress", c.progress,
                  "Print progress blocks of key=value lines on stderr as each file ends (progress=end last)");
    app->add_flag("--no-change-ok", c.noChangeOk, "Exit with 0 where the worst status is 3 (no change)");
    // The child's side of a run over several files (spawn.h). The child's one file is
    // --batch-file, not --mesh; the flag comes first on the child's line.
    CLI::Option *mesh = app->get_option("--mesh");
    app->add_flag_callback("--batch-child",
                           [&c, mesh] {
                               c.child = true;
                               mesh->required(false);
                           })
        ->trigger_on_parse()
        ->group("");
    app->add_option("--batch-file", c.childFile)->group("");
    app->add_option("--batch-output", c.childOutput)->group("");
    app->add_option("--batch-parent", c.childParent)->group("");
}

std::optional<int> RunManyFiles(BatchCommands &c, RunJournal &journal) {
    if (c.child) {
        // One of the files running at once: the others have the other CPUs.
        meshio::SetFileThreads(1);
        if (c.childParent) EndWithParent(*c.childParent);
        if (!c.childFile) return Refuse("--batch-child: needs --batch-file");
        c.mesh = *c.childFile;
        if (c.childOutput) c.out = *c.childOutput;
        return std::nullopt;
    }
    std::vector<std::string> values = c.meshes;
    values.insert(values.end(), c.meshArgs.begin(), c.meshArgs.end());
    std::vector<FoundInput> inputs;
    if (auto e = GatherInputs(values, c.meshLists, c.meshLists0, c.recursive, inputs)) return Refuse(*e);
    if (inputs.empty())
        return Refuse(std::string(IsRun(c)       ? "run"
                                  : IsDraw(c)    ? "draw"
                                  : IsConvert(c) ? "convert"
                                                 : "tool") +
                      ": no input file: name the mesh files after " + (IsRun(c) ? "the server" : "the command") +
                      ", or with --mesh FILE");
    if (c.shard) {
        uint64_t k = 0, n = 1;
        if (auto e = ParseShard(*c.shard, k, n)) return Refuse(*e);
        std::vector<FoundInput> part;
        for (size_t i = 0; i < inputs.size(); ++i)
            if (i % n == k) part.push_back(inputs[i]);
        if (part.empty()) {
            if (!c.quiet)
                std::cerr << "orbhost: --shard " << *c.shard << ": no file in this part (" << inputs.size() << " input"
                          << (inputs.size() == 1 ? "" : "s") << ")\n";
            return kBatchKept;
        }
        inputs = std::move(part);
    }
    if (auto e = CheckOptions(c, inputs.size())) return Refuse(*e);
    std::vector<Planned> files;
    for (const FoundInput &input : inputs) {
        files.emplace_back();
        files.back().input = input.path;
        files.back().relative = input.relative;
    }
    // The journals first: a bad one runs nothing and makes no folder.
    if (auto e = journal.Open(c, files.size())) return Refuse(*e);
    if (auto e = CheckPlan(c, files)) return Refuse(*e);
    if (auto e = PlanPictures(c, files)) return Refuse(*e);
    for (Planned &f : files)
        if (c.resume) SkipIfDone(c, f, journal);
    if (files.size() == 1 && files[0].skipped) {
        const int status = files[0].record.status;
        if (c.json)
            std::cout << hostsim::Pretty(ResultDocument(c, Json::array({files[0].entry}), status, 1)) << "\n"
                      << std::flush;
        journal.Finish(status);
        return status;
    }
    if (files.size() == 1) {
        // The one file may use the CPUs this process may use, no more than -j allows.
        meshio::SetFileThreads(c.jobs ? std::min(unsigned(*c.jobs), DefaultJobs()) : DefaultJobs());
        c.mesh = files[0].input;
        if (files[0].output) c.out = files[0].output;
        if (files[0].picture) c.svg = *files[0].picture;
        return std::nullopt;
    }
    const unsigned jobs = c.jobs ? unsigned(*c.jobs) : DefaultJobs();
    // The stop signals are taken from here until everything is printed, so that a stop while
    // the table prints still lets it print whole.
    ChildGroup group(std::min<size_t>(jobs, files.size()));
    RunChildren(c, files, jobs, group, journal);
    const int stop = ChildGroup::StoppedBy();
    std::vector<int> statuses;
    for (Planned &f : files) {
        if (!f.ended) NotStarted(f, stop);
        statuses.push_back(f.record.status);
    }
    if (journal.Failed()) statuses.push_back(kBatchFault);
    const int worst = stop != 0 ? StoppedStatus(stop) : WorstStatus(statuses);
    if (!c.quiet) PrintTable(files, worst, stop);
    journal.Finish(worst);
    if (c.json) {
        Json list = Json::array();
        for (const Planned &f : files) list.push_back(f.entry);
        std::cout << hostsim::Pretty(ResultDocument(c, std::move(list), worst, jobs)) << "\n";
        std::cout.flush();
    }
    if (stop != 0 || ChildGroup::StoppedBy() != 0) ChildGroup::EndStopped();
    return worst;
}

} // namespace orbhost
