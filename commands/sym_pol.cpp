#include "sym_pol.h"

#include "../frame/command_frame.h"
#include "../frame/memory.h"
#include "../frame/reference.h"
#include "../frame/servers.h"

namespace {

enum class Variant { Classic, Id };

PolygonSymmetryJob *JobOf(void *data) { return static_cast<PolygonSymmetryJob *>(data); }

// Below this many source points the ordered search is the quicker one.
constexpr int32_t kIndexedFrom = 16;

// A job without index slots searches the table in order, as the reference pass does, and so
// does every job for a small source polygon.
bool UsesIndex(const PolygonSymmetryJob *job) {
    return job->index.slots != nullptr && job->tableCount >= kIndexedFrom && !UseReferenceAlgorithms();
}

// The point's value of its own in the polygon, else its shared value; false when it has neither.
bool ReadPointUV(MeshEditOp *edit, LWPntID point, LWPolID polygon, float uv[2]) {
    if (edit->pointVPGet(edit->state, point, polygon, uv) != 0) return true;
    return edit->pointVGet(edit->state, point, uv) != 0;
}

// The position as the classic info record gives it; false for a point the host cannot describe.
bool InfoPosition(MeshEditOp *edit, LWPntID point, double position[3]) {
    const EDPointInfo *info = edit->pointInfo(edit->state, point);
    if (info == nullptr) return false;
    for (int c = 0; c < 3; ++c) position[c] = info->position[c];
    return true;
}

// Source polygon: one entry per point, the mirror component negated in the classic variant.
void FillTable(PolygonSymmetryJob *job, LWPolID polygon, const LWPntID *points, int32_t k, Variant variant) {
    MeshEditOp *edit = job->edit;
    // The table holds the largest polygon the size scan saw; points of a polygon that has
    // grown since (a host that miscounts) have no room and cannot be matched.
    const int32_t count = k < job->maxPoints ? k : job->maxPoints;
    // Entries past count are never searched, so only the reference pass clears them all.
    const int32_t cleared = UseReferenceAlgorithms() ? job->maxPoints : count;
    for (int32_t i = 0; i < cleared; ++i) job->table[i] = MirrorEntry{};
    job->tableCount = count;
    for (int32_t i = 0; i < count; ++i) {
        MirrorEntry &entry = job->table[i];
        if (variant == Variant::Classic) {
            if (!InfoPosition(edit, points[i], entry.position)) {
                // No position: an entry that no target can equal.
                for (double &c : entry.position) c = NAN;
                continue;
            }
            entry.position[job->mirrorAxis] = -entry.position[job->mirrorAxis];
        } else {
            edit->pointPos(edit->state, points[i], entry.position);
        }
        float value[2] = {0.0f, 0.0f};
        bool found = ReadPointUV(edit, points[i], polygon, value);
        sympol::SetEntryUV(&entry, found, value, job->centreUV[job->uvAxis], job->uvAxis);
    }
    if (UsesIndex(job)) sympol::IndexMirrorEntries(&job->index, job->table, count);
}

// Target polygon: every point at the mirror position of a source entry takes that entry's UV,
// in this polygon only where it has a value of its own here, as its shared value otherwise.
void WriteMatches(PolygonSymmetryJob *job, LWPolID polygon, const LWPntID *points, int32_t k, Variant variant) {
    MeshEditOp *edit = job->edit;
    for (int32_t i = 0; i < k; ++i) {
        double q[3];
        if (variant == Variant::Classic) {
            if (!InfoPosition(edit, points[i], q)) continue;
        } else {
            edit->pointPos(edit->state, points[i], q);
            q[job->mirrorAxis] = -q[job->mirrorAxis];
        }
        int32_t j = UsesIndex(job) ? sympol::FindIndexedMirrorEntry(&job->index, job->table, q)
                                   : sympol::FindMirrorEntry(job->table, job->tableCount, q);
        if (j < 0 || !job->table[j].hasValue) continue;
        const float *uv = job->table[j].uv;
        float scratch[2];
        if (edit->pointVPGet(edit->state, points[i], polygon, scratch) != 0)
            edit->pntVPMap(edit->state, points[i], polygon, LWVMAP_TXUV, job->mapName, 2, uv);
        else
            edit->pntVMap(edit->state, points[i], LWVMAP_TXUV, job->mapName, 2, uv);
    }
}

void PairStep(PolygonSymmetryJob *job, LWPolID polygon, const LWPntID *points, int32_t k, Variant variant) {
    if (points == nullptr || k < 0) k = 0;
    if (job->phase == 0)
        FillTable(job, polygon, points, k, variant);
    else
        WriteMatches(job, polygon, points, k, variant);
    job->phase ^= 1;
}

// The pairing pass over the selected polygons, with the source table and its index for as
// long as it runs. False, with nothing paired, when either cannot be allocated.
bool PairSelectedPolygons(PolygonSymmetryJob *job, uint32_t hostBuild) {
    ModuleBlock<MirrorEntry> table(ModuleAllocZeroed(static_cast<size_t>(job->maxPoints), sizeof(MirrorEntry)));
    job->index.capacity = sympol::MirrorIndexCapacity(job->maxPoints);
    ModuleBlock<MirrorSlot> slots(
        table && job->index.capacity != 0 ? ModuleAllocZeroed(job->index.capacity, sizeof(MirrorSlot)) : nullptr);
    if (!table || !slots) return false;
    job->table = table.get();
    job->index.slots = slots.get();

    MeshEditOp *edit = job->edit;
    job->phase = 0;
    ScanForeground(edit, hostBuild, PairSelectedPolygon, PairPolygon, job, EDSCAN_SELECTED);
    job->table = nullptr;
    job->index.slots = nullptr;
    return true;
}

int RunSymPol(GlobalFunc *global, MeshEditBegin *editBegin) {
    CommandFrame frame;
    if (!frame.Begin(global, editBegin)) return frame.Status();

    MeshEditOp *edit = frame.Edit();
    if (frame.Count() <= 0) return frame.Refuse("Need select CenterPnt");
    if (edit->polyCount(edit->state, OPLYR_FG, EDCOUNT_SELECT) < 2) return frame.Refuse("Need 2 pol or more");
    frame.SelectMap();

    PolygonSymmetryJob job = {};
    job.edit = edit;
    job.mapName = frame.MapName();
    const uint32_t hostBuild = frame.Host().hostBuild;

    job.phase = 0;
    ScanForeground(edit, hostBuild, ReadCentreSelectedUV, ReadCentreUV, &job, EDSCAN_SELECTED);
    if (job.phase == 0) return frame.Refuse("not assigned UV, centerPnt");

    job.maxPoints = 0;
    ScanForeground(edit, hostBuild, MaxSelectedPolygonSize, MaxPolygonSize, &job, EDSCAN_SELECTED);

    if (!ShowSymPolPanel(global, &job.mirrorAxis, &job.uvAxis)) return AFUNC_OK; // discarded
    if (!PairSelectedPolygons(&job, hostBuild)) return frame.Fail("memErr");
    frame.Keep();
    return AFUNC_OK;
}

} // namespace

