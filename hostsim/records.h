// The info records the classic scans and queries hand to the module: one per element, made at
// its first hand-out and kept at the same address while the edit lives. The host keeps the
// sets of ended edits for the next ones, so that an edit that describes a million points does
// not make a million records anew.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "../host/lwmeshedit.h"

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

struct InfoRecords {
    InfoRecords(size_t points, size_t polygons) : points(points), polygons(polygons) {}
    Records<PointRecord> points;
    Records<EDPolygonInfo> polygons;
};

} // namespace hostsim
