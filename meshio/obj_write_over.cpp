// Writing OBJ over the file a mesh was read from.
//
// Each corner's value is compared with the one it had when read; unchanged corners keep their
// text. A vt line takes a new value when every corner naming it changed (the value most of them
// want); a changed corner whose vt does not hold its value is pointed at one that does (reusing
// one, or a new vt line appended after the file's last vt line, so that no existing index
// moves). Faces below those new lines that count their vt indices backwards are adjusted to
// name the same coordinates. The output is the source's bytes with the rewritten lines put in,
// put into the sink in a single pass: the unchanged ranges between them straight from the source.
// A large file's lines are rewritten in pieces on several threads (threads.h), a few at a time
// so that only those pieces are held, and put into the sink in file order.
#include "meshio/obj.h"

#include "meshio/obj_text.h"
#include "meshio/threads.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace meshio {
namespace {

using hostsim::UV;
using obj::Token;

Problem MeshProblem(const std::string &message) { return Problem{"", "", message}; }

void Append(std::string &out, std::string_view text) { out.append(text); }
void Append(ByteSink &out, std::string_view text) { out.Put(text); }

template <typename Out, typename Number> void AppendNumber(Out &out, Number value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    Append(out, std::string_view(buffer, size_t(result.ptr - buffer)));
}

// A kept line of the source: its text, and past its line end (continuations included).
struct LineSpan {
    size_t begin = 0, textEnd = 0, end = 0;
};

LineSpan LineAt(const std::vector<uint8_t> &bytes, size_t begin) {
    const size_t size = bytes.size();
    size_t i = begin;
    while (i < size) {
        const uint8_t c = bytes[i];
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        const size_t textEnd = i;
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n') ++i;
        ++i;
        if (textEnd > begin && bytes[textEnd - 1] == '\\' && i < size) continue;
        return {begin, textEnd, i};
    }
    return {begin, size, size};
}

std::string_view TextOf(const std::vector<uint8_t> &bytes, size_t begin, size_t end) {
    return std::string_view(reinterpret_cast<const char *>(bytes.data()) + begin, end - begin);
}

// Values as hash keys, -0 and +0 one key (they compare equal); the values are finite.
uint64_t ValueKey(UV value) {
    const float u = value.u == 0 ? 0.0f : value.u, v = value.v == 0 ? 0.0f : value.v;
    uint32_t a, b;
    std::memcpy(&a, &u, sizeof a);
    std::memcpy(&b, &v, sizeof b);
    return uint64_t(a) << 32 | b;
}

// The value a map shows at each corner, polygons asked for in increasing order: the polygon's
// own values are found by walking the map's (polygon, point) order alongside.
class CornerWalk {
public:
    explicit CornerWalk(const hostsim::UVMap *map) : map_(map) {
        if (map_) next_ = map_->corners.begin();
    }
    void Polygon(uint32_t polygon) {
        if (!map_) return;
        polygon_ = polygon;
        while (next_ != map_->corners.end() && next_->first.first < polygon) ++next_;
        first_ = next_;
        count_ = 0;
        for (; next_ != map_->corners.end() && next_->first.first == polygon && count_ <= kLinear; ++next_) ++count_;
    }
    std::optional<UV> Value(uint32_t point) const {
        if (!map_) return std::nullopt;
        if (count_ > kLinear) {
            auto it = map_->corners.find({polygon_, point});
            if (it != map_->corners.end()) return it->second;
        } else {
            auto it = first_;
            for (size_t i = 0; i < count_; ++i, ++it)
                if (it->first.second == point) return it->second;
        }
        return map_->points.Get(point);
    }

private:
    static constexpr size_t kLinear = 16; // beyond this many own values a polygon's are looked up
    using Iterator = hostsim::CornerValues::const_iterator;
    const hostsim::UVMap *map_;
    Iterator next_, first_;
    uint32_t polygon_ = 0;
    size_t count_ = 0;
};

// The value most of a vt's changed corners want, the first wanted on a tie. Most vts are
// wanted with one value only: the first and its count are kept per vt, the full tally only for
// the others.
class Wanted {
public:
    explicit Wanted(size_t vts) : first_(vts), uses_(vts, 0) {}
    void Add(size_t vt, UV value) {
        if (uses_[vt] == 0) {
            first_[vt] = value;
            uses_[vt] = 1;
            return;
        }
        auto tally = tallies_.find(vt);
        if (tally == tallies_.end()) {
            if (first_[vt] == value) {
                ++uses_[vt];
                return;
            }
            tally = tallies_.try_emplace(vt, std::vector<std::pair<UV, size_t>>{{first_[vt], uses_[vt]}}).first;
        }
        auto use = std::find_if(tally->second.begin(), tally->second.end(), [&](auto &e) { return e.first == value; });
        if (use == tally->second.end())
            tally->second.push_back({value, 1});
        else
            ++use->second;
    }
    bool Any(size_t vt) const { return uses_[vt] > 0; }
    // Every changed corner of the vt wants one value.
    bool One(size_t vt) const { return uses_[vt] > 0 && tallies_.find(vt) == tallies_.end(); }
    UV Most(size_t vt) const {
        auto tally = tallies_.find(vt);
        if (tally == tallies_.end()) return first_[vt];
        const std::pair<UV, size_t> *best = &tally->second.front();
        for (const auto &entry : tally->second)
            if (entry.second > best->second) best = &entry;
        return best->first;
    }

private:
    std::vector<UV> first_;
    std::vector<size_t> uses_;
    std::unordered_map<size_t, std::vector<std::pair<UV, size_t>>> tallies_;
};

// A corner's texture reference rewritten: its new vt (from 0) or -1 for none.
struct FaceEdit {
    size_t face;
    size_t corner;
    int64_t vt;
};

// What the writing of a piece of the file needs of its own: where its bytes go, and the text
// of the line being rewritten.
struct Scratch {
    ByteSink *out = nullptr;
    std::string joined;
    std::string faceLine; // a face line's text as it is rewritten, up to its last change
    std::vector<Token> tokens;
};

class OverSource {
public:
    OverSource(const ObjSource &source, const hostsim::Mesh &mesh, ByteSink &out)
        : source_(source), mesh_(mesh), out_(out), vtFinal_(source.vtValues) {}