EDError ReadCentreSelectedUV(void *data, const EDPointInfo *info) {
    if (!(info->flags & EDDF_SELECT)) return 0;
    PolygonSymmetryJob *job = JobOf(data);
    job->phase = job->edit->pointVGet(job->edit->state, info->pnt, job->centreUV);
    return EDSCAN_STOP;
}

EDError ReadCentreUV(void *data, LWPntID point) {
    PolygonSymmetryJob *job = JobOf(data);
    job->phase = job->edit->pointVGet(job->edit->state, point, job->centreUV);
    return EDSCAN_STOP;
}

EDError MaxSelectedPolygonSize(void *data, const EDPolygonInfo *info) {
    PolygonSymmetryJob *job = JobOf(data);
    if ((info->flags & EDDF_SELECT) && info->numPnts >= job->maxPoints) job->maxPoints = info->numPnts;
    return 0;
}

EDError MaxPolygonSize(void *data, LWPolID polygon) {
    PolygonSymmetryJob *job = JobOf(data);
    const LWPntID *points = nullptr;
    int n = job->edit->polyPoints(job->edit->state, polygon, &points);
    if (n > job->maxPoints) job->maxPoints = n;
    return 0;
}

EDError PairSelectedPolygon(void *data, const EDPolygonInfo *info) {
    if (!(info->flags & EDDF_SELECT)) return 0;
    PairStep(JobOf(data), info->pol, info->points, info->numPnts, Variant::Classic);
    return 0;
}

EDError PairPolygon(void *data, LWPolID polygon) {
    PolygonSymmetryJob *job = JobOf(data);
    const LWPntID *points = nullptr;
    int k = job->edit->polyPoints(job->edit->state, polygon, &points);
    PairStep(job, polygon, points, k, Variant::Id);
    return 0;
}

extern "C" int ActivateSymPol(int, GlobalFunc *global, void *local, void *) {
    return RunSymPol(global, static_cast<LWModCommand *>(local)->editBegin);
}
