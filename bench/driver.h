// The benchmarks' host side: the module's servers found through its descriptor, the tool
// driven through the records its activation fills, and the host's own scan-and-write loop that
// no point command can beat. Everything reaches the module through the host records alone.
#pragma once

#include <cstdint>
#include <string>

#include "frame/host_api.h"
#include "hostsim/edit.h"
#include "hostsim/host.h"
#include "host_loops.h"

namespace bench {

// The activation of the named server of the module's descriptor; aborts when there is none.
ActivateFunc *FindActivation(const char *className, const char *name);
void *ServerData();

// Selects the reference algorithms (nonzero) or the module's own (0) for what runs next.
void UseReference(int reference);

// One activation of UV_Sym_Tool on a host.
class ToolSession {
public:
    explicit ToolSession(hostsim::Host &host);
    ~ToolSession();
    ToolSession(const ToolSession &) = delete;
    ToolSession &operator=(const ToolSession &) = delete;

    // A build on a fresh edit, as the host runs it; an edit the build left open is dropped.
    // Returns the build's message (null for none).
    LWError Build();
    // Begins the edit of the next build without running it, so that a benchmark can time the
    // build alone; BuildOn then runs it.
    hostsim::Edit *BeginEdit();
    LWError BuildOn(hostsim::Edit *edit);
    void Press(bool right, bool ctrl);
    int Adjust(int handle);
    int HandleCount();

private:
    hostsim::Host &host_;
    LWMeshEditTool tool_{};
    LWToolFuncs funcs_{};
    LWToolEvent event_{};
};

// The host calls a collection cannot do without, made by the host side alone on an open edit:
// both counting scans, the polygon scan with each polygon's flags and points, the corner walk
// (flags and points again, the value of its own of every corner, else its point's shared value)
// and the point scan with each point's flags and shared value. Returns the values found.
int64_t CollectionReads(MeshEditOp *edit, const char *map);

} // namespace bench
