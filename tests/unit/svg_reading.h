// Reading back what a UV picture drew: an element's attribute, the unit square's place, and a
// path's data expanded into its segments, so that tests check geometry, not spelling.
#pragma once

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace svgread {

// The value of `attribute` in the first element that has id="ID"; empty when there is none.
inline std::string Attribute(const std::string &svg, const std::string &id, const std::string &attribute) {
    const size_t element = svg.find("id=\"" + id + "\"");
    if (element == std::string::npos) return "";
    const size_t begin = svg.rfind('<', element), end = svg.find('>', element);
    const std::string tag = svg.substr(begin, end - begin);
    const size_t at = tag.find(" " + attribute + "=\"");
    if (at == std::string::npos) return "";
    const size_t value = at + attribute.size() + 3;
    return tag.substr(value, tag.find('"', value) - value);
}

// Pixels of a UV position, from the unit square's rectangle (UV 0,0 at its lower left).
struct UnitSquare {
    double x = 0, y = 0, side = 0;
    explicit UnitSquare(const std::string &svg)
        : x(std::atof(Attribute(svg, "unit-square", "x").c_str())),
          y(std::atof(Attribute(svg, "unit-square", "y").c_str())),
          side(std::atof(Attribute(svg, "unit-square", "width").c_str())) {}
    double X(double u) const { return x + u * side; }
    double Y(double v) const { return y + (1 - v) * side; }
};

// A segment in tenths of a pixel, its ends in ascending order.
using Point = std::pair<long, long>;
using Segment = std::pair<Point, Point>;

inline Segment Undirected(Point a, Point b) { return a < b ? Segment{a, b} : Segment{b, a}; }

// The segments of path data made of M, m, L, l, H, h, V, v, Z and z (with implicit repeats);
// a segment of no length counts too. Each segment once per time it is drawn.
inline std::vector<Segment> Segments(const std::string &d) {
    std::vector<Segment> out;
    size_t i = 0;
    auto number = [&]() {
        while (i < d.size() && (d[i] == ' ' || d[i] == ',')) ++i;
        const char *begin = d.c_str() + i;
        char *end = nullptr;
        const double value = std::strtod(begin, &end);
        i += size_t(end - begin);
        return long(std::lround(value * 10));
    };
    auto atNumber = [&]() {
        while (i < d.size() && (d[i] == ' ' || d[i] == ',')) ++i;
        return i < d.size() && (std::isdigit(static_cast<unsigned char>(d[i])) || d[i] == '-' || d[i] == '.');
    };
    Point at{0, 0}, start{0, 0};
    char command = 0;
    while (i < d.size()) {
        if (!atNumber()) {
            if (i >= d.size()) break;
            command = d[i++];
            if (command == 'z' || command == 'Z') {
                out.push_back(Undirected(at, start));
                at = start;
                continue;
            }
        }
        Point to = at;
        switch (command) {
        case 'M':
            to = {number(), 0}, to.second = number(), start = to, command = 'L';
            break;
        case 'm':
            to.first += number(), to.second += number(), start = to, command = 'l';
            break;
        case 'L':
            to.first = number(), to.second = number(), out.push_back(Undirected(at, to));
            break;
        case 'l':
            to.first += number(), to.second += number(), out.push_back(Undirected(at, to));
            break;
        case 'H':
            to.first = number(), out.push_back(Undirected(at, to));
            break;
        case 'h':
            to.first += number(), out.push_back(Undirected(at, to));
            break;
        case 'V':
            to.second = number(), out.push_back(Undirected(at, to));
            break;
        case 'v':
            to.second += number(), out.push_back(Undirected(at, to));
            break;
        default:
            return out; // not path data this reader knows
        }
        at = to;
    }
    return out;
}

inline Point At(double x, double y) { return {std::lround(x * 10), std::lround(y * 10)}; }

} // namespace svgread
