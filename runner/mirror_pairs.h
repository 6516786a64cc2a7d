// Selections found from the model: mirror twins across X = 0 or Y = 0 and the centre point on the
// mirror plane, so that one command line of `UV_Sym_Pol`, `UV_XSymmetrize` or `UV_YSymmetrize`
// means the same on every file of a library. The runner selects what an artist would click:
// for UV_Sym_Pol the centre point, then each source polygon followed by its twin; for the axis
// mirror commands each source point followed by its twin.
//
// Positions match exactly, as UV_Sym_Pol's own comparison does: as doubles, so that -0 and +0
// are one position (they are hashed as +0) and no tolerance is applied. Finding the twins costs
// O(n) expected time: every position is hashed by its bit pattern.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../hostsim/mesh.h"

namespace orbhost {

// What the command line asks for: --pairs x|y, --source +x|-x|+y|-y, --centre-point auto|N.
struct PairRequest {
    std::optional<std::string> pairs, source, centrePoint;
};

// Why an element was left out of the pairs.
enum class LeftOutReason {
    NoTwin,       // on one side, and nothing on the other side is its mirror image
    SelfMirror,   // its own mirror image: a point on the plane, a polygon symmetric about it
    Straddles,    // a polygon with points on both sides that is not its own mirror image
    ClaimedTwice, // elements of one shape in one place: its twin is not one element
};
const char *ReasonName(LeftOutReason reason); // "noTwin", "selfMirror", "straddles", "claimedTwice"

struct LeftOut {
    uint32_t index = 0; // point or polygon index over the whole file
    LeftOutReason reason = LeftOutReason::NoTwin;
    friend bool operator==(const LeftOut &, const LeftOut &) = default;
};

struct MirrorPairs {
    std::vector<std::pair<uint32_t, uint32_t>> pairs; // (source, target), sources in candidate order
    std::vector<LeftOut> leftOut;                     // in candidate order
    size_t Count(LeftOutReason reason) const;
};

// The plane: axis 0 is X = 0, 1 is Y = 0; the source side is where that coordinate is positive
// (`positive`) or negative.
struct MirrorPlane {
    int axis = 0;
    bool positive = true;
};

// Twins among `candidates` (polygon indices): a polygon whose points all lie on the source side
// or on the plane (not all on it) pairs with the candidate whose points are exactly the mirror
// images of its points, in any cyclic order and either direction.
MirrorPairs FindPolygonPairs(const hostsim::Mesh &mesh, std::span<const uint32_t> candidates, MirrorPlane plane);
// Twins among `candidates` (point indices): a point on the source side pairs with the candidate
// at its exact mirror image.
MirrorPairs FindPointPairs(const hostsim::Mesh &mesh, std::span<const uint32_t> candidates, MirrorPlane plane);

// The servers that take --pairs and --centre-point.
bool TakesPairs(const std::string &server);

// The refusal of --pairs, --source or --centre-point that no file can make valid (a value not
// among theirs, a server that does not take them, --source without --pairs, a --mirror-axis
// that is not the plane of --pairs), or none.
std::optional<std::string> PairOptionsRefusal(const PairRequest &request, const std::string &server,
                                              const std::optional<std::string> &mirrorAxis);

// What the runner found and selected in one file, for the summary line and the document.
struct PairingReport {
    std::string elements; // "polygons" or "points"
    std::string axis;     // "x" or "y"
    std::string source;   // "+x", "-x", "+y" or "-y"
    size_t pairs = 0;
    std::vector<LeftOut> leftOut;
};
struct CentrePointReport {
    uint32_t point = 0;
    bool found = false;            // --centre-point auto found it on the plane (else it was given)
    std::optional<hostsim::UV> uv; // its shared value, if it has one
};

// The selection of one file made from the request: with --pairs, the mesh's selection is
// replaced by the pairs found within it (within every foreground element when no selection
// was given); for UV_Sym_Pol with --pairs or --centre-point, the centre point becomes the one
// selected point. `selectionGiven`: the command line named points, polygons, groups or a UV box.
struct FoundSelection {
    std::optional<PairingReport> pairing;
    std::optional<CentrePointReport> centre;
};
// Returns the refusal (nothing to pair, a centre that cannot be found) or none; `uvAxis` is the
// UV component UV_Sym_Pol reflects (0 U, 1 V).
std::optional<std::string> FindSelection(hostsim::Mesh &mesh, const PairRequest &request, const std::string &server,
                                         bool selectionGiven, int uvAxis, FoundSelection &found);

// "; 6 pairs of mirror twins, 2 polygons left out (1 without a twin, 1 its own mirror image)",
// the clause of the summary line.
std::string PairingClause(const PairingReport &report);

} // namespace orbhost
