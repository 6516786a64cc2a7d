#include "point_values.h"

namespace hostsim {

namespace {

// The array is used while the values fill at least a quarter of it, and given up only when a
// value far past its end would leave it less than a sixteenth full: between the two a map
// does not switch back and forth, so each switch is paid for by the values added since the
// one before.
constexpr uint64_t kDenseFill = 4;
constexpr uint64_t kSparseFill = 16;

} // namespace

PointValues::PointValues(std::initializer_list<std::optional<UV>> values) {
    uint32_t point = 0;
    for (const std::optional<UV> &value : values) {
        if (value) Set(point, *value);
        ++point;
    }
}

const UV *PointValues::Find(uint32_t point) const {
    if (dense_) return point < dense_->has.size() && dense_->has[point] ? &dense_->values[point] : nullptr;
    auto it = sparse_.find(point);
    return it != sparse_.end() ? &it->second : nullptr;
}

uint64_t PointValues::End() const {
    if (dense_) return dense_->has.size();
    return sparse_.empty() ? 0 : uint64_t(sparse_.rbegin()->first) + 1;
}

void PointValues::Set(uint32_t point, UV value) {
    if (dense_) {
        if (point < dense_->has.size()) {
            count_ += !dense_->has[point];
            dense_->has[point] = true;
            dense_->values[point] = value;
            return;
        }
        if ((uint64_t(point) + 1) > kSparseFill * (count_ + 1)) {
            ToSparse();
        } else {
            dense_->values.resize(size_t(point) + 1);
            dense_->has.resize(size_t(point) + 1, false);
            dense_->has[point] = true;
            dense_->values[point] = value;
            ++count_;
            return;
        }
    }
    auto [it, fresh] = sparse_.insert_or_assign(point, value);
    (void)it;
    count_ += fresh;
    if (kDenseFill * count_ >= End()) ToDense();
}

void PointValues::Erase(uint32_t point) {
    if (!dense_) {
        count_ -= sparse_.erase(point);
        return;
    }
    if (point >= dense_->has.size() || !dense_->has[point]) return;
    dense_->has[point] = false;
    --count_;
    // The array ends at the highest value left.
    size_t end = dense_->has.size();
    while (end > 0 && !dense_->has[end - 1]) --end;
    dense_->has.resize(end);
    dense_->values.resize(end);
    if (kSparseFill * count_ < end) ToSparse();
}

void PointValues::ToDense() {
    Dense dense;
    dense.values.resize(size_t(End()));
    dense.has.resize(size_t(End()), false);
    for (const auto &[p, value] : sparse_) {
        dense.values[p] = value;
        dense.has[p] = true;
    }
    sparse_.clear();
    dense_ = std::move(dense);
}

void PointValues::ToSparse() {
    std::map<uint32_t, UV> sparse;
    ForEach([&](uint32_t p, const UV &value) { sparse.emplace_hint(sparse.end(), p, value); });
    dense_.reset();
    sparse_ = std::move(sparse);
}

bool operator==(const PointValues &a, const PointValues &b) {
    if (a.Size() != b.Size()) return false;
    bool same = true;
    a.ForEach([&](uint32_t p, const UV &value) {
        const UV *other = b.Find(p);
        same = same && other != nullptr && *other == value;
    });
    return same;
}

} // namespace hostsim
