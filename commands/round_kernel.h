// The arithmetic of RoundUVValue, apart from its host calls: the resolution table, the
// remembered field, and snapping one component to texel centres or borders (in double, one
// narrowing to float at the end, nothing clamped).
#pragma once

#include <math.h>
#include <stdint.h>

#include "../frame/exact_math.h"
#include "../frame/panels.h"

constexpr int32_t kRoundResolutionCount = 10;
constexpr int32_t kRoundResolutions[kRoundResolutionCount] = {64,   128,  256,  512,  768,
                                                              1024, 1536, 2048, 3072, 4096};

enum RoundAlignment : int32_t { RoundCenter = 0, RoundBorder = 1 };
enum RoundAxis : int32_t { RoundAxisU = 0, RoundAxisV = 1, RoundAxisBoth = 2 };

struct RoundOptions {
    int32_t alignment;   // 0 centre, 1 border
    int32_t axis;        // 0 U, 1 V, 2 both
    double gridStep;     // 1 / R
    double centreOffset; // 0.5 / R for centres, 0 for borders
};

// The three panel choices as RememberedChoices holds them.
struct RoundChoices {
    int32_t alignment;  // bit 4
    int32_t axis;       // bits 5-6
    int32_t resolution; // bits 8-11, index into kRoundResolutions
};

inline RoundChoices ReadRoundChoices(uint32_t word) {
    return {static_cast<int32_t>((word >> 4) & 0x1u), static_cast<int32_t>((word >> 5) & 0x3u),
            static_cast<int32_t>((word >> 8) & 0xFu)};
}

inline bool AreRoundChoices(const RoundChoices &c) {
    return (c.alignment == 0 || c.alignment == 1) && c.axis >= 0 && c.axis <= 2 &&
           c.resolution >= 0 && c.resolution < kRoundResolutionCount;
}

// The other owners' bits 0-3 and 12-15 kept, bit 7 and bits 16-31 written 0.
inline uint32_t StoreRoundChoices(uint32_t word, const RoundChoices &c) {
    return (word & kKeepForRound) | (static_cast<uint32_t>(c.alignment) << 4) |
           (static_cast<uint32_t>(c.axis) << 5) | (static_cast<uint32_t>(c.resolution) << 8);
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
