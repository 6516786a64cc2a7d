// UV_SetAlign: one U, one V or one UV for every selected point, or the inner points projected
// onto ("Orth") or spread along ("Each") the line from the first to the last selected point.
#pragma once

#include "../frame/frame.h"

// The one record of a run, shared by the command and its panel's callbacks.
struct AlignState {
    GlobalFunc *global;
    MeshEditOp *edit;
    SelectedPointList points;
    const char *uvMap;
    const HostContext *host;
    // The first selected point's UV before the panel, (0, 0) when it has none (or no point is
    // selected), so the panel shows what an untouched field applies; after the panel the value
    // that " U", " V" and "U&V" apply.
    float uv[2];
    bool uChanged; // the user edited the "U" field
    bool vChanged;
    bool firstHasUV;
    int32_t mode;
    int32_t selectedCount;
};

// The alignment panel, offering the remembered mode and the first point's UV in percent.
// Nonzero when confirmed with a mode of the five: then the mode is in state->mode and
// remembered, and a value field the user changed replaces its component of state->uv. 0 when
// the panel services are missing, the panel or a control could not be made, the user
// cancelled or the host handed back no mode we know: state and word untouched.
int ShowAlignPanel(GlobalFunc *global, AlignState *state);
