// orbhost: loads the module the way the Modeler host does and plays scenarios against an
// in-memory mesh, or lists the module's servers.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#endif

#include "../meshio/file_read.h"
#include "../meshio/path_text.h"
#include "batch.h"
#include "crash_guard.h"
#include "help.h"
#include "info.h"
#include "module.h"
#include "play.h"
#include "scenario.h"
#include "summary.h"

namespace {

using namespace orbhost;

// Exit statuses of the contract.
constexpr int kPlayed = 0;
constexpr int kModuleFault = 1;
constexpr int kBadScenario = 2;

std::unique_ptr<Module> LoadModule(const std::string &path) {
    std::string error;
    std::unique_ptr<Module> module = Module::Load(path, &error);
    if (module == nullptr) std::cerr << "orbhost: " << error << "\n";
    return module;
}

int RunScenario(const std::string &file, const std::string &modulePath, std::optional<uint32_t> build, bool summary,
                bool throwUncaught) {
    // A regular file only: a FIFO or a device would block or never end.
    std::vector<uint8_t> bytes;
    meshio::FileStamp stamp;
    meshio::Problem problem;
    if (!meshio::ReadRegularFile(file, bytes, stamp, problem)) {
        std::cerr << problem.Text() << "\n";
        return kBadScenario;
    }
    Scenario scenario;
    SetCrashContext("reading the scenario");
    try {
        scenario = ReadScenario(ParseInput(std::string(bytes.begin(), bytes.end())),
                                meshio::TextOf(meshio::PathOf(file).parent_path()));
        SelectBuild(scenario, build);
    } catch (const InputError &e) {
        std::cerr << file << ": " << e.what() << "\n";
        return kBadScenario;
    }
    SetCrashContext("loading the module");
    std::unique_ptr<Module> module = LoadModule(modulePath);
    SetCrashContext(nullptr);
    if (module == nullptr) return kModuleFault;
    try {
        CheckServers(scenario, *module);
    } catch (const InputError &e) {
        std::cerr << file << ": " << e.what() << "\n";
        return kBadScenario;
    }
    PlayResult result = Play(scenario, *module);
    if (result.scenarioError) {
        std::cerr << file << ": " << *result.scenarioError << "\n";
        return kBadScenario;
    }
    if (throwUncaught) throw std::runtime_error("thrown on request");
    if (summary)
        std::cout << Summary(scenario, result);
    else
        std::cout << hostsim::Pretty(result.document) << "\n";
    std::cout.flush();
    return result.violations.empty() ? kPlayed : kModuleFault;
}

int ListServers(const std::string &modulePath) {
    std::unique_ptr<Module> module = LoadModule(modulePath);
    if (module == nullptr) return kModuleFault;
    for (const ServerInfo &s : module->Servers()) {
        std::printf("%-16s %-16s", s.className.c_str(), s.name.c_str());
        for (const auto &[code, text] : s.tags)
            std::printf("  0x%05X \"%s\"", static_cast<unsigned>(code), text.c_str());
        std::printf("\n");
    }
    return kPlayed;
}

// The arguments as the program takes them, program name first: the bytes given on POSIX; on
// Windows the command line's UTF-16 made UTF-8, since the C runtime's argv holds them in the
// ANSI code page, which cannot hold most scripts (a name it cannot hold would name another
// file, or none).
std::vector<std::string> Arguments(int argc, char **argv) {
#ifdef _WIN32
    int count = 0;
    if (wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        std::vector<std::string> arguments;
        for (int i = 0; i < count; ++i) arguments.push_back(meshio::Utf8Of(wide[i]));
        LocalFree(wide);
        return arguments;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace

int main(int rawCount, char **rawArguments) {
    InstallCrashGuard();
#ifdef _WIN32
    // The same bytes on every platform: no CR before each line feed.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const std::vector<std::string> arguments = Arguments(rawCount, rawArguments);
    std::vector<const char *> argv;
    for (const std::string &a : arguments) argv.push_back(a.c_str());
    const int argc = int(argv.size());
    argv.push_back(nullptr);
    CLI::App app{"orbhost: plays scenarios against the Orbtools module, loaded as the Modeler host loads it"};
    // Paths such as /tmp/x.json are files, not options, also for the Windows build under Wine.
    app.allow_windows_style_options(false);
    app.require_subcommand(1);
    // The version alone: it answers without loading the module, which may be missing or broken.
    app.set_version_flag("--version", std::string("orbhost ") + ORB_VERSION, "Print orbhost's version and exit");
    std::string file, modulePath = DefaultModulePath();
    bool summary = false, throwUncaught = false;
    int64_t build = -1;

    CLI::App *scenario = app.add_subcommand("scenario", "Play a scenario file and print the result document");
    scenario->add_option("FILE", file, "Scenario file (JSON)")->required();
    scenario->add_option("--module", modulePath, "Module to load (default: the one beside orbhost)");
    scenario->add_option("--build", build, "Host build to play, one of the scenario's host.builds")
        ->check(CLI::Range(0, 4095));
    scenario->add_flag("--summary", summary, "Print a short readable summary per step instead of JSON");
    // Hidden, for the test suite: an exception that nothing catches, after the scenario played.
    scenario->add_flag("--throw-uncaught", throwUncaught)->group("");

    CLI::App *list = app.add_subcommand("list", "Print the module's server table: class, name, tags");
    list->add_option("--module", modulePath, "Module to load (default: the one beside orbhost)");

    BatchCommands batch;
    AddBatchCommands(app, batch, DefaultModulePath());
    if (!arguments.empty()) // to run itself once per file of a run over many
        batch.arguments.assign(arguments.begin() + 1, arguments.end());
    std::string exampleFolder;
    CLI::App *example = nullptr;
    AddExampleCommand(app, exampleFolder, modulePath, example);
    InfoCommand infoCommand;
    CLI::App *info = AddInfoCommand(app, infoCommand);

    try {
        app.parse(argc, argv.data());
    } catch (const CLI::ParseError &e) {
        if (std::optional<int> status = AnswerHelp(e, batch)) return *status;
        int code = app.exit(e);
        return code == 0 ? kPlayed : kBadScenario;
    }
    if (*scenario) {
        std::optional<uint32_t> chosen;
        if (build >= 0) chosen = static_cast<uint32_t>(build);
        return RunScenario(file, modulePath, chosen, summary, throwUncaught);
    }
    if (*info) return RunInfo(infoCommand, std::cout, std::cerr);
    if (std::optional<int> status = RunBatchCommand(batch)) return *status;
    if (*example) return RunExample(exampleFolder, modulePath);
    return ListServers(modulePath);
}
