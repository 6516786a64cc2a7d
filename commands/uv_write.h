// The one way the point commands write a point's shared UV value: a value that is not finite
// (copied from a point whose value is not a number, or carried there by the arithmetic) never
// reaches the map.
#pragma once

#include <math.h>

#include "../frame/host_api.h"

inline bool IsFiniteUV(const float uv[2]) { return isfinite(uv[0]) && isfinite(uv[1]); }

inline void WriteFiniteUV(MeshEditOp *edit, LWPntID point, const char *mapName,
                          const float uv[2]) {
    if (point == nullptr || !IsFiniteUV(uv)) return;
    edit->pntVMap(edit->state, point, LWVMAP_TXUV, mapName, 2, uv);
}
