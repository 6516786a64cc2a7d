/*
 * Gives each polygon a 32-bit index into a table of distinct names. The keys of lookup_ own the
 * text and names_ points at those keys by index, so code that changes one must keep the other in
 * step. Building from a list goes through Assign, push_back and Intern in turn, and growing with
 * resize interns the empty name.
 */
#include "polygon_names.h"

#include <stdexcept>

namespace hostsim {

PolygonNames::PolygonNames(std::initializer_list<std::string> names) { Assign(names.begin(), names.end()); }

PolygonNames::PolygonNames(const std::vector<std::string> &names) { Assign(names.data(), names.data() + names.size()); }

PolygonNames &PolygonNames::operator=(std::initializer_list<std::string> names) {
    // Built apart first, so that a throw while copying leaves the old names in place.
    PolygonNames fresh(names);
    return *this = std::move(fresh);
}

// The copy's table points at its own keys, each at the index it had.
PolygonNames::PolygonNames(const PolygonNames &other)
    : lookup_(other.lookup_), names_(other.names_.size()), last_(other.last_), index_(other.index_) {
    // Copied pointers would still lead to the other object's keys. The slots exist already, so the
    // map's own order does not matter.
    for (const auto &[name, index] : lookup_) names_[index] = &name;
}

PolygonNames &PolygonNames::operator=(const PolygonNames &other) {
    if (this != &other) {
        // Moving the map hands over its nodes, so the copy's pointers stay good.
        PolygonNames copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void PolygonNames::Assign(const std::string *first, const std::string *last) {
    clear();
    index_.reserve(size_t(last - first));
    for (; first != last; ++first) push_back(*first);
}

const std::string &PolygonNames::at(size_t polygon) const {
    if (polygon >= index_.size())
        throw std::out_of_range("polygon " + std::to_string(polygon) + " of " + std::to_string(index_.size()));
    return (*this)[polygon];
}

std::optional<uint32_t> PolygonNames::Find(const std::string &name) const {
    auto found = lookup_.find(name);
    return found != lookup_.end() ? std::optional<uint32_t>(found->second) : std::nullopt;
}

uint32_t PolygonNames::Intern(const std::string &name) {
    // kNoLast fails the size test, so nothing is dereferenced before the first name is in.
    if (last_ < names_.size() && *names_[last_] == name) return last_;
    auto found = lookup_.find(name);
    if (found == lookup_.end()) {
        // kNoLast is no index, so the table ends one short of it.
        if (names_.size() >= size_t(kNoLast)) throw std::length_error("more distinct polygon names than 2^32 - 1");
        names_.reserve(names_.size() + 1); // before the key goes in, so that a failure leaves both as they were
        found = lookup_.emplace(name, uint32_t(names_.size())).first;
        names_.push_back(&found->first);
    }
    last_ = found->second;
    return last_;
}

void PolygonNames::resize(size_t n) {
    if (n <= index_.size()) {
        index_.resize(n);
        return;
    }
    const uint32_t none = Intern("");
    index_.resize(n, none);
}

void PolygonNames::clear() {
    index_.clear();
    names_.clear();
    lookup_.clear();
    last_ = kNoLast;
}

std::vector<std::string> PolygonNames::List() const { return {begin(), end()}; }

bool operator==(const PolygonNames &a, const PolygonNames &b) {
    if (a.index_.size() != b.index_.size()) return false;
    // The pointers agree only when an object is compared with itself; otherwise the texts decide.
    for (size_t p = 0; p < a.index_.size(); ++p)
        if (a.names_[a.index_[p]] != b.names_[b.index_[p]] && a[p] != b[p]) return false;
    return true;
}

} // namespace hostsim
