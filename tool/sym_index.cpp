#include "sym_index.h"

#include <stdint.h>
#include <string.h>

#include "../frame/memory.h"

namespace {

uint64_t Mix(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
}

// Hosts hand out IDs that lie close together for elements that lie close together, and the
// corner walk meets points in polygon order. Sixteen neighbouring point IDs share one region of
// 32 slots, in their order, each point's shared-value pair on an even slot with its pairs of
// values of their own right after it, so the walk stays in few cache lines. The regions are
// scattered by a mixing hash, so that no long runs of used slots form and a missing pair is
// found missing after a short probe.
size_t Slot(const SymCornerTable *t, uintptr_t polygon, uintptr_t point) {
    const uint64_t x = static_cast<uint64_t>(point) >> t->shift;
    const uint64_t slot = (Mix(x >> 4) << 5) | ((x & 15) << 1) | (polygon != 0 ? 1 : 0);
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
    ReleaseSymCornerTable(&old);
    return true;
}

} // namespace

bool LinkSymCorners(const SymCorner *corners, int32_t cornerCount, size_t sizeHint, int32_t *next,
                    SymCornerTable *table) {
    memset(table, 0, sizeof *table);
    uintptr_t differ = 0;
    for (int32_t c = 0; c < cornerCount; ++c)
        differ |= reinterpret_cast<uintptr_t>(corners[c].point) ^ reinterpret_cast<uintptr_t>(corners[0].point);
    while (table->shift < 16 && differ != 0 && (differ & (uintptr_t(1) << table->shift)) == 0) ++table->shift;
    if (sizeHint > static_cast<size_t>(cornerCount)) sizeHint = static_cast<size_t>(cornerCount);
    size_t capacity = 64;
    while (capacity < 2 * sizeHint) capacity *= 2;
    if (!Allocate(table, capacity)) return false;

    for (int32_t c = 0; c < cornerCount; ++c) {
        const uintptr_t point = reinterpret_cast<uintptr_t>(corners[c].point);
        if (point == 0) { // no point: a cycle of its own, which no ref names
            next[c] = c;
            continue;
        }
        if (2 * (table->used + 1) > table->capacity && !Grow(table)) {
            ReleaseSymCornerTable(table);
            return false;
        }
        const size_t s = Insert(table, reinterpret_cast<uintptr_t>(corners[c].polygon), point);
        const int32_t member = table->slots[s].corner;
        if (member < 0) {
            next[c] = c;
            table->slots[s].corner = c;
        } else {
            next[c] = next[member];
            next[member] = c;
        }
    }
    return true;
}

int32_t LinkedCornerOf(const SymCornerTable *table, LWPolID polygon, LWPntID point) {
    if (point == nullptr || table->slots == nullptr) return -1;
    const size_t s = Find(table, reinterpret_cast<uintptr_t>(polygon), reinterpret_cast<uintptr_t>(point));
    return table->slots[s].point == 0 ? -1 : table->slots[s].corner;
}

void ReleaseSymCornerTable(SymCornerTable *table) {
    ModuleFree(table->slots);
    table->slots = nullptr;
}
