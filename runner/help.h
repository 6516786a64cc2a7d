// What `orbhost run|tool|draw --help` tells beyond CLI11's own option lists: the servers with a
// line each, a server's panel options with their defaults, and the exit statuses. All of it
// comes from the tables the batch runs themselves use (batch_tables.h), so help cannot drift from
// what a run does.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace CLI {
class App;
class Error;
} // namespace CLI

namespace orbhost {

struct BatchCommands;

// One value a choice option takes, and another spelling of it (or null).
struct Choice {
    const char *name;
    const char *also = nullptr;
};
using Choices = std::span<const Choice>;

// One option as help tells it.
struct OptionDoc {
    const char *name;     // "--centre"
    const char *also;     // another spelling of the name ("--center"), or null
    Choices choices;      // a choice's values; empty for a number or a flag
    const char *meta;     // what a number stands for ("FLOAT"); "" for a choice or a flag
    const char *fallback; // the default, as the panel starts; "" for a flag
    const char *text;     // one line, lower case, no full stop
};

struct ExitDoc {
    int status;
    const char *when;
};

struct ServerDoc {
    const char *name;
    const char *summary;
    std::vector<const OptionDoc *> options; // the panel options it takes, in the panel's order
    bool tool;                              // played by `orbhost tool`, not `orbhost run`
};

struct BatchDocs {
    std::vector<ServerDoc> servers;            // in the order the module lists them
    std::vector<const OptionDoc *> runOptions; // every panel option of `run`
    std::vector<const OptionDoc *> toolOptions;
    std::span<const ExitDoc> runExits, toolExits, drawExits;
};

// The tables of batch_options.cpp and batch_servers.cpp.
BatchDocs BatchTables();

// What the option's value is: its meta, or its choices ("u|v|uv/both": a slash joins two
// spellings of one value); "" for a flag.
std::string OptionValue(const OptionDoc &option);
// The option's line for CLI11's list and for a server's help: its text and, when it has one,
// "(default: X)".
std::string OptionText(const OptionDoc &option);

// The footers of `orbhost run --help` (the servers), `tool --help` and `draw --help`: their
// exit statuses and what the option lists do not say.
std::string RunFooter();
std::string ToolFooter();
std::string DrawFooter();

// Answers `orbhost run SERVER --help` (CLI11 would show the run verb's help alone): the
// server's panel options with their defaults, those it refuses, the options every server takes
// and the exit statuses, on stdout, status 0; for a name the module does not serve, the list of
// servers on stderr, status 2. None for every other error, which CLI11 then reports.
std::optional<int> AnswerHelp(const CLI::Error &error, const BatchCommands &commands);

} // namespace orbhost
