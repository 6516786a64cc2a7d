// Reading OBJ as lines, in place in the file's bytes (kept for writing back). Only v, vt, vn, f
// (and its old spelling fo), g, o and usemtl are read. A line ends in LF, CRLF or a lone CR.
// Positive indices may name elements defined later in the file (they are checked once the file
// is read); negative ones count back from the line they are on. Groups and objects take their
// polygons as runs: the names of a "g" line are taken up once, at its first face, and each gets
// one run that ends at the next "g" line, so that a face costs the same however many groups it
// is in.
//
// A large file is read in line-aligned parts on several threads (threads.h): a first pass over
// each part counts its points, texture coordinates, normals, faces and corners, so that every
// part knows what the parts before it define and where its own go in the arrays; the second
// reads each part as the whole file is read, with those counts, and the first part (in file
// order) that fails tells the problem, which is the one a read line by line tells, its line
// numbers included. The parts note their "g", "o" and "usemtl" lines with the face they come
// before; those are played afterwards, in file order, between the faces.
#include "meshio/obj.h"

#include "meshio/obj_text.h"
#include "meshio/threads.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

namespace meshio {
namespace {

using hostsim::UV;
using obj::Token;

// A positive index past what the file had defined above it; checked once every line is read.
struct ForwardIndex {
    size_t line = 0;   // 1-based physical line, for problems
    int64_t raw = 0;   // as written
    int64_t index = 0; // from 0
};

// Faces of more corners than this look for a point used twice through a hash table.
constexpr size_t kLinearCornerSearch = 32;

// What a part of the file adds to the arrays, and what the parts before it added: a reader of
// the part starts counting from those. The corners of the faces are those of "f" lines.
struct PartCounts {
    size_t points = 0, textures = 0, normals = 0, faces = 0, corners = 0;
    size_t lines = 0; // line ends, for the physical line a part starts on
};

// A "g", "o" or "usemtl" line of a part, before face `polygon`: the names it gives.
struct NameLine {
    uint32_t polygon = 0;
    char kind = 'g'; // 'g', 'o' or 'm'
    std::vector<std::string> names;
};

// A part of the file: its bytes, its first physical line, and the counts before it.
struct Part {
    size_t begin = 0, end = 0;
    size_t line = 1;
    PartCounts before;
};

class ObjReader {
public:
    ObjReader(const std::string &name, hostsim::Mesh &mesh, ObjSource &source, Problem &problem)
        : name_(name), mesh_(mesh), source_(source), problem_(problem) {}

    bool Read();

private:
    // A reader of one part, writing into arrays sized for the whole file at the part's places.
    ObjReader(const ObjReader &whole, const Part &part, Problem &problem)
        : name_(whole.name_), mesh_(whole.mesh_), source_(whole.source_), problem_(problem), part_(&part),
          points_(part.before.points), textures_(part.before.textures), normals_(part.before.normals),
          polygons_(uint32_t(part.before.faces)), corners_(part.before.corners) {}

    bool Fail(size_t line, const std::string &message) {
        problem_ = {name_, LinePlace(line), message};
        return false;
    }
    size_t PhysicalLine(size_t offset) const;
    bool CheckText();
    void Reserve();
    template <class Line>
    static size_t ForEachLine(const uint8_t *bytes, size_t begin, size_t end, size_t size, Line &&line);
    bool ReadLines(size_t from, size_t to, size_t physical);
    std::vector<Part> Parts();
    bool ReadParts(std::vector<Part> &parts);
    void Names(const NameLine &line);
    void PlayNames(const std::vector<NameLine> &lines);
    std::string_view LineText(size_t begin, size_t end, bool continued, std::string &joined) const;
    bool ReadLine(size_t begin, size_t end, bool continued, size_t physical);
    bool ReadFace(std::string_view text, size_t physical);
    bool ResolveIndex(const char *what, std::string_view text, size_t count, size_t physical,
                      std::vector<ForwardIndex> &forward, int64_t &index);
    void OpenRuns(uint32_t polygon);
    void CloseGroups();
    void CloseObject();
    bool CheckForward();
    bool SharedValues(hostsim::UVMap &map);
    bool Finish();
    void KeepBareValues(size_t f, const hostsim::UVMap &map);

