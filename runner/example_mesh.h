// The project's own example model: a strip of quads symmetric about X = 0, its UV map "Texture"
// laid out with a small asymmetry for the symmetry commands to mend and a seam down the middle
// (the right half's corners on X = 0 have per-polygon values of their own).
#pragma once

#include "../hostsim/mesh.h"

namespace orbhost {

// Points on a 5 by 3 grid, x = -2..2 and y = 0..2, index x + 2 + 5 * y; quads left to right,
// bottom row first, on the surfaces "Left" (x < 0) and "Right".
hostsim::Mesh ExampleMesh();

} // namespace orbhost
