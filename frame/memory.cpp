#include "memory.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <malloc.h> // _msize, malloc_usable_size

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORB_ASAN 1
#endif
#elif defined(__SANITIZE_ADDRESS__)
#define ORB_ASAN 1
#endif
#ifdef ORB_ASAN
#include <sanitizer/asan_interface.h>
#endif

// The heap's blocks are 16-byte aligned on both x86-64 platforms, so the aligned blocks come
// from malloc too and every block can go back to the one cache below.
static_assert(alignof(max_align_t) >= 16, "malloc must give 16-byte aligned blocks");

namespace {

#ifdef ORB_ALLOC_HOOK
long failAt = 0;
long attempts = 0;
long live = 0;
size_t liveBytes = 0;
size_t peakBytes = 0;
ModuleAllocSite failedSite = {nullptr, 0};
// Test builds put the size asked for in front of every block, so that frees can count bytes.
// 16 bytes keep the block behind it as aligned as the allocator made the whole.
constexpr size_t kHeader = 16;

// Every allocation passes here, so the test hook sees each one.
bool AllocationAllowed(const char *callerFile, int callerLine) {
    ++attempts;
    if (failAt == 0 || attempts != failAt) return true;
    failedSite = {callerFile, callerLine};
    return false;
}
#define ORB_ALLOC_CALLER_PARAMS , const char *callerFile, int callerLine
#define ORB_ALLOWED() AllocationAllowed(callerFile, callerLine)
#else
constexpr size_t kHeader = 0;
#define ORB_ALLOC_CALLER_PARAMS
#define ORB_ALLOWED() true
#endif

bool CheckedBytes(size_t count, size_t size, size_t *bytes) {
    if (size != 0 && count > SIZE_MAX / size) return false;
    *bytes = count * size;
    return bytes[0] <= SIZE_MAX - 16 - kHeader;
}

// Large blocks freed are kept for the next command instead of going back to the system. Under
// Windows (and Wine) the heap hands each large block out as fresh pages from the system, and
// the first touch of every page costs microseconds, more than the commands' own work on it;
// glibc keeps such blocks in its heap by itself, which the cache only imitates. At most two
// blocks of 1 to 64 MiB are kept; Shutdown releases them. Under AddressSanitizer a kept block
// is poisoned, so that a use after its free is still caught.
constexpr size_t kKeptMin = size_t(1) << 20;
constexpr size_t kKeptMax = size_t(64) << 20;
struct KeptBlock {
    void *block;
    size_t size;
};
KeptBlock kept[2] = {};

size_t UsableSize(void *block) {
#ifdef _WIN32
    return _msize(block);
#else
    return malloc_usable_size(block);
#endif
}

// The smallest kept block of at least `bytes`, or null.
void *TakeKept(size_t bytes) {
    if (bytes >= kKeptMin) {
        KeptBlock *best = nullptr;
        for (KeptBlock &k : kept)
            if (k.block != nullptr && k.size >= bytes && (best == nullptr || k.size < best->size)) best = &k;
        if (best != nullptr) {
            void *block = best->block;
#ifdef ORB_ASAN
            ASAN_UNPOISON_MEMORY_REGION(block, best->size);
#endif
            *best = {nullptr, 0};
            return block;
        }
    }
    return nullptr;
}

// A kept block of at least `bytes`, or a new one from malloc; null on failure.
void *TakeBlock(size_t bytes) {
    void *block = TakeKept(bytes);
    return block != nullptr ? block : malloc(bytes == 0 ? 1 : bytes);
}

// Keeps a large block in an empty slot or in place of a smaller kept one; frees the rest.
void GiveBackBlock(void *block) {
    if (block == nullptr) return;
    const size_t size = UsableSize(block);
    if (size >= kKeptMin && size <= kKeptMax) {
        KeptBlock *slot = &kept[0];
        for (KeptBlock &k : kept)
            if (k.block == nullptr || k.size < slot->size) slot = &k;
        if (slot->block == nullptr || slot->size < size) {
            free(slot->block);
#ifdef ORB_ASAN
            ASAN_POISON_MEMORY_REGION(block, size);
#endif
            *slot = {block, size};
            return;
        }
    }
    free(block);
}

// Takes the block the allocator gave (header included) and returns the caller's part.
void *Counted(void *block, size_t bytes) {
#ifdef ORB_ALLOC_HOOK
    if (block == nullptr) return nullptr;
    ++live;
    memcpy(block, &bytes, sizeof bytes);
    liveBytes += bytes;
    if (liveBytes > peakBytes) peakBytes = liveBytes;
    return static_cast<char *>(block) + kHeader;
#else
    (void)bytes;
    return block;
#endif
}

// The allocator's block behind the caller's one, null for null.
void *Uncounted(void *block) {
#ifdef ORB_ALLOC_HOOK
    if (block == nullptr) return nullptr;
    --live;
    char *whole = static_cast<char *>(block) - kHeader;
    size_t bytes;
    memcpy(&bytes, whole, sizeof bytes);
    liveBytes -= bytes;
    return whole;
#else
    return block;
#endif
}

} // namespace

void *ModuleAllocArray(size_t count, size_t size ORB_ALLOC_CALLER_PARAMS) {
    size_t bytes;
    if (!CheckedBytes(count, size, &bytes) || !ORB_ALLOWED()) return nullptr;
    // malloc(0) may give null; a zero-length request is still a success.
    return Counted(TakeBlock(kHeader + bytes), bytes);
}

void *ModuleAllocZeroed(size_t count, size_t size ORB_ALLOC_CALLER_PARAMS) {
    size_t bytes;
    if (!CheckedBytes(count, size, &bytes) || !ORB_ALLOWED()) return nullptr;
    // A kept block is cleared here; calloc clears a new one, or knows that fresh pages are.
    void *block = TakeKept(kHeader + bytes);
    if (block != nullptr)
        memset(block, 0, kHeader + bytes);
    else
        block = calloc(kHeader + (bytes == 0 ? 1 : bytes), 1);
    return Counted(block, bytes);
}

void *ModuleAllocAligned16(size_t count, size_t size ORB_ALLOC_CALLER_PARAMS) {
    size_t bytes;
    if (!CheckedBytes(count, size, &bytes) || !ORB_ALLOWED()) return nullptr;
    size_t rounded = (bytes + 15) & ~static_cast<size_t>(15);
    if (rounded == 0) rounded = 16;
    rounded += kHeader;
    void *block = TakeBlock(rounded);
    if (block != nullptr) memset(block, 0, rounded);
    return Counted(block, bytes);
}

void ModuleFree(void *block) { GiveBackBlock(Uncounted(block)); }

void ModuleFreeAligned(void *block) { GiveBackBlock(Uncounted(block)); }

void ModuleReleaseKept(void) {
    for (KeptBlock &k : kept) {
#ifdef ORB_ASAN
        if (k.block != nullptr) ASAN_UNPOISON_MEMORY_REGION(k.block, k.size);
#endif
        free(k.block);
        k = {nullptr, 0};
    }
}

#ifdef ORB_ALLOC_HOOK
void ModuleAllocFailAt(long k) {
    failAt = k;
    attempts = 0;
    failedSite = {nullptr, 0};
}
long ModuleAllocAttempts(void) { return attempts; }
long ModuleAllocLive(void) { return live; }
size_t ModuleAllocLiveBytes(void) { return liveBytes; }
size_t ModuleAllocPeakBytes(void) { return peakBytes; }
void ModuleAllocResetPeak(void) { peakBytes = liveBytes; }
ModuleAllocSite ModuleAllocFailedSite(void) { return failedSite; }
#endif
