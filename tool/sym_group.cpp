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
// How far ahead the passes that read the samples out of order ask for the sample they will
// read: far enough that it has come from memory by then.
constexpr int32_t kPrefetchDistance = 16;

using DigitCounts = uint32_t[kPasses][kBuckets];

// Counts the digits of one key, for the radix sort's passes; done by the pass that makes the
// keys, so that the sort does not read its entries once more to count them.
inline void CountDigits(DigitCounts &histogram, uint32_t key) {
    for (int p = 0; p < kPasses; ++p) ++histogram[p][(key >> (p * kDigitBits)) & (kBuckets - 1)];
}

// Sorts the entries by their high 32 bits, whose digits the histogram has counted, keeping the
// order of equal ones (a least significant digit first radix sort, which carries the low 32
// bits along). A pass whose digit is the same for every entry moves nothing and is left out.
// The passes go back and forth between the two arrays; returns the one that holds the result.
uint64_t *SortByHighWord(uint64_t *entries, uint64_t *scratch, int32_t count, DigitCounts &histogram) {
    if (count == 0) return entries;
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

// The order of the reference grouping's two sorts, by two stable radix sorts: by V first, then by
// U, so that equal U keep the V order and equal values the order found. A U that is not a
// number makes a run of one sample whose V the reference grouping never sorts, so such samples
// take the V key 0 and keep the order found. Then the runs and handles are measured off the
// sorted order, with the equality of the reference grouping: equal keys, except that a
// coordinate that is not a number equals nothing. Returns the number of handles; order ends as
// the samples' indices in the grouped order.
//
// The samples are read once, in order: the U keys wait in the table until the V order is known.
// The U sort then sorts positions in the V order rather than samples, beside an array that
// holds, per position, the sample and the rank of its V among the distinct V keys; so that
// the last pass reads one 8-byte entry per sample where it would read the sample's V. scratch
// holds two arrays of count entries: the V sort goes back and forth between them, the U sort
// between order and the one the V order does not occupy.
int32_t OrderByRadix(const UVSample *samples, int32_t count, uint64_t *order, uint64_t *scratch, SymRunEntry *table) {
    if (count == 0) return 0;
    static_assert(sizeof(DigitCounts) <= 32 * 1024, "the digit counts fit on the stack");
    DigitCounts histogram = {};
    uint64_t *const first = scratch;
    uint64_t *const second = scratch + count;
    for (int32_t k = 0; k < count; ++k) {
        const uint32_t u = CoordinateKey(samples[k].u);
        const uint32_t v = u == UINT32_MAX ? 0 : CoordinateKey(samples[k].v);
        CountDigits(histogram, v);
        memcpy(&table[k].runLength, &u, sizeof u);
        first[k] = (static_cast<uint64_t>(v) << 32) | static_cast<uint32_t>(k);
    }
    uint64_t *const byV = SortByHighWord(first, second, count, histogram);
    uint64_t *const free = byV == first ? second : first;
    // In the V order: each position's U key and position go to order for the U sort, its
    // sample and V rank stay where they are. A V that is not a number equals nothing and so
    // takes a rank of its own.
    memset(histogram, 0, sizeof histogram);
    uint32_t rank = 0;
    uint32_t lastV = 0;
    for (int32_t k = 0; k < count; ++k) {
        const uint32_t sample = static_cast<uint32_t>(byV[k]);
        const uint32_t v = static_cast<uint32_t>(byV[k] >> 32);
        if (k + kPrefetchDistance < count)
            __builtin_prefetch(&table[static_cast<uint32_t>(byV[k + kPrefetchDistance])]);
        uint32_t u;
        memcpy(&u, &table[sample].runLength, sizeof u);
        if (k > 0 && (v != lastV || v == UINT32_MAX)) ++rank;
        lastV = v;
        CountDigits(histogram, u);
        order[k] = (static_cast<uint64_t>(u) << 32) | static_cast<uint32_t>(k);
        byV[k] = (static_cast<uint64_t>(rank) << 32) | sample;
    }
    const uint64_t *sorted = SortByHighWord(order, free, count, histogram);
    int32_t runs = 0;
    int32_t handles = 0;
    int32_t runStart = 0;
    int32_t handleStart = 0;
    uint32_t lastU = 0;
    uint32_t lastRank = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (k + kPrefetchDistance < count)
            __builtin_prefetch(&byV[static_cast<uint32_t>(sorted[k + kPrefetchDistance])]);
        const uint32_t u = static_cast<uint32_t>(sorted[k] >> 32);
        const uint64_t entry = byV[static_cast<uint32_t>(sorted[k])];
        const uint32_t vRank = static_cast<uint32_t>(entry >> 32);
        const bool run = k == 0 || u != lastU || u == UINT32_MAX;
        const bool handle = run || vRank != lastRank;
        if (run && k > 0) table[runs++].runLength = k - runStart;
        if (handle && k > 0) table[handles++].handleLength = k - handleStart;
        if (run) runStart = k;
        if (handle) handleStart = k;
        order[k] = static_cast<uint32_t>(entry);
        lastU = u;
        lastRank = vRank;
    }
    table[runs].runLength = count - runStart;
    table[handles].handleLength = count - handleStart;
    return handles + 1;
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
    return OrderByRadix(samples, count, order, scratch, table);
}

