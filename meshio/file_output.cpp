#include "meshio/file_output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "meshio/file_read.h"
#include "meshio/path_text.h"
#include "meshio/platform_file.h"

namespace meshio {
namespace {

namespace fs = std::filesystem;

// --- The temporary file's name -------------------------------------------------------------
// ".<up to 100 bytes of the name>.<hash of the name>.<host>.<pid>.<counter>.tmp": at most 210
// bytes, within every file system's limit of 255, and one target's temporaries are told apart
// from another's that starts alike. The host is in the name because a folder may be shared by
// several hosts, and a process that looks gone from here may be running on another.
constexpr size_t kNameKept = 100;
constexpr size_t kHostKept = 64;

// FNV-1a over 64 bits; the product wraps, as unsigned arithmetic does. The loop variable is
// unsigned so that a byte above 0x7F does not spread its sign into the high bits.
uint64_t Fnv1a(const std::string &text) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ull;
    return hash;
}

std::string Hex(uint64_t value, int digits) {
    char text[17];
    std::snprintf(text, sizeof text, "%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}

std::string TemporaryPrefix(const std::string &name) {
    size_t kept = name.size() < kNameKept ? name.size() : kNameKept;
    while (kept > 0 && kept < name.size() && (static_cast<unsigned char>(name[kept]) & 0xC0) == 0x80) --kept;
    std::string prefix(1, '.');
    prefix.append(name, 0, kept).append(1, '.').append(Hex(Fnv1a(name), 16)).append(1, '.');
    return prefix;
}

// The host's name as it goes into temporary names: letters, digits, '-', '_' and '.' only, at
// most 64 bytes. A name that had to be changed to fit (other characters, or longer) is cut and
// followed by a hash of the whole, so that two hosts whose names differ there stay apart. Empty
// when the system gives no name.
std::string HostForNames() {
    static const std::string host = [] {
        const std::string name = HostName();
        if (name.empty()) return std::string();
        std::string safe;
        bool changed = name.size() > kHostKept;
        for (unsigned char c : name) {
            const bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                              c == '_' || c == '.';
            safe.push_back(fits ? char(c) : '_');
            changed = changed || !fits;
        }
        if (!changed) return safe;
        safe.resize(std::min(safe.size(), kHostKept - 9));
        return safe + "-" + Hex(Fnv1a(name), 8);
    }();
    return host;
}

// The name of a temporary of a target with this prefix. A Windows program's process id goes
// after a 'w': a Windows program and a POSIX one on one host (under Wine, or WSL) count their
// processes apart, so neither may judge the other's.
std::string TemporaryName(const std::string &prefix, unsigned long pid, unsigned counter) {
    const std::string host = HostForNames();
    return prefix + (host.empty() ? "unknown-host" : host) + (platform::IsWindows() ? ".w" : ".") +
           std::to_string(pid) + "." + std::to_string(counter) + ".tmp";
}

// The host and process of a temporary name of this prefix: "<host>.<pid>.<counter>.tmp" after
// it (the host may hold dots; it is read from the end; a Windows program's pid after a 'w'), or
// "<pid>.<counter>.tmp" in the form of earlier versions, which names no host (`host` empty).
bool TemporaryOwner(const std::string &entry, const std::string &prefix, std::string &host, bool &windows,
                    unsigned long &pid) {
    const std::string tail = ".tmp";
    if (entry.size() <= prefix.size() + tail.size() || entry.compare(0, prefix.size(), prefix) != 0 ||
        entry.compare(entry.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string rest = entry.substr(prefix.size(), entry.size() - prefix.size() - tail.size());
    auto digits = [](const std::string &s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
    };
    const size_t counter = rest.rfind('.');
    if (counter == std::string::npos || !digits(rest.substr(counter + 1))) return false;
    const size_t process = counter == 0 ? std::string::npos : rest.rfind('.', counter - 1);
    const size_t from = process == std::string::npos ? 0 : process + 1;
    std::string number = rest.substr(from, counter - from);
    windows = !number.empty() && number[0] == 'w';
    if (windows) number.erase(0, 1);
    if (!digits(number) || number.size() > 10) return false;
    const uint64_t value = std::stoull(number);
    if (value > 0xffffffffull) return false;
    host = process == std::string::npos ? std::string() : rest.substr(0, process);
    if (process != std::string::npos && host.empty()) return false;
    pid = static_cast<unsigned long>(value);
    return true;
}

std::string SystemError(int error) { return platform::ErrnoText(error); }

// --- The target ------------------------------------------------------------------------------
struct Target {
    fs::path file;   // links followed
    fs::path folder; // where the temporary file goes
    std::string name;
    FileState state; // as the checks before the write found it
};

// The file a path names once its symbolic links are followed, also when that file does not
// exist yet (a dangling link names the file it would create).
bool FollowLinks(const std::string &path, fs::path &file, std::string &why) {
    file = PathOf(path);
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        const fs::file_status status = fs::symlink_status(file, error);
        if (!fs::is_symlink(status)) return true;
        const fs::path to = fs::read_symlink(file, error);
        if (error) {
            why = error.message();
            return false;
        }
        file = to.is_absolute() ? to : file.parent_path() / to;
    }
    why = SystemError(ELOOP);
    return false;
}

// Keeps the permission, set-id and sticky bits and drops the file type: 0100644 becomes "0644".
std::string Octal(uint32_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", unsigned(mode & 07777));
    return text;
}

bool Prepare(const std::string &path, const OutputGuard &guard, Target &target, Problem &problem) {
    auto refuse = [&](const std::string &message) {
        problem = {path, "", message};
        return false;
    };
    std::string why;
    if (!FollowLinks(path, target.file, why)) return refuse("cannot follow its symbolic links: " + why);
    target.name = TextOf(target.file.filename());
    if (target.name.empty() || target.name == "." || target.name == "..") return refuse("expected the name of a file");
    target.folder = target.file.has_parent_path() ? target.file.parent_path() : fs::path(".");
    if (int error = StateOfPath(TextOf(target.file), target.state))
        return refuse("cannot be looked at: " + SystemError(error));
    const FileState &s = target.state;
    if (OnReadOnlyFileSystem(TextOf(target.folder))) return refuse("is on a read-only file system");
    if (s.kind != FileKind::kMissing) {
        if (s.kind != FileKind::kRegular)
            return refuse(std::string("is ") + KindName(s.kind) + "; an output only ever replaces a regular file");
        for (const GuardedInput &input : guard.inputs)
            if (!input.replaceable && s.stamp.SameFile(input.stamp))
                return refuse("is the input file" + (input.path == path ? "" : " " + input.path + " by another name") +
                              "; " + guard.inputRefusal);
        // A target that is left as it is need not be one that could be replaced.
        if (guard.keepExisting) return true;
        if (s.links > 1)
            return refuse("has " + std::to_string(s.links) +
                          " hard links; replacing it would leave the other names with the old content: write the "
                          "result to a new file with -o and copy it over, which keeps the links");
        if (!UserMayWrite(TextOf(target.file), s))
            return refuse("is not writable (mode " + Octal(s.mode) + "); it is not replaced");
    }
    return true;
}

// Temporaries of this target left by this host's runs that were killed outright; nothing
// else: not another host's (whose processes cannot be seen from here), not one of the form
// without a host (whose host cannot be known), not a live process's.
void RemoveStale(const Target &target) {
    const std::string host = HostForNames();
    if (host.empty()) return; // this host's own cannot be told from others'
    const std::string prefix = TemporaryPrefix(target.name);
    const unsigned long self = CurrentProcess();
    std::error_code error;
    for (fs::directory_iterator it(target.folder, error), end; !error && it != end; it.increment(error)) {
        std::string owner;
        bool windows = false;
        unsigned long pid = 0;
        if (!TemporaryOwner(TextOf(it->path().filename()), prefix, owner, windows, pid) || owner != host ||
            windows != platform::IsWindows() || pid == self)
            continue;
        std::error_code ignored;
        if (fs::symlink_status(it->path(), ignored).type() != fs::file_type::regular) continue;
        if (ProcessGone(pid)) fs::remove(it->path(), ignored);
    }
}

// The refusal of an input that is not the file that was read any more, `change` telling how.
Problem InputChanged(const std::string &path, const std::string &change) {
    return {path, "", "changed since it was read: " + change + " (another run wrote it?); nothing was written"};
}

// A refusal of a target that another program (most likely another run) wrote meanwhile.
Problem WrittenMeanwhile(const std::string &path, const std::string &what) {
    return {path, "", what + " (another run wrote it?); nothing was written"};
}

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(10)); }

std::string Seconds(std::chrono::milliseconds wait) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(wait.count()) / 1000.0);
    return std::string(text) + (wait == std::chrono::seconds(1) ? " second" : " seconds");
}

