#include "json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace hostsim {

namespace {

Json NonFinite(double value) {
    if (std::isnan(value)) return "nan";
    return value > 0 ? "inf" : "-inf";
}

// Integral values print as integers ("5", not "5.0"); -0 keeps its sign as a double.
Json Shortest(double value) {
    if (value == std::floor(value) && std::fabs(value) < 1e15 && !(value == 0 && std::signbit(value)))
        return static_cast<int64_t>(value);
    return value;
}

} // namespace

Json FloatJson(float value) {
    if (!std::isfinite(value)) return NonFinite(value);
    // nlohmann prints the shortest text of a double; a float widened to double would print
    // all the digits of the widening (0.10000000149011612). The double nearest to the float's
    // own shortest text prints as that text.
    char text[64];
    auto result = std::to_chars(text, text + sizeof text - 1, value);
    *result.ptr = '\0';
    return Shortest(std::strtod(text, nullptr));
}

Json DoubleJson(double value) {
    if (!std::isfinite(value)) return NonFinite(value);
    return Shortest(value);
}

Json UVJson(float u, float v) { return Json::array({FloatJson(u), FloatJson(v)}); }

namespace {

// The length of the valid UTF-8 sequence that starts at text[i], or 0 when none does: no
// overlong forms, no surrogates, nothing above U+10FFFF (what a JSON reader accepts).
size_t SequenceAt(std::string_view text, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() - i < length) return 0;
    if (byte(1) < low || byte(1) > high) return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
    return length;
}

constexpr std::string_view kMark = "\xEF\xBF\xBD"; // U+FFFD

bool IsMark(std::string_view text, size_t i) { return text.compare(i, kMark.size(), kMark) == 0; }

// Valid UTF-8 without U+FFFD: the text prints as it is.
bool PrintsAsItIs(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        size_t length = SequenceAt(text, i);
        if (length == 0 || (length == 3 && IsMark(text, i))) return false;
        i += length;
    }
    return true;
}

void Escape(unsigned char byte, std::string &out) {
    static const char kDigits[] = "0123456789ABCDEF";
    out += kMark;
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
}

// A string value or key as JSON text.
std::string Quoted(const std::string &text) {
    return PrintsAsItIs(text) ? Json(text).dump() : Json(PrintableText(text)).dump();
}

void DumpTo(const Json &value, std::string &out) {
    if (value.is_string()) {
        out += Quoted(value.get_ref<const std::string &>());
        return;
    }
    if (!value.is_structured()) {
        out += value.dump();
        return;
    }
    out += value.is_object() ? '{' : '[';
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) out += ',';
        if (value.is_object()) out += Quoted(it.key()) + ':';
        DumpTo(*it, out);
    }
    out += value.is_object() ? '}' : ']';
}

std::string Compact(const Json &value) {
    if (!value.is_structured()) return Dump(value);
    std::string out(1, value.is_object() ? '{' : '[');
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) out += ", ";
        if (value.is_object()) out += Quoted(it.key()) + ": ";
        out += Compact(*it);
    }
    return out + (value.is_object() ? '}' : ']');
}

} // namespace

std::string PrintableText(std::string_view text) {
    if (PrintsAsItIs(text)) return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size();) {
        size_t length = SequenceAt(text, i);
        if (length == 3 && IsMark(text, i)) {
            for (size_t k = 0; k < 3; ++k) Escape(static_cast<unsigned char>(text[i + k]), out);
        } else if (length == 0) {
            Escape(static_cast<unsigned char>(text[i]), out);
            length = 1;
        } else {
            out.append(text, i, length);
        }
        i += length;
    }
    return out;
}

std::string Dump(const Json &value) {
    std::string out;
    DumpTo(value, out);
    return out;
}

std::string Pretty(const Json &value, int indent) {
    constexpr size_t kLine = 100;
    std::string compact = Compact(value);
    if (!value.is_structured() || value.empty() || compact.size() + indent <= kLine) return compact;
    std::string pad(indent + 2, ' ');
    std::string out(1, value.is_object() ? '{' : '[');
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        out += first ? "\n" : ",\n";
        first = false;
        out += pad;
        if (value.is_object()) out += Quoted(it.key()) + ": ";
        out += Pretty(*it, indent + 2);
    }
    out += '\n';
    out.append(static_cast<size_t>(indent), ' ');
    out += value.is_object() ? '}' : ']';
    return out;
}

Json TextJson(const char *text) { return text == nullptr ? Json(nullptr) : Json(text); }

} // namespace hostsim
