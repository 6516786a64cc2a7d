// The heap bytes the process holds, counted by the replacement of the global allocation
// functions in alloc_count.cpp, and a window that reports the most held above its start.
#pragma once

#include <cstddef>

namespace allocs {

size_t LiveBytes();
size_t PeakBytes();
void ResetPeak(); // the peak becomes what is live now

class Window {
public:
    Window() : start_(LiveBytes()) { ResetPeak(); }
    // The most held at once since the window opened, above what was held when it opened.
    size_t Peak() const { return PeakBytes() > start_ ? PeakBytes() - start_ : 0; }

private:
    size_t start_;
};

} // namespace allocs
