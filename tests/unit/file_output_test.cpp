// Reading and replacing files without destroying what should not be: kinds of file, links,
// modes and owners, inputs that change, temporary files and the signals that stop a run.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "meshio/file_output.h"
#include "meshio/file_read.h"
#include "meshio/meshfile.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The texture coordinates matter as much as the points: they give the parsed mesh a UV map, and a
// test below edits maps[0].
const std::string kTriangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nf 1/1 2/2 3/3\n";

// Copies by length, so the bytes hold no terminating NUL.
Bytes Text(const std::string &text) { return Bytes(text.begin(), text.end()); }

class FileOutputTest : public testfiles::TempFolderTest {
protected:
    FileOutputTest() : TempFolderTest("files") {}
    // Opening for output truncates a file that exists and rewrites it in place, so its inode, mode
    // and hard links stay. The stream is a temporary, closed at the end of the statement, so the
    // bytes are in the file when Put returns.
    void Put(const std::string &name, const std::string &text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    // A file that cannot be opened reads as an empty string, not as an error, so a test that
    // expects real content fails on a missing file too.
    std::string Get(const std::string &name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Uses lstat, so a symbolic link is described itself and not its target. A failure is recorded
    // without stopping the test, and the caller then gets a zeroed structure.
    struct stat Stat(const std::string &name) const {
        struct stat s {};
        EXPECT_EQ(lstat(Path(name).c_str(), &s), 0) << name;
        return s;
    }
    // Nodes that are not regular files, made here; false when this system does not allow one.
    bool Make(const std::string &kind, const std::string &name) const {
        const std::string path = Path(name);
        if (kind == "fifo") return mkfifo(path.c_str(), 0644) == 0;
        if (kind == "directory") return mkdir(path.c_str(), 0755) == 0;
        // Making a device node takes privilege on Linux, so an ordinary user gets false here and
        // the callers go on without this kind.
        if (kind == "device") return mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; // as /dev/null
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (fd < 0 || path.size() >= sizeof address.sun_path) return false;
        // The extra byte is the terminating NUL; the length check above has left room for it.
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        const bool made = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        // Closing the descriptor does not remove the bound name: the socket node stays in the
        // folder, which is what the tests need.
        close(fd);
        return made;
    }
    // Runs `write` in a child process and returns how it ended (its wait status).
    int InChild(const std::function<void()> &write) const {
        // The child works on a copy of this process's memory, so what `write` changes in captured
        // variables is not seen by the parent. Results have to come back through the wait status
        // or the files left in the folder.
        const pid_t child = fork();
        if (child == 0) {
            write();
            // Plain exit would run the test program's exit handlers and flush stdio buffers copied
            // from the parent; _exit leaves both alone and keeps the child from running on into
            // the remaining tests.
            _exit(0);
        }
        // The status is raw: callers take it apart with WIFSIGNALED, WTERMSIG, WIFEXITED and
        // WEXITSTATUS. Waiting also reaps the child, so its process id no longer exists once this
        // returns.
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        return status;
    }
};

TEST_F(FileOutputTest, ReadingRefusesWhatIsNotARegularFile) {
    const struct {
        const char *kind, *name, *message;
    } cases[] = {
        {"fifo", "pipe.obj", "is a FIFO (named pipe), not a regular file"}, // would block forever
        {"directory", "folder.lwo", "is a directory, not a regular file"},
        {"socket", "socket.obj", "is a socket, not a regular file"},
        {"device", "null.lwo", "is a character device, not a regular file"},
    };
    for (const auto &c : cases) {
        if (!Make(c.kind, c.name)) {
            // A kind that cannot be made here is skipped, but a missing FIFO fails the test, so
            // the case that could block is not passed over in silence.
            EXPECT_STRNE(c.kind, "fifo") << "cannot make a " << c.kind;
            continue;
        }
        meshio::MeshFile file;
        meshio::Problem problem;
        EXPECT_FALSE(meshio::ReadMeshFile(Path(c.name), file, problem)) << c.kind;
        // Text() is the file's name, a colon and a space, then the message; comparing it whole
        // also checks that the path is told as the caller gave it.
        EXPECT_EQ(problem.Text(), Path(c.name) + ": " + c.message);
    }
    // A device that never ends, through a link with a mesh file's name: refused before a read.
    fs::create_symlink("/dev/zero", Path("zero.obj"));
    meshio::MeshFile file;
    meshio::Problem problem;
    EXPECT_FALSE(meshio::ReadMeshFile(Path("zero.obj"), file, problem));
    // The kind told is that of the link's target, so the check has followed the link.
    EXPECT_EQ(problem.message, "is a character device, not a regular file");
}

// Another program appending all the while: no read may return a part of the file as if whole.
TEST_F(FileOutputTest, ReadingRefusesAFileThatChangesMeanwhile) {
    std::string text;
    // 20000 lines of 8 bytes make 160,000 bytes, so that a read takes long enough for an append to
    // fall inside it.
    for (int i = 0; i < 20000; ++i) text += "v 0 0 0\n";
    Put("growing.obj", text);
    std::atomic<bool> stop{false}, written{false};
    std::thread writer([&] {
        std::ofstream out(Path("growing.obj"), std::ios::binary | std::ios::app);
        // The flush after each 8-byte line hands it to the system at once, so the file grows in
        // many small steps. The count caps the growth at 2.4 MB if no read is ever refused.
        for (int i = 0; i < 300000 && !stop; ++i) out.write("v 1 1 1\n", 8).flush();
        written = true;
    });
    // Reads for as long as the writer writes, so that a busy machine that runs the two in turn
    // cannot make the test miss every overlap.
    int refused = 0;
    while (refused == 0 && !written) {
        Bytes bytes;
        meshio::FileStamp stamp;
        meshio::Problem problem;
        if (meshio::ReadRegularFile(Path("growing.obj"), bytes, stamp, problem)) {
            // A read may succeed between two appends, but then the bytes must be exactly as many
            // as the stamp says.
            EXPECT_EQ(bytes.size(), stamp.size);
            continue;
        }
        EXPECT_EQ(problem.message, meshio::kChangedWhileRead);
        ++refused;
    }
    // Set before the join, so that a writer still in its loop leaves it early instead of writing
    // all its lines.
    stop = true;
    writer.join();
    EXPECT_GT(refused, 0);
}

TEST_F(FileOutputTest, OutputsReplaceOnlyRegularFiles) {
    for (const char *kind : {"fifo", "directory", "socket", "device"}) Make(kind, std::string(kind) + ".svg");
    // The results of Make are not looked at; listing the folder gives the kinds that could be made
    // here, and the loop runs over those.
    const std::vector<std::string> made = Names();
    for (const std::string &name : made) {
        const char *kind = name.c_str();
        const auto before = Stat(name);
        meshio::Problem problem;
        EXPECT_FALSE(meshio::WriteFileAtomically(Path(name), Text("<svg/>"), problem)) << kind;
        EXPECT_NE(problem.message.find("; an output only ever replaces a regular file"), std::string::npos)
            << problem.Text();
        // The same inode and the same mode, which includes the file type, show that the node was
        // neither replaced nor turned into a regular file.
        const auto after = Stat(name);
        EXPECT_EQ(after.st_ino, before.st_ino) << kind;
        EXPECT_EQ(after.st_mode, before.st_mode) << kind;
    }
    EXPECT_EQ(Names(), made) << "no temporary file left";
}

TEST_F(FileOutputTest, AReplacedFileKeepsItsModeAndOwner) {
    const struct {
        mode_t mode;
        uid_t owner;
        gid_t group;
    } cases[] = {{0600, 0, 0}, {0640, 1234, 5678}, {0755, 0, 5678}, {0604, 4321, 0}};
    for (const auto &c : cases) {
        Put("kept.svg", "old");
        ASSERT_EQ(chmod(Path("kept.svg").c_str(), c.mode), 0);
        // Giving a file to another owner takes privilege. The result is kept so that the owner and
        // group are compared further down only where they could be set.
        const bool owned = chown(Path("kept.svg").c_str(), c.owner, c.group) == 0;
        const auto before = Stat("kept.svg");
        meshio::Problem problem;
        ASSERT_TRUE(meshio::WriteFileAtomically(Path("kept.svg"), Text("new"), problem)) << problem.Text();
        const auto after = Stat("kept.svg");
        EXPECT_EQ(Get("kept.svg"), "new");
        EXPECT_NE(after.st_ino, before.st_ino); // replaced, not rewritten where it was
        // The mask 07777 drops the file type bits and leaves the permissions with the set-id and
        // sticky bits.
        EXPECT_EQ(after.st_mode & 07777, c.mode);
        if (owned && geteuid() == 0) {
            EXPECT_EQ(after.st_uid, c.owner);
            EXPECT_EQ(after.st_gid, c.group);
        }
    }
    // A new file: the usual 0666 less the umask.
    const mode_t umaskWas = umask(027);
    meshio::Problem problem;
    // An ASSERT here would return from the test on failure and leave the changed umask to the
    // tests that follow, as it belongs to the whole process.
    EXPECT_TRUE(meshio::WriteFileAtomically(Path("new.svg"), Text("new"), problem)) << problem.Text();
    umask(umaskWas);
    // 0666 less 027: the group loses its write bit and others lose everything, which gives 0640.
    EXPECT_EQ(Stat("new.svg").st_mode & 07777, 0640u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"kept.svg", "new.svg"}));
}

