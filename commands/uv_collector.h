// The records the measuring and rotation commands hand to the classic point scan.
#pragma once

#include "../frame/host_api.h"

struct UVPair {
    float u;
    float v;
};

struct UVPointEntry {
    float u;
    float v;
    LWPntID pointId;
};

// `uvs` is the array being filled (UVPair or UVPointEntry, as the command says); `count` the
// next free entry. The callbacks never store past `capacity` entries, whatever the host
// delivers, and never read a point that has no value in the map.
struct UVCollector {
    void *uvs;
    int32_t count;
    int32_t capacity;
};
