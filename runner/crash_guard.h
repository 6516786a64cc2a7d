// A module that crashes ends orbhost with exit status 1 and a line saying in which step,
// instead of a bare signal or a system error box.
#pragma once

namespace orbhost {

void InstallCrashGuard();
// What is running now, for the message: "steps[2] (UV_RotX)". Copied; null clears.
void SetCrashContext(const char *what);

} // namespace orbhost