TEST_F(FileOutputTest, ALinkIsFollowedAndKept) {
    fs::create_directories(folder_ / "elsewhere");
    Put("elsewhere/target.svg", "old");
    chmod(Path("elsewhere/target.svg").c_str(), 0640);
    // A relative link is resolved from the folder the link is in, not from the working directory,
    // so the write has to find "elsewhere" beside link.svg.
    fs::create_symlink("elsewhere/target.svg", Path("link.svg"));
    fs::create_symlink("link.svg", Path("chain.svg"));
    for (const char *name : {"link.svg", "chain.svg"}) {
        meshio::Problem problem;
        // The link's own name is the content, so the second pass cannot succeed on what the first
        // one wrote.
        ASSERT_TRUE(meshio::WriteFileAtomically(Path(name), Text(name), problem)) << problem.Text();
        EXPECT_TRUE(fs::is_symlink(Path(name)));
        EXPECT_EQ(Get("elsewhere/target.svg"), name);
        EXPECT_EQ(Stat("elsewhere/target.svg").st_mode & 07777, 0640u);
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"chain.svg", "elsewhere", "link.svg"}));
    // Both folders are listed, since a temporary file could be left beside the link or beside its
    // target.
    EXPECT_EQ(Names(folder_ / "elsewhere"), (std::vector<std::string>{"target.svg"}));
    // A link to no file yet: the file it names is made, the link stays.
    fs::create_symlink("elsewhere/later.svg", Path("ahead.svg"));
    meshio::Problem problem;
    // The missing target is no error: the write goes through the link and creates later.svg in the
    // other folder.
    ASSERT_TRUE(meshio::WriteFileAtomically(Path("ahead.svg"), Text("later"), problem)) << problem.Text();
    EXPECT_TRUE(fs::is_symlink(Path("ahead.svg")));
    EXPECT_EQ(Get("elsewhere/later.svg"), "later");
}

