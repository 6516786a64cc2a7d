// The edit's map values: choosing the map to read, reading shared and per-polygon values, and
// the checked writes.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "edit.h"
#include "host.h"

namespace hostsim {

namespace {

// Zero-padded to eight hex digits, so 0x1F prints as 0x0000001F; the buffer has ample room for
// that.
std::string TypeText(LWID type) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(type));
    return text;
}

// name == given, compared in place: a write names the same map again and again, and a library
// strlen and memcmp on every write cost more than the short loop (twice as much in some C
// runtimes). A name holding a NUL byte equals no string the module can pass.
bool SameName(const std::string &name, const char *given) {
    // Testing for the NUL first keeps the loop from reading past a shorter given: for name "Tex"
    // and given "Te" it stops at index 2.
    for (size_t k = 0; k < name.size(); ++k)
        if (given[k] == '\0' || given[k] != name[k]) return false;
    // Rejects a given that merely starts with the name: "Texture" matches all of "Tex", but its
    // fourth character is not the end.
    return given[name.size()] == '\0';
}

} // namespace

const UV *Edit::ReadValue(uint32_t point) const { return chosen_ == nullptr ? nullptr : chosen_->Point(point); }

const UV *Edit::ReadCornerValue(uint32_t polygon, uint32_t point) const {
    return chosen_ == nullptr ? nullptr : chosen_->Corner(polygon, point);
}

// Selects the map for later reads and returns 1 if it was found. The search runs over the edit's
// own views, while Write looks names up in the mesh.
int Edit::PointVSet(EDStateRef state, void *, LWID type, const char *name) {
    Edit *e = Enter(state, "pointVSet");
    if (e == nullptr) return 0;
    e->host_.Trace({{"call", "pointVSet"}, {"map", TextJson(name)}});
    // Set even if the selection then fails, so later reads quietly find no value instead of being
    // reported as made before any pointVSet. The old choice is dropped too, so a failed call
    // leaves no map selected.
    e->mapChosen_ = true;
    e->chosen_ = nullptr;
    if (type != LWVMAP_TXUV) {
        e->host_.Violate("badType", "pointVSet with type " + TypeText(type) + " (the maps are TXUV)");
        return 0;
    }
    // A null name deselects the map without a violation.
    if (name == nullptr) return 0;
    for (const auto &m : e->maps_)
        if (m->Name() == name) e->chosen_ = m.get();
    return e->chosen_ != nullptr ? 1 : 0;
}

// Returns 1 only when both floats were written. A null buffer is reported only if there is a value
// to deliver; for a point without one the result is a plain 0.
int Edit::PointVGet(EDStateRef state, LWPntID point, float *value) {
    Edit *e = Enter(state, "pointVGet");
    if (e == nullptr) return 0;
    auto i = e->PointArg(point, "pointVGet");
    if (!i) return 0;
    if (!e->mapChosen_) {
        e->host_.Violate("readBeforeVSet", "pointVGet before any pointVSet on edit " + std::to_string(e->number_));
        return 0;
    }
    const UV *uv = e->ReadValue(*i);
    if (uv == nullptr) return 0;
    if (value == nullptr) {
        e->host_.Violate("nullArgument", "pointVGet with a null value");
        return 0;
    }
    value[0] = uv->u;
    value[1] = uv->v;
    return 1;
}

int Edit::PointVPGet(EDStateRef state, LWPntID point, LWPolID polygon, float *value) {
    Edit *e = Enter(state, "pointVPGet");
    if (e == nullptr) return 0;
    // Both IDs are checked before giving up, so a call with two unknown IDs reports both.
    auto i = e->PointArg(point, "pointVPGet");
    auto p = e->PolygonArg(polygon, "pointVPGet");
    if (!i || !p) return 0;
    if (!e->mapChosen_) {
        e->host_.Violate("readBeforeVSet", "pointVPGet before any pointVSet on edit " + std::to_string(e->number_));
        return 0;
    }
    // Only a value of its own in that polygon counts; the buffer is left alone otherwise.
    const UV *uv = e->ReadCornerValue(*p, *i);
    if (uv == nullptr) return 0;
    if (value == nullptr) {
        e->host_.Violate("nullArgument", "pointVPGet with a null value");
        return 0;
    }
    value[0] = uv->u;
    value[1] = uv->v;
    return 1;
}

