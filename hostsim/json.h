// The JSON value type of the simulator's records and the number forms of the result document:
// floats and doubles in the shortest text that reads back to the same value, non-finite
// values as "nan", "inf", "-inf". Texts print as valid UTF-8 whatever bytes they hold.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace hostsim {

using Json = nlohmann::ordered_json;

// A 32-bit float as the JSON value whose printed text is the float's shortest round-trip text.
Json FloatJson(float value);
// A double, likewise.
Json DoubleJson(double value);
// [u, v] of two floats.
Json UVJson(float u, float v);
// A C string from the module, or null.
Json TextJson(const char *text);

// A text as the documents print it: always valid UTF-8, and the original bytes can be told
// back from it. Valid UTF-8 prints unchanged, but for the character U+FFFD; every byte that is
// not part of a valid UTF-8 sequence, and each of the three bytes of a U+FFFD the text holds
// itself, prints as U+FFFD followed by the byte's two hex digits in upper case: the map name
// "Textur\xE4" (Latin-1) prints as "Textur\uFFFDE4". So every U+FFFD of a printed text is
// followed by the two digits of one original byte.
std::string PrintableText(std::string_view text);

// The compact JSON text of the value, as value.dump() gives it, but every string and key in its
// printable form: it never throws on a text that is not UTF-8 (dump() does).
std::string Dump(const Json &value);

// The document as people read it: a value whose compact form is short stays on one line,
// longer objects and arrays take one entry per line. Texts in their printable form.
std::string Pretty(const Json &value, int indent = 0);

} // namespace hostsim
