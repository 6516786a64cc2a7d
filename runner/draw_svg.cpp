#include "draw_svg.h"

#include <algorithm>
#include <cmath>

#include "../hostsim/json.h"
#include "draw_layout.h"

namespace orbhost {
namespace {

using hostsim::UV;

// A tool's circle marks a position on the screen: its radius is drawn at this many pixels per
// unit, whatever the zoom of the picture.
constexpr double kCirclePixels = 16;
// The longer side of the area the layout is drawn in, and what lies around it.
constexpr double kPlot = 640, kLeft = 48, kRight = 20, kTop = 36, kMinWidth = 560;
constexpr double kFont = 11, kTitleFont = 13, kLegendRow = 18;
// A label's box, per character and above its baseline (sans-serif digits at 11 pixels).
constexpr double kCharWidth = 0.64 * kFont, kAscent = 0.75 * kFont;

// The styles; the unit square and the layout before must never look alike.
constexpr const char *kOutline = "#1f5fbf", *kAxis = "#404040";
constexpr const char *kSelectedPolygon = "#7a1f9f", *kSelectedPoint = "#d01010", *kPerPolygon = "#e07000";
constexpr const char *kTool = "#109040", *kIndex = "#606060";
constexpr const char *kSquareStyle = "fill=\"none\" stroke=\"#303030\" stroke-width=\"1.2\" stroke-dasharray=\"1.5 2.5\"";
constexpr const char *kBeforeStyle = "fill=\"none\" stroke=\"#a8a8a8\" stroke-width=\"1.5\" stroke-dasharray=\"5 3\"";
constexpr const char *kOutlineStyle = "fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1.2\" stroke-linejoin=\"round\"";
// Outlines of a large picture are thin, so that a dense layout stays a mesh and not a patch.
constexpr const char *kThinOutlineStyle =
    "fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"0.4\" stroke-linejoin=\"round\"";
constexpr const char *kSelectedStyle = "fill=\"none\" stroke=\"#7a1f9f\" stroke-width=\"2.2\" stroke-linejoin=\"round\"";

// Text as XML takes it: the printable form of bytes that are not UTF-8, control characters
// replaced, and the markup characters escaped.
std::string Escape(const std::string &raw) {
    std::string out;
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

std::string FileName(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const hostsim::UVMap *MapOf(const hostsim::Mesh *mesh, const std::string &name) {
    if (!mesh) return nullptr;
    if (!name.empty()) return mesh->FindMap(name);
    if (mesh->currentMap) return mesh->FindMap(*mesh->currentMap);
    return mesh->maps.empty() ? nullptr : &mesh->maps.front();
}

bool Finite(const UV &value) { return std::isfinite(value.u) && std::isfinite(value.v); }

std::optional<UV> CornerValue(const hostsim::UVMap &map, uint32_t polygon, uint32_t point) {
    auto it = map.corners.find({polygon, point});
    if (it != map.corners.end()) return it->second;
    return map.points.Get(point);
}

// The values of a polygon's corners; false when one has none or one that is not finite.
bool CornerValues(const hostsim::Mesh &mesh, const hostsim::UVMap &map, uint32_t f, std::vector<UV> &out) {
    out.clear();
    for (uint32_t p : mesh.polygons[f]) {
        std::optional<UV> value = CornerValue(map, f, p);
        if (!value || !Finite(*value)) return false;
        out.push_back(*value);
    }
    return !out.empty();
}

struct Frame {
    double minU = 0, minV = 0, maxU = 1, maxV = 1, scale = 1;
    void Include(double u, double v) {
        if (!std::isfinite(u) || !std::isfinite(v)) return;
        minU = std::min(minU, u), maxU = std::max(maxU, u);
        minV = std::min(minV, v), maxV = std::max(maxV, v);
    }
    void Fit() {
        const double pad = 0.05 * std::max(maxU - minU, maxV - minV);
        minU -= pad, maxU += pad, minV -= pad, maxV += pad;
        scale = kPlot / std::max(maxU - minU, maxV - minV);
    }
    double X(double u) const { return kLeft + (u - minU) * scale; }
    double Y(double v) const { return kTop + (maxV - v) * scale; }
    TenthsPoint At(double u, double v) const { return {ToTenths(X(u)), ToTenths(Y(v))}; }
    double Right() const { return X(maxU); }
    double Bottom() const { return Y(minV); }
};

// One layout as drawn: its polygons, and the values marked (shared ones by point, per-polygon
// ones by corner).
struct Layout {
    const hostsim::Mesh *mesh = nullptr;
    const hostsim::UVMap *map = nullptr;
    std::vector<uint32_t> dots; // points whose shared value is marked
    std::vector<UV> squares;    // per-polygon values
};

// The polygons drawn: the ones asked for, each once, or every one.
std::vector<uint32_t> DrawnPolygons(const UVPicture &picture) {
    const size_t count = picture.mesh ? picture.mesh->polygons.size() : 0;
    std::vector<uint32_t> drawn;
    if (!picture.only) {
        for (size_t f = 0; f < count; ++f) drawn.push_back(uint32_t(f));
        return drawn;
    }
    std::vector<bool> seen(count, false);
    for (uint32_t f : *picture.only)
        if (f < count && !seen[f]) seen[f] = true, drawn.push_back(f);
    return drawn;
}

// The values of `layout` marked: every one of the map when every polygon is drawn, else those
// of the drawn polygons' corners.
void MarkValues(Layout &layout, const std::vector<uint32_t> &polygons, bool everything) {
    if (!layout.mesh || !layout.map) return;
    const hostsim::Mesh &mesh = *layout.mesh;
    std::vector<bool> drawn(mesh.polygons.size(), everything), point(mesh.points.size(), everything);
    if (!everything)
        for (uint32_t f : polygons)
            if (f < mesh.polygons.size()) {
                drawn[f] = true;
                for (uint32_t p : mesh.polygons[f])
                    if (p < point.size()) point[p] = true;
            }
    layout.map->points.ForEach([&](uint32_t p, const UV &value) {
        if ((everything || (p < point.size() && point[p])) && Finite(value)) layout.dots.push_back(p);
    });
    for (const auto &[key, value] : layout.map->corners)
        if ((everything || (key.first < drawn.size() && drawn[key.first])) && Finite(value))
            layout.squares.push_back(value);
}

void IncludeLayout(Frame &frame, const Layout &layout) {
    for (uint32_t p : layout.dots)
        if (const UV *value = layout.map->points.Find(p)) frame.Include(value->u, value->v);
    for (const UV &value : layout.squares) frame.Include(value.u, value.v);
}

// One outline path of the polygons of `layout` (and their fill, when asked for).
std::string Outlines(const Frame &frame, const Layout &layout, const std::vector<uint32_t> &polygons,
                     const std::string &attributes, PathData *fill = nullptr) {
    if (!layout.mesh || !layout.map) return "";
    OutlineSet outlines;
    std::vector<UV> values;
    std::vector<TenthsPoint> corners;
    for (uint32_t f : polygons) {
        if (f >= layout.mesh->polygons.size() || !CornerValues(*layout.mesh, *layout.map, f, values)) continue;
        corners.clear();
        for (const UV &value : values) corners.push_back(frame.At(value.u, value.v));
        outlines.AddPolygon(corners);
        if (fill && corners.size() > 2) {
            fill->MoveTo(corners[0]);
            for (size_t i = 1; i < corners.size(); ++i) fill->LineTo(corners[i]);
            fill->Close();
        }
    }
    const std::string path = outlines.Path();
    return path.empty() ? "" : "<path " + attributes + " d=\"" + path + "\"/>\n";
}

// One entry of the legend: what its swatch shows and what it says.
enum class Swatch { None, Square, Outline, Before, Selected, Dot, PerPolygon, Point, Order, Index, Line, Mark };
struct Entry {
    Swatch swatch;
    std::string text;
};

std::string SwatchSvg(Swatch swatch, double x, double y) {
    const std::string box = "<rect x=\"" + PixelText(x + 5) + "\" y=\"" + PixelText(y - 6) +
                            "\" width=\"12\" height=\"12\" ";
    const std::string cx = PixelText(x + 11), cy = PixelText(y);
    switch (swatch) {
    case Swatch::None: return "";
    case Swatch::Square: return box + kSquareStyle + "/>";
    case Swatch::Outline:
        return box + "fill=\"" + kOutline + "\" fill-opacity=\"0.08\" stroke=\"" + kOutline + "\" stroke-width=\"1.2\"/>";
    case Swatch::Before: return box + kBeforeStyle + "/>";
    case Swatch::Selected: return box + kSelectedStyle + "/>";
    case Swatch::Dot: return "<circle cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"2.5\" fill=\"" + kOutline + "\"/>";
    case Swatch::PerPolygon:
        return "<rect x=\"" + PixelText(x + 8) + "\" y=\"" + PixelText(y - 3) + "\" width=\"6\" height=\"6\" fill=\"" +
               kPerPolygon + "\"/>";
    case Swatch::Point:
        return "<circle cx=\"" + PixelText(x + 7) + "\" cy=\"" + cy + "\" r=\"5\" fill=\"none\" stroke=\"" +
               kSelectedPoint + "\"/><text x=\"" + PixelText(x + 13) + "\" y=\"" + PixelText(y - 1) + "\" fill=\"" +
               kSelectedPoint + "\">1</text>";
    case Swatch::Order:
        return "<text x=\"" + cx + "\" y=\"" + PixelText(y + 4) + "\" text-anchor=\"middle\" fill=\"" +
               kSelectedPolygon + "\" font-style=\"italic\">1</text>";
    case Swatch::Index:
        return "<text x=\"" + cx + "\" y=\"" + PixelText(y + 4) + "\" text-anchor=\"middle\" fill=\"" + kIndex +
               "\">7</text>";
    case Swatch::Line:
        return "<path d=\"M" + PixelText(x + 2) + " " + cy + "h18\" stroke=\"" + kTool + "\" stroke-width=\"1.5\"/>";
    case Swatch::Mark:
        return "<circle cx=\"" + cx + "\" cy=\"" + cy + "\" r=\"5\" fill=\"none\" stroke=\"" + kTool +
               "\" stroke-width=\"1.5\"/>";
    }
    return "";
}

// The legend's entries in rows that fit the width; returns the rows' SVG from `top` down.
std::string Legend(const std::vector<Entry> &entries, double width, double top, size_t &rows) {
    std::string svg = "<g id=\"legend\" fill=\"#202020\">\n";
    double x = kLeft;
    rows = entries.empty() ? 0 : 1;
    for (const Entry &entry : entries) {
        const double swatch = entry.swatch == Swatch::None ? 0 : 26;
        const double advance = swatch + double(entry.text.size()) * 0.6 * kFont + 18;
        if (x > kLeft && x + advance > width - kRight) x = kLeft, ++rows;
        const double y = top + double(rows - 1) * kLegendRow + kLegendRow / 2;
        svg += SwatchSvg(entry.swatch, x, y);
        svg += "<text x=\"" + PixelText(x + swatch) + "\" y=\"" + PixelText(y + 4) + "\"" +
               (entry.swatch == Swatch::None ? " fill=\"#606060\"" : "") + ">" + Escape(entry.text) + "</text>\n";
        x += advance;
    }
    return svg + "</g>\n";
}

// The axes along the left and bottom of the drawing area, ticked at 0, 0.5 and 1.
std::string Axes(const Frame &frame) {
    const double left = frame.X(frame.minU), bottom = frame.Bottom(), top = frame.Y(frame.maxV);
    PathData lines;
    lines.MoveTo({ToTenths(left), ToTenths(top)});
    lines.LineTo({ToTenths(left), ToTenths(bottom)});
    lines.LineTo({ToTenths(frame.Right()), ToTenths(bottom)});
    std::string labels;
    for (const char *tick : {"0", "0.5", "1"}) {
        const double t = std::stod(tick), x = frame.X(t), y = frame.Y(t);
        lines.MoveTo({ToTenths(x), ToTenths(bottom)});
        lines.LineTo({ToTenths(x), ToTenths(bottom + 5)});
        lines.MoveTo({ToTenths(left - 5), ToTenths(y)});
        lines.LineTo({ToTenths(left), ToTenths(y)});
        labels += "<text x=\"" + PixelText(x) + "\" y=\"" + PixelText(bottom + 17) + "\" text-anchor=\"middle\">" +
                  tick + "</text>";
        labels += "<text x=\"" + PixelText(left - 8) + "\" y=\"" + PixelText(y + 4) + "\" text-anchor=\"end\">" +
                  tick + "</text>\n";
    }
    labels += "<text x=\"" + PixelText(frame.Right()) + "\" y=\"" + PixelText(bottom + 17) +
              "\" text-anchor=\"end\" font-weight=\"bold\">U</text>";
    labels += "<text x=\"" + PixelText(left - 8) + "\" y=\"" + PixelText(top + 8) +
              "\" text-anchor=\"end\" font-weight=\"bold\">V</text>\n";
    return "<g id=\"axes\" fill=\"" + std::string(kAxis) + "\">\n<path d=\"" + lines.Text() + "\" stroke=\"" + kAxis +
           "\" fill=\"none\"/>\n" + labels + "</g>\n";
}

// A label as text, when the grid has room for it; counts the ones left out.
struct Labeller {
    LabelGrid grid;
    size_t placed = 0, left = 0;
    std::string Put(double x, double y, const std::string &text, bool centred) {
        const double width = double(text.size()) * kCharWidth, x0 = centred ? x - width / 2 : x;
        if (!grid.Place(x0, y - kAscent, x0 + width, y)) {
            ++left;
            return "";
        }
        ++placed;
        return "<text x=\"" + PixelText(x) + "\" y=\"" + PixelText(y) + "\">" + text + "</text>\n";
    }
};

std::optional<UV> Centre(const Layout &layout, uint32_t f, std::vector<UV> &values) {
    if (f >= layout.mesh->polygons.size() || !CornerValues(*layout.mesh, *layout.map, f, values)) return std::nullopt;
    double u = 0, v = 0;
    for (const UV &value : values) u += value.u, v += value.v;
    return UV{float(u / double(values.size())), float(v / double(values.size()))};
}

} // namespace

std::string DrawUVSvg(const UVPicture &picture) {
    Layout after{picture.mesh, MapOf(picture.mesh, picture.map), {}, {}};
    Layout before{picture.before, MapOf(picture.before, after.map ? after.map->name : picture.map), {}, {}};
    const std::vector<uint32_t> polygons = DrawnPolygons(picture);
    MarkValues(after, polygons, !picture.only);
    MarkValues(before, polygons, !picture.only);
    const bool large =
        polygons.size() > kLargePicture || after.dots.size() + after.squares.size() > kLargePicture;
    const Labels labels = picture.labels == Labels::Auto ? (large ? Labels::None : Labels::Selection) : picture.labels;

    // Selected points with a value; their circles are left out when there are very many.
    std::vector<std::pair<uint32_t, UV>> selectedPoints;
    if (after.map && picture.mesh)
        for (size_t k = 0; k < picture.mesh->selectedPoints.size(); ++k)
            if (const UV *value = after.map->points.Find(picture.mesh->selectedPoints[k]); value && Finite(*value))
                selectedPoints.push_back({uint32_t(k + 1), *value});

    Frame frame;
    IncludeLayout(frame, after);
    if (before.map) IncludeLayout(frame, before);
    for (const auto &[order, value] : selectedPoints) frame.Include(value.u, value.v);
    for (const DrawCall &call : picture.tool)
        if (call.kind != DrawCall::Kind::Circle) frame.Include(call.x, call.y);
    frame.Fit();
    const double width = std::max(kMinWidth, frame.Right() + kRight);
    LabelGrid grid(width, frame.Bottom() + kTop, kFont);
    Labeller labeller{grid};
    std::vector<Entry> legend = {{Swatch::Square, "unit square"}};
    std::string body;

    if (before.map) {
        const std::string drawn = Outlines(frame, before, polygons, "id=\"before\" " + std::string(kBeforeStyle));
        if (!drawn.empty()) legend.push_back({Swatch::Before, "before"});
        body += drawn;
    }
    std::vector<UV> values;
    if (after.map) {
        PathData fill;
        const std::string drawn =
            Outlines(frame, after, polygons, "id=\"polygons\" " + std::string(large ? kThinOutlineStyle : kOutlineStyle),
                     large ? nullptr : &fill);
        if (!fill.Empty())
            body += "<path id=\"fill\" fill=\"" + std::string(kOutline) + "\" fill-opacity=\"0.08\" d=\"" + fill.Text() +
                    "\"/>\n";
        body += drawn;
        if (!drawn.empty()) legend.push_back({Swatch::Outline, before.map ? "after" : "outline"});

        // Selected polygons among the drawn ones: outlined when only some are, numbered in order.
        std::vector<bool> isDrawn(picture.mesh->polygons.size(), false);
        for (uint32_t f : polygons) isDrawn[f] = true;
        std::vector<uint32_t> selected, order; // the drawn ones, and their places in the selection
        for (size_t k = 0; k < picture.mesh->selectedPolygons.size(); ++k)
            if (const uint32_t f = picture.mesh->selectedPolygons[k]; f < isDrawn.size() && isDrawn[f])
                selected.push_back(f), order.push_back(uint32_t(k + 1));
        if (!selected.empty() && selected.size() < polygons.size()) {
            const std::string outline =
                Outlines(frame, after, selected, "id=\"selected-outlines\" " + std::string(kSelectedStyle));
            if (!outline.empty()) legend.push_back({Swatch::Selected, "selected polygon"});
            body += outline;
        }
        if (!large) {
            PathData dots, squares;
            for (uint32_t p : after.dots) {
                const UV *value = after.map->points.Find(p);
                dots.MoveTo(frame.At(value->u, value->v));
                dots.Dot();
            }
            for (const UV &value : after.squares) {
                const TenthsPoint at = frame.At(value.u, value.v);
                squares.MoveTo({at.first - 30, at.second - 30});
                squares.LineTo({at.first + 30, at.second - 30});
                squares.LineTo({at.first + 30, at.second + 30});
                squares.LineTo({at.first - 30, at.second + 30});
                squares.Close();
            }
            if (!dots.Empty()) {
                body += "<path id=\"shared\" fill=\"none\" stroke=\"" + std::string(kOutline) +
                        "\" stroke-width=\"5\" stroke-linecap=\"round\" d=\"" + dots.Text() + "\"/>\n";
                legend.push_back({Swatch::Dot, "shared value"});
            }
            if (!squares.Empty()) {
                body += "<path id=\"per-polygon\" fill=\"" + std::string(kPerPolygon) + "\" d=\"" + squares.Text() +
                        "\"/>\n";
                legend.push_back({Swatch::PerPolygon, "per-polygon value"});
            }
        } else if (!after.dots.empty() || !after.squares.empty()) {
            legend.push_back({Swatch::None, "values not marked (more than " + std::to_string(kLargePicture) + ")"});
        }

        if (selectedPoints.size() <= kLargePicture && !selectedPoints.empty()) {
            std::string arcs;
            for (const auto &[order, value] : selectedPoints) {
                const TenthsPoint at = frame.At(value.u, value.v);
                arcs += "M" + TenthsText(at.first - 50) + " " + TenthsText(at.second) + "a5 5 0 1 0 10 0a5 5 0 1 0-10 0";
            }
            body += "<path id=\"selected-points\" fill=\"none\" stroke=\"" + std::string(kSelectedPoint) + "\" d=\"" +
                    arcs + "\"/>\n";
        }
        // Labels, the selection first: where they would overlap, the earlier one stays.
        if (labels != Labels::None) {
            std::string orderText, pointText, indexText, polygonIndexText;
            for (size_t k = 0; k < selected.size(); ++k)
                if (auto centre = Centre(after, selected[k], values))
                    orderText +=
                        labeller.Put(frame.X(centre->u), frame.Y(centre->v) + 4, std::to_string(order[k]), true);
            for (const auto &[order, value] : selectedPoints)
                pointText += labeller.Put(frame.X(value.u) + 6, frame.Y(value.v) - 6, std::to_string(order), false);
            if (labels == Labels::All) {
                std::vector<bool> isSelected(picture.mesh->polygons.size(), false);
                for (uint32_t f : selected) isSelected[f] = true;
                for (uint32_t f : polygons)
                    if (!isSelected[f])
                        if (auto centre = Centre(after, f, values))
                            polygonIndexText +=
                                labeller.Put(frame.X(centre->u), frame.Y(centre->v) + 4, std::to_string(f), true);
                std::vector<bool> numbered(picture.mesh->points.size(), false);
                for (uint32_t p : picture.mesh->selectedPoints)
                    if (p < numbered.size()) numbered[p] = true;
                for (uint32_t p : after.dots) {
                    if (p < numbered.size() && numbered[p]) continue; // it has its number in the selection
                    const UV *value = after.map->points.Find(p);
                    indexText += labeller.Put(frame.X(value->u) + 4, frame.Y(value->v) - 4, std::to_string(p), false);
                }
            }
            if (!orderText.empty())
                body += "<g id=\"selected-polygons\" fill=\"" + std::string(kSelectedPolygon) +
                        "\" font-style=\"italic\" text-anchor=\"middle\">\n" + orderText + "</g>\n";
            if (!pointText.empty())
                body += "<g id=\"selected-point-numbers\" fill=\"" + std::string(kSelectedPoint) + "\">\n" + pointText +
                        "</g>\n";
            if (!polygonIndexText.empty())
                body += "<g id=\"polygon-indices\" fill=\"" + std::string(kIndex) +
                        "\" font-style=\"italic\" text-anchor=\"middle\">\n" + polygonIndexText + "</g>\n";
            if (!indexText.empty())
                body += "<g id=\"point-indices\" fill=\"" + std::string(kIndex) + "\">\n" + indexText + "</g>\n";
        }
        if (!selectedPoints.empty())
            legend.push_back({Swatch::Point, labels == Labels::None ? "selected point" : "selected point, in order"});
        if (!selected.empty() && labels != Labels::None) legend.push_back({Swatch::Order, "selected polygon's number"});
        if (labels == Labels::All) legend.push_back({Swatch::Index, "index of a point (upright), polygon (italic)"});
        if (labeller.left)
            legend.push_back({Swatch::None, std::to_string(labeller.left) + " labels left out where they overlap"});
    }

    if (!picture.tool.empty()) {
        std::string circles;
        PathData path;
        double x = 0, y = 0;
        bool line = false;
        for (const DrawCall &call : picture.tool) {
            if (call.kind == DrawCall::Kind::Circle) {
                circles += "<circle cx=\"" + PixelText(frame.X(x)) + "\" cy=\"" + PixelText(frame.Y(y)) + "\" r=\"" +
                           PixelText(call.radius * kCirclePixels) + "\"/>\n";
                continue;
            }
            if (call.kind == DrawCall::Kind::MoveTo)
                path.MoveTo(frame.At(call.x, call.y));
            else
                path.LineTo(frame.At(call.x, call.y)), line = true;
            x = call.x, y = call.y;
        }
        body += "<g id=\"tool\" fill=\"none\" stroke=\"" + std::string(kTool) + "\" stroke-width=\"1.5\">\n";
        if (!path.Empty()) body += "<path d=\"" + path.Text() + "\"/>\n";
        body += circles + "</g>\n";
        if (line) legend.push_back({Swatch::Line, "tool's line"});
        if (!circles.empty()) legend.push_back({Swatch::Mark, "tool's mark"});
    }

    size_t rows = 0;
    const double legendTop = frame.Bottom() + 28;
    const std::string legendSvg = Legend(legend, width, legendTop, rows);
    const double height = legendTop + double(rows) * kLegendRow + 8;
    std::string title = Escape(FileName(picture.file));
    title += (title.empty() ? "" : " \xE2\x80\x94 ") + std::string(after.map ? "map \"" + Escape(after.map->name) + "\""
                                                                               : "no texture map");
    if (!picture.note.empty()) title += " \xE2\x80\x94 " + Escape(picture.note);

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + PixelText(width) + "\" height=\"" +
                      PixelText(height) + "\" viewBox=\"0 0 " + PixelText(width) + " " + PixelText(height) +
                      "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<text id=\"title\" x=\"" + PixelText(kLeft) + "\" y=\"20\" font-size=\"" + PixelText(kTitleFont) + "\">" +
           title + "</text>\n";
    svg += Axes(frame);
    svg += "<rect id=\"unit-square\" x=\"" + PixelText(frame.X(0)) + "\" y=\"" + PixelText(frame.Y(1)) +
           "\" width=\"" + PixelText(frame.scale) + "\" height=\"" + PixelText(frame.scale) + "\" " + kSquareStyle +
           "/>\n";
    svg.reserve(svg.size() + body.size() + legendSvg.size() + 8);
    return svg + body + legendSvg + "</svg>\n";
}

} // namespace orbhost
