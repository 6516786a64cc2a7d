#include "draw_svg.h"

#include <algorithm>
#include <cmath>

#include "draw_layout.h"
#include "draw_legend.h"

namespace orbhost {
namespace {

using hostsim::UV;

// A tool's circle marks a position on the screen: its radius is drawn at this many pixels per
// unit, whatever the zoom of the picture.
constexpr double kCirclePixels = 16;
// The longer side of the area the layout is drawn in, and the picture's least width.
constexpr double kPlot = 640, kTop = 36, kMinWidth = 560, kTitleFont = 13;
// A label's box, per character and above its baseline (sans-serif digits).
constexpr double kCharWidth = 0.64 * kFontPixels, kAscent = 0.75 * kFontPixels;
// Half a per-polygon value's square and a selected point's circle, in tenths of a pixel.
constexpr Tenths kSquareHalf = 30, kCircleRadius = 50;

// Cuts at either kind of slash, whatever the platform: "models/cube.obj" gives "cube.obj". A path
// ending in a slash gives an empty name, which the title leaves out.
std::string FileName(const std::string &path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name given wins, then the mesh's current map, then its first one. The result points into the
// mesh and may be null, so callers test it before drawing.
const hostsim::UVMap *MapOf(const hostsim::Mesh *mesh, const std::string &name) {
    if (!mesh) return nullptr;
    if (!name.empty()) return mesh->FindMap(name);
    if (mesh->currentMap) return mesh->FindMap(*mesh->currentMap);
    return mesh->maps.empty() ? nullptr : &mesh->maps.front();
}

bool Finite(const UV &value) { return std::isfinite(value.u) && std::isfinite(value.v); }

// A polygon's own value at a corner goes before the value the point shares with the other
// polygons.
std::optional<UV> CornerValue(const hostsim::UVMap &map, uint32_t polygon, uint32_t point) {
    auto it = map.corners.find({polygon, point});
    if (it != map.corners.end()) return it->second;
    return map.points.Get(point);
}

// The values of a polygon's corners; false when one has none or one that is not finite.
bool CornerValues(const hostsim::Mesh &mesh, const hostsim::UVMap &map, uint32_t f, std::vector<UV> &out) {
    // All or nothing: one unusable corner drops the polygon, since an outline through the others
    // would show a false shape. On false, `out` may hold some of the values. The range check
    // matters when polygon numbers of one mesh are looked up in the other.
    out.clear();
    if (f >= mesh.polygons.size()) return false;
    for (uint32_t p : mesh.polygons[f]) {
        std::optional<UV> value = CornerValue(map, f, p);
        if (!value || !Finite(*value)) return false;
        out.push_back(*value);
    }
    return !out.empty();
}

// The values of polygons' corners as CornerValues reads them, polygon after polygon: polygons
// asked for in ascending order (as a whole layout is drawn) walk the map's per-polygon values,
// which lie in (polygon, point) order, with one cursor instead of a search per corner.
class CornerReader {
public:
    CornerReader(const hostsim::Mesh &mesh, const hostsim::UVMap &map)
        : mesh_(mesh), map_(map), begin_(map.corners.begin()), end_(map.corners.end()), at_(begin_) {}

    // False when a corner has no value or one that is not finite. `points` receives, per corner,
    // the point whose shared value it shows, or OutlineSet::kNoPoint for a value of its own.
    bool Read(uint32_t f, std::vector<UV> &out, std::vector<uint32_t> &points) {
        out.clear();
        points.clear();
        if (f >= mesh_.polygons.size()) return false;
        Seek(f);
        auto last = at_;
        while (last != end_ && last->first.first == f) ++last;
        for (uint32_t p : mesh_.polygons[f]) {
            auto own = std::lower_bound(at_, last, p,
                                        [](const auto &entry, uint32_t point) { return entry.first.second < point; });
            if (own != last && own->first.second == p) {
                if (!Finite(own->second)) return false;
                out.push_back(own->second), points.push_back(OutlineSet::kNoPoint);
                continue;
            }
            const UV *shared = map_.points.Find(p);
            if (!shared || !Finite(*shared)) return false;
            out.push_back(*shared), points.push_back(p);
        }
        return !out.empty();
    }

private:
    using Entry = hostsim::CornerValues::const_iterator;
    // The cursor at polygon f's first value (or where it would be).
    void Seek(uint32_t f) {
        auto before = [](const auto &entry, uint32_t polygon) { return entry.first.first < polygon; };
        if (at_ != begin_ && std::prev(at_)->first.first >= f) {
            at_ = std::lower_bound(begin_, end_, f, before);
            return;
        }
        for (int step = 0; step < 8 && at_ != end_ && at_->first.first < f; ++step) ++at_;
        if (at_ != end_ && at_->first.first < f) at_ = std::lower_bound(at_, end_, f, before);
    }

    const hostsim::Mesh &mesh_;
    const hostsim::UVMap &map_;
    Entry begin_, end_, at_;
};

// The bounds start as the unit square, so it stays in view and the span is at least 1, which keeps
// the division in Fit away from zero. Include everything first, then call Fit once: each call adds
// padding.
struct Frame {
    double minU = 0, minV = 0, maxU = 1, maxV = 1, scale = 1;
    void Include(double u, double v) {
        if (!std::isfinite(u) || !std::isfinite(v)) return;
        minU = std::min(minU, u), maxU = std::max(maxU, u);
        minV = std::min(minV, v), maxV = std::max(maxV, v);
    }
    void Fit() {
        // With the unit square alone the padding is 0.05, the span 1.1 and the scale 640 / 1.1,
        // about 581.8 pixels per unit. The area then runs from x = 48 to 688 and from y = 36 to
        // 676.
        const double pad = 0.05 * std::max(maxU - minU, maxV - minV);
        minU -= pad, maxU += pad, minV -= pad, maxV += pad;
        scale = kPlot / std::max(maxU - minU, maxV - minV);
    }
    double X(double u) const { return kLeftMargin + (u - minU) * scale; }
    // V grows upwards and pixels grow downwards, so the highest V lands at the top margin.
    double Y(double v) const { return kTop + (maxV - v) * scale; }
    TenthsPoint At(const UV &value) const { return {ToTenths(X(value.u)), ToTenths(Y(value.v))}; }
    double Right() const { return X(maxU); }
    double Bottom() const { return Y(minV); }
};

// One layout as drawn: its mesh and map, and the values marked (shared ones by point,
// per-polygon ones by corner).
struct Layout {
    const hostsim::Mesh *mesh = nullptr;
    const hostsim::UVMap *map = nullptr;
    std::vector<uint32_t> dots;
    std::vector<UV> squares;
    std::vector<std::pair<uint32_t, uint32_t>> squareCorners; // (polygon, point) of each square
};

// What the picture draws, gathered before any of it is written.
struct Scene {
    Layout after, before;
    std::vector<uint32_t> polygons;        // drawn
    // Two lists in step: `order[k]` is the place of `selected[k]`, counted from 1.
    std::vector<uint32_t> selected, order; // the drawn selected polygons, and their places in the selection
    std::vector<std::pair<uint32_t, UV>> selectedPoints; // place in the selection, value
    bool large = false;
    Labels labels = Labels::None;
    Frame frame;
    // Starts with the unit square because DrawUVSvg draws it in any case; the drawing steps add
    // the rest.
    std::vector<LegendEntry> legend = {{Swatch::Square, "unit square"}};
    std::string body;
};

// The polygons drawn: the ones asked for, each once, or every one.
std::vector<uint32_t> DrawnPolygons(const UVPicture &picture) {
    const size_t count = picture.mesh ? picture.mesh->polygons.size() : 0;
    std::vector<uint32_t> drawn;
    if (!picture.only) {
        for (size_t f = 0; f < count; ++f) drawn.push_back(uint32_t(f));
        return drawn;
    }
    // Repeats and numbers past the mesh's end are dropped, so later code can index the drawn mesh
    // with the result. The order asked for is kept.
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
            layout.squares.push_back(value), layout.squareCorners.push_back(key);
}

void IncludeLayout(Frame &frame, const Layout &layout) {
    // Find yields a value for each dot, since MarkValues took the dots from this same map.
    for (uint32_t p : layout.dots) frame.Include(layout.map->points.Find(p)->u, layout.map->points.Find(p)->v);
    for (const UV &value : layout.squares) frame.Include(value.u, value.v);
}

// The layouts, the selection among what is drawn, and the frame around all of it.
Scene Gather(const UVPicture &picture) {
    Scene scene;
    scene.after = {picture.mesh, MapOf(picture.mesh, picture.map), {}, {}, {}};
    scene.before = {
        picture.before, MapOf(picture.before, scene.after.map ? scene.after.map->name : picture.map), {}, {}, {}};
    scene.polygons = DrawnPolygons(picture);
    MarkValues(scene.after, scene.polygons, !picture.only);
    MarkValues(scene.before, scene.polygons, !picture.only);
    scene.large = scene.polygons.size() > kLargePicture ||
                  scene.after.dots.size() + scene.after.squares.size() > kLargePicture;
    scene.labels = picture.labels != Labels::Auto ? picture.labels : scene.large ? Labels::None : Labels::Selection;
    Frame &frame = scene.frame;
    if (scene.after.map) {
        const hostsim::Mesh &mesh = *picture.mesh;
        std::vector<bool> drawn(mesh.polygons.size(), false);
        for (uint32_t f : scene.polygons) drawn[f] = true;
        for (size_t k = 0; k < mesh.selectedPolygons.size(); ++k)
            if (const uint32_t f = mesh.selectedPolygons[k]; f < drawn.size() && drawn[f])
                scene.selected.push_back(f), scene.order.push_back(uint32_t(k + 1));
        for (size_t k = 0; k < mesh.selectedPoints.size(); ++k)
            if (const UV *value = scene.after.map->points.Find(mesh.selectedPoints[k]); value && Finite(*value)) {
                scene.selectedPoints.push_back({uint32_t(k + 1), *value});
                frame.Include(value->u, value->v);
            }
        IncludeLayout(frame, scene.after);
    }
    if (scene.before.map) IncludeLayout(frame, scene.before);
    for (const DrawCall &call : picture.tool)
        if (call.kind != DrawCall::Kind::Circle) frame.Include(call.x, call.y);
    frame.Fit();
    return scene;
}

// One outline path of the polygons of `layout` (and their fill, when asked for).
std::string Outlines(const Frame &frame, const Layout &layout, const std::vector<uint32_t> &polygons,
                     const std::string &attributes, PathData *fill = nullptr) {
    OutlineSet outlines;
    CornerReader reader(*layout.mesh, *layout.map);
    std::vector<UV> values;
    std::vector<uint32_t> points;
    std::vector<TenthsPoint> corners;
    for (uint32_t f : polygons) {
        if (!reader.Read(f, values, points)) continue;
        corners.clear();
        for (const UV &value : values) corners.push_back(frame.At(value));
        outlines.AddPolygon(corners, points.data());
        if (fill && corners.size() > 2) {
            fill->MoveTo(corners[0]);
            for (size_t i = 1; i < corners.size(); ++i) fill->LineTo(corners[i]);
            fill->Close();
        }
    }
    const std::string path = outlines.Path();
    return path.empty() ? "" : "<path " + attributes + " d=\"" + path + "\"/>\n";
}

// The layout before beneath, the fill, the outlines, and the selected polygons' outlines when
// only some of the drawn polygons are selected.
void DrawOutlines(Scene &scene) {
    if (scene.before.map) {
        const std::string drawn = Outlines(scene.frame, scene.before, scene.polygons,
                                           "id=\"before\" " + std::string(kBeforeStyle));
        if (!drawn.empty()) scene.legend.push_back({Swatch::Before, "before"});
        scene.body += drawn;
    }
    if (!scene.after.map) return;
    // Filled by the same pass that builds the outlines, yet added to the body before them, so that
    // the outlines lie on top. For a large picture it stays empty.
    PathData fill;
    const std::string drawn = Outlines(scene.frame, scene.after, scene.polygons,
                                       "id=\"polygons\" " +
                                           std::string(scene.large ? kThinOutlineStyle : kOutlineStyle),
                                       scene.large ? nullptr : &fill);
    if (!fill.Empty())
        scene.body += "<path id=\"fill\" fill=\"" + std::string(kOutlineColour) + "\" fill-opacity=\"0.08\" d=\"" +
                      fill.Text() + "\"/>\n";
    scene.body += drawn;
    if (!drawn.empty()) scene.legend.push_back({Swatch::Outline, scene.before.map ? "after" : "outline"});
    // With all drawn polygons selected, a second outline would cover the first entirely and tell
    // nothing.
    if (scene.selected.empty() || scene.selected.size() == scene.polygons.size()) return;
    const std::string selected = Outlines(scene.frame, scene.after, scene.selected,
                                          "id=\"selected-outlines\" " + std::string(kSelectedStyle));
    if (!selected.empty()) scene.legend.push_back({Swatch::Selected, "selected polygon"});
    scene.body += selected;
}

// Shared values as dots and per-polygon values as squares, unless the picture is large; the
// selected points' circles, unless there are very many.
void DrawValues(Scene &scene) {
    const Layout &after = scene.after;
    if (scene.large && (!after.dots.empty() || !after.squares.empty()))
        scene.legend.push_back({Swatch::None, "values not marked (more than " + std::to_string(kLargePicture) + ")"});
    if (!scene.large) {
        PathData dots, squares;
        for (uint32_t p : after.dots) {
            dots.MoveTo(scene.frame.At(*after.map->points.Find(p)));
            dots.Dot();
        }
        for (const UV &value : after.squares) {
            const auto [x, y] = scene.frame.At(value);
            squares.MoveTo({x - kSquareHalf, y - kSquareHalf});
            squares.LineTo({x + kSquareHalf, y - kSquareHalf});
            squares.LineTo({x + kSquareHalf, y + kSquareHalf});
            squares.LineTo({x - kSquareHalf, y + kSquareHalf});
            squares.Close();
        }
        if (!dots.Empty()) {
            scene.body += "<path id=\"shared\" fill=\"none\" stroke=\"" + std::string(kOutlineColour) +
                          "\" stroke-width=\"5\" stroke-linecap=\"round\" d=\"" + dots.Text() + "\"/>\n";
            scene.legend.push_back({Swatch::Dot, "shared value"});
        }
        if (!squares.Empty()) {
            scene.body += "<path id=\"per-polygon\" fill=\"" + std::string(kPerPolygonColour) + "\" d=\"" +
                          squares.Text() + "\"/>\n";
            scene.legend.push_back({Swatch::PerPolygon, "per-polygon value"});
        }
    }
    if (scene.selectedPoints.empty() || scene.selectedPoints.size() > kLargePicture) return;
    std::string arcs;
    for (const auto &[order, value] : scene.selectedPoints) {
        const auto [x, y] = scene.frame.At(value);
        arcs += 'M';
        arcs += TenthsText(x - kCircleRadius);
        arcs += ' ';
        arcs += TenthsText(y);
        arcs += "a5 5 0 1 0 10 0a5 5 0 1 0-10 0";
    }
    scene.body += "<path id=\"selected-points\" fill=\"none\" stroke=\"" + std::string(kSelectedPointColour) +
                  "\" d=\"" + arcs + "\"/>\n";
    scene.legend.push_back({Swatch::Point, scene.labels == Labels::None  ? "selected point"
                                           : scene.labels == Labels::All ? "selected point, by index"
                                                                         : "selected point, in order"});
}

// The drawn values the edit moved, each from its place before (a corner's own value, else its
// point's) to its new one; a value that had none before is new, not moved.
void DrawMoved(Scene &scene) {
    const Layout &after = scene.after, &before = scene.before;
    if (!after.map || !before.map) return;
    struct Move {
        UV from, to;
        bool shared;
    };
    std::vector<Move> moves;
    auto moved = [](const std::optional<UV> &from, const UV &to) {
        return from && Finite(*from) && (from->u != to.u || from->v != to.v);
    };
    for (uint32_t p : after.dots) {
        const UV &to = *after.map->points.Find(p);
        if (const UV *from = before.map->points.Find(p); from && moved(*from, to)) moves.push_back({*from, to, true});
    }
    for (size_t k = 0; k < after.squares.size(); ++k) {
        const auto [f, p] = after.squareCorners[k];
        if (std::optional<UV> from = CornerValue(*before.map, f, p); moved(from, after.squares[k]))
            moves.push_back({*from, after.squares[k], false});
    }
    const std::string count = std::to_string(moves.size()) + (moves.size() == 1 ? " value moved" : " values moved");
    if (moves.empty()) {
        scene.legend.push_back({Swatch::None, "no values moved"});
        return;
    }
    if (moves.size() > kLargePicture) {
        scene.legend.push_back(
            {Swatch::None, count + " (not marked: more than " + std::to_string(kLargePicture) + ")"});
        return;
    }
    PathData lines, dots, squares;
    for (const Move &move : moves) {
        const TenthsPoint to = scene.frame.At(move.to);
        lines.MoveTo(scene.frame.At(move.from));
        lines.LineTo(to);
        if (move.shared) {
            dots.MoveTo(to);
            dots.Dot();
            continue;
        }
        const auto [x, y] = to;
        squares.MoveTo({x - kSquareHalf, y - kSquareHalf});
        squares.LineTo({x + kSquareHalf, y - kSquareHalf});
        squares.LineTo({x + kSquareHalf, y + kSquareHalf});
        squares.LineTo({x - kSquareHalf, y + kSquareHalf});
        squares.Close();
    }
    const std::string colour = kMovedColour;
    if (!lines.Empty())
        scene.body += "<path id=\"moved-lines\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"0.8\" d=\"" +
                      lines.Text() + "\"/>\n";
    if (!dots.Empty())
        scene.body += "<path id=\"moved-shared\" fill=\"none\" stroke=\"" + colour +
                      "\" stroke-width=\"6\" stroke-linecap=\"round\" d=\"" + dots.Text() + "\"/>\n";
    if (!squares.Empty())
        scene.body += "<path id=\"moved-per-polygon\" fill=\"" + colour + "\" d=\"" + squares.Text() + "\"/>\n";
    scene.legend.push_back({Swatch::Moved, count});
}

// Labels placed where the grid has room; counts the ones left out.
struct Labeller {
    LabelGrid grid;
    size_t left = 0;
    std::string Put(double x, double y, const std::string &text, bool centred) {
        // A three-digit number is taken as 3 * 7.04 = 21.12 pixels wide. Centred on x = 100 it
        // spans 89.44 to 110.56, which touches columns 8 to 10 of the 11 pixel grid. The text is
        // written unescaped, so it must be plain, as the numbers passed here are.
        const double width = double(text.size()) * kCharWidth, x0 = centred ? x - width / 2 : x;
        if (!grid.Place(x0, y - kAscent, x0 + width, y)) {
            ++left;
            return "";
        }
        return "<text x=\"" + PixelText(x) + "\" y=\"" + PixelText(y) + "\">" + text + "</text>\n";
    }
};

std::string LabelGroup(const char *id, const char *colour, const char *style, const std::string &labels) {
    return labels.empty()
               ? ""
               : "<g id=\"" + std::string(id) + "\" fill=\"" + colour + "\"" + style + ">\n" + labels + "</g>\n";
}

// The numbers: the selection first (polygons, then points), then with `all` the other polygons'
// and points' indices; where one would overlap an earlier one, it is left out.
void DrawLabels(Scene &scene, double width) {
    if (scene.labels == Labels::None || !scene.after.map) return;
    const hostsim::Mesh &mesh = *scene.after.mesh;
    const Frame &frame = scene.frame;
    Labeller labeller{LabelGrid(width, frame.Bottom() + kTop, kFontPixels)};
    std::vector<UV> values;
    auto centre = [&](uint32_t f) -> std::optional<UV> {
        if (!CornerValues(mesh, *scene.after.map, f, values)) return std::nullopt;
        double u = 0, v = 0;
        for (const UV &value : values) u += value.u, v += value.v;
        return UV{float(u / double(values.size())), float(v / double(values.size()))};
    };
    std::string orders, points, polygonIndices, pointIndices;
    // With every index shown, the selection too is numbered by the indices --points and
    // --polygons take (a --group selects in index order, so its order numbers say nothing).
    const bool indices = scene.labels == Labels::All;
    for (size_t k = 0; k < scene.selected.size(); ++k)
        if (auto at = centre(scene.selected[k]))
            orders += labeller.Put(frame.X(at->u), frame.Y(at->v) + 4,
                                   std::to_string(indices ? scene.selected[k] : scene.order[k]), true);
    for (const auto &[order, value] : scene.selectedPoints)
        points += labeller.Put(frame.X(value.u) + 6, frame.Y(value.v) - 6,
                               std::to_string(indices ? mesh.selectedPoints[order - 1] : order), false);
    if (scene.labels == Labels::All) {
        std::vector<bool> numbered(mesh.polygons.size(), false), pointNumbered(mesh.points.size(), false);
        for (uint32_t f : scene.selected) numbered[f] = true;
        for (uint32_t p : mesh.selectedPoints)
            if (p < pointNumbered.size()) pointNumbered[p] = true;
        for (uint32_t f : scene.polygons)
            if (!numbered[f])
                if (auto at = centre(f))
                    polygonIndices += labeller.Put(frame.X(at->u), frame.Y(at->v) + 4, std::to_string(f), true);
        for (uint32_t p : scene.after.dots) {
            if (p < pointNumbered.size() && pointNumbered[p]) continue; // numbered in the selection
            const UV *value = scene.after.map->points.Find(p);
            pointIndices += labeller.Put(frame.X(value->u) + 4, frame.Y(value->v) - 4, std::to_string(p), false);
        }
    }
    scene.body += LabelGroup("selected-polygons", kSelectedPolygonColour,
                             " font-style=\"italic\" text-anchor=\"middle\"", orders);
    scene.body += LabelGroup("selected-point-numbers", kSelectedPointColour, "", points);
    scene.body += LabelGroup("polygon-indices", kIndexColour, " font-style=\"italic\" text-anchor=\"middle\"",
                             polygonIndices);
    scene.body += LabelGroup("point-indices", kIndexColour, "", pointIndices);
    if (!scene.selected.empty())
        scene.legend.push_back({Swatch::Order, indices ? "selected polygon's index" : "selected polygon's number"});
    if (scene.labels == Labels::All)
        scene.legend.push_back({Swatch::Index, "index of a point (upright), polygon (italic)"});
    if (labeller.left)
        scene.legend.push_back({Swatch::None, std::to_string(labeller.left) + " labels left out where they overlap"});
}

// What the tool drew: its lines as one path, its circles around the position drawn last.
void DrawTool(Scene &scene, const std::vector<DrawCall> &tool) {
    if (tool.empty()) return;
    std::string circles;
    PathData path;
    // The last position in UV units, kept for the circles; before the first move or line it is the
    // origin.
    double x = 0, y = 0;
    bool line = false;
    for (const DrawCall &call : tool) {
        if (call.kind == DrawCall::Kind::Circle) {
            circles += "<circle cx=\"" + PixelText(scene.frame.X(x)) + "\" cy=\"" + PixelText(scene.frame.Y(y)) +
                       "\" r=\"" + PixelText(call.radius * kCirclePixels) + "\"/>\n";
            continue;
        }
        x = call.x, y = call.y;
        const TenthsPoint to{ToTenths(scene.frame.X(call.x)), ToTenths(scene.frame.Y(call.y))};
        if (call.kind == DrawCall::Kind::MoveTo)
            path.MoveTo(to);
        else
            path.LineTo(to), line = true;
    }
    scene.body += "<g id=\"tool\" fill=\"none\" stroke=\"" + std::string(kToolColour) + "\" stroke-width=\"1.5\">\n";
    if (!path.Empty()) scene.body += "<path d=\"" + path.Text() + "\"/>\n";
    scene.body += circles + "</g>\n";
    // Moves alone fill the path but draw nothing, so only a line earns the legend entry.
    if (line) scene.legend.push_back({Swatch::Line, "tool's line"});
    if (!circles.empty()) scene.legend.push_back({Swatch::Mark, "tool's mark"});
}

} // namespace

std::string DrawUVSvg(const UVPicture &picture) {
    Scene scene = Gather(picture);
    const Frame &frame = scene.frame;
    const double width = std::max(kMinWidth, frame.Right() + kRightMargin);
    DrawOutlines(scene);
    DrawValues(scene);
    DrawMoved(scene);
    DrawLabels(scene, width);
    DrawTool(scene, picture.tool);

    size_t rows = 0;
    const double legendTop = frame.Bottom() + 28;
    const std::string legend = LegendSvg(scene.legend, width, legendTop, rows);
    const double height = legendTop + double(rows) * 18 + 8;
    std::string title = XmlText(FileName(picture.file));
    title += (title.empty() ? "" : " \xE2\x80\x94 ") +
             (scene.after.map ? "map \"" + XmlText(scene.after.map->name) + "\"" : std::string("no texture map"));
    if (!picture.note.empty()) title += " \xE2\x80\x94 " + XmlText(picture.note);

    // --size scales the whole drawing: its coordinates stay as drawn, only the size it is shown at
    // changes, so that the same layout gives the same picture at any size.
    const double shown = picture.size ? double(*picture.size) / std::max(width, height) : 1;
    const std::string w = PixelText(width), h = PixelText(height);
    const std::string shownWidth = width >= height && picture.size ? std::to_string(*picture.size)
                                                                   : PixelText(width * shown),
                      shownHeight = height > width && picture.size ? std::to_string(*picture.size)
                                                                   : PixelText(height * shown);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + shownWidth + "\" height=\"" + shownHeight +
                      "\" viewBox=\"0 0 " + w + " " + h + "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<text id=\"title\" x=\"" + PixelText(kLeftMargin) + "\" y=\"20\" font-size=\"" + PixelText(kTitleFont) +
           "\">" + title + "</text>\n";
    svg += AxesSvg({frame.X(frame.minU),
                    frame.Right(),
                    frame.Y(frame.maxV),
                    frame.Bottom(),
                    {frame.X(0), frame.X(0.5), frame.X(1)},
                    {frame.Y(0), frame.Y(0.5), frame.Y(1)}});
    svg += "<rect id=\"unit-square\" x=\"" + PixelText(frame.X(0)) + "\" y=\"" + PixelText(frame.Y(1)) + "\" width=\"" +
           PixelText(frame.scale) + "\" height=\"" + PixelText(frame.scale) + "\" " + kSquareStyle + "/>\n";
    svg.reserve(svg.size() + scene.body.size() + legend.size() + 8);
    return svg + scene.body + legend + "</svg>\n";
}

} // namespace orbhost
