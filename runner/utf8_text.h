// Names and texts read as UTF-8 characters, for matching patterns, comparing names in one case
// and lining up columns. A byte that is not part of a valid UTF-8 sequence (a Latin-1 name on
// POSIX holds such bytes) is a unit of its own, never half of a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orbhost {

// A lone byte B is the unit kLoneByte + B: above every code point, so it equals no character.
inline constexpr uint32_t kLoneByte = 0x110000;

// The unit at `at` (a code point, or kLoneByte + the byte), and `at` moved past it. Overlong
// forms, UTF-16 surrogates and values past U+10FFFF are lone bytes. `at` must be inside `text`.
uint32_t NextUnit(const std::string &text, size_t &at);

// A code point (below kLoneByte) as UTF-8, or a lone byte as that byte.
void AppendUnit(std::string &text, uint32_t unit);

} // namespace orbhost
