/*
 * Builds the help text that CLI11's own option lists leave out. The footers, and the answer to a
 * server's own --help, fetch the tables from BatchTables and pass rows of them to small formatters
 * that return strings. AnswerHelp is given the error a parse threw: it finds the named server in
 * the tables and prints what ServerHelp puts together from the server's panel options, the options
 * it refuses, the ones common to every server and the exit statuses. The common ones are read off
 * the live `run` command, the panel options come from the tables.
 */
#include "help.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>

#include "batch.h"
#include "mirror_pairs.h"

namespace orbhost {
namespace {

std::string Exits(std::span<const ExitDoc> exits) {
    std::string text = "Exit status:\n";
    for (const ExitDoc &e : exits) text += "  " + std::to_string(e.status) + "  " + e.when + "\n";
    return text;
}

// Text longer than the width comes back whole, never cut. The comparison comes first because the
// sizes are unsigned: 5 - 8 would wrap to a huge count of spaces.
std::string Padded(const std::string &text, size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}

std::string Usage(const OptionDoc &option) {
    std::string usage = option.name;
    if (option.also) usage += std::string(", ") + option.also;
    const std::string value = OptionValue(option);
    return value.empty() ? usage : usage + " " + value;
}

// One option a line: the names and value in a column, then the text and the default (under
// them when they are too wide for the column).
std::string OptionLines(const std::vector<const OptionDoc *> &options) {
    constexpr size_t kColumn = 30;
    size_t width = 0;
    // Only usages that fit in 30 characters set the column, so one long list of choices cannot
    // push every text to the right. With usages of 12, 22 and 41 characters the width is 22. If
    // none fits it stays 0 and every option takes two lines.
    for (const OptionDoc *o : options)
        if (Usage(*o).size() <= kColumn) width = std::max(width, Usage(*o).size());
    std::string text;
    for (const OptionDoc *o : options) {
        const std::string usage = Usage(*o);
        // Whatever is wider than `width` is also wider than kColumn, as all the others were
        // counted above. Such a usage gets a line of its own, and a blank cell then keeps its text
        // in the column.
        if (usage.size() > width) text += "  " + usage + "\n";
        text += "  " + Padded(usage.size() > width ? "" : usage, width + 2) + OptionText(*o) + "\n";
    }
    return text;
}

std::string ServerLines(const BatchDocs &docs) {
    size_t width = 0;
    for (const ServerDoc &s : docs.servers) width = std::max(width, std::string(s.name).size());
    std::string text;
    for (const ServerDoc &s : docs.servers)
        text += "  " + Padded(s.name, width + 2) + s.summary + (s.tool ? " (orbhost tool, not run)" : "") + "\n";
    return text;
}

std::string NameList(const std::vector<std::string> &names) {
    std::string text;
    for (const std::string &name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

// The options of `run` that are not panel options: the mesh, selection and output options,
// which every server takes.
// The options that find a selection in the model (mirror_pairs.h).
bool IsPairOption(const std::string &name) {
    return name == "--pairs" || name == "--source" || name == "--centre-point";
}

std::vector<std::string> CommonOptions(const CLI::App &run, const BatchDocs &docs) {
    std::vector<std::string> names;
    for (const CLI::Option *o : run.get_options()) {
        // CLI11 hides options whose group is empty, so they stay out of this list too.
        if (!o->nonpositional() || o == run.get_help_ptr() || o->get_group().empty()) continue;
        const std::string name = o->get_name();
        if (IsPairOption(name)) continue; // only the mirror commands take them
        if (std::none_of(docs.runOptions.begin(), docs.runOptions.end(),
                         [&](const OptionDoc *panel) { return name == panel->name; }))
            names.push_back(name);
    }
    return names;
}

std::string ServerHelp(const ServerDoc &server, const BatchDocs &docs, const CLI::App &run) {
    std::string text = std::string("orbhost run ") + server.name + ": " + server.summary + "\n\n";
    // The tool is not played with `run`, so its help ends here with the tool's own options and
    // exit statuses.
    if (server.tool)
        return text + server.name + " is the interactive tool: it is played with `orbhost tool`, not `run`" +
               " (orbhost tool --help). Its options:\n" + OptionLines(docs.toolOptions) + "\n" + Exits(docs.toolExits);
    text += std::string("Usage: orbhost run ") + server.name +
            " IN... [selection] [-o OUT | --in-place | --output-dir DIR] [--svg FILE] [options]\n\n";
    std::vector<std::string> refused;
    // Compares addresses, not names: a server's list must point at the same OptionDoc objects as
    // runOptions, or an option it takes would be listed as refused.
    for (const OptionDoc *o : docs.runOptions)
        if (std::find(server.options.begin(), server.options.end(), o) == server.options.end())
            refused.push_back(o->name);
    if (server.options.empty()) {
        text += std::string(server.name) + " has no panel options.\n";
    } else {
        text += "Options of its panel (each run loads the module anew: a default is what the panel shows\n"
                "when it opens, never a choice remembered from an earlier run):\n" +
                OptionLines(server.options);
    }
    const std::string name = server.name;
    const bool pairs = TakesPairs(name), centre = name == "UV_Sym_Pol";
    if (pairs)
        text += std::string("Selections found in the model (docs/mesh-files.md): --pairs x|y (the mirror twins "
                            "across X = 0 or Y = 0), --source +x|-x|+y|-y (default +x or +y)") +
                (centre ? ", --centre-point auto|N (default with --pairs: auto)" : "") + "\n";
    else
        refused.insert(refused.end(), {"--pairs", "--source"});
    if (!centre) refused.push_back("--centre-point");
    text += "Refused with status 2, as options of other servers: " + NameList(refused) + "\n";
    text += "Taken by every server (orbhost run --help): " + NameList(CommonOptions(run, docs)) + "\n\n";
    return text + Exits(docs.runExits);
}

} // namespace

std::string OptionValue(const OptionDoc &option) {
    if (option.choices.empty()) return option.meta;
    std::string value;
    for (const Choice &choice : option.choices) {
        if (!value.empty()) value += "|";
        value += choice.name;
        if (choice.also) value += std::string("/") + choice.also;
    }
    return value;
}

std::string OptionText(const OptionDoc &option) {
    std::string text = option.text;
    // Reads the first character, so `fallback` must point at a string even when there is no
    // default; null would be undefined behaviour.
    if (*option.fallback) text += std::string(" (default: ") + option.fallback + ")";
    return text;
}

std::string RunFooter() {
    const BatchDocs docs = BatchTables();
    return "SERVER is one of the module's servers (orbhost run SERVER --help: its options and their defaults):\n" +
           ServerLines(docs) +
           "A panel option of another server is refused with status 2. A slash joins two spellings of one value.\n\n" +
           Exits(docs.runExits);
}

std::string ToolFooter() {
    const BatchDocs docs = BatchTables();
    return "The tool works on every polygon of the foreground layers: --points, --polygons, --group and\n"
           "--uv-box do not narrow it (--layer does).\n\n" +
           Exits(docs.toolExits);
}

std::string DrawFooter() { return Exits(BatchTables().drawExits); }

std::optional<int> AnswerHelp(const CLI::Error &error, const BatchCommands &c) {
    // The pointer is tested before *c.run, which is true only once the `run` verb was parsed. A
    // plain `orbhost run --help` leaves the server empty and is left to CLI11.
    if (error.get_name() != "CallForHelp" || c.run == nullptr || !*c.run || c.server.empty()) return std::nullopt;
    const BatchDocs docs = BatchTables();
    std::vector<std::string> names;
    for (const ServerDoc &server : docs.servers) {
        if (c.server == server.name) {
            std::cout << ServerHelp(server, docs, *c.run);
            std::cout.flush();
            return 0;
        }
        // Complete only if no server matched, which is the one case that prints it.
        names.push_back(server.name);
    }
    std::cerr << "orbhost run: SERVER \"" << c.server << "\": expected one of " << NameList(names) << "\n";
    return kBatchBadInput;
}

} // namespace orbhost
