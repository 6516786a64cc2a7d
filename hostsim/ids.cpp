/*
 * Builds the two token tables whose addresses serve as IDs, and turns an element's index into such
 * an address.
 */
#include "ids.h"

#include <stdexcept>

namespace hostsim {

// IDs from before a Reset must not be used after it.
void ElementIds::Reset(uint32_t points, uint32_t polygons, uint32_t spacing) {
    if (spacing == 0) spacing = 1;
    // Every token's offset must fit the index arithmetic of Find.
    const uint64_t most = uint64_t(points > polygons ? points : polygons) * spacing;
    if (most > UINT32_MAX) throw std::length_error("element IDs: too many tokens for the spacing");
    spacing_ = spacing;
    points_.assign(size_t(points) * spacing, Token{0, 0});
    polygons_.assign(size_t(polygons) * spacing, Token{0, 0});
    // With spacing 3, point 2 sits in slot 6, and slots 7 and 8 stay filler.
    for (uint32_t i = 0; i < points; ++i) points_[size_t(i) * spacing] = Token{1, i};
    for (uint32_t i = 0; i < polygons; ++i) polygons_[size_t(i) * spacing] = Token{2, i};
}

// An index past the last element throws.
LWPntID ElementIds::Point(uint32_t index) const {
    return reinterpret_cast<LWPntID>(const_cast<Token *>(&points_.at(size_t(index) * spacing_)));
}

LWPolID ElementIds::Polygon(uint32_t index) const {
    return reinterpret_cast<LWPolID>(const_cast<Token *>(&polygons_.at(size_t(index) * spacing_)));
}

} // namespace hostsim
