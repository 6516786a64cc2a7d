// The meshes the benchmarks play on, made in code so that every size is at hand without files.
#pragma once

#include <cstdint>

#include "hostsim/mesh.h"

namespace bench {

// A grid of quads (w by h with w * h = quads, as square as the count allows) in the z = 0
// plane. Every point has a shared UV, its grid position scaled to the unit square; about one
// polygon in ten, chosen by a fixed seed, has values of its own at its corners (a shifted
// island, so that neighbouring ones share values). Points are numbered row by row, so the
// samples come in no UV order. selectedPoints lists the first `selected` points in index order.
hostsim::Mesh GridMesh(int64_t quads, int64_t selected = 0);

// `pairs` pairs of polygons of k points each, every target the mirror image of its source
// across x = 0, its points listed in reverse order. Selected: the centre point (index 0, UV
// (0.5, 0.5)) and all polygons, source then target, pair by pair. A tenth of the target points
// have a value of their own in their polygon.
hostsim::Mesh MirrorMesh(int64_t pairs, int32_t k);

// Quads of the grids the size sweeps use: 10^3, 10^4, 10^5, 10^6.
int64_t SweepQuads(int step);

} // namespace bench
