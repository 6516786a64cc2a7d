/*
 * Records the result of each batch file as one JSON line in an append-only report and, on a later
 * run, decides from such lines which files need no repeat. A line joins the caller's result entry
 * to a "journal" record of the command, a digest of its options and digests of the input and
 * output contents. RunJournal ties this together: Open must come first, as it sets the clock, the
 * identity, the lines read back and the writer; then a file is either looked up with Done and
 * counted by Skipped, or processed and passed to Ended; Finish prints the closing progress block.
 * Opening and flushing the report have separate Windows and POSIX forms.
 */
#include "journal.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <chrono>
#include <iostream>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "../meshio/content_digest.h"
#include "../meshio/file_output.h"
#include "../meshio/file_read.h"
#include "../meshio/path_text.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace orbhost {
namespace {

using hostsim::Json;

// Zero-padded to 16 digits per half, so the text is 32 characters whatever the values, plus the
// terminator: high 1 and low 255 give 000000000000000100000000000000ff.
std::string Hex(const meshio::ContentDigest &d) {
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(d.high),
                  static_cast<unsigned long long>(d.low));
    return text;
}

std::string DigestText(const std::string &bytes) {
    return Hex(meshio::DigestOf(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()));
}

// An absent option becomes JSON null instead of a missing key, so "not given" still takes part in
// the options digest.
template <typename T> Json OrNull(const std::optional<T> &value) { return value ? Json(*value) : Json(); }

// A missing key, a value that is not a string and an `object` that is no object all give nullopt,
// so callers can compare fields of a record without checking its shape first.
std::optional<std::string> Text(const Json &object, const char *key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) return std::nullopt;
    return object[key].get<std::string>();
}

} // namespace

// Gives nullopt when the file cannot be read and drops the reason; callers store that as null or
// take it as "not known to be done".
std::optional<std::string> FileDigest(const std::string &path) {
    std::vector<uint8_t> bytes;
    meshio::FileStamp stamp;
    meshio::Problem problem;
    if (!meshio::ReadRegularFile(path, bytes, stamp, problem)) return std::nullopt;
    return Hex(meshio::DigestOf(bytes.data(), bytes.size()));
}

RunIdentity IdentityOf(const BatchCommands &c) {
    // `run` wins if both flags are set, and with neither the command is "draw", which has an empty
    // server.
    const bool run = c.run && *c.run, tool = c.tool && *c.tool;
    RunIdentity id;
    id.command = run ? "run" : tool ? "tool" : "draw";
    id.server = run ? c.server : tool ? "UV_Sym_Tool" : "";
    Json clicks = Json::array();
    for (const auto &[kind, at] : c.toolClicks) clicks.push_back({kind, at});
    const SelectionRequest &s = c.selection;
    // What goes in here decides when an old result still counts: a changed value gives another
    // digest, and the file is processed again. The module enters by its content, so a rebuilt
    // module at the same path differs, while a moved but identical one does not. The picture
    // enters only as present or not, so its path does not change the digest.
    const Json options = {
        {"module", OrNull(FileDigest(c.modulePath))},
        {"map", c.map},
        {"points", s.points},
        {"polygons", s.polygons},
        {"groups", s.groups},
        {"uvBox", OrNull(s.uvBox)},
        {"layers", OrNull(s.layers)},
        {"mode", OrNull(c.mode)},
        {"snap", OrNull(c.snap)},
        {"axis", OrNull(c.axis)},
        {"mirrorAxis", OrNull(c.mirrorAxis)},
        {"uvAxis", OrNull(c.uvAxis)},
        {"u", OrNull(c.u)},
        {"v", OrNull(c.v)},
        {"centre", OrNull(c.centre)},
        {"pickRadius", OrNull(c.pickRadius)},
        {"resolution", OrNull(c.resolution)},
        {"clipboard", c.clipboard},
        {"clicks", clicks},
        {"accept", c.accept},
        {"labels", OrNull(c.labels)},
        {"picture", !c.svg.empty()},
        {"outputFormat", OrNull(c.outputFormat)},
    };
    id.options = DigestText(id.command + "\n" + id.server + "\n" + hostsim::Dump(options));
    return id;
}

