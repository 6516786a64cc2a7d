/*
 * Answers corner lookups from an index built at the first one; Detach copies the shared values and
 * lets go of the mesh's map. Until then both the index and the shared lookups read that map, so
 * Detach has to run before the map changes or goes away.
 */
#include "map_view.h"

#include <algorithm>

namespace hostsim {

MapView::MapView(const UVMap &map, size_t polygonCount) : name_(map.name), live_(&map), polygonCount_(polygonCount) {}

void MapView::IndexCorners() const {
    if (indexed_) return;
    indexed_ = true;
    start_.assign(polygonCount_ + 1, 0);
    // The map is ordered by (polygon, point), so one pass fills the entries in index order.
    for (const auto &[key, uv] : live_->corners)
        if (key.first < polygonCount_) ++start_[key.first + 1];
    // Turns counts into starts: polygons with 2, 0 and 3 entries give 0, 2, 2, 5, so polygon 1's
    // range is empty.
    for (size_t p = 0; p < polygonCount_; ++p) start_[p + 1] += start_[p];
    corners_.reserve(start_[polygonCount_]);
    for (const auto &[key, uv] : live_->corners)
        if (key.first < polygonCount_) corners_.emplace_back(key.second, uv);
}

const UV *MapView::Corner(uint32_t polygon, uint32_t point) const {
    if (polygon >= polygonCount_) return nullptr;
    IndexCorners();
    auto first = corners_.begin() + start_[polygon];
    auto last = corners_.begin() + start_[polygon + 1];
    auto it = std::lower_bound(first, last, point,
                               [](const std::pair<uint32_t, UV> &e, uint32_t p) { return e.first < p; });
    return it != last && it->first == point ? &it->second : nullptr;
}

void MapView::Detach() {
    if (live_ == nullptr) return;
    // Has to come before live_ is nulled, since the index is built from the map; later Corner
    // calls find it built.
    IndexCorners();
    ownPoints_ = live_->points;
    live_ = nullptr;
}

} // namespace hostsim
