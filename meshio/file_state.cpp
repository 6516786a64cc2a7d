#include "meshio/file_state.h"

#include <cerrno>
#include <new>
#include <vector>

#include "meshio/path_text.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <io.h>
#include <process.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

namespace meshio {
namespace {

#ifdef _WIN32
int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    default:
        return EIO;
    }
}

} // namespace

// The kind and the identity from an open handle; a device or pipe has no identity to tell.
int StateOfHandle(void *handle, FileState &state) {
    state = FileState{};
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_CHAR)
        state.kind = FileKind::kCharDevice;
    else if (type == FILE_TYPE_PIPE)
        state.kind = FileKind::kFifo;
    else if (type != FILE_TYPE_DISK)
        state.kind = FileKind::kOther;
    if (type != FILE_TYPE_DISK) return 0;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) return ErrnoOf(GetLastError());
    state.kind = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? FileKind::kDirectory : FileKind::kRegular;
    state.stamp.device = info.dwVolumeSerialNumber;
    state.stamp.inode = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
    state.stamp.size = uint64_t(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    const uint64_t ticks = uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime;
    state.stamp.modified = int64_t(ticks) * 100; // from 1601: only differences matter here
    state.links = info.nNumberOfLinks;
    state.mode = info.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? 0444 : 0666;
    return 0;
}

namespace {
#else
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
#endif

} // namespace

const char *KindName(FileKind kind) {
    switch (kind) {
    case FileKind::kMissing:
        return "missing";
    case FileKind::kRegular:
        return "a regular file";
    case FileKind::kDirectory:
        return "a directory";
    case FileKind::kFifo:
        return "a FIFO (named pipe)";
    case FileKind::kCharDevice:
        return "a character device";
    case FileKind::kBlockDevice:
        return "a block device";
    case FileKind::kSocket:
        return "a socket";
    case FileKind::kOther:
        break;
    }
    return "not a regular file";
}

int StateOfPath(const std::string &path, FileState &state) {
    state = FileState{};
#ifdef _WIN32
    // No access asked for: the attributes can be read even of a file another program holds.
    HANDLE handle = CreateFileW(WideOf(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const int error = ErrnoOf(GetLastError());
        return error == ENOENT ? 0 : error;
    }
    const int error = StateOfHandle(handle, state);
    CloseHandle(handle);
    return error;
#else
    struct stat s;
    if (stat(path.c_str(), &s) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : errno;
    Fill(s, state);
    return 0;
#endif
}

int StateOfDescriptor(int fd, FileState &state) {
    state = FileState{};
#ifdef _WIN32
    const intptr_t handle = _get_osfhandle(fd);
    if (handle == -1) return EBADF;
    return StateOfHandle(reinterpret_cast<void *>(handle), state);
#else
    struct stat s;
    if (fstat(fd, &s) != 0) return errno;
    Fill(s, state);
    return 0;
#endif
}

std::string StampChange(const FileState &now, const FileStamp &was) {
    if (now.kind == FileKind::kMissing) return "it is gone";
    if (now.kind != FileKind::kRegular) return std::string("it is ") + KindName(now.kind) + " now";
    if (!now.stamp.SameFile(was)) return "it was replaced by another file";
    const bool size = now.stamp.size != was.size, modified = now.stamp.modified != was.modified;
    if (size && modified) return "its size and modification time differ";
    if (size) return "its size differs";
    if (modified) return "its modification time differs";
    return "";
}

bool UserMayWrite(const std::string &path, const FileState &state) {
#ifdef _WIN32
    (void)path;
    return state.mode & 0200;
#else
    const uid_t user = geteuid();
    if (user == 0) return state.mode & 0222;
    const uint32_t bit = user == state.owner ? 0200 : InGroup(gid_t(state.group)) ? 0020 : 0002;
    // access() also sees access control lists; the bits alone decide for the superuser.
    return (state.mode & bit) && access(path.c_str(), W_OK) == 0;
#endif
}

bool OnReadOnlyFileSystem(const std::string &folder) {
#ifdef _WIN32
    (void)folder;
    return false; // Windows reports a read-only volume when the temporary file is created
#else
    struct statvfs s;
    return statvfs(folder.c_str(), &s) == 0 && (s.f_flag & ST_RDONLY);
#endif
}

bool ProcessGone(unsigned long pid) {
#ifdef _WIN32
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
#else
    if (pid == 0 || pid > 0x7fffffffUL) return false;
    return kill(pid_t(pid), 0) != 0 && errno == ESRCH;
#endif
}

unsigned long CurrentProcess() {
#ifdef _WIN32
    return static_cast<unsigned long>(_getpid());
#else
    return static_cast<unsigned long>(getpid());
#endif
}

std::string HostName() {
#ifdef _WIN32
    wchar_t name[256];
    DWORD size = DWORD(sizeof name / sizeof name[0]);
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return "";
    return Utf8Of(std::wstring(name, size));
#else
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return name; // a name cut to fit may lack its NUL: the last byte stays one
#endif
}

} // namespace meshio
