#include "draw_svg.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace orbhost {
namespace {

using hostsim::UV;

// A tool's circle marks a position on the screen: its radius is drawn at this many pixels per
// unit, whatever the zoom of the picture.
constexpr double kCirclePixels = 16;

// Fixed two decimals through to_chars: identical text natively and in the Windows build.
std::string Num(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    std::string text(buffer, result.ptr);
    return text == "-0.00" ? "0.00" : text;
}

std::string Escape(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '"')
            out += "&quot;";
        else
            out += c;
    }
    return out;
}

const hostsim::UVMap *MapOf(const hostsim::Mesh *mesh, const std::string &name) {
    if (!mesh) return nullptr;
    if (!name.empty()) return mesh->FindMap(name);
    if (mesh->currentMap) return mesh->FindMap(*mesh->currentMap);
    return mesh->maps.empty() ? nullptr : &mesh->maps.front();
}

std::optional<UV> CornerValue(const hostsim::UVMap &map, uint32_t polygon, uint32_t point) {
    auto it = map.corners.find({polygon, point});
    if (it != map.corners.end()) return it->second;
    return map.points.Get(point);
}

struct Frame {
    double minU = 0, minV = 0, maxU = 1, maxV = 1, scale = 1, margin = 24;
    void Include(double u, double v) {
        if (!std::isfinite(u) || !std::isfinite(v)) return;
        minU = std::min(minU, u), maxU = std::max(maxU, u);
        minV = std::min(minV, v), maxV = std::max(maxV, v);
    }
    double X(double u) const { return margin + (u - minU) * scale; }
    double Y(double v) const { return margin + 20 + (maxV - v) * scale; }
    std::string At(double u, double v) const { return Num(X(u)) + " " + Num(Y(v)); }
};

void IncludeMesh(Frame &frame, const hostsim::Mesh *mesh, const hostsim::UVMap *map) {
    if (!mesh || !map) return;
    map->points.ForEach([&](uint32_t, const UV &value) { frame.Include(value.u, value.v); });
    for (const auto &[key, value] : map->corners) frame.Include(value.u, value.v);
}

// Outlines of every polygon whose corners all have values.
std::string Outlines(const Frame &frame, const hostsim::Mesh &mesh, const hostsim::UVMap &map,
                     const std::string &attributes) {
    std::string out = "<g " + attributes + ">\n";
    for (uint32_t f = 0; f < mesh.polygons.size(); ++f) {
        std::string path;
        bool complete = !mesh.polygons[f].empty();
        for (uint32_t p : mesh.polygons[f]) {
            std::optional<UV> value = CornerValue(map, f, p);
            if (!value || !std::isfinite(value->u) || !std::isfinite(value->v)) {
                complete = false;
                break;
            }
            path += (path.empty() ? "M" : " L") + frame.At(value->u, value->v);
        }
        if (complete) out += "<path d=\"" + path + " Z\"/>\n";
    }
    return out + "</g>\n";
}

} // namespace

