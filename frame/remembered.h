// RememberedChoices: the last confirmed choices of the option panels, one module-global word
// that lives as long as the module stays loaded and is never saved. Its layout and every
// owner's read and store are here, so that no owner can reach into another's bits:
//
//   bits 0-3    UV_SetAlign    the alignment mode, 0 to 4
//   bit  4      RoundUVValue   alignment: 0 "<Center>", 1 "<Border>"
//   bits 5-6    RoundUVValue   axis: 0 U, 1 V, 2 both
//   bit  7      RoundUVValue   unused, written 0
//   bits 8-11   RoundUVValue   resolution index, 0 to 9
//   bit  12     UV_Sym_Pol     model axis ("sym decide"): 0 X, 1 Y
//   bit  13     UV_Sym_Pol     UV component ("uv sym"): 0 U, 1 V
//   bits 14-31  nobody         always 0
//
// An owner reads its field when it builds its panel and stores it only when the panel is
// confirmed: the store keeps the other owners' fields with its mask and clears bits 16-31.
// Reads and stores take and give the word, so that they can be checked without a panel.
#pragma once

#include <stdint.h>

extern uint32_t RememberedChoices;
// " U"; "<Border>", "< U&V >", " 1024"; "< X >", "< U >".
constexpr uint32_t kRememberedChoicesInitial = 0x550;
constexpr uint32_t kKeepForSetAlign = 0xFFF0;
constexpr uint32_t kKeepForRound = 0xF00F;
constexpr uint32_t kKeepForSymPol = 0x0FFF;

// UV_SetAlign: the mode as stored, not checked against the modes.
int32_t ReadAlignMode(uint32_t word);
// The mode (0 to 4) in bits 0-3.
uint32_t StoreAlignMode(uint32_t word, int32_t mode);

// RoundUVValue's three choices, as the panel shows them.
struct RoundChoices {
    int32_t alignment;  // bit 4
    int32_t axis;       // bits 5-6
    int32_t resolution; // bits 8-11, an index into the resolution table
};
RoundChoices ReadRoundChoices(uint32_t word);
// Choices within their fields (alignment 0 or 1, axis 0 to 2, resolution 0 to 15); bit 7
// written 0.
uint32_t StoreRoundChoices(uint32_t word, const RoundChoices &choices);

// UV_Sym_Pol's two choices, 0 or 1 each.
struct SymPolChoices {
    int32_t mirrorAxis; // bit 12
    int32_t uvAxis;     // bit 13
};
SymPolChoices ReadSymPolChoices(uint32_t word);
uint32_t StoreSymPolChoices(uint32_t word, const SymPolChoices &choices);