// Call this only once the output is in place, since its digest is taken from the disk here. An
// entry that is not an object is dropped and the line then holds the journal record alone.
Json JournalLine(const Json &entry, const RunIdentity &identity, const std::string &file,
                 const std::optional<std::string> &inputDigest, const std::optional<std::string> &output) {
    Json line = entry.is_object() ? entry : Json::object();
    Json journal = {{"version", kJournalVersion},  {"file", file},
                    {"command", identity.command}, {"server", identity.server},
                    {"options", identity.options}, {"inputDigest", OrNull(inputDigest)},
                    {"output", OrNull(output)},    {"outputDigest", Json()}};
    if (output) journal["outputDigest"] = OrNull(FileDigest(*output));
    line["journal"] = std::move(journal);
    return line;
}

#ifdef _WIN32
std::unique_ptr<JournalWriter> JournalWriter::Open(const std::string &path, std::string &error) {
    // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end, whoever else appends.
    HANDLE h = CreateFileW(meshio::WideOf(path).c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        error = "--report " + path + ": cannot be opened for appending (Windows error " +
                std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    // The writer owns the handle from here on, so the early return below closes it through the
    // destructor.
    std::unique_ptr<JournalWriter> w(new JournalWriter);
    w->path_ = path;
    w->handle_ = h;
    LARGE_INTEGER size{};
    // Looks at the last byte of an existing report. If a killed run left a line without its
    // newline, one is added, or the next entry would be glued to the fragment and both would be
    // lost. The 64-bit offset is split in two: a size of 4294967297 puts the last byte at
    // 4294967296, so Offset is 0 and OffsetHigh is 1.
    if (GetFileSizeEx(h, &size) && size.QuadPart > 0) {
        OVERLAPPED at{};
        at.Offset = DWORD((size.QuadPart - 1) & 0xFFFFFFFF);
        at.OffsetHigh = DWORD((size.QuadPart - 1) >> 32);
        char last = '\n';
        DWORD got = 0;
        if (ReadFile(h, &last, 1, &got, &at) && got == 1 && last != '\n')
            if (auto e = w->Write("\n")) {
                error = *e;
                return nullptr;
            }
    }
    return w;
}

JournalWriter::~JournalWriter() {
    if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

std::optional<std::string> JournalWriter::Write(const std::string &bytes) {
    DWORD wrote = 0;
    // The flush is part of the write's success: a line is reported as written only after the
    // system was asked to put it on the disk.
    if (!WriteFile(static_cast<HANDLE>(handle_), bytes.data(), DWORD(bytes.size()), &wrote, nullptr) ||
        wrote != bytes.size() || !FlushFileBuffers(static_cast<HANDLE>(handle_)))
        return "--report " + path_ + ": cannot be written (Windows error " + std::to_string(GetLastError()) + ")";
    return std::nullopt;
}
#else
std::unique_ptr<JournalWriter> JournalWriter::Open(const std::string &path, std::string &error) {
    // Read access is needed as well as append, for the look at the last byte below.
    const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = "--report " + path + ": cannot be opened for appending: " + std::strerror(errno);
        return nullptr;
    }
    std::unique_ptr<JournalWriter> w(new JournalWriter);
    w->path_ = path;
    w->fd_ = fd;
    struct stat st {};
    // Refuses pipes and devices, which have no stored end to inspect and could not be read back as
    // a journal.
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        error = "--report " + path + ": is not a regular file";
        return nullptr;
    }
    // Starting from a newline means that an empty file, or a failed read, adds nothing. Otherwise
    // an unfinished last line is closed first, as in the Windows form.
    char last = '\n';
    if (st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n')
        if (auto e = w->Write("\n")) {
            error = *e;
            return nullptr;
        }
    return w;
}

JournalWriter::~JournalWriter() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::string> JournalWriter::Write(const std::string &bytes) {
    // One write for the whole line: O_APPEND places it at the end as one piece, so that lines
    // of processes appending at once never interleave.
    ssize_t wrote;
    // An interrupted call that returns -1 has written nothing, so repeating it cannot double the
    // line.
    do wrote = ::write(fd_, bytes.data(), bytes.size());
    while (wrote < 0 && errno == EINTR);
    // The rest of a short write is not sent in a second call, because another process's line could
    // land between the pieces. The fragment stays in the file; the next Open ends it with a
    // newline and SplitJournal counts it as torn.
    if (wrote < 0 || size_t(wrote) != bytes.size())
        return "--report " + path_ + ": cannot be written: " + (wrote < 0 ? std::strerror(errno) : "the disk is full");
    int synced;
    do synced = ::fdatasync(fd_);
    while (synced != 0 && errno == EINTR);
    if (synced != 0) return "--report " + path_ + ": cannot be synced: " + std::strerror(errno);
    return std::nullopt;
}
#endif

// The newline travels in the same buffer as the line, so that both go out in a single Write.
std::optional<std::string> JournalWriter::Append(const Json &line) { return Write(hostsim::Dump(line) + "\n"); }

// Appends to `lines` and adds to `torn` without clearing either. On an error the lines before the
// bad one have already been added.
std::optional<std::string> SplitJournal(const std::string &text, const std::string &file, std::vector<Json> &lines,
                                        size_t &torn) {
    size_t number = 0;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        const bool last = end == std::string::npos;
        if (last) end = text.size();
        const std::string line = text.substr(at, end - at);
        // For text without a final newline this goes one past the end, which stops the loop; text
        // ending in a newline leaves `at` equal to the size, so no empty extra line is seen.
        at = end + 1;
        ++number;
        // Blank lines are passed over after being counted, so the numbers in messages match those
        // of an editor.
        if (line.empty() || line == "\r") continue;
        const std::string where = "--resume " + file + ":" + std::to_string(number) + ": ";
        Json value;
        try {
            value = Json::parse(line);
        } catch (const Json::parse_error &e) {
            // Cut short: the text is a beginning of a JSON line, it only ran out.
            if (line[0] == '{' && e.byte >= line.size()) {
                ++torn;
                continue;
            }
            return where + "not a journal line (" + std::string(e.what()) + ")";
        }
        const Json *j = value.is_object() && value.contains("journal") ? &value["journal"] : nullptr;
        // DoneEntry relies on these checks: it reads "journal" and an integer "status" from every
        // line without testing again. The server is not demanded here and is read there as empty
        // when absent.
        if (!j || !j->is_object() || !Text(*j, "file") || !Text(*j, "command") || !Text(*j, "options") ||
            !value.contains("status") || !value["status"].is_number_integer())
            return where + "not a journal line (no \"journal\" record with the file, command and options)";
        if (!j->contains("version") || (*j)["version"] != kJournalVersion)
            return where + "a journal of another version (this orbhost reads version " +
                   std::to_string(kJournalVersion) + ")";
        lines.push_back(BytesOfPrintable(value));
    }
    return std::nullopt;
}

