// The tool's indexes over one collection, so that a press costs what it touches and not what
// the mesh holds: which corners show the value of each ref (APPLY moves exactly those), and
// which handles APPLY has changed (the write-back visits only those, in handle order).
//
// Corners with the same polygon (null for the point's shared value) and the same point show
// one value; they are linked into a cycle: next[c] is the next corner of c's cycle, c itself
// when c is alone. A ref names one corner of its cycle, or -1 when no corner shows its value.
//
// Corners with values of their own need no search: two of them with the same polygon and point
// (a polygon that lists a point twice) read the same value, so their samples land in the same
// handle, whose refs then name both. Only a value that is not a number splits such samples
// into handles of their own; those corners are linked by polygon and point.
#pragma once

#include <stddef.h>

#include "sym_tool.h"

// Point IDs (and the pairs of the corners above) to a corner of their cycle. Where the IDs lie
// close together, as hosts hand them out, a plain array indexed by the ID serves; otherwise,
// and for the pairs, a hash table. The module's own memory (frame/memory.h); it grows as
// needed.
struct SymCornerSlot {
    uintptr_t point; // 0 marks a free slot; a null point is never stored
    uintptr_t polygon;
    int32_t corner;
};

struct SymCornerTable {
    SymCornerSlot *slots; // one cache line holds a probe's whole slot; null when not needed
    size_t capacity;      // a power of two
    size_t used;
    int shift;      // low bits every point ID has in common, dropped so that near IDs hash near
    int32_t *dense; // by (ID - denseLow) >> shift; null when the IDs lie too far apart
    uintptr_t denseLow;
    size_t denseCount;
};

// The point IDs a collection will meet, noted one by one before any corner is linked: their
// span and the low bits they share decide how the table finds a point's cycle.
struct SymPointSpan {
    uintptr_t low = UINTPTR_MAX;
    uintptr_t high = 0;
    uintptr_t first = 0;
    uintptr_t differ = 0; // the bits in which some ID differs from the first
    void Note(LWPntID point) {
        const uintptr_t p = reinterpret_cast<uintptr_t>(point);
        if (p == 0) return;
        if (high == 0) first = p;
        differ |= p ^ first;
        if (p < low) low = p;
        if (p > high) high = p;
    }
};

// Makes the table ready for LinkSymCorner: the plain array over the span when it lies close
// enough for sizeHint distinct points, and a hash table with room for hashedHint pairs besides
// (it grows as needed). A point outside the span, or with other low bits, goes to the hash
// table. False when memory runs out; the table is then released.
bool BeginSymCornerLinks(const SymPointSpan &span, size_t sizeHint, size_t hashedHint, SymCornerTable *table);

// Links corner c, with its point, its polygon (null for the point's shared value) and whether
// its value is not a number, into its cycle: next[c] is set, and next of one earlier corner of
// the cycle. False when memory runs out; the table is then released. Inline, since the corner
// walk links every corner: the pairs the hash table holds take the call below.
inline bool LinkSymCorner(SymCornerTable *table, int32_t *next, int32_t c, LWPntID point, LWPolID polygon,
                          bool notANumber);
// The part of LinkSymCorner that goes through the hash table.
bool LinkHashedSymCorner(SymCornerTable *table, int32_t *next, int32_t c, uintptr_t point, uintptr_t polygon);

// Links corners[0..cornerCount) into cycles and fills the table; sizeHint is the number of
// distinct pairs expected. False when memory runs out; the table is then released.
bool LinkSymCorners(const SymCorner *corners, int32_t cornerCount, size_t sizeHint, int32_t *next,
                    SymCornerTable *table);
// A corner of the cycle of the point's shared value, or -1. Inline, since the point scan asks
// for every point: the points the hash table holds take the call below.
inline int32_t SharedCornerOf(const SymCornerTable *table, LWPntID point);
int32_t HashedSharedCornerOf(const SymCornerTable *table, uintptr_t point);
void ReleaseSymCornerTable(SymCornerTable *table);

// The plain array's entry of a point, null when the point lies outside the span or has other
// low bits, and so lives in the hash table.
inline int32_t *DenseSymCornerEntry(const SymCornerTable *t, uintptr_t point) {
    if (t->dense == nullptr || point < t->denseLow) return nullptr;
    const uintptr_t offset = point - t->denseLow;
    if ((offset & ((uintptr_t(1) << t->shift) - 1)) != 0) return nullptr;
    const size_t index = offset >> t->shift;
    return index < t->denseCount ? &t->dense[index] : nullptr;
}

// Puts c into the cycle whose latest member the table entry names.
inline void JoinSymCornerCycle(int32_t *member, int32_t *next, int32_t c) {
    if (*member < 0) {
        next[c] = c;
        *member = c;
    } else {
        next[c] = next[*member];
        next[*member] = c;
    }
}

inline bool LinkSymCorner(SymCornerTable *table, int32_t *next, int32_t c, LWPntID pointId, LWPolID polygonId,
                          bool notANumber) {
    const uintptr_t point = reinterpret_cast<uintptr_t>(pointId);
    const uintptr_t polygon = reinterpret_cast<uintptr_t>(polygonId);
    // No point (a cycle no ref names), or a value of its own that is a number.
    if (point == 0 || (polygon != 0 && !notANumber)) {
        next[c] = c;
        return true;
    }
    if (polygon == 0)
        if (int32_t *member = DenseSymCornerEntry(table, point)) {
            JoinSymCornerCycle(member, next, c);
            return true;
        }
    return LinkHashedSymCorner(table, next, c, point, polygon);
}

inline int32_t SharedCornerOf(const SymCornerTable *table, LWPntID point) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(point);
    if (p == 0) return -1;
    if (const int32_t *entry = DenseSymCornerEntry(table, p)) return *entry;
    return HashedSharedCornerOf(table, p);
}

// Every corner of the cycle that corner `entry` belongs to (none for -1).
template <typename Visit> void ForEachLinkedCorner(const int32_t *next, int32_t entry, Visit visit) {
    if (entry < 0) return;
    int32_t c = entry;
    do {
        visit(c);
        c = next[c];
    } while (c != entry);
}