// On an ended edit the write returns EDERR_USERABORT rather than 0, which would read as success.
EDError Edit::PntVMap(EDStateRef state, LWPntID point, LWID type, const char *name, int dim, const float *value) {
    Edit *e = Enter(state, "pntVMap");
    if (e == nullptr) return EDERR_USERABORT;
    return e->Write("pntVMap", point, nullptr, false, type, name, dim, value);
}

EDError Edit::PntVPMap(EDStateRef state, LWPntID point, LWPolID polygon, LWID type, const char *name, int dim,
                       const float *value) {
    Edit *e = Enter(state, "pntVPMap");
    if (e == nullptr) return EDERR_USERABORT;
    return e->Write("pntVPMap", point, polygon, true, type, name, dim, value);
}

// Refused writes return this code and change nothing.
constexpr EDError kRefused = 1;

// Checks run in a fixed order and the first failure decides the code. Nothing is queued until all
// have passed, so a refused write leaves the log as it was.
EDError Edit::Write(const char *call, const void *point, const void *polygon, bool perPolygon, LWID type,
                    const char *name, int dim, const float *value) {
    auto i = PointArg(point, call);
    std::optional<uint32_t> p;
    if (perPolygon) p = PolygonArg(polygon, call);
    if (!i || (perPolygon && !p)) return kRefused;
    if (perPolygon) {
        const auto &pts = host_.mesh().polygons[*p];
        // Keeps per-polygon values to real corners: a value stored for a point outside the polygon
        // would belong to no corner of the mesh.
        if (std::find(pts.begin(), pts.end(), *i) == pts.end()) {
            host_.Violate("pointNotInPolygon", std::string(call) + " of point " + std::to_string(*i) + " in polygon " +
                                                   std::to_string(*p) + ", which does not contain it");
            return kRefused;
        }
    }
    if (type != LWVMAP_TXUV) {
        host_.Violate("badType", std::string(call) + " with type " + TypeText(type) + " (the maps are TXUV)");
        return kRefused;
    }
    if (dim != 2) {
        host_.Violate("badDimension",
                      std::string(call) + " with dimension " + std::to_string(dim) + " (UV maps have 2)");
        return kRefused;
    }
    // Searches only when the name differs from the last one. A failed search leaves null here, so
    // the next write searches again. The kept pointer relies on the mesh's map array not moving
    // while the edit is open.
    if (name != nullptr && (written_ == nullptr || !SameName(written_->name, name)))
        written_ = host_.mesh().FindMap(name);
    const UVMap *map = name == nullptr ? nullptr : written_;
    if (map == nullptr) {
        // The name as the module gave it: the document prints it in its printable form.
        std::string given = name ? std::string(1, '"').append(name).append(1, '"') : std::string("null");
        host_.Violate("missingMap", std::string(call) + " to map " + given + ", which the mesh does not have");
        return kRefused;
    }
    if (value == nullptr) {
        host_.Violate("nullArgument", std::string(call) + " with a null value");
        return kRefused;
    }
    if (!std::isfinite(value[0]) || !std::isfinite(value[1])) {
        host_.Violate("nonFiniteWrite", std::string(call) + " of a non-finite UV to point " + std::to_string(*i));
        return kRefused;
    }
    // Configured failures are looked up by point index, for both kinds of write, and only once the
    // call is otherwise valid. The write is dropped and the configured code returned.
    auto error = host_.config().writeErrors.find(*i);
    if (error != host_.config().writeErrors.end()) return error->second;
    // Commit finds the map again by this index, so the pointer must be to an element of the mesh's
    // own array.
    const size_t mapIndex = static_cast<size_t>(map - host_.mesh().maps.data());
    // Must precede the push below, because the run's start is the index the new write is about to
    // get. Three writes to map 0 and one to map 2 give runs {0, 0} and {3, 2}; going back to map 0
    // opens a third.
    if (mapRuns_.empty() || mapRuns_.back().map != mapIndex) mapRuns_.push_back({pending_.size(), mapIndex});
    pending_.push_back({perPolygon ? *p : PendingWrite::kShared, *i, UV{value[0], value[1]}});
    return EDERR_NONE;
}

} // namespace hostsim
