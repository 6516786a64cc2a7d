// Point and polygon IDs as the host hands them out: addresses of per-element tokens, so that
// the host can tell an ID it gave out from any other pointer without dereferencing it. The
// tokens of neighbouring elements are `spacing` tokens apart: 1 gives IDs close together, as
// hosts hand them out; a larger odd spacing gives IDs far apart that share no low bits.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "../frame/host_api.h"

namespace hostsim {

class ElementIds {
public:
    void Reset(uint32_t points, uint32_t polygons, uint32_t spacing = 1);
    LWPntID Point(uint32_t index) const;
    LWPolID Polygon(uint32_t index) const;
    // The element's index, or none for a pointer that is not one of this host's IDs. Inline:
    // every host call asks it.
    std::optional<uint32_t> PointIndex(const void *id) const { return Find(points_, spacing_, id); }
    std::optional<uint32_t> PolygonIndex(const void *id) const { return Find(polygons_, spacing_, id); }

private:
    struct Token {
        uint32_t kind;
        uint32_t index;
    };
    static std::optional<uint32_t> Find(const std::vector<Token> &tokens, uint32_t spacing, const void *id) {
        if (id == nullptr || tokens.empty()) return std::nullopt;
        // Compared as integers: the pointer may come from anywhere.
        const uintptr_t p = reinterpret_cast<uintptr_t>(id);
        const uintptr_t first = reinterpret_cast<uintptr_t>(tokens.data());
        const uintptr_t end = first + tokens.size() * sizeof(Token);
        const uintptr_t step = uintptr_t(spacing) * sizeof(Token);
        if (p < first || p >= end || (p - first) % step != 0) return std::nullopt;
        return static_cast<uint32_t>((p - first) / step);
    }
    std::vector<Token> points_; // element i at [i * spacing_]; the others are filler
    std::vector<Token> polygons_;
    uint32_t spacing_ = 1;
};

} // namespace hostsim
