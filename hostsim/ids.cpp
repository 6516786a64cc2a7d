#include "ids.h"

namespace hostsim {

void ElementIds::Reset(uint32_t points, uint32_t polygons) {
    points_.assign(points, Token{1, 0});
    polygons_.assign(polygons, Token{2, 0});
    for (uint32_t i = 0; i < points; ++i) points_[i].index = i;
    for (uint32_t i = 0; i < polygons; ++i) polygons_[i].index = i;
}

LWPntID ElementIds::Point(uint32_t index) const {
    return reinterpret_cast<LWPntID>(const_cast<Token *>(&points_.at(index)));
}

LWPolID ElementIds::Polygon(uint32_t index) const {
    return reinterpret_cast<LWPolID>(const_cast<Token *>(&polygons_.at(index)));
}

} // namespace hostsim
