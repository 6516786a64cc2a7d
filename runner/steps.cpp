/*
 * Turns a JSON list of steps into one BatchCommands each, and refuses panel and selection options
 * given beside the list. ReadSteps checks the shape of a step against a table of option names,
 * rewrites it as the arguments of one run command and lets a fresh CLI11 parser and
 * CheckBatchOptions judge the values. A refusal is returned as text that names the file, the
 * step's index and, where it is known, the option; no value means success.
 */
#include "steps.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <fstream>
#include <iterator>

#include "../hostsim/json.h"
#include "../meshio/path_text.h"
#include "batch_report.h"

namespace orbhost {
namespace {

using hostsim::Json;

// The options a step may give, as the command line names them (without "--"); a flag takes
// true or false, the repeatable ones also a list.
struct StepOption {
    // Without the leading "--", so the same text serves as the JSON key and, with the dashes put
    // before it, as the argument.
    const char *name;
    bool flag = false;
    bool repeatable = false;
};
constexpr StepOption kStepOptions[] = {
    {"mode"},
    {"u"},
    {"v"},
    {"clipboard", true},
    {"resolution"},
    {"snap"},
    {"axis"},
    {"centre"},
    {"center"},
    {"mirror-axis"},
    {"uv-axis"},
    {"pairs"},
    {"source"},
    {"centre-point"},
    {"center-point"},
    {"points", false, true},
    {"polygons", false, true},
    {"group", false, true},
    {"uv-box"},
    {"layer"},
    {"map", false, true},
};

// The pointer is into the constant table and stays valid; null means that a step has no such
// option.
const StepOption *FindStepOption(const std::string &name) {
    for (const StepOption &o : kStepOptions)
        if (name == o.name) return &o;
    return nullptr;
}

std::string Names() {
    std::string names;
    for (const StepOption &o : kStepOptions) names += (names.empty() ? "" : ", ") + std::string(o.name);
    return names;
}

// A value as the command line would give it: a text as it is, a number as its shortest text.
std::optional<std::string> ValueText(const Json &value) {
    // Taken without dump(), which would put quotes and escapes into the argument.
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number_integer()) return value.dump();
    if (value.is_number_float()) return NumberText(value.get<double>());
    // True, false, null, lists and objects have no form as one argument; the caller words the
    // refusal.
    return std::nullopt;
}

// The step's option name of a refusal that begins "--name: " (or "--name ..."), if any.
std::optional<std::string> OptionOf(const std::string &refusal) {
    if (refusal.rfind("--", 0) != 0) return std::nullopt;
    // The name ends at the first colon or space after the dashes: "--pairs: expected x" and
    // "--pairs needs x" both give "pairs". Without either, the rest of the text is the name.
    const size_t end = refusal.find_first_of(": ", 2);
    const std::string name = refusal.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    if (!FindStepOption(name)) return std::nullopt;
    return name;
}

} // namespace

