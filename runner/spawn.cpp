#include "spawn.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>

#include "../meshio/path_text.h"
#else
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
extern char **environ;
#endif

namespace orbhost {
namespace {

// The signal that stopped the run, 0 while none has; read and written by the signal handler.
std::atomic<int> gStop{0};
static_assert(std::atomic<int>::is_always_lock_free);

// For the tests: ORBHOST_TEST_FAILED_STARTS=K makes the first K starts of this process fail,
// as a start does that the system refuses for a moment.
bool TestRefusesStart() {
    static const long failures = [] {
        const char *text = std::getenv("ORBHOST_TEST_FAILED_STARTS");
        return text ? std::strtol(text, nullptr, 10) : 0L;
    }();
    static std::atomic<long> tried{0};
    return failures > 0 && tried++ < failures;
}
constexpr const char *kTestRefusal = "orbhost could not start itself again (refused by ORBHOST_TEST_FAILED_STARTS)";

} // namespace

std::string CommandLineOf(const std::vector<std::string> &args) {
    std::string line;
    for (const std::string &arg : args) {
        if (!line.empty()) line += ' ';
        if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += arg;
            continue;
        }
        line += '"';
        size_t backslashes = 0;
        for (char ch : arg) {
            if (ch == '\\') {
                ++backslashes;
                continue;
            }
            line.append(ch == '"' ? backslashes * 2 + 1 : backslashes, '\\');
            backslashes = 0;
            line += ch;
        }
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

size_t Utf16Length(const std::string &utf8) {
    size_t units = 0;
    for (unsigned char byte : utf8) {
        if ((byte & 0xC0) == 0x80) continue; // a continuation byte
        units += byte >= 0xF0 ? 2 : 1;       // four-byte sequences need a surrogate pair
    }
    return units;
}

std::string SignalName(int s) {
    switch (s) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
#ifdef _WIN32
    case SIGBREAK:
        return "SIGBREAK";
#else
    case SIGBUS:
        return "SIGBUS";
    case SIGKILL:
        return "SIGKILL";
    case SIGHUP:
        return "SIGHUP";
    case SIGQUIT:
        return "SIGQUIT";
    case SIGPIPE:
        return "SIGPIPE";
#endif
    default:
        return "signal " + std::to_string(s);
    }
}

int ChildGroup::StoppedBy() { return gStop.load(); }

#ifdef _WIN32

namespace {

std::wstring SelfPath() {
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    path.resize(n);
    return path;
}

// Returns when the pipe breaks, which takes the closing of each write end, the parent's own
// included.
void ReadAll(HANDLE pipe, std::string &out) {
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) out.append(buffer, got);
}

struct Handle {
    HANDLE h = nullptr;
    ~Handle() { Close(); }
    void Close() {
        if (h) CloseHandle(h);
        h = nullptr;
    }
};

// Handles are made inheritable only while this lock is held, so that a child started by
// another thread at the same moment does not inherit this child's pipe (which would then
// stay open until that other child ends).
std::mutex gStarting;

// Ctrl+C and Ctrl+Break reach every process of the console, the children too: they end by
// themselves (removing their temporary files), and the parent stays to report them.
BOOL WINAPI OnBreak(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    int none = 0;
    gStop.compare_exchange_strong(none, event == CTRL_C_EVENT ? SIGINT : SIGBREAK);
    return TRUE;
}

} // namespace

struct ChildGroup::Live {
    // Closing the last handle of the job ends every process in it: the children end with the
    // parent, also when it is killed outright.
    Handle job;
};

ChildGroup::ChildGroup(size_t) : live_(std::make_unique<Live>()) {
    gStop = 0;
    live_->job.h = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (live_->job.h &&
        !SetInformationJobObject(live_->job.h, JobObjectExtendedLimitInformation, &limits, sizeof limits))
        live_->job.Close();
    SetConsoleCtrlHandler(OnBreak, TRUE);
}

ChildGroup::~ChildGroup() { SetConsoleCtrlHandler(OnBreak, FALSE); }