TEST_F(FileOutputTest, TargetsThatMayNotBeReplacedAreKept) {
    Put("readonly.svg", "old");
    // Renaming over a file needs write permission on the folder, not on the file, so the system
    // would not stop this replacement. The refusal has to come from a look at the mode.
    chmod(Path("readonly.svg").c_str(), 0444);
    Put("linked.svg", "old");
    // A rename would give linked.svg a new inode while other-name.svg kept the old one, and the
    // two names would part.
    fs::create_hard_link(Path("linked.svg"), Path("other-name.svg"));
    const struct {
        const char *name, *message;
    } cases[] = {
        {"readonly.svg", "is not writable (mode 0444); it is not replaced"},
        {"linked.svg", "has 2 hard links; replacing it would leave the other names with the old content"},
    };
    for (const auto &c : cases) {
        meshio::Problem problem;
        EXPECT_FALSE(meshio::WriteFileAtomically(Path(c.name), Text("new"), problem));
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the message may go on after the text in the table.
        EXPECT_EQ(problem.message.rfind(c.message, 0), 0u) << problem.message;
        EXPECT_EQ(Get(c.name), "old");
    }
    EXPECT_EQ(Stat("readonly.svg").st_mode & 07777, 0444u);
    EXPECT_EQ(Stat("linked.svg").st_nlink, 2u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"linked.svg", "other-name.svg", "readonly.svg"}));
}

