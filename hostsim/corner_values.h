// A texture map's per-polygon values: at most one UV per (polygon, point) corner, walked in
// (polygon, point) order. Held as a sorted array of (corner, value) pairs, 12 bytes a value
// instead of an ordered tree's node, since files are read and edits mostly touch corners that
// already have a value. A value set out of order waits in a small ordered side index until the
// next read of the whole or of a single corner merges it in; keeping both means a run of
// out-of-order sets costs one merge, not one shift of the array each.
//
// Reads that merge change the storage, though not the values: one map must not be read from two
// threads at a time while sets out of order are pending. A reference or iterator stays valid
// until the next set, erase or clear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "uv.h"

namespace hostsim {

class CornerValues {
public:
    using Key = std::pair<uint32_t, uint32_t>; // (polygon, point)
    using value_type = std::pair<Key, UV>;
    using iterator = std::vector<value_type>::iterator;
    using const_iterator = std::vector<value_type>::const_iterator;

    CornerValues() = default;
    // The corners given, each once; a corner given twice keeps its last value.
    CornerValues(std::initializer_list<value_type> values);

    size_t size() const { return sorted_.size() + loose_.size(); }
    bool empty() const { return sorted_.empty() && loose_.empty(); }

    // Every (corner, value) in corner order.
    iterator begin() { return Settle(), sorted_.begin(); }
    iterator end() { return Settle(), sorted_.end(); }
    const_iterator begin() const { return Settle(), sorted_.cbegin(); }
    const_iterator end() const { return Settle(), sorted_.cend(); }

    // The corner's entry, or end().
    iterator find(const Key &corner);
    const_iterator find(const Key &corner) const;
    size_t count(const Key &corner) const { return Find(corner) != nullptr ? 1 : 0; }
    // The corner's value; std::out_of_range when it has none.
    const UV &at(const Key &corner) const;

    // The corner's value, a zero one added when it has none.
    UV &operator[](const Key &corner);
    // Gives the corner a value, or a new one.
    void insert_or_assign(const Key &corner, UV value) { (*this)[corner] = value; }
    // Gives the corner the value unless it has one; false when it had one (left as it was).
    bool Insert(const Key &corner, UV value);
    // Takes the corner's value away; how many were taken (0 or 1).
    size_t erase(const Key &corner);
    void clear() {
        sorted_.clear();
        loose_.clear();
    }

    friend bool operator==(const CornerValues &a, const CornerValues &b);

private:
    // The corner's value without a merge, or null.
    const UV *Find(const Key &corner) const;
    // Merges the values set out of order into the sorted array.
    void Settle() const;

    mutable std::vector<value_type> sorted_; // by corner, each corner once
    mutable std::map<Key, UV> loose_;         // set out of order since the last merge; none in sorted_
};

} // namespace hostsim