    const std::string &name_;
    hostsim::Mesh &mesh_;
    ObjSource &source_;
    Problem &problem_;
    const Part *part_ = nullptr; // none: the whole file, its arrays grown as it is read
    std::vector<Token> tokens_;  // of the line being read
    std::string joined_;         // a continued line, joined
    // What is read so far, the parts before this one's included.
    size_t points_ = 0, textures_ = 0, normals_ = 0;
    uint32_t polygons_ = 0;
    size_t corners_ = 0;
    std::vector<ForwardIndex> forwardPoints_, forwardTextures_, forwardNormals_;
    std::vector<NameLine> nameLines_;     // a part's, played once every part is read
    std::vector<uint32_t> backwardFaces_; // a part's
    std::vector<std::string> currentGroups_;
    std::string currentObject_, currentMaterial_;
    bool anyMaterial_ = false;
    std::map<std::pair<std::string, std::string>, size_t> groupIndex_;
    // The runs the faces since the last "g" or "o" line are adding to, from their first face.
    std::vector<size_t> openGroups_;
    std::optional<size_t> openObject_;
    bool groupsOpen_ = false;
    uint32_t groupsFirst_ = 0, objectFirst_ = 0;
};

// The physical line (from 1) of a byte: one more than the line ends before it. Problems only.
size_t ObjReader::PhysicalLine(size_t offset) const {
    const std::vector<uint8_t> &bytes = source_.bytes;
    size_t line = 1;
    for (size_t i = 0; i < offset && i < bytes.size(); ++i)
        if (bytes[i] == '\n' || (bytes[i] == '\r' && !(i + 1 < bytes.size() && bytes[i + 1] == '\n'))) ++line;
    return line;
}

bool ObjReader::CheckText() {
    const std::vector<uint8_t> &bytes = source_.bytes;
    if (bytes.size() >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE)))
        return Fail(1, std::string("UTF-16 text (byte order mark ") + (bytes[0] == 0xFE ? "FE FF" : "FF FE") +
                           "); expected ASCII or UTF-8 text");
    if (const void *nul = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size()))
        return Fail(PhysicalLine(size_t(static_cast<const uint8_t *>(nul) - bytes.data())),
                    "a NUL byte: UTF-16 or binary data; expected ASCII or UTF-8 text");
    return true;
}

// Kept lines end at LF, CRLF or a lone CR, unless a backslash stands before the line end and
// something follows it: then the line continues on the next.
// Room for what the lines will add, from a first cheap count of the lines that begin with "v ",
// "vt " and "f " (four corners a face), so that the arrays do not grow by copies as they fill.
void ObjReader::Reserve() {
    const std::vector<uint8_t> &bytes = source_.bytes;
    size_t points = 0, textures = 0, faces = 0;
    for (size_t at = 0; at < bytes.size();) {
        const uint8_t *line = bytes.data() + at;
        const size_t left = bytes.size() - at;
        if (left > 2 && line[0] == 'v' && line[1] == ' ')
            ++points;
        else if (left > 3 && line[0] == 'v' && line[1] == 't' && line[2] == ' ')
            ++textures;
        else if (left > 2 && line[0] == 'f' && line[1] == ' ')
            ++faces;
        const void *end = std::memchr(line, '\n', left);
        at = end ? size_t(static_cast<const uint8_t *>(end) - bytes.data()) + 1 : bytes.size();
    }
    mesh_.points.reserve(points);
    source_.vtValues.reserve(textures);
    source_.vtLines.reserve(textures);
    source_.faceLines.reserve(faces);
    source_.cornerStarts.reserve(faces + 1);
    source_.cornerPoints.reserve(4 * faces);
    source_.cornerVt.reserve(4 * faces);
}

// line(begin, end, continued, physical) for every line from `begin` (where a line begins) to
// `end` (where one ends, or the file's `size`); a line that continues past `end` ends there.
// The physical line numbers count from 1 at `begin`. Stops early when line() is false; returns
// the line ends passed.
template <class Line>
size_t ObjReader::ForEachLine(const uint8_t *bytes, size_t begin, size_t end, size_t size, Line &&line) {
    size_t physical = 1, first = 1, i = begin;
    bool continued = false;
    while (i < end) {
        const uint8_t c = bytes[i];
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        const size_t textEnd = i;
        if (c == '\r' && i + 1 < size && bytes[i + 1] == '\n') ++i;
        ++physical;
        ++i;
        if (textEnd > begin && bytes[textEnd - 1] == '\\' && i < size) {
            continued = true;
            continue;
        }
        if (!line(begin, textEnd, continued, first)) return physical - 1;
        begin = i;
        first = physical;
        continued = false;
    }
    if (begin < end) line(begin, end, continued, first);
    return physical - 1;
}

