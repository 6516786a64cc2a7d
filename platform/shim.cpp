// Linux stand-ins for the Win32 desktop and clipboard calls: one process-wide desktop size and
// one clipboard, shared by the module and the host runner because both load this library.
#include "shim_control.h"
#include "win32.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#define SHIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct GlobalBlock {
    size_t size;
    int locks;
    // the bytes follow
    char *bytes() { return reinterpret_cast<char *>(this + 1); }
};

struct ShimState {
    int desktopWidth = 1920;
    int desktopHeight = 1080;
    ShimClipboardMode mode = SHIM_CLIPBOARD_FREE;
    bool open = false;
    HWND owner = nullptr;
    bool hasText = false;
    std::string text;
    // Every block allocated and neither freed nor handed over, as the system's global heap
    // knows them: a block the module drops stays reachable here, so the host reports it (a
    // leakedGlobalBlock violation) rather than the leak checker at exit.
    std::set<void *> liveBlocks;
    size_t sets = 0;
    size_t lastBlockSize = 0;
};

// Never destroyed: the blocks it holds stay reachable to the very end of the process.
ShimState &State() {
    static ShimState *state = new ShimState;
    return *state;
}

struct st_ShimWindow_Desktop {
    int unused;
} desktopWindow;

} // namespace

SHIM_EXPORT HWND GetDesktopWindow(void) { return reinterpret_cast<HWND>(&desktopWindow); }

SHIM_EXPORT BOOL GetClientRect(HWND window, LPRECT rect) {
    if (window != reinterpret_cast<HWND>(&desktopWindow) || rect == nullptr) return 0;
    rect->left = 0;
    rect->top = 0;
    rect->right = State().desktopWidth;
    rect->bottom = State().desktopHeight;
    return 1;
}

SHIM_EXPORT HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    if (State().mode == SHIM_CLIPBOARD_NO_MEMORY) return nullptr;
    if (bytes > static_cast<SIZE_T>(-1) - sizeof(GlobalBlock)) return nullptr;
    auto *block = static_cast<GlobalBlock *>(std::malloc(sizeof(GlobalBlock) + bytes));
    if (block == nullptr) return nullptr;
    block->size = bytes;
    block->locks = 0;
    if (flags & GMEM_ZEROINIT) std::memset(block->bytes(), 0, bytes);
    State().liveBlocks.insert(block);
    return block;
}

SHIM_EXPORT LPVOID GlobalLock(HGLOBAL handle) {
    if (handle == nullptr) return nullptr;
    auto *block = static_cast<GlobalBlock *>(handle);
    ++block->locks;
    return block->bytes();
}

SHIM_EXPORT BOOL GlobalUnlock(HGLOBAL handle) {
    if (handle == nullptr) return 0;
    auto *block = static_cast<GlobalBlock *>(handle);
    if (block->locks > 0) --block->locks;
    return block->locks > 0;
}

SHIM_EXPORT HGLOBAL GlobalFree(HGLOBAL handle) {
    if (handle == nullptr) return nullptr;
    State().liveBlocks.erase(handle);
    std::free(handle);
    return nullptr;
}

SHIM_EXPORT LPSTR lstrcpyA(LPSTR destination, LPCSTR source) {
    if (destination == nullptr || source == nullptr) return nullptr;
    return std::strcpy(destination, source);
}

SHIM_EXPORT BOOL OpenClipboard(HWND owner) {
    ShimState &s = State();
    if (s.mode == SHIM_CLIPBOARD_BUSY || s.open) return 0;
    s.open = true;
    s.owner = owner;
    return 1;
}

SHIM_EXPORT BOOL EmptyClipboard(void) {
    ShimState &s = State();
    if (!s.open) return 0;
    s.hasText = false;
    s.text.clear();
    return 1;
}

SHIM_EXPORT HANDLE SetClipboardData(UINT format, HANDLE data) {
    ShimState &s = State();
    if (!s.open || data == nullptr) return nullptr;
    auto *block = static_cast<GlobalBlock *>(data);
    if (format == CF_TEXT) {
        // The clipboard takes the block over: keep its text up to the first NUL, within the
        // block's size, then release it as the system would.
        s.text.assign(block->bytes(), strnlen(block->bytes(), block->size));
        s.hasText = true;
    }
    ++s.sets;
    s.lastBlockSize = block->size;
    s.liveBlocks.erase(block);
    std::free(block);
    return data;
}

SHIM_EXPORT BOOL CloseClipboard(void) {
    ShimState &s = State();
    if (!s.open) return 0;
    s.open = false;
    s.owner = nullptr;
    return 1;
}

SHIM_EXPORT void ShimSetDesktopSize(int width, int height) {
    State().desktopWidth = width;
    State().desktopHeight = height;
}

SHIM_EXPORT void ShimSetClipboardMode(ShimClipboardMode mode) { State().mode = mode; }

SHIM_EXPORT const char *ShimClipboardText(void) { return State().hasText ? State().text.c_str() : nullptr; }

SHIM_EXPORT void ShimClearClipboard(void) {
    State().hasText = false;
    State().text.clear();
    State().sets = 0;
}

SHIM_EXPORT size_t ShimLiveBlocks(void) { return State().liveBlocks.size(); }
SHIM_EXPORT size_t ShimClipboardBlockSize(void) { return State().lastBlockSize; }
SHIM_EXPORT size_t ShimClipboardSets(void) { return State().sets; }
SHIM_EXPORT int ShimClipboardIsOpen(void) { return State().open ? 1 : 0; }
