// The ids of the symmetry tool's XPanel controls and values: constants only, so that a host
// that plays the panel (orbhost's `tool` verb) names the same values the panel describes.
#pragma once

#include <cstdint>

namespace sympanel {

constexpr uint32_t kAcceptId = 0x8001;  // the "Accept" button
constexpr uint32_t kAxisId = 0x8002;    // "Sym U/V": 0 mirrors U, 1 mirrors V (integer)
constexpr uint32_t kCenterUId = 0x8003; // "centerU": the line's centre on U (float)
constexpr uint32_t kCenterVId = 0x8004; // "centerV": on V (float)

} // namespace sympanel
