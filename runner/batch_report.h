// What a batch run tells beside the module's own messages: the values it changed, its one
// summary line, and which handle each of the tool's clicks hit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "../hostsim/json.h"
#include "../hostsim/mesh.h"
#include "../hostsim/step_record.h"

namespace orbhost {

struct MapChanges {
    std::string map;
    int shared = 0;     // points' shared values that differ
    int perPolygon = 0; // polygons' own values that differ, appeared or went
};

// The values that differ bit for bit between the same maps before and after a run; only maps
// with a change, in `after`'s order. Writes of an unchanged value do not count.
std::vector<MapChanges> ChangedValues(const hostsim::Mesh &before, const hostsim::Mesh &after);

struct RunOutcome {
    std::string input; // the mesh file as the user named it
    std::string server;
    bool kept = false; // the run kept its edit (or only reported a result)
    std::vector<MapChanges> changes;
    std::optional<std::string> written; // the mesh file written, if any
    bool inPlace = false;
    bool outputAsked = false; // -o or --in-place was given
    std::string picture;      // the SVG written, if any
    // FileRecord's meshState and svgState: "unchanged" or "exists" when no new bytes went there.
    std::string writtenState, pictureState;
    std::string found; // a clause on what the selection found in the model (mirror_pairs.h), or ""
    bool step = false; // one step of --steps: the line ends before what was written
};

// "model.lwo: RoundUVValue changed 14 values in map "Texture" (12 shared, 2 per-polygon);
// written to out.lwo", and the like for every other outcome.
std::string SummaryLine(const RunOutcome &outcome);

// How an output that got no new bytes is told ("out.lwo already holds these bytes; not
// rewritten", "out.lwo exists; left as it is (--no-clobber)"); `state` as FileRecord's.
std::string OutputStateNote(const std::string &path, const std::string &state);

// The values a tool handle at `at` groups (its refs): the samples the tool's collection takes
// from `mesh` that equal `at` as floats: the own values of the corners of the foreground
// polygons and the shared values of the foreground points, none of them deleted. With `maps`,
// the values are those maps' (the maps as collected) and only the rest comes from `mesh`.
struct HandleRefs {
    int shared = 0;
    int perPolygon = 0;
};
HandleRefs CountRefs(const hostsim::Mesh &mesh, hostsim::UV at, const std::vector<hostsim::UVMap> *maps = nullptr);

// What the tool's clicks hit: `clicks` as given (("mark" | "apply" | "centre-at", "U,V"), in
// order) and the step's `actions` as the host recorded them with a pick radius. A line per
// click that hit a handle (its index, UV and refs), up to the first click with no handle in
// reach, which is the refusal (naming the nearest handle and its distance, if there is one).
// `maps`, when given, are the maps as collected, for a `collected` mesh whose maps the tool has
// changed since (its polygons, points and their flags are the tool's to read, never to change).
// A click that hit a handle: the click as given, the handle's index and UV (as the document
// shows a float, hostsim::PrintedFloat), and its refs.
struct ToolHit {
    std::string click; // "mark", "apply", "centre-at"
    double at[2] = {0, 0};
    int handle = 0;
    double uv[2] = {0, 0};
    int shared = 0, perPolygon = 0;
};
struct ClickReport {
    std::vector<std::string> hits; // a line per hit, as the runner says it
    std::vector<ToolHit> records;  // the same hits as records
    std::optional<std::string> refusal;
    bool outOfReach = false; // the refusal: no handle in the radius (else: the tool has none)
};
ClickReport ReportClicks(const std::vector<std::pair<std::string, std::string>> &clicks,
                         const std::vector<hostsim::ToolActionRecord> &actions, const hostsim::Mesh &collected,
                         double radius, const std::vector<hostsim::UVMap> *maps = nullptr);

// The shortest text that reads back as the same number.
std::string NumberText(double value);
std::string NumberText(float value);

} // namespace orbhost
