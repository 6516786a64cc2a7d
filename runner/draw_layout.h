// The pieces a UV picture is laid out with: pixel positions written in tenths of a pixel, compact
// SVG path data, outlines merged into few long subpaths, and the grid that thins labels.
// Everything here works in integers once a position is rounded, so that the same input gives
// the same text natively and in the Windows build.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace orbhost {

// A position in tenths of a pixel: at the picture's 640 pixels across, finer than any screen
// shows, and short to write.
using Tenths = int64_t;
using TenthsPoint = std::pair<Tenths, Tenths>;

// Pixels rounded to tenths (halves away from zero); positions past +-1e15 pixels are clamped.
Tenths ToTenths(double pixels);
// "12", "12.5", "-0.5": no trailing zeros, no "-0".
std::string TenthsText(Tenths value);
// ToTenths then TenthsText.
std::string PixelText(double pixels);

// SVG path data, as short as its commands allow: relative moves where shorter than absolute
// ones, h and v for level and upright segments, a command letter only where it changes, no
// leading zeros (".5") and no separator before a minus sign.
class PathData {
public:
    void MoveTo(TenthsPoint to);
    // A segment from the current position; one of no length writes nothing.
    void LineTo(TenthsPoint to);
    // A segment of no length, which a round or square line cap draws as a dot.
    void Dot();
    void Close();
    const std::string &Text() const { return text_; }
    bool Empty() const { return text_.empty(); }

private:
    void Letter(char letter);
    void Number(Tenths value);

    std::string text_;
    TenthsPoint at_{0, 0}, start_{0, 0};
    char implicit_ = 0; // the command a bare number continues
    bool lastHasDot_ = false;
};

// Polygon outlines with every edge drawn once: an edge two polygons share (by its rounded ends,
// in either direction) is kept once, and the edges are walked into chains, each one subpath.
// The chains follow the order the polygons were added in, so the text is the same every time.
//
// Built for layouts of millions of corners: the corners' positions are numbered through one
// flat table, the edges are kept as packed (lower, higher) vertex pairs until the path is made,
// and their duplicates are found by sorting those keys by their lower vertex (a counting sort,
// which keeps the order the edges came in).
class OutlineSet {
public:
    // `points`, when given, names for each corner the mesh point whose shared value it shows
    // (kNoPoint for a value of its own): such corners take the position their point's first
    // corner took without a search, since one point's shared value is always drawn at one place.
    static constexpr uint32_t kNoPoint = UINT32_MAX;
    void AddPolygon(const std::vector<TenthsPoint> &corners, const uint32_t *points = nullptr);
    size_t EdgeCount() const;
    // The path data of every chain; empty when no edge was added.
    std::string Path() const;

private:
    uint32_t Vertex(TenthsPoint at);
    uint32_t VertexOfPoint(TenthsPoint at, uint32_t point);
    void Grow();
    // The edges added, each once, in the order of their first appearance (made on demand).
    const std::vector<std::pair<uint32_t, uint32_t>> &Edges() const;

    std::vector<TenthsPoint> vertices_;
    std::vector<uint32_t> slots_;       // open addressing: vertex + 1, 0 for a free slot
    std::vector<uint32_t> pointVertex_; // by mesh point: its vertex + 1, 0 before its first corner
    // Every edge added since the last settling, as added: its first end (high) and second (low).
    mutable std::vector<uint64_t> added_;
    mutable std::vector<std::pair<uint32_t, uint32_t>> edges_;
    mutable bool settled_ = true;
};

// Labels thinned where they would overlap: the picture is cut into square cells the size of the
// label font, and a label is placed only when none of the cells its box touches holds one yet.
// Earlier labels win, so the order of placing decides which are kept.
class LabelGrid {
public:
    LabelGrid(double width, double height, double cell);
    // Takes the cells of the box [x0, x1] x [y0, y1] (pixels) when all are free.
    bool Place(double x0, double y0, double x1, double y1);

private:
    size_t columns_, rows_;
    double cell_;
    std::vector<bool> taken_;
};

} // namespace orbhost
