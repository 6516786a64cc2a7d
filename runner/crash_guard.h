// A module that crashes, or an exception that nothing in orbhost caught, ends orbhost with exit
// status 1 and a line saying in which step ("orbhost: crash (SIGSEGV) during steps[2] (UV_RotX)"),
// instead of a bare signal, a system error box or the Windows runtime's abort status 3.
#pragma once

namespace orbhost {

void InstallCrashGuard();
// What is running now, for the message: "steps[2] (UV_RotX)". Copied; null clears.
void SetCrashContext(const char *what);

} // namespace orbhost
