// The Windows side: the real desktop and clipboard. The module's GlobalAlloc, GlobalFree and
// SetClipboardData imports are pointed at counting wrappers (its import address table is
// patched once at load), so that leaked blocks are seen and "noMemory" can fail the
// allocation; "busy" is a second thread that holds the clipboard open during the step.
#ifdef _WIN32
#include "platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstring>
#include <set>

namespace hostsim::platform {

namespace {

bool failAllocations = false;
std::set<HGLOBAL> liveBlocks;
long handOvers = 0;

HGLOBAL WINAPI CountedGlobalAlloc(UINT flags, SIZE_T bytes) {
    if (failAllocations) return nullptr;
    HGLOBAL block = GlobalAlloc(flags, bytes);
    if (block != nullptr) liveBlocks.insert(block);
    return block;
}

HGLOBAL WINAPI CountedGlobalFree(HGLOBAL block) {
    liveBlocks.erase(block);
    return GlobalFree(block);
}

HANDLE WINAPI CountedSetClipboardData(UINT format, HANDLE data) {
    HANDLE result = SetClipboardData(format, data);
    if (result != nullptr) {
        liveBlocks.erase(data); // the clipboard owns it now
        ++handOvers;
    }
    return result;
}

// Points the module's import of `function` from `dll` at `replacement`.
void Patch(HMODULE module, const char *dll, const char *function, void *replacement) {
    auto *base = reinterpret_cast<unsigned char *>(module);
    auto *dos = reinterpret_cast<IMAGE_DOS_HEADER *>(base);
    auto *nt = reinterpret_cast<IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0) return;
    for (auto *imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + dir.VirtualAddress); imp->Name != 0; ++imp) {
        if (_stricmp(reinterpret_cast<const char *>(base + imp->Name), dll) != 0) continue;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(
            base + (imp->OriginalFirstThunk ? imp->OriginalFirstThunk : imp->FirstThunk));
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + imp->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
            auto *byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char *>(byName->Name), function) != 0) continue;
            DWORD old;
            VirtualProtect(&slots->u1.Function, sizeof(void *), PAGE_READWRITE, &old);
            slots->u1.Function = reinterpret_cast<ULONGLONG>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(void *), old, &old);
        }
    }
}

// A message-only window of our own class: it needs no display, so it also exists under a
// headless Wine, and it can own the clipboard.
HWND MakeWindow(const char *title) {
    static ATOM windowClass = [] {
        WNDCLASSA c{};
        c.lpfnWndProc = DefWindowProcA;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "OrbhostWindow";
        return RegisterClassA(&c);
    }();
    if (windowClass == 0) return nullptr;
    return CreateWindowExA(0, "OrbhostWindow", title, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr),
                           nullptr);
}

// Another program holding the clipboard open.
struct Holder {
    HANDLE thread = nullptr;
    HANDLE ready = nullptr;
    HANDLE release = nullptr;
} holder;

DWORD WINAPI HoldClipboard(LPVOID) {
    HWND window = MakeWindow("orbhost clipboard holder");
    OpenClipboard(window);
    SetEvent(holder.ready);
    WaitForSingleObject(holder.release, INFINITE);
    CloseClipboard();
    if (window != nullptr) DestroyWindow(window);
    return 0;
}

size_t blocksAtStart = 0;
long handOversAtStart = 0;

std::optional<std::string> ClipboardText() {
    if (!OpenClipboard(static_cast<HWND>(HostWindow()))) return std::nullopt;
    std::optional<std::string> text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const char *bytes = static_cast<const char *>(GlobalLock(data))) {
            text = std::string(bytes, strnlen(bytes, GlobalSize(data)));
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

} // namespace

void SetDesktop(int, int) {}

std::array<int, 2> Desktop() {
    RECT rect{};
    GetClientRect(GetDesktopWindow(), &rect);
    return {static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top)};
}

void *HostWindow() {
    static HWND window = MakeWindow("orbhost");
    return window;
}

void AttachModule(void *moduleHandle) {
    HMODULE module = static_cast<HMODULE>(moduleHandle);
    Patch(module, "kernel32.dll", "GlobalAlloc", reinterpret_cast<void *>(CountedGlobalAlloc));
    Patch(module, "kernel32.dll", "GlobalFree", reinterpret_cast<void *>(CountedGlobalFree));
    Patch(module, "user32.dll", "SetClipboardData", reinterpret_cast<void *>(CountedSetClipboardData));
}

void BeginStep(ClipboardMode mode) {
    HostWindow();
    failAllocations = mode == ClipboardMode::NoMemory;
    blocksAtStart = liveBlocks.size();
    handOversAtStart = handOvers;
    if (mode == ClipboardMode::Busy) {
        holder.ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        holder.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        holder.thread = CreateThread(nullptr, 0, HoldClipboard, nullptr, 0, nullptr);
        WaitForSingleObject(holder.ready, 10000);
    }
}

StepClipboard EndStep() {
    StepClipboard result;
    // The module runs on this thread: closing succeeds exactly when it left the clipboard open.
    if (CloseClipboard()) result.leftOpen = true;
    if (holder.thread != nullptr) {
        SetEvent(holder.release);
        WaitForSingleObject(holder.thread, 10000);
        for (HANDLE h : {holder.thread, holder.ready, holder.release}) CloseHandle(h);
        holder = Holder{};
    }
    failAllocations = false;
    result.changed = handOvers != handOversAtStart;
    if (result.changed) result.text = ClipboardText();
    result.leakedBlocks = liveBlocks.size() > blocksAtStart ? static_cast<long>(liveBlocks.size() - blocksAtStart) : 0;
    return result;
}

} // namespace hostsim::platform
#endif