// The input by any name is no output, and must be the file that was read until the rename.
TEST_F(FileOutputTest, TheInputIsGuardedByIdentity) {
    Put("in.obj", kTriangle);
    fs::create_symlink("in.obj", Path("link.obj"));
    fs::create_hard_link(Path("in.obj"), Path("hard.obj"));
    meshio::MeshFile file;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::ReadMeshFile(Path("in.obj"), file, problem)) << problem.Text();
    for (const std::string &name :
         {Path("in.obj"), (folder_ / "." / "in.obj").string(), Path("link.obj"), Path("hard.obj")}) {
        EXPECT_FALSE(meshio::WriteMeshFile(file, name, false, problem)) << name;
        EXPECT_NE(problem.message.find("is the input file"), std::string::npos) << problem.Text();
    }
    EXPECT_EQ(Get("in.obj"), kTriangle);

    // Each change on its own, before each kind of output: an OBJ over the OBJ read (whose bytes
    // are read again, which also tells), a conversion to LWO2 and a picture (where only the
    // stamp check before the rename can tell; the picture's input changes while it is written,
    // after every check before it).
    const struct {
        const char *change;
        std::function<void()> make;
        const char *told;
    } changes[] = {
        {"same size, other bytes", [&] { Put("in.obj", std::string(kTriangle).replace(0, 1, "#")); },
         "its modification time differs"},
        {"touched only",
         [&] {
             const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 123456789}};
             utimensat(AT_FDCWD, Path("in.obj").c_str(), times, 0);
         },
         "its modification time differs"},
        {"grown", [&] { std::ofstream(Path("in.obj"), std::ios::app) << "# more\n"; },
         "its size and modification time differ"},
        {"another file by its name",
         [&] {
             Put("new.obj", kTriangle);
             fs::rename(Path("new.obj"), Path("in.obj"));
         },
         "it was replaced by another file"},
        {"removed", [&] { fs::remove(Path("in.obj")); }, "it is gone"},
    };
    for (const auto &c : changes)
        for (const char *out : {"out.obj", "out.lwo", "out.svg"}) {
            Put("in.obj", kTriangle);
            ASSERT_TRUE(meshio::ReadMeshFile(Path("in.obj"), file, problem)) << problem.Text();
            if (std::string(out) == "out.svg") {
                const meshio::OutputProducer picture = [&](meshio::ByteSink &sink, meshio::Problem &) {
                    c.make();
                    sink.Put("<svg/>");
                    return true;
                };
                EXPECT_FALSE(meshio::WriteOutput(Path(out), picture, meshio::InputGuard(file, false), problem));
            } else {
                c.make();
                EXPECT_FALSE(meshio::WriteMeshFile(file, Path(out), false, problem)) << c.change << ", " << out;
            }
            EXPECT_EQ(problem.Text(), Path("in.obj") + ": changed since it was read: " + c.told +
                                          " (another run wrote it?); nothing was written")
                << c.change << ", " << out;
            EXPECT_FALSE(fs::exists(Path(out))) << c.change << ", " << out;
            const std::vector<std::string> left = fs::exists(Path("in.obj"))
                                                      ? std::vector<std::string>{"hard.obj", "in.obj", "link.obj"}
                                                      : std::vector<std::string>{"hard.obj", "link.obj"};
            EXPECT_EQ(Names(), left) << "no temporary file left";
        }
}

// A write in the input's format reads the input again: one rewritten since it was read, its
// identity, size and modification time kept, is told by its bytes, and nothing is written.
TEST_F(FileOutputTest, AnInputRewrittenBehindItsStampIsRefused) {
    meshio::MeshFile triangle;
    meshio::Problem problem;
    ASSERT_TRUE(meshio::ReadMeshBytes("t.obj", meshio::Format::kObj, Text(kTriangle), triangle, problem));
    Bytes lwo;
    // The LWO2 input is encoded from the parsed triangle, so both formats are tested with the same
    // mesh.
    ASSERT_TRUE(meshio::EncodeMeshFile(triangle, meshio::Format::kLwo2, lwo, problem)) << problem.Text();
    const struct {
        const char *name, *out;
        std::string bytes;
    } inputs[] = {{"in.obj", "out.obj", kTriangle}, {"in.lwo", "out.lwo", std::string(lwo.begin(), lwo.end())}};
    for (const auto &input : inputs) {
        Put(input.name, input.bytes);
        meshio::MeshFile file;
        ASSERT_TRUE(meshio::ReadMeshFile(Path(input.name), file, problem)) << problem.Text();
        // Moves a UV so that the write has an edited map to encode.
        file.mesh.maps[0].points.Set(0, hostsim::UV{0.5f, 0.5f});
        // A reference into `file` itself, to the LWO holder when there is one and to the OBJ
        // holder otherwise, so the later checks see what the writes do to these bytes.
        const std::vector<uint8_t> &kept = file.lwo ? file.lwo->bytes : file.obj->bytes;
        ASSERT_TRUE(meshio::WriteMeshFile(file, Path(input.out), false, problem)) << problem.Text();
        EXPECT_TRUE(kept.empty()) << input.name << ": the bytes read again are kept after the write";
        const std::string written = Get(input.out);

        const struct stat before = Stat(input.name);
        std::string changed = input.bytes;
        // Flips the lowest bit of the middle byte, which keeps the size. In the 59 bytes of the
        // OBJ this is byte 29, the last 0 of the first "vt 0 0", which becomes "vt 0 1".
        changed[changed.size() / 2] ^= 1;
        Put(input.name, changed);
        // Puts back the times taken before the rewrite, down to the nanosecond.
        const timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, Path(input.name).c_str(), times, 0), 0);
        const struct stat after = Stat(input.name);
        // These asserts check the set-up: were the inode, size or time different, the refusal
        // could come from the stamp and the comparison of bytes would go untested.
        ASSERT_EQ(after.st_ino, before.st_ino);
        ASSERT_EQ(after.st_size, before.st_size);
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);

        // Tried both onto the output of the earlier write and onto the input itself.
        for (bool inPlace : {false, true}) {
            EXPECT_FALSE(meshio::WriteMeshFile(file, inPlace ? Path(input.name) : Path(input.out), inPlace, problem));
            EXPECT_EQ(problem.Text(), Path(input.name) + ": changed since it was read: its bytes differ, though its "
                                                         "size and modification time are the same (another program "
                                                         "is writing it?); nothing was written");
            EXPECT_TRUE(kept.empty()) << input.name;
        }
        EXPECT_EQ(Get(input.name), changed);
        EXPECT_EQ(Get(input.out), written);
        EXPECT_EQ(Names(), (std::vector<std::string>{input.name, input.out}));
        // Both files go, since the next format expects to find just its own two in the folder.
        fs::remove(Path(input.name));
        fs::remove(Path(input.out));
    }
}

