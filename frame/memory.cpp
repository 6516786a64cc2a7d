#include "memory.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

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
    return Counted(malloc(kHeader + (bytes == 0 ? 1 : bytes)), bytes);
}

void *ModuleAllocZeroed(size_t count, size_t size ORB_ALLOC_CALLER_PARAMS) {
    size_t bytes;
    if (!CheckedBytes(count, size, &bytes) || !ORB_ALLOWED()) return nullptr;
    return Counted(calloc(kHeader + (bytes == 0 ? 1 : bytes), 1), bytes);
}

void *ModuleAllocAligned16(size_t count, size_t size ORB_ALLOC_CALLER_PARAMS) {
    size_t bytes;
    if (!CheckedBytes(count, size, &bytes) || !ORB_ALLOWED()) return nullptr;
    size_t rounded = (bytes + 15) & ~static_cast<size_t>(15);
    if (rounded == 0) rounded = 16;
    rounded += kHeader;
#ifdef _WIN32
    void *block = _aligned_malloc(rounded, 16);
#else
    void *block = aligned_alloc(16, rounded);
#endif
    if (block != nullptr) memset(block, 0, rounded);
    return Counted(block, bytes);
}

void ModuleFree(void *block) { free(Uncounted(block)); }

void ModuleFreeAligned(void *block) {
#ifdef _WIN32
    _aligned_free(Uncounted(block));
#else
    free(Uncounted(block));
#endif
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
