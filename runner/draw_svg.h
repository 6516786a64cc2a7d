// Pictures of a UV layout as SVG: the polygons' outlines in UV space (U to the right, V up),
// the unit square, shared values as dots and per-polygon values as squares apart from them,
// the selected points and polygons numbered in selection order, optionally the layout before
// an edit in grey beneath, and what a tool drew (its lines and circles) on top.
#pragma once

#include <string>
#include <vector>

#include "../hostsim/mesh.h"

namespace orbhost {

struct DrawCall {
    enum class Kind { MoveTo, LineTo, Circle };
    Kind kind = Kind::MoveTo;
    double x = 0, y = 0; // the tool draws U along X and V along Y
    double radius = 0;   // circles: around the current position, a screen size
    int flag = 0;
};

struct UVPicture {
    const hostsim::Mesh *mesh = nullptr;   // the layout drawn in full
    const hostsim::Mesh *before = nullptr; // drawn beneath in grey when given
    std::string map;                       // the map drawn; empty: the mesh's current map
    std::vector<DrawCall> tool;
    std::string title;
};

// The SVG document; the same input gives the same bytes on every platform.
std::string DrawUVSvg(const UVPicture &picture);

} // namespace orbhost
