// The options of the batch verbs: the panel options of `orbhost run` (what a user would press
// or type in each command's panel for them), the options of `orbhost tool`, their command line,
// and the refusals that no input file can change.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>

#include "batch_report.h"
#include "batch_tables.h"
#include "draw_png.h"
#include "draw_request.h"
#include "many_files.h"
#include "steps.h"

namespace orbhost {
namespace batch {

using hostsim::PanelAction;

namespace {

// Key, Set and Click turn one option into one panel action. Each sets `kind`, puts the key code or
// control number in `number`, mirrors the same numbers in `given`, and stores the option's name in
// `path`, so that the action still tells which option asked for it.
PanelAction Key(uint32_t code, const std::string &option) {
    PanelAction a;
    a.kind = PanelAction::Kind::Key;
    a.number = code;
    a.given = {{"key", code}};
    a.path = option;
    return a;
}

// The value is a double even where the control holds a choice: callers pass the index from Pick,
// so a second choice arrives as 1.0.
PanelAction Set(uint32_t control, double value, const std::string &option) {
    PanelAction a;
    a.kind = PanelAction::Kind::Set;
    a.number = control;
    a.value = value;
    a.given = {{"set", control}, {"value", value}};
    a.path = option;
    return a;
}

// A click carries no value, so `value` keeps whatever PanelAction starts with.
PanelAction Click(uint32_t control, const std::string &option) {
    PanelAction a;
    a.kind = PanelAction::Kind::Click;
    a.number = control;
    a.given = {{"click", control}};
    a.path = option;
    return a;
}

} // namespace

// The index of `value` among `choices` (by either spelling), or a refusal naming them.
Played Pick(const char *option, const std::string &value, Choices choices, uint32_t &index) {
    // The comparison is exact, so "U" does not match "u". `also` is tested first because it may be
    // null, and comparing a std::string with a null pointer is undefined. `index` is written only
    // on a match; after a refusal it holds what the caller put there.
    for (uint32_t i = 0; i < choices.size(); ++i)
        if (value == choices[i].name || (choices[i].also && value == choices[i].also)) {
            index = i;
            return std::nullopt;
        }
    // The refusal lists main spellings only: --snap given "middle" answers `--snap: expected one
    // of center, border, found "middle"`, without mentioning "centre".
    std::string list;
    for (const Choice &choice : choices) list += std::string(list.empty() ? "" : ", ") + choice.name;
    return std::string(option) + ": expected one of " + list + ", found \"" + value + "\"";
}

// The values as the panels name them; the defaults are what the panels start with when the
// module is freshly loaded, as every run loads it.
constexpr Choice kModes[] = {{"u"}, {"v"}, {"uv"}, {"orth"}, {"each"}};
// The order is part of the meaning: the position in this table picks the key that kResolution
// presses, so a size inserted in the middle would shift the keys of those after it.
constexpr Choice kResolutions[] = {{"64"},   {"128"},  {"256"},  {"512"},  {"768"},
                                   {"1024"}, {"1536"}, {"2048"}, {"3072"}, {"4096"}};
// The position is the number put into the panel's control: center (or centre) is 0, border is 1.
constexpr Choice kSnaps[] = {{"center", "centre"}, {"border"}};
// The order has to agree with the q, w, e choice in kAxis.
constexpr Choice kRoundAxes[] = {{"u"}, {"v"}, {"uv", "both"}};
// kModelAxes and kUVAxes also go into their controls by position, 0 for the first name and 1 for
// the second.
constexpr Choice kModelAxes[] = {{"x"}, {"y"}};
constexpr Choice kUVAxes[] = {{"u"}, {"v"}};

// Each RunOption has three parts: its texts for the help, a test of whether the option was given,
// and a function that appends its panel actions or returns a refusal. The lambdas capture nothing
// and read everything from the BatchCommands passed in, so one constant serves any number of
// commands. The unnamed uint32_t is the control number, which options played as keys do not need.
constexpr RunOption kMode{{"--mode", nullptr, kModes, "", "u", "the alignment mode (keys 1 to 5)"},
                          [](const BatchCommands &c) { return bool(c.mode); },
                          [](const BatchCommands &c, uint32_t, Actions &actions) -> Played {
                              uint32_t index = 0; // the digit keys pick the alignment mode
                              if (auto e = Pick("--mode", *c.mode, kModes, index)) return e;
                              // C++ guarantees that the digit characters are consecutive, so "uv"
                              // at index 2 gives '1' + 2, the key '3'.
                              actions.push_back(Key('1' + index, "--mode"));
                              return std::nullopt;
                          }};
constexpr RunOption kU{
    {"--u", nullptr, {}, "FLOAT", "the first selected point's U", "the U value in percent, as the panel shows it"},
    [](const BatchCommands &c) { return bool(c.u); },
    [](const BatchCommands &c, uint32_t control, Actions &actions) -> Played {
        actions.push_back(Set(control, *c.u, "--u")); // percent, as the panel shows it
        return std::nullopt;
    }};
constexpr RunOption kV{{"--v", nullptr, {}, "FLOAT", "the first selected point's V", "the V value in percent"},
                       [](const BatchCommands &c) { return bool(c.v); },
                       [](const BatchCommands &c, uint32_t control, Actions &actions) -> Played {
                           actions.push_back(Set(control, *c.v, "--v"));
                           return std::nullopt;
                       }};
// A flag has no value to look up, so its stored state is itself the test of whether it was given.
constexpr RunOption kClipboard{{"--clipboard", nullptr, {}, "", "", "press \"ClipBrd\": copy the mode and values"},
                               [](const BatchCommands &c) { return c.clipboard; },
                               [](const BatchCommands &, uint32_t control, Actions &actions) -> Played {
                                   actions.push_back(Click(control, "--clipboard"));
                                   return std::nullopt;
                               }};
constexpr RunOption kResolution{{"--resolution", nullptr, kResolutions, "", "1024", "the texel grid (keys 1 to 9, 0)"},
                                [](const BatchCommands &c) { return bool(c.resolution); },
                                [](const BatchCommands &c, uint32_t, Actions &actions) -> Played {
                                    // '1' to '9' pick 64 to 3072, '0' picks 4096
                                    uint32_t i = 0;
                                    // The resolution is stored as a number and turned back into
                                    // text for the lookup, so 300 is a well-formed number that
                                    // gets its refusal here.
                                    if (auto e = Pick("--resolution", std::to_string(*c.resolution), kResolutions, i))
                                        return e;
                                    // The tenth entry needs its own case because the character
                                    // after '9' is not a digit. 1024 is at index 5 and presses
                                    // '6'; 4096 is at index 9 and presses '0'.
                                    actions.push_back(Key(i == 9 ? '0' : uint32_t('1' + i), "--resolution"));
                                    return std::nullopt;
                                }};
constexpr RunOption kSnap{{"--snap", nullptr, kSnaps, "", "border", "snap to texel centres or texel borders"},
                          [](const BatchCommands &c) { return bool(c.snap); },
                          [](const BatchCommands &c, uint32_t control, Actions &actions) -> Played {
                              uint32_t index = 0;
                              if (auto e = Pick("--snap", *c.snap, kSnaps, index)) return e;
                              // The index widens to the double that Set takes: "border" sets the
                              // control to 1.
                              actions.push_back(Set(control, index, "--snap"));
                              return std::nullopt;
                          }};
constexpr RunOption kAxis{{"--axis", nullptr, kRoundAxes, "", "uv", "the axes to snap (keys q, w, e)"},
                          [](const BatchCommands &c) { return bool(c.axis); },
                          [](const BatchCommands &c, uint32_t, Actions &actions) -> Played {
                              uint32_t index = 0; // 'q', 'w', 'e' pick U, V, both
                              if (auto e = Pick("--axis", *c.axis, kRoundAxes, index)) return e;
                              // These letters are not consecutive codes, so they are chosen one by
                              // one instead of being counted up from the first.
                              actions.push_back(Key(index == 0 ? 'q' : index == 1 ? 'w' : 'e', "--axis"));
                              return std::nullopt;
                          }};
constexpr RunOption kCentre{
    {"--centre", "--center", {}, "FLOAT", "0.5", "the centre line (used with an even point count)"},
    [](const BatchCommands &c) { return bool(c.centre); },
    [](const BatchCommands &c, uint32_t control, Actions &actions) -> Played {
        // Tab puts the field into editing, then the value is typed
        actions.push_back(Key(9, "--centre"));
        // The two actions must stay in this order, since the value is meant for the field that the
        // Tab before it opened. This makes --centre an option that adds two actions, so actions
        // and options do not pair up one to one.
        actions.push_back(Set(control, *c.centre, "--centre"));
        return std::nullopt;
    }};
constexpr RunOption kMirrorAxis{{"--mirror-axis", nullptr, kModelAxes, "", "x", "the model axis (\"sym decide\")"},
                                [](const BatchCommands &c) { return bool(c.mirrorAxis); },
                                [](const BatchCommands &c, uint32_t control, Actions &actions) -> Played {
                                    uint32_t index = 0;
                                    if (auto e = Pick("--mirror-axis", *c.mirrorAxis, kModelAxes, index)) return e;
                                    // "x" sets the control to 0 and "y" sets it to 1.
                                    actions.push_back(Set(control, index, "--mirror-axis"));
                                    return std::nullopt;
                                }};
constexpr RunOption kUVAxis{{"--uv-axis", nullptr, kUVAxes, "", "u", "the UV component mirrored (\"uv sym\")"},
                            [](const BatchCommands &c) { return bool(c.uvAxis); },
                            [](const BatchCommands &c, uint32_t control, Actions &actions) -> Played {
                                uint32_t index = 0;
                                if (auto e = Pick("--uv-axis", *c.uvAxis, kUVAxes, index)) return e;
                                actions.push_back(Set(control, index, "--uv-axis"));
                                return std::nullopt;
                            }};

// The options that RunOptions hands out. A new option has to be listed here and also registered in
// AddBatchCommands: this table does not put it on the command line, and registering it there does
// not make it reach callers of RunOptions.
constexpr const RunOption *kRunOptions[] = {&kMode, &kU,    &kV,      &kClipboard,  &kResolution,
                                            &kSnap, &kAxis, &kCentre, &kMirrorAxis, &kUVAxis};

// The span points at a constant with static storage, so callers may keep it for as long as the
// program runs.
std::span<const RunOption *const> RunOptions() { return kRunOptions; }

// The options of the tool verb.
constexpr Choice kToolAxes[2] = {{"u"}, {"v"}};
// The tool's --axis is stored in the same field as run's, but has its own shorter list: "uv" is
// valid for run and refused for the tool.
constexpr OptionDoc kToolAxis{"--axis", nullptr, kToolAxes, "", "u", "\"Sym U/V\": the axis mirrored"};
constexpr OptionDoc kToolCentre{
    "--centre", "--center", {}, "FLOAT", "0.5", "the symmetry line's centre on that axis (\"centerU\" or \"centerV\")"};
constexpr OptionDoc kToolPickRadius{
    "--pick-radius", nullptr, {}, "FLOAT", "0.01", "a click takes the nearest handle within this UV distance"};

// Splits at the first comma and reads both halves as whole numbers or decimals: "0.25,0.5" gives
// at[0] = 0.25 and at[1] = 0.5. With no comma the second half is empty and the text is refused.
// `option` comes without its dashes, which the refusal adds. On a refusal at[0] may already have
// been written, so `at` counts only when nothing is returned.
Played ParsePair(const std::string &option, const std::string &text, double at[2]) {
    const size_t comma = text.find(',');
    std::string parts[2] = {text.substr(0, comma), comma == std::string::npos ? "" : text.substr(comma + 1)};
    for (int i = 0; i < 2; ++i) {
        // std::from_chars ignores the locale, so the decimal point is "." everywhere and the comma
        // stays free to separate the pair. It skips no leading spaces and takes no leading "+", so
        // "0.5, 0.5" is refused.
        auto [end, error] = std::from_chars(parts[i].data(), parts[i].data() + parts[i].size(), at[i]);
        // `end` must reach the end of the half, which refuses trailing text: in "1,2,3" the second
        // half is "2,3" and reading stops after the 2. The finite test is needed because
        // from_chars accepts "inf" and "nan".
        if (parts[i].empty() || error != std::errc() || end != parts[i].data() + parts[i].size() ||
            !std::isfinite(at[i]))
            return "--" + option + ": expected U,V, found \"" + text + "\"";
    }
    return std::nullopt;
}

namespace {

// The inputs as every verb over mesh files takes them, and the options of many files.
void AddInputOptions(CLI::App *app, BatchCommands &c) {
    app->add_option(
           "--mesh", c.meshes,
           "Mesh file to read (.lwo, .obj, .gltf or .glb), a folder of them, or a pattern such as 'chars/*.lwo'; repeatable")
        ->allow_extra_args(false); // one value each, so that `run --mesh a.lwo SERVER` still names the server
    // After the server (run) or the verb, so that a shell's glob names the files.
    app->add_option("FILES", c.meshArgs, "Mesh files, folders or patterns, as --mesh takes them");
    // The lists are kept apart from the --mesh values because their names are taken literally,
    // while --mesh values are expanded.
    app->add_option("--mesh-list", c.meshLists, "A file naming mesh files, one a line (- for standard input)")
        ->allow_extra_args(false);
    app->add_option("--mesh-list0", c.meshLists0, "A file naming mesh files, each ended by NUL (find -print0)")
        ->allow_extra_args(false);
    AddManyFileOptions(app, c);
}

// Shared by run, tool and draw, which all write into the same BatchCommands. The module path gets
// its default before parsing, so it holds when --module is absent and is replaced when it is
// given.
void AddMeshOptions(CLI::App *app, BatchCommands &c, const std::string &defaultModule) {
    c.modulePath = defaultModule;
    AddInputOptions(app, c);
    // A function takes the values because two fields must agree: `maps` keeps the whole list and
    // `map` its first entry. `--map A --map B` leaves maps = {A, B} and map = "A".
    app->add_option_function<std::vector<std::string>>(
           "--map",
           [&c](const std::vector<std::string> &values) {
               c.maps = values;
               c.map = values.empty() ? "" : values.front();
           },
           "Texture map to make current (default: the file's first); run: repeatable, or all, to run once per map")
        ->type_name("NAME")
        ->allow_extra_args(false);
    // One value for each --points, so that a file name written after it goes to FILES and is not
    // taken as more points.
    app->add_option("--points", c.selection.points, "Select points: indices and ranges in order (4,9,2 or 0-11) or all")
        ->allow_extra_args(false);
    app->add_option("--polygons", c.selection.polygons, "Select polygons: indices and ranges in order, or all")
        ->allow_extra_args(false);
    app->add_option("--group", c.selection.groups,
                    "Select the polygons (and their points) of a surface, group or part");
    app->add_option("--uv-box", c.selection.uvBox, "Select points and polygons whose UVs lie in U0,V0,U1,V1");
    app->add_option("--layer", c.selection.layers,
                    "Foreground layers, numbered from 1 as Modeler shows them (default: all)");
    app->add_option("--module", c.modulePath, "Module to load (default: the one beside orbhost)");
}

// A number option. One that is not a finite number (inf, nan, 1e999) is kept aside and refused
// once before any file runs (CheckBatchOptions), with the other options no file can make valid.
void AddNumber(CLI::App *app, BatchCommands &c, const std::string &names, std::optional<double> &value,
               const std::string &help) {
    // The refusal uses the first spelling only: "--centre,--center" gives "--centre". With no
    // comma, find returns npos and the whole name is taken.
    const std::string option = names.substr(0, names.find(','));
    app->add_option_function<std::string>(
           names,
           [&c, &value, option](const std::string &text) {
               // from_chars does not accept a leading "+", so it is stepped over and "+0.5" reads
               // as 0.5. A lone "+" is left in place and fails below as no number.
               const char *begin = text.data() + (text.size() > 1 && text[0] == '+');
               double number = 0;
               auto [end, error] = std::from_chars(begin, text.data() + text.size(), number);
               // Three ways to fail: text that is no number or is out of range ("1e999") sets the
               // error, trailing text ("5px") stops short of the end, and "inf" or "nan" parse but
               // are not finite.
               if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(number)) {
                   // Only the first bad number is kept. `value` stays unset, so the option then
                   // looks as if it had not been given; CheckBatchOptions has to look at badNumber
                   // for the mistake to show.
                   if (!c.badNumber) c.badNumber = option + ": expected a finite number, found \"" + text + "\"";
                   return;
               }
               value = number;
           },
           help)
        ->type_name("FLOAT");
}

// The output options of run and tool. --labels and --size are stored as typed, and
// CheckBatchOptions reads them later.
void AddOutputOptions(CLI::App *app, BatchCommands &c) {
    CLI::Option *out = app->add_option(
        "-o,--output", c.out, "Write the result to this file (.lwo, .obj, .gltf or .glb; - for OBJ on stdout)");
    // CLI11 applies an exclusion in both directions, so --in-place is refused beside -o, and
    // beside -n too: overwriting the input contradicts leaving existing files alone.
    CLI::Option *inPlace = app->add_flag("--in-place", c.inPlace, "Write the result over the input file");
    out->excludes(inPlace);
    app->add_flag("-n,--no-clobber", c.noClobber, "Leave an output that exists as it is (and say so)")
        ->excludes(inPlace);
    app->add_option("--svg", c.svg,
                    "Draw the UV layout before and after into this SVG file (- for stdout; .png: a PNG)");
    app->add_option("--labels", c.labels,
                    "Picture labels: none, selection or all (default: selection, none when large)");
    app->add_option("--size", c.size, "Pictures' longer side in pixels, 100 to 8192 (default: as drawn)")
        ->type_name("PX");
}

// The CLI11 names of an option: "--centre,--center".
std::string Names(const OptionDoc &option) {
    return option.also ? std::string(option.name) + "," + option.also : std::string(option.name);
}

// The text is stored without a check against the choices. Pick refuses a wrong one later, in the
// wording used for the other options, so the help shows the choices only as the value's type name.
void AddChoice(CLI::App *app, const RunOption &option, std::optional<std::string> &value) {
    app->add_option(Names(option.doc), value, RunOptionText(option))->type_name(OptionValue(option.doc));
}

} // namespace
} // namespace batch