// --- The lock on the target ------------------------------------------------------------------
// An advisory lock on an existing target, held from the last checks through the rename, so that
// two runs that write one file take turns there and the second sees the file the first put in
// place (POSIX: fcntl open-file-description locks, else flock; see platform_file_posix.cpp).
// Windows replaces no file that a handle holds open, so the lock on the target (LockFileEx) is
// held for the checks only, and let go before the rename; what is held through the rename is
// the turn: a file beside the target, named as its temporaries are with "lock" for the rest,
// that one handle at a time may have and that goes when its handle closes.
class TargetLock {
public:
    TargetLock() = default;
    ~TargetLock() {
        Release();
        platform::Close(turn_);
    }
    TargetLock(const TargetLock &) = delete;
    TargetLock &operator=(const TargetLock &) = delete;

    // Locks the target the checks found, waiting up to `wait` for another program's lock; false
    // with `problem` filled when it stays locked or cannot be locked. True with nothing locked
    // when there is nothing to lock (the target was missing, or is not the file it was: the
    // checks that follow tell) or the file system keeps no locks (the checks alone then).
    bool Take(const Target &target, std::chrono::milliseconds wait, const std::string &shownAs, Problem &problem) {
        const auto until = std::chrono::steady_clock::now() + wait;
        auto tooLong = [&] {
            if (std::chrono::steady_clock::now() < until) return false;
            problem = {shownAs, "", "is locked by another program (waited " + Seconds(wait) + "); nothing was written"};
            return true;
        };
        const std::string turn = TextOf(target.folder / PathOf(TemporaryPrefix(target.name) + "lock"));
        for (std::string why;;) {
            const platform::Try taken = platform::TakeTurn(turn, turn_, why);
            if (taken == platform::Try::kLocked || taken == platform::Try::kNone) break;
            if (taken == platform::Try::kError) {
                problem = {shownAs, "", "cannot be locked: " + why};
                return false;
            }
            if (tooLong()) return false;
            Pause();
        }
        if (target.state.kind != FileKind::kRegular) return true;
        const std::string file = TextOf(target.file);
        std::string why;
        file_ = platform::OpenToLock(file, why);
        FileState now;
        if (file_ == platform::kNoFile) {
            if (StateOfPath(file, now) == 0 && StampChange(now, target.state.stamp).empty()) {
                problem = {shownAs, "", "cannot be opened to lock it: " + why};
                return false;
            }
            return true;
        }
        if (!LockedState(now) || now.kind != FileKind::kRegular || !now.stamp.SameFile(target.state.stamp)) {
            Release();
            return true;
        }
        for (;;) {
            switch (platform::TryLock(file_, why)) {
            case platform::Try::kLocked:
                return true;
            case platform::Try::kNone:
                Release();
                return true;
            case platform::Try::kError:
                problem = {shownAs, "", "cannot be locked: " + why};
                return false;
            case platform::Try::kBusy:
                break;
            }
            if (tooLong()) return false;
            Pause();
        }
    }

