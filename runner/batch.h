// Batch runs on mesh files: `orbhost run SERVER --mesh IN [-o OUT | --in-place] ...` runs one
// command on a real file, `orbhost tool ...` plays the symmetry tool on one, and `orbhost draw`
// pictures a UV layout. The named panel options become the key presses and edits a user would
// make, so the module's own panel code runs. Every message names the input file, and every run
// that played ends with one summary line on stderr: what changed and where it went. Exit status:
// 0 the command kept its edit, 3 it ended without a change, 2 bad input (a run with nothing
// selected, a number that is not finite, a tool click with no handle in reach among them),
// 1 the module misbehaved; in a run over many files also 4, a file's child could not be started.
// Several input files (folders, patterns) and the result document of --json: many_files.h,
// batch_result.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch_selection.h"
#include "mirror_pairs.h"

namespace CLI {
class App;
}
namespace meshio {
struct MeshFile;
}

namespace orbhost {

constexpr int kBatchKept = 0;
constexpr int kBatchFault = 1;
constexpr int kBatchBadInput = 2;
constexpr int kBatchNoChange = 3;
constexpr int kBatchNotRun = 4; // a run over many files could not start a file's child (many_files.h)
// How near (in UV units) a tool click must come to a handle unless --pick-radius says otherwise.
constexpr double kDefaultPickRadius = 0.01;
// --map all: the command runs on every texture map of the file.
constexpr const char *kAllMaps = "all";

struct BatchCommands {
    std::string modulePath;
    std::string server, mesh, map, svg; // map: the first --map
    std::vector<std::string> maps;      // every --map as given (run takes several, or all)
    std::optional<std::string> out;
    bool inPlace = false;
    bool noClobber = false; // -n: an output that exists is left as it is
    bool quiet = false;     // -q: only errors (and the document) are printed
    SelectionRequest selection;
    PairRequest pairing; // selections found from the model (mirror_pairs.h)
    // --steps FILE: several commands in one run (steps.h); a step's own commands carry the
    // label its lines begin with ("step [1] ").
    std::optional<std::string> steps;
    std::string stepLabel;
    // Panel options of the commands.
    std::optional<std::string> mode, snap, axis, mirrorAxis, uvAxis;
    std::optional<double> u, v, centre, pickRadius;
    std::optional<std::string> badNumber; // the first number option that is not finite, refused once
    std::optional<std::string> labels;    // pictures: none, selection or all
    std::optional<std::string> size;      // pictures: the longer side in pixels
    std::optional<int> resolution;
    bool clipboard = false;
    // The tool: marks, applies and centres in the order given, then maybe Accept.
    std::vector<std::pair<std::string, std::string>> toolClicks; // ("mark" | "apply" | "centre-at", "U,V")
    bool accept = false;

    // Many files (many_files.h): every --mesh as given, where their outputs go, how many run
    // at once, and whether stdout holds the result document.
    std::vector<std::string> meshes;
    std::vector<std::string> meshArgs;              // input files given as plain arguments, taken as --mesh values
    std::vector<std::string> meshLists, meshLists0; // files of names, one a line or NUL-ended
    std::optional<std::string> shard;               // "K/N": the K-th of N parts of the inputs
    bool recursive = false;                         // folders' and patterns' whole trees
    std::optional<std::string> outputDir, outputFormat;
    std::optional<std::string> pictureDir, pictureFormat; // a picture of each file's run, in a tree of its own
    std::optional<int> jobs;
    bool json = false;
    // For queues (journal.h): status 3 exits 0; the journal appended to, the one resumed from;
    // the progress lines of --progress.
    bool noChangeOk = false, progress = false;
    std::optional<std::string> report, resume;
    // Given to the child that runs one file of a run over many: that file, its output, and
    // that the child prints its file's record on stdout for the parent.
    std::optional<std::string> childFile, childOutput;
    bool child = false;
    std::optional<long> childParent; // the parent's process id, for the child to end with it
    // orbhost's own arguments (after the program name), for re-running itself once per file;
    // main() sets them. Without them a run over several files is refused.
    std::vector<std::string> arguments;

    // A mesh in memory to run on instead of reading `mesh` (the Python package's Mesh), given
    // back into it however the run ends; none: the file is read.
    meshio::MeshFile *given = nullptr;

    CLI::App *run = nullptr, *tool = nullptr, *draw = nullptr, *convert = nullptr;
};

// Adds the run, tool and draw subcommands to orbhost's command line.
void AddBatchCommands(CLI::App &app, BatchCommands &commands, const std::string &defaultModule);
// The refusal of an option that no input file can make valid, or none: a number that is not
// finite, a value not among an option's, another command's option, --labels, a PNG picture
// where there is no renderer, a selection or a tool click that does not parse, a command the
// module does not serve. RunBatchCommand checks them once, before any file runs, so that a run
// over many files says so once and one file says the same, and prints no result document.
std::optional<std::string> CheckBatchOptions(const BatchCommands &c);
// Runs the subcommand that was given; none when it was none of these.
std::optional<int> RunBatchCommand(BatchCommands &commands);

// `orbhost example OUTDIR`: the bundled example (example.cpp).
void AddExampleCommand(CLI::App &app, std::string &folder, std::string &modulePath, CLI::App *&command);
int RunExample(const std::string &folder, const std::string &modulePath);

} // namespace orbhost
