#include "sym_group.h"

#include <algorithm>
#include <math.h>

namespace {

bool OrdersBefore(float a, int32_t orderA, float b, int32_t orderB) {
    int c = CompareUVCoordinates(a, b);
    return c != 0 ? c < 0 : orderA < orderB;
}

// The length of the stretch from first on whose coordinate equals that of samples[first].
// The first sample always belongs to it, so the stretch is never empty, even when its
// coordinate is not a number and so equals nothing.
template <typename Coordinate>
int32_t StretchLength(const UVSample *samples, int32_t first, int32_t end, Coordinate coord) {
    int32_t k = first + 1;
    while (k < end && coord(samples[k]) == coord(samples[first])) ++k;
    return k - first;
}

float SampleU(const UVSample &s) { return s.u; }
float SampleV(const UVSample &s) { return s.v; }

} // namespace

int CompareUVCoordinates(float a, float b) {
    bool nanA = isnan(a);
    bool nanB = isnan(b);
    if (nanA || nanB) return nanA == nanB ? 0 : (nanA ? 1 : -1);
    if (a < b) return -1;
    if (a > b) return 1;
    return 0;
}

int32_t GroupSymSamples(UVSample *samples, int32_t count, SymRunEntry *table) {
    std::sort(samples, samples + count, [](const UVSample &a, const UVSample &b) {
        return OrdersBefore(a.u, a.order, b.u, b.order);
    });

    int32_t runs = 0;
    for (int32_t first = 0; first < count;) {
        int32_t length = StretchLength(samples, first, count, SampleU);
        table[runs++].runLength = length;
        if (length > 1)
            std::sort(samples + first, samples + first + length,
                      [](const UVSample &a, const UVSample &b) {
                          return OrdersBefore(a.v, a.order, b.v, b.order);
                      });
        first += length;
    }

    int32_t handles = 0;
    int32_t first = 0;
    for (int32_t r = 0; r < runs; ++r) {
        int32_t end = first + table[r].runLength;
        while (first < end) {
            table[handles].handleLength = StretchLength(samples, first, end, SampleV);
            first += table[handles++].handleLength;
        }
    }
    return handles;
}

void FillSymHandles(const UVSample *samples, const SymRunEntry *table, int32_t handleCount,
                    SymHandle *handles, CornerRef *refPool) {
    const UVSample *next = samples;
    CornerRef *free = refPool;
    for (int32_t h = 0; h < handleCount; ++h) {
        SymHandle &handle = handles[h];
        handle.u = next->u;
        handle.v = next->v;
        handle.refs = free;
        handle.refCount = table[h].handleLength;
        for (int32_t k = 0; k < handle.refCount; ++k, ++next) {
            free->polygon = next->polygon;
            free->point = next->point;
            ++free;
        }
        ++free; // the null entry that ends this handle's refs
    }
}