    // The state of the file locked; false when none is.
    bool LockedState(FileState &state) const {
        return file_ != platform::kNoFile && platform::StateOfFile(file_, state) == 0;
    }

    // The target's lock let go (the turn stays until the lock itself goes).
    void Release() { platform::Close(file_); }

private:
    platform::NativeFile turn_ = platform::kNoFile, file_ = platform::kNoFile;
};

// Under the lock: the path still names the file the checks found, as they found it (the same
// file, size and modification time), or still none (`made` when there is one now).
bool TargetUnchanged(const std::string &path, const Target &target, const TargetLock &lock, Problem &problem,
                     bool &made) {
    fs::path file;
    std::string why;
    if (!FollowLinks(path, file, why) || file != target.file) {
        problem = WrittenMeanwhile(path, "changed since this run looked at it: its links name another file now");
        return false;
    }
    FileState now;
    if (int error = StateOfPath(TextOf(target.file), now)) {
        problem = {path, "", "cannot be looked at: " + SystemError(error)};
        return false;
    }
    if (target.state.kind == FileKind::kMissing) {
        if (now.kind == FileKind::kMissing) return true;
        made = true;
        problem = WrittenMeanwhile(path, "was made since this run found no file there");
        return false;
    }
    std::string change = StampChange(now, target.state.stamp);
    FileState locked;
    if (change.empty() && lock.LockedState(locked) && !locked.stamp.SameFile(now.stamp))
        change = "it was replaced by another file";
    if (change.empty()) return true;
    problem = WrittenMeanwhile(path, "changed since this run looked at it: " + change);
    return false;
}

