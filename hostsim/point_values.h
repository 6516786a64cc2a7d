// A texture map's shared values: at most one UV per point, for any subset of the points. A map
// costs memory in proportion to the values it holds, not to the mesh's points: it keeps an
// array indexed by point while its values cover a good part of the points up to the highest
// one, and an ordered index otherwise, switching as values are added. Both read and write the
// same way, and every walk visits the values in point order.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <vector>

#include "uv.h"

namespace hostsim {

class PointValues {
public:
    PointValues() = default;
    // Point i gets the i-th value given, or none for a null one.
    PointValues(std::initializer_list<std::optional<UV>> values);

    // The point's value, or null. The pointer stays valid until the next Set.
    const UV *Find(uint32_t point) const;
    std::optional<UV> Get(uint32_t point) const {
        const UV *value = Find(point);
        return value != nullptr ? std::optional<UV>(*value) : std::nullopt;
    }
    // Gives the point a value, or a new one.
    void Set(uint32_t point, UV value);
    // Takes the point's value away, if it has one.
    void Erase(uint32_t point);

    // How many points have a value.
    size_t Size() const { return count_; }
    bool Empty() const { return count_ == 0; }
    // One past the highest point with a value; 0 when there is none.
    uint64_t End() const;

    // f(point, value) for every value, in point order.
    template <class F> void ForEach(F &&f) const {
        if (dense_) {
            for (uint32_t p = 0; p < dense_->has.size(); ++p)
                if (dense_->has[p]) f(p, static_cast<const UV &>(dense_->values[p]));
        } else {
            for (const auto &[p, value] : sparse_) f(p, value);
        }
    }
    // f(point, value&) for every value, in point order; f may change the value in place.
    template <class F> void Update(F &&f) {
        if (dense_) {
            for (uint32_t p = 0; p < dense_->has.size(); ++p)
                if (dense_->has[p]) f(p, dense_->values[p]);
        } else {
            for (auto &[p, value] : sparse_) f(p, value);
        }
    }

    // The same points with the same values, whichever way each side keeps them.
    friend bool operator==(const PointValues &a, const PointValues &b);

private:
    struct Dense {
        std::vector<UV> values; // indexed by point, up to the highest point with a value
        std::vector<bool> has;
    };
    void ToDense();
    void ToSparse();

    size_t count_ = 0;
    std::optional<Dense> dense_; // set: the array; else sparse_
    std::map<uint32_t, UV> sparse_;
};

} // namespace hostsim
