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

std::string Compact(const Json &value) {
    if (!value.is_structured()) return value.dump();
    std::string out(1, value.is_object() ? '{' : '[');
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it != value.begin()) out += ", ";
        if (value.is_object()) out += Json(it.key()).dump() + ": ";
        out += Compact(*it);
    }
    return out + (value.is_object() ? '}' : ']');
}

} // namespace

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
        if (value.is_object()) out += Json(it.key()).dump() + ": ";
        out += Pretty(*it, indent + 2);
    }
    out += '\n';
    out.append(static_cast<size_t>(indent), ' ');
    out += value.is_object() ? '}' : ']';
    return out;
}

Json TextJson(const char *text) { return text == nullptr ? Json(nullptr) : Json(text); }

} // namespace hostsim
