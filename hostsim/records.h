// What an edit fills per element or per write and the host keeps for the next edit: the info
// records the classic scans and queries hand to the module (one per element, made at its first
// hand-out and kept at the same address while the edit lives) and the room of the write log,
// so that an edit of a million points neither makes a million records nor grows a million-entry
// log anew.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "../frame/host_api.h"
#include "mesh.h"

namespace hostsim {

template <typename T> class Records {
public:
    explicit Records(size_t count) : chunks_((count + kChunk - 1) / kChunk) {}
    T &At(size_t i) {
        auto &chunk = chunks_[i / kChunk];
        if (chunk == nullptr) chunk = std::make_unique<T[]>(kChunk);
        return chunk[i % kChunk];
    }

private:
    static constexpr size_t kChunk = 1024;
    std::vector<std::unique_ptr<T[]>> chunks_;
};

struct PointRecord {
    EDPointInfo info;
    std::array<float, 2> vmap;
};

// One accepted write of an edit, 16 bytes; the commit replays them in order, so a later write
// of the same value replaces an earlier one. The map it goes to is kept per run of writes to
// the same map (MapRun), as an edit mostly writes one map.
struct PendingWrite {
    static constexpr uint32_t kShared = UINT32_MAX; // no polygon: the point's shared value
    uint32_t polygon; // polygon indices stay below UINT32_MAX, as the host's IDs do
    uint32_t point;
    UV uv;
};

// From the write at `first` on (up to the next run), the writes go to the mesh's map `map`.
struct MapRun {
    size_t first;
    size_t map;
};

struct InfoRecords {
    InfoRecords(size_t points, size_t polygons) : points(points), polygons(polygons) {}
    Records<PointRecord> points;
    Records<EDPolygonInfo> polygons;
};

} // namespace hostsim
