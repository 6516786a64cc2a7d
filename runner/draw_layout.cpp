/*
 * Turns pixel positions into the short path text of a UV picture. Positions are rounded to integer
 * tenths first, and the layout steps after that compare and subtract integers, so equal corners
 * match exactly and relative steps add up without drift. OutlineSet numbers corners as polygons
 * arrive, drops repeated edges once the edges are asked for, and walks the rest into chains for
 * PathData, which tracks the pen and the last command to decide what can be left out. LabelGrid
 * stands apart and only decides which labels have room.
 */
#include "draw_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace orbhost {
namespace {

constexpr double kLimit = 1e15; // pixels; far past any picture, and its tenths fit in 64 bits

// The path number of `value` tenths, without a leading zero before the point, written at `out`;
// returns its end. At most a sign, 19 digits, the point and one more.
char *WritePathNumber(char *out, Tenths value) {
    // Negating as unsigned is defined even for the lowest 64-bit value, whose magnitude has no
    // signed form.
    const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    if (value < 0) *out++ = '-';
    // The whole part is dropped only for a bare fraction: 5 gives ".5" and 120 gives "12", but 0
    // must still write its "0".
    if (magnitude >= 10 || magnitude == 0) out = std::to_chars(out, out + 20, magnitude / 10).ptr;
    if (magnitude % 10) *out++ = '.', *out++ = char('0' + magnitude % 10);
    return out;
}

size_t Length(Tenths value) {
    char buffer[24];
    return size_t(WritePathNumber(buffer, value) - buffer);
}

uint64_t PositionHash(TenthsPoint at) {
    uint64_t x = uint64_t(at.first) * 0x9E3779B97F4A7C15u ^ uint64_t(at.second);
    // The table keeps only the low bits of the hash, so the high ones are folded down, here and
    // again after the multiplication.
    x ^= x >> 32;
    x *= 0xD6E8FEB86659FD93u;
    return x ^ (x >> 32);
}

} // namespace

// NaN and both infinities become 0. The clamp comes before the scaling, so the largest result is
// 1e16 tenths, which llround can return.
Tenths ToTenths(double pixels) {
    if (!std::isfinite(pixels)) return 0;
    return Tenths(std::llround(std::clamp(pixels, -kLimit, kLimit) * 10));
}

std::string TenthsText(Tenths value) {
    char buffer[32]; // a sign, 19 digits, the point and one more
    char *end = buffer;
    const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    if (value < 0) *end++ = '-';
    end = std::to_chars(end, buffer + sizeof buffer, magnitude / 10).ptr;
    if (magnitude % 10) *end++ = '.', *end++ = char('0' + magnitude % 10);
    return std::string(buffer, end);
}

std::string PixelText(double pixels) { return TenthsText(ToTenths(pixels)); }

// Writes the command only when a bare number would not already continue it, then records what bare
// numbers mean next. A diagonal step right after a relative move therefore needs no letter, while
// a second move always gets one, and so does whatever follows a close.
void PathData::Letter(char letter) {
    if (implicit_ != letter) text_ += letter;
    // A move's further pairs are lines: relative after "m", absolute after "M".
    implicit_ = letter == 'm' ? 'l' : letter == 'M' ? 'L' : letter == 'z' ? 0 : letter;
    lastHasDot_ = false;
}

void PathData::Number(Tenths value) {
    char buffer[24];
    const char *end = WritePathNumber(buffer, value);
    const char *begin = buffer;
    // Within a pair, ".5" may follow "1.5" directly as "1.5.5", but after "12" it needs the space,
    // or both would read as 12.5.
    const char last = text_.empty() ? ' ' : text_.back();
    const bool afterNumber = (last >= '0' && last <= '9') || last == '.';
    // A number after a number needs a space, unless a sign or a second point already ends it.
    if (afterNumber && buffer[0] != '-' && !(buffer[0] == '.' && lastHasDot_)) text_ += ' ';
    text_.append(begin, end);
    lastHasDot_ = std::find(begin, end, '.') != end;
}