std::optional<std::string> ReadSteps(const std::string &path, const std::string &modulePath,
                                     std::vector<BatchCommands> &steps) {
    const std::string file = "--steps " + path;
    std::ifstream in(meshio::PathOf(path), std::ios::binary);
    if (!in) return file + ": cannot be read";
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Json document;
    try {
        document = Json::parse(text);
    } catch (const Json::exception &e) {
        return file + ": not JSON (" + e.what() + ")";
    }
    if (!document.is_array() || document.empty())
        return file + ": expected a list of steps, such as [{\"server\": ...}]";
    // Cleared only once the document is known to be a list with something in it. A refusal further
    // down leaves the steps read before it, so the caller must not play them when a text comes
    // back.
    steps.clear();
    for (size_t i = 0; i < document.size(); ++i) {
        const std::string at = file + ": [" + std::to_string(i) + "]";
        const Json &step = document[i];
        if (!step.is_object()) return at + ": expected a step, {\"server\": NAME, OPTION: VALUE, ...}";
        if (!step.contains("server") || !step["server"].is_string())
            return at + ".server: expected the name of a command";
        // {"server": "RoundUVValue", "resolution": 1024, "clipboard": true} becomes orbhost run
        // RoundUVValue with --resolution 1024 and --clipboard, the options in the order items()
        // gives them.
        std::vector<std::string> args = {"orbhost", "run", step["server"].get<std::string>()};
        for (const auto &[key, value] : step.items()) {
            if (key == "server") continue;
            const StepOption *option = FindStepOption(key);
            if (!option) return at + "." + key + ": expected one of the options a step takes: " + Names();
            const std::string name = "--" + key;
            if (option->flag) {
                if (!value.is_boolean()) return at + "." + key + ": expected true or false";
                // A flag has no value on the command line, so false is the same as leaving the key
                // out.
                if (value.get<bool>()) args.push_back(name);
                continue;
            }
            // A list for an option that is not repeatable stays one value, which ValueText then
            // refuses. An empty list for a repeatable one adds no argument at all.
            const std::vector<Json> values = value.is_array() && option->repeatable ? value.get<std::vector<Json>>()
                                                                                    : std::vector<Json>{value};
            for (const Json &v : values) {
                const std::optional<std::string> shown = ValueText(v);
                if (!shown)
                    return at + "." + key + ": expected a text or a number" +
                           (option->repeatable ? " (or a list of them)" : "") + ", found " + v.dump();
                args.insert(args.end(), {name, *shown});
            }
        }
        CLI::App app;
        app.require_subcommand(1);
        BatchCommands c;
        AddBatchCommands(app, c, modulePath);
        std::vector<const char *> argv;
        // argv points into the strings of args, so args must not change from here until the parse
        // is over.
        for (const std::string &a : args) argv.push_back(a.c_str());
        try {
            app.parse(int(argv.size()), argv.data());
        } catch (const CLI::ParseError &e) {
            return at + ": " + e.what();
        }
        if (c.server == "UV_Sym_Tool") return at + ".server: the tool is played by orbhost tool, not in a step";
        if (auto refusal = CheckBatchOptions(c)) {
            // For step 1, "--pairs: expected x" becomes "[1].pairs: expected x", since the rest
            // already starts with ": ". "--pairs needs x" keeps its whole text and becomes
            // "[1].pairs: --pairs needs x".
            if (const std::optional<std::string> name = OptionOf(*refusal)) {
                const std::string rest = refusal->substr(2 + name->size());
                return at + "." + *name + (rest.rfind(": ", 0) == 0 ? rest : ": " + *refusal);
            }
            return at + ": " + *refusal;
        }
        c.run = c.tool = c.draw = nullptr; // the parser is gone; the step is played by FileRun
        steps.push_back(std::move(c));
    }
    return std::nullopt;
}

// Of several such options the one refused is the first in the table below, whatever their order on
// the command line.
std::optional<std::string> StepsCommandLineRefusal(const BatchCommands &c) {
    const SelectionRequest &s = c.selection;
    const std::pair<bool, const char *> given[] = {
        {!s.points.empty(), "--points"},
        {!s.polygons.empty(), "--polygons"},
        {!s.groups.empty(), "--group"},
        {bool(s.uvBox), "--uv-box"},
        {bool(s.layers), "--layer"},
        {!c.maps.empty(), "--map"},
        {bool(c.pairing.pairs), "--pairs"},
        {bool(c.pairing.source), "--source"},
        {bool(c.pairing.centrePoint), "--centre-point"},
        {bool(c.mode), "--mode"},
        {bool(c.u), "--u"},
        {bool(c.v), "--v"},
        {c.clipboard, "--clipboard"},
        {bool(c.resolution), "--resolution"},
        {bool(c.snap), "--snap"},
        {bool(c.axis), "--axis"},
        {bool(c.centre), "--centre"},
        {bool(c.mirrorAxis), "--mirror-axis"},
        {bool(c.uvAxis), "--uv-axis"},
    };
    for (const auto &[is, name] : given)
        if (is) return std::string(name) + ": goes in a step of --steps (each step has its own options)";
    return std::nullopt;
}

} // namespace orbhost