using namespace batch;

// Registers the four subcommands, each writing into the one `c`. CLI11 keeps references to its
// fields and fills them while parsing, so `c` must outlive the parse and must not move. The
// subcommand pointers kept in `c` tell CheckBatchOptions afterwards which verb was used.
void AddBatchCommands(CLI::App &app, BatchCommands &c, const std::string &defaultModule) {
    c.run = app.add_subcommand("run", "Run one command of the module on a mesh file");
    // SERVER must be added before AddMeshOptions adds FILES, because CLI11 fills positionals in
    // the order they were added: the first bare word is the server and the rest are files.
    c.run->add_option("SERVER", c.server, "The command (orbhost run SERVER --help: its options)")->required();
    AddMeshOptions(c.run, c, defaultModule);
    AddOutputOptions(c.run, c);
    // Names and help come from the same constants that play the options, so the command line and
    // the panel actions cannot drift apart in spelling.
    AddChoice(c.run, kMode, c.mode);
    AddNumber(c.run, c, Names(kU.doc), c.u, RunOptionText(kU));
    AddNumber(c.run, c, Names(kV.doc), c.v, RunOptionText(kV));
    c.run->add_flag(Names(kClipboard.doc), c.clipboard, RunOptionText(kClipboard));
    c.run->add_option(Names(kResolution.doc), c.resolution, RunOptionText(kResolution))
        ->type_name(OptionValue(kResolution.doc));
    AddChoice(c.run, kSnap, c.snap);
    AddChoice(c.run, kAxis, c.axis);
    AddNumber(c.run, c, Names(kCentre.doc), c.centre, RunOptionText(kCentre));
    AddChoice(c.run, kMirrorAxis, c.mirrorAxis);
    AddChoice(c.run, kUVAxis, c.uvAxis);
    // --pairs, --source and --centre-point are kept as text here. Whether they suit each other,
    // the server and --mirror-axis is asked in CheckBatchOptions, once all of them are known.
    c.run
        ->add_option("--pairs", c.pairing.pairs,
                     "Select the mirror twins across X = 0 or Y = 0 found in the model (UV_Sym_Pol: polygons; "
                     "UV_XSymmetrize, UV_YSymmetrize: points), within any selection given")
        ->type_name("x|y");
    c.run
        ->add_option("--source", c.pairing.source,
                     "With --pairs: the side whose UVs are kept and mirrored (default: +x or +y)")
        ->type_name("+x|-x|+y|-y");
    c.run
        ->add_option("--centre-point,--center-point", c.pairing.centrePoint,
                     "UV_Sym_Pol's centre point: auto (the point on the mirror plane, default with --pairs) or N")
        ->type_name("auto|N");
    c.run
        ->add_option("--steps", c.steps,
                     "A JSON list of steps, each a server with its options as the command line takes them "
                     "(SERVER is then the first input)")
        ->type_name("FILE");
    c.run->footer(RunFooter());

    // The tool reuses the axis and centre fields of run, but with its own help texts and its own
    // check of the axis.
    c.tool = app.add_subcommand("tool", "Play the UV symmetry tool on a mesh file");
    AddMeshOptions(c.tool, c, defaultModule);
    AddOutputOptions(c.tool, c);
    c.tool->add_option(Names(kToolAxis), c.axis, OptionText(kToolAxis))->type_name(OptionValue(kToolAxis));
    AddNumber(c.tool, c, Names(kToolCentre), c.centre, OptionText(kToolCentre));
    AddNumber(c.tool, c, Names(kToolPickRadius), c.pickRadius, OptionText(kToolPickRadius));
    // The three click options feed one list, and trigger_on_parse keeps their order across kinds:
    // `--mark A --apply B --mark C` is stored as mark, apply, mark. Without it CLI11 would call
    // each option's function after parsing, with the marks grouped together. `kind` is captured by
    // value and points at a string literal, so it stays valid after the loop.
    for (const char *kind : {"mark", "apply", "centre-at"})
        c.tool
            ->add_option_function<std::vector<std::string>>(
                std::string("--") + kind + (std::string(kind) == "centre-at" ? ",--center-at" : ""),
                [&c, kind](const std::vector<std::string> &values) {
                    // Both spellings, --centre-at and --center-at, store the kind "centre-at". The
                    // U,V text is kept as typed and checked in CheckBatchOptions.
                    for (const std::string &v : values) c.toolClicks.push_back({kind, v});
                },
                std::string("Click the handle nearest U,V (within --pick-radius): ") +
                    (std::string(kind) == "mark"    ? "right (MARK)"
                     : std::string(kind) == "apply" ? "left (APPLY)"
                                                    : "Ctrl+right (CENTER)"))
            ->type_name("U,V")
            ->trigger_on_parse()
            ->allow_extra_args(false);
    c.tool->add_flag("--accept", c.accept, "Press \"Accept\" at the end");
    c.tool->footer(ToolFooter());

    // Here the picture is the main output and goes to -o, so draw has no --svg and does not take
    // the options of AddOutputOptions.
    c.draw = app.add_subcommand("draw", "Draw a mesh file's UV layout as SVG (or PNG)");
    AddMeshOptions(c.draw, c, defaultModule);
    c.draw->add_option("-o,--output", c.out, "The SVG file, or a PNG for .png (default, or -: SVG on standard output)");
    c.draw->add_flag("-n,--no-clobber", c.noClobber, "Leave a picture that exists as it is (and say so)");
    c.draw->add_option("--labels", c.labels, "Labels: none, selection or all (default: selection, none when large)");
    c.draw->add_option("--size", c.size, "The picture's longer side in pixels, 100 to 8192 (default: as drawn)")
        ->type_name("PX");
    c.draw->footer(DrawFooter());

    // Takes only the input options: with no module loaded, a selection or --module would have
    // nothing to act on.
    c.convert = app.add_subcommand("convert", "Write mesh files in the other format (LWO2, OBJ); no module is loaded");
    AddInputOptions(c.convert, c);
    c.convert->add_option("-o,--output", c.out,
                          "The file to write (.lwo, .obj, .gltf or .glb: its extension picks the format)");
    // Bound straight to `map`, unlike the other verbs' --map, so `maps` stays empty for a
    // conversion.
    c.convert->add_option("--map", c.map, "The texture map OBJ gets (default: the file's first)");
    c.convert->add_flag("-n,--no-clobber", c.noClobber, "Leave an output that exists as it is (and say so)");
    c.convert->footer("Exit status: 0 written (or the output held these bytes already, or -n left it), 2 bad input\n"
                      "(the file cannot be read, or the output is refused), 4 not run (several inputs: a file's\n"
                      "child could not be started). What a conversion keeps: docs/mesh-files.md.");
}

