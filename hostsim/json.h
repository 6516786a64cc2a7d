// The JSON value type of the simulator's records and the number forms of the result document:
// floats and doubles in the shortest text that reads back to the same value, non-finite
// values as "nan", "inf", "-inf".
#pragma once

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

// The document as people read it: a value whose compact form is short stays on one line,
// longer objects and arrays take one entry per line.
std::string Pretty(const Json &value, int indent = 0);

} // namespace hostsim
