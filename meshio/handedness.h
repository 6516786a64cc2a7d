// The two formats' spaces: LightWave is left-handed and lists a polygon's corners clockwise seen
// from its front; OBJ (and glTF, whose triangles are written as OBJ's polygons are) is
// right-handed and lists them counter-clockwise. A mesh holds the
// numbers of the file it came from (a mesh made in memory is LightWave's, the host's own);
// written to the other format it is converted: Z negated and every polygon's corners listed in
// reverse, which keeps the positions, the facing and the UVs that a reader converting between
// the spaces (as assimp's LWO importer does) shows for both files. Converting twice gives back
// the numbers and the corner order.
#pragma once

namespace meshio {

enum class Handedness { kKeep, kConvert };

// Z in the other space; 0 stays 0 (never -0), so that a flat model keeps its text.
inline double OtherHandedZ(double z) { return 0.0 - z; }

} // namespace meshio
