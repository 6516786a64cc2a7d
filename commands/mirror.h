// Mirroring selected points two by two across a centre line: U = m for UV_XSymmetrize (axis 0),
// V = m for UV_YSymmetrize (axis 1). In each pair the first point is the source and keeps its
// value; the second receives the reflected value.
#pragma once

#include "../frame/host_api.h"

// The last centre of each command (entry 0 UV_XSymmetrize, entry 1 UV_YSymmetrize), 0.5 when
// the module is loaded; offered by the next even-count run of the same command.
extern float MirrorCentres[2];

// Sources within this distance of the centre land on it exactly (bit pattern 0x34000000).
constexpr float kMirrorSnap = 0x1p-23f;

// Component `value` reflected across `centre`, in single precision: d = value - centre, then
// the centre itself when |d| <= 2^-23, else centre - d. Nothing is clamped.
float MirrorComponent(float value, float centre);

// The target of a pair: the source's value with component `axis` reflected across `centre`.
// False, leaving `target` alone, when the result is not finite (the host takes no such value).
bool MirrorValue(const float source[2], int axis, float centre, float target[2]);

// The centre panel of an even-count run: offers MirrorCentres[axis]; on confirmation stores the
// typed value (narrowed to float) there, gives it in *centre and returns true. False when the
// panel services are missing, the panel cannot be built or it was cancelled.
bool AskMirrorCentre(GlobalFunc *global, int axis, float *centre);

// The shared body of both commands; returns the activation status.
int SymmetrizePoints(GlobalFunc *global, MeshEditBegin *editBegin, int axis);
