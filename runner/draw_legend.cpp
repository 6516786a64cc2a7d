/*
 * Builds the SVG groups for the legend and the axes as strings. LegendSvg flows entries into rows
 * by estimated text width, drawing each swatch from the style constants the header shares, and
 * AxesSvg traces axes and ticks through PathData. Both place their labels with the same text
 * helper, which escapes nothing, so text from outside goes through XmlText first.
 */
#include "draw_legend.h"

#include "../hostsim/json.h"
#include "draw_layout.h"

namespace orbhost {
namespace {

constexpr double kLegendRow = 18, kSwatchWidth = 26, kEntryGap = 18;
// Legend text is measured, not rendered: an average sans-serif letter, a little wide.
constexpr double kLetterWidth = 0.6 * kFontPixels;

// `attributes` goes straight after the y value, so it must be empty or begin with a space. Both it
// and `text` must already be valid XML.
std::string Text(double x, double y, const std::string &attributes, const std::string &text) {
    return "<text x=\"" + PixelText(x) + "\" y=\"" + PixelText(y) + "\"" + attributes + ">" + text + "</text>";
}

// `x` is the left edge of the swatch's space and `y` the middle of its row. Most shapes centre on
// x + 11, leaving room before the entry's text at kSwatchWidth.
std::string SwatchSvg(Swatch swatch, double x, double y) {
    const std::string box = "<rect x=\"" + PixelText(x + 5) + "\" y=\"" + PixelText(y - 6) +
                            "\" width=\"12\" height=\"12\" ";
    const std::string cx = PixelText(x + 11), cy = PixelText(y);
    switch (swatch) {
    case Swatch::None:
        return "";
    case Swatch::Square:
        return box + kSquareStyle + "/>";
    case Swatch::Outline:
        return box + "fill=\"" + kOutlineColour + "\" fill-opacity=\"0.08\" stroke=\"" + kOutlineColour +
               "\" stroke-width=\"1.2\"/>";
    case Swatch::Before:
        return box + kBeforeStyle + "/>";
    case Swatch::Selected:
        return box + kSelectedStyle + "/>";
    case Swatch::Dot:
        return "<circle cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"2.5\" fill=\"" + kOutlineColour + "\"/>";
    case Swatch::PerPolygon:
        return "<rect x=\"" + PixelText(x + 8) + "\" y=\"" + PixelText(y - 3) + "\" width=\"6\" height=\"6\" fill=\"" +
               kPerPolygonColour + "\"/>";
    case Swatch::Point:
        return "<circle cx=\"" + PixelText(x + 7) + "\" cy=\"" + cy + "\" r=\"5\" fill=\"none\" stroke=\"" +
               kSelectedPointColour + "\"/>" +
               Text(x + 13, y - 1, " fill=\"" + std::string(kSelectedPointColour) + "\"", "1");
    case Swatch::Order:
        return Text(
            x + 11, y + 4,
            " text-anchor=\"middle\" font-style=\"italic\" fill=\"" + std::string(kSelectedPolygonColour) + "\"", "1");
    case Swatch::Index:
        return Text(x + 11, y + 4, " text-anchor=\"middle\" fill=\"" + std::string(kIndexColour) + "\"", "7");
    case Swatch::Line:
        return "<path d=\"M" + PixelText(x + 2) + " " + cy + "h18\" stroke=\"" + kToolColour +
               "\" stroke-width=\"1.5\"/>";
    case Swatch::Mark:
        return "<circle cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"5\" fill=\"none\" stroke=\"" + kToolColour +
               "\" stroke-width=\"1.5\"/>";
    case Swatch::Moved:
        // The line climbs 16 right and 8 up from (x + 2, y + 4), ending at (x + 18, y - 4), where
        // the circle is centred.
        return "<path d=\"M" + PixelText(x + 2) + " " + PixelText(y + 4) + "l16-8\" stroke=\"" + kMovedColour +
               "\" stroke-width=\"0.8\" stroke-linecap=\"round\"/><circle cx=\"" + PixelText(x + 18) + "\" cy=\"" +
               PixelText(y - 4) + "\" r=\"3\" fill=\"" + kMovedColour + "\"/>";
    }
    return "";
}

} // namespace

std::string XmlText(const std::string &raw) {
    std::string out;
    // Tabs and line breaks count as control characters here and are replaced too. The unsigned
    // cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and pass for
    // control characters.
    for (char c : hostsim::PrintableText(raw)) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            out += "\xEF\xBF\xBD";
        else
            out += c;
    }
    return out;
}

