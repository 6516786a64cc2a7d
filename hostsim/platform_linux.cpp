// The Linux side: the shim keeps the desktop size and the clipboard for both the module and us.
#ifndef _WIN32
#include "platform.h"

#include "../platform/shim_control.h"
#include "../platform/win32.h"

namespace hostsim::platform {

namespace {

// Exists only for its address, which HostWindow gives out as the owner window; the member is not
// read here.
struct st_HostWindow {
    int unused;
} hostWindow;

// Counter readings taken by BeginStep; EndStep compares against them, so the two calls have to
// come in pairs.
size_t setsAtStart = 0;
size_t blocksAtStart = 0;

} // namespace

void SetDesktop(int width, int height) { ShimSetDesktopSize(width, height); }

std::array<int, 2> Desktop() {
    RECT rect{};
    GetClientRect(GetDesktopWindow(), &rect);
    return {static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top)};
}

void *HostWindow() { return &hostWindow; }

void AttachModule(void *) {}

void BeginStep(ClipboardMode mode) {
    ShimSetClipboardMode(mode == ClipboardMode::Busy       ? SHIM_CLIPBOARD_BUSY
                         : mode == ClipboardMode::NoMemory ? SHIM_CLIPBOARD_NO_MEMORY
                                                           : SHIM_CLIPBOARD_FREE);
    setsAtStart = ShimClipboardSets();
    blocksAtStart = ShimLiveBlocks();
}

StepClipboard EndStep() {
    StepClipboard result;
    if (ShimClipboardIsOpen()) {
        result.leftOpen = true;
        // Closed on the module's behalf, so the next step does not start with it open.
        CloseClipboard();
    }
    // Compares the count of sets, not the text, so setting the same text again still counts as a
    // change.
    result.changed = ShimClipboardSets() != setsAtStart;
    if (result.changed && ShimClipboardText() != nullptr) result.text = ShimClipboardText();
    size_t live = ShimLiveBlocks();
    // The counts are unsigned, so a plain difference would wrap when the step freed older blocks:
    // 5 before and 3 now gives 0.
    result.leakedBlocks = live > blocksAtStart ? static_cast<long>(live - blocksAtStart) : 0;
    ShimSetClipboardMode(SHIM_CLIPBOARD_FREE);
    return result;
}

} // namespace hostsim::platform
#endif
