#include "memory.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

namespace {

#ifdef ORB_ALLOC_HOOK
long failAt = 0;
long attempts = 0;
long live = 0;
ModuleAllocSite failedSite = {nullptr, 0};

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
#define ORB_ALLOC_CALLER_PARAMS
#define ORB_ALLOWED() true
#endif

bool CheckedBytes(size_t count, size_t size, size_t *bytes) {
    if (size != 0 && count > SIZE_MAX / size) return false;
    *bytes = count * size;
    return true;
}

void *Counted(void *block) {
#ifdef ORB_ALLOC_HOOK
    if (block != nullptr) ++live;
#endif
    return block;
}

} // namespace

void *ModuleAllocArray(size_t count, size_t size ORB_ALLOC_CALLER_PARAMS) {
    size_t bytes;
    if (!CheckedBytes(count, size, &bytes) || !ORB_ALLOWED()) return nullptr;
    // malloc(0) may give null; a zero-length request is still a success.
    return Counted(malloc(bytes == 0 ? 1 : bytes));
}

void *ModuleAllocZeroed(size_t count, size_t size ORB_ALLOC_CALLER_PARAMS) {
    size_t bytes;
    if (!CheckedBytes(count, size, &bytes) || !ORB_ALLOWED()) return nullptr;
    return Counted(calloc(bytes == 0 ? 1 : bytes, 1));
}

void *ModuleAllocAligned16(size_t count, size_t size ORB_ALLOC_CALLER_PARAMS) {
    size_t bytes;
    if (!CheckedBytes(count, size, &bytes) || bytes > SIZE_MAX - 16 || !ORB_ALLOWED())
        return nullptr;
    size_t rounded = (bytes + 15) & ~static_cast<size_t>(15);
    if (rounded == 0) rounded = 16;
#ifdef _WIN32
    void *block = _aligned_malloc(rounded, 16);
#else
    void *block = aligned_alloc(16, rounded);
#endif
    if (block != nullptr) memset(block, 0, rounded);
    return Counted(block);
}

void ModuleFree(void *block) {
#ifdef ORB_ALLOC_HOOK
    if (block != nullptr) --live;
#endif
    free(block);
}

void ModuleFreeAligned(void *block) {
#ifdef ORB_ALLOC_HOOK
    if (block != nullptr) --live;
#endif
#ifdef _WIN32
    _aligned_free(block);
#else
    free(block);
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
ModuleAllocSite ModuleAllocFailedSite(void) { return failedSite; }
#endif
