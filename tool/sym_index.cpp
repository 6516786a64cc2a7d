#include "sym_index.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "../frame/hash.h"
#include "../frame/memory.h"

namespace {

// Hosts hand out IDs that lie close together for elements that lie close together, and the
// corner walk meets points in polygon order. Sixteen neighbouring point IDs share one region of
// 32 slots, in their order, each point's shared-value pair on an even slot with its pairs of
// values of their own right after it, so the walk stays in few cache lines. The regions are
// scattered by a mixing hash, so that no long runs of used slots form and a missing pair is
// found missing after a short probe.
size_t Slot(const SymCornerTable *t, uintptr_t polygon, uintptr_t point) {
    const uint64_t x = static_cast<uint64_t>(point) >> t->shift;
    const uint64_t slot = (MixBits(x >> 4) << 5) | ((x & 15) << 1) | (polygon != 0 ? 1 : 0);
    return static_cast<size_t>(slot) & (t->capacity - 1);
}

bool Allocate(SymCornerTable *t, size_t capacity) {
    t->capacity = capacity;
    t->used = 0;
    t->slots = static_cast<SymCornerSlot *>(ModuleAllocZeroed(capacity, sizeof(SymCornerSlot)));
    return t->slots != nullptr;
}

size_t Find(const SymCornerTable *t, uintptr_t polygon, uintptr_t point) {
    size_t s = Slot(t, polygon, point);
    while (t->slots[s].point != 0 && (t->slots[s].point != point || t->slots[s].polygon != polygon))
        s = (s + 1) & (t->capacity - 1);
    return s;
}

size_t Insert(SymCornerTable *t, uintptr_t polygon, uintptr_t point) {
    const size_t s = Find(t, polygon, point);
    if (t->slots[s].point == 0) {
        t->slots[s] = {point, polygon, -1};
        ++t->used;
    }
    return s;
}

// Doubles the table, keeping every entry.
bool Grow(SymCornerTable *t) {
    SymCornerTable old = *t;
    if (!Allocate(t, old.capacity * 2)) {
        *t = old;
        return false;
    }
    t->shift = old.shift;
    for (size_t s = 0; s < old.capacity; ++s)
        if (old.slots[s].point != 0)
            t->slots[Insert(t, old.slots[s].polygon, old.slots[s].point)].corner = old.slots[s].corner;
    ModuleFree(old.slots);
    return true;
}

bool NotANumber(const SymCorner &corner) { return isnan(corner.position[0]) || isnan(corner.position[1]); }

} // namespace

bool BeginSymCornerLinks(const SymPointSpan &span, size_t sizeHint, size_t hashedHint, SymCornerTable *table) {
    memset(table, 0, sizeof *table);
    while (table->shift < 16 && span.differ != 0 && (span.differ & (uintptr_t(1) << table->shift)) == 0) ++table->shift;
    const bool dense = span.high != 0 && ((span.high - span.low) >> table->shift) < 4 * sizeHint + 64;
    if (dense) {
        table->denseLow = span.low;
        table->denseCount = ((span.high - span.low) >> table->shift) + 1;
        table->dense = static_cast<int32_t *>(ModuleAllocArray(table->denseCount, sizeof(int32_t)));
        if (table->dense == nullptr) return false;
        memset(table->dense, 0xFF, table->denseCount * sizeof(int32_t)); // every entry -1
    }
    // The hash table is always made, if small, so that every collection takes the same steps
    // whatever its IDs and values.
    const size_t hashed = (dense ? 0 : sizeHint) + hashedHint;
    size_t capacity = 64;
    while (capacity < 2 * hashed) capacity *= 2;
    if (!Allocate(table, capacity)) {
        ReleaseSymCornerTable(table);
        return false;
    }
    return true;
}

bool LinkHashedSymCorner(SymCornerTable *table, int32_t *next, int32_t c, uintptr_t point, uintptr_t polygon) {
    if (2 * (table->used + 1) > table->capacity && !Grow(table)) {
        ReleaseSymCornerTable(table);
        return false;
    }
    JoinSymCornerCycle(&table->slots[Insert(table, polygon, point)].corner, next, c);
    return true;
}

bool LinkSymCorners(const SymCorner *corners, int32_t cornerCount, size_t sizeHint, int32_t *next,
                    SymCornerTable *table) {
    SymPointSpan span;
    size_t pairs = 0; // the corners that need the pairs
    for (int32_t c = 0; c < cornerCount; ++c) {
        span.Note(corners[c].point);
        if (corners[c].point != nullptr && corners[c].polygon != nullptr && NotANumber(corners[c])) ++pairs;
    }
    if (sizeHint > static_cast<size_t>(cornerCount)) sizeHint = static_cast<size_t>(cornerCount);
    if (!BeginSymCornerLinks(span, sizeHint, pairs, table)) return false;
    for (int32_t c = 0; c < cornerCount; ++c)
        if (!LinkSymCorner(table, next, c, corners[c].point, corners[c].polygon, NotANumber(corners[c]))) return false;
    return true;
}

int32_t HashedSharedCornerOf(const SymCornerTable *table, uintptr_t p) {
    if (table->slots == nullptr) return -1;
    const size_t s = Find(table, 0, p);
    return table->slots[s].point == 0 ? -1 : table->slots[s].corner;
}

void ReleaseSymCornerTable(SymCornerTable *table) {
    ModuleFree(table->slots);
    ModuleFree(table->dense);
    table->slots = nullptr;
    table->dense = nullptr;
}