std::optional<std::string> ReadJournal(const std::string &file, std::vector<Json> &lines, size_t &torn) {
    std::error_code error;
    // A journal that does not exist is no error, so the same command line with --resume also works
    // for the very first run.
    if (!std::filesystem::exists(meshio::PathOf(file), error)) return std::nullopt;
    std::ifstream in(meshio::PathOf(file), std::ios::binary);
    std::string text;
    if (in) text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in && !in.eof()) return "--resume " + file + ": cannot be read";
    return SplitJournal(text, file, lines, torn);
}

// Only these two results are final; a file that ended in any other way is processed again.
bool DoneStatus(int status) { return status == kBatchKept || status == kBatchNoChange; }

std::optional<Json> DoneEntry(const std::vector<Json> &lines, const RunIdentity &identity, const std::string &file,
                              const std::optional<std::string> &inputDigest, const std::optional<std::string> &output) {
    const Json *found = nullptr;
    // Runs through to the end so that the latest matching line wins: a file kept once but failing
    // in a later run is not taken as done.
    for (const Json &line : lines) {
        const Json &j = line["journal"];
        if (Text(j, "file") == file && Text(j, "command") == identity.command &&
            Text(j, "server").value_or("") == identity.server && Text(j, "options") == identity.options)
            found = &line;
    }
    if (!found || !DoneStatus((*found)["status"].get<int>()) || !inputDigest) return std::nullopt;
    const Json &j = (*found)["journal"];
    const std::optional<std::string> wrote = Text(j, "output"), wroteDigest = Text(j, "outputDigest");
    // An input it wrote over holds what it wrote; otherwise it holds what the run read.
    const bool overInput = wrote && *wrote == file;
    // Say a run read content A and wrote B over the same file. The file now holds B, so it is
    // compared with the recorded output digest; comparing with the input digest, A, would repeat
    // the work on its own result.
    if (!(overInput ? *inputDigest == wroteDigest : *inputDigest == Text(j, "inputDigest"))) return std::nullopt;
    // A separate output must be the path asked for now and still have the recorded content, so a
    // deleted or edited output causes a new run. A record without an output is judged by its input
    // alone.
    if (wrote && !overInput && (wrote != output || FileDigest(*wrote) != wroteDigest)) return std::nullopt;
    Json entry = *found;
    // Takes off what JournalLine added, leaving the result entry for the caller.
    entry.erase("journal");
    return entry;
}

