// One action of a tool step: a tool callback with its argument, or a host routine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace hostsim {

struct ToolAction {
    enum class Kind {
        Test,
        Build,
        Help,
        Dirty,
        Count,
        Panel,
        Done, // plain callbacks
        End,
        Event,
        Adjust,
        Handle,
        Draw, // a callback with an integer argument
        Down,
        XSet,
        XGet,
        Accept,
        Click,
        Pump,
    };
    Kind kind = Kind::Test;
    std::string name;   // the action's name in the output
    int64_t number = 0; // end/event/adjust/handle/draw argument, or the XPanel value id
    bool right = false; // down, click
    bool ctrl = false;
    double at[2] = {0, 0}; // click position
    // click: only a handle this near (in UV units) is adjusted, and the action records the
    // nearest handle; none: the nearest at any distance, as the scenario contract has it.
    std::optional<double> pickRadius;
    double value = 0; // xset
    bool valueIsInteger = false;
    std::string path;
};

} // namespace hostsim
