// A texture coordinate: the two floats of a TXUV map entry.
#pragma once

namespace hostsim {

struct UV {
    float u = 0;
    float v = 0;
    friend bool operator==(const UV &, const UV &) = default;
};

} // namespace hostsim
