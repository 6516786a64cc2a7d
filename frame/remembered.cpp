// The remembered panel choices and their owners' fields.
#include "remembered.h"

uint32_t RememberedChoices = kRememberedChoicesInitial;

namespace {

constexpr int kAlignModeShift = 0;
constexpr uint32_t kAlignModeMask = 0xF;

constexpr int kRoundAlignmentShift = 4;
constexpr uint32_t kRoundAlignmentMask = 0x1;
constexpr int kRoundAxisShift = 5;
constexpr uint32_t kRoundAxisMask = 0x3;
constexpr int kRoundResolutionShift = 8;
constexpr uint32_t kRoundResolutionMask = 0xF;

constexpr int kSymPolMirrorAxisShift = 12;
constexpr int kSymPolUVAxisShift = 13;

int32_t Field(uint32_t word, int shift, uint32_t mask) { return static_cast<int32_t>((word >> shift) & mask); }

// The value is not masked, so it must fit its field: an axis of 4 shifted by 5 would land in bit
// 7, outside bits 5-6.
uint32_t Placed(int32_t value, int shift) { return static_cast<uint32_t>(value) << shift; }

} // namespace

int32_t ReadAlignMode(uint32_t word) { return Field(word, kAlignModeShift, kAlignModeMask); }

// Clearing bits 0-3 before the OR keeps the old mode from mixing with the new one: mode 3 stored
// into 0x550 gives 0x553.
uint32_t StoreAlignMode(uint32_t word, int32_t mode) {
    return (word & kKeepForSetAlign) | Placed(mode, kAlignModeShift);
}

// The initial word 0x550 reads as alignment 1, axis 2 and resolution 5.
RoundChoices ReadRoundChoices(uint32_t word) {
    return {Field(word, kRoundAlignmentShift, kRoundAlignmentMask), Field(word, kRoundAxisShift, kRoundAxisMask),
            Field(word, kRoundResolutionShift, kRoundResolutionMask)};
}

// The mask drops bits 4-11 and keeps both neighbours: alignment 0, axis 1 and resolution 9 stored
// into 0x3553 give 0x3003 | 0x20 | 0x900 = 0x3923.
uint32_t StoreRoundChoices(uint32_t word, const RoundChoices &c) {
    return (word & kKeepForRound) | Placed(c.alignment, kRoundAlignmentShift) | Placed(c.axis, kRoundAxisShift) |
           Placed(c.resolution, kRoundResolutionShift);
}

SymPolChoices ReadSymPolChoices(uint32_t word) {
    return {Field(word, kSymPolMirrorAxisShift, 0x1), Field(word, kSymPolUVAxisShift, 0x1)};
}

// Both choices at 1 turn 0x550 into 0x3550.
uint32_t StoreSymPolChoices(uint32_t word, const SymPolChoices &c) {
    return Placed(c.mirrorAxis, kSymPolMirrorAxisShift) | Placed(c.uvAxis, kSymPolUVAxisShift) |
           (word & kKeepForSymPol);
}
