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

std::optional<uint32_t> ElementIds::Find(const std::vector<Token> &tokens, const void *id) {
    if (id == nullptr || tokens.empty()) return std::nullopt;
    // Compared as integers: the pointer may come from anywhere.
    uintptr_t p = reinterpret_cast<uintptr_t>(id);
    uintptr_t first = reinterpret_cast<uintptr_t>(tokens.data());
    uintptr_t end = first + tokens.size() * sizeof(Token);
    if (p < first || p >= end || (p - first) % sizeof(Token) != 0) return std::nullopt;
    return static_cast<uint32_t>((p - first) / sizeof(Token));
}

std::optional<uint32_t> ElementIds::PointIndex(const void *id) const { return Find(points_, id); }
std::optional<uint32_t> ElementIds::PolygonIndex(const void *id) const { return Find(polygons_, id); }

} // namespace hostsim
