/*
 * Hashes a byte range by running it, 64 bytes at a time, through a compression routine that
 * updates eight 32-bit state words. Digest owns the state, the padding and the output order, and
 * takes the routine as a function pointer. The plain and the x86 routine both read and leave the
 * state as words a to h in memory order, so either can serve. Sha256 chooses between them by a
 * processor check made once; Sha256Portable skips that check.
 */
#include "meshio/sha256.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define ORB_SHA256_X86 1
#endif

namespace meshio {
namespace {

// One constant per round, in round order. The x86 routine loads them four at a time from this same
// array, so they must stay contiguous.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Needs n from 1 to 31: with 0 the left shift would be by 32, which is undefined.
constexpr uint32_t Rotate(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// One 64-byte block into the state.
void Compress(uint32_t state[8], const uint8_t *block) {
    uint32_t w[64];
    // Words are read big-endian: bytes 61 62 63 80 give 0x61626380. The casts come before the
    // shifts so that a high byte is not shifted into an int's sign bit.
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
               block[4 * i + 3];
    for (int i = 16; i < 64; ++i) {
        const uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4], f = state[5], g = state[6],
             h = state[7];
    for (int i = 0; i < 64; ++i) {
        const uint32_t t1 = h + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) + ((e & f) ^ (~e & g)) + kRound[i] + w[i];
        const uint32_t t2 = (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The shift runs from h down to a, so each variable is copied before it is overwritten; t1
        // and t2 already hold what the old values gave.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    // Added to the old state, not stored over it: this chains each block to those before.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

void CompressBlocks(uint32_t state[8], const uint8_t *data, size_t blocks) {
    for (size_t b = 0; b < blocks; ++b) Compress(state, data + 64 * b);
}

#ifdef ORB_SHA256_X86
// The processor's SHA instructions (with SSSE3 and SSE4.1), several times faster: a large file
// is hashed in a fraction of the time its reading takes. The state is held as ABEF and CDGH,
// the order the instructions take; each step does four rounds, and the message schedule runs
// four words at a time alongside.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressBlocksSha(uint32_t state[8], const uint8_t *data,
                                                                    size_t blocks) {
    // Reverses the bytes within each 32-bit lane, the vector form of the big-endian read in
    // Compress.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&state[0]));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&state[4]));
    // Vector names list lanes from highest to lowest, so a, loaded from state[0], comes last in
    // dcba.
    const __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    const __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (size_t b = 0; b < blocks; ++b, data += 64) {
        const __m128i abefBefore = abef, cdghBefore = cdgh;
        __m128i message[4];
        // Unrolled, the four message words stay in registers: twice as fast.
#pragma GCC unroll 16
        for (int g = 0; g < 16; ++g) {
            // message is a ring: group g holds schedule words 4g to 4g+3, and the slot of group
            // g-4 is reused for it.
            __m128i &words = message[g % 4];
            if (g < 4)
                words = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(data + 16 * g)), byteSwap);
            __m128i input =
                _mm_add_epi32(words, _mm_loadu_si128(reinterpret_cast<const __m128i *>(&kRound[4 * g])));
            // Two rounds use the low two lanes of input. The result is the new ABEF while the old
            // ABEF serves as the new CDGH, so the variables swap roles here and swap back in the
            // second call.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, input);
            // Finishes the next group: at g = 3, slot 0 becomes words 16 to 19, with words 9 to 12
            // added as the w[i - 7] terms. This must precede the msg1 step below, which overwrites
            // the slot of group g-1 read here.
            if (g >= 3 && g <= 14) {
                __m128i &next = message[(g + 1) % 4];
                next = _mm_add_epi32(next, _mm_alignr_epi8(words, message[(g + 3) % 4], 4));
                next = _mm_sha256msg2_epu32(next, words);
            }
            input = _mm_shuffle_epi32(input, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, input);
            if (g >= 1 && g <= 12) message[(g + 3) % 4] = _mm_sha256msg1_epu32(message[(g + 3) % 4], words);
        }
        abef = _mm_add_epi32(abef, abefBefore);
        cdgh = _mm_add_epi32(cdgh, cdghBefore);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    dcba = _mm_blend_epi16(feba, dchg, 0xF0);
    hgfe = _mm_alignr_epi8(dchg, feba, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&state[0]), dcba);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(&state[4]), hgfe);
}

bool HasShaInstructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    // Kept now because the next query overwrites c.
    const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return ssse3 && sse41 && (b & (1u << 29));
}
#endif

using Blocks = void (*)(uint32_t[8], const uint8_t *, size_t);

Sha256Digest Digest(const uint8_t *data, size_t size, Blocks compress) {
    uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // For 130 bytes, done is 128 and two bytes go to the tail. Under 64 bytes, compress gets zero
    // blocks and must not read data.
    const size_t done = size - size % 64;
    compress(state, data, done / 64);
    // The last bytes, the 0x80 marker, zeros and the length in bits: one block or two.
    uint8_t tail[128] = {};
    const size_t left = size - done;
    // Skipped when nothing is left, as data may then be null, which memcpy does not allow even for
    // zero bytes.
    if (left) std::memcpy(tail, data + done, left);
    tail[left] = 0x80;
    // The marker and the length take 9 bytes: 55 left over fill one block exactly, 56 need a
    // second.
    const size_t blocks = left < 56 ? 1 : 2;
    const uint64_t bits = uint64_t(size) * 8; // the length modulo 2^64, as the standard has it
    // Big-endian, ending at the last byte of the last block: 3 bytes are 24 bits, so tail[63] is
    // 0x18.
    for (int i = 0; i < 8; ++i) tail[64 * blocks - 1 - i] = uint8_t(bits >> (8 * i));
    compress(state, tail, blocks);

    Sha256Digest digest;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j) digest[size_t(4 * i + j)] = uint8_t(state[i] >> (24 - 8 * j));
    return digest;
}

} // namespace

Sha256Digest Sha256(const uint8_t *data, size_t size) {
#ifdef ORB_SHA256_X86
    static const bool fast = HasShaInstructions();
    if (fast) return Digest(data, size, CompressBlocksSha);
#endif
    return Digest(data, size, CompressBlocks);
}

Sha256Digest Sha256Portable(const uint8_t *data, size_t size) { return Digest(data, size, CompressBlocks); }

} // namespace meshio
