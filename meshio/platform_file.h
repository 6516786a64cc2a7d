// The system's half of file handling, the one place that differs between POSIX and Windows:
// platform_file_posix.cpp and platform_file_windows.cpp, each built only on its own system.
// The rest of meshio decides what to check, in which order and with which words, and asks the
// system through these. On Windows every call is the wide (UTF-16) one, names converted by
// path_text.h; names here are the program's text (UTF-8 on Windows).
//
// The definitions of file_state.h's system calls (StateOfPath, StateOfDescriptor, UserMayWrite,
// OnReadOnlyFileSystem, ProcessGone, CurrentProcess, HostName) and of path_text.h live in the
// same two files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "meshio/file_state.h"

namespace meshio::platform {

// Whether this is the Windows build: its process ids are counted apart from POSIX programs'
// on one host (under Wine, or WSL), so its temporary names mark them.
bool IsWindows();

// The text of the system's error of the last call that failed (errno; GetLastError on
// Windows), in UTF-8.
std::string LastError();
// The text of an errno value.
std::string ErrnoText(int error);

// --- Reading -------------------------------------------------------------------------------
// A descriptor open for reading (never blocking on a FIFO, never a controlling terminal), or
// -1 with the error in errno.
int OpenForReading(const std::string &path);
// Up to `count` bytes at `at`: the count read, 0 at the end, -1 with errno on an error.
long long ReadSome(int fd, uint8_t *at, size_t count);
void CloseDescriptor(int fd);

// --- Files being written and locked ----------------------------------------------------------
// A file open as the system holds it (a descriptor; a HANDLE on Windows); kNoFile for none.
using NativeFile = std::intptr_t;
inline constexpr NativeFile kNoFile = -1;

// Closes `file` (and sets it to kNoFile); false when the close fails (errno / last error).
bool Close(NativeFile &file);
// The state of an open file, as StateOfPath gives it; an errno value, 0 when it could be had.
int StateOfFile(NativeFile file, FileState &state);

// Why a temporary file could not be made ready: the step that failed.
enum class CreateFailure { kNone, kCreate, kOwner, kPermissions };

// Creates `path`, which must not exist, for writing. Replacing the file `replaced` describes
// (null for a new target), it gets that file's owner and group where the process may set them
// (never a set-id bit for another owner) and its permission bits, else 0666 less the umask
// (on Windows the folder's defaults). Opened so that a break can remove it while it is open.
CreateFailure CreateNew(const std::string &path, const FileState *replaced, NativeFile &file);
// All `size` bytes at the end, then at `offset` over bytes written before; false on an error.
bool WriteAll(NativeFile file, const uint8_t *data, size_t size);
bool WriteAt(NativeFile file, uint64_t offset, const uint8_t *data, size_t size);
// Everything written on the disk.
bool FlushToDisk(NativeFile file);
void Remove(const std::string &path);

enum class Placed { kDone, kExists, kFailed };
// The file at `from` renamed over the existing `to`, or onto `to` where there was none, then
// only while there still is none (kExists when one was made meanwhile). kFailed with the
// error for LastError().
Placed ReplaceWith(const std::string &from, const std::string &to);
Placed PutWhereNothingIs(const std::string &from, const std::string &to);
// Whether a file may be renamed over while another handle has it open: not on Windows, where
// the target's lock is let go before the rename.
bool RenamesOverOpenFiles();

enum class Try { kLocked, kBusy, kNone, kError };
// The turn on a target that is held through the rename where the target's own lock cannot be
// (Windows: the file `turn`, opened for no sharing, removed when closed). kNone where there is
// no turn to take (POSIX, whose lock on the target is kept through the rename); kError with
// `why`.
Try TakeTurn(const std::string &turn, NativeFile &file, std::string &why);
// The target opened to be locked, or kNoFile with `why`.
NativeFile OpenToLock(const std::string &path, std::string &why);
// An exclusive lock on the open target, without waiting; kNone where the file system keeps
// no locks, kError with `why`.
Try TryLock(NativeFile file, std::string &why);

// --- Cleaning up after a break ---------------------------------------------------------------
// The temporary file in flight, removed when SIGINT, SIGTERM or SIGHUP ends the process (a
// console break on Windows); one at a time. Install takes effect once, only where the signal
// has its default action.
void InstallCleanup();
void Arm(const std::string &path);
void Disarm();

} // namespace meshio::platform
