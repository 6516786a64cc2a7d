// Pictures of a UV layout as SVG: a title naming the file and the map, U and V axes with ticks
// at 0, 0.5 and 1, the unit square (dark, dotted), the polygons' outlines in UV space (U to the
// right, V up), shared values as dots and per-polygon values as squares apart from them, the
// selected points and polygons (numbered in selection order), optionally the layout before an
// edit beneath (light grey, dashed), what a tool drew (its lines and circles) on top, and a
// legend of what this picture shows.
//
// Sizes: every outline style is one <path> whose shared edges are drawn once, positions are
// written in tenths of a pixel, and a large picture (more than kLargePicture polygons or values
// drawn) leaves out the fill and the value marks, so that the file grows by about a dozen bytes
// per polygon.
#pragma once

#include <optional>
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

// Which elements are numbered: none; the selected points and polygons, in selection order; or
// also every other drawn point and polygon by its index. Auto: Selection for a picture that is
// not large, None for a large one. Labels that would overlap earlier ones are left out.
enum class Labels { Auto, None, Selection, All };

// More polygons or values than this make a picture large.
constexpr size_t kLargePicture = 5000;

struct UVPicture {
    const hostsim::Mesh *mesh = nullptr;   // the layout drawn
    const hostsim::Mesh *before = nullptr; // drawn beneath when given: the same mesh before an edit
    std::string map;                       // the map drawn; empty: the mesh's current map
    std::vector<DrawCall> tool;
    std::string file; // the title names it (without its folders), then the map
    std::string note; // after them in the title, when given (e.g. the command that ran)
    Labels labels = Labels::Auto;
    // The polygons drawn (indices past the mesh's are passed over); none: every polygon, and
    // every value of the map.
    std::optional<std::vector<uint32_t>> only;
    // The picture's longer side in pixels (the drawing scaled to it); none: as drawn, about 640
    // pixels for the layout. ParsePictureSize (draw_request.h) keeps it within its range.
    std::optional<int> size;
};

// With `before`, the values the edit moved are marked: each drawn value (shared by its point,
// per-polygon by its corner) whose value before differs, drawn at its new place (shared ones in
// the path "moved-shared" as dots, per-polygon ones in "moved-per-polygon" as squares) with a
// line from its old place (the path "moved-lines"), and the legend counts them ("N values
// moved", or "no values moved"). A corner's value before is its own, else its point's. Values
// that had none before are new, not moved. More than kLargePicture moved: counted, not marked.

// The SVG document; the same input gives the same bytes on every platform. The unit square is
// the element <rect id="unit-square" x= y= width= height=>: UV (0, 0) is at its lower left.
std::string DrawUVSvg(const UVPicture &picture);

} // namespace orbhost
