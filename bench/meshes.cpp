/*
 * Builds the synthetic meshes the benchmarks run on, each with one UV map named Texture that mixes
 * values shared by a point with values belonging to a single polygon corner. GridMesh lays out a
 * flat grid, and DistinctGridMesh takes that grid and replaces its values so that they do not
 * repeat. MirrorMesh makes pairs of polygons reflected in X = 0. The random generators have fixed
 * seeds, so the same arguments draw the same sequence on every run; an added or reordered draw
 * changes whatever follows it.
 */
#include "meshes.h"

#include <cmath>
#include <numbers>
#include <random>

namespace bench {

namespace {

// Takes the largest divisor up to the square root as the height, so the grid is as near to square
// as whole numbers allow and w >= h for a positive count. 1000 gives 40 x 25; a prime such as 7
// gives 7 x 1.
void Factor(int64_t quads, int64_t *w, int64_t *h) {
    int64_t best = 1;
    for (int64_t d = 1; d * d <= quads; ++d)
        if (quads % d == 0) best = d;
    *w = quads / best;
    *h = best;
}

} // namespace

int64_t GridWidth(int64_t quads) {
    int64_t w, h;
    Factor(quads, &w, &h);
    return w;
}

// Step 0 is 1000 quads and each step multiplies by ten, so step 2 is 100000.
int64_t SweepQuads(int step) {
    int64_t n = 1000;
    for (int i = 0; i < step; ++i) n *= 10;
    return n;
}

hostsim::Mesh GridMesh(int64_t quads, int64_t selected) {
    int64_t w, h;
    Factor(quads, &w, &h);
    hostsim::Mesh m;
    const int64_t columns = w + 1;
    hostsim::UVMap map;
    map.name = "Texture";
    // Points go in row by row, so point (i, j) has index j * columns + i; the polygons below and
    // DistinctGridMesh rely on that.
    for (int64_t j = 0; j <= h; ++j)
        for (int64_t i = 0; i <= w; ++i) {
            m.points.push_back({double(i), double(j), 0.0});
            map.points.Set(uint32_t(m.points.size() - 1),
                           hostsim::UV{float(double(i) / double(w)), float(double(j) / double(h))});
        }
    std::mt19937 rng(12345);
    for (int64_t j = 0; j < h; ++j)
        for (int64_t i = 0; i < w; ++i) {
            // The quad's corners run around its edge. With w = 40 there are 41 columns, so the
            // quad at i = 2, j = 1 has a = 43 and the points 43, 44, 85, 84.
            uint32_t a = uint32_t(j * columns + i);
            uint32_t polygon = uint32_t(m.polygons.size());
            m.polygons.push_back({a, a + 1, a + 1 + uint32_t(columns), a + uint32_t(columns)});
            // About one quad in ten goes on to get values of its own, at all four corners, with U
            // moved by 0.25 from the shared value.
            if (rng() % 10 != 0) continue;
            for (uint32_t point : m.polygons.back()) {
                const hostsim::UV &shared = *map.points.Find(point);
                map.corners[{polygon, point}] = hostsim::UV{shared.u + 0.25f, shared.v};
            }
        }
    m.maps.push_back(std::move(map));
    m.currentMap = "Texture";
    // Selects the first points in index order, and all of them when more are asked for than exist.
    for (int64_t p = 0; p < selected && p < int64_t(m.points.size()); ++p) m.selectedPoints.push_back(uint32_t(p));
    return m;
}

hostsim::Mesh DistinctGridMesh(int64_t quads) {
    hostsim::Mesh m = GridMesh(quads);
    int64_t w, h;
    Factor(quads, &w, &h);
    const int64_t columns = w + 1, rows = h + 1;
    // Steps of 1 / (2 * count) round to distinct floats: shared values lie in [0, 0.5), where
    // floats are at most 2^-25 apart, own ones in [0.5, 1], at most 2^-24 apart, so up to 2^24
    // points and 2^23 own values (10^7 quads have about 10^7 and 4 x 10^6).
    const double points = double(columns * rows);
    hostsim::UVMap &map = m.maps[0];
    // U is ranked down the columns and V along the rows, so sorting by U does not give back the
    // index order. On a 2 x 2 grid, with 9 points, the point i = 1, j = 2 gets U = 5/18 and V =
    // 7/18.
    for (int64_t j = 0; j < rows; ++j)
        for (int64_t i = 0; i < columns; ++i)
            map.points.Set(uint32_t(j * columns + i), hostsim::UV{float(double(i * rows + j) / (2 * points)),
                                                                  float(double(j * columns + i) / (2 * points))});
    const double corners = double(map.corners.size());
    double rank = 0;
    // Values change in place, so the same corners keep values of their own. Four corners would get
    // U 0.5, 0.625, 0.75, 0.875 and V 0.875, 0.75, 0.625, 0.5.
    for (auto &[corner, uv] : map.corners) {
        // V ranked in the opposite order from U, so that neither key follows the other.
        uv = hostsim::UV{float(0.5 + rank / (2 * corners)), float(1.0 - (rank + 1) / (2 * corners))};
        ++rank;
    }
    return m;
}

hostsim::Mesh MirrorMesh(int64_t pairs, int32_t k) {
    hostsim::Mesh m;
    hostsim::UVMap map;
    map.name = "Texture";
    // Point 0 lies on the mirror plane and belongs to no polygon. The points of a pair therefore
    // start at 1 + 2 * k * pair, the k sources before their k reflections.
    m.points.push_back({0.0, 0.0, 0.0});
    map.points.Set(0, hostsim::UV{0.5f, 0.5f});
    std::mt19937 rng(777);
    std::uniform_real_distribution<double> coordinate(0.0, 1.0);
    m.selectedPoints.push_back(0);
    for (int64_t pair = 0; pair < pairs; ++pair) {
        std::vector<uint32_t> source, target;
        const uint32_t first = uint32_t(m.points.size());
        for (int32_t i = 0; i < k; ++i) {
            // A ring of points in the x > 0 half, each one apart from the others.
            double angle = 2.0 * std::numbers::pi * double(i) / double(k);
            // Pair 100 has 100 % 97 = 3, so its x runs from 4 to 5 and its y from 99.5 to 100.5.
            // With x never below 1, a ring cannot touch its reflection, and pairs that share an x
            // range are at least 97 apart in y.
            double x = 1.0 + double(pair % 97) + 0.5 * (1.0 + std::cos(angle));
            double y = double(pair) + 0.5 * std::sin(angle);
            double z = coordinate(rng);
            m.points.push_back({x, y, z});
            map.points.Set(uint32_t(m.points.size() - 1),
                           hostsim::UV{float(0.5 + 0.4 * coordinate(rng)), float(coordinate(rng))});
            source.push_back(first + uint32_t(i));
        }
        // Reflection reverses the winding, so the ring is walked backwards to restore it:
        // target[0] mirrors the last source point.
        for (int32_t i = k - 1; i >= 0; --i) {
            // This refers into m.points, which the push_back below may reallocate, so p must not
            // be used after it.
            const auto &p = m.points[first + uint32_t(i)];
            m.points.push_back({-p[0], p[1], p[2]});
            map.points.Set(uint32_t(m.points.size() - 1),
                           hostsim::UV{float(0.1 * coordinate(rng)), float(coordinate(rng))});
            target.push_back(uint32_t(m.points.size() - 1));
        }
        const uint32_t s = uint32_t(m.polygons.size());
        m.polygons.push_back(source);
        m.polygons.push_back(target);
        // Every tenth corner of the target polygon gets a value of its own: with k = 64, the seven
        // at 0, 10, up to 60.
        for (int32_t i = 0; i < k; i += 10) map.corners[{s + 1, target[size_t(i)]}] = hostsim::UV{0.0f, 0.0f};
        m.selectedPolygons.push_back(s);
        m.selectedPolygons.push_back(s + 1);
    }
    m.maps.push_back(std::move(map));
    m.currentMap = "Texture";
    return m;
}

} // namespace bench
