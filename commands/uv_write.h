// How the point commands write a point's shared UV value; UV_Sym_Pol, which also writes values
// of a polygon's own, and the tool write their own way.
#pragma once

#include <math.h>

#include "../frame/host_api.h"

inline bool IsFiniteUV(const float uv[2]) { return isfinite(uv[0]) && isfinite(uv[1]); }

// The write of a value that may not be finite (copied from a point whose value is not a
// number, or carried there by the arithmetic), to a point that may be none: such a value never
// reaches the map, and no point is no write. UV_SetAlign and RoundUVValue write this way.
inline void WriteFiniteUV(MeshEditOp *edit, LWPntID point, const char *mapName, const float uv[2]) {
    if (point == nullptr || !IsFiniteUV(uv)) return;
    edit->pntVMap(edit->state, point, LWVMAP_TXUV, mapName, 2, uv);
}

// The write of a value its kernel has already found finite (MirrorValue, RotateAboutPivot), to
// the point as the host delivered it. The mirror and rotation commands write this way.
inline void WriteUV(MeshEditOp *edit, LWPntID point, const char *mapName, const float uv[2]) {
    edit->pntVMap(edit->state, point, LWVMAP_TXUV, mapName, 2, uv);
}
