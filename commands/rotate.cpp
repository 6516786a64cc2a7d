#include "rotate.h"

#include <math.h>

#include "../frame/exact_math.h"
#include "../frame/format.h"
#include "../frame/frame.h"
#include "../frame/memory.h"
#include "../frame/servers.h"

namespace {

constexpr double kPi = 3.141592653589793; // 0x400921FB54442D18

bool Finite(double x) { return isfinite(x); }

// Returns the number of entries filled.
int32_t ScanSelectedUVs(MeshEditOp *edit, UVPointEntry *entries, int32_t n) {
    UVCollector collector = {entries, 0, n};
    edit->pointScan(edit->state, AppendSelectedUVPoint, &collector, OPLYR_FG);
    return collector.count;
}

} // namespace

bool RotationAngle(int axis, double dU, double dV, double *theta) {
    double len = sqrt(dU * dU + dV * dV);
    double t;
    if (axis == 0) {
        t = ModuleAcos(dU / len);
        if (dV > 0) t = -t;
    } else {
        t = ModuleAcos(dV / len);
        if (dU < 0) t = -t;
    }
    if (!Finite(t)) return false;
    *theta = t;
    return true;
}

bool RotateAboutPivot(double k, double s, double u0, double v0, float u, float v, float out[2]) {
    double a = static_cast<double>(u) - u0;
    double b = static_cast<double>(v) - v0;
    float nu = static_cast<float>((a * k - b * s) + u0);
    float nv = static_cast<float>((a * s + b * k) + v0);
    if (!isfinite(nu) || !isfinite(nv)) return false;
    out[0] = nu;
    out[1] = nv;
    return true;
}

void FormatRotationAngle(double theta, char *text, size_t size) {
    FormatText(text, size, "%g", 180.0 * theta / kPi);
}

EDError AppendSelectedUVPoint(void *data, const EDPointInfo *info) {
    auto *collector = static_cast<UVCollector *>(data);
    if (!(info->flags & EDDF_SELECT)) return 0;
    if (info->vmapVec == nullptr || collector->count >= collector->capacity) return 0;
    UVPointEntry &entry = static_cast<UVPointEntry *>(collector->uvs)[collector->count++];
    entry.u = info->vmapVec[0];
    entry.v = info->vmapVec[1];
    entry.pointId = info->pnt;
    return 0;
}

int RotateToAxis(GlobalFunc *global, MeshEditBegin *editBegin, int axis) {
    HostContext ctx;
    const char *mapName = nullptr;
    int status;
    MeshEditOp *edit = BeginCommandEdit(global, editBegin, &ctx, &mapName, &status);
    if (edit == nullptr) return status;

    int32_t n = edit->pointCount(edit->state, OPLYR_FG, EDCOUNT_SELECT);
    if (n <= 1) {
        edit->done(edit->state, EDERR_USERABORT, EDSELM_DONE);
        return AFUNC_OK;
    }
    auto *entries = static_cast<UVPointEntry *>(
        ModuleAllocAligned16(static_cast<size_t>(n), sizeof(UVPointEntry)));
    if (entries == nullptr) {
        ctx.message->error("err", nullptr);
        edit->done(edit->state, EDERR_USERABORT, EDSELM_DONE);
        return AFUNC_OK;
    }
    edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, mapName);
    int32_t count = ScanSelectedUVs(edit, entries, n);

    // Fewer than two points with a value give no direction, as fewer than two selected do.
    double theta = 0.0;
    bool haveAngle = count >= 2;
    bool defined = haveAngle &&
                   RotationAngle(axis, static_cast<double>(entries[1].u) - entries[0].u,
                                 static_cast<double>(entries[1].v) - entries[0].v, &theta);
    if (defined) {
        double k, s;
        ModuleSinCos(theta, &s, &k);
        double u0 = entries[0].u;
        double v0 = entries[0].v;
        for (int32_t i = 1; i < count; ++i) {
            float uv[2];
            if (RotateAboutPivot(k, s, u0, v0, entries[i].u, entries[i].v, uv))
                edit->pntVMap(edit->state, entries[i].pointId, LWVMAP_TXUV, mapName, 2, uv);
        }
    }
    ModuleFreeAligned(entries);
    edit->done(edit->state, defined ? EDERR_NONE : EDERR_USERABORT, EDSELM_DONE);

    if (defined) {
        char text[128];
        FormatRotationAngle(theta, text, sizeof text);
        ctx.message->info(text, nullptr);
    } else if (haveAngle) {
        // The first two points share one UV: there is no direction to turn.
        ctx.message->warning("no Direction", "1st Pnt = 2nd Pnt");
    }
    return AFUNC_OK;
}

int ActivateRotX(int, GlobalFunc *global, void *local, void *) {
    return RotateToAxis(global, static_cast<LWModCommand *>(local)->editBegin, 0);
}

int ActivateRotY(int, GlobalFunc *global, void *local, void *) {
    return RotateToAxis(global, static_cast<LWModCommand *>(local)->editBegin, 1);
}