TEST_F(FileOutputTest, TemporaryNamesFitTheFileSystem) {
    std::string accents;
    for (int i = 0; i < 120; ++i) accents += "\xC3\xA9"; // é, two bytes each
    for (const std::string &name : {std::string(240, 'x') + ".lwo", accents + ".obj"}) {
        ASSERT_EQ(name.size(), 244u);
        meshio::OutputGuard guard;
        std::vector<std::string> seen;
        guard.lastCheck = [&](meshio::Problem &) {
            seen = Names();
            return true;
        };
        meshio::Problem problem;
        ASSERT_TRUE(meshio::WriteOutput(Path(name), Text("bytes"), guard, problem)) << problem.Text();
        ASSERT_EQ(seen.size(), 1u);
        const std::string &temporary = seen[0];
        EXPECT_LE(temporary.size(), 255u);
        EXPECT_EQ(temporary.rfind("." + name.substr(0, 100) + ".", 0), 0u) << temporary; // é cut whole
        // The host and the process that made it, before the counter.
        char host[256] = "";
        ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
        const std::string safe = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.";
        if (std::strlen(host) <= 64 && std::string(host).find_first_not_of(safe) == std::string::npos) {
            EXPECT_NE(temporary.find("." + std::string(host) + "." + std::to_string(getpid()) + "."), std::string::npos)
                << temporary;
        }
        EXPECT_EQ(Names(), std::vector<std::string>{name});
        fs::remove(Path(name));
    }
}

TEST_F(FileOutputTest, AStoppedRunRemovesItsTemporaryFile) {
    for (int signal : {SIGINT, SIGTERM}) {
        Put("target.svg", "old");
        const int status = InChild([&] {
            meshio::OutputGuard guard;
            // The expression is false whatever raise returns. If the signal did not end the child,
            // the write would be refused, the child would exit normally and the check of its
            // status would fail.
            guard.lastCheck = [signal](meshio::Problem &) { return raise(signal) == 0 && false; };
            meshio::Problem problem;
            meshio::WriteOutput(Path("target.svg"), Text("new"), guard, problem);
        });
        // Dying by the signal is required, not just stopping: a handler that cleaned up and then
        // called exit would make WIFSIGNALED false.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status; // the default action
        EXPECT_EQ(Names(), std::vector<std::string>{"target.svg"}) << strsignal(signal);
        EXPECT_EQ(Get("target.svg"), "old");
    }
}