// What a line adds to a part's counts: its keyword, and for a face the words after it (as
// obj::Tokens splits them, without keeping them).
void CountLine(std::string_view text, PartCounts &n) {
    size_t i = 0;
    const size_t size = text.size();
    auto separates = [&](char c) { return obj::IsSpace(c) || c == '\n'; };
    while (i < size && separates(text[i])) ++i;
    const size_t begin = i;
    while (i < size && !separates(text[i]) && text[i] != '#') ++i;
    const std::string_view keyword = text.substr(begin, i - begin);
    if (keyword.empty()) return;
    if (keyword == "v") {
        ++n.points;
    } else if (keyword == "vt") {
        ++n.textures;
    } else if (keyword == "vn") {
        ++n.normals;
    } else if (keyword == "f" || keyword == "fo") {
        ++n.faces;
        while (i < size && text[i] != '#') {
            while (i < size && separates(text[i])) ++i;
            if (i >= size || text[i] == '#') break;
            ++n.corners;
            while (i < size && !separates(text[i]) && text[i] != '#') ++i;
        }
    }
}

bool ObjReader::ReadLines(size_t from, size_t to, size_t physical) {
    bool read = true;
    ForEachLine(source_.bytes.data(), from, to, source_.bytes.size(),
                [&](size_t begin, size_t end, bool continued, size_t line) {
                    return read = ReadLine(begin, end, continued, physical + line - 1);
                });
    return read;
}

bool ObjReader::Read() {
    if (!CheckText()) return false;
    std::vector<Part> parts = Parts();
    if (parts.size() >= 2) {
        if (!ReadParts(parts)) return false;
    } else {
        Reserve();
        if (!ReadLines(0, source_.bytes.size(), 1)) return false;
    }
    return Finish();
}

// The parts the file is read in: one per thread it may use, each at least FilePartBytes(), each
// ending where a line ends (an LF not continued); none for a file read in one piece.
std::vector<Part> ObjReader::Parts() {
    const std::vector<uint8_t> &bytes = source_.bytes;
    const size_t count = std::min<size_t>(FileThreads(), bytes.size() / FilePartBytes());
    std::vector<Part> parts;
    if (count < 2) return parts;
    size_t begin = 0;
    for (size_t k = 1; k <= count && begin < bytes.size(); ++k) {
        size_t end = k == count ? bytes.size() : std::max(begin, bytes.size() / count * k);
        while (end < bytes.size()) {
            const void *lf = std::memchr(bytes.data() + end, '\n', bytes.size() - end);
            if (!lf) {
                end = bytes.size();
                break;
            }
            const size_t at = size_t(static_cast<const uint8_t *>(lf) - bytes.data());
            size_t text = at;
            if (text > begin && bytes[text - 1] == '\r') --text;
            end = at + 1;
            if (!(text > begin && bytes[text - 1] == '\\')) break;
        }
        parts.push_back({begin, end, 1, {}});
        begin = end;
    }
    return parts;
}

std::string_view ObjReader::LineText(size_t begin, size_t end, bool continued, std::string &joined) const {
    std::string_view text(reinterpret_cast<const char *>(source_.bytes.data()) + begin, end - begin);
    if (continued) {
        joined = obj::Joined(std::string(text));
        text = joined;
    }
    if (begin == 0 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3); // UTF-8 BOM
    return text;
}

