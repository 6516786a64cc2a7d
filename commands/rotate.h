// Rotation of the selected points' UVs about the first point, so that the first-to-second
// direction lies along +U (axis 0) or +V (axis 1).
#pragma once

#include "../frame/host_api.h"
#include "uv_collector.h"

// The angle (radians) that turns the direction (dU, dV) onto +U (axis 0) or +V (axis 1):
// arccos of the matching component over the length, negated for axis 0 when dV > 0 and for
// axis 1 when dU < 0. Returns false, leaving *theta alone, when the angle is not a finite
// number (coincident points, values that are not numbers).
bool RotationAngle(int axis, double dU, double dV, double *theta);

// One point turned by (k, s) = (cos θ, sin θ) about the pivot (u0, v0), in double, narrowed to
// float at the end. Returns false, writing nothing, when either result is not finite.
bool RotateAboutPivot(double k, double s, double u0, double v0, float u, float v, float out[2]);

// The angle text: "%g" of 180 × θ / π (multiplied first).
void FormatRotationAngle(double theta, char *text, size_t size);

// Classic point-scan callback filling UVPointEntry records; points without a value are skipped.
EDError AppendSelectedUVPoint(void *collector, const EDPointInfo *info);

// The body of UV_RotX (axis 0) and UV_RotY (axis 1); returns the activation status.
int RotateToAxis(GlobalFunc *global, MeshEditBegin *editBegin, int axis);
