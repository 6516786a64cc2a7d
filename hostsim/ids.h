// Point and polygon IDs as the host hands them out: addresses of per-element tokens, so that
// the host can tell an ID it gave out from any other pointer without dereferencing it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "../host/lwtypes.h"

namespace hostsim {

class ElementIds {
public:
    void Reset(uint32_t points, uint32_t polygons);
    LWPntID Point(uint32_t index) const;
    LWPolID Polygon(uint32_t index) const;
    // The element's index, or none for a pointer that is not one of this host's IDs.
    std::optional<uint32_t> PointIndex(const void *id) const;
    std::optional<uint32_t> PolygonIndex(const void *id) const;

private:
    struct Token {
        uint32_t kind;
        uint32_t index;
    };
    static std::optional<uint32_t> Find(const std::vector<Token> &tokens, const void *id);
    std::vector<Token> points_;
    std::vector<Token> polygons_;
};

} // namespace hostsim