void PathData::MoveTo(TenthsPoint to) {
    const Tenths dx = to.first - at_.first, dy = to.second - at_.second;
    // The first move is absolute, having no earlier position to start from. From (100, 100) to
    // (100.5, 101) the relative numbers ".5" and "1" take 3 characters against 8, so "m" wins; a
    // tie stays absolute.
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

// LineTo drops a step of no length, so the dot is written here directly; the pen does not move.
void PathData::Dot() {
    Letter('h');
    Number(0);
}

void PathData::Close() {
    Letter('z');
    // Closing takes the pen back to the start of the subpath, and the next relative step is
    // measured from there.
    at_ = start_;
}

// Doubles the table from 1024 slots, so its size stays a power of two and the mask works as a
// modulo. The vertices are already distinct, so refilling looks only for a free slot.
void OutlineSet::Grow() {
    std::vector<uint32_t> slots(slots_.empty() ? 1024 : 2 * slots_.size(), 0);
    const size_t mask = slots.size() - 1;
    for (uint32_t v = 0; v < vertices_.size(); ++v) {
        size_t s = size_t(PositionHash(vertices_[v])) & mask;
        while (slots[s] != 0) s = (s + 1) & mask;
        slots[s] = v + 1;
    }
    slots_.swap(slots);
}

uint32_t OutlineSet::Vertex(TenthsPoint at) {
    // At most half the slots are ever filled, so a probe always meets a free one and ends. The
    // 513th vertex moves the table from 1024 to 2048 slots; this must happen before the mask is
    // taken.
    if (2 * (vertices_.size() + 1) > slots_.size()) Grow();
    const size_t mask = slots_.size() - 1;
    size_t s = size_t(PositionHash(at)) & mask;
    for (; slots_[s] != 0; s = (s + 1) & mask)
        if (vertices_[slots_[s] - 1] == at) return slots_[s] - 1;
    // The limit keeps vertex + 1 within 32 bits, as the slots store it.
    if (vertices_.size() == UINT32_MAX - 1) throw std::length_error("more outline corners than a picture takes");
    vertices_.push_back(at);
    slots_[s] = uint32_t(vertices_.size());
    return uint32_t(vertices_.size() - 1);
}

// After a point's first corner, later corners naming it get that vertex and their own position is
// ignored.
uint32_t OutlineSet::VertexOfPoint(TenthsPoint at, uint32_t point) {
    if (point == kNoPoint) return Vertex(at);
    if (point >= pointVertex_.size()) pointVertex_.resize(std::max(size_t(point) + 1, 2 * pointVertex_.size()), 0);
    // The reference stays valid across the call, since Vertex never touches pointVertex_.
    uint32_t &known = pointVertex_[point];
    if (known == 0) known = Vertex(at) + 1;
    return known - 1;
}

// When given, `points` must hold one entry per corner. Fewer than two corners add nothing.
void OutlineSet::AddPolygon(const std::vector<TenthsPoint> &corners, const uint32_t *points) {
    if (corners.size() < 2) return;
    const size_t n = corners.size();
    const uint32_t start = VertexOfPoint(corners[0], points ? points[0] : kNoPoint);
    uint32_t a = start;
    // A two-corner polygon is one line, not a line there and back.
    const size_t edges = n == 2 ? 1 : n;
    for (size_t i = 0; i < edges; ++i) {
        const uint32_t b = i + 1 == n ? start : VertexOfPoint(corners[i + 1], points ? points[i + 1] : kNoPoint);
        // Corners that round to the same tenth make no edge, so no edge joins a vertex to itself;
        // Path relies on this to find an edge's other end.
        if (a != b) added_.push_back(uint64_t(a) << 32 | b), settled_ = false;
        a = b;
    }
}

// Settles the edges on first use and caches the result, so a const call may still change the
// mutable members. Adding an edge unsettles it again, and the next call rewrites the vector
// returned earlier.
const std::vector<std::pair<uint32_t, uint32_t>> &OutlineSet::Edges() const {
    if (settled_) return edges_;
    // The edges kept so far come first, as they were added before the rest.
    if (!edges_.empty()) {
        std::vector<uint64_t> all;
        all.reserve(edges_.size() + added_.size());
        for (const auto &[a, b] : edges_) all.push_back(uint64_t(a) << 32 | b);
        all.insert(all.end(), added_.begin(), added_.end());
        added_.swap(all);
    }
    // The edges by their lower vertex, in the order added (a counting sort); within one lower
    // vertex the edges are told apart by their higher one, and only the first of each is kept.
    const size_t count = added_.size();
    auto lower = [](uint64_t e) { return std::min(uint32_t(e >> 32), uint32_t(e)); };
    auto higher = [](uint64_t e) { return std::max(uint32_t(e >> 32), uint32_t(e)); };
    std::vector<bool> kept(count, false);
    {
        std::vector<uint32_t> first(vertices_.size() + 1, 0);
        // Counts go one place up, so that after the running sum first[v] is where v's edges begin
        // and first[v + 1] where they end.
        for (uint64_t e : added_) ++first[lower(e) + 1];
        for (size_t v = 0; v < vertices_.size(); ++v) first[v + 1] += first[v];
        std::vector<uint32_t> byLower(count);
        {
            std::vector<uint32_t> next(first.begin(), first.end() - 1);
            for (size_t k = 0; k < count; ++k) byLower[next[lower(added_[k])]++] = uint32_t(k);
        }
        constexpr uint32_t kFewEdges = 16; // compared pairwise; more are sorted
        std::vector<uint64_t> many;
        for (size_t v = 0; v < vertices_.size(); ++v) {
            const uint32_t begin = first[v], end = first[v + 1];
            if (end - begin <= kFewEdges) {
                for (uint32_t i = begin; i < end; ++i) {
                    const uint32_t h = higher(added_[byLower[i]]);
                    bool seen = false;
                    for (uint32_t j = begin; j < i && !seen; ++j) seen = higher(added_[byLower[j]]) == h;
                    if (!seen) kept[byLower[i]] = true;
                }
                continue;
            }
            many.clear();
            for (uint32_t i = begin; i < end; ++i)
                many.push_back(uint64_t(higher(added_[byLower[i]])) << 32 | byLower[i]);
            // Each key holds the higher vertex above the edge's position in added_, so equal edges
            // end up side by side with the earliest in front, and that one is kept.
            std::sort(many.begin(), many.end());
            for (size_t i = 0; i < many.size(); ++i)
                if (i == 0 || many[i] >> 32 != many[i - 1] >> 32) kept[uint32_t(many[i])] = true;
        }
    }
    edges_.clear();
    for (size_t k = 0; k < count; ++k)
        if (kept[k]) edges_.push_back({uint32_t(added_[k] >> 32), uint32_t(added_[k])});
    // Swapping with an empty vector gives the memory back, which clear() would not.
    std::vector<uint64_t>().swap(added_); // kept in edges_ from now on
    settled_ = true;
    return edges_;
}

size_t OutlineSet::EdgeCount() const { return Edges().size(); }

std::string OutlineSet::Path() const {
    const std::vector<std::pair<uint32_t, uint32_t>> &edges = Edges();
    // Each vertex's edges, in the order they were added (counting sort by vertex).
    std::vector<uint32_t> first(vertices_.size() + 1, 0);
    for (const auto &[a, b] : edges) ++first[a + 1], ++first[b + 1];
    for (size_t v = 0; v < vertices_.size(); ++v) first[v + 1] += first[v];
    // Each edge is listed under both its ends, so this holds twice the edge count.
    std::vector<uint32_t> incident(first.back());
    std::vector<uint32_t> next(first.begin(), first.end() - 1);
    for (uint32_t e = 0; e < edges.size(); ++e) {
        incident[next[edges[e].first]++] = e;
        incident[next[edges[e].second]++] = e;
    }
    // Each walk leaves a vertex by its first unused edge; `next` skips the used ones for good.
    std::copy(first.begin(), first.end() - 1, next.begin());
    std::vector<bool> used(edges.size(), false);
    PathData path;
    for (uint32_t e = 0; e < edges.size(); ++e) {
        if (used[e]) continue;
        uint32_t at = edges[e].first;
        path.MoveTo(vertices_[at]);
        // Follows unused edges until the vertex reached has none left. The triangle 0-1, 1-2, 2-0
        // starts at 0 and runs through 1 and 2 back to 0 as one subpath, without a close command.
        for (uint32_t edge = e;;) {
            used[edge] = true;
            at = edges[edge].first == at ? edges[edge].second : edges[edge].first;
            path.LineTo(vertices_[at]);
            while (next[at] < first[at + 1] && used[incident[next[at]]]) ++next[at];
            if (next[at] == first[at + 1]) break;
            edge = incident[next[at]];
        }
    }
    return path.Text();
}

// The grid has at least one cell each way. taken_ is sized from columns_ and rows_, so it must
// stay declared after them.
LabelGrid::LabelGrid(double width, double height, double cell)
    : columns_(size_t(std::max(1.0, std::ceil(width / cell)))), rows_(size_t(std::max(1.0, std::ceil(height / cell)))),
      cell_(cell), taken_(columns_ * rows_, false) {}

// Expects x0 <= x1 and y0 <= y1. With cells of 11 pixels, a box from x = 5 to 30 touches columns 0
// to 2.
bool LabelGrid::Place(double x0, double y0, double x1, double y1) {
    auto cellOf = [&](double pixels, size_t count) {
        const double index = std::floor(pixels / cell_);
        // Negative and NaN positions go to the first cell, and those past the edge to the last.
        // The limit is applied as a double, since converting an out-of-range one to an integer is
        // undefined.
        return !(index >= 0) ? size_t(0) : std::min(count - 1, size_t(std::min(index, double(count - 1))));
    };
    const size_t c0 = cellOf(x0, columns_), c1 = cellOf(x1, columns_);
    const size_t r0 = cellOf(y0, rows_), r1 = cellOf(y1, rows_);
    for (size_t r = r0; r <= r1; ++r)
        for (size_t c = c0; c <= c1; ++c)
            if (taken_[r * columns_ + c]) return false;
    // Cells are taken only after all were found free, so a refused label blocks nothing.
    for (size_t r = r0; r <= r1; ++r)
        for (size_t c = c0; c <= c1; ++c) taken_[r * columns_ + c] = true;
    return true;
}

} // namespace orbhost
