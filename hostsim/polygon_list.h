// The mesh's polygons in two flat arrays: every polygon's point indices one after another, and
// where each polygon begins. A polygon costs its indices and one offset, not a heap block of its
// own; a polygon is seen as a span over the shared array, so its corners can be edited in place
// but not added or taken away (a polygon of another size means building a new list).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <limits>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace hostsim {

class PolygonList {
    template <bool Const> class Iterator;

public:
    using value_type = std::span<const uint32_t>;
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;

    PolygonList() = default;
    PolygonList(std::initializer_list<std::initializer_list<uint32_t>> polygons) {
        size_t corners = 0;
        for (const auto &polygon : polygons) corners += polygon.size();
        reserve(polygons.size(), corners);
        for (const auto &polygon : polygons) push_back(polygon);
    }
    explicit PolygonList(const std::vector<std::vector<uint32_t>> &polygons) {
        size_t corners = 0;
        for (const auto &polygon : polygons) corners += polygon.size();
        reserve(polygons.size(), corners);
        for (const auto &polygon : polygons) push_back(polygon);
    }

    size_t size() const { return starts_.empty() ? 0 : starts_.size() - 1; }
    bool empty() const { return size() == 0; }
    // Every polygon's corners together.
    size_t corners() const { return corners_.size(); }

    // Polygon i (below size()): a span over the list's array, good until the list next grows or
    // is cleared.
    std::span<const uint32_t> operator[](size_t i) const {
        return {corners_.data() + starts_[i], starts_[i + 1] - starts_[i]};
    }
    std::span<uint32_t> operator[](size_t i) { return {corners_.data() + starts_[i], starts_[i + 1] - starts_[i]}; }
    // Where polygon i's corners begin among every polygon's corners; i may be size().
    size_t FirstCorner(size_t i) const { return starts_.empty() ? 0 : starts_[i]; }
    // The last polygon; the list must not be empty.
    std::span<const uint32_t> back() const { return (*this)[size() - 1]; }
    std::span<uint32_t> back() { return (*this)[size() - 1]; }

    // Room for this many polygons with this many corners in all, so that a reader that knows
    // its counts up front grows each array once. An array that must grow and already holds
    // something takes at least twice that, so a reader that reserves chunk by chunk copies
    // linearly, not quadratically. Throws std::length_error when the counts are too large,
    // std::bad_alloc when the room cannot be had (the list stays as it was).
    void reserve(size_t polygons, size_t corners) {
        Grow(corners_, corners);
        Grow(starts_, Sum(polygons, 1));
    }

    // Appends a polygon (it may be empty, and may be one of this list's own). On an exception
    // the list is as it was.
    void push_back(std::span<const uint32_t> polygon) {
        const size_t old = corners_.size(), count = polygon.size();
        const size_t end = Sum(old, count);
        // A span over this list's own corners would dangle once the array grows.
        const uint32_t *base = corners_.data();
        const bool own = count != 0 && !std::less<const uint32_t *>()(polygon.data(), base) &&
                         std::less<const uint32_t *>()(polygon.data(), base + old);
        const size_t from = own ? size_t(polygon.data() - base) : 0;
        const size_t oldStarts = starts_.size();
        try {
            if (starts_.empty()) starts_.push_back(0);
            starts_.push_back(end);
            corners_.resize(end);
        } catch (...) {
            starts_.resize(oldStarts);
            throw;
        }
        std::copy_n(own ? corners_.data() + from : polygon.data(), count, corners_.data() + old);
    }
    void push_back(std::initializer_list<uint32_t> polygon) { push_back(std::span(polygon.begin(), polygon.size())); }

    // No polygons; the room stays.
    void clear() {
        corners_.clear();
        starts_.clear();
    }

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, size()}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // The same polygons with the same corners in the same order.
    friend bool operator==(const PolygonList &a, const PolygonList &b) {
        return a.size() == b.size() && a.corners_ == b.corners_ && (a.empty() || a.starts_ == b.starts_);
    }

    // A copy as one vector per polygon, to compare with what a test expects.
    std::vector<std::vector<uint32_t>> ToVectors() const {
        std::vector<std::vector<uint32_t>> out;
        out.reserve(size());
        for (std::span<const uint32_t> polygon : *this) out.emplace_back(polygon.begin(), polygon.end());
        return out;
    }
    friend bool operator==(const PolygonList &a, const std::vector<std::vector<uint32_t>> &b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < b.size(); ++i)
            if (!std::ranges::equal(a[i], b[i])) return false;
        return true;
    }
    // As {{0, 1, 2}, {2, 3, 0}}, for a test's failure message.
    friend void PrintTo(const PolygonList &list, std::ostream *out);

private:
    // The array's size is at most its max_size(), well below half of SIZE_MAX: doubling it
    // cannot wrap.
    template <class T> static void Grow(std::vector<T> &array, size_t room) {
        if (room > array.capacity()) array.reserve(std::max(room, 2 * array.size()));
    }
    static size_t Sum(size_t a, size_t b) {
        if (b > std::numeric_limits<size_t>::max() - a) throw std::length_error("polygon list too large");
        return a + b;
    }

    template <bool Const> class Iterator {
        using List = std::conditional_t<Const, const PolygonList, PolygonList>;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::span<std::conditional_t<Const, const uint32_t, uint32_t>>;
        using difference_type = std::ptrdiff_t;
        using reference = value_type;
        using pointer = void;

        Iterator() = default;
        Iterator(List *list, size_t i) : list_(list), i_(i) {}
        value_type operator*() const { return (*list_)[i_]; }
        Iterator &operator++() {
            ++i_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator was = *this;
            ++i_;
            return was;
        }
        friend bool operator==(const Iterator &a, const Iterator &b) { return a.i_ == b.i_ && a.list_ == b.list_; }

    private:
        List *list_ = nullptr;
        size_t i_ = 0;
    };

    std::vector<uint32_t> corners_;
    // Where each polygon's corners begin, and one past the last: empty while there are none.
    // Offsets are size_t, not 32-bit: a mesh may have more than 2^32 corners.
    std::vector<size_t> starts_;
};

} // namespace hostsim