void FillSymHandles(const UVSample *samples, SymSampleOrder order, const SymRunEntry *table, int32_t handleCount,
                    SymHandle *handles, CornerRef *refPool, int32_t *refCorners) {
    // refPool may lie over the samples (see the header): every sample is copied out before a
    // ref is stored, and both go through memcpy, as the memory changes its type under them.
    int32_t next = 0;
    CornerRef *free = refPool;
    const CornerRef end = {nullptr, nullptr};
    for (int32_t h = 0; h < handleCount; ++h) {
        SymHandle &handle = handles[h];
        UVSample first;
        memcpy(&first, &order(samples, next), sizeof first);
        handle.u = first.u;
        handle.v = first.v;
        handle.refs = free;
        handle.refCount = table[h].handleLength;
        handle.changed = 0;
        for (int32_t k = 0; k < handle.refCount; ++k, ++next) {
            if (next + kPrefetchDistance < order.count)
                __builtin_prefetch(&samples[static_cast<uint32_t>(order.entries[next + kPrefetchDistance])]);
            UVSample s;
            memcpy(&s, &order(samples, next), sizeof s);
            const CornerRef ref = {s.polygon, s.point};
            memcpy(static_cast<void *>(free), &ref, sizeof ref);
            if (refCorners != nullptr) refCorners[free - refPool] = s.corner;
            ++free;
        }
        // the null entry that ends this handle's refs
        memcpy(static_cast<void *>(free), &end, sizeof end);
        if (refCorners != nullptr) refCorners[free - refPool] = -1;
        ++free;
    }
    handles[handleCount] = SymHandle{};
}

void GatherSymRefs(const UVSample *samples, uint64_t *order, SymRunEntry *table, int32_t count, int32_t handleCount,
                   CornerRef *refs) {
    int32_t k = 0;
    for (int32_t h = 0; h < handleCount; ++h) {
        const int32_t end = k + table[h].handleLength;
        for (const int32_t first = k; k < end; ++k) {
            if (k + kPrefetchDistance < count)
                __builtin_prefetch(&samples[static_cast<uint32_t>(order[k + kPrefetchDistance])]);
            const UVSample &s = samples[static_cast<uint32_t>(order[k])];
            refs[k] = CornerRef{s.polygon, s.point};
            uint64_t entry = static_cast<uint32_t>(s.corner);
            if (k == first) {
                uint32_t u, v;
                memcpy(&u, &s.u, sizeof u);
                memcpy(&v, &s.v, sizeof v);
                memcpy(&table[h].runLength, &u, sizeof u);
                entry |= static_cast<uint64_t>(v) << 32;
            }
            order[k] = entry;
        }
    }
}

void SpreadSymRefs(const CornerRef *refs, const SymRunEntry *table, int32_t handleCount, CornerRef *refPool) {
    // The pool may be the samples' block, whose type it changes: stored through memcpy.
    const CornerRef end = {nullptr, nullptr};
    CornerRef *free = refPool;
    for (int32_t h = 0; h < handleCount; ++h) {
        const size_t n = static_cast<size_t>(table[h].handleLength);
        memcpy(static_cast<void *>(free), refs, n * sizeof *refs);
        refs += n;
        free += n;
        memcpy(static_cast<void *>(free), &end, sizeof end);
        ++free;
    }
}

void FillGatheredSymHandles(const uint64_t *order, const SymRunEntry *table, int32_t handleCount, CornerRef *refPool,
                            SymHandle *handles, int32_t *refCorners) {
    int32_t k = 0;
    int32_t r = 0;
    for (int32_t h = 0; h < handleCount; ++h) {
        SymHandle &handle = handles[h];
        const uint32_t v = static_cast<uint32_t>(order[k] >> 32);
        memcpy(&handle.u, &table[h].runLength, sizeof handle.u);
        memcpy(&handle.v, &v, sizeof handle.v);
        handle.refs = refPool + r;
        handle.refCount = table[h].handleLength;
        handle.changed = 0;
        for (int32_t j = 0; j < handle.refCount; ++j) refCorners[r++] = static_cast<int32_t>(order[k++]);
        refCorners[r++] = -1;
    }
    handles[handleCount] = SymHandle{};
}