// Counts each part's lines, sizes the arrays for the whole file, reads the parts on threads and
// plays their group, object and material lines.
bool ObjReader::ReadParts(std::vector<Part> &parts) {
    std::vector<PartCounts> counts(parts.size());
    RunParts(parts.size(), [&](size_t p) {
        PartCounts &n = counts[p];
        std::string joined;
        n.lines = ForEachLine(source_.bytes.data(), parts[p].begin, parts[p].end, source_.bytes.size(),
                              [&](size_t begin, size_t end, bool continued, size_t) {
                                  CountLine(LineText(begin, end, continued, joined), n);
                                  return true;
                              });
    });
    PartCounts total;
    for (size_t p = 0; p < parts.size(); ++p) {
        parts[p].before = total;
        parts[p].line = 1 + total.lines;
        total.points += counts[p].points;
        total.textures += counts[p].textures;
        total.normals += counts[p].normals;
        total.faces += counts[p].faces;
        total.corners += counts[p].corners;
        total.lines += counts[p].lines;
    }
    // The counts bound the arrays by the file's lines and words: no more than the file's size.
    mesh_.points.resize(total.points);
    source_.vtValues.resize(total.textures);
    source_.vtLines.resize(total.textures);
    source_.faceLines.resize(total.faces);
    source_.cornerStarts.assign(total.faces + 1, 0);
    source_.cornerPoints.resize(total.corners);
    source_.cornerVt.resize(total.corners);

    std::vector<Problem> problems(parts.size());
    std::vector<NameLine> names;
    std::vector<std::unique_ptr<ObjReader>> readers(parts.size());
    std::vector<char> read(parts.size(), 0);
    RunParts(parts.size(), [&](size_t p) {
        readers[p].reset(new ObjReader(*this, parts[p], problems[p]));
        read[p] = readers[p]->ReadLines(parts[p].begin, parts[p].end, parts[p].line);
    });
    for (size_t p = 0; p < parts.size(); ++p) {
        if (!read[p]) {
            problem_ = problems[p];
            return false;
        }
        ObjReader &part = *readers[p];
        forwardPoints_.insert(forwardPoints_.end(), part.forwardPoints_.begin(), part.forwardPoints_.end());
        forwardTextures_.insert(forwardTextures_.end(), part.forwardTextures_.begin(), part.forwardTextures_.end());
        forwardNormals_.insert(forwardNormals_.end(), part.forwardNormals_.begin(), part.forwardNormals_.end());
        for (NameLine &line : part.nameLines_) names.push_back(std::move(line));
        source_.backwardFaces.insert(source_.backwardFaces.end(), part.backwardFaces_.begin(),
                                     part.backwardFaces_.end());
    }
    points_ = total.points;
    textures_ = total.textures;
    normals_ = total.normals;
    corners_ = total.corners;
    PlayNames(names);
    polygons_ = uint32_t(total.faces);
    return true;
}

// The names of the parts' lines taken up between the faces as a read in one piece takes them.
void ObjReader::PlayNames(const std::vector<NameLine> &lines) {
    const uint32_t faces = uint32_t(source_.faceLines.size());
    size_t next = 0;
    for (uint32_t f = 0;; ++f) {
        polygons_ = f;
        while (next < lines.size() && lines[next].polygon == f) Names(lines[next++]);
        if (f == faces) break;
        OpenRuns(f);
        if (anyMaterial_) mesh_.polygonSurfaces.push_back(currentMaterial_);
    }
}

void ObjReader::Names(const NameLine &line) {
    if (line.kind == 'g') {
        CloseGroups();
        currentGroups_ = line.names;
    } else if (line.kind == 'o') {
        CloseObject();
        currentObject_ = line.names.empty() ? "" : line.names[0];
    } else {
        currentMaterial_ = line.names.empty() ? "" : line.names[0];
        // The faces before the first usemtl have no surface.
        if (!anyMaterial_) mesh_.polygonSurfaces.resize(polygons_);
        anyMaterial_ = true;
    }
}

