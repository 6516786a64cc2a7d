// The arithmetic of the polygon UV symmetry command, free of host calls: the pair table
// entry, the reflection of one UV component about the centre, and the search of a mirrored
// position in the table.
#pragma once

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "../frame/hash.h"

// One point of the current source polygon.
struct MirrorEntry {
    // Model-space position; in the classic pass with the mirror component already negated.
    double position[3];
    // What the matching target point is to receive.
    float uv[2];
    // Nonzero when `uv` is defined: the source point had a value (its own in the polygon or
    // a shared one) and the reflection gave finite numbers. A target matching an entry
    // without one is left alone.
    int32_t hasValue;
};

namespace sympol {

// The UV a target receives from a source value `source`: component `uvAxis` reflected about
// `centre` (m - (u - m), each subtraction rounded to float), the other copied.
//
// Not the axis mirror commands' MirrorComponent (float, but a source within 2^-23 of the
// centre lands on it) nor the tool's MirrorCoordinate (double, one rounding): each of the three
// gives the values its own command is defined to write, and merging them would change some of
// those values in the last bit, or move a point on the centre line off it.
inline void ReflectUV(const float source[2], float centre, int32_t uvAxis, float out[2]) {
    const int32_t keep = 1 - uvAxis;
    out[keep] = source[keep];
    const float offset = source[uvAxis] - centre;
    out[uvAxis] = centre - offset;
}

// Exact equality of two positions, component by component: -0 equals +0, NaN never matches.
inline bool SamePosition(const double a[3], const double b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

// Index of the first of `count` entries whose position equals `position`, or -1.
inline int32_t FindMirrorEntry(const MirrorEntry *table, int32_t count, const double position[3]) {
    for (int32_t j = 0; j < count; ++j)
        if (SamePosition(table[j].position, position)) return j;
    return -1;
}

// Fills an entry's UV from the source point's value; `found` says whether the host had one.
// A value that is missing, or whose reflection is not a finite pair, leaves the entry without
// one, so no undefined or non-finite UV ever reaches a target.
inline void SetEntryUV(MirrorEntry *entry, bool found, const float source[2], float centre, int32_t uvAxis) {
    entry->hasValue = 0;
    if (!found) return;
    float uv[2];
    ReflectUV(source, centre, uvAxis, uv);
    if (!isfinite(uv[0]) || !isfinite(uv[1])) return;
    entry->uv[0] = uv[0];
    entry->uv[1] = uv[1];
    entry->hasValue = 1;
}

} // namespace sympol

// The source table hashed on exact positions, so that a target point finds its twin without
// comparing itself with every source point. It finds exactly what FindMirrorEntry finds: the
// first entry in table order with an equal position, where -0 equals +0 and a position with a
// not-a-number component equals nothing.
struct MirrorSlot {
    uint32_t stamp; // the slot belongs to the indexing with this stamp; others are free
    int32_t entry;
};

struct MirrorIndex {
    MirrorSlot *slots; // capacity entries, zero-filled when allocated
    size_t capacity;   // a power of two, at least twice the table's entries
    uint32_t stamp;    // of the current source polygon; 0 before the first
};

namespace sympol {

// Slots for a table of maxPoints entries: a power of two of at least twice as many, or 0 when
// that cannot be counted in a size_t.
inline size_t MirrorIndexCapacity(int32_t maxPoints) {
    size_t capacity = 16;
    const size_t want = 2 * static_cast<size_t>(maxPoints < 0 ? 0 : maxPoints);
    while (capacity < want) {
        if (capacity > SIZE_MAX / 2) return 0;
        capacity *= 2;
    }
    return capacity;
}

inline bool HasNaN(const double p[3]) { return isnan(p[0]) || isnan(p[1]) || isnan(p[2]); }

// Equal positions hash alike: -0 is hashed as +0.
inline uint64_t PositionHash(const double p[3]) {
    uint64_t h = 0x9E3779B97F4A7C15ull;
    for (int c = 0; c < 3; ++c) {
        double x = p[c] == 0.0 ? 0.0 : p[c];
        uint64_t bits;
        memcpy(&bits, &x, sizeof bits);
        h = MixBits(h ^ bits);
    }
    return h;
}

// Indexes entries 0..count-1 of table, forgetting whatever was indexed before.
inline void IndexMirrorEntries(MirrorIndex *index, const MirrorEntry *table, int32_t count) {
    if (++index->stamp == 0) { // every stamp used: start the slots afresh
        memset(index->slots, 0, index->capacity * sizeof(MirrorSlot));
        index->stamp = 1;
    }
    const size_t mask = index->capacity - 1;
    for (int32_t i = 0; i < count; ++i) {
        const double *p = table[i].position;
        if (HasNaN(p)) continue; // matches no target
        size_t s = static_cast<size_t>(PositionHash(p)) & mask;
        for (;; s = (s + 1) & mask) {
            MirrorSlot &slot = index->slots[s];
            if (slot.stamp != index->stamp) {
                slot.stamp = index->stamp;
                slot.entry = i;
                break;
            }
            if (SamePosition(table[slot.entry].position, p)) break; // the earlier entry stays
        }
    }
}

// The first indexed entry whose position equals `position`, or -1.
inline int32_t FindIndexedMirrorEntry(const MirrorIndex *index, const MirrorEntry *table, const double position[3]) {
    if (HasNaN(position)) return -1;
    const size_t mask = index->capacity - 1;
    for (size_t s = static_cast<size_t>(PositionHash(position)) & mask;; s = (s + 1) & mask) {
        const MirrorSlot &slot = index->slots[s];
        if (slot.stamp != index->stamp) return -1;
        if (SamePosition(table[slot.entry].position, position)) return slot.entry;
    }
}

} // namespace sympol
