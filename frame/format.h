// Text formatting for everything the module shows or copies. It always goes through a C99
// formatter, so "%g" gives two-digit exponents and NaN reads "nan" on every platform (the
// system msvcrt of Windows would print "1e-005" and "1.#QNAN").
#pragma once

#include <stddef.h>

// snprintf with C99 semantics; returns what snprintf returns.
int FormatText(char *buffer, size_t size, const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
