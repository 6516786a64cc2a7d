// One name per polygon (a surface), kept as a table of the distinct names and a 32-bit index
// per polygon: a mesh of many polygons and few surfaces costs four bytes a polygon, not a
// string each. Reads like a vector of strings: by polygon, in polygon order, as a whole list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace hostsim {

class PolygonNames {
public:
    PolygonNames() = default;
    // Polygon i gets the i-th name given.
    PolygonNames(std::initializer_list<std::string> names);
    explicit PolygonNames(const std::vector<std::string> &names);
    PolygonNames &operator=(std::initializer_list<std::string> names);

    size_t size() const { return index_.size(); }
    bool empty() const { return index_.empty(); }
    // The polygon's name; polygon < size(). The reference stays valid until the object is
    // cleared, assigned or destroyed: adding names leaves those in the table where they are.
    const std::string &operator[](size_t polygon) const { return *names_[index_[polygon]]; }
    // The same, or std::out_of_range past the end.
    const std::string &at(size_t polygon) const;

    // The table: NameCount() names, the polygons' names among them by index. It holds every
    // name a polygon has, in order of first addition, and may hold some that no polygon has
    // any more (after a resize down or an Intern whose index was not used). Polygons are
    // counted in 32 bits, so a mesh cannot use more than 2^32 - 1 names; Intern refuses a
    // name past that with std::length_error.
    size_t NameCount() const { return names_.size(); }
    const std::string &Name(uint32_t index) const { return *names_[index]; }
    uint32_t IndexOf(size_t polygon) const { return index_[polygon]; }
    // The name's index in the table, or none when it is not there.
    std::optional<uint32_t> Find(const std::string &name) const;
    // The name's index in the table, the name added when new. A run of one name costs a
    // comparison with the last name asked for, others a hash look-up.
    uint32_t Intern(const std::string &name);

    // One polygon more, named name (push_back) or by a table index (PushIndex: index <
    // NameCount(), as Intern returns it).
    void push_back(const std::string &name) { index_.push_back(Intern(name)); }
    void PushIndex(uint32_t index) { index_.push_back(index); }
    // To n polygons; new ones are named "".
    void resize(size_t n);
    void reserve(size_t n) { index_.reserve(n); }
    // No polygons and no names.
    void clear();

    // Every polygon's name, in polygon order.
    std::vector<std::string> List() const;

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = const std::string *;
        using reference = const std::string &;
        const_iterator() = default;
        reference operator*() const { return names_->Name(*at_); }
        pointer operator->() const { return &**this; }
        const_iterator &operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.at_ == b.at_; }

    private:
        friend class PolygonNames;
        const_iterator(const PolygonNames *names, const uint32_t *at) : names_(names), at_(at) {}
        const PolygonNames *names_ = nullptr;
        const uint32_t *at_ = nullptr;
    };
    using iterator = const_iterator;
    using value_type = std::string;
    const_iterator begin() const { return {this, index_.data()}; }
    const_iterator end() const { return {this, index_.data() + index_.size()}; }

    // The same name for every polygon, whatever the order of either table.
    friend bool operator==(const PolygonNames &a, const PolygonNames &b);

    PolygonNames(const PolygonNames &other);
    PolygonNames &operator=(const PolygonNames &other);
    PolygonNames(PolygonNames &&) = default;
    PolygonNames &operator=(PolygonNames &&) = default;

private:
    static constexpr uint32_t kNoLast = UINT32_MAX;
    void Assign(const std::string *first, const std::string *last);

    // The keys own the names; names_ points at them by index (node-based: keys do not move).
    std::unordered_map<std::string, uint32_t> lookup_;
    std::vector<const std::string *> names_;
    uint32_t last_ = kNoLast; // the index Intern gave last
    std::vector<uint32_t> index_;
};

} // namespace hostsim
