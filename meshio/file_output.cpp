#include "meshio/file_output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include "meshio/file_read.h"
#include "meshio/path_text.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

// A Windows program's process id goes after a 'w': a Windows program and a POSIX one on one
// host (under Wine, or WSL) count their processes apart, so neither may judge the other's.
#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// The name of a temporary of a target with this prefix.
std::string TemporaryName(const std::string &prefix, unsigned long pid, unsigned counter) {
    const std::string host = HostForNames();
    return prefix + (host.empty() ? "unknown-host" : host) + (kWindows ? ".w" : ".") + std::to_string(pid) + "." +
           std::to_string(counter) + ".tmp";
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

// --- The one temporary file in flight, for the signal handler --------------------------------
// Copied as the system call takes it (on Windows the wide name) before any signal may come, so
// that the handler only reads it.
#ifdef _WIN32
wchar_t inFlight[32768]; // the longest name Windows takes
#else
char inFlight[4096];
#endif
volatile std::sig_atomic_t armed = 0;

void Arm(const std::string &path) {
    armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
#ifdef _WIN32
    const std::wstring name = WideOf(path);
#else
    const std::string &name = path;
#endif
    if (name.size() >= sizeof inFlight / sizeof inFlight[0]) return;
    std::memcpy(inFlight, name.c_str(), (name.size() + 1) * sizeof inFlight[0]);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    armed = 1;
}

void Disarm() { armed = 0; }

#ifdef _WIN32
// Runs on a thread of its own; the file was opened for sharing deletion, so it goes when the
// process ends.
BOOL WINAPI OnBreak(DWORD) {
    if (armed) DeleteFileW(inFlight);
    return FALSE; // on to the default handler, which ends the process
}

void InstallCleanup() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    SetConsoleCtrlHandler(OnBreak, TRUE);
}
#else
void OnSignal(int signal) {
    if (armed) unlink(inFlight);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    raise(signal); // delivered with the default action once this handler returns
}

// Only where the signal has its default action: an ignored SIGHUP (nohup) stays ignored.
void InstallCleanup() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction on {};
        on.sa_handler = OnSignal;
        sigemptyset(&on.sa_mask);
        sigaction(signal, &on, nullptr);
    }
}
#endif

std::string SystemError(int error) { return std::strerror(error); }

#ifdef _WIN32
// The system's text in UTF-8, as every message is.
std::string WindowsError(DWORD error) {
    wchar_t text[256] = L"";
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                             DWORD(sizeof text / sizeof text[0]), nullptr);
    while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r' || text[n - 1] == L'.')) text[--n] = 0;
    return n ? Utf8Of(std::wstring(text, n)) : "Windows error " + std::to_string(error);
}
#endif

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
            windows != kWindows || pid == self)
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

void Pause() {
#ifdef _WIN32
    Sleep(10);
#else
    usleep(10000);
#endif
}

std::string Seconds(std::chrono::milliseconds wait) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(wait.count()) / 1000.0);
    return std::string(text) + (wait == std::chrono::seconds(1) ? " second" : " seconds");
}

