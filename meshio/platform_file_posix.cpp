// The POSIX half of platform_file.h (and of file_state.h's and path_text.h's system calls).
#include "meshio/platform_file.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

#include "meshio/path_text.h"

namespace meshio {
namespace {

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::kRegular;
    if (S_ISDIR(mode)) return FileKind::kDirectory;
    if (S_ISFIFO(mode)) return FileKind::kFifo;
    if (S_ISCHR(mode)) return FileKind::kCharDevice;
    if (S_ISBLK(mode)) return FileKind::kBlockDevice;
    if (S_ISSOCK(mode)) return FileKind::kSocket;
    return FileKind::kOther;
}

void Fill(const struct stat &s, FileState &state) {
    state.kind = KindOf(s.st_mode);
    state.stamp.device = uint64_t(s.st_dev);
    state.stamp.inode = uint64_t(s.st_ino);
    state.stamp.size = s.st_size < 0 ? 0 : uint64_t(s.st_size);
    state.stamp.modified = int64_t(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    state.links = uint64_t(s.st_nlink);
    state.mode = uint32_t(s.st_mode & 07777);
    state.owner = uint32_t(s.st_uid);
    state.group = uint32_t(s.st_gid);
}

bool InGroup(gid_t group) {
    if (getegid() == group) return true;
    const int count = getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups;
    try {
        groups.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc &) {
        return false;
    }
    const int got = getgroups(count, groups.data());
    for (int i = 0; i < got; ++i)
        if (groups[size_t(i)] == group) return true;
    return false;
}

} // namespace

// --- file_state.h ----------------------------------------------------------------------------
int StateOfPath(const std::string &path, FileState &state) {
    state = FileState{};
    struct stat s;
    if (stat(path.c_str(), &s) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    Fill(s, state);
    return 0;
}

int StateOfDescriptor(int fd, FileState &state) {
    state = FileState{};
    struct stat s;
    if (fstat(fd, &s) != 0) return errno;
    Fill(s, state);
    return 0;
}

bool UserMayWrite(const std::string &path, const FileState &state) {
    const uid_t user = geteuid();
    if (user == 0) return state.mode & 0222;
    const uint32_t bit = user == state.owner ? 0200 : InGroup(gid_t(state.group)) ? 0020 : 0002;
    // access() also sees access control lists; the bits alone decide for the superuser.
    return (state.mode & bit) && access(path.c_str(), W_OK) == 0;
}

bool OnReadOnlyFileSystem(const std::string &folder) {
    struct statvfs s;
    return statvfs(folder.c_str(), &s) == 0 && (s.f_flag & ST_RDONLY);
}

bool ProcessGone(unsigned long pid) {
    if (pid == 0 || pid > 0x7fffffffUL) return false;
    return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

unsigned long CurrentProcess() { return static_cast<unsigned long>(getpid()); }

std::string HostName() {
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return name; // a name cut to fit may lack its NUL: the last byte stays one
}

// --- path_text.h -----------------------------------------------------------------------------
std::filesystem::path PathOf(const std::string &name) { return std::filesystem::path(name); }
std::string TextOf(const std::filesystem::path &path) { return path.string(); }

namespace platform {

bool IsWindows() { return false; }

std::string LastError() { return std::strerror(errno); }
std::string ErrnoText(int error) { return std::strerror(error); }

// --- Reading ---------------------------------------------------------------------------------
int OpenForReading(const std::string &path) {
    // Non-blocking, so that a FIFO put in the file's place after the check cannot hang the open.
    return open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

long long ReadSome(int fd, uint8_t *at, size_t count) {
    const size_t chunk = count < (size_t(1) << 30) ? count : size_t(1) << 30;
    for (;;) {
        const ssize_t n = read(fd, at, chunk);
        if (n >= 0 || errno != EINTR) return n;
    }
}

void CloseDescriptor(int fd) {
    if (fd >= 0) close(fd);
}

// --- Files being written and locked ----------------------------------------------------------
bool Close(NativeFile &file) {
    if (file == kNoFile) return true;
    const bool ok = close(int(file)) == 0;
    file = kNoFile;
    return ok;
}

int StateOfFile(NativeFile file, FileState &state) { return StateOfDescriptor(int(file), state); }

CreateFailure CreateNew(const std::string &path, const FileState *replaced, NativeFile &file) {
    const int fd = open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, replaced ? 0600 : 0666);
    if (fd < 0) return CreateFailure::kCreate;
    file = fd;
    if (!replaced) return CreateFailure::kNone;
    // The owner first: a change of owner clears the set-id bits that fchmod then sets.
    uint32_t mode = replaced->mode;
    if (fchown(fd, uid_t(replaced->owner), gid_t(replaced->group)) != 0) {
        if (errno != EPERM) return CreateFailure::kOwner;
        mode &= ~uint32_t(S_ISUID | S_ISGID); // never set-id for another owner
    }
    if (fchmod(fd, mode_t(mode)) != 0) return CreateFailure::kPermissions;
    return CreateFailure::kNone;
}

bool WriteAll(NativeFile file, const uint8_t *data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(int(file), data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool WriteAt(NativeFile file, uint64_t offset, const uint8_t *data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(int(file), data + done, size - done, off_t(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

bool FlushToDisk(NativeFile file) { return fsync(int(file)) == 0; }

void Remove(const std::string &path) { unlink(path.c_str()); }

Placed ReplaceWith(const std::string &from, const std::string &to) {
    return rename(from.c_str(), to.c_str()) == 0 ? Placed::kDone : Placed::kFailed;
}

// A rename that replaces nothing where the file system has one; else a hard link, which fails
// on a name that exists, and the temporary name removed; else (a file system without hard
// links) a plain rename after one more look, which leaves a moment uncovered.
Placed PutWhereNothingIs(const std::string &from, const std::string &to) {
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return Placed::kDone;
    if (errno == EEXIST) return Placed::kExists;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return Placed::kFailed;
#endif
    if (link(from.c_str(), to.c_str()) == 0) {
        unlink(from.c_str());
        return Placed::kDone;
    }
    if (errno == EEXIST) return Placed::kExists;
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return Placed::kFailed;
    struct stat s;
    if (lstat(to.c_str(), &s) == 0) return Placed::kExists;
    return rename(from.c_str(), to.c_str()) == 0 ? Placed::kDone : Placed::kFailed;
}

bool RenamesOverOpenFiles() { return true; }

Try TakeTurn(const std::string &, NativeFile &, std::string &) { return Try::kNone; }

NativeFile OpenToLock(const std::string &path, std::string &why) {
    // Open for writing, as a lock for writing needs over NFS; never blocking (a FIFO put in its
    // place meanwhile), never becoming the controlling terminal (a device).
    const int fd = open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) why = std::strerror(errno);
    return fd < 0 ? kNoFile : NativeFile(fd);
}

namespace {

Try Failed(int error, std::string &why) {
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL) return Try::kNone;
    why = std::strerror(error);
    return Try::kError;
}

} // namespace

// An open-file-description lock on the whole file (one per open, so also between threads, and
// kept by NFS), else flock where the kernel has none; the lock goes with the descriptor, which
// the rename over the file leaves open.
Try TryLock(NativeFile file, std::string &why) {
    const int fd = int(file);
#ifdef F_OFD_SETLK
    struct flock whole {}; // from byte 0 to the end, however long the file grows
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int result;
    do result = fcntl(fd, F_OFD_SETLK, &whole);
    while (result != 0 && errno == EINTR);
    if (result == 0) return Try::kLocked;
    if (errno == EAGAIN || errno == EACCES) return Try::kBusy;
    if (errno != EINVAL) return Failed(errno, why); // EINVAL: a kernel without them
#endif
    int locked;
    do locked = flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked == 0) return Try::kLocked;
    if (errno == EWOULDBLOCK) return Try::kBusy;
    return Failed(errno, why);
}

// --- Cleaning up after a break ---------------------------------------------------------------
namespace {

// Copied as the system call takes it before any signal may come, so that the handler only
// reads it.
char inFlight[4096];
volatile std::sig_atomic_t armed = 0;

void OnSignal(int signal) {
    if (armed) unlink(inFlight);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    raise(signal); // delivered with the default action once this handler returns
}

} // namespace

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

void Arm(const std::string &path) {
    armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (path.size() >= sizeof inFlight) return;
    std::memcpy(inFlight, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    armed = 1;
}

void Disarm() { armed = 0; }

} // namespace platform
} // namespace meshio
