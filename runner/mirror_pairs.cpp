/*
 * Finds polygons or points that are exact mirror images of each other across X = 0 or Y = 0 and
 * rewrites the mesh's selection with them. FindSelection drives the work: it gathers candidates,
 * has FindPolygonPairs or FindPointPairs describe them to the shared Pair routine, stores a
 * report, selects the twins and, for UV_Sym_Pol, picks a centre point last. PairOptionsRefusal has
 * to accept the options first, because FindSelection parses them again without checking. Matching
 * has no tolerance: hashes only propose twins, and a comparison of coordinate bits decides.
 */
#include "mirror_pairs.h"

#include <array>
#include <bit>
#include <charconv>
#include <unordered_map>

#include "batch_report.h"

namespace orbhost {
namespace {

// A position as the bit patterns of its coordinates, -0 taken as +0: two keys are equal
// exactly when the positions compare equal as doubles (the readers refuse non-finite numbers).
using Key = std::array<uint64_t, 3>;

// -0 == 0.0 holds, so both zeros give the same bits. KeyOf relies on this: negating a coordinate
// of 0 yields -0, and without the folding a point on the plane would differ from its own mirror
// image.
uint64_t Bits(double value) { return std::bit_cast<uint64_t>(value == 0.0 ? 0.0 : value); }

// `mirrored` is the index of the axis to negate, or -1 for none. Negation only flips the sign and
// never rounds, which is why mirrored positions can be compared bit for bit.
Key KeyOf(const std::array<double, 3> &position, int mirrored) {
    std::array<double, 3> p = position;
    if (mirrored >= 0) p[size_t(mirrored)] = -p[size_t(mirrored)];
    return {Bits(p[0]), Bits(p[1]), Bits(p[2])};
}

// The multiplications wrap modulo 2^64 by design. Zero maps to zero, which does no harm since
// equal hashes are always followed by a real comparison.
uint64_t Mix(uint64_t x) { // splitmix64's finaliser
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

// The nesting makes the order of the coordinates count: a plain XOR of the three would give (1, 2,
// 3) and (2, 1, 3) the same hash.
uint64_t HashOf(const Key &key) { return Mix(key[0] ^ Mix(key[1] ^ Mix(key[2]))); }

// The keys of a polygon's points, mirrored across the plane's axis or (-1) as they are.
void PolygonKeys(const hostsim::Mesh &mesh, uint32_t polygon, int mirrored, std::vector<Key> &keys) {
    keys.clear();
    for (uint32_t p : mesh.polygons[polygon]) keys.push_back(KeyOf(mesh.points[p], mirrored));
}

// A polygon's hash does not depend on where its cycle starts or which way it runs.
uint64_t CycleHash(const std::vector<Key> &keys) {
    // Addition gives the same sum in any order, and repeated points add up where XOR would cancel
    // them. The same points joined in another order therefore collide too, so SameCycle must
    // confirm each match.
    uint64_t sum = Mix(keys.size());
    for (const Key &k : keys) sum += HashOf(k);
    return sum;
}

// Whether b lists a's keys in a's cyclic order, from any start, either way round.
bool SameCycle(const std::vector<Key> &a, const std::vector<Key> &b) {
    const size_t k = a.size();
    if (k != b.size()) return false;
    if (k == 0) return true;
    // Every place where a[0] occurs in b is tried, since a position may repeat within a polygon
    // and the first occurrence need not be the right start.
    for (size_t r = 0; r < k; ++r) {
        if (b[r] != a[0]) continue;
        bool forward = true, backward = true;
        // Both directions are checked in one walk, which stops when neither can still hold. With a
        // = A B C D and b = C B A D, r is 2: forward fails at once (D against B), while backward
        // reads B, C, D and matches. Adding k before subtracting i keeps the unsigned index from
        // wrapping.
        for (size_t i = 1; i < k && (forward || backward); ++i) {
            forward = forward && b[(r + i) % k] == a[i];
            backward = backward && b[(r + k - i) % k] == a[i];
        }
        if (forward || backward) return true;
    }
    return false;
}

// Where an element lies: on the source side, the target side, the plane, or across it.
enum class Side { Source, Target, Plane, Across };

// Only an exact zero is on the plane; a coordinate of 1e-12 already belongs to a side. With
// `positive` false the sides swap, so -1 is then Source.
Side SideOf(double coordinate, MirrorPlane plane) {
    if (coordinate == 0.0) return Side::Plane;
    return (coordinate > 0.0) == plane.positive ? Side::Source : Side::Target;
}

Side PolygonSide(const hostsim::Mesh &mesh, uint32_t polygon, MirrorPlane plane) {
    bool source = false, target = false;
    for (uint32_t p : mesh.polygons[polygon]) {
        const Side s = SideOf(mesh.points[p][size_t(plane.axis)], plane);
        source = source || s == Side::Source;
        target = target || s == Side::Target;
    }
    // Points on the plane do not decide: a triangle with X of 0, 0 and 1 is wholly on the positive
    // side. A polygon without points would come out as Plane, so FindPolygonPairs handles that
    // case before calling.
    return source && target ? Side::Across : source ? Side::Source : target ? Side::Target : Side::Plane;
}

// Candidates by hash, each hash's candidates chained through `next`: a look-up is one probe of
// the table and a walk of the (almost always one-long) chain.
class Chains {
public:
    // `next_` has one link per slot, so slots must be below `count`. A slot may be added only
    // once: adding it again under the same hash would link it to itself and ForEach would never
    // end.
    explicit Chains(size_t count) : next_(count, kNone) { heads_.reserve(count); }
    void Add(uint64_t hash, uint32_t slot) {
        auto [it, added] = heads_.try_emplace(hash, slot);
        if (!added) {
            // The new slot goes to the front of its chain, so chains run from the latest slot to
            // the earliest. Pair's result does not depend on that order.
            next_[slot] = it->second;
            it->second = slot;
        }
    }
    template <class F> void ForEach(uint64_t hash, F &&f) const {
        auto it = heads_.find(hash);
        // An unknown hash starts at kNone and calls nothing. Slots in one chain share a hash but
        // not necessarily a geometry, so `f` has to check each one.
        for (uint32_t slot = it == heads_.end() ? kNone : it->second; slot != kNone; slot = next_[slot]) f(slot);
    }
    static constexpr uint32_t kNone = UINT32_MAX;

private:
    std::unordered_map<uint64_t, uint32_t> heads_;
    std::vector<uint32_t> next_;
};

// The pairing shared by points and polygons, over candidate slots: `side` tells each slot's
// side, `matches(source, target)` whether a target slot is the source slot's mirror image,
// `sourceHash` and `targetHash` hash a slot's mirrored and its own geometry alike.
template <class SideF, class SourceHashF, class TargetHashF, class MatchF>
MirrorPairs Pair(std::span<const uint32_t> candidates, SideF side, SourceHashF sourceHash, TargetHashF targetHash,
                 MatchF matches, LeftOutReason plane) {
    const size_t n = candidates.size();
    std::vector<Side> sides(n);
    Chains targets(n);
    // All targets must be in the table before any source is looked up, since a source may precede
    // its twin among the candidates.
    for (uint32_t s = 0; s < n; ++s) {
        sides[s] = side(s);
        if (sides[s] == Side::Target) targets.Add(targetHash(s), s);
    }
    constexpr uint32_t kNone = Chains::kNone;
    std::vector<uint32_t> twin(n, kNone); // a source's one twin
    std::vector<uint32_t> claims(n, 0);   // how many sources claim a target (a source's twins)
    std::vector<uint8_t> ambiguous(n, 0); // claimed by a source that has several twins
    for (uint32_t s = 0; s < n; ++s) {
        if (sides[s] != Side::Source) continue;
        targets.ForEach(sourceHash(s), [&](uint32_t t) {
            if (!matches(s, t)) return;
            ++claims[t];
            // `claims` serves both sides without mixing them, as a slot has just one side: for a
            // source it counts its twins, for a target the sources that match it. `twin` keeps
            // only the last match and is meaningful only when the source's count is 1.
            ++claims[s];
            twin[s] = t;
        });
        // That a source has several twins is known only after its first walk, so a second one
        // marks them. If S matches both T1 and T2, each target has a single claim and looks fine
        // by its count; without the mark both would be missing from the pairs and from the
        // left-out list.
        if (claims[s] > 1)
            targets.ForEach(sourceHash(s), [&](uint32_t t) { ambiguous[t] = ambiguous[t] || matches(s, t); });
    }
    MirrorPairs result;
    auto leaveOut = [&](uint32_t slot, LeftOutReason reason) { result.leftOut.push_back({candidates[slot], reason}); };
    // Each candidate ends up either in one pair or in the left-out list, never both. The pairs
    // follow the order of their sources among the candidates.
    for (uint32_t s = 0; s < n; ++s) {
        switch (sides[s]) {
        case Side::Plane:
            leaveOut(s, plane);
            break;
        case Side::Across:
            leaveOut(s, LeftOutReason::Straddles);
            break;
        case Side::Source:
            // A pair needs a single claim from both ends. If S1 and S2 both match T, then
            // claims[T] is 2 and all three are left out as claimed twice; no winner is picked.
            // `twin[s]` is read only once claims[s] is known to be 1, since it is kNone for an
            // unmatched source.
            if (claims[s] == 0)
                leaveOut(s, LeftOutReason::NoTwin);
            else if (claims[s] > 1 || claims[twin[s]] > 1)
                leaveOut(s, LeftOutReason::ClaimedTwice);
            else
                result.pairs.push_back({candidates[s], candidates[twin[s]]});
            break;
        // A target with one unambiguous claim adds nothing here, because its source records the
        // pair.
        case Side::Target:
            if (claims[s] == 0)
                leaveOut(s, LeftOutReason::NoTwin);
            else if (claims[s] > 1 || ambiguous[s])
                leaveOut(s, LeftOutReason::ClaimedTwice);
            break;
        }
    }
    return result;
}

std::string PlaneName(int axis) { return axis == 0 ? "X = 0" : "Y = 0"; }

std::string Plural(size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The whole text must be a decimal number that fits 64 bits: "12a" leaves characters over, "-1"
// and "+1" do not parse for an unsigned type, and an overflow is reported as an error.
bool ParseIndex(const std::string &text, uint64_t &value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// The elements the pairs are sought among: every foreground one when the command line selected
// nothing, else the selected ones; polygons whose every point is selected when only points
// were, and the points of the selected polygons when only polygons were.
std::vector<uint32_t> CandidatePolygons(const hostsim::Mesh &mesh, bool selectionGiven) {
    std::vector<uint8_t> background(mesh.polygons.size(), 0);
    for (uint32_t f : mesh.backgroundPolygons) background[f] = 1;
    for (uint32_t f : mesh.deletedPolygons) background[f] = 1;
    std::vector<uint32_t> out;
    // Explicitly selected polygons keep the order of the selection, while the scan further down
    // yields ascending indices. That order carries through to the pairs.
    if (selectionGiven && !mesh.selectedPolygons.empty()) {
        for (uint32_t f : mesh.selectedPolygons)
            if (!background[f]) out.push_back(f);
        return out;
    }
    // Without a selection every point starts as selected, so the same test then accepts every
    // foreground polygon. A polygon with no points passes in either case and is sorted out in
    // FindPolygonPairs.
    std::vector<uint8_t> selected(mesh.points.size(), uint8_t(!selectionGiven));
    for (uint32_t p : mesh.selectedPoints) selected[p] = 1;
    for (uint32_t f = 0; f < mesh.polygons.size(); ++f) {
        if (background[f]) continue;
        bool all = true;
        for (uint32_t p : mesh.polygons[f]) all = all && selected[p];
        if (all) out.push_back(f);
    }
    return out;
}

std::vector<uint32_t> CandidatePoints(const hostsim::Mesh &mesh, bool selectionGiven) {
    std::vector<uint8_t> skip(mesh.points.size(), 0);
    for (uint32_t p : mesh.backgroundPoints) skip[p] = 1;
    for (uint32_t p : mesh.deletedPoints) skip[p] = 1;
    std::vector<uint32_t> out;
    if (selectionGiven && !mesh.selectedPoints.empty()) {
        for (uint32_t p : mesh.selectedPoints)
            if (!skip[p]) out.push_back(p);
        return out;
    }
    // Flags rather than a list, so a point shared by several selected polygons is taken once. A
    // duplicate candidate would make its twin look claimed twice.
    std::vector<uint8_t> chosen(mesh.points.size(), uint8_t(!selectionGiven));
    for (uint32_t f : mesh.selectedPolygons)
        for (uint32_t p : mesh.polygons[f]) chosen[p] = 1;
    for (uint32_t p = 0; p < mesh.points.size(); ++p)
        if (chosen[p] && !skip[p]) out.push_back(p);
    return out;
}

// The centre point on the mirror plane among the points of `polygons`: the first with a shared
// value, all such points agreeing on the reflected component.
std::optional<std::string> AutoCentre(const hostsim::Mesh &mesh, std::span<const uint32_t> polygons, int axis,
                                      int uvAxis, CentrePointReport &centre) {
    // Without a current map no point has a value, and the scan ends in the refusal for a missing
    // shared UV value.
    const hostsim::UVMap *map = mesh.currentMap ? mesh.FindMap(*mesh.currentMap) : nullptr;
    const char *component = uvAxis == 0 ? "U" : "V";
    std::vector<uint8_t> seen(mesh.points.size(), 0);
    std::optional<hostsim::UV> first;
    for (uint32_t f : polygons)
        for (uint32_t p : mesh.polygons[f]) {
            // Polygons share points, so `seen` keeps a point on the plane from being looked up and
            // compared again.
            if (seen[p] || mesh.points[p][size_t(axis)] != 0.0) continue;
            seen[p] = 1;
            const std::optional<hostsim::UV> uv = map ? map->points.Get(p) : std::nullopt;
            if (!uv) continue;
            if (!first) {
                first = uv;
                centre.point = p;
                centre.uv = uv;
                continue;
            }
            // Every later point is compared exactly with the first one on the `uvAxis` component
            // alone; the other component may differ freely along the plane.
            const float a = uvAxis == 0 ? first->u : first->v, b = uvAxis == 0 ? uv->u : uv->v;
            if (a != b)
                return "--centre-point auto: the points on the mirror plane " + PlaneName(axis) + " disagree on " +
                       component + ": point " + std::to_string(centre.point) + " has " + component + " " +
                       NumberText(a) + ", point " + std::to_string(p) + " has " + NumberText(b) +
                       ", so the layout is not symmetric about one line (give --centre-point N)";
        }
    if (!first)
        return "--centre-point auto: no point of the polygons on the mirror plane " + PlaneName(axis) +
               " has a shared UV value (give --centre-point N)";
    // Set only after the whole scan has agreed; on a disagreement `centre` already holds the first
    // point but is not marked as found.
    centre.found = true;
    return std::nullopt;
}

} // namespace

const char *ReasonName(LeftOutReason reason) {
    switch (reason) {
    case LeftOutReason::NoTwin:
        return "noTwin";
    case LeftOutReason::SelfMirror:
        return "selfMirror";
    case LeftOutReason::Straddles:
        return "straddles";
    case LeftOutReason::ClaimedTwice:
        return "claimedTwice";
    }
    return "noTwin";
}

size_t MirrorPairs::Count(LeftOutReason reason) const {
    size_t n = 0;
    for (const LeftOut &l : leftOut) n += l.reason == reason;
    return n;
}

// The lambdas share the buffers `a` and `b` to avoid an allocation per polygon. Each refills what
// it reads, so no result may be kept in them between calls, and the lambdas cannot run
// concurrently.
MirrorPairs FindPolygonPairs(const hostsim::Mesh &mesh, std::span<const uint32_t> candidates, MirrorPlane plane) {
    std::vector<Key> a, b;
    auto hash = [&](uint32_t slot, int mirrored) {
        PolygonKeys(mesh, candidates[slot], mirrored, a);
        return CycleHash(a);
    };
    // The polygons across the plane are sorted out first: those that are their own mirror
    // image count as such, the rest straddle it.
    auto side = [&](uint32_t slot) {
        const uint32_t f = candidates[slot];
        // Calling an empty polygon a target gets it reported as having no twin: a source always
        // has at least one point, so SameCycle rejects it by size. PolygonSide would have put it
        // on the plane, as its own mirror image.
        if (mesh.polygons[f].empty()) return Side::Target; // nothing can be its twin
        const Side s = PolygonSide(mesh, f, plane);
        if (s != Side::Across) return s;
        // A square with corners at X = -1 and X = 1 mirrors onto the same corners in reverse
        // order, which SameCycle accepts. Such a polygon is filed under Side::Plane, which Pair
        // reports as SelfMirror.
        PolygonKeys(mesh, f, -1, a);
        PolygonKeys(mesh, f, plane.axis, b);
        return SameCycle(a, b) ? Side::Plane : Side::Across;
    };
    auto matches = [&](uint32_t source, uint32_t target) {
        PolygonKeys(mesh, candidates[source], plane.axis, a);
        PolygonKeys(mesh, candidates[target], -1, b);
        return SameCycle(a, b);
    };
    // Sources are hashed mirrored and targets as they are, so true twins land in the same chain.
    return Pair(
        candidates, side, [&](uint32_t s) { return hash(s, plane.axis); }, [&](uint32_t s) { return hash(s, -1); },
        matches, LeftOutReason::SelfMirror);
}

// Points need no cycle test, as equal keys settle the match. A single point is never Across, and
// one on the plane is reported as SelfMirror.
MirrorPairs FindPointPairs(const hostsim::Mesh &mesh, std::span<const uint32_t> candidates, MirrorPlane plane) {
    auto key = [&](uint32_t slot, int mirrored) { return KeyOf(mesh.points[candidates[slot]], mirrored); };
    return Pair(
        candidates, [&](uint32_t s) { return SideOf(mesh.points[candidates[s]][size_t(plane.axis)], plane); },
        [&](uint32_t s) { return HashOf(key(s, plane.axis)); }, [&](uint32_t s) { return HashOf(key(s, -1)); },
        [&](uint32_t s, uint32_t t) { return key(s, plane.axis) == key(t, -1); }, LeftOutReason::SelfMirror);
}

bool TakesPairs(const std::string &server) {
    return server == "UV_Sym_Pol" || server == "UV_XSymmetrize" || server == "UV_YSymmetrize";
}

std::optional<std::string> PairOptionsRefusal(const PairRequest &r, const std::string &server,
                                              const std::optional<std::string> &mirrorAxis) {
    if (r.pairs) {
        if (*r.pairs != "x" && *r.pairs != "y") return "--pairs: expected one of x, y, found \"" + *r.pairs + "\"";
        if (!TakesPairs(server))
            return "--pairs: " + server + " does not take it (UV_Sym_Pol, UV_XSymmetrize and UV_YSymmetrize do)";
        if (server == "UV_Sym_Pol" && mirrorAxis && *mirrorAxis != *r.pairs)
            return "--pairs " + *r.pairs + " and --mirror-axis " + *mirrorAxis + " name different planes";
    }
    // The early return on a missing --pairs is what allows `*r.pairs` to be read in the next test.
    if (r.source) {
        if (!r.pairs) return "--source: goes with --pairs";
        if (*r.source != "+" + *r.pairs && *r.source != "-" + *r.pairs)
            return "--source: expected one of +" + *r.pairs + ", -" + *r.pairs + ", found \"" + *r.source + "\"";
    }
    if (r.centrePoint) {
        uint64_t index = 0;
        // Only the form of the index is checked here; its range depends on the mesh and is tested
        // in FindSelection.
        if (*r.centrePoint != "auto" && !ParseIndex(*r.centrePoint, index))
            return "--centre-point: expected auto or a point index, found \"" + *r.centrePoint + "\"";
        if (server != "UV_Sym_Pol") return "--centre-point: " + server + " does not take it (UV_Sym_Pol does)";
    }
    return std::nullopt;
}

// Returns a refusal message, or none on success. If no pairs are found the selection stays as it
// was, but a refusal about the centre point comes after --pairs has already replaced the polygon
// selection.
std::optional<std::string> FindSelection(hostsim::Mesh &mesh, const PairRequest &r, const std::string &server,
                                         bool selectionGiven, int uvAxis, FoundSelection &found) {
    const bool polygons = server == "UV_Sym_Pol";
    // For UV_Sym_Pol, --pairs alone also triggers the centre search, as if --centre-point auto had
    // been given.
    const bool centre = polygons && (r.pairs || r.centrePoint);
    if (!r.pairs && !centre) return std::nullopt;
    // UV_Sym_Pol's plane is its "sym decide" choice, which --pairs sets.
    MirrorPlane plane;
    // The comparison yields 0 for X and 1 for Y, which is the coordinate's index. Without --pairs
    // the plane is X = 0, and without --source the positive side is the source.
    plane.axis = r.pairs ? (*r.pairs == "y") : 0;
    plane.positive = !r.source || (*r.source)[0] == '+';
    // This copy is taken before the selection is overwritten. AutoCentre needs it whole: polygons
    // left out of the pairs, such as those across the plane, may hold the points on the plane that
    // the pairs lack.
    std::vector<uint32_t> sought = polygons
                                       ? (r.pairs ? CandidatePolygons(mesh, selectionGiven) : mesh.selectedPolygons)
                                       : std::vector<uint32_t>{};
    if (r.pairs) {
        const std::vector<uint32_t> candidates = polygons ? sought : CandidatePoints(mesh, selectionGiven);
        const MirrorPairs pairs = polygons ? FindPolygonPairs(mesh, candidates, plane)
                                           : FindPointPairs(mesh, candidates, plane);
        PairingReport report;
        report.elements = polygons ? "polygons" : "points";
        report.axis = *r.pairs;
        report.source = (plane.positive ? "+" : "-") + *r.pairs;
        report.pairs = pairs.pairs.size();
        report.leftOut = pairs.leftOut;
        // Stored before the test for an empty result, so that the caller has the left-out elements
        // even when this refuses.
        found.pairing = report;
        // The clause is cut at its first comma to drop "; 0 pairs of mirror twins across X = 0",
        // which the message has already said, and keep the account of what was left out. Rewording
        // PairingClause must keep that comma first.
        if (pairs.pairs.empty())
            return "--pairs " + *r.pairs + ": no mirror twins across " + PlaneName(plane.axis) + " among the " +
                   Plural(candidates.size(), polygons ? "polygon" : "point", polygons ? "polygons" : "points") +
                   " sought" + PairingClause(report).substr(PairingClause(report).find(','));
        // Source and target alternate: the pairs (4, 9) and (2, 7) select 4, 9, 2, 7.
        std::vector<uint32_t> order;
        order.reserve(2 * pairs.pairs.size());
        for (const auto &[s, t] : pairs.pairs) order.insert(order.end(), {s, t});
        (polygons ? mesh.selectedPolygons : mesh.selectedPoints) = std::move(order);
    }
    if (centre) {
        CentrePointReport point;
        const std::string given = r.centrePoint.value_or("auto");
        if (given == "auto") {
            if (auto refusal = AutoCentre(mesh, sought, plane.axis, uvAxis, point)) return refusal;
        } else {
            uint64_t index = 0;
            // The result is ignored because PairOptionsRefusal has already accepted the text.
            ParseIndex(given, index);
            // The range test uses all 64 bits before the index is narrowed to 32; narrowed first,
            // 4294967296 would pass as point 0.
            if (index >= mesh.points.size())
                return "--centre-point: point " + given + " is past the " + std::to_string(mesh.points.size()) +
                       " there are";
            for (uint32_t p : mesh.backgroundPoints)
                if (p == index) return "--centre-point: point " + given + " lies in a background layer";
            point.point = uint32_t(index);
            const hostsim::UVMap *map = mesh.currentMap ? mesh.FindMap(*mesh.currentMap) : nullptr;
            // A point given by number need not lie on the plane or have a value in the map; `uv`
            // then simply stays empty.
            if (map) point.uv = map->points.Get(point.point);
        }
        found.centre = point;
        // The command takes the first selected point the scan gives as its centre.
        mesh.selectedPoints = {point.point};
    }
    return std::nullopt;
}

// Gives, for example, "; 2 pairs of mirror twins across X = 0, 3 polygons left out (1 without a
// twin, 2 its own mirror image)". It begins with a semicolon because it is meant to follow other
// text.
std::string PairingClause(const PairingReport &r) {
    const bool polygons = r.elements == "polygons";
    std::string clause = "; " + Plural(r.pairs, "pair", "pairs") + " of mirror twins across " +
                         PlaneName(r.axis == "y") + ", ";
    if (r.leftOut.empty()) return clause + "none left out";
    clause += Plural(r.leftOut.size(), polygons ? "polygon" : "point", polygons ? "polygons" : "points") +
              " left out (";
    // The table fixes the order in which reasons are printed. A new reason needs a row here, or it
    // would count in the total without being named.
    const std::pair<LeftOutReason, const char *> words[] = {
        {LeftOutReason::NoTwin, "without a twin"},
        {LeftOutReason::SelfMirror, polygons ? "its own mirror image" : "on the plane"},
        {LeftOutReason::Straddles, "across the plane"},
        {LeftOutReason::ClaimedTwice, "claimed twice"},
    };
    bool firstWord = true;
    for (const auto &[reason, word] : words) {
        size_t n = 0;
        for (const LeftOut &l : r.leftOut) n += l.reason == reason;
        // Reasons that did not occur are skipped, and `firstWord` puts a comma only between those
        // printed.
        if (n == 0) continue;
        clause += (firstWord ? "" : ", ") + std::to_string(n) + " " + word;
        firstWord = false;
    }
    return clause + ")";
}

} // namespace orbhost
