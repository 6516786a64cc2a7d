#include "sym_group.h"

#include <algorithm>
#include <math.h>
#include <string.h>

namespace {

bool OrdersBefore(float a, int32_t orderA, float b, int32_t orderB) {
    int c = CompareUVCoordinates(a, b);
    return c != 0 ? c < 0 : orderA < orderB;
}

// The two comparison sorts of the reference grouping, in place: by U, then each run of one U by V.
void SortInPlace(UVSample *samples, int32_t count) {
    std::sort(samples, samples + count,
              [](const UVSample &a, const UVSample &b) { return OrdersBefore(a.u, a.order, b.u, b.order); });
    for (int32_t first = 0; first < count;) {
        int32_t k = first + 1;
        while (k < count && samples[k].u == samples[first].u) ++k;
        if (k - first > 1)
            std::sort(samples + first, samples + k,
                      [](const UVSample &a, const UVSample &b) { return OrdersBefore(a.v, a.order, b.v, b.order); });
        first = k;
    }
}

// An unsigned key that orders as CompareUVCoordinates does: -0 and +0 one key, every value
// that is not a number one key after +infinity.
uint32_t CoordinateKey(float x) {
    uint32_t bits;
    memcpy(&bits, &x, sizeof bits);
    const uint32_t magnitude = bits & 0x7FFFFFFFu;
    if (magnitude > 0x7F800000u) return UINT32_MAX;
    if (magnitude == 0) return 0x80000000u;
    return bits ^ (static_cast<uint32_t>(static_cast<int32_t>(bits) >> 31) | 0x80000000u);
}

constexpr int kDigitBits = 11;
constexpr uint32_t kBuckets = 1u << kDigitBits;
constexpr int kPasses = (32 + kDigitBits - 1) / kDigitBits;

// Sorts the entries by their high 32 bits, keeping the order of equal ones (a least significant
// digit first radix sort, which carries the low 32 bits along). A pass whose digit is the same
// for every entry moves nothing and is left out. The passes go back and forth between the two
// arrays; returns the one that holds the result.
uint64_t *SortByHighWord(uint64_t *entries, uint64_t *scratch, int32_t count) {
    if (count == 0) return entries;
    uint32_t histogram[kPasses][kBuckets] = {};
    for (int32_t k = 0; k < count; ++k) {
        const uint32_t key = static_cast<uint32_t>(entries[k] >> 32);
        for (int p = 0; p < kPasses; ++p) ++histogram[p][(key >> (p * kDigitBits)) & (kBuckets - 1)];
    }
    uint64_t *from = entries;
    uint64_t *to = scratch;
    for (int p = 0; p < kPasses; ++p) {
        uint32_t *buckets = histogram[p];
        const int shift = 32 + p * kDigitBits;
        const uint32_t first = static_cast<uint32_t>((from[0] >> shift) & (kBuckets - 1));
        if (buckets[first] == static_cast<uint32_t>(count)) continue;
        uint32_t sum = 0;
        for (uint32_t b = 0; b < kBuckets; ++b) {
            const uint32_t n = buckets[b];
            buckets[b] = sum;
            sum += n;
        }
        for (int32_t k = 0; k < count; ++k) {
            const uint64_t entry = from[k];
            to[buckets[(entry >> shift) & (kBuckets - 1)]++] = entry;
        }
        std::swap(from, to);
    }
    return from;
}

// Marks on an entry of the grouped order, in its high 32 bits once the sorts are done.
constexpr uint64_t kStartsRun = uint64_t{1} << 32;
constexpr uint64_t kStartsHandle = uint64_t{1} << 33;

// The order of the reference grouping's two sorts, by two stable radix sorts: by V first, then by
// U, so that equal U keep the V order and equal values the order found. A U that is not a
// number makes a run of one sample whose V the reference grouping never sorts, so such samples
// take the V key 0 and keep the order found. Then each entry is marked where a run or a handle
// starts, with the equality of the reference grouping: equal keys, except that a coordinate that
// is not a number equals nothing.
// Until then the table holds each sample's keys, so that the samples themselves are read in
// order, once; it is left zero-filled.
void OrderByRadix(const UVSample *samples, int32_t count, uint64_t *order, uint64_t *scratch, SymRunEntry *table) {
    for (int32_t k = 0; k < count; ++k) {
        const uint32_t u = CoordinateKey(samples[k].u);
        const uint32_t v = CoordinateKey(samples[k].v);
        memcpy(&table[k].runLength, &u, sizeof u);
        memcpy(&table[k].handleLength, &v, sizeof v);
        order[k] = (static_cast<uint64_t>(u == UINT32_MAX ? 0 : v) << 32) | static_cast<uint32_t>(k);
    }
    // Each step below reads one array and writes the other or the same, so that the result
    // lands in order without a copy.
    uint64_t *byV = SortByHighWord(order, scratch, count);
    for (int32_t k = 0; k < count; ++k) {
        const uint32_t sample = static_cast<uint32_t>(byV[k]);
        uint32_t u;
        memcpy(&u, &table[sample].runLength, sizeof u);
        byV[k] = (static_cast<uint64_t>(u) << 32) | sample;
    }
    const uint64_t *sorted = SortByHighWord(byV, byV == order ? scratch : order, count);
    uint32_t lastU = 0;
    uint32_t lastV = 0;
    for (int32_t k = 0; k < count; ++k) {
        const uint32_t sample = static_cast<uint32_t>(sorted[k]);
        const uint32_t u = static_cast<uint32_t>(sorted[k] >> 32);
        uint32_t v;
        memcpy(&v, &table[sample].handleLength, sizeof v);
        const bool run = k == 0 || u != lastU || u == UINT32_MAX;
        const bool handle = run || v != lastV || v == UINT32_MAX;
        order[k] = (run ? kStartsRun : 0) | (handle ? kStartsHandle : 0) | sample;
        lastU = u;
        lastV = v;
    }
    memset(table, 0, static_cast<size_t>(count) * sizeof *table);
}

// Runs of one U, then within each run handles of one V, from the samples sorted in place. A
// stretch always holds its first sample, even when that one's coordinate is not a number and so
// equals nothing.
int32_t SplitSorted(const UVSample *samples, int32_t count, SymRunEntry *table) {
    int32_t runs = 0;
    for (int32_t first = 0; first < count;) {
        int32_t k = first + 1;
        while (k < count && samples[k].u == samples[first].u) ++k;
        table[runs++].runLength = k - first;
        first = k;
    }
    int32_t handles = 0;
    int32_t first = 0;
    for (int32_t r = 0; r < runs; ++r) {
        const int32_t end = first + table[r].runLength;
        while (first < end) {
            int32_t k = first + 1;
            while (k < end && samples[k].v == samples[first].v) ++k;
            table[handles++].handleLength = k - first;
            first = k;
        }
    }
    return handles;
}

// The same from the marks of the grouped order.
int32_t SplitMarked(const uint64_t *order, int32_t count, SymRunEntry *table) {
    int32_t runs = -1;
    int32_t handles = -1;
    for (int32_t k = 0; k < count; ++k) {
        if (order[k] & kStartsRun) ++runs;
        if (order[k] & kStartsHandle) ++handles;
        ++table[runs].runLength;
        ++table[handles].handleLength;
    }
    return handles + 1;
}

} // namespace

