/*
 * Runs one orbhost command line inside the calling process. RunInProcess takes the lock, swaps the
 * standard streams' buffers, parses with a fresh CommandLine and turns the outcome, help and parse
 * errors included, into a status. VerbOptions builds the same CommandLine but only reads its
 * options.
 */
#include "in_process.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <mutex>
#include <sstream>

#include "batch.h"
#include "help.h"
#include "info.h"

namespace orbhost {

namespace {

std::mutex &RunLock() {
    static std::mutex lock;
    return lock;
}

// std::cout and std::cerr written into texts for as long as it lives.
class Captured {
public:
    // The texts are declared before the saved pointers and so exist when their buffers are swapped
    // in; the destructor's body puts the old buffers back before the texts die.
    Captured() : out_(std::cout.rdbuf(outText_.rdbuf())), err_(std::cerr.rdbuf(errText_.rdbuf())) {}
    ~Captured() {
        std::cout.rdbuf(out_);
        std::cerr.rdbuf(err_);
    }
    Captured(const Captured &) = delete;
    Captured &operator=(const Captured &) = delete;
    std::string Out() const { return outText_.str(); }
    std::string Err() const { return errText_.str(); }

private:
    std::ostringstream outText_, errText_;
    std::streambuf *out_, *err_;
};

// The verbs' command line as main() makes it.
struct CommandLine {
    CLI::App app{"orbhost"};
    BatchCommands batch;
    InfoCommand info;
    CLI::App *infoCommand = nullptr;

    explicit CommandLine(const std::string &defaultModule) {
        // Otherwise CLI11 on Windows would read an argument such as /models/a.lwo as an option.
        app.allow_windows_style_options(false);
        app.require_subcommand(1);
        AddBatchCommands(app, batch, defaultModule);
        infoCommand = AddInfoCommand(app, info);
    }
};

} // namespace

InProcessRun RunInProcess(const std::vector<std::string> &arguments, const std::string &defaultModule,
                          meshio::MeshFile *given) {
    // Taken before the streams are swapped and, being destroyed last, released after they are
    // back.
    std::lock_guard<std::mutex> hold(RunLock());
    InProcessRun result;
    Captured captured;
    {
        CommandLine line(defaultModule);
        line.batch.given = given;
        std::vector<const char *> argv{"orbhost"};
        for (const std::string &a : arguments) argv.push_back(a.c_str());
        try {
            line.app.parse(int(argv.size()), argv.data());
            if (*line.infoCommand)
                result.status = RunInfo(line.info, std::cout, std::cerr);
            else
                result.status = RunBatchCommand(line.batch).value_or(kBatchBadInput);
        } catch (const CLI::ParseError &e) {
            // CLI11 throws for --help as well. A server's help is tried first; otherwise exit()
            // prints, and its 0 for help becomes kBatchKept and any other code kBatchBadInput.
            if (std::optional<int> status = AnswerHelp(e, line.batch))
                result.status = *status;
            else
                result.status = line.app.exit(e, std::cout, std::cerr) == 0 ? kBatchKept : kBatchBadInput;
        }
    }
    std::cout.flush();
    std::cerr.flush();
    result.out = captured.Out();
    result.err = captured.Err();
    return result;
}

std::vector<VerbOption> VerbOptions(const std::string &verb) {
    CommandLine line("");
    std::vector<VerbOption> options;
    CLI::App *command = line.app.get_subcommand(verb);
    for (const CLI::Option *o : command->get_options()) {
        // The names are tested for emptiness before [0] is read.
        if (o->get_positional() || o->get_group().empty() || o->get_lnames().empty() || o->get_lnames()[0] == "help")
            continue;
        VerbOption option;
        option.names = o->get_lnames();
        option.flag = o->get_expected_max() == 0;
        option.repeatable = o->get_items_expected_max() > 1;
        option.help = o->get_description();
        options.push_back(std::move(option));
    }
    return options;
}

} // namespace orbhost
