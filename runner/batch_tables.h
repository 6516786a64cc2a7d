// The tables of the batch runs, shared by their three parts: the panel options of `orbhost run`
// and the options of `orbhost tool` (batch_options.cpp), the server table with what each server
// takes and shows (batch_servers.cpp), and the playing of one file (batch_play.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../hostsim/config.h"
#include "../hostsim/tool_actions.h"
#include "batch.h"
#include "help.h"

namespace orbhost::batch {

using Played = std::optional<std::string>; // the refusal of an option's value, or none
using Actions = std::vector<hostsim::PanelAction>;

// One panel option of `orbhost run`: what --help tells of it, whether the user gave it, and the
// key presses and edits a user would make for it in the command's panel (or the refusal of its
// value). `control` is the panel control its value goes into, as the server's row names it
// (options played by keys alone take none).
struct RunOption {
    OptionDoc doc;
    bool (*given)(const BatchCommands &c);
    Played (*play)(const BatchCommands &c, uint32_t control, Actions &actions);
    const char *name() const { return doc.name; }
};

// The panel options, each defined once in batch_options.cpp.
extern const RunOption kMode, kU, kV, kClipboard, kResolution, kSnap, kAxis, kCentre, kMirrorAxis, kUVAxis;
// Every panel option, in the order --help lists them: a given option of another command is
// refused in this order, and a refusal lists a command's options in it.
std::span<const RunOption *const> RunOptions();

// The tool verb's options.
extern const OptionDoc kToolAxis, kToolCentre, kToolPickRadius;
extern const Choice kToolAxes[2];

// An option a server's panel takes: the option and the control, 0-based in the order the
// panel adds its controls, that the option edits or presses.
struct PanelOption {
    const RunOption *option = nullptr;
    uint32_t control = 0;
};

// A server of the module in the order it lists them, with a line on what it does and, for the
// commands with a panel, its options in the order the panel plays them. The tool is played by
// `orbhost tool`, every other server by `orbhost run`.
struct RunServer {
    const char *name;
    const char *summary;
    PanelOption options[4];
    bool tool = false;
    // When the command kept its edit, each of its info messages is a result of this kind too
    // (the rotations show the angle they turned by); null: none.
    const char *infoResult = nullptr;
};

std::span<const RunServer> RunServers();
// The server's row, or none for a name the module does not serve.
const RunServer *FindRunServer(const std::string &name);
// A panel option's line in `orbhost run --help`: the servers that take it, then its text.
std::string RunOptionText(const RunOption &option);

// The index of `value` among `choices` (by either spelling), or a refusal naming them.
Played Pick(const char *option, const std::string &value, Choices choices, uint32_t &index);
// "U,V" of a tool click as two finite numbers, or the refusal naming the option.
Played ParsePair(const std::string &option, const std::string &text, double at[2]);

// The panel options a user would give: keys where the panel has keys that pick a value, edits
// of the controls otherwise; then the panel is confirmed.
Played PanelActions(const BatchCommands &c, Actions &actions);
// A command the module does not serve (looked up in the module), or none.
Played UnservedCommand(const BatchCommands &c);
// The tool's actions for the options: its panel, the axis and centre set on it, the first
// pump, each click with a pump after it, Accept, and the drawing for a picture.
Played ToolActions(const BatchCommands &c, double pickRadius, std::vector<hostsim::ToolAction> &actions);

} // namespace orbhost::batch
