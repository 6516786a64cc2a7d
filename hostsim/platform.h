// The desktop and clipboard the module's Win32 calls meet: on Linux the shim library that the
// module and the runner share, on Windows the real system, watched through the module's
// import table.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "config.h"

namespace hostsim::platform {

// Linux: the desktop the shim reports. Windows: nothing (the real desktop is used).
void SetDesktop(int width, int height);
// The desktop client rectangle the module's panels are placed on: [width, height].
std::array<int, 2> Desktop();
// The host's main window, the owner the module opens the clipboard with.
void *HostWindow();
// Windows: route the module's clipboard memory calls through the host so that blocks can be
// counted and allocation failures injected. Linux: nothing (the shim counts).
void AttachModule(void *moduleHandle);

struct StepClipboard {
    std::optional<std::string> text; // set when the step changed the clipboard
    bool changed = false;
    long leakedBlocks = 0; // blocks allocated in the step, neither freed nor handed over
    bool leftOpen = false; // the module did not close the clipboard
};

void BeginStep(ClipboardMode mode);
StepClipboard EndStep();

} // namespace hostsim::platform
