#include "crash_guard.h"

#include <csignal>
#include <cstdio>
#include <cstring>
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
    Report(signal == SIGSEGV ? "SIGSEGV" : signal == SIGBUS ? "SIGBUS" : signal == SIGFPE ? "SIGFPE"
           : signal == SIGILL ? "SIGILL" : "SIGABRT");
    _exit(1);
}
#endif

} // namespace

void InstallCrashGuard() {
#ifdef _WIN32
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(Filter);
#else
    for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(s, Handler);
#endif
}

void SetCrashContext(const char *what) {
    std::snprintf(context, sizeof context, "%s", what ? what : "orbhost itself");
}

} // namespace orbhost
