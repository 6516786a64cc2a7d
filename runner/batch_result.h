// What one file's batch run did, for the result document of `--json` and for the end table of
// a run over many files: the module's messages, the values it showed, the values that changed,
// the files written and the exit status. The document's schema is in docs/mesh-files.md.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../hostsim/json.h"
#include "batch_report.h"
#include "mirror_pairs.h"
#include "round_report.h"

namespace orbhost {

// One map's run of a run over several maps (--map all, --map given several times).
struct MapRun {
    std::string map;
    bool kept = false;                               // the command kept its edit on this map
    hostsim::Json messages = hostsim::Json::array(); // the module's messages of this map's run
    std::optional<CentrePointReport> centre;         // UV_Sym_Pol's centre point in this map
};
// "; run on 2 maps ("Texture", "Detail")", or with the maps that kept no edit said so.
std::string MapsClause(const std::vector<MapRun> &maps);

// One step's run of --steps.
struct StepRun {
    size_t step = 0; // its place in the list, from 0
    std::string server;
    int status = 0;
    std::vector<MapChanges> changes; // values that differ after the step, from before it
};

struct FileRecord {
    std::string input;                               // the mesh file as the user named it (or a folder lists it)
    int status = 0;                                  // the exit status of its run
    hostsim::Json messages = hostsim::Json::array(); // {"kind", "first", "second"}, as the host showed them
    hostsim::Json results = hostsim::Json::array();  // {"kind": "clipboard" | "angle", "text"}
    std::vector<std::string> notes;                  // the runner's own lines about the file, in order
    std::optional<std::string> error;                // why the run was refused or failed
    std::vector<MapChanges> changes;                 // values that differ after the run, by map
    std::optional<std::string> mesh, svg;            // the files written
    std::optional<PairingReport> pairing;            // the mirror twins --pairs found and selected
    std::optional<CentrePointReport> centre;         // the centre point --centre-point chose
    std::vector<MapRun> maps;                        // per map, when the command ran on several
    std::optional<OffGridReport> offGrid;            // RoundUVValue: the corners it left off the grid
    std::vector<StepRun> steps;                      // --steps: each step played, in order
};

// The status of a file of a run over many files that a signal stopped (cut short, or never
// started): 128 + the signal's number, what a shell shows for a process the signal ended.
constexpr int kBatchStoppedBase = 128;
int StoppedStatus(int signal);
bool IsStoppedStatus(int status);

// "kept" (0), "fault" (1), "bad input" (2), "no change" (3), "not run" (4), "stopped" (129 to
// 192, a stopped status); "status N" for any other.
std::string StatusWord(int status);

// The most severe of the statuses: a stopped status, then 1, then 4, then 2, then 3, then 0 (0
// for none); any other status between 3 and 0.
int WorstStatus(const std::vector<int> &statuses);

// The record as one entry of the document's "files" array, and back (a child's record read by
// the parent); FromJson returns none when `json` is not such an entry.
hostsim::Json ToJson(const FileRecord &record);
std::optional<FileRecord> FromJson(const hostsim::Json &json);

// The bytes a text printed in its printable form (hostsim::PrintableText) stands for: each
// U+FFFD followed by two upper-case hex digits is that byte. The inverse of PrintableText, so
// that a child's texts, printed once by the child, print once again by the parent as they were.
std::string BytesOfPrintable(const std::string &printed);
// The value with every string (not the keys) turned back into its bytes.
hostsim::Json BytesOfPrintable(const hostsim::Json &printed);

// The whole document: {"command", "server", "status", "files": [...]} with `status` the worst.
hostsim::Json ResultDocument(const std::string &command, const std::string &server,
                             const std::vector<FileRecord> &files);

// Values changed in all maps together.
int TotalChanged(const FileRecord &record);

} // namespace orbhost
