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

// Links corners[0..cornerCount) into cycles and fills the table; sizeHint is the number of
// distinct pairs expected. False when memory runs out; the table is then released.
bool LinkSymCorners(const SymCorner *corners, int32_t cornerCount, size_t sizeHint, int32_t *next,
                    SymCornerTable *table);
// A corner of the cycle of the point's shared value, or -1.
int32_t SharedCornerOf(const SymCornerTable *table, LWPntID point);
void ReleaseSymCornerTable(SymCornerTable *table);

// Every corner of the cycle that corner `entry` belongs to (none for -1).
template <typename Visit> void ForEachLinkedCorner(const int32_t *next, int32_t entry, Visit visit) {
    if (entry < 0) return;
    int32_t c = entry;
    do {
        visit(c);
        c = next[c];
    } while (c != entry);
}
