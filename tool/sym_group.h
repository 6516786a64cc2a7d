// Grouping the UV values a collection found into handles: sort by U, split into runs of one U,
// sort each run by V, split into handles of one V. Pure: no host call, no allocation.
#pragma once

#include "sym_tool.h"

// One UV value found: a corner's value of its own (polygon set) or a point's shared value.
struct UVSample {
    float u;
    float v;
    LWPolID polygon;
    LWPntID point;
    int32_t order; // position in the order found; keeps equal values in that order
    // A corner that shows this value (for the corner index of APPLY), -1 for none.
    int32_t corner;
};
static_assert(offsetof(UVSample, v) == sizeof(float), "u and v form one two-float value, as the host reads it");
static_assert(sizeof(UVSample) >= 2 * sizeof(CornerRef) && alignof(UVSample) >= alignof(CornerRef),
              "a sample's room holds two refs: the refs can be written over the grouped samples");

// Entry r: the length of run r; entry h: the length of handle h.
struct SymRunEntry {
    int32_t runLength;
    int32_t handleLength;
};

// -1 when a orders before b, 1 after, 0 when they compare equal (0.0 and -0.0 do). A value
// that is not a number orders after every number and equal to any other such value, so the
// order is total and the sort always ends.
int CompareUVCoordinates(float a, float b);

// The order of the grouped samples: entry k names, in its low 32 bits, the sample that comes
// k-th. Null entries stand for the samples themselves, sorted in place. count, when given, is
// the number of entries, so that the samples can be asked for ahead of their reads.
struct SymSampleOrder {
    const uint64_t *entries;
    int32_t count = 0;
    const UVSample &operator()(const UVSample *samples, int32_t k) const {
        return entries != nullptr ? samples[static_cast<uint32_t>(entries[k])] : samples[k];
    }
};

// Groups the count samples and fills table (count entries, which need not be initialised) with
// the run and handle lengths. Returns the number of handles. Samples whose U and V compare equal
// with ==, and only those, share a handle: a value that is not a number makes a handle of its
// own, as it equals nothing. Within a handle the samples keep the order they were found in.
// With order (count entries) and scratch (2 * count) the samples stay where they are and order receives
// the grouped order (the samples' indices); without them the samples are sorted in place, as the reference algorithm
// does, by two comparison sorts. Both give the same grouping.
int32_t GroupSymSamples(UVSample *samples, int32_t count, uint64_t *order, uint64_t *scratch, SymRunEntry *table);

// Fills handleCount handles from the grouped samples: each takes its UV from its first sample
// and its refs from refPool (the samples' polygon and point, then one null entry). refPool
// holds count + handleCount entries, handles handleCount + 1 records (the last one zero), all
// written here: neither need be initialised.
// When the samples stand in the grouped order (order without entries), refPool may be the
// samples' own memory: a ref (16 bytes) is written only where the samples already read lay
// (32 bytes each), and count + handleCount refs never need more than the count samples' room.
// refCorners, when not null, has an entry per refPool entry and receives the samples' corners
// beside their refs (-1 beside each null entry).
void FillSymHandles(const UVSample *samples, SymSampleOrder order, const SymRunEntry *table, int32_t handleCount,
                    SymHandle *handles, CornerRef *refPool, int32_t *refCorners);

// The handles from the radix order in three steps, so that the samples and the ref pool never
// stand side by side while every sample is still read once, in the grouped order, and asked for
// ahead of its read.
// GatherSymRefs leaves the ref of the k-th grouped sample (its polygon and point) in refs[k]
// (count entries) and its corner in the low 32 bits of order[k]; each handle's value goes into
// the bits of its table entry's runLength (which the grouping no longer needs) for U and the
// high 32 bits of its first order entry for V. The samples are not needed after it.
void GatherSymRefs(const UVSample *samples, uint64_t *order, SymRunEntry *table, int32_t count, int32_t handleCount,
                   CornerRef *refs);
// Copies the gathered refs into refPool (count + handleCount entries; it may be the samples'
// block, never refs' own) with one null entry after each handle's.
void SpreadSymRefs(const CornerRef *refs, const SymRunEntry *table, int32_t handleCount, CornerRef *refPool);
// Fills handleCount handles (and the zero record after them) and refCorners (count +
// handleCount entries, -1 beside each null entry) from what GatherSymRefs left in order and
// table; the handles' refs point into refPool as SpreadSymRefs filled it.
void FillGatheredSymHandles(const uint64_t *order, const SymRunEntry *table, int32_t handleCount, CornerRef *refPool,
                            SymHandle *handles, int32_t *refCorners);
