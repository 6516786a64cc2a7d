// Steering of the Linux Win32 shim, for the host runner and tests only (never the module).
// The shim is one shared library loaded by both, as user32 is on Windows, so what the runner
// sets here is what the module sees.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum ShimClipboardMode {
    SHIM_CLIPBOARD_FREE = 0,
    SHIM_CLIPBOARD_BUSY = 1,      // another program holds the clipboard open
    SHIM_CLIPBOARD_NO_MEMORY = 2, // GlobalAlloc fails
} ShimClipboardMode;

void ShimSetDesktopSize(int width, int height);
void ShimSetClipboardMode(ShimClipboardMode mode);
// Clipboard text (CF_TEXT) as last handed over, or null; the shim owns the text.
const char *ShimClipboardText(void);
void ShimClearClipboard(void);
// Global memory blocks allocated and not yet freed nor owned by the clipboard.
size_t ShimLiveBlocks(void);
// Size in bytes of the block handed over last (0 before any).
size_t ShimClipboardBlockSize(void);
// Number of SetClipboardData hand-overs since the last clear.
size_t ShimClipboardSets(void);
// Clipboard currently open (by anyone).
int ShimClipboardIsOpen(void);

#ifdef __cplusplus
} // extern "C"
#endif
