// The Windows half of platform_file.h (and of file_state.h's and path_text.h's system calls).
// Every call is the wide one, names converted with WideOf: the narrow calls read names in the
// process's ANSI code page, which cannot hold most scripts.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <io.h>
#include <process.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <thread>

#include "meshio/path_text.h"
#include "meshio/platform_file.h"

namespace meshio {
namespace {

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

HANDLE HandleOf(platform::NativeFile file) { return reinterpret_cast<HANDLE>(file); }

// The system's text in UTF-8, as every message is.
std::string WindowsError(DWORD error) {
    wchar_t text[256] = L"";
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                             DWORD(sizeof text / sizeof text[0]), nullptr);
    while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r' || text[n - 1] == L'.')) text[--n] = 0;
    return n ? Utf8Of(std::wstring(text, n)) : "Windows error " + std::to_string(error);
}

} // namespace

// --- file_state.h ----------------------------------------------------------------------------
int StateOfPath(const std::string &path, FileState &state) {
    state = FileState{};
    // No access asked for: the attributes can be read even of a file another program holds.
    HANDLE handle = CreateFileW(WideOf(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const int error = ErrnoOf(GetLastError());
        return error == ENOENT ? 0 : error;
    }
    const int error = platform::StateOfFile(reinterpret_cast<platform::NativeFile>(handle), state);
    CloseHandle(handle);
    return error;
}

int StateOfDescriptor(int fd, FileState &state) {
    state = FileState{};
    const intptr_t handle = _get_osfhandle(fd);
    if (handle == -1) return EBADF;
    return platform::StateOfFile(handle, state);
}

bool UserMayWrite(const std::string &, const FileState &state) { return state.mode & 0200; }

// Windows reports a read-only volume when the temporary file is created.
bool OnReadOnlyFileSystem(const std::string &) { return false; }

bool ProcessGone(unsigned long pid) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    DWORD code = 0;
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return ended;
}

unsigned long CurrentProcess() { return static_cast<unsigned long>(_getpid()); }

std::string HostName() {
    wchar_t name[256];
    DWORD size = DWORD(sizeof name / sizeof name[0]);
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return "";
    return Utf8Of(std::wstring(name, size));
}