    void Write(const hostsim::UVMap *map);

private:
    std::optional<UV> ReadValue(size_t face, uint32_t point, int64_t vt) const;
    void PlanValues(const hostsim::UVMap *map);
    void PlanFaces(const hostsim::UVMap *map);
    std::string_view LineText(const LineSpan &line, Scratch &s) const; // s.tokens holds its tokens
    void WriteVtLine(size_t vt, const LineSpan &line, Scratch &s) const;
    bool WriteFaceLine(size_t face, const LineSpan &line, size_t &nextEdit, Scratch &s) const;
    void WriteSpan(size_t from, size_t to, Scratch &s) const;
    // Whether the face (its line at `begin`) counts texture indices back past new vt lines.
    bool Shifted(size_t face, size_t begin) const {
        return !added_.empty() && afterVt_ && begin > anchor_ &&
               std::binary_search(source_.backwardFaces.begin(), source_.backwardFaces.end(), uint32_t(face));
    }
    void WriteLines();

    const ObjSource &source_;
    const hostsim::Mesh &mesh_;
    ByteSink &out_;
    std::vector<UV> vtFinal_;
    std::vector<bool> settled_; // per vt: none of its corners needs an edit
    std::vector<UV> added_;
    std::vector<FaceEdit> edits_; // in face and corner order
    bool afterVt_ = false;
    size_t anchor_ = 0;    // the line the new vt lines follow or precede; the file's size for none
    std::string newLines_; // the new vt lines
    std::string ending_;   // the line end they take
};

// What a corner showed when read: its vt's value where it has one (the reader gives the
// corner that value), else what the map as read shows there.
std::optional<UV> OverSource::ReadValue(size_t f, uint32_t point, int64_t t) const {
    if (t >= 0) return source_.vtValues[size_t(t)];
    if (!source_.hasMap) return std::nullopt;
    auto it = source_.map.corners.find({uint32_t(f), point});
    if (it != source_.map.corners.end()) return it->second;
    return source_.map.points.Get(point);
}

// A vt takes a new value when every corner naming it changed: the value most of them want.
void OverSource::PlanValues(const hostsim::UVMap *map) {
    const size_t vtCount = source_.vtValues.size();
    std::vector<bool> vtKept(vtCount, false);
    std::vector<bool> vtLost(vtCount, false); // a corner naming it has no value now
    Wanted wanted(vtCount);
    CornerWalk now(map);
    for (size_t f = 0; f < mesh_.polygons.size(); ++f) {
        now.Polygon(uint32_t(f));
        for (size_t c = 0; c < mesh_.polygons[f].size(); ++c) {
            const int64_t t = source_.FaceVt(f, c);
            if (t < 0) continue;
            const uint32_t point = mesh_.polygons[f][c];
            const std::optional<UV> value = now.Value(point);
            if (value == source_.vtValues[size_t(t)])
                vtKept[size_t(t)] = true;
            else if (value)
                wanted.Add(size_t(t), *value);
            else
                vtLost[size_t(t)] = true;
        }
    }
    // A vt is settled when none of its corners needs an edit: none changed, or all changed to
    // the one value the vt takes.
    settled_.assign(vtCount, false);
    for (size_t t = 0; t < vtCount; ++t) {
        if (!vtKept[t] && wanted.Any(t)) vtFinal_[t] = wanted.Most(t);
        settled_[t] = vtLost[t] ? false : !wanted.Any(t) || (!vtKept[t] && wanted.One(t));
    }
}

// Changed corners whose vt does not hold their value get one that does: the first vt holding
// it, else a new one.
void OverSource::PlanFaces(const hostsim::UVMap *map) {
    const size_t vtCount = source_.vtValues.size();
    std::unordered_map<uint64_t, int64_t> vtOfValue; // made at the first corner that needs it
    bool indexed = false;
    CornerWalk now(map);
    for (size_t f = 0; f < mesh_.polygons.size(); ++f) {
        now.Polygon(uint32_t(f));
        for (size_t c = 0; c < mesh_.polygons[f].size(); ++c) {
            const int64_t t = source_.FaceVt(f, c);
            if (t >= 0 && settled_[size_t(t)]) continue;
            const uint32_t point = mesh_.polygons[f][c];
            const std::optional<UV> value = now.Value(point);
            if (value == ReadValue(f, point, t)) continue;
            if (!value) {
                if (t >= 0) edits_.push_back({f, c, -1});
                continue;
            }
            if (t >= 0 && vtFinal_[size_t(t)] == *value) continue;
            if (!indexed) {
                vtOfValue.reserve(vtCount);
                for (size_t v = 0; v < vtCount; ++v) vtOfValue.try_emplace(ValueKey(vtFinal_[v]), int64_t(v));
                indexed = true;
            }
            auto [it, fresh] = vtOfValue.try_emplace(ValueKey(*value), int64_t(vtCount + added_.size()));
            if (fresh) added_.push_back(*value);
            edits_.push_back({f, c, it->second});
        }
    }
}

// The text of a kept line, continued lines joined; the BOM of a first line left in place.
std::string_view OverSource::LineText(const LineSpan &line, Scratch &s) const {
    std::string_view text = TextOf(source_.bytes, line.begin, line.textEnd);
    if (text.find('\n') != std::string_view::npos || text.find('\r') != std::string_view::npos) {
        s.joined = obj::Joined(std::string(text));
        text = s.joined;
    }
    obj::Tokens(text, s.tokens);
    return text;
}

void OverSource::WriteVtLine(size_t t, const LineSpan &line, Scratch &s) const {
    const std::string_view text = LineText(line, s);
    ByteSink &out = *s.out;
    const std::vector<Token> &tokens = s.tokens;
    const UV now = vtFinal_[t], was = source_.vtValues[t];
    Append(out, text.substr(0, tokens[1].begin));
    if (!(now.u == was.u))
        AppendNumber(out, now.u);
    else
        Append(out, text.substr(tokens[1].begin, tokens[1].end - tokens[1].begin));
    size_t at = tokens[1].end;
    if (tokens.size() > 2) {
        Append(out, text.substr(at, tokens[2].begin - at));
        if (!(now.v == was.v))
            AppendNumber(out, now.v);
        else
            Append(out, text.substr(tokens[2].begin, tokens[2].end - tokens[2].begin));
        at = tokens[2].end;
    } else {
        Append(out, " ");
        AppendNumber(out, now.v);
    }
    Append(out, text.substr(at));
}

// The face line with its edited corners and, below new vt lines, its backward vt indices
// moved; false when nothing in it changes (the caller copies it).
bool OverSource::WriteFaceLine(size_t f, const LineSpan &line, size_t &next, Scratch &s) const {
    const bool shifted = Shifted(f, line.begin);
    const bool edited = next < edits_.size() && edits_[next].face == f;
    if (!edited && !shifted) return false;
    const std::string_view text = LineText(line, s);
    ByteSink &out = *s.out;
    const std::vector<Token> &tokens = s.tokens;
    std::string &faceLine = s.faceLine;
    std::string replacement;
    size_t at = 0;
    bool changedAny = false;
    faceLine.clear();
    for (size_t c = 0; c + 1 < tokens.size(); ++c) {
        const Token token = tokens[c + 1];
        const obj::CornerParts parts = obj::SplitCorner(text.substr(token.begin, token.end - token.begin));
        std::string texture(parts.texture);
        bool changed = false;
        if (next < edits_.size() && edits_[next].face == f && edits_[next].corner == c) {
            const int64_t t = edits_[next++].vt;
            texture = t < 0 ? "" : std::to_string(t + 1);
            changed = true;
        } else if (shifted && !texture.empty() && texture[0] == '-') {
            int64_t raw = 0;
            obj::ParseNumber(parts.texture, raw);
            texture = std::to_string(raw - int64_t(added_.size()));
            changed = true;
        }
        if (!changed) continue;
        replacement.assign(parts.point);
        if (!parts.normal.empty() || parts.slashes == 2)
            replacement += "/" + texture + "/" + std::string(parts.normal);
        else if (!texture.empty())
            replacement += "/" + texture;
        Append(faceLine, text.substr(at, token.begin - at));
        Append(faceLine, replacement);
        at = token.end;
        changedAny = true;
    }
    while (next < edits_.size() && edits_[next].face == f) ++next; // corners past the line's tokens
    if (!changedAny) return false;
    Append(out, faceLine);
    Append(out, text.substr(at));
    return true;
}

// The source's bytes from `from` to `to` (each where a line begins, or the file's size) with
// the lines that begin between them rewritten.
void OverSource::WriteSpan(size_t from, size_t to, Scratch &s) const {
    const std::vector<uint8_t> &bytes = source_.bytes;
    ByteSink &out = *s.out;
    const std::string &newLines = newLines_, &ending = ending_;
    size_t copied = from; // the source's bytes are out up to here
    auto copyTo = [&](size_t offset) {
        out.Put(bytes.data() + copied, offset - copied);
        copied = offset;
    };
    auto putNewLines = [&](size_t lineBegin) {
        if (!afterVt_ && lineBegin == anchor_) {
            copyTo(lineBegin);
            Append(out, newLines);
        }
    };
    // The rewritten lines in file order: vt lines and face lines, merged.
    const std::vector<size_t> &vtLines = source_.vtLines, &faceLines = source_.faceLines;
    size_t vt = size_t(std::lower_bound(vtLines.begin(), vtLines.end(), from) - vtLines.begin());
    size_t face = size_t(std::lower_bound(faceLines.begin(), faceLines.end(), from) - faceLines.begin());
    size_t nextEdit = size_t(std::lower_bound(edits_.begin(), edits_.end(), face,
                                              [](const FaceEdit &edit, size_t f) { return edit.face < f; }) -
                             edits_.begin());
    const size_t vts = size_t(std::lower_bound(vtLines.begin(), vtLines.end(), to) - vtLines.begin());
    const size_t faces = size_t(std::lower_bound(faceLines.begin(), faceLines.end(), to) - faceLines.begin());
    while (vt < vts || face < faces) {
        const bool isVt = face >= faces || (vt < vts && source_.vtLines[vt] < source_.faceLines[face]);
        const size_t begin = isVt ? source_.vtLines[vt] : source_.faceLines[face];
        putNewLines(begin);
        // Most lines stay as they are: those are not even scanned.
        const bool anchor = afterVt_ && begin == anchor_;
        const bool untouched = isVt ? vtFinal_[vt] == source_.vtValues[vt] && !anchor
                                    : !(nextEdit < edits_.size() && edits_[nextEdit].face == face) &&
                                          !Shifted(face, begin);
        if (untouched) {
            ++(isVt ? vt : face);
            continue;
        }
        const LineSpan line = LineAt(bytes, begin);
        if (isVt) {
            if (!(vtFinal_[vt] == source_.vtValues[vt])) {
                copyTo(begin);
                WriteVtLine(vt, line, s);
                copied = line.textEnd;
            }
            if (afterVt_ && begin == anchor_) {
                copyTo(line.end);
                if (line.end == line.textEnd && !newLines.empty()) Append(out, ending);
                Append(out, newLines);
            }
            ++vt;
        } else {
            copyTo(begin);
            if (WriteFaceLine(face, line, nextEdit, s)) copied = line.textEnd;
            ++face;
        }
    }
    copyTo(to);
}

void OverSource::WriteLines() {
    const std::vector<uint8_t> &bytes = source_.bytes;
    std::string &newLines = newLines_;
    std::string &ending = ending_;
    ending = "\n";
    if (anchor_ < bytes.size()) {
        const LineSpan line = LineAt(bytes, anchor_);
        if (line.end > line.textEnd) ending.assign(TextOf(bytes, line.textEnd, line.end));
    }
    for (const UV &value : added_) {
        Append(newLines, "vt ");
        AppendNumber(newLines, value.u);
        Append(newLines, " ");
        AppendNumber(newLines, value.v);
        Append(newLines, ending);
    }
    out_.Expect(bytes.size() + newLines.size() + bytes.size() / 16);
    // The pieces begin where a vt or face line begins, near every FilePartBytes(). A round
    // rewrites four pieces per thread (a thread that is held up leaves its next pieces to the
    // others), each into a buffer of its own, so that only those are held: with many threads
    // the pieces are smaller (down to a sixty-fourth), so that a round holds no more than about a
    // sixteenth of the file.
    std::vector<size_t> cuts{0};
    const size_t threads = FileThreads(), perRound = 4 * threads;
    size_t piece = FilePartBytes();
    while (piece > FilePartBytes() / 64 && piece > 1 && piece * perRound > bytes.size() / 16) piece /= 2;
    if (threads > 1 && bytes.size() / piece >= 2) {
        const std::vector<size_t> &vtLines = source_.vtLines, &faceLines = source_.faceLines;
        for (size_t at = piece; at < bytes.size(); at += piece) {
            const auto vt = std::lower_bound(vtLines.begin(), vtLines.end(), at);
            const auto face = std::lower_bound(faceLines.begin(), faceLines.end(), at);
            const size_t cut = std::min(vt == vtLines.end() ? bytes.size() : *vt,
                                        face == faceLines.end() ? bytes.size() : *face);
            if (cut > cuts.back() && cut < bytes.size()) cuts.push_back(cut);
        }
    }
    cuts.push_back(bytes.size());
    const size_t pieces = cuts.size() - 1;
    if (pieces == 1) {
        Scratch s;
        s.out = &out_;
        WriteSpan(0, bytes.size(), s);
    } else {
        std::vector<std::vector<uint8_t>> held(perRound);
        std::vector<Scratch> scratch(perRound);
        for (size_t first = 0; first < pieces; first += perRound) {
            const size_t round = std::min(perRound, pieces - first);
            RunParts(round, [&](size_t k) {
                held[k].clear();
                VectorSink sink(held[k]);
                const size_t from = cuts[first + k], to = cuts[first + k + 1];
                sink.Expect(to - from + (to - from) / 8 + newLines.size());
                scratch[k].out = &sink;
                WriteSpan(from, to, scratch[k]);
                scratch[k].out = nullptr;
            });
            for (size_t k = 0; k < round; ++k) out_.Put(held[k]);
        }
    }
    if (!afterVt_ && anchor_ >= bytes.size()) {
        const bool lastEnded = bytes.empty() || bytes.back() == '\n' || bytes.back() == '\r';
        if (!lastEnded && !newLines.empty()) Append(out_, "\n");
        Append(out_, newLines);
    }
}

void OverSource::Write(const hostsim::UVMap *map) {
    PlanValues(map);
    PlanFaces(map);
    // New vt lines follow the last vt line; without one they come before the first face.
    afterVt_ = !source_.vtLines.empty();
    anchor_ = afterVt_ ? source_.vtLines.back()
                       : (source_.faceLines.empty() ? source_.bytes.size() : source_.faceLines.front());
    WriteLines();
}

} // namespace

bool WriteObjOverSource(const ObjSource &source, const hostsim::Mesh &mesh, ByteSink &out, Problem &problem) {
    if (!SameGeometry(source.geometry, mesh)) {
        problem = MeshProblem("the mesh's points or polygons differ from the file's: only UV "
                              "values can be written back over it");
        return false;
    }
    const hostsim::UVMap *map = ObjMapOf(mesh);
    if (!CheckObjValues(map, problem)) return false;
    OverSource(source, mesh, out).Write(map);
    return true;
}

bool WriteObjOverSource(const ObjSource &source, const hostsim::Mesh &mesh, std::vector<uint8_t> &out,
                        Problem &problem) {
    out.clear();
    VectorSink sink(out);
    return WriteObjOverSource(source, mesh, sink, problem);
}

} // namespace meshio
