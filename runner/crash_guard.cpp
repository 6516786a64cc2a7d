#include "crash_guard.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <initializer_list>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace orbhost {

namespace {

char context[256] = "loading the module";

void Report(const char *what) {
    char line[512];
    int n = std::snprintf(line, sizeof line, "orbhost: crash (%s) during %s\n", what, context);
    if (n < 0) return;
#ifdef _WIN32
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, static_cast<DWORD>(std::strlen(line)), &written, nullptr);
#else
    ssize_t ignored = write(2, line, std::strlen(line));
    (void)ignored;
#endif
}

#ifdef _WIN32
LONG WINAPI Filter(EXCEPTION_POINTERS *info) {
    char what[64];
    std::snprintf(what, sizeof what, "exception 0x%08lX",
                  static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode));
    Report(what);
    ExitProcess(1);
    return EXCEPTION_EXECUTE_HANDLER;
}
#else
void Handler(int signal) {
    Report(signal == SIGSEGV ? "SIGSEGV"
           : signal == SIGBUS ? "SIGBUS"
           : signal == SIGFPE ? "SIGFPE"
           : signal == SIGILL ? "SIGILL"
                              : "SIGABRT");
    _exit(1);
}
#endif

[[noreturn]] void End() {
#ifdef _WIN32
    ExitProcess(1);
#else
    _exit(1);
#endif
}

#ifdef _WIN32
// The C runtime's abort (also one reached from the module) raises SIGABRT before it ends the
// process with status 3, the status that means "no change".
void AbortHandler(int) {
    Report("SIGABRT");
    End();
}
#endif

// An exception nothing caught: the same line and status on every platform (the Windows runtime
// would otherwise abort with status 3 and say nothing of the step).
[[noreturn]] void Terminate() {
    char what[200] = "uncaught exception";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &e) {
            std::snprintf(what, sizeof what, "uncaught exception: %s", e.what());
        } catch (...) {}
    }
    Report(what);
    End();
}

} // namespace

void InstallCrashGuard() {
    std::set_terminate(Terminate);
#ifdef _WIN32
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(Filter);
    std::signal(SIGABRT, AbortHandler);
#else
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(s, Handler);
#endif
}

void SetCrashContext(const char *what) { std::snprintf(context, sizeof context, "%s", what ? what : "orbhost itself"); }

} // namespace orbhost
