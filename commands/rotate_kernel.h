// The arithmetic of UV_RotX and UV_RotY, apart from their host calls: the point-scan callback
// that gathers the points with their UVs, the angle that turns the first-to-second direction
// onto the axis, the turn of one point about the pivot (all in double, narrowed to float only
// for the write) and the angle's text.
#pragma once

#include <math.h>
#include <stddef.h>

#include "../frame/exact_math.h"
#include "../frame/format.h"
#include "../frame/host_api.h"
#include "uv_collector.h"

constexpr double kPi = 3.141592653589793; // 0x400921FB54442D18

// The angle (radians) that turns the direction (dU, dV) onto +U (axis 0) or +V (axis 1):
// arccos of the matching component over the length, negated for axis 0 when dV > 0 and for
// axis 1 when dU < 0. Returns false, leaving *theta alone, when the angle is not a finite
// number (coincident points, values that are not numbers).
inline bool RotationAngle(int axis, double dU, double dV, double *theta) {
    double len = sqrt(dU * dU + dV * dV);
    double t;
    if (axis == 0) {
        t = ModuleAcos(dU / len);
        if (dV > 0) t = -t;
    } else {
        t = ModuleAcos(dV / len);
        if (dU < 0) t = -t;
    }
    if (!isfinite(t)) return false;
    *theta = t;
    return true;
}

// One point turned by (k, s) = (cos θ, sin θ) about the pivot (u0, v0), in double, narrowed to
// float at the end. Returns false, writing nothing, when either result is not finite.
inline bool RotateAboutPivot(double k, double s, double u0, double v0, float u, float v, float out[2]) {
    double a = static_cast<double>(u) - u0;
    double b = static_cast<double>(v) - v0;
    float nu = static_cast<float>((a * k - b * s) + u0);
    float nv = static_cast<float>((a * s + b * k) + v0);
    if (!isfinite(nu) || !isfinite(nv)) return false;
    out[0] = nu;
    out[1] = nv;
    return true;
}

// The angle text: "%g" of 180 × θ / π (multiplied first).
inline void FormatRotationAngle(double theta, char *text, size_t size) {
    FormatText(text, size, "%g", 180.0 * theta / kPi);
}

// Classic point-scan callback filling UVPointEntry records: a selected point with a value is
// appended with its ID, one without a value is skipped; nothing is stored past the capacity.
inline EDError AppendSelectedUVPoint(void *data, const EDPointInfo *info) {
    auto *collector = static_cast<UVCollector *>(data);
    if (!(info->flags & EDDF_SELECT)) return 0;
    if (info->vmapVec == nullptr || collector->count >= collector->capacity) return 0;
    UVPointEntry &entry = static_cast<UVPointEntry *>(collector->uvs)[collector->count++];
    entry.u = info->vmapVec[0];
    entry.v = info->vmapVec[1];
    entry.pointId = info->pnt;
    return 0;
}