// A run killed outright leaves its temporary file; a later run on that target removes it, and
// nothing that is not a temporary of that target from a process of this host that is gone: a
// folder may be shared by hosts, whose processes cannot be seen from here.
TEST_F(FileOutputTest, TemporariesOfKilledRunsAreRemovedByTheNextRun) {
    auto killedWriting = [&](const std::string &name) {
        const int status = InChild([&] {
            meshio::OutputGuard guard;
            guard.lastCheck = [](meshio::Problem &) { return raise(SIGKILL) == 0; };
            meshio::Problem problem;
            meshio::WriteOutput(Path(name), Text("new"), guard, problem);
        });
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    };
    Put("target.svg", "old");
    killedWriting("target.svg");
    killedWriting("other.svg");
    std::vector<std::string> left = Names();
    ASSERT_EQ(left.size(), 3u);
    const std::string stale = left[0].find("target") != std::string::npos ? left[0] : left[1];
    const std::string otherStale = stale == left[0] ? left[1] : left[0];
    // The killed run's name taken apart: ".target.svg.HASH." HOST "." PID "." COUNTER ".tmp".
    const size_t hostAt = std::string(".target.svg.").size() + 17;
    const size_t counterAt = stale.rfind('.', stale.size() - 5);
    const size_t pidAt = stale.rfind('.', counterAt - 1);
    ASSERT_GT(pidAt, hostAt) << stale;
    const std::string host = stale.substr(hostAt, pidAt - hostAt),
                      dead = stale.substr(pidAt + 1, counterAt - pidAt - 1);
    auto named = [&](const std::string &by, const std::string &pid) {
        return stale.substr(0, hostAt) + (by.empty() ? "" : by + ".") + pid + stale.substr(counterAt);
    };
    const struct {
        std::string name;
        bool removed;
    } cases[] = {
        {stale, true},                                   // this host, the process gone
        {stale.substr(0, counterAt) + ".999.tmp", true}, // another of its files
        {named(host, "1"), false},                       // this host, a process that runs (init)
        {named("other-host", dead), false},              // another host: its process may run there
        {named(host, "w" + dead), false},                // a Windows program's here (Wine): its own count
        {named("", dead), false},                        // the form without a host: whose is unknown
        {otherStale, false},                             // another target's
        {".target.svg.tmp-999999-0", false},             // another pattern
    };
    for (const auto &c : cases)
        if (!fs::exists(Path(c.name))) Put(c.name, "");

    meshio::Problem problem;
    ASSERT_TRUE(meshio::WriteFileAtomically(Path("target.svg"), Text("new"), problem)) << problem.Text();
    for (const auto &c : cases) EXPECT_EQ(fs::exists(Path(c.name)), !c.removed) << c.name;
    EXPECT_EQ(Names().size(), 7u);
}

// Under the lock, just before the rename, the target must be as the run found it: a file made
// or replaced meanwhile by another program (another run) stays, and nothing is written.
TEST_F(FileOutputTest, ATargetWrittenMeanwhileIsKept) {
    const std::string made = "was made since this run found no file there";
    const std::string changed = "changed since this run looked at it: ";
    const struct {
        const char *what;
        bool existing, inLastCheck;
        std::function<void()> theirs;
        std::string told;
    } cases[] = {
        {"made while this one was written", false, false, [&] { Put("target.obj", "theirs"); }, made},
        // After every check: only the rename that replaces nothing keeps theirs.
        {"made just before the rename", false, true, [&] { Put("target.obj", "theirs"); }, made},
        {"replaced", true, false,
         [&] {
             Put("their.tmp", "theirs");
             fs::rename(Path("their.tmp"), Path("target.obj"));
         },
         changed + "it was replaced by another file"},
        {"rewritten where it is", true, false, [&] { Put("target.obj", "theirs"); },
         changed + "its size and modification time differ"},
        {"removed", true, false, [&] { fs::remove(Path("target.obj")); }, changed + "it is gone"},
    };
    for (const auto &c : cases) {
        fs::remove(Path("target.obj"));
        if (c.existing) Put("target.obj", "old");
        meshio::OutputGuard guard;
        if (c.inLastCheck)
            guard.lastCheck = [&](meshio::Problem &) {
                c.theirs();
                return true;
            };
        const meshio::OutputProducer produce = [&](meshio::ByteSink &sink, meshio::Problem &) {
            if (!c.inLastCheck) c.theirs();
            sink.Put("mine");
            return true;
        };
        meshio::Problem problem;
        EXPECT_FALSE(meshio::WriteOutput(Path("target.obj"), produce, guard, problem)) << c.what;
        EXPECT_EQ(problem.Text(), Path("target.obj") + ": " + c.told + " (another run wrote it?); nothing was written");
        const bool gone = !fs::exists(Path("target.obj"));
        EXPECT_EQ(gone ? "" : Get("target.obj"), gone ? "" : "theirs") << c.what;
        EXPECT_EQ(Names(), gone ? std::vector<std::string>{} : std::vector<std::string>{"target.obj"}) << c.what;
    }
}