bool InputsUnchanged(const OutputGuard &guard, Problem &problem) {
    for (const GuardedInput &input : guard.inputs)
        if (!InputUnchanged(input, problem)) return false;
    return true;
}

// --- The temporary file ----------------------------------------------------------------------
// Created beside the target with its mode and owner; removed unless it was put in place.
class Temporary {
public:
    explicit Temporary(const std::string &shownAs) : shownAs_(shownAs) {}
    ~Temporary() {
        platform::Close(file_);
        if (created_ && !committed_) platform::Remove(path_);
        platform::Disarm();
    }
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    bool Create(const Target &target, Problem &problem) {
        static std::atomic<unsigned> counter{0};
        path_ = TextOf(target.folder /
                       PathOf(TemporaryName(TemporaryPrefix(target.name), CurrentProcess(), counter++)));
        platform::InstallCleanup();
        platform::Arm(path_);
        const bool replacing = target.state.kind == FileKind::kRegular;
        const platform::CreateFailure failed = platform::CreateNew(path_, replacing ? &target.state : nullptr, file_);
        created_ = file_ != platform::kNoFile;
        switch (failed) {
        case platform::CreateFailure::kNone:
            return true;
        case platform::CreateFailure::kCreate:
            return Fail("cannot create a temporary file in its folder: ", problem);
        case platform::CreateFailure::kOwner:
            return Fail("cannot keep its owner: ", problem);
        case platform::CreateFailure::kPermissions:
            return Fail("cannot keep its permissions: ", problem);
        }
        return Fail("cannot create a temporary file in its folder: ", problem);
    }

    bool Write(const uint8_t *data, size_t size, Problem &problem) {
        for (size_t done = 0; done < size; done += kMostAtOnce)
            if (!platform::WriteAll(file_, data + done, std::min(size - done, kMostAtOnce)))
                return Fail("cannot be written: ", problem);
        return true;
    }

    // Over bytes written before, at `offset`; later writes still go to the end.
    bool WriteAt(uint64_t offset, const uint8_t *data, size_t size, Problem &problem) {
        return platform::WriteAt(file_, offset, data, size) || Fail("cannot be written: ", problem);
    }

    // Everything on the disk and the file closed, so that the rename publishes a whole file.
    bool Finish(Problem &problem) {
        if (!platform::FlushToDisk(file_)) return Fail("cannot be written: ", problem);
        return platform::Close(file_) || Fail("cannot be written: ", problem);
    }

    const std::string &Path() const { return path_; }

    // The temporary file renamed over the target, or onto its name where there was none: then
    // only while there still is none, so that a file another run put there meanwhile stays
    // (`left` when `keepExisting` lets that be no refusal).
    bool Commit(const Target &target, TargetLock &lock, bool keepExisting, bool &left, Problem &problem) {
        const std::string to = TextOf(target.file);
        const bool replacing = target.state.kind != FileKind::kMissing;
        // Where the target's lock would keep the rename from replacing the file, it is let go;
        // the turn is held until the rename is done.
        if (!platform::RenamesOverOpenFiles()) lock.Release();
        switch (replacing ? platform::ReplaceWith(path_, to) : platform::PutWhereNothingIs(path_, to)) {
        case platform::Placed::kDone:
            break;
        case platform::Placed::kExists:
            if (keepExisting) {
                left = true;
                return true;
            }
            problem = WrittenMeanwhile(shownAs_, "was made since this run found no file there");
            return false;
        case platform::Placed::kFailed:
            return Fail("cannot be put in place: ", problem);
        }
        committed_ = true;
        platform::Disarm();
        return true;
    }

private:
    static constexpr size_t kMostAtOnce = size_t(1) << 20; // a 32-bit count on Windows

    bool Fail(const char *what, Problem &problem) {
        problem = {shownAs_, "", what + platform::LastError()};
        return false;
    }

    std::string shownAs_, path_;
    bool created_ = false, committed_ = false;
    platform::NativeFile file_ = platform::kNoFile;
};