std::string DrawUVSvg(const UVPicture &picture) {
    const hostsim::UVMap *map = MapOf(picture.mesh, picture.map);
    const hostsim::UVMap *before = MapOf(picture.before, map ? map->name : picture.map);
    Frame frame;
    IncludeMesh(frame, picture.mesh, map);
    IncludeMesh(frame, picture.before, before);
    for (const DrawCall &call : picture.tool)
        if (call.kind != DrawCall::Kind::Circle) frame.Include(call.x, call.y);
    const double pad = 0.05 * std::max(frame.maxU - frame.minU, frame.maxV - frame.minV);
    frame.minU -= pad, frame.maxU += pad, frame.minV -= pad, frame.maxV += pad;
    frame.scale = 640 / std::max(frame.maxU - frame.minU, frame.maxV - frame.minV);
    const double width = 2 * frame.margin + (frame.maxU - frame.minU) * frame.scale;
    const double height = 2 * frame.margin + 20 + (frame.maxV - frame.minV) * frame.scale;

    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + Num(width) + "\" height=\"" + Num(height) +
                      "\" viewBox=\"0 0 " + Num(width) + " " + Num(height) +
                      "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"" + Num(frame.margin) + "\" y=\"18\" font-size=\"13\">" +
           Escape(picture.title.empty() ? (map ? map->name : std::string("no texture map")) : picture.title) +
           "</text>\n";
    svg += "<rect id=\"unit-square\" x=\"" + Num(frame.X(0)) + "\" y=\"" + Num(frame.Y(1)) + "\" width=\"" +
           Num(frame.scale) + "\" height=\"" + Num(frame.scale) +
           "\" fill=\"none\" stroke=\"#888888\" stroke-dasharray=\"6 4\"/>\n";
    if (picture.before && before)
        svg += Outlines(frame, *picture.before, *before,
                        "id=\"before\" fill=\"none\" stroke=\"#b0b0b0\" stroke-width=\"1.5\" stroke-dasharray=\"3 2\"");
    if (picture.mesh && map) {
        const hostsim::Mesh &mesh = *picture.mesh;
        svg += Outlines(
            frame, mesh, *map,
            "id=\"polygons\" fill=\"#1f5fbf\" fill-opacity=\"0.08\" stroke=\"#1f5fbf\" stroke-width=\"1.2\"");
        svg += "<g id=\"shared\" fill=\"#1f5fbf\">\n";
        map->points.ForEach([&](uint32_t, const UV &value) {
            svg += "<circle cx=\"" + Num(frame.X(value.u)) + "\" cy=\"" + Num(frame.Y(value.v)) + "\" r=\"2.5\"/>\n";
        });
        svg += "</g>\n<g id=\"per-polygon\" fill=\"#e07000\">\n";
        for (const auto &[key, value] : map->corners)
            svg += "<rect x=\"" + Num(frame.X(value.u) - 3) + "\" y=\"" + Num(frame.Y(value.v) - 3) +
                   "\" width=\"6\" height=\"6\"/>\n";
        svg += "</g>\n<g id=\"selected-polygons\" fill=\"#7a1f9f\" font-style=\"italic\">\n";
        for (size_t k = 0; k < mesh.selectedPolygons.size(); ++k) {
            const uint32_t f = mesh.selectedPolygons[k];
            double u = 0, v = 0;
            size_t n = 0;
            for (uint32_t p : f < mesh.polygons.size() ? mesh.polygons[f] : std::vector<uint32_t>{})
                if (auto value = CornerValue(*map, f, p)) u += value->u, v += value->v, ++n;
            if (n)
                svg += "<text x=\"" + Num(frame.X(u / double(n))) + "\" y=\"" + Num(frame.Y(v / double(n))) +
                       "\" text-anchor=\"middle\">" + std::to_string(k + 1) + "</text>\n";
        }
        svg += "</g>\n<g id=\"selected-points\" fill=\"none\" stroke=\"#d01010\">\n";
        for (size_t k = 0; k < mesh.selectedPoints.size(); ++k) {
            const uint32_t p = mesh.selectedPoints[k];
            const UV *value = map->points.Find(p);
            if (value == nullptr) continue;
            const double x = frame.X(value->u), y = frame.Y(value->v);
            svg += "<circle cx=\"" + Num(x) + "\" cy=\"" + Num(y) + "\" r=\"5\"/>";
            svg += "<text x=\"" + Num(x + 6) + "\" y=\"" + Num(y - 6) + "\" fill=\"#d01010\" stroke=\"none\">" +
                   std::to_string(k + 1) + "</text>\n";
        }
        svg += "</g>\n";
    }
    if (!picture.tool.empty()) {
        svg += "<g id=\"tool\" fill=\"none\" stroke=\"#109040\" stroke-width=\"1.5\">\n";
        std::string path;
        double x = 0, y = 0;
        for (const DrawCall &call : picture.tool) {
            if (call.kind == DrawCall::Kind::Circle) {
                svg += "<circle cx=\"" + Num(frame.X(x)) + "\" cy=\"" + Num(frame.Y(y)) + "\" r=\"" +
                       Num(call.radius * kCirclePixels) + "\"/>\n";
                continue;
            }
            path += (call.kind == DrawCall::Kind::MoveTo ? " M" : " L") + frame.At(call.x, call.y);
            x = call.x, y = call.y;
        }
        if (!path.empty()) svg += "<path d=\"" + path.substr(1) + "\"/>\n";
        svg += "</g>\n";
    }
    return svg + "</svg>\n";
}

} // namespace orbhost