int CompareUVCoordinates(float a, float b) {
    bool nanA = isnan(a);
    bool nanB = isnan(b);
    if (nanA || nanB) return nanA == nanB ? 0 : (nanA ? 1 : -1);
    if (a < b) return -1;
    if (a > b) return 1;
    return 0;
}

int32_t GroupSymSamples(UVSample *samples, int32_t count, uint64_t *order, uint64_t *scratch, SymRunEntry *table) {
    if (order == nullptr) {
        SortInPlace(samples, count);
        return SplitSorted(samples, count, table);
    }
    OrderByRadix(samples, count, order, scratch, table);
    return SplitMarked(order, count, table);
}

void FillSymHandles(const UVSample *samples, SymSampleOrder order, const SymRunEntry *table, int32_t handleCount,
                    SymHandle *handles, CornerRef *refPool, int32_t *refCorners) {
    int32_t next = 0;
    CornerRef *free = refPool;
    for (int32_t h = 0; h < handleCount; ++h) {
        SymHandle &handle = handles[h];
        const UVSample &first = order(samples, next);
        handle.u = first.u;
        handle.v = first.v;
        handle.refs = free;
        handle.refCount = table[h].handleLength;
        for (int32_t k = 0; k < handle.refCount; ++k, ++next) {
            const UVSample &s = order(samples, next);
            free->polygon = s.polygon;
            free->point = s.point;
            if (refCorners != nullptr) refCorners[free - refPool] = s.corner;
            ++free;
        }
        // the null entry that ends this handle's refs
        if (refCorners != nullptr) refCorners[free - refPool] = -1;
        ++free;
    }
}
