/*
 * Makes the host calls of a minimal point command on the current texture map, as loops to be
 * timed. Each loop opens a step and then an edit, counts the selected foreground points, chooses
 * the map, reads values, and closes the edit before the step. The writing loops put values back
 * and commit, while ScanAndRead folds the bits it reads into a checksum and drops the edit. The
 * map has to be chosen with pointVSet before the first read, because the reads themselves name no
 * map. The mesh must have a current map.
 */
#include "host_loops.h"

#include <bit>
#include <vector>

#include "hostsim/edit.h"

namespace bench {

namespace {

// The selected points of the foreground, in the host's order, as a command's first scan finds them.
std::vector<LWPntID> SelectedPoints(MeshEditOp *edit, int count) {
    std::vector<LWPntID> points;
    points.reserve(size_t(count));
    edit->idPointScan(
        edit->state,
        [](void *data, LWPntID point) -> EDError {
            static_cast<std::vector<LWPntID> *>(data)->push_back(point);
            return 0;
        },
        &points, OPLYR_FG, 1);
    return points;
}

} // namespace

int64_t ScanAndWrite(hostsim::Host &host, bool classic) {
    host.BeginStep(0, nullptr);
    MeshEditOp *edit = host.BeginEdit(2, false)->Op();
    const int n = edit->pointCount(edit->state, OPLYR_FG, EDCOUNT_SELECT);
    const char *map = host.mesh().currentMap->c_str();
    edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, map);
    struct Found {
        LWPntID point;
        float uv[2];
    };
    std::vector<Found> found;
    found.reserve(size_t(n));
    if (classic) {
        edit->pointScan(
            edit->state,
            [](void *data, const EDPointInfo *info) -> EDError {
                // This scan is not limited to the selection, so the flag is tested here; a null
                // vmapVec marks a point without a value in the map.
                if ((info->flags & EDDF_SELECT) && info->vmapVec != nullptr)
                    static_cast<std::vector<Found> *>(data)->push_back(
                        {info->pnt, {info->vmapVec[0], info->vmapVec[1]}});
                return 0;
            },
            &found, OPLYR_FG);
    } else {
        const std::vector<LWPntID> points = SelectedPoints(edit, n);
        for (LWPntID point : points) {
            Found f{point, {0, 0}};
            // A result of 0 means the point has no value in the map, so it is neither written nor
            // counted.
            if (edit->pointVGet(edit->state, point, f.uv) != 0) found.push_back(f);
        }
    }
    int64_t written = 0;
    // Adds 1 for each write that returns 0, so a refused write does not count.
    for (const Found &f : found) written += edit->pntVMap(edit->state, f.point, LWVMAP_TXUV, map, 2, f.uv) == 0;
    edit->done(edit->state, EDERR_NONE, 0);
    host.EndStep("the host");
    return written;
}

int64_t ScanAndWriteHalf(hostsim::Host &host) {
    host.BeginStep(0, nullptr);
    MeshEditOp *edit = host.BeginEdit(2, false)->Op();
    const int n = edit->pointCount(edit->state, OPLYR_FG, EDCOUNT_SELECT);
    const char *map = host.mesh().currentMap->c_str();
    edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, map);
    const std::vector<LWPntID> points = SelectedPoints(edit, n);
    int64_t written = 0;
    // Even positions are sources and odd ones targets, so no point is read after it was written.
    // Five points give the pairs (0, 1) and (2, 3), and the last is left alone. A source without a
    // value skips its pair.
    for (size_t s = 0; s + 1 < points.size(); s += 2) {
        float uv[2];
        if (edit->pointVGet(edit->state, points[s], uv) == 0) continue;
        written += edit->pntVMap(edit->state, points[s + 1], LWVMAP_TXUV, map, 2, uv) == 0;
    }
    edit->done(edit->state, EDERR_NONE, 0);
    host.EndStep("the host");
    return written;
}

// The checksum is set on every call, to 0 when no value was read, so the pointer must not be null.
// The default limit of -1 never equals the running count, which is at least 1 when compared, so
// the scan goes to its end; a limit of 3 ends it at the third value.
int64_t ScanAndRead(hostsim::Host &host, uint32_t *checksum, int64_t limit) {
    host.BeginStep(0, nullptr);
    MeshEditOp *edit = host.BeginEdit(2, false)->Op();
    // The count goes unused: the call is made because it belongs to the work being timed.
    edit->pointCount(edit->state, OPLYR_FG, EDCOUNT_SELECT);
    edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, host.mesh().currentMap->c_str());
    // The bits of the values folded with exclusive or: one cycle per value, where a sum of
    // floats would add a chain of additions that a command need not make.
    struct Reads {
        int64_t values = 0;
        uint32_t bits = 0;
        int64_t limit;
    } reads{0, 0, limit};
    edit->pointScan(
        edit->state,
        [](void *data, const EDPointInfo *info) -> EDError {
            if ((info->flags & EDDF_SELECT) && info->vmapVec != nullptr) {
                auto *r = static_cast<Reads *>(data);
                ++r->values;
                r->bits ^= std::bit_cast<uint32_t>(info->vmapVec[0]) ^ std::bit_cast<uint32_t>(info->vmapVec[1]);
                if (r->values == r->limit) return EDError(4); // any nonzero code ends the scan
            }
            return 0;
        },
        &reads, OPLYR_FG);
    edit->done(edit->state, EDERR_USERABORT, 0);
    host.EndStep("the host");
    *checksum = reads.bits;
    return reads.values;
}

} // namespace bench
