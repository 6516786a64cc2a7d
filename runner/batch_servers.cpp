// The server table of the batch runs: each server of the module with what it does, the panel
// options it takes with the controls they go into, and what it shows as a result; and the
// actions a run plays on a server's panel or on the tool.
#include "../tool/sym_panel_ids.h"
#include "batch_tables.h"
#include "module.h"
#include "play.h"
#include "scenario.h"

namespace orbhost {
namespace batch {

using hostsim::PanelAction;
using hostsim::ToolAction;

namespace {

// The controls are 0-based in the order each panel adds them: UV_SetAlign's mode choice, U and
// V percent fields and the "ClipBrd" button; the symmetrize commands' centre field; RoundUVValue's
// snap choice; UV_Sym_Pol's model axis and UV component choices.
constexpr RunServer kRunServers[] = {
    {"UV_SetAlign",
     "gives the selected points one U, one V or one UV, or lines up the inner points between the first and the last",
     {{&kMode}, {&kU, 1}, {&kV, 2}, {&kClipboard, 3}}},
    {"UV_XSymmetrize",
     "makes the selected points, two by two, mirror images across a vertical line U = centre",
     {{&kCentre, 0}}},
    {"UV_YSymmetrize", "the same across a horizontal line V = centre", {{&kCentre, 0}}},
    {"RoundUVValue",
     "snaps the selected points' UVs to the texel grid of a chosen resolution",
     {{&kSnap, 0}, {&kAxis}, {&kResolution}}},
    {"UV_Sym_Tool", "interactive: mirrors single UV positions across a symmetry line", {}, true},
    {"UV_Sym_Pol",
     "gives the selected polygons the mirrored UVs of their mirror-twin polygons",
     {{&kMirrorAxis, 0}, {&kUVAxis, 1}}},
    {"UV_GetAngle", "shows an angle of the selected points' UVs and copies it", {}},
    {"UV_GetLength", "shows the length of the path through the selected points' UVs and copies it", {}},
    {"UV_RotX", "turns the selected points' UVs about the first point: first-to-second along +U", {}, false, "angle"},
    {"UV_RotY", "the same onto +V", {}, false, "angle"},
};

// The exit statuses of each verb, in the order --help lists them.
constexpr ExitDoc kRunExits[] = {
    {kBatchKept, "the command kept its edit, or showed its result"},
    {kBatchNoChange, "the command ended without a change (its message says why); nothing written"},
    {kBatchBadInput, "bad input: a file or option refused, nothing selected; nothing written"},
    {kBatchFault, "the module could not be loaded, crashed or broke a rule of the host; nothing written"},
    {kBatchNotRun, "several files: orbhost could not start itself again for a file (5 tries); not run"},
};
constexpr ExitDoc kToolExits[] = {
    {kBatchKept, "the tool changed values"},
    {kBatchNoChange, "the tool ended without a change; nothing written"},
    {kBatchBadInput, "bad input: a file or option refused, a click with no handle in reach; nothing written"},
    {kBatchFault, "the module could not be loaded, crashed or broke a rule of the host; nothing written"},
    {kBatchNotRun, "several files: orbhost could not start itself again for a file (5 tries); not run"},
};
// Drawing lists three statuses: unlike the two tables above, it has no entry for a run without
// change or for a module fault.
constexpr ExitDoc kDrawExits[] = {
    {kBatchKept, "the picture was written"},
    {kBatchBadInput, "bad input: a file or option refused; nothing written"},
    {kBatchNotRun, "several files: orbhost could not start itself again for a file (5 tries); not run"},
};

// Options are compared by address, not by name, so a row must point at the shared option object
// itself. Unused slots of a row hold null and match no real option. A null server takes nothing,
// which PanelActions relies on for names without a row.
bool TakesOption(const RunServer *server, const RunOption *option) {
    if (server == nullptr) return false;
    for (const PanelOption &o : server->options)
        if (o.option == option) return true;
    return false;
}

// Name and path get the same text. Fields such as the number, the value or the click position keep
// their defaults until the caller sets them.
ToolAction Plain(ToolAction::Kind kind, const char *name) {
    ToolAction a;
    a.kind = kind;
    a.name = name;
    a.path = name;
    return a;
}

} // namespace

std::span<const RunServer> RunServers() { return kRunServers; }

// The match is exact, including case. The pointer leads into the constant table, so it stays valid
// for the whole program and nobody frees it.
const RunServer *FindRunServer(const std::string &name) {
    for (const RunServer &server : kRunServers)
        if (name == server.name) return &server;
    return nullptr;
}

// Servers come in table order. For kCentre the line begins "UV_XSymmetrize, UV_YSymmetrize: ".
std::string RunOptionText(const RunOption &option) {
    std::string servers;
    for (const RunServer &server : kRunServers)
        if (TakesOption(&server, &option)) servers += (servers.empty() ? "" : ", ") + std::string(server.name);
    return servers + ": " + OptionText(option.doc);
}

// Works in two passes: the first refuses an option that belongs to another command, before any
// action is added; the second plays the given ones. A name without a row has no options, so
// whatever option is given with it is refused with "none" as the list.
Played PanelActions(const BatchCommands &c, Actions &actions) {
    const RunServer *server = FindRunServer(c.server);
    for (const RunOption *option : RunOptions()) {
        if (!option->given(c) || TakesOption(server, option)) continue;
        std::string list;
        for (const RunOption *o : RunOptions())
            if (TakesOption(server, o)) list += (list.empty() ? "" : ", ") + std::string(o->name());
        return std::string(option->name()) + " is not an option of " + c.server +
               " (its options: " + (list.empty() ? "none" : list) + ")";
    }
    // Playing follows the server's row, not the order of RunOptions. The first refusal ends it,
    // and `actions` may then already hold the steps of earlier options.
    if (server)
        for (const PanelOption &o : server->options)
            if (o.option && o.option->given(c))
                if (auto e = o.option->play(c, o.control, actions)) return e;
    // The confirming step goes last, after every edit. If nothing was played the list stays empty,
    // with no "ok" of its own.
    if (!actions.empty()) {
        PanelAction ok;
        ok.given = "ok";
        ok.path = "the panel";
        actions.push_back(ok);
    }
    return std::nullopt;
}

Played UnservedCommand(const BatchCommands &c) {
    const RunServer *server = FindRunServer(c.server);
    // A command with a row that is not the tool passes without loading the module. The tool and
    // unknown names go on to the lookup below.
    if (server && !server->tool) return std::nullopt;
    std::string error;
    std::unique_ptr<Module> module = Module::Load(c.modulePath, &error);
    // A failed load is not reported from here; the result is none, as for a command that is
    // served.
    if (!module) return std::nullopt;
    // CheckServers works on a scenario, so the command is wrapped in one with a single Run step.
    Scenario scenario;
    Step step;
    step.kind = Step::Kind::Run;
    step.name = c.server;
    scenario.steps.push_back(step);
    try {
        CheckServers(scenario, *module);
    } catch (const InputError &e) {
        // Everything up to and including the first ": " is cut from the message, so "a: b: c"
        // becomes "b: c".
        const std::string text = e.what();
        return text.substr(text.find(": ") + 2);
    }
    return std::nullopt;
}

// The order of the actions matters, as they are played as a user would do them. A refusal may
// leave `actions` partly filled, so the list is of use only when none is returned.
Played ToolActions(const BatchCommands &c, double pickRadius, std::vector<ToolAction> &actions) {
    actions.push_back(Plain(ToolAction::Kind::Panel, "panel"));
    // Stays 0 without --axis, and the centre then goes into the U field.
    uint32_t axis = 0;
    if (c.axis) {
        if (auto e = Pick("--axis", *c.axis, kToolAxes, axis)) return e;
        ToolAction set = Plain(ToolAction::Kind::XSet, "xset");
        set.number = sympanel::kAxisId;
        set.value = axis;
        set.valueIsInteger = true;
        actions.push_back(set);
    }
    if (c.centre) {
        ToolAction set = Plain(ToolAction::Kind::XSet, "xset");
        // The axis must be picked before this, because it decides the field: index 0 takes the
        // centre as a U value, index 1 as a V value.
        set.number = axis == 0 ? sympanel::kCenterUId : sympanel::kCenterVId;
        set.value = *c.centre;
        actions.push_back(set);
    }
    actions.push_back(Plain(ToolAction::Kind::Pump, "pump")); // the first build collects
    for (const auto &[kind, at] : c.toolClicks) {
        ToolAction click = Plain(ToolAction::Kind::Click, "click");
        // The kind of the click doubles as the option name in a refusal.
        if (auto e = ParsePair(kind, at, click.at)) return e;
        // "apply" is a plain left click. Every other kind is a right click, and "centre-at" also
        // holds Ctrl.
        click.right = kind != "apply";
        click.ctrl = kind == "centre-at";
        click.pickRadius = pickRadius;
        actions.push_back(click);
        actions.push_back(Plain(ToolAction::Kind::Pump, "pump"));
    }
    if (c.accept) {
        actions.push_back(Plain(ToolAction::Kind::Accept, "accept"));
        actions.push_back(Plain(ToolAction::Kind::Pump, "pump"));
    }
    // Drawing comes last, so the picture follows all clicks and the accept, each with its pump
    // already done.
    if (!c.svg.empty()) {
        ToolAction draw = Plain(ToolAction::Kind::Draw, "draw");
        draw.number = 2; // the view along Z
        actions.push_back(draw);
    }
    return std::nullopt;
}

} // namespace batch

using namespace batch;

BatchDocs BatchTables() {
    BatchDocs docs;
    for (const RunServer &server : kRunServers) {
        // The tool is included with its flag, and its row has no panel options. In the loop below,
        // null slots are skipped; the documents are held by address, which works because the
        // options live as long as the program.
        ServerDoc doc{server.name, server.summary, {}, server.tool};
        for (const PanelOption &o : server.options)
            if (o.option) doc.options.push_back(&o.option->doc);
        docs.servers.push_back(doc);
    }
    for (const RunOption *option : RunOptions()) docs.runOptions.push_back(&option->doc);
    docs.toolOptions = {&kToolAxis, &kToolCentre, &kToolPickRadius};
    docs.runExits = kRunExits;
    docs.toolExits = kToolExits;
    docs.drawExits = kDrawExits;
    return docs;
}

} // namespace orbhost
