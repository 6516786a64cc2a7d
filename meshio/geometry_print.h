// A fingerprint of a mesh's points and polygons, so that a source kept for writing back over a
// file can tell whether the mesh still has the geometry it was read with, without keeping a
// second copy of that geometry. Points compare as numbers (-0 and +0 alike; a NaN coordinate
// matches nothing, itself included), polygons by their point indices in order.
#pragma once

#include <cstdint>

#include "hostsim/mesh.h"

namespace meshio {

struct GeometryPrint {
    uint64_t lanes[2] = {0, 0};
    bool comparable = true; // false: a coordinate is NaN
};

GeometryPrint PrintGeometry(const hostsim::Mesh &mesh);

// The mesh's points and polygons are the ones printed (up to a 128-bit fingerprint's chance).
bool SameGeometry(const GeometryPrint &print, const hostsim::Mesh &mesh);

} // namespace meshio
