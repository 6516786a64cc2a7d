// Reading scenario JSON: numbers with a fraction or an exponent keep their text, so that a
// value meant as a 32-bit float is read from its digits directly (not rounded twice through a
// double), and every failure names where in the file it is.
#pragma once

#include <stdexcept>
#include <string>

#include "../hostsim/json.h"

namespace orbhost {

using hostsim::Json;

// A scenario the runner cannot read: "PATH: expected ..." (or a syntax error with its place).
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How deep a scenario may nest arrays and objects; the top-level object is level 1. Far more
// than any scenario needs (they nest about 6 deep), and so little that whatever walks the
// document recursively (reading, echoing, printing, destroying) stays well within the stack,
// also within the smaller main-thread stack of Windows.
constexpr size_t kMaxNesting = 256;

// Parses the text; throws InputError with line and column for bad syntax, a duplicate key or
// nesting deeper than kMaxNesting (refused before anything deeper is built).
Json ParseInput(const std::string &text);

bool IsNumber(const Json &value);
bool IsIntegerNumber(const Json &value);
double DoubleOf(const Json &value); // a number, or "nan", "inf", "-inf"
float FloatOf(const Json &value);
// The value with every kept number text turned back into a number (for echoing input).
Json Plain(const Json &value);

} // namespace orbhost
