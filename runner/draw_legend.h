// The styles of a UV picture, and the parts of it around the layout: the legend of what it shows
// and the U and V axes. Positions are pixels of the picture.
#pragma once

#include <string>
#include <vector>

namespace orbhost {

// Colours, and the strokes the legend repeats; the unit square and the layout before must
// never look alike (colour and dash differ).
inline constexpr const char *kOutlineColour = "#1f5fbf", *kSelectedPolygonColour = "#7a1f9f",
                            *kSelectedPointColour = "#d01010", *kPerPolygonColour = "#e07000", *kToolColour = "#109040",
                            *kIndexColour = "#606060", *kAxisColour = "#404040", *kMovedColour = "#e0107a";
inline constexpr const char *kSquareStyle =
    "fill=\"none\" stroke=\"#303030\" stroke-width=\"1.2\" stroke-dasharray=\"1.5 2.5\"";
inline constexpr const char *kBeforeStyle =
    "fill=\"none\" stroke=\"#a8a8a8\" stroke-width=\"1.5\" stroke-dasharray=\"5 3\"";
inline constexpr const char *kOutlineStyle =
    "fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1.2\" stroke-linejoin=\"round\"";
// Outlines of a large picture are thin, so that a dense layout stays a mesh and not a patch.
inline constexpr const char *kThinOutlineStyle =
    "fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"0.4\" stroke-linejoin=\"round\"";
inline constexpr const char *kSelectedStyle =
    "fill=\"none\" stroke=\"#7a1f9f\" stroke-width=\"2.2\" stroke-linejoin=\"round\"";
// The label font, and the picture's margin left of the layout (the V axis's labels).
inline constexpr double kFontPixels = 11, kLeftMargin = 48, kRightMargin = 20;

// Text as XML takes it: the printable form of bytes that are not UTF-8, control characters
// replaced by U+FFFD, and the markup characters escaped.
std::string XmlText(const std::string &raw);

// One entry of the legend: what its swatch shows (None: a note, in grey) and what it says.
enum class Swatch { None, Square, Outline, Before, Selected, Dot, PerPolygon, Point, Order, Index, Line, Mark, Moved };
struct LegendEntry {
    Swatch swatch;
    std::string text;
};

// The entries in rows from `top` down, each row as wide as the picture's `width` allows;
// `rows` is set to the number of rows.
std::string LegendSvg(const std::vector<LegendEntry> &entries, double width, double top, size_t &rows);

// The axes along the left (x = left, from top to bottom) and the bottom (y = bottom, from left
// to right) of the layout, ticked and labelled at the pixel positions of 0, 0.5 and 1.
struct AxesPlace {
    double left, right, top, bottom;
    double u[3], v[3]; // x of U = 0, 0.5, 1; y of V = 0, 0.5, 1
};
std::string AxesSvg(const AxesPlace &place);

} // namespace orbhost
