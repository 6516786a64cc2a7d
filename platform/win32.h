// The Win32 desktop and clipboard calls the module makes. On Windows these are the real
// functions from user32 and kernel32; elsewhere the same names come from our shim library,
// which the host runner steers through shim_control.h.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int BOOL;
typedef unsigned int UINT;
typedef long LONG;
typedef size_t SIZE_T;
typedef void *HANDLE;
typedef void *HGLOBAL;
typedef struct st_ShimWindow *HWND;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef void *LPVOID;

typedef struct tagRECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *LPRECT;

#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define CF_TEXT 1

HWND GetDesktopWindow(void);
BOOL GetClientRect(HWND window, LPRECT rect);
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);
HGLOBAL GlobalFree(HGLOBAL block);
LPSTR lstrcpyA(LPSTR destination, LPCSTR source);
BOOL OpenClipboard(HWND owner);
BOOL EmptyClipboard(void);
HANDLE SetClipboardData(UINT format, HANDLE data);
BOOL CloseClipboard(void);

#ifdef __cplusplus
} // extern "C"
#endif

#endif
