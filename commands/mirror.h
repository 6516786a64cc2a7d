// Mirroring selected points two by two across a centre line: U = m for UV_XSymmetrize (axis 0),
// V = m for UV_YSymmetrize (axis 1). In each pair the first point is the source and keeps its
// value; the second receives the reflected value (mirror_kernel.h).
#pragma once

#include "../frame/host_api.h"

// The last centre of each command (entry 0 UV_XSymmetrize, entry 1 UV_YSymmetrize), 0.5 when
// the module is loaded; offered by the next even-count run of the same command.
extern float MirrorCentres[2];

// The centre panel of an even-count run: offers MirrorCentres[axis]; on confirmation stores the
// typed value (narrowed to float) there, gives it in *centre and returns true. False when the
// panel services are missing, the panel cannot be built or it was cancelled.
bool AskMirrorCentre(GlobalFunc *global, int axis, float *centre);

// The shared body of both commands; returns the activation status.
int SymmetrizePoints(GlobalFunc *global, MeshEditBegin *editBegin, int axis);
