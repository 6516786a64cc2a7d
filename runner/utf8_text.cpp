/*
 * Splits text into code points and lone bytes and joins them again. Units taken with NextUnit and
 * given to AppendUnit in the same order restore the text byte for byte, because only shortest
 * forms are decoded.
 */
#include "utf8_text.h"

namespace orbhost {

uint32_t NextUnit(const std::string &text, size_t &at) {
    const auto byte = [&](size_t i) { return uint32_t(uint8_t(text[i])); };
    const uint32_t lead = byte(at);
    size_t length = 0;
    uint32_t code = 0, least = 0;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // Continuation bytes, C0, C1 and anything from F5 up match no branch and leave length at 0,
    // which makes them invalid.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1F, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0F, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07, least = 0x10000;
    bool valid = length > 0 && at + length <= text.size();
    // E2 82 AC goes 0x2, 0x82, 0x20AC.
    for (size_t i = 1; valid && i < length; ++i) {
        valid = (byte(at + i) & 0xC0) == 0x80;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and values past U+10FFFF are no characters either.
    valid = valid && code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    // Only the lead is consumed; the bytes after it are read afresh by the next call.
    if (!valid) {
        ++at;
        return kLoneByte + lead;
    }
    at += length;
    return code;
}

// U+00E4 becomes C3 A4, while kLoneByte + 0xE4 becomes the single byte E4.
void AppendUnit(std::string &text, uint32_t unit) {
    if (unit >= kLoneByte) {
        text += char(unit - kLoneByte);
    } else if (unit < 0x80) {
        text += char(unit);
    } else if (unit < 0x800) {
        text += char(0xC0 | unit >> 6);
        text += char(0x80 | (unit & 0x3F));
    } else if (unit < 0x10000) {
        text += char(0xE0 | unit >> 12);
        text += char(0x80 | (unit >> 6 & 0x3F));
        text += char(0x80 | (unit & 0x3F));
    } else {
        text += char(0xF0 | unit >> 18);
        text += char(0x80 | (unit >> 12 & 0x3F));
        text += char(0x80 | (unit >> 6 & 0x3F));
        text += char(0x80 | (unit & 0x3F));
    }
}

} // namespace orbhost
