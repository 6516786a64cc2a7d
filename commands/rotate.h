// Rotation of the selected points' UVs about the first point, so that the first-to-second
// direction lies along +U (axis 0) or +V (axis 1); the arithmetic is in rotate_kernel.h.
#pragma once

#include "../frame/host_api.h"

// The body of UV_RotX (axis 0) and UV_RotY (axis 1); returns the activation status.
int RotateToAxis(GlobalFunc *global, MeshEditBegin *editBegin, int axis);