// Run after parsing and before any input is opened, so that a mistake in the options is reported
// once and not for each file. Returns the first refusal, or nothing when the options hold. Values
// parsed on the way are dropped; only the refusals are used.
std::optional<std::string> CheckBatchOptions(const BatchCommands &c) {
    // A CLI::App converts to true once it was parsed on the command line; the pointer is tested
    // first because it may be null. A conversion returns here, as the checks below concern options
    // it does not have.
    if (c.convert && *c.convert) {
        if (!c.out && !c.outputDir)
            return "convert: name the output: -o OUT (its extension picks the format), or --output-dir DIR (with "
                   "--output-format lwo|obj|gltf|glb)";
        return std::nullopt;
    }
    // Whatever is neither run nor tool is treated as draw.
    const bool run = c.run && *c.run, tool = c.tool && *c.tool, draw = !run && !tool;
    // Comes before the other option checks, because a refused number left its option unset and
    // they would judge the command as if it were absent.
    if (c.badNumber) return c.badNumber;
    // `map` is the first value, so this catches a lone `--map all` as well as several names.
    if ((c.maps.size() > 1 || c.map == kAllMaps) && !run) return "--map: only run takes several maps, or all";
    for (size_t i = 0; i < c.maps.size(); ++i) {
        // "all" beside another name is refused in either position; `--map all --map all` gets this
        // refusal too, before the duplicate test is reached.
        if (c.maps.size() > 1 && c.maps[i] == kAllMaps) return "--map all: goes alone";
        // Compares each name with those before it, so every pair is looked at once and the refusal
        // names the repeated map.
        for (size_t j = 0; j < i; ++j)
            if (c.maps[j] == c.maps[i]) return "--map: \"" + c.maps[i] + "\" is given twice";
    }
    Labels labels;
    if (auto error = ParseLabels(c.labels, labels)) return error;
    std::optional<int> size;
    if (auto error = ParsePictureSize(c.size, size)) return error;
    // The picture is draw's -o but the --svg of run and tool. Without -o, draw passes an empty
    // string.
    if (auto refusal = PictureRefusal(draw ? c.out.value_or("") : c.svg)) return refusal;
    // Only the text of the selection can be judged here; whether its indices exist depends on each
    // file.
    if (auto error = SelectionTextRefusal(c.selection)) return error;
    if (run && c.steps) {
        if (auto error = StepsCommandLineRefusal(c)) return error;
        // The steps file is read now only to find its mistakes before any mesh is processed; the
        // list is dropped at the end of this block.
        std::vector<BatchCommands> steps;
        if (auto error = ReadSteps(*c.steps, c.modulePath, steps)) return error;
    } else if (run) {
        std::vector<PanelAction> actions; // played again for each file
        if (auto error = PanelActions(c, actions)) return error;
        if (auto error = UnservedCommand(c)) return error;
        if (auto error = PairOptionsRefusal(c.pairing, c.server, c.mirrorAxis)) return error;
    }
    if (tool) {
        // `axis` only receives the index that Pick needs to write; what matters here is that "uv",
        // which run accepts, is refused for the tool.
        uint32_t axis = 0;
        if (c.axis)
            if (auto error = Pick("--axis", *c.axis, kToolAxes, axis)) return error;
        // Zero is allowed. Infinite or nan radii do not get this far, since AddNumber set them
        // aside as bad numbers.
        if (c.pickRadius && *c.pickRadius < 0)
            return "--pick-radius: expected a distance of 0 or more, found " + NumberText(*c.pickRadius);
        // `kind` has no dashes, as ParsePair expects: a click stored as {"mark", "0.5"} is refused
        // with `--mark: expected U,V, found "0.5"`.
        for (const auto &[kind, text] : c.toolClicks) {
            double at[2];
            if (auto error = ParsePair(kind, text, at)) return error;
        }
    }
    return std::nullopt;
}

} // namespace orbhost
