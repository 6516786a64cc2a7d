// The arithmetic of UV_GetLength and UV_GetAngle, apart from their host calls: the point-scan
// callbacks that gather the UV pairs, the length of the polyline, the angle, and the text
// shown and copied. Everything after the gathering is in double.
#pragma once

#include <emmintrin.h> // SSE2, in every x86-64 processor
#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include "../frame/exact_math.h"
#include "../frame/format.h"
#include "../frame/host_api.h"
#include "uv_collector.h"

// 180 / pi, the double nearest to it (0x404CA5DC1A63C1F8).
constexpr double kDegreesPerRadian = 57.29577951308232;
// The longest text "%.8g" gives for a double is 15 characters; this leaves room.
constexpr size_t kMeasureTextSize = 40;

// A selected point with a value is appended; one without a value is skipped and takes no
// entry, so no value is ever read through a missing vector. Nothing is stored past the
// capacity, whatever the host delivers.
inline bool AppendCollectedUV(UVCollector *collector, const EDPointInfo *info) {
    if (!(info->flags & EDDF_SELECT) || info->vmapVec == nullptr) return false;
    if (collector->count >= collector->capacity) return false;
    UVPair &pair = static_cast<UVPair *>(collector->uvs)[collector->count++];
    pair.u = info->vmapVec[0];
    pair.v = info->vmapVec[1];
    return true;
}

// UV_GetLength's callback: visits every point.
inline EDError AppendSelectedUV(void *data, const EDPointInfo *info) {
    AppendCollectedUV(static_cast<UVCollector *>(data), info);
    return 0;
}

// UV_GetAngle's callback: stops the scan (4) right after the third stored pair.
inline EDError AppendFirstThreeUV(void *data, const EDPointInfo *info) {
    auto *collector = static_cast<UVCollector *>(data);
    if (!AppendCollectedUV(collector, info)) return 0;
    return collector->count > 2 ? 4 : 0;
}

// destination = source / |source|, summed as (z² + x²) + y²; 1, writing nothing, when the
// length is zero or not a number. Destination and source may be the same vector.
inline int NormalizeVector3(double destination[3], const double source[3]) {
    double s = (source[2] * source[2] + source[0] * source[0]) + source[1] * source[1];
    if (!(s > 0.0)) return 1;
    double factor = 1.0 / sqrt(s);
    double x = source[0] * factor, y = source[1] * factor, z = source[2] * factor;
    destination[0] = x;
    destination[1] = y;
    destination[2] = z;
    return 0;
}

static_assert(sizeof(UVPair) == 8, "a pair is two floats, read as one 64-bit load");

// One pair widened to double: (u, v).
inline __m128d WidenedPair(const UVPair *pair) {
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(pair))));
}

// The length of the open polyline through the pairs, in their order: the sum, segment after
// segment, of sqrt(du * du + dv * dv), du and dv in double. The square roots, which cost most,
// are taken two segments at a time (each lane is the same correctly rounded operation as the
// scalar one, on the same operands in the same order); the sum stays one addition after the
// other, so the result is the scalar loop's, bit for bit.
inline double PolylineLength(const UVPair *uvs, int32_t count) {
    double length = 0.0;
    int32_t i = 0;
    if (count >= 3) {
        __m128d a = WidenedPair(&uvs[0]);
        for (; i + 2 < count; i += 2) {
            const __m128d b = WidenedPair(&uvs[i + 1]), c = WidenedPair(&uvs[i + 2]);
            const __m128d first = _mm_sub_pd(b, a), second = _mm_sub_pd(c, b); // (du, dv) of each
            const __m128d squaresFirst = _mm_mul_pd(first, first), squaresSecond = _mm_mul_pd(second, second);
            const __m128d sums = _mm_add_pd(_mm_unpacklo_pd(squaresFirst, squaresSecond),
                                            _mm_unpackhi_pd(squaresFirst, squaresSecond)); // du² + dv²
            const __m128d roots = _mm_sqrt_pd(sums);
            length = length + _mm_cvtsd_f64(roots);
            length = length + _mm_cvtsd_f64(_mm_unpackhi_pd(roots, roots));
            a = c;
        }
    }
    for (; i + 1 < count; ++i) {
        double du = static_cast<double>(uvs[i + 1].u) - static_cast<double>(uvs[i].u);
        double dv = static_cast<double>(uvs[i + 1].v) - static_cast<double>(uvs[i].v);
        length = length + sqrt(du * du + dv * dv);
    }
    return length;
}

// Two pairs: the unsigned angle between the first-to-second direction and the U axis. Three:
// the angle at the second point between the lines to the first and to the third. In degrees;
// the cosine goes to the arc cosine unclamped, so a result may be not a number.
inline double MeasuredAngle(const UVPair *uvs, int32_t count) {
    double p0u = uvs[0].u, p0v = uvs[0].v, p1u = uvs[1].u, p1v = uvs[1].v;
    double q;
    if (count == 2) {
        double du = p1u - p0u, dv = p1v - p0v;
        q = du / sqrt(du * du + dv * dv);
    } else {
        double p2u = uvs[2].u, p2v = uvs[2].v;
        double a[3] = {p0u - p1u, p0v - p1v, 0.0};
        double b[3] = {p2u - p1u, p2v - p1v, 0.0};
        NormalizeVector3(a, a); // a zero vector stays zero
        NormalizeVector3(b, b);
        q = a[0] * b[0] + a[1] * b[1];
    }
    return ModuleAcos(q) * kDegreesPerRadian;
}

// "%.8g" of the value; any value that is not a number reads "nan", whatever its sign bit and
// whatever the platform's formatter would make of it.
inline void FormatMeasuredValue(double value, char *text, size_t size) {
    if (isnan(value))
        FormatText(text, size, "%s", "nan");
    else
        FormatText(text, size, "%.8g", value);
}
