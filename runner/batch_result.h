// What one file's batch run did, for the result document of `--json` and for the end table of
// a run over many files: the module's messages, the values it showed, the values that changed,
// the files written and the exit status. The document is described in docs/result-document.md,
// its schema is docs/result.schema.json.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../hostsim/json.h"
#include "batch_report.h"
#include "mirror_pairs.h"
#include "round_report.h"

namespace orbhost {

// A message of the module as the host showed it, with its code (codes.h).
struct FileMessage {
    std::string kind;                         // "info", "warning", "error"
    std::optional<std::string> first, second; // none: the module passed null
    std::string code;
};

// One map's run of a run over several maps (--map all, --map given several times).
struct MapRun {
    std::string map;
    bool kept = false;                       // the command kept its edit on this map
    std::vector<FileMessage> messages;       // the module's messages of this map's run
    std::optional<CentrePointReport> centre; // UV_Sym_Pol's centre point in this map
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

// A value the run shows: its kind ("clipboard" | "angle"), the text as the module formatted it
// and the numbers in it (none for a field that is no finite number, such as "nan").
struct FileResult {
    std::string kind, text;
    std::vector<std::optional<double>> values;
};

struct FileRecord {
    std::string input;                    // the mesh file as the user named it (or a folder lists it)
    int status = 0;                       // the exit status of its run
    std::optional<std::string> map;       // the texture map the run worked on (none: the file has none)
    std::vector<FileMessage> messages;    // as the host showed them
    std::vector<FileResult> results;      // the values the run showed
    std::vector<ToolHit> hits;            // the tool's clicks that hit a handle, in order
    std::vector<std::string> notes;       // the runner's own lines about the file, in order
    std::optional<std::string> error;     // why the run was refused or failed
    std::optional<std::string> code;      // the cause of `error` (codes.h)
    std::vector<MapChanges> changes;      // values that differ after the run, by map
    std::optional<std::string> mesh, svg; // the files written (svg: the picture, SVG or PNG)
    // What each of them holds, when not this run's new bytes: "unchanged" (it held the run's
    // bytes already and was not rewritten) or "exists" (-n left another file there).
    std::string meshState, svgState;
    // The buffer files written beside a .gltf mesh output, each with its state as above.
    std::vector<std::pair<std::string, std::string>> buffers;
    std::optional<PairingReport> pairing;    // the mirror twins --pairs found and selected
    std::optional<CentrePointReport> centre; // the centre point --centre-point chose
    std::vector<MapRun> maps;                // per map, when the command ran on several
    std::optional<OffGridReport> offGrid;    // RoundUVValue: the corners it left off the grid
    std::vector<StepRun> steps;              // --steps: each step played, in order
};

// The numbers of a value's text: each comma-separated field read as a number.
std::vector<std::optional<double>> NumbersOf(const std::string &text);
// A picture's kind by its name: "png" for a name ending in .png (any case), else "svg".
std::string PictureKind(const std::string &path);

// The status of a file of a run over many files that a signal stopped (cut short, or never
// started): 128 + the signal's number, what a shell shows for a process the signal ended.
constexpr int kBatchStoppedBase = 128;
int StoppedStatus(int signal);
bool IsStoppedStatus(int status);

// "kept" (0), "fault" (1), "bad input" (2), "no change" (3), "not run" (4), "stopped" (129 to
// 192, a stopped status); "status N" for any other.
std::string StatusWord(int status);

// Whether a file's status is an error that -q still shows: 1, 2, 4 or a stopped status.
bool IsErrorStatus(int status);
// The one line that tells a file's error: "INPUT: ERROR", the name once.
std::string ErrorLine(const FileRecord &record);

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

// Values changed in all maps together.
int TotalChanged(const FileRecord &record);

} // namespace orbhost
