// What RoundUVValue leaves off its grid: it snaps the shared values of the selected points only,
// so the corners of the selection that have values of their own keep them as they were. A run
// over a library says how many of those are off the grid, so that "snap everything" does not
// hide the seams it did not touch.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "../hostsim/mesh.h"

namespace orbhost {

struct OffGridReport {
    size_t corners = 0; // corners of the foreground polygons whose point is selected
    size_t offGrid = 0; // of them, those with a value of their own off the grid
    std::string map;    // the map looked at
};

// The corners of `mesh`'s selection in its current map whose own value RoundUVValue's grid
// (texels per unit `resolution`, snapped to texel centres or borders, on U (0), V (1) or both
// (2)) would move: snapping a component as the command does gives another float.
OffGridReport OffGridCorners(const hostsim::Mesh &mesh, int resolution, bool centres, int axis);

// "; 160 of 4104 corners of the selection keep values of their own off the grid".
std::string OffGridClause(const OffGridReport &report);

} // namespace orbhost