// Raises `done` and exactly one other counter. The stopped test comes first, and a status that no
// branch names counts as a fault.
void ProgressCounts::Count(int status) {
    ++done;
    if (IsStoppedStatus(status))
        ++stopped;
    else if (status == kBatchKept)
        ++kept;
    else if (status == kBatchNoChange)
        ++noChange;
    else if (status == kBatchBadInput)
        ++badInput;
    else if (status == kBatchNotRun)
        ++notRun;
    else
        ++fault;
}

// One key=value per line, with `progress` last, so a reader knows the block is complete when that
// line arrives. The file line is left out when no file is given.
std::string ProgressBlock(const std::optional<std::string> &file, int status, const ProgressCounts &n, double elapsed,
                          bool end) {
    std::ostringstream out;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f", elapsed);
    if (file) out << "file=" << hostsim::PrintableText(*file) << "\n";
    out << "status=" << status << "\nfiles_done=" << n.done << "\nfiles_total=" << n.total
        << "\nfiles_skipped=" << n.skipped << "\nkept=" << n.kept << "\nno_change=" << n.noChange
        << "\nbad_input=" << n.badInput << "\nfault=" << n.fault << "\nnot_run=" << n.notRun
        << "\nstopped=" << n.stopped << "\nelapsed=" << seconds << "\nprogress=" << (end ? "end" : "continue") << "\n";
    return out.str();
}

namespace {

// From a steady clock, so setting the system time does not disturb the elapsed seconds. Only
// differences between two calls mean anything.
double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The file a record says the run wrote, for its digest: the mesh, else the picture; none when
// it went to standard output.
std::optional<std::string> Written(const FileRecord &r) {
    for (const std::optional<std::string> *w : {&r.mesh, &r.svg})
        if (*w && **w != meshio::kStandardOutput) return **w;
    return std::nullopt;
}

} // namespace

std::optional<std::string> RunJournal::Open(const BatchCommands &c, size_t files) {
    // Set before the early return because progress blocks are also printed when there is neither a
    // report nor a journal to resume.
    progress = c.progress;
    reporting = c.report.has_value();
    counts_.total = files;
    start_ = Now();
    if (!c.report && !c.resume) return std::nullopt;
    identity_ = IdentityOf(c);
    // Read before the report is opened: both may name the same file, and opening it for the report
    // can create it or add a newline. A bad journal also stops here before the report is touched.
    if (c.resume) {
        size_t torn = 0;
        if (auto e = ReadJournal(*c.resume, lines_, torn)) return e;
        if (torn != 0)
            std::cerr << "orbhost: --resume " << hostsim::PrintableText(*c.resume) << ": " << torn
                      << (torn == 1 ? " line was" : " lines were")
                      << " cut short (a run killed as it wrote), read as not there\n";
    }
    if (c.report) {
        std::string error;
        writer_ = JournalWriter::Open(*c.report, error);
        if (!writer_) return error;
    }
    return std::nullopt;
}

std::optional<Json> RunJournal::Done(const std::string &file, const std::optional<std::string> &output) const {
    // With no earlier lines nothing can match, so the input is not read and hashed for nothing.
    if (lines_.empty()) return std::nullopt;
    return DoneEntry(lines_, identity_, file, FileDigest(file), output);
}

// Counts towards `done` and `skipped` but none of the result counters, whatever the earlier status
// was; that status only appears in the progress block.
void RunJournal::Skipped(const std::string &file, int status) {
    ++counts_.done;
    ++counts_.skipped;
    if (progress) std::cerr << ProgressBlock(file, status, counts_, Now() - start_, false) << std::flush;
}

// `inputDigest` has to be taken before the file is processed, since the output may replace the
// input. The output must already be written, because JournalLine hashes it.
void RunJournal::Ended(const std::string &file, const Json &entry, const FileRecord &record,
                       const std::optional<std::string> &inputDigest) {
    counts_.Count(record.status);
    // After the first failed append the report is left alone and the batch goes on; the problem is
    // printed once and not for every later file.
    if (writer_ && !failed_)
        if (auto e = writer_->Append(JournalLine(entry, identity_, file, inputDigest, Written(record)))) {
            std::cerr << "orbhost: " << hostsim::PrintableText(*e) << "\n";
            failed_ = true;
        }
    if (progress) std::cerr << ProgressBlock(file, record.status, counts_, Now() - start_, false) << std::flush;
}

// Here `status` is passed for the batch as a whole, and the block names no file.
void RunJournal::Finish(int status) {
    if (progress) std::cerr << ProgressBlock(std::nullopt, status, counts_, Now() - start_, true) << std::flush;
}

} // namespace orbhost
