#include "spawn.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char **environ;
#endif

namespace orbhost {
namespace {

#ifdef _WIN32

std::wstring Wide(const std::string &text) {
    if (text.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), n);
    return wide;
}

// One argument as the C runtime's command-line parser reads it back: quoted when it holds a
// blank or a quote, backslashes doubled only before a quote.
void AppendQuoted(std::wstring &line, const std::wstring &arg) {
    if (!line.empty()) line += L' ';
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    size_t backslashes = 0;
    for (wchar_t ch : arg) {
        if (ch == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(ch == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += ch;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::wstring SelfPath() {
    std::wstring path(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    path.resize(n);
    return path;
}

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

#else

std::string SelfPath() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || size_t(n) >= path.size()) return {};
    path.resize(size_t(n));
    return path;
}

const char *SignalName(int s) {
    switch (s) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    case SIGKILL:
        return "SIGKILL";
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    default:
        return "a signal";
    }
}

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

#endif

} // namespace

#ifdef _WIN32

ChildRun RunSelf(const std::vector<std::string> &args) {
    ChildRun run;
    const std::wstring program = SelfPath();
    std::wstring line;
    AppendQuoted(line, program);
    for (const std::string &a : args) AppendQuoted(line, Wide(a));
    Handle outRead, outWrite, errRead, errWrite, none;
    SECURITY_ATTRIBUTES plain{sizeof(SECURITY_ATTRIBUTES), nullptr, FALSE};
    if (!CreatePipe(&outRead.h, &outWrite.h, &plain, 0) || !CreatePipe(&errRead.h, &errWrite.h, &plain, 0)) {
        run.startError = "cannot make a pipe (error " + std::to_string(GetLastError()) + ")";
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
    {
        std::lock_guard<std::mutex> lock(gStarting);
        for (HANDLE h : {none.h, outWrite.h, errWrite.h})
            if (h != nullptr && h != INVALID_HANDLE_VALUE)
                SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                 &process);
        for (HANDLE h : {none.h, outWrite.h, errWrite.h})
            if (h != nullptr && h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, 0);
    }
    outWrite.Close();
    errWrite.Close();
    if (!started) {
        run.startError = "cannot start itself again (error " + std::to_string(GetLastError()) + ")";
        return run;
    }
    run.started = true;
    Handle processHandle, threadHandle;
    processHandle.h = process.hProcess;
    threadHandle.h = process.hThread;
    std::thread errors([&] { ReadAll(errRead.h, run.err); });
    ReadAll(outRead.h, run.out);
    errors.join();
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    run.status = int(code);
    return run;
}

bool StderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

#else

ChildRun RunSelf(const std::vector<std::string> &args) {
    ChildRun run;
    static const std::string program = SelfPath();
    if (program.empty()) {
        run.startError = "cannot find its own program file";
        return run;
    }
    int outPipe[2], errPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        run.startError = std::string("cannot make a pipe: ") + std::strerror(errno);
        return run;
    }
    Fd outRead{outPipe[0]}, outWrite{outPipe[1]};
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        run.startError = std::string("cannot make a pipe: ") + std::strerror(errno);
        return run;
    }
    Fd errRead{errPipe[0]}, errWrite{errPipe[1]};
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        run.startError = "out of memory";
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
        run.startError = "cannot start " + program + " again: " + std::strerror(error);
        return run;
    }
    run.started = true;
    ReadBoth(outRead, errRead, run);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = SignalName(WTERMSIG(status));
    return run;
}

bool StderrIsTerminal() { return isatty(2) != 0; }

#endif

} // namespace orbhost
