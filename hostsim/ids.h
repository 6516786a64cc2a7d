// Point and polygon IDs as the host hands them out: addresses of per-element tokens, so that
// the host can tell an ID it gave out from any other pointer without dereferencing it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "../frame/host_api.h"

namespace hostsim {

class ElementIds {
public:
    void Reset(uint32_t points, uint32_t polygons);
    LWPntID Point(uint32_t index) const;
    LWPolID Polygon(uint32_t index) const;
    // The element's index, or none for a pointer that is not one of this host's IDs. Inline:
    // every host call asks it.
    std::optional<uint32_t> PointIndex(const void *id) const { return Find(points_, id); }
    std::optional<uint32_t> PolygonIndex(const void *id) const { return Find(polygons_, id); }

private:
    struct Token {
        uint32_t kind;
        uint32_t index;
    };
    static std::optional<uint32_t> Find(const std::vector<Token> &tokens, const void *id) {
        if (id == nullptr || tokens.empty()) return std::nullopt;
        // Compared as integers: the pointer may come from anywhere.
        uintptr_t p = reinterpret_cast<uintptr_t>(id);
        uintptr_t first = reinterpret_cast<uintptr_t>(tokens.data());
        uintptr_t end = first + tokens.size() * sizeof(Token);
        if (p < first || p >= end || (p - first) % sizeof(Token) != 0) return std::nullopt;
        return static_cast<uint32_t>((p - first) / sizeof(Token));
    }
    std::vector<Token> points_;
    std::vector<Token> polygons_;
};

} // namespace hostsim
