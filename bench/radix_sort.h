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

// Sorts `pairs` by key, stably, through `scratch` (resized to match): digits of `bits` bits (8
// or 11), one counting read for all of them, and a pass only for a digit that is not the same in
// every key. Which width is quicker depends on the keys (fewer passes against fewer buckets to
// scatter into), so the floor takes the quicker of the two.
void RadixSort(std::vector<KeyIndex> &pairs, std::vector<KeyIndex> &scratch, int bits);

} // namespace bench
