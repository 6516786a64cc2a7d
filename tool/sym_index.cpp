#include "sym_index.h"

#include <stdint.h>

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

uint64_t KeyHash(LWPolID polygon, LWPntID point) {
    return Mix(reinterpret_cast<uintptr_t>(point) ^ Mix(reinterpret_cast<uintptr_t>(polygon) + 1));
}

// Open addressing on a power-of-two table; each used slot holds the first corner of a key.
struct CornerTable {
    int32_t *slots;
    size_t mask;

    size_t Find(const SymCorner *corners, LWPolID polygon, LWPntID point) const {
        size_t s = static_cast<size_t>(KeyHash(polygon, point)) & mask;
        while (slots[s] >= 0) {
            const SymCorner &c = corners[slots[s]];
            if (c.polygon == polygon && c.point == point) return s;
            s = (s + 1) & mask;
        }
        return s;
    }
};

} // namespace

bool BuildSymCornerLinks(const CornerRef *refPool, size_t refTotal, const SymCorner *corners,
                         int32_t cornerCount, int32_t *links) {
    size_t capacity = 16;
    while (capacity < 2 * static_cast<size_t>(cornerCount)) capacity *= 2;
    CornerTable table = {static_cast<int32_t *>(ModuleAllocArray(capacity, sizeof(int32_t))),
                         capacity - 1};
    if (table.slots == nullptr) return false;
    for (size_t s = 0; s < capacity; ++s) table.slots[s] = -1;

    int32_t *next = links;
    int32_t *first = links + cornerCount;
    // Last corner first, so that prepending leaves every chain in ascending order.
    for (int32_t c = cornerCount - 1; c >= 0; --c) {
        size_t s = table.Find(corners, corners[c].polygon, corners[c].point);
        next[c] = table.slots[s];
        table.slots[s] = c;
    }
    for (size_t r = 0; r < refTotal; ++r)
        first[r] = table.slots[table.Find(corners, refPool[r].polygon, refPool[r].point)];
    ModuleFree(table.slots);
    return true;
}
