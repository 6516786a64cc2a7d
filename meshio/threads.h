// How many threads the reading and writing of one mesh file may use, the one place that says
// so. The runner sets it from what the run may use (`-j`, the CPUs of its affinity and cgroup);
// a child of a run over many files, one of several running at once, keeps to one. Work on a
// file is split only where the result is the same as the one thread's, and small files are
// never split: their threads would cost more than they save.
#pragma once

#include <cstddef>
#include <functional>

namespace meshio {

// The threads one file may use, at least 1 (1 unless set).
unsigned FileThreads();
// Sets it (0 counts as 1).
void SetFileThreads(unsigned threads);

// The least bytes of a file a thread of its own takes (1 MB unless set): below it a thread
// costs more than it saves. Tests set it small to split small files.
size_t FilePartBytes();
void SetFilePartBytes(size_t bytes);

// Runs work(0) ... work(parts - 1), on up to FileThreads() threads at once (the calling one
// among them), and returns when every part has ended. Without threads on the system, or when a
// thread cannot be started, the parts run one after another on the calling thread. A part that
// throws (std::bad_alloc) does not stop the others; once all have ended, the first exception
// caught is thrown again on the calling thread.
void RunParts(size_t parts, const std::function<void(size_t)> &work);

} // namespace meshio
