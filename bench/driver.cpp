/*
 * Starts the module on the first server lookup, then plays the host for its UV tool. A session
 * hands its own records to the activation, and the builds, presses and handle calls then go
 * through the function pointers found there, with one event record shared by Press, Adjust and
 * HandleCount. A build needs an edit from BeginEdit, which also opens a new host step.
 * CollectionReads stands apart from the sessions and works on an edit its caller has opened.
 */
#include "driver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "frame/reference.h"

extern "C" const ModuleDescriptor _mod_descrip;

namespace bench {

namespace {

void *serverData = nullptr;
bool started = false;

// A flag of its own marks the start: a null result of startup is kept like any other, where a test
// of serverData would start the module again.
const ServerRecord *Servers() {
    if (!started) {
        serverData = _mod_descrip.startup();
        started = true;
    }
    return _mod_descrip.serverDefs;
}

// The simulator offers no XPanel services yet; the tool only needs the record to exist until
// its panel is asked for, which no benchmark does. Every other global is the host's.
LWXPanelFuncs xpanelServices{};

// Handed to the activation as its global function. The null test comes first because strcmp needs
// a string; a null name goes on to the host.
void *ToolGlobal(const char *name, int useMode) {
    if (name != nullptr && std::strcmp(name, "LWXPanel") == 0) return &xpanelServices;
    return hostsim::Host::Global()(name, useMode);
}

} // namespace

ActivateFunc *FindActivation(const char *className, const char *name) {
    // A record with a null name ends the table. Class and name must both match, since LightWave
    // lets one name stand under several classes.
    for (const ServerRecord *s = Servers(); s->name != nullptr; ++s)
        if (std::strcmp(s->className, className) == 0 && std::strcmp(s->name, name) == 0) return s->activate;
    std::fprintf(stderr, "the module has no %s server %s\n", className, name);
    std::abort();
}

void *ServerData() {
    // Called for its side effect, so that the data is there even when no lookup came before.
    Servers();
    return serverData;
}

void UseReference(int reference) { orbReferenceAlgorithms = reference; }

ToolSession::ToolSession(hostsim::Host &host) : host_(host) {
    // The activation reaches the function table through this pointer, so it is set first. It
    // points into the session itself, which is why sessions cannot be copied: a copy would call
    // through the table of the first one.
    tool_.tool = &funcs_;
    static ActivateFunc *activate = FindActivation("MeshEditTool", "UV_Sym_Tool");
    host_.BeginStep(0, nullptr);
    if (activate(1, ToolGlobal, &tool_, ServerData()) != AFUNC_OK) {
        std::fprintf(stderr, "UV_Sym_Tool did not activate\n");
        std::abort();
    }
}

ToolSession::~ToolSession() {
    // done runs while the step is still open, so host calls the tool makes as it shuts down belong
    // to that step.
    funcs_.done(tool_.instance);
    host_.EndStep("the tool");
}

hostsim::Edit *ToolSession::BeginEdit() {
    host_.BeginStep(0, nullptr);
    return host_.BeginEdit(0, false);
}

LWError ToolSession::BuildOn(hostsim::Edit *edit) {
    LWError problem = tool_.build(tool_.instance, edit->Op());
    // A build may have ended the edit itself; the test keeps it from being ended twice.
    if (edit->IsOpen()) edit->Discard();
    return problem;
}

LWError ToolSession::Build() { return BuildOn(BeginEdit()); }

void ToolSession::Press(bool right, bool ctrl) {
    // The flags are replaced, not added to, and stay for later calls: after Press(true, false),
    // Adjust and HandleCount also see the alternate button alone.
    event_.flags = (right ? LWTOOLF_ALT_BUTTON : 0) | (ctrl ? LWTOOLF_CONSTRAIN : 0);
    funcs_.down(tool_.instance, &event_);
}

int ToolSession::Adjust(int handle) { return funcs_.adjust(tool_.instance, &event_, handle); }

int ToolSession::HandleCount() { return funcs_.count(tool_.instance, &event_); }

int64_t CollectionReads(MeshEditOp *edit, const char *map) {
    struct Reads {
        MeshEditOp *edit;
        std::vector<LWPolID> polygons;
        int64_t points = 0, values = 0;
    } reads{edit, {}};
    // One counter per scan kind: calling through a pointer of another function type is undefined.
    auto countPoint = [](void *data, LWPntID) -> EDError {
        ++*static_cast<int64_t *>(data);
        return 0;
    };
    auto countPolygon = [](void *data, LWPolID) -> EDError {
        ++*static_cast<int64_t *>(data);
        return 0;
    };
    int64_t pointTotal = 0, polygonTotal = 0;
    edit->idPointScan(edit->state, countPoint, &pointTotal, OPLYR_FG, 0);
    edit->idPolyScan(edit->state, countPolygon, &polygonTotal, OPLYR_FG, 0);
    edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, map);
    // The count includes polygons flagged as deleted, which the next scan leaves out, so it is an
    // upper bound and the pushes need not reallocate.
    reads.polygons.reserve(size_t(polygonTotal));
    edit->idPolyScan(
        edit->state,
        [](void *data, LWPolID polygon) -> EDError {
            auto *r = static_cast<Reads *>(data);
            if (r->edit->polyFlags(r->edit->state, polygon) & EDDF_DELETE) return 0;
            const LWPntID *points = nullptr;
            r->points += r->edit->polyPoints(r->edit->state, polygon, &points);
            r->polygons.push_back(polygon);
            return 0;
        },
        &reads, OPLYR_FG, 0);
    for (LWPolID polygon : reads.polygons) {
        if (edit->polyFlags(edit->state, polygon) & EDDF_DELETE) continue;
        const LWPntID *points = nullptr;
        int n = edit->polyPoints(edit->state, polygon, &points);
        for (int j = 0; j < n; ++j) {
            float uv[2];
            // Only a corner's own value counts here. The shared value is read for its cost and its
            // result dropped, as the point scan below counts it once per point: a point at four
            // corners, one with its own value, adds 1 here and 1 there.
            if (edit->pointVPGet(edit->state, points[j], polygon, uv) != 0)
                ++reads.values;
            else
                edit->pointVGet(edit->state, points[j], uv);
        }
    }
    edit->idPointScan(
        edit->state,
        [](void *data, LWPntID point) -> EDError {
            auto *r = static_cast<Reads *>(data);
            float uv[2];
            if (!(r->edit->pointFlags(r->edit->state, point) & EDDF_DELETE))
                r->values += r->edit->pointVGet(r->edit->state, point, uv);
            return 0;
        },
        &reads, OPLYR_FG, 0);
    return reads.values;
}

} // namespace bench
