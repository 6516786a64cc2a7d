/*
 * Walks down a JSON document and reads its values, each step down giving a new Node whose path is
 * longer by one key or index. A failed read can thus name its place, such as steps[2].run, in the
 * InputError it throws. Nodes refer to the document without copying it, so it must outlive them.
 */
#include "node.h"

#include <cmath>

namespace orbhost {

void Node::Fail(const std::string &expected) const {
    throw InputError(path_.empty() ? expected : path_ + ": " + expected);
}

namespace {
std::string Join(const std::string &path, const std::string &key) { return path.empty() ? key : path + "." + key; }
} // namespace

// Refuses unknown keys but does not ask for missing ones; the error carries the path of the
// offending key, not of the object.
void Node::Object(std::initializer_list<const char *> allowed) const {
    if (!value_.is_object()) Fail("expected an object");
    for (const auto &[key, v] : value_.items()) {
        bool known = false;
        std::string list;
        for (const char *a : allowed) {
            known = known || key == a;
            list += std::string(list.empty() ? "" : ", ") + "\"" + a + "\"";
        }
        if (!known) Node(v, Join(path_, key)).Fail("unknown key (expected one of " + list + ")");
    }
}

// at() throws the JSON library's own exception for a missing key, so optional keys need Has()
// first.
Node Node::operator[](const char *key) const { return Node(value_.at(key), Join(path_, key)); }

size_t Node::Array() const {
    if (!value_.is_array()) Fail("expected an array");
    return value_.size();
}

size_t Node::Array(size_t length) const {
    if (!value_.is_array() || value_.size() != length)
        Fail("expected an array of " + std::to_string(length) + " entries");
    return length;
}

Node Node::operator[](size_t index) const { return Node(value_.at(index), path_ + "[" + std::to_string(index) + "]"); }

int64_t Node::Int(int64_t low, int64_t high) const {
    std::string expected = "expected an integer " + std::to_string(low) + ".." + std::to_string(high);
    if (value_.is_number_unsigned()) {
        // Compared as unsigned, so 2^63 is refused instead of turning negative. The test of high
        // covers the cast, which would make -1 the largest uint64_t.
        if (value_.get<uint64_t>() > static_cast<uint64_t>(high) || high < 0) Fail(expected);
        return static_cast<int64_t>(value_.get<uint64_t>());
    }
    if (!value_.is_number_integer()) Fail(expected);
    int64_t v = value_.get<int64_t>();
    if (v < low || v > high) Fail(expected);
    return v;
}

uint32_t Node::Index(size_t count, const char *what) const {
    // Handled apart because count - 1 in the message below would wrap around at 0.
    if (count == 0) Fail(std::string("expected a ") + what + " index, but there is none");
    // A value above the int64_t range comes out negative and is refused by the same test as -1.
    // With count 3, 0 to 2 pass.
    if (!value_.is_number_integer() || value_.get<int64_t>() < 0 ||
        static_cast<uint64_t>(value_.get<int64_t>()) >= count)
        Fail(std::string("expected a ") + what + " index 0.." + std::to_string(count - 1));
    return static_cast<uint32_t>(value_.get<int64_t>());
}

bool Node::Bool() const {
    if (!value_.is_boolean()) Fail("expected true or false");
    return value_.get<bool>();
}

std::string Node::String() const {
    if (!value_.is_string() || IsNumber(value_)) Fail("expected a string");
    return value_.get<std::string>();
}

double Node::Number() const {
    if (IsNumber(value_)) return DoubleOf(value_);
    if (value_.is_string()) {
        const std::string &s = value_.get_ref<const std::string &>();
        if (s == "nan" || s == "inf" || s == "-inf") return DoubleOf(value_);
    }
    Fail("expected a number (or \"nan\", \"inf\", \"-inf\")");
}

double Node::Finite() const {
    // Besides the non-numbers, this refuses a number whose double is infinite.
    if (!IsNumber(value_) || !std::isfinite(DoubleOf(value_))) Fail("expected a finite number");
    return DoubleOf(value_);
}

float Node::Float() const {
    Number(); // checks the form
    // Converted from the JSON value itself; the double from Number() is not narrowed.
    return FloatOf(value_);
}

} // namespace orbhost
