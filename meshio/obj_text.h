// The text side of OBJ lines: tokens (whitespace-separated, up to a '#' comment), continued
// lines joined, numbers and the parts of a face corner ("v", "v/t", "v//n", "v/t/n").
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace meshio::obj {

struct Token {
    size_t begin = 0;
    size_t end = 0;
};

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// A line ending in a backslash continues on the next one; the joined text reads as one line.
// A kept line holds a CR or LF only where it continues (the backslash and the line end, LF,
// CRLF or CR, become one space).
inline std::string Joined(const std::string &text) {
    std::string joined;
    joined.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const bool ends = i + 1 < text.size() && (text[i + 1] == '\n' || text[i + 1] == '\r');
        if (text[i] == '\\' && ends) {
            joined += ' ';
            ++i;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            joined += text[i];
        }
    }
    return joined;
}

// The tokens of a line into `tokens`, which is cleared first (a reader reuses one for every
// line).
inline void Tokens(std::string_view text, std::vector<Token> &tokens) {
    tokens.clear();
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (IsSpace(text[i]) || text[i] == '\n')) ++i;
        if (i >= text.size() || text[i] == '#') break;
        size_t begin = i;
        while (i < text.size() && !IsSpace(text[i]) && text[i] != '\n' && text[i] != '#') ++i;
        tokens.push_back({begin, i});
    }
}

inline std::vector<Token> Tokens(std::string_view text) {
    std::vector<Token> tokens;
    Tokens(text, tokens);
    return tokens;
}

template <typename Number> bool ParseNumber(std::string_view text, Number &value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The mesh counts points and polygons in 32 bits: an index, counted forward or back, is at
// most this far from zero.
inline constexpr int64_t kMaxIndex = 0xFFFFFFFF;

enum class IndexText { kIndex, kNotAnInteger, kOutOfRange };

// An integer of any length, with an optional sign; kOutOfRange when its size is past kMaxIndex.
inline IndexText ParseIndex(std::string_view text, int64_t &value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return IndexText::kNotAnInteger;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) return IndexText::kNotAnInteger;
    if (error == std::errc::result_out_of_range) return IndexText::kOutOfRange;
    if (error != std::errc()) return IndexText::kNotAnInteger;
    return value < -kMaxIndex || value > kMaxIndex ? IndexText::kOutOfRange : IndexText::kIndex;
}

// The up to three '/'-separated parts of a face corner; a missing part is empty.
struct CornerParts {
    std::string_view point, texture, normal;
    size_t textureBegin = 0; // where the texture part begins within the token
    int slashes = 0;
};

inline CornerParts SplitCorner(std::string_view token) {
    CornerParts parts;
    size_t first = token.find('/');
    parts.point = token.substr(0, first);
    if (first == std::string_view::npos) return parts;
    parts.slashes = 1;
    parts.textureBegin = first + 1;
    size_t second = token.find('/', first + 1);
    parts.texture = token.substr(first + 1, second == std::string_view::npos ? second : second - first - 1);
    if (second == std::string_view::npos) return parts;
    parts.slashes = 2;
    parts.normal = token.substr(second + 1);
    if (parts.normal.find('/') != std::string_view::npos) parts.slashes = 3; // malformed
    return parts;
}

} // namespace meshio::obj
