/*
 * Turns floats into integer keys and sorts key and index pairs by them, lowest digit first. Each
 * pass that runs scatters one buffer into the other in reading order and swaps their roles, so a
 * later digit keeps the order the earlier ones made among its ties. The histograms are static, one
 * set per digit width, so two sorts of one width must not overlap.
 */
#include "radix_sort.h"

#include <array>
#include <bit>
#include <cstring>

namespace bench {

uint32_t OrderedBits(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value == 0.0f ? 0.0f : value);
    // -1.0 (0xBF800000) becomes 0x407FFFFF, below 1.0 (0x3F800000), which becomes 0xBF800000.
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

namespace {

template <int kBits> void SortByDigits(std::vector<KeyIndex> &pairs, std::vector<KeyIndex> &scratch) {
    constexpr int kDigits = (64 + kBits - 1) / kBits;
    constexpr size_t kRadix = size_t(1) << kBits;
    static std::array<std::array<uint32_t, kRadix>, kDigits> counts;
    for (auto &c : counts) c.fill(0);
    for (const KeyIndex &p : pairs)
        for (int d = 0; d < kDigits; ++d) ++counts[size_t(d)][(p.key >> (d * kBits)) & (kRadix - 1)];
    scratch.resize(pairs.size());
    KeyIndex *from = pairs.data(), *to = scratch.data();
    const size_t n = pairs.size();
    for (int d = 0; d < kDigits; ++d) {
        std::array<uint32_t, kRadix> &count = counts[size_t(d)];
        // A digit the same in every key moves nothing.
        if (n == 0 || count[(from[0].key >> (d * kBits)) & (kRadix - 1)] == n) continue;
        uint32_t start = 0;
        for (uint32_t &c : count) {
            const uint32_t here = c;
            c = start;
            start += here;
        }
        for (size_t i = 0; i < n; ++i) to[count[(from[i].key >> (d * kBits)) & (kRadix - 1)]++] = from[i];
        std::swap(from, to);
    }
    // An odd number of passes leaves the sorted pairs in scratch's buffer.
    if (from != pairs.data()) pairs.swap(scratch);
}

} // namespace

void RadixSort(std::vector<KeyIndex> &pairs, std::vector<KeyIndex> &scratch, int bits) {
    if (bits == 8)
        SortByDigits<8>(pairs, scratch);
    else
        SortByDigits<11>(pairs, scratch);
}

} // namespace bench
