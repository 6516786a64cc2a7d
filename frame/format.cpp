#include "format.h"

#include <stdarg.h>
#include <stdio.h>

int FormatText(char *buffer, size_t size, const char *format, ...) {
    va_list args;
    va_start(args, format);
#ifdef _WIN32
    // mingw-w64's own C99 formatter, linked into the DLL, not the system msvcrt's.
    int written = __mingw_vsnprintf(buffer, size, format, args);
#else
    int written = vsnprintf(buffer, size, format, args);
#endif
    va_end(args);
    return written;
}
