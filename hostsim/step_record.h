// What the host saw during one step, as a typed record: the messages, the edits with their end
// codes, the panels, the clipboard text, and for a tool step every action with its result
// (the pump's build result, the handle a click adjusted, the drawing calls). The runner reads
// these fields; the step's entry of the result document is one printer of the record
// (StepJson). The parts only the document shows (the trace, a panel's controls, the XPanels'
// descriptions) are kept in the form the document prints.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json.h"

namespace hostsim {

struct MessageRecord {
    std::string kind;                 // "info", "warning", "error"
    std::optional<std::string> first; // none: the module passed null
    std::optional<std::string> second;
};

struct EditRecord {
    int mode = 0;
    std::vector<int> done;  // the code of every done on it, in order (a correct module: one)
    bool discarded = false; // the host discarded it, nobody having ended it
};

// A key the scripted user pressed on a panel, and what the key callback returned (none when
// the panel has no key callback).
struct PanelKey {
    uint32_t code = 0;
    std::optional<int> handled;
};

// A control's value when the panel opened (after its open callback) and when it ended, as the
// document prints them (null for a control that holds no value).
struct ControlValues {
    std::string type;
    std::string label;
    Json initial, value;
};

struct PanelRecord {
    std::string title;
    int result = 0; // what open returned: 1 confirmed, 0 cancelled
    std::vector<PanelKey> keys;
    std::vector<ControlValues> controls;
    // The scenario's actions this panel left unplayed, as the scenario gave them.
    Json unplayed = Json::array();
    Json printed; // the panel's whole entry of the document (its attributes and layout too)
};

// One call of a tool's draw. The position is the float the tool passed as the document shows
// it (its shortest text read as a double); none when the tool passed null.
struct DrawCallRecord {
    enum class Kind { MoveTo, LineTo, Circle } kind = Kind::MoveTo;
    std::optional<std::array<double, 3>> at; // moveTo, lineTo
    double radius = 0;                       // circle
    int flag = 0;
};

// The pump: the test callback's code and what the host then called.
struct PumpRecord {
    int test = 0;
    enum class Call { None, Build, EndKeep, EndDrop } call = Call::None;
    std::optional<std::string> built; // Build: the text the build returned, none for null
};

// A click played with a pick radius: the handle nearest to the click, at any distance.
struct NearestHandle {
    int handle = 0;
    double u = 0, v = 0;
    double distance = 0;
};

struct ToolActionRecord {
    std::string action;    // the action's name
    Json result = nullptr; // a plain callback's result as printed (pump and click: below)
    std::optional<PumpRecord> pump;
    // A click: the index of the handle adjusted, none when none was.
    bool isClick = false;
    std::optional<int> adjusted;
    bool withPickRadius = false;
    std::optional<NearestHandle> nearest;             // with a pick radius; none when the tool has no handle
    std::optional<std::vector<DrawCallRecord>> calls; // draw, when the tool has the callback
};

struct StepRecord {
    bool tool = false;
    std::string server;
    int status = 0;
    // A tool step: the entries the tool filled, the actions played (or, when the activation
    // failed, the names of those not played), and whether the host called done itself.
    std::vector<std::string> filled;
    std::vector<ToolActionRecord> actions;
    std::vector<std::string> unplayedActions;
    bool hostDone = false;
    Json xpanels = Json::array();
    // Every step.
    std::vector<MessageRecord> messages;
    std::vector<EditRecord> edits;
    std::vector<PanelRecord> panels;
    std::optional<std::string> clipboard; // the text when the step changed the clipboard
    Json trace = Json::array();
    // A command step: the panel actions no panel took, as the scenario gave them.
    Json unplayed = Json::array();
};

// A float as the document shows it, read back: the double nearest to its shortest text.
double PrintedFloat(float value);

// The printers: each record as its entry of the result document.
Json MessageJson(const MessageRecord &message);
Json EditJson(const EditRecord &edit);
Json ToolActionJson(const ToolActionRecord &action);
Json StepJson(const StepRecord &step);
// The part every step has: messages, edits, panels, clipboard and trace.
Json StepLogJson(const StepRecord &step);

} // namespace hostsim
