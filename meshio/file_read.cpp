#include "meshio/file_read.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <new>

#include "meshio/platform_file.h"

namespace meshio {
namespace {

// Closes the descriptor when the read is over, however it ends.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() { platform::CloseDescriptor(fd_); }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool Refuse(const std::string &path, const std::string &message, Problem &problem) {
    problem = {path, "", message};
    return false;
}

std::string NotRegular(FileKind kind) { return std::string("is ") + KindName(kind) + ", not a regular file"; }

} // namespace

bool ReadRegularFile(const std::string &path, std::vector<uint8_t> &bytes, FileStamp &stamp, Problem &problem) {
    bytes.clear();
    FileState named;
    if (int error = StateOfPath(path, named))
        return Refuse(path, std::string("cannot be opened: ") + std::strerror(error), problem);
    if (named.kind == FileKind::kMissing)
        return Refuse(path, std::string("cannot be opened: ") + std::strerror(ENOENT), problem);
    if (named.kind != FileKind::kRegular) return Refuse(path, NotRegular(named.kind), problem);

    Descriptor fd(platform::OpenForReading(path));
    if (fd.get() < 0) return Refuse(path, std::string("cannot be opened: ") + std::strerror(errno), problem);
    FileState before;
    if (int error = StateOfDescriptor(fd.get(), before))
        return Refuse(path, std::string("cannot be read: ") + std::strerror(error), problem);
    // The file opened is the one read, also when another program (or run) renamed a new file
    // into its place since the look above: that one is whole as well.
    if (before.kind != FileKind::kRegular) return Refuse(path, NotRegular(before.kind), problem);
    if (before.stamp.size >= std::numeric_limits<size_t>::max() || before.stamp.size >= bytes.max_size())
        return Refuse(path, "is too large to read (" + std::to_string(before.stamp.size) + " bytes)", problem);

    // One byte more than the size, so that a file that grows meanwhile is seen to.
    const size_t room = size_t(before.stamp.size) + 1;
    try {
        bytes.resize(room);
    } catch (const std::bad_alloc &) {
        return Refuse(path, "is too large to read into memory (" + std::to_string(before.stamp.size) + " bytes)",
                      problem);
    }
    size_t done = 0;
    while (done < room) {
        const long long n = platform::ReadSome(fd.get(), bytes.data() + done, room - done);
        if (n < 0) {
            const int error = errno;
            bytes.clear();
            return Refuse(path, std::string("cannot be read: ") + std::strerror(error), problem);
        }
        if (n == 0) break;
        done += size_t(n);
    }
    bytes.resize(done);

    FileState after;
    const int error = StateOfDescriptor(fd.get(), after);
    if (error != 0 || !(after.stamp == before.stamp) || done != before.stamp.size) {
        bytes.clear();
        return Refuse(path, kChangedWhileRead, problem);
    }
    stamp = before.stamp;
    return true;
}

} // namespace meshio
