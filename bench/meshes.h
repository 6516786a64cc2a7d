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

// The same grid with every U value distinct and every V value distinct, shared and of their own
// alike: shared values in [0, 0.5), ranked by column then row for U and by row then column for
// V, each own value in [0.5, 1) a rank of its own. No two samples tie on a key, so a sort over
// them does all its work (on GridMesh about 2,000 distinct U values make ties cheap).
hostsim::Mesh DistinctGridMesh(int64_t quads);

// `pairs` pairs of polygons of k points each, every target the mirror image of its source
// across x = 0, its points listed in reverse order. Selected: the centre point (index 0, UV
// (0.5, 0.5)) and all polygons, source then target, pair by pair. A tenth of the target points
// have a value of their own in their polygon.
hostsim::Mesh MirrorMesh(int64_t pairs, int32_t k);

// The columns of quads of GridMesh(quads), its rows being quads / columns.
int64_t GridWidth(int64_t quads);

// Quads of the grids the size sweeps use: 10^3, 10^4, 10^5, 10^6.
int64_t SweepQuads(int step);

} // namespace bench