// No entries give 0 rows and an empty group. The caller learns the legend's height only through
// `rows`, since wrapping is decided here.
std::string LegendSvg(const std::vector<LegendEntry> &entries, double width, double top, size_t &rows) {
    std::string svg = "<g id=\"legend\" fill=\"#202020\">\n";
    double x = kLeftMargin;
    rows = entries.empty() ? 0 : 1;
    for (const LegendEntry &entry : entries) {
        const double swatch = entry.swatch == Swatch::None ? 0 : kSwatchWidth;
        // Measures the raw text, so an escaped "&" counts as one letter; a non-ASCII character
        // counts once per byte and takes more room than it needs.
        const double advance = swatch + double(entry.text.size()) * kLetterWidth + kEntryGap;
        // An entry wraps only when something already stands in its row, so one wider than the
        // picture gets a row to itself instead of an empty row before it. At width 640, entries of
        // 20 letters with a swatch advance 176 pixels: three end at 576, and the fourth would pass
        // 620 and wraps.
        if (x > kLeftMargin && x + advance > width - kRightMargin) x = kLeftMargin, ++rows;
        // The middle of the row: with `top` at 0, rows are centred on 9, 27 and so on. The text's
        // baseline sits 4 pixels lower so that it looks centred.
        const double y = top + double(rows - 1) * kLegendRow + kLegendRow / 2;
        svg += SwatchSvg(entry.swatch, x, y);
        svg += Text(x + swatch, y + 4, entry.swatch == Swatch::None ? " fill=\"#606060\"" : "", XmlText(entry.text));
        svg += "\n";
        x += advance;
    }
    return svg + "</g>\n";
}

std::string AxesSvg(const AxesPlace &place) {
    PathData lines;
    // One stroke draws both axes, down the V axis to the corner and then right along the U axis.
    lines.MoveTo({ToTenths(place.left), ToTenths(place.top)});
    lines.LineTo({ToTenths(place.left), ToTenths(place.bottom)});
    lines.LineTo({ToTenths(place.right), ToTenths(place.bottom)});
    std::string labels;
    const char *ticks[] = {"0", "0.5", "1"};
    // Index i ties each label to its positions, so u and v must be filled in the order 0, 0.5, 1.
    for (int i = 0; i < 3; ++i) {
        lines.MoveTo({ToTenths(place.u[i]), ToTenths(place.bottom)});
        lines.LineTo({ToTenths(place.u[i]), ToTenths(place.bottom + 5)});
        lines.MoveTo({ToTenths(place.left - 5), ToTenths(place.v[i])});
        lines.LineTo({ToTenths(place.left), ToTenths(place.v[i])});
        labels += Text(place.u[i], place.bottom + 17, " text-anchor=\"middle\"", ticks[i]);
        labels += Text(place.left - 8, place.v[i] + 4, " text-anchor=\"end\"", ticks[i]) + "\n";
    }
    labels += Text(place.right, place.bottom + 17, " text-anchor=\"end\" font-weight=\"bold\"", "U");
    labels += Text(place.left - 8, place.top + 8, " text-anchor=\"end\" font-weight=\"bold\"", "V") + "\n";
    // The group's fill colours the labels; the path needs its own fill of none, or the corner
    // between the axes would be painted as a triangle.
    return "<g id=\"axes\" fill=\"" + std::string(kAxisColour) + "\">\n<path d=\"" + lines.Text() + "\" stroke=\"" +
           kAxisColour + "\" fill=\"none\"/>\n" + labels + "</g>\n";
}

} // namespace orbhost