// The temporary file as a sink: small pieces gathered in a buffer, pieces as large as it
// written straight through. Without memory for the buffer every piece goes straight through.
class FileSink final : public ByteSink {
public:
    explicit FileSink(Temporary &file) : file_(file), buffer_(new (std::nothrow) uint8_t[kBuffer]) {}

    // What is still in the buffer written, then the first failure told, if any.
    bool Flush(Problem &problem) {
        // Has to be called before the file is finished: the sink's destructor writes nothing, and
        // what is still buffered would be lost. A producer's success does not show a failed write,
        // as pieces after a failure are dropped silently.
        if (!Failed() && !Drain()) Fail();
        if (Failed()) problem = problem_;
        return !Failed();
    }

protected:
    bool Take(const uint8_t *data, size_t size) override {
        // With 1,000,000 bytes held, 48,576 are free: a piece of 100,000 first empties the buffer
        // to the file and is then copied to its start. Without a buffer the room is 0 and the
        // piece goes to file_.Write.
        const size_t room = buffer_ ? kBuffer - used_ : 0;
        if (size <= room) {
            std::memcpy(buffer_.get() + used_, data, size);
            used_ += size;
            return true;
        }
        if (!Drain()) return false;
        if (buffer_ && size < kBuffer) {
            std::memcpy(buffer_.get(), data, size);
            used_ = size;
            return true;
        }
        return file_.Write(data, size, problem_);
    }

    bool Overwrite(uint64_t offset, const uint8_t *data, size_t size) override {
        // The buffer goes first, because the bytes to be replaced may still be in it: a header
        // patched after 500 bytes of output is not in the file yet.
        return Drain() && file_.WriteAt(offset, data, size, problem_);
    }

private:
    static constexpr size_t kBuffer = size_t(1) << 20;

    bool Drain() {
        // The count is reset before the write, so a buffer whose write failed is not offered
        // again.
        const size_t used = std::exchange(used_, 0);
        return used == 0 || file_.Write(buffer_.get(), used, problem_);
    }

    Temporary &file_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t used_ = 0;
    Problem problem_;
};

// Whether two files hold the same bytes; false also when either cannot be read whole.
bool SameBytes(const std::string &a, const std::string &b) {
    FileState sa, sb;
    if (StateOfPath(a, sa) != 0 || StateOfPath(b, sb) != 0 || sa.kind != FileKind::kRegular ||
        sb.kind != FileKind::kRegular || sa.stamp.size != sb.stamp.size)
        return false;
    struct Reader {
        int fd;
        ~Reader() {
            if (fd >= 0) platform::CloseDescriptor(fd);
        }
        // The next `size` bytes whole (short only at the end); false on an error.
        bool Next(uint8_t *at, size_t size, size_t &got) {
            for (got = 0; got < size;) {
                const long long n = platform::ReadSome(fd, at + got, size - got);
                if (n < 0) return false;
                if (n == 0) break;
                got += size_t(n);
            }
            return true;
        }
    } ra{platform::OpenForReading(a)}, rb{platform::OpenForReading(b)};
    if (ra.fd < 0 || rb.fd < 0) return false;
    constexpr size_t kPiece = size_t(1) << 16;
    std::vector<uint8_t> pa(kPiece), pb(kPiece);
    for (;;) {
        size_t na = 0, nb = 0;
        if (!ra.Next(pa.data(), kPiece, na) || !rb.Next(pb.data(), kPiece, nb) || na != nb) return false;
        if (na == 0) return true;
        if (std::memcmp(pa.data(), pb.data(), na) != 0) return false;
    }
}

bool WriteStandardOutput(const std::vector<uint8_t> &bytes, Problem &problem) {
    std::cout.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    // Flushed before the test, since an error may show only when the buffered bytes leave. The
    // state is cleared after a failure because the stream would otherwise refuse all later output.
    std::cout.flush();
    if (std::cout) return true;
    std::cout.clear();
    problem = {"standard output", "", "cannot be written"};
    return false;
}

} // namespace

