// The host's records of one classic panel and its controls (shared by the two panel sources).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "panels.h"

namespace hostsim {

struct ClassicPanels::Control {
    LWControl handle{}; // what the module holds; priv points back here
    Panel *panel = nullptr;
    std::string type;
    std::string label;
    enum class Kind { None, Int, Float } kind = Kind::None;
    Json items; // choices and popups: the item texts
    Json lines; // text controls
    int32_t minimum = 0, maximum = 0, height = 0;
    int32_t x = 0, y = 0, width = 0;
    int32_t rowHeight = 20; // for the default layout
    int32_t intValue = 0;
    double floatValue = 0;
    LWCtlEventFunc *event = nullptr;
    void *userData = nullptr;
    int drawMode = 0; // 0: never drawn
    bool activated = false;
    // Every set the module made, in call order, with the value record as it came: the fields
    // above keep only the outcome, and a unit test also asks what was never set or how often.
    std::vector<std::pair<int, LWValue>> sets;

    Json ValueJson() const {
        if (kind == Kind::Int) return intValue;
        if (kind == Kind::Float) return DoubleJson(floatValue);
        return nullptr;
    }
};

struct ClassicPanels::Panel {
    int step = -1;
    std::string title;
    bool destroyed = false;
    bool open = false;
    bool closeRequested = false;
    Json attrs = Json::object(); // the attributes the module set, as it set them
    int32_t x = 0, y = 0, width = 0, height = 0;
    LWPanOpenFunc *openCallback = nullptr;
    LWPanKeyFunc *keyCallback = nullptr;
    void *userData = nullptr;
    std::vector<std::unique_ptr<Control>> controls;
    // What the module did in call order, repeats included (attrs keeps one entry per name):
    // the attributes it set, and its draws as (control index, mode).
    std::vector<int> setOrder;
    std::vector<std::pair<size_t, int>> draws;
};

} // namespace hostsim
