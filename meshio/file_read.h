// Reading an input file whole, and only when it is a regular file that holds still while it is
// read: a directory, a device (which may never end), a FIFO (which may never open) or a socket
// is refused before anything is read from it, and a file another program changes meanwhile is
// refused rather than read half-written. A file renamed into the name's place between the look
// and the open (as a run writing it in place does) is read: the file opened is what counts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "meshio/file_state.h"
#include "meshio/problem.h"

namespace meshio {

// Reads the file at `path` (links followed) into `bytes`; `stamp` is the file as it was read,
// for later checks that it is unchanged. False with `problem` filled ("PATH: is a directory,
// not a regular file", "PATH: changed while it was being read; ...").
bool ReadRegularFile(const std::string &path, std::vector<uint8_t> &bytes, FileStamp &stamp, Problem &problem);

// The message for an input that is no longer the file that was read.
inline constexpr const char *kChangedWhileRead =
    "changed while it was being read (another program is writing it?); run again once it is complete";

} // namespace meshio