void ChildGroup::EndStopped() {
    std::fflush(nullptr);
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

namespace {

ChildRun RunOnce(HANDLE job, const std::vector<std::string> &args) {
    ChildRun run;
    if (TestRefusesStart()) {
        run.startError = kTestRefusal;
        return run;
    }
    const std::wstring program = SelfPath();
    std::vector<std::string> all{meshio::Utf8Of(program)};
    all.insert(all.end(), args.begin(), args.end());
    std::wstring line = meshio::WideOf(CommandLineOf(all));
    if (line.size() > kLongestCommandLine) {
        run.startError = "its command line would be " + std::to_string(line.size()) +
                         " characters long, more than the " + std::to_string(kLongestCommandLine) + " Windows takes";
        run.lasting = true;
        return run;
    }
    Handle outRead, outWrite, errRead, errWrite, none;
    SECURITY_ATTRIBUTES plain{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    if (!CreatePipe(&outRead.h, &outWrite.h, &plain, 0) || !CreatePipe(&errRead.h, &errWrite.h, &plain, 0)) {
        run.startError = "orbhost could not make a pipe (error " + std::to_string(GetLastError()) + ")";
        return run;
    }
    none.h = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &plain, OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = none.h;
    startup.hStdOutput = outWrite.h;
    startup.hStdError = errWrite.h;
    PROCESS_INFORMATION process{};
    BOOL started = FALSE;
    DWORD error = 0;
    {
        std::lock_guard<std::mutex> lock(gStarting);
        for (HANDLE h : {none.h, outWrite.h, errWrite.h})
            if (h != nullptr && h != INVALID_HANDLE_VALUE)
                SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        // Suspended until it is in the job, so that it does nothing outside it.
        started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                                 nullptr, &startup, &process);
        error = GetLastError();
        for (HANDLE h : {none.h, outWrite.h, errWrite.h})
            if (h != nullptr && h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    }
    outWrite.Close();
    errWrite.Close();
    if (!started) {
        run.startError = "orbhost could not start itself again (error " + std::to_string(error) + ")";
        return run;
    }
    Handle processHandle, threadHandle;
    processHandle.h = process.hProcess;
    threadHandle.h = process.hThread;
    // A parent in a job that takes no nested job cannot put the child in its own: the child
    // then runs without (its console's breaks still reach it).
    if (job) AssignProcessToJobObject(job, process.hProcess);
    if (gStop.load() != 0) {
        // Stopped while it was being made: it has run nothing yet.
        TerminateProcess(process.hProcess, STATUS_CONTROL_C_EXIT);
        WaitForSingleObject(process.hProcess, INFINITE);
        run.startError = "stopped";
        return run;
    }
    ResumeThread(process.hThread);
    run.started = true;
    std::thread errors([&] { ReadAll(errRead.h, run.err); });
    ReadAll(outRead.h, run.out);
    errors.join();
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    run.status = int(code);
    return run;
}

} // namespace

std::optional<ChildRun> ChildGroup::Run(size_t, const std::vector<std::string> &args) {
    ChildRun run;
    for (int attempt = 0; attempt < kStartTries; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
        if (gStop.load() != 0) return std::nullopt;
        run = RunOnce(live_->job.h, args);
        run.tries = attempt + 1;
        if (run.started || run.lasting) break;
        if (gStop.load() != 0) return std::nullopt;
    }
    return run;
}

long ProcessId() { return long(GetCurrentProcessId()); }

void EndWithParent(long) {}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

#else

namespace {

// readlink neither terminates the text nor reports truncation, so a result that fills the buffer
// counts as a failure. Failure is an empty string.
std::string SelfPath() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || size_t(n) >= path.size()) return {};
    path.resize(size_t(n));
    return path;
}

// Uses -1 for "none" because 0 is a valid descriptor. Closing twice does nothing.
struct Fd {
    int fd = -1;
    ~Fd() { Close(); }
    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

// Both pipes read as they fill, so that a child writing much to one never blocks on it.
void ReadBoth(Fd &out, Fd &err, ChildRun &run) {
    char buffer[65536];
    while (out.fd >= 0 || err.fd >= 0) {
        pollfd fds[2] = {{out.fd, POLLIN, 0}, {err.fd, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            Fd &fd = i == 0 ? out : err;
            if (fd.fd < 0 || fds[i].revents == 0) continue;
            const ssize_t got = read(fd.fd, buffer, sizeof buffer);
            if (got > 0)
                (i == 0 ? run.out : run.err).append(buffer, size_t(got));
            else if (got == 0 || errno != EINTR)
                fd.Close();
        }
    }
}

// The running children, one slot per thread of the run (0: none), for the signal handler to
// pass a stop on. A slot is cleared before its child is reaped, so that the handler never
// signals a process id the system has given to another process since.
std::atomic<std::atomic<pid_t> *> gSlots{nullptr};
std::atomic<size_t> gSlotCount{0};
static_assert(std::atomic<pid_t>::is_always_lock_free && std::atomic<size_t>::is_always_lock_free &&
              std::atomic<std::atomic<pid_t> *>::is_always_lock_free);

constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

void OnStop(int signal) {
    const int saved = errno;
    int none = 0;
    gStop.compare_exchange_strong(none, signal);
    const size_t count = gSlotCount.load();
    std::atomic<pid_t> *slots = gSlots.load();
    for (size_t i = 0; slots && i < count; ++i)
        if (const pid_t child = slots[i].load(); child > 0) kill(child, signal);
    errno = saved;
}

ChildRun RunOnce(std::atomic<pid_t> &slot, const std::vector<std::string> &args) {
    ChildRun run;
    static const std::string program = SelfPath();
    if (program.empty()) {
        run.startError = "orbhost could not find its own program file";
        return run;
    }
    if (TestRefusesStart()) {
        run.startError = kTestRefusal;
        return run;
    }
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        run.startError = std::string("orbhost could not make a pipe: ") + std::strerror(errno);
        return run;
    }
    Fd outRead{outPipe[0]}, outWrite{outPipe[1]};
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        run.startError = std::string("orbhost could not make a pipe: ") + std::strerror(errno);
        return run;
    }
    Fd errRead{errPipe[0]}, errWrite{errPipe[1]};
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        run.startError = "orbhost ran out of memory";
        return run;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outWrite.fd, 1);
    posix_spawn_file_actions_adddup2(&actions, errWrite.fd, 2);
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    outWrite.Close();
    errWrite.Close();
    if (error != 0) {
        run.startError = "orbhost could not start " + program + " again: " + std::strerror(error);
        run.lasting = error == E2BIG; // its arguments are longer than the system takes
        return run;
    }
    run.started = true;
    // Published for the handler; a stop that came before it could see the child is passed on
    // here (one of the two sees the other).
    slot.store(child);
    if (const int stop = gStop.load(); stop != 0) kill(child, stop);
    ReadBoth(outRead, errRead, run);
    siginfo_t ended{};
    while (waitid(P_PID, id_t(child), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {}
    slot.store(0);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = SignalName(WTERMSIG(status));
    return run;
}

} // namespace

struct ChildGroup::Live {
    std::unique_ptr<std::atomic<pid_t>[]> slots;
    size_t count = 0;
    std::vector<std::pair<int, struct sigaction>> replaced; // the handlers this group installed over
};

ChildGroup::ChildGroup(size_t slots) : live_(std::make_unique<Live>()) {
    gStop = 0;
    live_->count = slots > 0 ? slots : 1;
    live_->slots = std::make_unique<std::atomic<pid_t>[]>(live_->count);
    for (size_t i = 0; i < live_->count; ++i) live_->slots[i] = 0;
    gSlots = live_->slots.get();
    gSlotCount = live_->count;
    for (int signal : kStopSignals) {
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
        struct sigaction on {};
        on.sa_handler = OnStop;
        on.sa_flags = SA_RESTART;
        sigemptyset(&on.sa_mask);
        for (int other : kStopSignals) sigaddset(&on.sa_mask, other);
        if (sigaction(signal, &on, nullptr) == 0) live_->replaced.push_back({signal, old});
    }
}

ChildGroup::~ChildGroup() {
    for (const auto &[signal, old] : live_->replaced) sigaction(signal, &old, nullptr);
    gSlotCount = 0;
    gSlots = nullptr;
}

void ChildGroup::EndStopped() {
    const int signal = gStop.load();
    std::fflush(nullptr);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    raise(signal);
    _exit(128 + signal); // the signal is ignored after all
}

std::optional<ChildRun> ChildGroup::Run(size_t slot, const std::vector<std::string> &args) {
    std::atomic<pid_t> &mine = live_->slots[slot < live_->count ? slot : 0];
    ChildRun run;
    for (int attempt = 0; attempt < kStartTries; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50 * attempt));
        if (gStop.load() != 0) return std::nullopt;
        run = RunOnce(mine, args);
        run.tries = attempt + 1;
        if (run.started || run.lasting) break;
    }
    return run;
}

long ProcessId() { return long(getpid()); }

void EndWithParent(long parent) {
#ifdef __linux__
    // The signal comes when the parent's thread that started this child ends; the parent's
    // threads wait for their children, so only the parent's own end sends it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have ended before the request was made: then nobody sends the signal.
    if (getppid() != pid_t(parent)) {
        raise(SIGTERM);
        _exit(128 + SIGTERM);
    }
#else
    (void)parent;
#endif
}

bool StderrIsTerminal() { return isatty(2) != 0; }

#endif

} // namespace orbhost
