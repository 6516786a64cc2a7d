/*
 * Turns pixel positions into short SVG path text and decides which labels find room. Positions are
 * rounded once, by ToTenths; PathData then writes commands from the integer position it remembers,
 * while OutlineSet numbers equal corners alike, drops repeated edges and walks the rest into
 * chains through a PathData. Polygons are added before Path is asked for. LabelGrid stands apart:
 * it works in plain pixels and remembers the cells taken by earlier labels.
 */
#include "draw_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace orbhost {
namespace {

constexpr double kLimit = 1e15; // pixels; far past any picture, and its tenths fit in 64 bits

// The path number of `value` tenths: without a leading zero before the point.
std::string PathNumber(Tenths value) {
    std::string text = TenthsText(value);
    const size_t sign = text[0] == '-' ? 1 : 0;
    // Looks just after the sign, so "0.5" becomes ".5" and "-0.5" becomes "-.5", while "0" and
    // "10.5" stay as they are.
    if (text.compare(sign, 2, "0.") == 0) text.erase(sign, 1);
    return text;
}

size_t Length(Tenths value) { return PathNumber(value).size(); }

} // namespace

Tenths ToTenths(double pixels) {
    if (!std::isfinite(pixels)) return 0;
    // Clamping comes before the scaling, so the rounded value is at most 1e16 and fits in 64 bits.
    return Tenths(std::llround(std::clamp(pixels, -kLimit, kLimit) * 10));
}

std::string TenthsText(Tenths value) {
    char buffer[32]; // a sign, 19 digits, the point and one more
    char *end = buffer;
    // Negated as unsigned, because the lowest 64-bit value has no positive counterpart.
    const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    if (value < 0) *end++ = '-';
    end = std::to_chars(end, buffer + sizeof buffer, magnitude / 10).ptr;
    if (magnitude % 10) *end++ = '.', *end++ = char('0' + magnitude % 10);
    return std::string(buffer, end);
}

std::string PixelText(double pixels) { return TenthsText(ToTenths(pixels)); }

// After "z" no command is implied, so the next one writes its letter. After "m" a sloping line
// needs none, but a second move does, since a bare pair would be read as a line.
void PathData::Letter(char letter) {
    if (implicit_ != letter) text_ += letter;
    // A move's further pairs are lines: relative after "m", absolute after "M".
    implicit_ = letter == 'm' ? 'l' : letter == 'M' ? 'L' : letter == 'z' ? 0 : letter;
    lastHasDot_ = false;
}

void PathData::Number(Tenths value) {
    const std::string text = PathNumber(value);
    const char last = text_.empty() ? ' ' : text_.back();
    // After "1.5" the number ".5" can follow directly, as "1.5.5" reads as two numbers; after "12"
    // it needs the space, or the two would read as 12.5.
    const bool afterNumber = (last >= '0' && last <= '9') || last == '.';
    // A number after a number needs a space, unless a sign or a second point already ends it.
    if (afterNumber && text[0] != '-' && !(text[0] == '.' && lastHasDot_)) text_ += ' ';
    text_ += text;
    lastHasDot_ = text.find('.') != std::string::npos;
}

void PathData::MoveTo(TenthsPoint to) {
    const Tenths dx = to.first - at_.first, dy = to.second - at_.second;
    // The first move is absolute. From (100, 200) to (101, 200), "1" and "0" take two characters
    // against six, so "m1 0" is written; a tie goes to the absolute form.
    if (!text_.empty() && Length(dx) + Length(dy) < Length(to.first) + Length(to.second)) {
        Letter('m');
        Number(dx), Number(dy);
    } else {
        Letter('M');
        Number(to.first), Number(to.second);
    }
    at_ = start_ = to;
}

void PathData::LineTo(TenthsPoint to) {
    const Tenths dx = to.first - at_.first, dy = to.second - at_.second;
    if (dx == 0 && dy == 0) return;
    if (dy == 0) {
        Letter('h');
        Number(dx);
    } else if (dx == 0) {
        Letter('v');
        Number(dy);
    } else {
        Letter('l');
        Number(dx), Number(dy);
    }
    at_ = to;
}

void PathData::Dot() {
    // Written directly because LineTo drops a segment of no length.
    Letter('h');
    Number(0);
}

void PathData::Close() {
    Letter('z');
    // "z" takes the pen back to the subpath's start, and the next relative command counts from
    // there.
    at_ = start_;
}

