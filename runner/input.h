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

// Parses the text; throws InputError with line and column for bad syntax or a duplicate key.
Json ParseInput(const std::string &text);

bool IsNumber(const Json &value);
bool IsIntegerNumber(const Json &value);
double DoubleOf(const Json &value); // a number, or "nan", "inf", "-inf"
float FloatOf(const Json &value);
// The value with every kept number text turned back into a number (for echoing input).
Json Plain(const Json &value);

} // namespace orbhost
