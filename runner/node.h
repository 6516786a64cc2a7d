// A value of the scenario document together with its JSON path, and the checked reads that
// turn a wrong value into "PATH: expected ...".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "input.h"

namespace orbhost {

class Node {
public:
    Node(const Json &value, std::string path) : value_(value), path_(std::move(path)) {}

    const Json &value() const { return value_; }
    const std::string &path() const { return path_; }
    [[noreturn]] void Fail(const std::string &expected) const;

    // An object whose keys are all among `allowed`.
    void Object(std::initializer_list<const char *> allowed) const;
    bool Has(const char *key) const { return value_.is_object() && value_.contains(key); }
    Node operator[](const char *key) const;
    size_t Array() const; // the length
    size_t Array(size_t length) const;
    Node operator[](size_t index) const;

    int64_t Int(int64_t low, int64_t high) const;
    uint32_t Index(size_t count, const char *what) const; // 0..count-1
    bool Bool() const;
    std::string String() const;
    double Number() const; // a number, or "nan", "inf", "-inf"
    double Finite() const;
    float Float() const;

private:
    const Json &value_;
    std::string path_;
};

} // namespace orbhost
