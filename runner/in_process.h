// orbhost's verbs on files (run, tool, draw, info) called from inside another program, as the
// Python package calls them: the same command line parsed by the same options, the same checks
// and refusals, the same file runs, with what orbhost would print on stdout and stderr handed
// back as text. One call at a time in a process: the module's loaded instance and the desktop's
// clipboard are one per process, as in Modeler, so calls from several threads take turns.
#pragma once

#include <string>
#include <vector>

namespace meshio {
struct MeshFile;
}

namespace orbhost {

struct InProcessRun {
    int status = 0;
    std::string out; // what orbhost prints on stdout (with --json, the result document)
    std::string err; // its lines on stderr
};

// Runs `arguments` (as after the program's name: "run", "UV_RotX", "--mesh=a.lwo", ...);
// `defaultModule` is the module loaded unless --module names another. A run over several
// files is refused, as it needs orbhost's own program to run each file in a child of its own.
// With `given`, a run or tool verb runs on that mesh in memory instead of reading the file
// --mesh names (which then only names it in the lines and the document), and hands it back
// edited (BatchCommands::given).
InProcessRun RunInProcess(const std::vector<std::string> &arguments, const std::string &defaultModule,
                          meshio::MeshFile *given = nullptr);

// One option of a verb as its command line declares it.
struct VerbOption {
    std::vector<std::string> names; // long names without "--", the first the main one ("centre", "center")
    bool flag = false;              // takes no value
    bool repeatable = false;        // may be given several times (each value kept)
    std::string help;
};

// The options of `orbhost VERB` (run, tool or draw), in the order its help lists them, without
// the positional arguments, --help and the hidden options of a run's children.
std::vector<VerbOption> VerbOptions(const std::string &verb);

} // namespace orbhost
