// The arithmetic of the polygon UV symmetry command, free of host calls: the pair table
// entry, the reflection of one UV component about the centre, and the search of a mirrored
// position in the table.
#pragma once

#include <math.h>
#include <stdint.h>

// One point of the current source polygon.
struct MirrorEntry {
    // Model-space position; in the classic pass with the mirror component already negated.
    double position[3];
    // What the matching target point is to receive.
    float uv[2];
    // Nonzero when `uv` is defined: the source point had a value (its own in the polygon or
    // a shared one) and the reflection gave finite numbers. A target matching an entry
    // without one is left alone.
    int32_t hasValue;
};

namespace sympol {

// The UV a target receives from a source value `source`: component `uvAxis` reflected about
// `centre` (m - (u - m), each subtraction rounded to float), the other copied.
inline void ReflectUV(const float source[2], float centre, int32_t uvAxis, float out[2]) {
    const int32_t keep = 1 - uvAxis;
    out[keep] = source[keep];
    const float offset = source[uvAxis] - centre;
    out[uvAxis] = centre - offset;
}

// Exact equality of two positions, component by component: -0 equals +0, NaN never matches.
inline bool SamePosition(const double a[3], const double b[3]) {
    return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
}

// Index of the first of `count` entries whose position equals `position`, or -1.
inline int32_t FindMirrorEntry(const MirrorEntry *table, int32_t count, const double position[3]) {
    for (int32_t j = 0; j < count; ++j)
        if (SamePosition(table[j].position, position)) return j;
    return -1;
}

// Fills an entry's UV from the source point's value; `found` says whether the host had one.
// A value that is missing, or whose reflection is not a finite pair, leaves the entry without
// one, so no undefined or non-finite UV ever reaches a target.
inline void SetEntryUV(MirrorEntry *entry, bool found, const float source[2], float centre,
                       int32_t uvAxis) {
    entry->hasValue = 0;
    if (!found) return;
    float uv[2];
    ReflectUV(source, centre, uvAxis, uv);
    if (!isfinite(uv[0]) || !isfinite(uv[1])) return;
    entry->uv[0] = uv[0];
    entry->uv[1] = uv[1];
    entry->hasValue = 1;
}

} // namespace sympol
