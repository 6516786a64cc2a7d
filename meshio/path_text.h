// File names as the program holds them: one std::string per name, in the bytes the system
// gives on POSIX (any bytes but NUL and '/') and in UTF-8 on Windows, where the system's names
// are UTF-16. Every name that reaches a system call or std::filesystem goes through these, so
// that a name beyond ASCII is the same file on the command line, in a folder's listing, in a
// message and in the result document. On Windows only the wide (UTF-16) calls are made: the
// narrow ones read names in the process's ANSI code page, which cannot hold most scripts.
#pragma once

#include <filesystem>
#include <string>

namespace meshio {

// The path of a name; on Windows the UTF-8 text is decoded, on POSIX the bytes are kept.
std::filesystem::path PathOf(const std::string &name);
// The name of a path, the inverse of PathOf.
std::string TextOf(const std::filesystem::path &path);

// Windows only, where the wide calls need them (POSIX names are bytes, given to the system as
// they are); defined in platform_file_windows.cpp with PathOf and TextOf.
#ifdef _WIN32
// UTF-8 to UTF-16 and back. Bytes that are not UTF-8 become U+FFFD, and so does an unpaired
// surrogate on the way back: no Windows name holds the former, and the latter cannot be written
// in UTF-8 (such a name is not found again).
std::wstring WideOf(const std::string &utf8);
std::string Utf8Of(const std::wstring &wide);
#endif

} // namespace meshio