bool ObjReader::ReadLine(size_t begin, size_t end, bool continued, size_t physical) {
    const std::string_view text = LineText(begin, end, continued, joined_);
    obj::Tokens(text, tokens_);
    const std::vector<Token> &tokens = tokens_;
    if (tokens.empty()) return true;
    auto word = [&](size_t i) { return text.substr(tokens[i].begin, tokens[i].end - tokens[i].begin); };
    const std::string_view keyword = word(0);
    if (keyword == "v") {
        std::array<double, 3> position{};
        if (tokens.size() < 4) return Fail(physical, "expected three coordinates after \"v\"");
        for (int a = 0; a < 3; ++a) {
            if (!obj::ParseNumber(word(1 + a), position[a]))
                return Fail(physical, "expected a number, found \"" + std::string(word(1 + a)) + "\"");
            if (!std::isfinite(position[a]))
                return Fail(physical, "point " + std::to_string(points_ + 1) +
                                          " has a non-finite coordinate; expected finite numbers");
        }
        if (points_ >= size_t(obj::kMaxIndex))
            return Fail(physical, "more than " + std::to_string(obj::kMaxIndex) + " points");
        if (part_)
            mesh_.points[points_] = position;
        else
            mesh_.points.push_back(position);
        ++points_;
    } else if (keyword == "vt") {
        UV value;
        if (tokens.size() < 2) return Fail(physical, "expected a texture coordinate after \"vt\"");
        if (!obj::ParseNumber(word(1), value.u) || (tokens.size() > 2 && !obj::ParseNumber(word(2), value.v)))
            return Fail(physical, "expected numbers for the texture coordinate");
        if (!std::isfinite(value.u) || !std::isfinite(value.v))
            return Fail(physical, "texture coordinate " + std::to_string(textures_ + 1) +
                                      " is not finite; expected finite numbers");
        if (textures_ >= size_t(obj::kMaxIndex))
            return Fail(physical, "more than " + std::to_string(obj::kMaxIndex) + " texture coordinates");
        if (part_) {
            source_.vtLines[textures_] = begin;
            source_.vtValues[textures_] = value;
        } else {
            source_.vtLines.push_back(begin);
            source_.vtValues.push_back(value);
        }
        ++textures_;
    } else if (keyword == "vn") {
        ++normals_;
    } else if (keyword == "f" || keyword == "fo") {
        if (part_)
            source_.faceLines[polygons_] = begin;
        else
            source_.faceLines.push_back(begin);
        return ReadFace(text, physical);
    } else if (keyword == "g" || keyword == "o" || keyword == "usemtl") {
        NameLine line{polygons_, keyword == "g" ? 'g' : keyword == "o" ? 'o' : 'm', {}};
        if (line.kind == 'g')
            for (size_t i = 1; i < tokens.size(); ++i) line.names.emplace_back(word(i));
        else if (tokens.size() > 1)
            line.names.emplace_back(text.substr(tokens[1].begin, tokens.back().end - tokens[1].begin));
        if (part_)
            nameLines_.push_back(std::move(line));
        else
            Names(line);
    }
    return true;
}

bool ObjReader::ResolveIndex(const char *what, std::string_view text, size_t count, size_t physical,
                             std::vector<ForwardIndex> &forward, int64_t &index) {
    int64_t raw = 0;
    const obj::IndexText parsed = obj::ParseIndex(text, raw);
    if (parsed == obj::IndexText::kOutOfRange)
        return Fail(physical, std::string(what) + " index " + std::string(text) + " is out of range: expected 1 to " +
                                  std::to_string(obj::kMaxIndex) + ", or -1 to -" + std::to_string(obj::kMaxIndex) +
                                  " counting back");
    if (parsed != obj::IndexText::kIndex || raw == 0)
        return Fail(physical, std::string("expected a ") + what + " index (a non-zero integer), found \"" +
                                  std::string(text) + "\"");
    if (raw < 0) {
        if (uint64_t(-raw) > count)
            return Fail(physical, std::string(what) + " index " + std::to_string(raw) +
                                      " reaches before the first of the " + std::to_string(count) +
                                      " defined above it");
        index = int64_t(count) + raw;
    } else {
        index = raw - 1;
        if (uint64_t(index) >= count) forward.push_back({physical, raw, index});
    }
    return true;
}

