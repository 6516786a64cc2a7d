// What a path names on disk: its kind, identity, size, modification time, links, permission
// bits and owner, as the checks before reading a file or replacing one need them, and the
// processes and host that temporary files are named after. POSIX and Windows alike; the
// identity is the device and inode (the volume serial and file index). Names are the
// program's text (path_text.h): on Windows UTF-8, given to the wide calls. The calls to the
// system are made in platform_file_posix.cpp and platform_file_windows.cpp.
#pragma once

#include <cstdint>
#include <string>

namespace meshio {

enum class FileKind { kMissing, kRegular, kDirectory, kFifo, kCharDevice, kBlockDevice, kSocket, kOther };

// "a directory", "a FIFO", ... for messages.
const char *KindName(FileKind kind);

// Tells one file from another and a file from itself after a change.
struct FileStamp {
    uint64_t device = 0, inode = 0;
    uint64_t size = 0;
    int64_t modified = 0; // nanoseconds since the epoch (100 ns steps on Windows)

    bool SameFile(const FileStamp &other) const { return device == other.device && inode == other.inode; }
    bool operator==(const FileStamp &other) const = default;
};

struct FileState {
    FileKind kind = FileKind::kMissing;
    FileStamp stamp;
    uint64_t links = 0;
    uint32_t mode = 0; // permission bits, 07777 (Windows: 0444 or 0666 from the read-only attribute)
    uint32_t owner = 0, group = 0;
};

// The state of what `path` names, symbolic links followed; a path that does not exist is
// kMissing. Returns an errno value when the path cannot be looked at, 0 otherwise.
int StateOfPath(const std::string &path, FileState &state);
// The same for an open descriptor.
int StateOfDescriptor(int fd, FileState &state);

// What changed of a file since `was` was taken, for messages: "it is gone", "it was replaced by
// another file", "its size and modification time differ", ...; empty when nothing did.
std::string StampChange(const FileState &now, const FileStamp &was);

// Whether the permission bits let this process's user write the file. The superuser, whom the
// system lets write anything, is held to the bits too: a file nobody may write stays unwritten.
bool UserMayWrite(const std::string &path, const FileState &state);

// Whether the file system that holds `folder` is mounted read-only.
bool OnReadOnlyFileSystem(const std::string &folder);

// Whether the process with this id has ended (it does not exist any more). Only of this
// host: a process of another host that shares the folder is not seen from here.
bool ProcessGone(unsigned long pid);
unsigned long CurrentProcess();

// The host's name as the system gives it (gethostname; the DNS host name on Windows), in
// UTF-8; empty when it cannot be had.
std::string HostName();

} // namespace meshio
