#include "corner_values.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace hostsim {

namespace {

using Entry = CornerValues::value_type;

// How far from the end of the array a value set out of order still goes straight in.
constexpr size_t kNear = 32;

bool KeyBefore(const Entry &entry, const CornerValues::Key &corner) { return entry.first < corner; }

// The entry of the corner in the sorted entries, or null.
template <class Entries> auto FindSorted(Entries &entries, const CornerValues::Key &corner) {
    auto it = std::lower_bound(entries.begin(), entries.end(), corner, KeyBefore);
    return it != entries.end() && it->first == corner ? &*it : nullptr;
}

} // namespace

CornerValues::CornerValues(std::initializer_list<value_type> values) {
    for (const value_type &entry : values) (*this)[entry.first] = entry.second;
}

void CornerValues::Settle() const {
    if (loose_.empty()) return;
    std::vector<value_type> merged;
    merged.reserve(sorted_.size() + loose_.size());
    std::merge(sorted_.begin(), sorted_.end(), loose_.begin(), loose_.end(), std::back_inserter(merged),
               [](const value_type &a, const value_type &b) { return a.first < b.first; });
    sorted_.swap(merged);
    loose_.clear();
}

const UV *CornerValues::Find(const Key &corner) const {
    if (const value_type *entry = FindSorted(sorted_, corner)) return &entry->second;
    if (loose_.empty()) return nullptr;
    auto it = loose_.find(corner);
    return it != loose_.end() ? &it->second : nullptr;
}

CornerValues::iterator CornerValues::find(const Key &corner) {
    Settle();
    value_type *entry = FindSorted(sorted_, corner);
    return entry != nullptr ? sorted_.begin() + (entry - sorted_.data()) : sorted_.end();
}

CornerValues::const_iterator CornerValues::find(const Key &corner) const {
    Settle();
    const value_type *entry = FindSorted(sorted_, corner);
    return entry != nullptr ? sorted_.cbegin() + (entry - sorted_.data()) : sorted_.cend();
}

const UV &CornerValues::at(const Key &corner) const {
    const UV *value = Find(corner);
    if (value == nullptr) throw std::out_of_range("CornerValues::at: the corner has no value");
    return *value;
}

UV &CornerValues::operator[](const Key &corner) {
    // Past the last sorted corner, as a file's values come: no search.
    if (loose_.empty() && !sorted_.empty() && sorted_.back().first < corner)
        return sorted_.emplace_back(corner, UV{}).second;
    if (value_type *entry = FindSorted(sorted_, corner)) return entry->second;
    // Past every sorted corner or just before the last few, with none pending: it goes in
    // place, as a file's values come (by polygon, a polygon's points in its own order).
    if (loose_.empty()) {
        const size_t n = sorted_.size(), near = n < kNear ? 0 : n - kNear;
        if (n == 0 || sorted_[near].first < corner) {
            auto at = std::lower_bound(sorted_.begin() + std::ptrdiff_t(near), sorted_.end(), corner, KeyBefore);
            return sorted_.insert(at, {corner, UV{}})->second;
        }
    }
    return loose_[corner];
}

bool CornerValues::Insert(const Key &corner, UV value) {
    if (Find(corner) != nullptr) return false;
    (*this)[corner] = value;
    return true;
}

size_t CornerValues::erase(const Key &corner) {
    if (loose_.erase(corner) != 0) return 1;
    auto it = std::lower_bound(sorted_.begin(), sorted_.end(), corner, KeyBefore);
    if (it == sorted_.end() || it->first != corner) return 0;
    sorted_.erase(it);
    return 1;
}

bool operator==(const CornerValues &a, const CornerValues &b) {
    a.Settle();
    b.Settle();
    return a.sorted_ == b.sorted_;
}

} // namespace hostsim
