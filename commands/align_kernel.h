// The arithmetic of UV_SetAlign, apart from its host calls: the five modes' values and the
// "ClipBrd" text (the remembered mode is in frame/remembered.h). Each float and double step is
// the one the command defines; the results are compared bit for bit.
#pragma once

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include "../frame/format.h"
#include "../frame/remembered.h"

enum AlignMode : int32_t {
    AlignU = 0,
    AlignV = 1,
    AlignUV = 2,
    AlignOrth = 3,
    AlignEach = 4,
};
constexpr int32_t kAlignModeCount = 5;

inline bool IsAlignMode(int32_t mode) { return mode >= 0 && mode < kAlignModeCount; }

// " U" and " V": component `mode` of the point's value p takes that of uv, the other stays.
inline void AlignComponent(int32_t mode, const float uv[2], float p[2]) { p[mode] = uv[mode]; }

// The line through the first point a and the last point b, in double.
struct OrthLine {
    double au, av; // a
    double du, dv; // b - a
    double r;      // 1 / |b - a|^2
};

// False when a and b share one UV (or give no usable length): then there is no line to
// project onto, and the caller refuses the run rather than write non-finite values.
inline bool MakeOrthLine(const float a[2], const float b[2], OrthLine *line) {
    double au = a[0], av = a[1];
    double du = static_cast<double>(b[0]) - au;
    double dv = static_cast<double>(b[1]) - av;
    double length2 = dv * dv + du * du;
    double r = 1.0 / length2;
    if (!(length2 > 0.0) || !isfinite(r)) return false;
    *line = {au, av, du, dv, r};
    return true;
}

// The orthogonal projection of p onto the line, narrowed to float once per component.
// False, leaving q alone, when it is not finite (a point whose own value is not a number).
inline bool ProjectOntoLine(const OrthLine &line, const float p[2], float q[2]) {
    double t = ((static_cast<double>(p[1]) - line.av) * line.dv + (static_cast<double>(p[0]) - line.au) * line.du) *
               line.r;
    float qu = static_cast<float>(line.au + t * line.du);
    float qv = static_cast<float>(line.av + t * line.dv);
    if (!isfinite(qu) || !isfinite(qv)) return false;
    q[0] = qu;
    q[1] = qv;
    return true;
}

// "Each": n points spread evenly from a to b in single precision, each inner point one step on
// from the previous one (accumulated, not recomputed from a).
struct EvenSpread {
    float w[2]; // the position last handed out, a at the start
    float s[2]; // the step
};

inline EvenSpread StartEvenSpread(const float a[2], const float b[2], int32_t n) {
    float intervals = static_cast<float>(n - 1);
    EvenSpread spread;
    spread.w[0] = a[0];
    spread.w[1] = a[1];
    spread.s[0] = (b[0] - a[0]) / intervals;
    spread.s[1] = (b[1] - a[1]) / intervals;
    return spread;
}

inline void NextEvenPosition(EvenSpread *spread) {
    spread->w[0] = spread->w[0] + spread->s[0];
    spread->w[1] = spread->w[1] + spread->s[1];
}

// The "ClipBrd" text of the shown percent values: the chosen component for " U" and " V",
// both otherwise; always with a line feed at the end.
inline int FormatAlignClipText(int32_t mode, float u, float v, char *text, size_t size) {
    if (mode == AlignU) return FormatText(text, size, "%.8g\n", static_cast<double>(u));
    if (mode == AlignV) return FormatText(text, size, "%.8g\n", static_cast<double>(v));
    return FormatText(text, size, "%.8g, %.8g\n", static_cast<double>(u), static_cast<double>(v));
}
