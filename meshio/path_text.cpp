#include "meshio/path_text.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

namespace meshio {

#ifdef _WIN32

std::wstring WideOf(const std::string &utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring wide(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

std::string Utf8Of(const std::wstring &wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string utf8(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

// libstdc++ reads a narrow path in the C runtime's locale, not as UTF-8: a path is made from
// and read back as UTF-16 instead.
std::filesystem::path PathOf(const std::string &name) { return std::filesystem::path(WideOf(name)); }
std::string TextOf(const std::filesystem::path &path) { return Utf8Of(path.wstring()); }

#else

std::filesystem::path PathOf(const std::string &name) { return std::filesystem::path(name); }
std::string TextOf(const std::filesystem::path &path) { return path.string(); }

#endif

} // namespace meshio
