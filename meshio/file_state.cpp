/*
 * Words file kinds and changes for messages without calling the system; StampChange compares
 * states taken earlier and borrows KindName's phrases.
 */
#include "meshio/file_state.h"

// The calls to the system (StateOfPath, UserMayWrite, ...) are in platform_file_posix.cpp and
// platform_file_windows.cpp.

namespace meshio {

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
    // kOther breaks out to here, as does a value outside the enum.
    return "not a regular file";
}

std::string StampChange(const FileState &now, const FileStamp &was) {
    if (now.kind == FileKind::kMissing) return "it is gone";
    if (now.kind != FileKind::kRegular) return std::string("it is ") + KindName(now.kind) + " now";
    // Identity comes before size and time: a different inode with another size is told as
    // replaced, not resized.
    if (!now.stamp.SameFile(was)) return "it was replaced by another file";
    const bool size = now.stamp.size != was.size, modified = now.stamp.modified != was.modified;
    if (size && modified) return "its size and modification time differ";
    if (size) return "its size differs";
    if (modified) return "its modification time differs";
    // All four stamp fields match here, so empty agrees with FileStamp's ==; links, mode and owner
    // are not compared.
    return "";
}

} // namespace meshio
