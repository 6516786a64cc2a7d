// A texture map as an edit reads it. While the mesh is unchanged the view reads the mesh's own
// values; the host turns it into a copy of its own just before a commit changes the mesh, so an
// edit keeps seeing the values as they were when it began without copying them at its start.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "mesh.h"

namespace hostsim {

class MapView {
public:
    MapView(const UVMap &map, size_t polygonCount);
    MapView(const MapView &) = delete;
    MapView &operator=(const MapView &) = delete;

    const std::string &Name() const { return name_; }
    // The point's shared value, or null.
    const UV *Point(uint32_t point) const { return (live_ != nullptr ? live_->points : ownPoints_).Find(point); }
    // The point's value of its own in the polygon, or null.
    const UV *Corner(uint32_t polygon, uint32_t point) const;
    // Copies what it still reads from the mesh; called before the mesh changes.
    void Detach();

private:
    void IndexCorners() const;

    std::string name_;
    const UVMap *live_; // null once detached
    size_t polygonCount_;
    PointValues ownPoints_;
    // Values of their own by polygon: polygon p's entries are [start_[p], start_[p + 1]),
    // ordered by point. Built at the first corner read.
    mutable bool indexed_ = false;
    mutable std::vector<uint32_t> start_;
    mutable std::vector<std::pair<uint32_t, UV>> corners_;
};

using MapViews = std::vector<std::shared_ptr<MapView>>;

} // namespace hostsim
