// The grouping's floor: a plain one-core LSD radix sort of (key, index) pairs, what any
// implementation that orders the samples by U, then V, must at least do.
#pragma once

#include <cstdint>
#include <vector>

namespace bench {

struct KeyIndex {
    uint64_t key;
    uint64_t index;
};

// A float's bits mapped so that unsigned order is the float's order (-0 as +0).
uint32_t OrderedBits(float value);

// Sorts `pairs` by key, stably, through `scratch` (resized to match): 11-bit digits, one
// counting read for all six digits, and a pass only for a digit that is not the same in every
// key.
void RadixSort(std::vector<KeyIndex> &pairs, std::vector<KeyIndex> &scratch);

} // namespace bench