bool InputUnchanged(const GuardedInput &input, Problem &problem, std::vector<uint8_t> *again) {
    if (again) {
        FileStamp now;
        Problem why;
        if (!ReadRegularFile(input.path, *again, now, why)) {
            // Gone, replaced or being written: what the check before the rename would say.
            if (InputUnchanged(input, problem)) problem = why;
            return false;
        }
        if (!(now == input.stamp)) {
            FileState read;
            read.kind = FileKind::kRegular;
            read.stamp = now;
            problem = InputChanged(input.path, StampChange(read, input.stamp));
            return false;
        }
        if (input.digest && DigestOf(again->data(), again->size()) != *input.digest) {
            problem = {input.path, "",
                       "changed since it was read: its bytes differ, though its size and modification time are the "
                       "same (another program is writing it?); nothing was written"};
            return false;
        }
        return true;
    }
    FileState now;
    const int error = StateOfPath(input.path, now);
    const std::string change = error ? "it cannot be looked at: " + SystemError(error) : StampChange(now, input.stamp);
    if (change.empty()) return true;
    problem = InputChanged(input.path, change);
    return false;
}

// Lets a caller learn of a refusal before doing the work. WriteOutput prepares the target anew, as
// it may have changed by then.
bool CheckOutput(const std::string &path, const OutputGuard &guard, Problem &problem) {
    Target target;
    return path == kStandardOutput || Prepare(path, guard, target, problem);
}

bool WriteOutput(const std::string &path, const std::vector<uint8_t> &bytes, const OutputGuard &guard,
                 Problem &problem) {
    if (path == kStandardOutput) return WriteStandardOutput(bytes, problem);
    return WriteOutput(
        path,
        [&bytes](ByteSink &sink, Problem &) {
            sink.Put(bytes);
            return true;
        },
        guard, problem);
}

bool WriteOutput(const std::string &path, const OutputProducer &produce, const OutputGuard &guard, Problem &problem,
                 Placement *placed) {
    auto ended = [placed](Placement how) {
        if (placed) *placed = how;
        return true;
    };
    if (path == kStandardOutput) {
        std::vector<uint8_t> bytes;
        VectorSink sink(bytes);
        return produce(sink, problem) && WriteStandardOutput(bytes, problem) && ended(Placement::kWritten);
    }
    Target target;
    if (!Prepare(path, guard, target, problem)) return false;
    if (guard.keepExisting && target.state.kind != FileKind::kMissing) return ended(Placement::kLeft);
    RemoveStale(target);
    Temporary temporary(path);
    if (!temporary.Create(target, problem)) return false;
    {
        FileSink sink(temporary);
        if (!produce(sink, problem) || !sink.Flush(problem)) return false;
    }
    if (!temporary.Finish(problem)) return false;
    // The last checks and the rename under the target's lock: another run that writes the file
    // meanwhile waits for it, then finds the file changed.
    TargetLock lock;
    if (!lock.Take(target, guard.lockWait, path, problem)) return false;
    if (!InputsUnchanged(guard, problem)) return false;
    // A target made by another run meanwhile is left, as one the checks found would be.
    bool made = false;
    if (!TargetUnchanged(path, target, lock, problem, made))
        return made && guard.keepExisting && ended(Placement::kLeft);
    if (guard.lastCheck && !guard.lastCheck(problem)) return false;
    // The same bytes as the target's: nothing to replace (the temporary file goes), so a build
    // system or a version control sees no change. Still under the lock, after the checks.
    if (target.state.kind == FileKind::kRegular && SameBytes(temporary.Path(), TextOf(target.file)))
        return ended(Placement::kUnchanged);
    bool left = false;
    if (!temporary.Commit(target, lock, guard.keepExisting, left, problem)) return false;
    return ended(left ? Placement::kLeft : Placement::kWritten);
}

bool SameOutput(const std::string &a, const std::string &b) {
    if (a == kStandardOutput || b == kStandardOutput) return a == b;
    fs::path fa, fb;
    std::string why;
    if (!FollowLinks(a, fa, why) || !FollowLinks(b, fb, why)) return false;
    FileState sa, sb;
    if (StateOfPath(TextOf(fa), sa) == 0 && StateOfPath(TextOf(fb), sb) == 0 && sa.kind != FileKind::kMissing &&
        sb.kind != FileKind::kMissing)
        return sa.stamp.SameFile(sb.stamp);
    std::error_code error;
    const fs::path ca = fs::weakly_canonical(fs::absolute(fa, error), error);
    const fs::path cb = fs::weakly_canonical(fs::absolute(fb, error), error);
    return ca.lexically_normal() == cb.lexically_normal();
}

} // namespace meshio
