// What a scenario's "host" block configures, and the scripted user of the classic panels.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "json.h"

namespace hostsim {

enum class ClipboardMode { Free, Busy, NoMemory };

struct HostConfig {
    uint32_t build = 3000;
    std::optional<uint64_t> productInfo; // the raw "Product Info" word instead of build << 4
    std::set<std::string> missing;       // globals the host does not provide
    bool editBegin = true;
    bool panelCreate = true;
    bool xpanelCreate = true;
    int32_t desktopWidth = 1920;
    int32_t desktopHeight = 1080;
    ClipboardMode clipboard = ClipboardMode::Free;
    std::map<uint32_t, int32_t> writeErrors; // point index -> code of pntVMap / pntVPMap
    // A host whose counts disagree with its scans: pointCount and polyCount with count mode 1
    // report scanExtra fewer (not below 0) or scanShort more selected elements than the scans
    // then deliver.
    int32_t scanExtra = 0;
    int32_t scanShort = 0;
    // Tokens between the IDs of neighbouring elements (ids.h); no scenario key sets it, so
    // scenario runs hand out IDs close together.
    uint32_t idSpacing = 1;
};

// One action of the scripted user on a classic panel.
struct PanelAction {
    enum class Kind { Key, Set, Click, Ok, Cancel };
    Kind kind = Kind::Ok;
    uint32_t number = 0; // key code, or control index
    double value = 0;    // for Set
    Json given;          // the action as the scenario wrote it
    std::string path;    // where, for messages: "steps[2].panel[0]"
};

} // namespace hostsim