// --- path_text.h -----------------------------------------------------------------------------
std::wstring WideOf(const std::string &utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

std::string Utf8Of(const std::wstring &wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string utf8(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

// libstdc++ reads a narrow path in the C runtime's locale, not as UTF-8: a path is made from
// and read back as UTF-16 instead.
std::filesystem::path PathOf(const std::string &name) { return std::filesystem::path(WideOf(name)); }
std::string TextOf(const std::filesystem::path &path) { return Utf8Of(path.wstring()); }

namespace platform {

bool IsWindows() { return true; }

std::string LastError() { return WindowsError(GetLastError()); }
std::string ErrnoText(int error) { return std::strerror(error); }

// --- Reading ---------------------------------------------------------------------------------
int OpenForReading(const std::string &path) { return _wopen(WideOf(path).c_str(), _O_RDONLY | _O_BINARY); }

long long ReadSome(int fd, uint8_t *at, size_t count) {
    const size_t chunk = count < (size_t(1) << 30) ? count : size_t(1) << 30;
    for (;;) {
        const int n = _read(fd, at, unsigned(chunk));
        if (n >= 0 || errno != EINTR) return n;
    }
}

void CloseDescriptor(int fd) {
    if (fd >= 0) _close(fd);
}

// --- Files being written and locked ----------------------------------------------------------
bool Close(NativeFile &file) {
    if (file == kNoFile) return true;
    const bool ok = CloseHandle(HandleOf(file));
    file = kNoFile;
    return ok;
}

// The kind and the identity from an open handle; a device or pipe has no identity to tell.
int StateOfFile(NativeFile file, FileState &state) {
    state = FileState{};
    const HANDLE handle = HandleOf(file);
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

// Shared for deletion, so that a break's handler can remove it while it is open; the owner and
// the permissions are the folder's.
CreateFailure CreateNew(const std::string &path, const FileState *, NativeFile &file) {
    const HANDLE handle = CreateFileW(WideOf(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return CreateFailure::kCreate;
    file = reinterpret_cast<NativeFile>(handle);
    return CreateFailure::kNone;
}

bool WriteAll(NativeFile file, const uint8_t *data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const size_t chunk = size - done < (size_t(1) << 30) ? size - done : size_t(1) << 30; // a 32-bit count
        DWORD n = 0;
        if (!WriteFile(HandleOf(file), data + done, DWORD(chunk), &n, nullptr) || n == 0) return false;
        done += size_t(n);
    }
    return true;
}

// Later writes still go to the end.
bool WriteAt(NativeFile file, uint64_t offset, const uint8_t *data, size_t size) {
    LARGE_INTEGER at, none{};
    at.QuadPart = LONGLONG(offset);
    if (!SetFilePointerEx(HandleOf(file), at, nullptr, FILE_BEGIN)) return false;
    const bool written = WriteAll(file, data, size);
    const DWORD error = GetLastError();
    if (!SetFilePointerEx(HandleOf(file), none, nullptr, FILE_END)) return false;
    SetLastError(error);
    return written;
}

bool FlushToDisk(NativeFile file) { return FlushFileBuffers(HandleOf(file)); }

void Remove(const std::string &path) { DeleteFileW(WideOf(path).c_str()); }

namespace {

// A program that has the target open for a moment (another run reading it, a virus scanner)
// keeps it from being replaced: tried again for a while.
constexpr std::chrono::milliseconds kBusyTarget{2000};

Placed Move(const std::string &from, const std::string &to, bool replacing) {
    const std::wstring source = WideOf(from), onto = WideOf(to);
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replacing ? MOVEFILE_REPLACE_EXISTING : 0);
    const auto until = std::chrono::steady_clock::now() + kBusyTarget;
    DWORD error = 0;
    for (;;) {
        error = MoveFileExW(source.c_str(), onto.c_str(), flags) ? 0 : GetLastError();
        if (error == 0) return Placed::kDone;
        const bool busy = replacing && (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION);
        if (!busy || std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!replacing && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) return Placed::kExists;
    SetLastError(error);
    return Placed::kFailed;
}

} // namespace

Placed ReplaceWith(const std::string &from, const std::string &to) { return Move(from, to, true); }
// A move without MOVEFILE_REPLACE_EXISTING fails on a name that exists.
Placed PutWhereNothingIs(const std::string &from, const std::string &to) { return Move(from, to, false); }

// Windows replaces no file that a handle holds open (Wine and most systems, not even one
// shared for deletion).
bool RenamesOverOpenFiles() { return false; }

// Opened for no sharing, so that one handle at a time may have it, on a share of another host
// too, and removed when its handle closes, also when the process is killed.
Try TakeTurn(const std::string &turn, NativeFile &file, std::string &why) {
    const HANDLE handle = CreateFileW(WideOf(turn).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        file = reinterpret_cast<NativeFile>(handle);
        return Try::kLocked;
    }
    // Another run's (or one being removed as its run closes it).
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) return Try::kBusy;
    why = WindowsError(error);
    return Try::kError;
}

NativeFile OpenToLock(const std::string &path, std::string &why) {
    const HANDLE handle = CreateFileW(WideOf(path).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        why = WindowsError(GetLastError());
        return kNoFile;
    }
    return reinterpret_cast<NativeFile>(handle);
}

// One byte far past any file's end, since a Windows lock keeps every other handle from reading
// the bytes it covers.
Try TryLock(NativeFile file, std::string &why) {
    OVERLAPPED at{};
    at.OffsetHigh = 0x40000000; // byte 2^62
    if (LockFileEx(HandleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return Try::kLocked;
    const DWORD error = GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return Try::kBusy;
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return Try::kNone;
    why = WindowsError(error);
    return Try::kError;
}

// --- Cleaning up after a break ---------------------------------------------------------------
namespace {

// Copied as the system call takes it (the wide name) before any break may come, so that the
// handler only reads it.
wchar_t inFlight[32768]; // the longest name Windows takes
volatile std::sig_atomic_t armed = 0;

// Runs on a thread of its own; the file was opened for sharing deletion, so it goes when the
// process ends.
BOOL WINAPI OnBreak(DWORD) {
    if (armed) DeleteFileW(inFlight);
    return FALSE; // on to the default handler, which ends the process
}

} // namespace

void InstallCleanup() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    SetConsoleCtrlHandler(OnBreak, TRUE);
}

void Arm(const std::string &path) {
    armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    const std::wstring name = WideOf(path);
    if (name.size() >= sizeof inFlight / sizeof inFlight[0]) return;
    std::memcpy(inFlight, name.c_str(), (name.size() + 1) * sizeof inFlight[0]);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    armed = 1;
}

void Disarm() { armed = 0; }

} // namespace platform
} // namespace meshio
