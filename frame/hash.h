// The bit mixer of the module's hash tables: every input bit moves every output bit, so that
// keys that differ in a few low bits (neighbouring IDs, close positions) land far apart.
#pragma once

#include <stdint.h>

inline uint64_t MixBits(uint64_t x) {
    x ^= x >> 33;
    x *= 0xFF51AFD7ED558CCDull;
    x ^= x >> 33;
    x *= 0xC4CEB9FE1A85EC53ull;
    x ^= x >> 33;
    return x;
}
