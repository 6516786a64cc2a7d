// The arithmetic of UV_XSymmetrize and UV_YSymmetrize, apart from their host calls: the
// reflection of one component across the centre line, with the snap of sources that lie on it.
#pragma once

#include <math.h>

// Sources within this distance of the centre land on it exactly (bit pattern 0x34000000).
constexpr float kMirrorSnap = 0x1p-23f;

// Component `value` reflected across `centre`, in single precision: d = value - centre, then
// the centre itself when |d| <= 2^-23, else centre - d. Nothing is clamped.
//
// One of three reflections in the module that look alike and must stay apart: this one is in
// float with the snap; UV_Sym_Pol's (sympol::ReflectUV) is in float without a snap, two
// roundings, m - (u - m); the tool's APPLY (MirrorCoordinate) is in double, one rounding at
// the end. Each gives the values its command is defined to write, bit for bit: merged, any of
// them would write different values, and a pair of points on the centre line would no longer
// meet.
inline float MirrorComponent(float value, float centre) {
    float d = value - centre;
    if (fabsf(d) <= kMirrorSnap) return centre;
    return centre - d;
}

// The target of a pair: the source's value with component `axis` reflected across `centre`.
// False, leaving `target` alone, when the result is not finite (the host takes no such value).
inline bool MirrorValue(const float source[2], int axis, float centre, float target[2]) {
    float mirrored[2] = {source[0], source[1]};
    mirrored[axis] = MirrorComponent(source[axis], centre);
    if (!isfinite(mirrored[0]) || !isfinite(mirrored[1])) return false;
    target[0] = mirrored[0];
    target[1] = mirrored[1];
    return true;
}