bool ObjReader::ReadFace(std::string_view text, size_t physical) {
    const std::vector<Token> &tokens = tokens_;
    if (tokens.size() < 2) return Fail(physical, "expected the corners of a face after \"f\"");
    if (polygons_ >= uint32_t(obj::kMaxIndex))
        return Fail(physical, "more than " + std::to_string(obj::kMaxIndex) + " faces");
    if (source_.cornerStarts.empty()) source_.cornerStarts.push_back(0);
    // Not reached: the parts were counted with the same words.
    if (part_ && corners_ + tokens.size() - 1 > source_.cornerPoints.size())
        return Fail(physical, "more corners than the file was counted to hold");
    bool backward = false; // a texture index counted back
    for (size_t i = 1; i < tokens.size(); ++i) {
        std::string_view token = text.substr(tokens[i].begin, tokens[i].end - tokens[i].begin);
        obj::CornerParts parts = obj::SplitCorner(token);
        if (parts.slashes > 2)
            return Fail(physical,
                        "expected a corner of the form v, v/t, v//n or v/t/n, found \"" + std::string(token) + "\"");
        int64_t point = 0, texture = -1, normal = 0;
        if (!ResolveIndex("point", parts.point, points_, physical, forwardPoints_, point)) return false;
        if (!parts.texture.empty() &&
            !ResolveIndex("texture coordinate", parts.texture, textures_, physical, forwardTextures_, texture))
            return false;
        if (!parts.normal.empty() && !ResolveIndex("normal", parts.normal, normals_, physical, forwardNormals_, normal))
            return false;
        backward = backward || (!parts.texture.empty() && parts.texture.front() == '-');
        // Both below kMaxIndex: a kept index fits 32 bits, and kNoVt is none of them.
        const uint32_t vt = texture < 0 ? ObjSource::kNoVt : uint32_t(texture);
        if (part_) {
            source_.cornerPoints[corners_] = uint32_t(point);
            source_.cornerVt[corners_] = vt;
        } else {
            source_.cornerPoints.push_back(uint32_t(point));
            source_.cornerVt.push_back(vt);
        }
        ++corners_;
    }
    if (part_)
        source_.cornerStarts[polygons_ + 1] = corners_;
    else
        source_.cornerStarts.push_back(corners_);
    if (backward) (part_ ? backwardFaces_ : source_.backwardFaces).push_back(polygons_);
    if (!part_) {
        OpenRuns(polygons_);
        if (anyMaterial_) mesh_.polygonSurfaces.push_back(currentMaterial_);
    }
    ++polygons_;
    return true;
}

// At the first face after a "g" or "o" line its names get their groups, in the order of the
// names (groups before the object), and runs that begin at this face.
void ObjReader::OpenRuns(uint32_t polygon) {
    auto groupOf = [&](const char *kind, const std::string &name) {
        auto [it, fresh] = groupIndex_.try_emplace({kind, name}, mesh_.groups.size());
        if (fresh) mesh_.groups.push_back({kind, name, {}});
        return it->second;
    };
    if (!groupsOpen_) {
        for (const std::string &group : currentGroups_) openGroups_.push_back(groupOf("group", group));
        groupsOpen_ = true;
        groupsFirst_ = polygon;
    }
    if (!openObject_ && !currentObject_.empty()) {
        openObject_ = groupOf("object", currentObject_);
        objectFirst_ = polygon;
    }
}

void ObjReader::CloseGroups() {
    for (size_t group : openGroups_) mesh_.groups[group].Add(groupsFirst_, polygons_);
    openGroups_.clear();
    groupsOpen_ = false;
}

void ObjReader::CloseObject() {
    if (openObject_) mesh_.groups[*openObject_].Add(objectFirst_, polygons_);
    openObject_.reset();
}

bool ObjReader::CheckForward() {
    struct Check {
        const char *what;
        const std::vector<ForwardIndex> *forward;
        size_t count;
        const char *counted;
    };
    const Check checks[] = {{"point", &forwardPoints_, mesh_.points.size(), "points"},
                            {"texture coordinate", &forwardTextures_, source_.vtValues.size(), "texture coordinates"},
                            {"normal", &forwardNormals_, normals_, "normals"}};
    for (const Check &check : checks)
        for (const ForwardIndex &index : *check.forward)
            if (index.index >= int64_t(check.count))
                return Fail(index.line, std::string(check.what) + " index " + std::to_string(index.raw) +
                                            " is past the " + std::to_string(check.count) + " " + check.counted +
                                            " of the file");
    return true;
}

// A point's shared value is the one most of its corners use, the first used on a tie; a
// point used twice in a face counts once there, and must show one value. Most points show one
// or two values (their own and an island's): those two and their counts are kept per point,
// the full tally of the rest only for the few points that show more.
struct Uses {
    UV value[2];
    uint32_t count[2] = {0, 0};
};