// --- The lock on the target ------------------------------------------------------------------
// An advisory lock on an existing target, held from the last checks through the rename, so that
// two runs that write one file take turns there and the second sees the file the first put in
// place. POSIX: an open-file-description lock on the whole file (one per open, so also between
// threads, and kept by NFS), else flock where the kernel has none; the lock goes with the
// descriptor, which the rename over the file leaves open.
// Windows replaces no file that a handle holds open (Wine and most systems, not even one shared
// for deletion), so the lock on the target (LockFileEx on one byte far past any file's end,
// since a Windows lock keeps every other handle from reading the bytes it covers) is held for
// the checks only, and let go before the rename; what is held through the rename is the turn:
// a file beside the target, named as its temporaries are with "lock" for the rest, opened for
// no sharing (so that one handle at a time may have it, on a share of another host too) and
// removed when its handle closes, also when the process is killed.
class TargetLock {
public:
    TargetLock() = default;
    ~TargetLock() {
        Release();
#ifdef _WIN32
        if (turn_ != INVALID_HANDLE_VALUE) CloseHandle(turn_);
#endif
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
#ifdef _WIN32
        const std::wstring turn = WideOf(TextOf(target.folder / PathOf(TemporaryPrefix(target.name) + "lock")));
        for (;;) {
            turn_ = CreateFileW(turn.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (turn_ != INVALID_HANDLE_VALUE) break;
            // Another run's (or one being removed as its run closes it).
            const DWORD error = GetLastError();
            if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) {
                problem = {shownAs, "", "cannot be locked: " + WindowsError(error)};
                return false;
            }
            if (tooLong()) return false;
            Pause();
        }
#endif
        if (target.state.kind != FileKind::kRegular) return true;
        const std::string file = TextOf(target.file);
#ifdef _WIN32
        handle_ = CreateFileW(WideOf(file).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
        const bool opened = handle_ != INVALID_HANDLE_VALUE;
        const std::string why = opened ? "" : WindowsError(GetLastError());
#else
        // Open for writing, as a lock for writing needs over NFS; never blocking (a FIFO put in
        // its place meanwhile), never becoming the controlling terminal (a device).
        fd_ = open(file.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        const bool opened = fd_ >= 0;
        const std::string why = opened ? "" : SystemError(errno);
#endif
        FileState now;
        if (!opened) {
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
            switch (TryLock()) {
            case Try::kLocked:
                return true;
            case Try::kNone:
                Release();
                return true;
            case Try::kError:
                problem = {shownAs, "", "cannot be locked: " + error_};
                return false;
            case Try::kBusy:
                break;
            }
            if (tooLong()) return false;
            Pause();
        }
    }

    // The state of the file locked; false when none is.
    bool LockedState(FileState &state) const {
#ifdef _WIN32
        return handle_ != INVALID_HANDLE_VALUE && StateOfHandle(handle_, state) == 0;
#else
        return fd_ >= 0 && StateOfDescriptor(fd_, state) == 0;
#endif
    }

    // The target's lock let go (on Windows the turn stays until the lock itself goes).
    void Release() {
#ifdef _WIN32
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
#else
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
#endif
    }

private:
    enum class Try { kLocked, kBusy, kNone, kError };

    Try TryLock() {
#ifdef _WIN32
        OVERLAPPED at{};
        at.OffsetHigh = 0x40000000; // byte 2^62
        if (LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) return Try::kLocked;
        const DWORD error = GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return Try::kBusy;
        if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return Try::kNone;
        error_ = WindowsError(error);
        return Try::kError;
#else
#ifdef F_OFD_SETLK
        struct flock whole {}; // from byte 0 to the end, however long the file grows
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        int result;
        do result = fcntl(fd_, F_OFD_SETLK, &whole);
        while (result != 0 && errno == EINTR);
        if (result == 0) return Try::kLocked;
        if (errno == EAGAIN || errno == EACCES) return Try::kBusy;
        if (errno != EINVAL) return Failed(errno); // EINVAL: a kernel without them
#endif
        int locked;
        do locked = flock(fd_, LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        if (locked == 0) return Try::kLocked;
        if (errno == EWOULDBLOCK) return Try::kBusy;
        return Failed(errno);
#endif
    }

#ifndef _WIN32
    Try Failed(int error) {
        if (error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL) return Try::kNone;
        error_ = SystemError(error);
        return Try::kError;
    }
#endif

#ifdef _WIN32
    HANDLE turn_ = INVALID_HANDLE_VALUE, handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
    std::string error_;
};

// Under the lock: the path still names the file the checks found, as they found it (the same
// file, size and modification time), or still none.
bool TargetUnchanged(const std::string &path, const Target &target, const TargetLock &lock, Problem &problem) {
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
        Close();
        if (created_ && !committed_) {
#ifdef _WIN32
            DeleteFileW(WideOf(path_).c_str());
#else
            unlink(path_.c_str());
#endif
        }
        Disarm();
    }
    Temporary(const Temporary &) = delete;
    Temporary &operator=(const Temporary &) = delete;

    bool Create(const Target &target, Problem &problem) {
        static std::atomic<unsigned> counter{0};
        path_ = TextOf(target.folder /
                       PathOf(TemporaryName(TemporaryPrefix(target.name), CurrentProcess(), counter++)));
        InstallCleanup();
        Arm(path_);
#ifdef _WIN32
        handle_ = CreateFileW(WideOf(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle_ == INVALID_HANDLE_VALUE) return Fail("cannot create a temporary file in its folder: ", problem);
        created_ = true;
#else
        const bool replacing = target.state.kind == FileKind::kRegular;
        fd_ = open(path_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, replacing ? 0600 : 0666);
        if (fd_ < 0) return Fail("cannot create a temporary file in its folder: ", problem);
        created_ = true;
        if (replacing) {
            // The owner first: a change of owner clears the set-id bits that fchmod then sets.
            uint32_t mode = target.state.mode;
            if (fchown(fd_, uid_t(target.state.owner), gid_t(target.state.group)) != 0) {
                if (errno != EPERM) return Fail("cannot keep its owner: ", problem);
                mode &= ~uint32_t(S_ISUID | S_ISGID); // never set-id for another owner
            }
            if (fchmod(fd_, mode_t(mode)) != 0) return Fail("cannot keep its permissions: ", problem);
        }
#endif
        return true;
    }

    bool Write(const uint8_t *data, size_t size, Problem &problem) {
        size_t done = 0;
        while (done < size) {
            const size_t chunk = size - done < kMostAtOnce ? size - done : kMostAtOnce;
#ifdef _WIN32
            DWORD n = 0;
            if (!WriteFile(handle_, data + done, DWORD(chunk), &n, nullptr) || n == 0)
                return Fail("cannot be written: ", problem);
#else
            const ssize_t n = write(fd_, data + done, chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Fail("cannot be written: ", problem);
#endif
            done += size_t(n);
        }
        return true;
    }

    // Over bytes written before, at `offset`; later writes still go to the end.
    bool WriteAt(uint64_t offset, const uint8_t *data, size_t size, Problem &problem) {
#ifdef _WIN32
        LARGE_INTEGER at, none{};
        at.QuadPart = LONGLONG(offset);
        if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN)) return Fail("cannot be written: ", problem);
        const bool written = Write(data, size, problem);
        if (!SetFilePointerEx(handle_, none, nullptr, FILE_END)) return Fail("cannot be written: ", problem);
        return written;
#else
        size_t done = 0;
        while (done < size) {
            const ssize_t n = pwrite(fd_, data + done, size - done, off_t(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return Fail("cannot be written: ", problem);
            done += size_t(n);
        }
        return true;
#endif
    }

    // Everything on the disk and the file closed, so that the rename publishes a whole file.
    bool Finish(Problem &problem) {
#ifdef _WIN32
        if (!FlushFileBuffers(handle_)) return Fail("cannot be written: ", problem);
#else
        if (fsync(fd_) != 0) return Fail("cannot be written: ", problem);
#endif
        return Close() || Fail("cannot be written: ", problem);
    }

    // The temporary file renamed over the target, or onto its name where there was none: then
    // only while there still is none, so that a file another run put there meanwhile stays.
    bool Commit(const Target &target, TargetLock &lock, Problem &problem) {
        const std::string to = TextOf(target.file);
        const bool replacing = target.state.kind != FileKind::kMissing;
#ifdef _WIN32
        // The target's lock is let go (its handle would keep the rename from replacing the
        // file); the turn is held until the rename is done.
        lock.Release();
        const std::wstring from = WideOf(path_), onto = WideOf(to);
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (replacing ? MOVEFILE_REPLACE_EXISTING : 0);
        // A program that has the target open for a moment (another run reading it, a virus
        // scanner) keeps it from being replaced: tried again for a while, the turn held.
        const auto until = std::chrono::steady_clock::now() + kBusyTarget;
        DWORD error = 0;
        for (;;) {
            error = MoveFileExW(from.c_str(), onto.c_str(), flags) ? 0 : GetLastError();
            if (error == 0) break;
            const bool busy = replacing && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION);
            if (!busy || std::chrono::steady_clock::now() >= until) break;
            Pause();
        }
        if (error != 0) {
            if (!replacing && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS))
                return MadeMeanwhile(problem);
            SetLastError(error);
            return Fail("cannot be put in place: ", problem);
        }
#else
        (void)lock; // held until the rename is done
        if (replacing) {
            if (rename(path_.c_str(), to.c_str()) != 0) return Fail("cannot be put in place: ", problem);
        } else if (!PutWhereNothingIs(to, problem)) {
            return false;
        }
#endif
        committed_ = true;
        Disarm();
        return true;
    }

private:
    static constexpr size_t kMostAtOnce = size_t(1) << 20; // a 32-bit count on Windows
#ifdef _WIN32
    static constexpr std::chrono::milliseconds kBusyTarget{2000};
#endif

    bool Close() {
#ifdef _WIN32
        if (handle_ == INVALID_HANDLE_VALUE) return true;
        const bool ok = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
#else
        if (fd_ < 0) return true;
        const bool ok = close(fd_) == 0;
        fd_ = -1;
#endif
        return ok;
    }

#ifndef _WIN32
    // A rename that replaces nothing where the file system has one; else a hard link, which
    // fails on a name that exists, and the temporary name removed; else (a file system without
    // hard links) a plain rename after one more look, which leaves a moment uncovered.
    bool PutWhereNothingIs(const std::string &to, Problem &problem) {
#ifdef RENAME_NOREPLACE
        if (renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (errno == EEXIST) return MadeMeanwhile(problem);
        if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Fail("cannot be put in place: ", problem);
#endif
        if (link(path_.c_str(), to.c_str()) == 0) {
            unlink(path_.c_str());
            return true;
        }
        if (errno == EEXIST) return MadeMeanwhile(problem);
        if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return Fail("cannot be put in place: ", problem);
        struct stat s;
        if (lstat(to.c_str(), &s) == 0) return MadeMeanwhile(problem);
        if (rename(path_.c_str(), to.c_str()) != 0) return Fail("cannot be put in place: ", problem);
        return true;
    }
#endif

    bool MadeMeanwhile(Problem &problem) {
        problem = WrittenMeanwhile(shownAs_, "was made since this run found no file there");
        return false;
    }

    bool Fail(const char *what, Problem &problem) {
#ifdef _WIN32
        problem = {shownAs_, "", what + WindowsError(GetLastError())};
#else
        problem = {shownAs_, "", what + SystemError(errno)};
#endif
        return false;
    }

    std::string shownAs_, path_;
    bool created_ = false, committed_ = false;
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
};

// The temporary file as a sink: small pieces gathered in a buffer, pieces as large as it
// written straight through. Without memory for the buffer every piece goes straight through.
class FileSink final : public ByteSink {
public:
    explicit FileSink(Temporary &file) : file_(file), buffer_(new (std::nothrow) uint8_t[kBuffer]) {}

    // What is still in the buffer written, then the first failure told, if any.
    bool Flush(Problem &problem) {
        if (!Failed() && !Drain()) Fail();
        if (Failed()) problem = problem_;
        return !Failed();
    }

protected:
    bool Take(const uint8_t *data, size_t size) override {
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
        return Drain() && file_.WriteAt(offset, data, size, problem_);
    }

private:
    static constexpr size_t kBuffer = size_t(1) << 20;

    bool Drain() {
        const size_t used = std::exchange(used_, 0);
        return used == 0 || file_.Write(buffer_.get(), used, problem_);
    }

    Temporary &file_;
    std::unique_ptr<uint8_t[]> buffer_;
    size_t used_ = 0;
    Problem problem_;
};

bool WriteStandardOutput(const std::vector<uint8_t> &bytes, Problem &problem) {
    std::cout.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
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

bool WriteOutput(const std::string &path, const OutputProducer &produce, const OutputGuard &guard, Problem &problem) {
    if (path == kStandardOutput) {
        std::vector<uint8_t> bytes;
        VectorSink sink(bytes);
        return produce(sink, problem) && WriteStandardOutput(bytes, problem);
    }
    Target target;
    if (!Prepare(path, guard, target, problem)) return false;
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
    if (!TargetUnchanged(path, target, lock, problem)) return false;
    if (guard.lastCheck && !guard.lastCheck(problem)) return false;
    return temporary.Commit(target, lock, problem);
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