// The lock another run or program holds on a file it replaces; let go when it ends.
class HeldLock {
public:
    explicit HeldLock(const std::string &path) : fd_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {}
    ~HeldLock() { Release(); }
    HeldLock(const HeldLock &) = delete;
    HeldLock &operator=(const HeldLock &) = delete;
    // Whether the lock could be taken: false while another holds it.
    bool Take() {
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        return fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &whole) == 0;
    }
    void Release() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The run holds the target's lock through its last check; a lock another holds is waited for,
// a bounded time, and then refused.
TEST_F(FileOutputTest, TheTargetIsLockedForTheLastCheckAndTheRename) {
    Put("target.obj", "old");
    meshio::OutputGuard guard;
    bool heldByRun = false;
    guard.lastCheck = [&](meshio::Problem &) {
        heldByRun = !HeldLock(Path("target.obj")).Take();
        return true;
    };
    meshio::Problem problem;
    ASSERT_TRUE(meshio::WriteOutput(Path("target.obj"), Text("new"), guard, problem)) << problem.Text();
    EXPECT_TRUE(heldByRun);
    EXPECT_EQ(Get("target.obj"), "new");

    // Held all the while: refused once the wait is over.
    HeldLock other(Path("target.obj"));
    ASSERT_TRUE(other.Take());
    guard.lastCheck = nullptr;
    guard.lockWait = std::chrono::milliseconds(200);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(meshio::WriteOutput(Path("target.obj"), Text("newer"), guard, problem));
    EXPECT_GE(std::chrono::steady_clock::now() - start, guard.lockWait);
    EXPECT_EQ(problem.Text(), Path("target.obj") + ": is locked by another program (waited 0.2 seconds); nothing was "
                                                   "written");
    EXPECT_EQ(Get("target.obj"), "new");
    EXPECT_EQ(Names(), std::vector<std::string>{"target.obj"});

    // Let go within the wait: written.
    guard.lockWait = meshio::kLockWait;
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other.Release();
    });
    EXPECT_TRUE(meshio::WriteOutput(Path("target.obj"), Text("newer"), guard, problem)) << problem.Text();
    release.join();
    EXPECT_EQ(Get("target.obj"), "newer");
}

// Pieces of every size, crossing the file's buffer and larger than it, then bytes patched
// both where they are on the disk already and where they are still buffered: the file gets
// what a vector gets.
TEST_F(FileOutputTest, AProducedFileHoldsWhatAVectorWouldGet) {
    const meshio::OutputProducer produce = [](meshio::ByteSink &sink, meshio::Problem &) {
        // Three of the four bytes of each number; 300000 is below 2^24, so on a little-endian
        // machine they hold the whole value and the pieces differ from each other.
        for (uint32_t i = 0; i < 300000; ++i) sink.Put(&i, 3); // 900 kB in small pieces
        sink.Put(Bytes(size_t(2.5 * (1 << 20)), 0xAB));        // straight through
        for (int i = 0; i < 70000; ++i) sink.Put("line of text\n");
        sink.Patch(1, "HEAD", 4);
        // The last six bytes are " text" and its newline, so the patch turns them into "TAILt" and
        // the newline. The byte put next makes the same place size minus 7 in the finished file.
        sink.Patch(sink.Size() - 6, "TAIL", 4);
        sink.PutByte('!');
        return true;
    };
    Bytes expected;
    meshio::VectorSink vector(expected);
    meshio::Problem problem;
    ASSERT_TRUE(produce(vector, problem));
    ASSERT_EQ(vector.Size(), expected.size());
    ASSERT_TRUE(meshio::WriteOutput(Path("out.lwo"), produce, meshio::OutputGuard{}, problem)) << problem.Text();
    const std::string written = Get("out.lwo");
    EXPECT_EQ(written.size(), expected.size());
    // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both strings, over 4 MB each, on
    // a mismatch.
    EXPECT_TRUE(written == std::string(expected.begin(), expected.end()));
    EXPECT_EQ(written.substr(1, 4), "HEAD");
    EXPECT_EQ(written.substr(written.size() - 7, 4), "TAIL");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.lwo"});
}

