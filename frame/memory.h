// Heap allocation for the module. Every size is checked for overflow before it reaches the
// allocator, and every failure comes back as null for the caller to report. In test builds
// (ORB_ALLOC_HOOK) the k-th allocation can be made to fail; release builds compile that out.
#pragma once

#include <stddef.h>

// count * size bytes, uninitialised; null on overflow or failure.
void *ModuleAllocArray(size_t count, size_t size);
// count * size bytes, zero-filled; null on overflow or failure.
void *ModuleAllocZeroed(size_t count, size_t size);
// count * size bytes with 16-byte alignment, zero-filled; null on overflow or failure.
// Release with ModuleFreeAligned.
void *ModuleAllocAligned16(size_t count, size_t size);
void ModuleFree(void *block);
void ModuleFreeAligned(void *block);

#ifdef ORB_ALLOC_HOOK
// Makes the k-th allocation from now fail (k >= 1); 0 disarms. Counting restarts at each call.
void ModuleAllocFailAt(long k);
// Allocations attempted since the last ModuleAllocFailAt.
long ModuleAllocAttempts(void);
// Blocks allocated and not yet freed.
long ModuleAllocLive(void);
// Bytes asked for by the blocks alive now, and the most alive at once since the last
// ModuleAllocResetPeak (which starts the peak from the bytes alive then).
size_t ModuleAllocLiveBytes(void);
size_t ModuleAllocPeakBytes(void);
void ModuleAllocResetPeak(void);
#endif