uint32_t OutlineSet::Vertex(TenthsPoint at) {
    auto [it, added] = vertexIndex_.try_emplace(at, uint32_t(vertices_.size()));
    if (added) {
        if (vertices_.size() == UINT32_MAX) throw std::length_error("more outline corners than a picture takes");
        vertices_.push_back(at);
    }
    return it->second;
}

void OutlineSet::AddPolygon(const std::vector<TenthsPoint> &corners) {
    if (corners.size() < 2) return;
    for (size_t i = 0; i < corners.size(); ++i) {
        // A two-corner polygon is one line, not a line there and back.
        if (corners.size() == 2 && i == 1) break;
        const uint32_t a = Vertex(corners[i]), b = Vertex(corners[(i + 1) % corners.size()]);
        // Corners closer than the rounding can share one vertex, which leaves no edge to draw.
        if (a == b) continue;
        // The lower number goes in the upper half, so 3 to 7 and 7 to 3 give the same key.
        const uint64_t key = uint64_t(std::min(a, b)) << 32 | std::max(a, b);
        if (edgeIndex_.insert(key).second) edges_.push_back({a, b});
    }
}

std::string OutlineSet::Path() const {
    // Each vertex's edges, in the order they were added (counting sort by vertex).
    std::vector<size_t> first(vertices_.size() + 1, 0);
    // Counts are stored one place up so that the running sum yields starts: edges 0-1 and 1-2 give
    // 0,1,2,1 and then 0,1,3,4, so vertex 1 owns places 1 and 2.
    for (const auto &[a, b] : edges_) ++first[a + 1], ++first[b + 1];
    for (size_t v = 0; v < vertices_.size(); ++v) first[v + 1] += first[v];
    std::vector<uint32_t> incident(first.back());
    std::vector<size_t> next(first.begin(), first.end() - 1);
    for (uint32_t e = 0; e < edges_.size(); ++e) {
        incident[next[edges_[e].first]++] = e;
        incident[next[edges_[e].second]++] = e;
    }
    // Each walk leaves a vertex by its first unused edge; `next` skips the used ones for good.
    std::copy(first.begin(), first.end() - 1, next.begin());
    std::vector<bool> used(edges_.size(), false);
    PathData path;
    for (uint32_t e = 0; e < edges_.size(); ++e) {
        if (used[e]) continue;
        uint32_t at = edges_[e].first;
        path.MoveTo(vertices_[at]);
        // Goes on until the vertex reached has no unused edge left. A lone triangle is thus one
        // move and three lines, ending where it began; edges left over start a later walk.
        for (uint32_t edge = e;;) {
            used[edge] = true;
            at = edges_[edge].first == at ? edges_[edge].second : edges_[edge].first;
            path.LineTo(vertices_[at]);
            while (next[at] < first[at + 1] && used[incident[next[at]]]) ++next[at];
            if (next[at] == first[at + 1]) break;
            edge = incident[next[at]];
        }
    }
    return path.Text();
}

LabelGrid::LabelGrid(double width, double height, double cell)
    : columns_(size_t(std::max(1.0, std::ceil(width / cell)))), rows_(size_t(std::max(1.0, std::ceil(height / cell)))),
      cell_(cell), taken_(columns_ * rows_, false) {}

bool LabelGrid::Place(double x0, double y0, double x1, double y1) {
    // Positions outside the picture, and NaN, fall into a border cell. The limit is applied while
    // the index is still a double, since casting one too large for size_t is undefined.
    auto cellOf = [&](double pixels, size_t count) {
        const double index = std::floor(pixels / cell_);
        return !(index >= 0) ? size_t(0) : std::min(count - 1, size_t(std::min(index, double(count - 1))));
    };
    const size_t c0 = cellOf(x0, columns_), c1 = cellOf(x1, columns_);
    const size_t r0 = cellOf(y0, rows_), r1 = cellOf(y1, rows_);
    // All cells are tested before the first is taken, so a refused label leaves the grid
    // unchanged.
    for (size_t r = r0; r <= r1; ++r)
        for (size_t c = c0; c <= c1; ++c)
            if (taken_[r * columns_ + c]) return false;
    for (size_t r = r0; r <= r1; ++r)
        for (size_t c = c0; c <= c1; ++c) taken_[r * columns_ + c] = true;
    return true;
}

} // namespace orbhost