// An encoder that gives up half-way, before or after its first bytes reached the disk: the
// target stays as it was (or absent), no temporary file is left, the encoder's problem is told,
// and standard output gets nothing.
TEST_F(FileOutputTest, AProducerThatFailsHalfWayLeavesNothing) {
    for (size_t before : {size_t(10), size_t(3) << 20})
        for (bool existing : {true, false}) {
            if (existing) Put("target.obj", "old");
            const meshio::OutputProducer produce = [before](meshio::ByteSink &sink, meshio::Problem &problem) {
                sink.Put(Bytes(before, 'x'));
                problem = {"in.lwo", "", "polygon 7 has no points"};
                return false;
            };
            meshio::Problem problem;
            EXPECT_FALSE(meshio::WriteOutput(Path("target.obj"), produce, meshio::OutputGuard{}, problem));
            // The producer's own problem must come through as it was set, not be replaced by one
            // about the target.
            EXPECT_EQ(problem.Text(), "in.lwo: polygon 7 has no points");
            EXPECT_EQ(Names(), existing ? std::vector<std::string>{"target.obj"} : std::vector<std::string>{})
                << before << " bytes put";
            if (existing) {
                EXPECT_EQ(Get("target.obj"), "old");
            }
            // Removing a file that is not there is no error, so this serves both cases and gives
            // the next round an empty folder.
            fs::remove(Path("target.obj"));

            ::testing::internal::CaptureStdout();
            // Even with 3 MiB put before the failure nothing may appear, so the bytes have to be
            // held back until the producer has succeeded.
            EXPECT_FALSE(meshio::WriteOutput(meshio::kStandardOutput, produce, meshio::OutputGuard{}, problem));
            EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        }
}

// The file system refuses the bytes part of the way (here a file size limit, in a child so
// that the limit ends with it): the write is abandoned with the system's reason, nothing left.
TEST_F(FileOutputTest, AWriteThatFailsHalfWayLeavesNothing) {
    Put("target.obj", "old");
    const int status = InChild([&] {
        signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG
        // 3 << 19 is 1,572,864 bytes. The small lines below, 40000 of 26 bytes, make 1,040,000 and
        // stay under it; the 2 MiB block after them crosses it.
        const rlimit limit{size_t(3) << 19, size_t(3) << 19};
        // A status of its own tells a limit that could not be set from a check that failed, which
        // gives 1.
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        bool lastChecked = false;
        meshio::OutputGuard guard;
        // The assignment is also the value returned: the check notes that it ran and would let the
        // write go on.
        guard.lastCheck = [&](meshio::Problem &) { return lastChecked = true; };
        const meshio::OutputProducer produce = [](meshio::ByteSink &sink, meshio::Problem &) {
            for (int i = 0; i < 40000; ++i) sink.Put("v 0.25 0.5 0.75 # a point\n");
            sink.Put(Bytes(size_t(2) << 20, '#'));
            return true;
        };
        meshio::Problem problem;
        const bool written = meshio::WriteOutput(Path("target.obj"), produce, guard, problem);
        const std::string expected = Path("target.obj") + ": cannot be written: " + std::strerror(EFBIG);
        // A failed EXPECT in the child would not reach the parent, so the verdict travels as the
        // exit status. The last check must not have run, because the bytes were never complete.
        _exit(!written && !lastChecked && problem.Text() == expected ? 0 : 1);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(Names(), std::vector<std::string>{"target.obj"});
    EXPECT_EQ(Get("target.obj"), "old");
}

TEST_F(FileOutputTest, SameOutputByIdentityOrPlace) {
    Put("a.svg", "a");
    fs::create_symlink("a.svg", Path("link.svg"));
    fs::create_hard_link(Path("a.svg"), Path("hard.svg"));
    fs::create_symlink("later.svg", Path("ahead.svg"));
    // Some pairs have no file to compare by inode: new.svg, the folder x and later.svg do not
    // exist. Those have to be matched by the place their paths lead to, with ".." and the link
    // ahead.svg resolved.
    const struct {
        std::string a, b;
        bool same;
    } cases[] = {
        {Path("a.svg"), Path("link.svg"), true},
        {Path("a.svg"), Path("hard.svg"), true},
        {Path("a.svg"), (folder_ / "." / "a.svg").string(), true},
        {Path("new.svg"), (folder_ / "x" / ".." / "new.svg").string(), true},
        {Path("later.svg"), Path("ahead.svg"), true},
        {Path("a.svg"), Path("new.svg"), false},
        {"-", "-", true},
        {"-", Path("a.svg"), false},
    };
    for (const auto &c : cases) EXPECT_EQ(meshio::SameOutput(c.a, c.b), c.same) << c.a << " / " << c.b;
}

} // namespace
