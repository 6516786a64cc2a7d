// The tool's indexes over one collection, so that a press costs what it touches and not what
// the mesh holds: which corners show each ref's value (APPLY moves exactly those), and which
// handles APPLY has changed (the write-back visits only those, in handle order).
#pragma once

#include "sym_tool.h"

// links holds cornerCount + refTotal entries. links[c] is the next corner after corner c with
// the same polygon and point, -1 at the end; links[cornerCount + r] is the first corner whose
// polygon and point both equal those of refPool entry r, -1 for none. Chains run in ascending
// corner order. False when the work table cannot be allocated (links is then undefined).
bool BuildSymCornerLinks(const CornerRef *refPool, size_t refTotal, const SymCorner *corners,
                         int32_t cornerCount, int32_t *links);

// Every corner whose polygon and point equal those of refPool entry r, in ascending order.
template <typename Visit>
void ForEachLinkedCorner(const int32_t *links, int32_t cornerCount, size_t r, Visit visit) {
    for (int32_t c = links[static_cast<size_t>(cornerCount) + r]; c >= 0; c = links[c]) visit(c);
}
