#include "sym_group.h"

#include <string.h>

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

// A key whose unsigned order is that of CompareUVCoordinates: -0 and +0 alike, every number
// below every value that is not one, and all of those alike.
uint32_t CoordinateKey(float x) {
    if (isnan(x)) return 0xFFFFFFFFu;
    if (x == 0.0f) x = 0.0f;
    uint32_t bits;
    memcpy(&bits, &x, sizeof bits);
    return (bits & 0x80000000u) ? ~bits : (bits | 0x80000000u);
}

// The V sort applies within a run of one U only, and a U that is not a number makes a run of
// its own sample, so such a sample orders by U alone (then the order found).
uint64_t SampleKey(const UVSample &s) {
    const uint64_t high = CoordinateKey(s.u);
    return (high << 32) | (isnan(s.u) ? 0u : CoordinateKey(s.v));
}

} // namespace

bool SortSymSamplesByKey(UVSample *samples, int32_t count, SymSortKey *keys, UVSample *moved) {
    for (int32_t i = 0; i < count; ++i)
        if (samples[i].order != i) return false;
    const size_t n = static_cast<size_t>(count);
    SymSortKey *from = keys;
    SymSortKey *to = keys + n;
    constexpr int kBits = 11; // six passes; 48 KiB of counts
    constexpr int kPasses = (64 + kBits - 1) / kBits;
    constexpr size_t kBuckets = size_t(1) << kBits;
    static_assert(kPasses * kBits >= 64, "every key bit is sorted on");
    uint32_t counts[kPasses][kBuckets];
    memset(counts, 0, sizeof counts);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t key = SampleKey(samples[i]);
        from[i] = {key, static_cast<int32_t>(i)};
        for (int p = 0; p < kPasses; ++p) ++counts[p][(key >> (p * kBits)) & (kBuckets - 1)];
    }
    // Least significant digit first; each pass is stable, so equal keys keep the order found.
    for (int p = 0; p < kPasses; ++p) {
        uint32_t *bucket = counts[p];
        const uint64_t digit = (from[0].key >> (p * kBits)) & (kBuckets - 1);
        if (n == 0 || bucket[digit] == n) continue; // one digit for all: nothing moves
        uint32_t start = 0;
        for (size_t b = 0; b < kBuckets; ++b) {
            const uint32_t c = bucket[b];
            bucket[b] = start;
            start += c;
        }
        for (size_t i = 0; i < n; ++i) to[bucket[(from[i].key >> (p * kBits)) & (kBuckets - 1)]++] = from[i];
        SymSortKey *t = from;
        from = to;
        to = t;
    }
    for (size_t i = 0; i < n; ++i) moved[i] = samples[from[i].sample];
    return true;
}

int32_t SplitSymSamples(const UVSample *samples, int32_t count, SymRunEntry *table) {
    int32_t runs = 0;
    for (int32_t first = 0; first < count;) {
        const int32_t length = StretchLength(samples, first, count, SampleU);
        table[runs++].runLength = length;
        first += length;
    }
    int32_t handles = 0;
    int32_t first = 0;
    for (int32_t r = 0; r < runs; ++r) {
        const int32_t end = first + table[r].runLength;
        while (first < end) {
            table[handles].handleLength = StretchLength(samples, first, end, SampleV);
            first += table[handles++].handleLength;
        }
    }
    return handles;
}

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
