// Heap allocation for the module. Every size is checked for overflow before it reaches the
// allocator, and every failure comes back as null for the caller to report. In test builds
// (ORB_ALLOC_HOOK) the k-th allocation can be made to fail; release builds compile that out.
#pragma once

#include <stddef.h>

#ifdef ORB_ALLOC_HOOK
// Test builds: each call also names its call site (filled in by the compiler at the caller), so
// that a failure sweep can tell which allocation it made fail.
#define ORB_ALLOC_CALLER , const char *callerFile = __builtin_FILE(), int callerLine = __builtin_LINE()
#else
#define ORB_ALLOC_CALLER
#endif

// count * size bytes, uninitialised; null on overflow or failure.
void *ModuleAllocArray(size_t count, size_t size ORB_ALLOC_CALLER);
// count * size bytes, zero-filled; null on overflow or failure.
void *ModuleAllocZeroed(size_t count, size_t size ORB_ALLOC_CALLER);
// count * size bytes with 16-byte alignment, zero-filled; null on overflow or failure.
// Release with ModuleFreeAligned.
void *ModuleAllocAligned16(size_t count, size_t size ORB_ALLOC_CALLER);
void ModuleFree(void *block);
void ModuleFreeAligned(void *block);

// Owns one block of T from the allocators above (ModuleAllocAligned16 when Aligned, else
// ModuleAllocArray or ModuleAllocZeroed) and frees it when it goes out of scope, when it is
// given another block (Reset, or a move), or earlier at Free. The allocation itself stays at
// the caller, so that each call site is its own. Moving hands the block on and leaves null.
template <typename T, bool Aligned = false> class ModuleBlock {
public:
    ModuleBlock() = default;
    explicit ModuleBlock(void *block) : block_(static_cast<T *>(block)) {}
    ~ModuleBlock() { Free(); }
    ModuleBlock(const ModuleBlock &) = delete;
    ModuleBlock &operator=(const ModuleBlock &) = delete;
    ModuleBlock(ModuleBlock &&other) noexcept : block_(other.block_) { other.block_ = nullptr; }
    ModuleBlock &operator=(ModuleBlock &&other) noexcept {
        if (this != &other) {
            Free();
            block_ = other.block_;
            other.block_ = nullptr;
        }
        return *this;
    }

    T *get() const { return block_; }
    explicit operator bool() const { return block_ != nullptr; }
    T &operator[](size_t i) const { return block_[i]; }
    // Frees the block held and takes this one (null for none).
    void Reset(void *block) {
        Free();
        block_ = static_cast<T *>(block);
    }
    // Gives up the block without freeing it: the caller owns it from now on.
    T *Release() {
        T *block = block_;
        block_ = nullptr;
        return block;
    }
    void Free() {
        if (Aligned)
            ModuleFreeAligned(block_);
        else
            ModuleFree(block_);
        block_ = nullptr;
    }

private:
    T *block_ = nullptr;
};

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

// Where an allocation was asked for: the caller's source file (as the compiler named it) and
// line.
struct ModuleAllocSite {
    const char *file;
    int line;
};
// The call site of the allocation that ModuleAllocFailAt made fail since it was armed; a null
// file while none has failed.
ModuleAllocSite ModuleAllocFailedSite(void);
#endif
