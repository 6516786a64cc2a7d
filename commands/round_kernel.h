// The arithmetic of RoundUVValue, apart from its host calls: the resolution table, the check
// of the panel's choices against it, and snapping one component to texel centres or borders
// (in double, one narrowing to float at the end, nothing clamped).
#pragma once

#include <math.h>
#include <stdint.h>

#include "../frame/exact_math.h"
#include "../frame/remembered.h"

constexpr int32_t kRoundResolutionCount = 10;
constexpr int32_t kRoundResolutions[kRoundResolutionCount] = {64, 128, 256, 512, 768, 1024, 1536, 2048, 3072, 4096};

enum RoundAlignment : int32_t { RoundCenter = 0, RoundBorder = 1 };
enum RoundAxis : int32_t { RoundAxisU = 0, RoundAxisV = 1, RoundAxisBoth = 2 };

struct RoundOptions {
    int32_t alignment;   // 0 centre, 1 border
    int32_t axis;        // 0 U, 1 V, 2 both
    double gridStep;     // 1 / R
    double centreOffset; // 0.5 / R for centres, 0 for borders
};

// Choices the tables have: what a confirmed panel must give before it is stored or used.
inline bool AreRoundChoices(const RoundChoices &c) {
    return (c.alignment == 0 || c.alignment == 1) && c.axis >= 0 && c.axis <= 2 && c.resolution >= 0 &&
           c.resolution < kRoundResolutionCount;
}

inline RoundOptions MakeRoundOptions(const RoundChoices &c) {
    double resolution = static_cast<double>(kRoundResolutions[c.resolution]);
    return {c.alignment, c.axis, 1.0 / resolution, c.alignment == RoundCenter ? 0.5 / resolution : 0.0};
}

// Texels per unit: 1 / grid step (exactly R for every resolution of the table).
inline double RoundScale(const RoundOptions &o) { return 1.0 / o.gridStep; }

// Borders: the nearest grid line, halves away from zero. Centres: the centre of the texel the
// value lies in; a value on a grid line belongs to the texel above it.
inline float SnapComponent(float x, const RoundOptions &o, double scale) {
    double texels = static_cast<double>(x) * scale;
    if (o.alignment == RoundBorder) return static_cast<float>(ModuleRound(texels) * o.gridStep);
    return static_cast<float>(ModuleFloor(texels) * o.gridStep + o.centreOffset);
}

// Snaps the component(s) the axis names, U before V; the other one stays as it is.
inline void SnapUV(const RoundOptions &o, double scale, float uv[2]) {
    if (o.axis != RoundAxisV) uv[0] = SnapComponent(uv[0], o, scale);
    if (o.axis != RoundAxisU) uv[1] = SnapComponent(uv[1], o, scale);
}
