// Replaces the global allocation functions with ones that count the bytes held. Each block
// carries its size in a header of the largest fundamental alignment in front of it.
#include "alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace allocs {
namespace {

// Keeps a running total of requested bytes and its highest point. Every form of new below goes
// through Take and every delete through Give, so each block has the header Give reads back.
// Headers are left out of both totals.
std::atomic<size_t> live{0};
std::atomic<size_t> peak{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void *Take(size_t size) {
    // Without this the sum could wrap: with a 16-byte header, a request 3 below the maximum would
    // allocate just 12 bytes.
    if (size > size_t(-1) - kHeader) return nullptr;
    // malloc and not new, which would call back into Take.
    auto *block = static_cast<unsigned char *>(std::malloc(size + kHeader));
    if (block == nullptr) return nullptr;
    *reinterpret_cast<size_t *>(block) = size;
    const size_t now = live.fetch_add(size) + size;
    size_t seen = peak.load();
    // A failed exchange reloads seen, so the loop ends once this thread's total is stored or
    // another thread has stored one at least as high.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {}
    return block + kHeader;
}

void Give(void *pointer) {
    if (pointer == nullptr) return;
    auto *block = static_cast<unsigned char *>(pointer) - kHeader;
    // The size must be read before free releases the header.
    live.fetch_sub(*reinterpret_cast<size_t *>(block));
    std::free(block);
}

void *TakeOrThrow(size_t size) {
    void *p = Take(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

} // namespace

size_t LiveBytes() { return live.load(); }
size_t PeakBytes() { return peak.load(); }
void ResetPeak() { peak.store(live.load()); }

} // namespace allocs

void *operator new(size_t size) { return allocs::TakeOrThrow(size); }
void *operator new[](size_t size) { return allocs::TakeOrThrow(size); }
// Calls Take directly, since a throw out of a noexcept function would end the process.
void *operator new(size_t size, const std::nothrow_t &) noexcept { return allocs::Take(size); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return allocs::Take(size); }
void operator delete(void *p) noexcept { allocs::Give(p); }
void operator delete[](void *p) noexcept { allocs::Give(p); }
void operator delete(void *p, size_t) noexcept { allocs::Give(p); }
void operator delete[](void *p, size_t) noexcept { allocs::Give(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { allocs::Give(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { allocs::Give(p); }