bool ObjReader::SharedValues(hostsim::UVMap &map) {
    const size_t points = mesh_.points.size();
    std::vector<Uses> uses(points);
    std::unordered_map<uint32_t, std::vector<std::pair<UV, size_t>>> more; // the third value on
    std::unordered_map<uint32_t, UV> faceValues;                           // a large face's points, for the check
    const std::vector<uint32_t> &cornerPoints = source_.cornerPoints, &cornerVt = source_.cornerVt;
    for (size_t f = 0; f < polygons_; ++f) {
        const size_t first = source_.cornerStarts[f], end = source_.cornerStarts[f + 1];
        const bool large = end - first > kLinearCornerSearch;
        if (large) faceValues.clear();
        for (size_t c = first; c < end; ++c) {
            if (cornerVt[c] == ObjSource::kNoVt) continue;
            const uint32_t point = cornerPoints[c];
            const UV value = source_.vtValues[cornerVt[c]];
            const UV *before = nullptr;
            if (large) {
                auto [it, fresh] = faceValues.try_emplace(point, value);
                if (!fresh) before = &it->second;
            } else {
                for (size_t e = first; e < c && !before; ++e)
                    if (cornerPoints[e] == point && cornerVt[e] != ObjSource::kNoVt)
                        before = &source_.vtValues[cornerVt[e]];
            }
            if (before) {
                if (!(*before == value))
                    return Fail(PhysicalLine(source_.faceLines[f]),
                                "point " + std::to_string(point + 1) +
                                    " is used twice in this face with different texture "
                                    "coordinates; expected one value per point in a polygon");
                continue;
            }
            Uses &u = uses[point];
            int slot = 0;
            while (slot < 2 && u.count[slot] > 0 && !(u.value[slot] == value)) ++slot;
            if (slot < 2) {
                if (u.count[slot] == 0) u.value[slot] = value;
                ++u.count[slot];
                continue;
            }
            auto &tally = more[point];
            auto use = std::find_if(tally.begin(), tally.end(),
                                    [&](const auto &entry) { return entry.first == value; });
            if (use == tally.end())
                tally.push_back({value, 1});
            else
                ++use->second;
        }
    }
    for (uint32_t p = 0; p < points; ++p) {
        const Uses &u = uses[p];
        if (u.count[0] == 0) continue;
        UV best = u.value[0];
        size_t most = u.count[0];
        if (u.count[1] > most) {
            best = u.value[1];
            most = u.count[1];
        }
        if (u.count[1] > 0)
            if (auto tally = more.find(p); tally != more.end())
                for (const auto &[value, count] : tally->second)
                    if (count > most) {
                        best = value;
                        most = count;
                    }
        map.points.Set(p, best);
    }
    return true;
}

// The values of their own that the face's corners without a vt show, for the write back.
void ObjReader::KeepBareValues(size_t f, const hostsim::UVMap &map) {
    for (size_t c = source_.cornerStarts[f]; c < source_.cornerStarts[f + 1]; ++c) {
        if (source_.cornerVt[c] != ObjSource::kNoVt) continue;
        const hostsim::CornerValues::Key corner{uint32_t(f), source_.cornerPoints[c]};
        if (map.corners.count(corner)) source_.map.corners[corner] = map.corners.at(corner);
    }
}

bool ObjReader::Finish() {
    CloseGroups();
    CloseObject();
    if (!CheckForward()) return false;
    if (source_.cornerStarts.empty()) source_.cornerStarts.push_back(0);

    source_.hasMap = !source_.vtValues.empty();
    hostsim::UVMap map;
    map.name = kObjMapName;
    if (!SharedValues(map)) return false;
    mesh_.polygons.reserve(polygons_, source_.cornerPoints.size());
    for (size_t f = 0; f < polygons_; ++f) {
        const size_t first = source_.cornerStarts[f], end = source_.cornerStarts[f + 1];
        mesh_.polygons.push_back(std::span(source_.cornerPoints).subspan(first, end - first));
        bool bare = false; // a corner without a vt
        for (size_t c = first; c < end; ++c) {
            const uint32_t texture = source_.cornerVt[c], point = source_.cornerPoints[c];
            bare = bare || texture == ObjSource::kNoVt;
            if (texture != ObjSource::kNoVt && !(source_.vtValues[texture] == *map.points.Find(point)))
                map.corners.insert_or_assign({uint32_t(f), point}, source_.vtValues[texture]);
        }
        if (bare && source_.hasMap) KeepBareValues(f, map);
    }
    if (source_.hasMap) {
        source_.map.points = map.points;
        mesh_.maps.push_back(std::move(map));
        mesh_.currentMap = kObjMapName;
    }
    source_.geometry = PrintGeometry(mesh_);
    std::vector<uint32_t>().swap(source_.cornerPoints);
    return true;
}

} // namespace

bool ReadObj(const std::string &name, std::vector<uint8_t> bytes, hostsim::Mesh &mesh, ObjSource &source,
             Problem &problem) {
    mesh = hostsim::Mesh{};
    source = ObjSource{};
    source.bytes = std::move(bytes);
    return ObjReader(name, mesh, source, problem).Read();
}

} // namespace meshio
