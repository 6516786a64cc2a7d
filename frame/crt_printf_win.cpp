// Windows only: the start-up code of the C runtime reports its own errors through vfprintf.
// Defining it here keeps the system msvcrt's formatter out of the DLL altogether, so every
// text, even that one, is formatted by mingw-w64's C99 implementation.
#ifdef _WIN32
#undef __USE_MINGW_ANSI_STDIO
#define __USE_MINGW_ANSI_STDIO 0
#include <stdarg.h>
#include <stdio.h>

extern "C" int __mingw_vfprintf(FILE *stream, const char *format, va_list args);

extern "C" int vfprintf(FILE *stream, const char *format, va_list args) {
    return __mingw_vfprintf(stream, format, args);
}
#endif
