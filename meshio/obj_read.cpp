// Reading OBJ as lines. Only v, vt, vn, f (and its old spelling fo), g, o and usemtl are read;
// every line is kept as it was for writing back. A line ends in LF, CRLF or a lone CR. Positive
// indices may name elements defined later in the file (they are checked once the file is read);
// negative ones count back from the line they are on. Groups and objects take their polygons as
// runs: the names of a "g" line are taken up once, at its first face, and each gets one run that
// ends at the next "g" line, so that a face costs the same however many groups it is in.
#include "meshio/obj.h"

#include "meshio/obj_text.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace meshio {
namespace {

using hostsim::UV;
using obj::Token;

struct PendingIndex {
    size_t line = 0;   // 1-based physical line, for problems
    int64_t raw = 0;   // as written
    int64_t index = 0; // from 0, resolved
};

class ObjReader {
public:
    ObjReader(const std::string &name, hostsim::Mesh &mesh, ObjSource &source, Problem &problem)
        : name_(name), mesh_(mesh), source_(source), problem_(problem) {}

    bool Read(const std::vector<uint8_t> &bytes);

private:
    bool Fail(size_t line, const std::string &message) {
        problem_ = {name_, LinePlace(line), message};
        return false;
    }
    bool SplitLines(const std::vector<uint8_t> &bytes);
    bool ReadLine(size_t index, size_t physical);
    bool ReadFace(const std::string &text, const std::vector<Token> &tokens, size_t physical);
    bool ResolveIndex(const char *what, std::string_view text, size_t count, size_t physical,
                      std::vector<PendingIndex> &pending, int64_t &slot);
    void OpenRuns(uint32_t polygon);
    void CloseGroups();
    void CloseObject();
    bool Finish();

    const std::string &name_;
    hostsim::Mesh &mesh_;
    ObjSource &source_;
    Problem &problem_;
    std::vector<size_t> physicalLine_; // of each kept line's first physical line
    size_t normals_ = 0;
    std::vector<PendingIndex> pendingPoints_, pendingTextures_, pendingNormals_;
    std::vector<std::vector<size_t>> facePendingPoint_;    // index into pendingPoints_ per corner
    std::vector<std::vector<int64_t>> facePendingTexture_; // into pendingTextures_, -1 none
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

bool ObjReader::SplitLines(const std::vector<uint8_t> &bytes) {
    if (bytes.size() >= 2 && ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0xFF && bytes[1] == 0xFE)))
        return Fail(1, std::string("UTF-16 text (byte order mark ") + (bytes[0] == 0xFE ? "FE FF" : "FF FE") +
                           "); expected ASCII or UTF-8 text");
    size_t physical = 1;
    ObjLine line;
    physicalLine_.push_back(1);
    for (size_t i = 0; i < bytes.size(); ++i) {
        char c = char(bytes[i]);
        if (c == '\0') return Fail(physical, "a NUL byte: UTF-16 or binary data; expected ASCII or UTF-8 text");
        if (c != '\n' && c != '\r') {
            line.text += c;
            continue;
        }
        const bool crlf = c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        const char *ending = crlf ? "\r\n" : c == '\r' ? "\r" : "\n";
        if (crlf) ++i;
        ++physical;
        if (!line.text.empty() && line.text.back() == '\\' && i + 1 < bytes.size()) {
            line.text += ending; // continued on the next line
            continue;
        }
        line.ending = ending;
        source_.lines.push_back(std::move(line));
        line = ObjLine{};
        physicalLine_.push_back(physical);
    }
    if (!line.text.empty())
        source_.lines.push_back(std::move(line));
    else
        physicalLine_.pop_back();
    return true;
}

bool ObjReader::Read(const std::vector<uint8_t> &bytes) {
    if (!SplitLines(bytes)) return false;
    for (size_t i = 0; i < source_.lines.size(); ++i)
        if (!ReadLine(i, physicalLine_[i])) return false;
    return Finish();
}

bool ObjReader::ReadLine(size_t index, size_t physical) {
    std::string text = obj::Joined(source_.lines[index].text);
    if (index == 0 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.replace(0, 3, "   "); // UTF-8 BOM
    const std::vector<Token> tokens = obj::Tokens(text);
    if (tokens.empty()) return true;
    auto word = [&](size_t i) {
        return std::string_view(text).substr(tokens[i].begin, tokens[i].end - tokens[i].begin);
    };
    const std::string_view keyword = word(0);
    if (keyword == "v") {
        std::array<double, 3> position{};
        if (tokens.size() < 4) return Fail(physical, "expected three coordinates after \"v\"");
        for (int a = 0; a < 3; ++a) {
            if (!obj::ParseNumber(word(1 + a), position[a]))
                return Fail(physical, "expected a number, found \"" + std::string(word(1 + a)) + "\"");
            if (!std::isfinite(position[a]))
                return Fail(physical, "point " + std::to_string(mesh_.points.size() + 1) +
                                          " has a non-finite coordinate; expected finite numbers");
        }
        if (mesh_.points.size() >= size_t(obj::kMaxIndex))
            return Fail(physical, "more than " + std::to_string(obj::kMaxIndex) + " points");
        mesh_.points.push_back(position);
    } else if (keyword == "vt") {
        UV value;
        if (tokens.size() < 2) return Fail(physical, "expected a texture coordinate after \"vt\"");
        if (!obj::ParseNumber(word(1), value.u) || (tokens.size() > 2 && !obj::ParseNumber(word(2), value.v)))
            return Fail(physical, "expected numbers for the texture coordinate");
        if (!std::isfinite(value.u) || !std::isfinite(value.v))
            return Fail(physical, "texture coordinate " + std::to_string(source_.vtValues.size() + 1) +
                                      " is not finite; expected finite numbers");
        source_.vtLines.push_back(index);
        source_.vtValues.push_back(value);
    } else if (keyword == "vn") {
        ++normals_;
    } else if (keyword == "f" || keyword == "fo") {
        source_.faceLines.push_back(index);
        return ReadFace(text, tokens, physical);
    } else if (keyword == "g") {
        CloseGroups();
        currentGroups_.clear();
        for (size_t i = 1; i < tokens.size(); ++i) currentGroups_.emplace_back(word(i));
    } else if (keyword == "o") {
        CloseObject();
        currentObject_ = tokens.size() > 1
                             ? std::string(text.substr(tokens[1].begin, tokens.back().end - tokens[1].begin))
                             : "";
    } else if (keyword == "usemtl") {
        currentMaterial_ = tokens.size() > 1
                               ? std::string(text.substr(tokens[1].begin, tokens.back().end - tokens[1].begin))
                               : "";
        anyMaterial_ = true;
    }
    return true;
}

bool ObjReader::ResolveIndex(const char *what, std::string_view text, size_t count, size_t physical,
                             std::vector<PendingIndex> &pending, int64_t &slot) {
    PendingIndex index;
    index.line = physical;
    const obj::IndexText parsed = obj::ParseIndex(text, index.raw);
    if (parsed == obj::IndexText::kOutOfRange)
        return Fail(physical, std::string(what) + " index " + std::string(text) + " is out of range: expected 1 to " +
                                  std::to_string(obj::kMaxIndex) + ", or -1 to -" + std::to_string(obj::kMaxIndex) +
                                  " counting back");
    if (parsed != obj::IndexText::kIndex || index.raw == 0)
        return Fail(physical, std::string("expected a ") + what + " index (a non-zero integer), found \"" +
                                  std::string(text) + "\"");
    if (index.raw < 0) {
        if (uint64_t(-index.raw) > count)
            return Fail(physical, std::string(what) + " index " + std::to_string(index.raw) +
                                      " reaches before the first of the " + std::to_string(count) +
                                      " defined above it");
        index.index = int64_t(count) + index.raw;
    } else {
        index.index = index.raw - 1; // checked once every line is read
    }
    slot = int64_t(pending.size());
    pending.push_back(index);
    return true;
}

bool ObjReader::ReadFace(const std::string &text, const std::vector<Token> &tokens, size_t physical) {
    if (tokens.size() < 2) return Fail(physical, "expected the corners of a face after \"f\"");
    if (mesh_.polygons.size() >= size_t(obj::kMaxIndex))
        return Fail(physical, "more than " + std::to_string(obj::kMaxIndex) + " faces");
    const uint32_t polygon = uint32_t(mesh_.polygons.size());
    std::vector<size_t> points;
    std::vector<int64_t> textures;
    for (size_t i = 1; i < tokens.size(); ++i) {
        std::string_view token = std::string_view(text).substr(tokens[i].begin, tokens[i].end - tokens[i].begin);
        obj::CornerParts parts = obj::SplitCorner(token);
        if (parts.slashes > 2)
            return Fail(physical,
                        "expected a corner of the form v, v/t, v//n or v/t/n, found \"" + std::string(token) + "\"");
        int64_t slot = -1;
        if (!ResolveIndex("point", parts.point, mesh_.points.size(), physical, pendingPoints_, slot)) return false;
        points.push_back(size_t(slot));
        slot = -1;
        if (!parts.texture.empty() && !ResolveIndex("texture coordinate", parts.texture, source_.vtValues.size(),
                                                    physical, pendingTextures_, slot))
            return false;
        textures.push_back(slot);
        if (!parts.normal.empty() && !ResolveIndex("normal", parts.normal, normals_, physical, pendingNormals_, slot))
            return false;
    }
    facePendingPoint_.push_back(std::move(points));
    facePendingTexture_.push_back(std::move(textures));
    OpenRuns(polygon);
    mesh_.polygons.emplace_back();
    mesh_.polygonSurfaces.push_back(currentMaterial_);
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
    const uint32_t end = uint32_t(mesh_.polygons.size());
    for (size_t group : openGroups_) mesh_.groups[group].Add(groupsFirst_, end);
    openGroups_.clear();
    groupsOpen_ = false;
}

void ObjReader::CloseObject() {
    if (openObject_) mesh_.groups[*openObject_].Add(objectFirst_, uint32_t(mesh_.polygons.size()));
    openObject_.reset();
}

bool ObjReader::Finish() {
    CloseGroups();
    CloseObject();
    struct Check {
        const char *what;
        const std::vector<PendingIndex> *pending;
        size_t count;
        const char *counted;
    };
    const Check checks[] = {{"point", &pendingPoints_, mesh_.points.size(), "points"},
                            {"texture coordinate", &pendingTextures_, source_.vtValues.size(), "texture coordinates"},
                            {"normal", &pendingNormals_, normals_, "normals"}};
    for (const Check &check : checks)
        for (const PendingIndex &index : *check.pending)
            if (index.index >= int64_t(check.count))
                return Fail(index.line, std::string(check.what) + " index " + std::to_string(index.raw) +
                                            " is past the " + std::to_string(check.count) + " " + check.counted +
                                            " of the file");

    source_.hasMap = !source_.vtValues.empty();
    hostsim::UVMap map;
    map.name = kObjMapName;
    // Per point: how many corners use each value, in order of first use.
    std::vector<std::vector<std::pair<UV, size_t>>> uses(mesh_.points.size());
    for (size_t f = 0; f < facePendingPoint_.size(); ++f) {
        std::vector<uint32_t> &polygon = mesh_.polygons[f];
        std::vector<int64_t> textures;
        std::map<uint32_t, UV> cornerValue;
        for (size_t c = 0; c < facePendingPoint_[f].size(); ++c) {
            const uint32_t point = uint32_t(pendingPoints_[facePendingPoint_[f][c]].index);
            const int64_t slot = facePendingTexture_[f][c];
            const int64_t texture = slot < 0 ? -1 : pendingTextures_[size_t(slot)].index;
            polygon.push_back(point);
            textures.push_back(texture);
            if (texture < 0) continue;
            const UV value = source_.vtValues[size_t(texture)];
            auto [it, fresh] = cornerValue.try_emplace(point, value);
            if (!fresh) {
                if (!(it->second == value))
                    return Fail(physicalLine_[source_.faceLines[f]],
                                "point " + std::to_string(point + 1) +
                                    " is used twice in this face with different texture "
                                    "coordinates; expected one value per point in a polygon");
                continue;
            }
            auto &counts = uses[point];
            auto use = std::find_if(counts.begin(), counts.end(),
                                    [&](const auto &entry) { return entry.first == value; });
            if (use == counts.end())
                counts.push_back({value, 1});
            else
                ++use->second;
        }
        source_.faceVt.push_back(std::move(textures));
    }
    for (size_t p = 0; p < uses.size(); ++p) {
        const std::pair<UV, size_t> *best = nullptr;
        for (const auto &entry : uses[p])
            if (!best || entry.second > best->second) best = &entry;
        if (best) map.points.Set(uint32_t(p), best->first);
    }
    for (size_t f = 0; f < mesh_.polygons.size(); ++f)
        for (size_t c = 0; c < mesh_.polygons[f].size(); ++c) {
            const int64_t texture = source_.faceVt[f][c];
            const uint32_t point = mesh_.polygons[f][c];
            if (texture >= 0 && !(source_.vtValues[size_t(texture)] == *map.points.Find(point)))
                map.corners[{uint32_t(f), point}] = source_.vtValues[size_t(texture)];
        }
    if (source_.hasMap) {
        source_.map = map;
        mesh_.maps.push_back(std::move(map));
        mesh_.currentMap = kObjMapName;
    }
    if (!anyMaterial_) mesh_.polygonSurfaces.clear();
    source_.points = mesh_.points;
    source_.polygons = mesh_.polygons;
    return true;
}

} // namespace

bool ReadObj(const std::string &name, const std::vector<uint8_t> &bytes, hostsim::Mesh &mesh, ObjSource &source,
             Problem &problem) {
    mesh = hostsim::Mesh{};
    source = ObjSource{};
    return ObjReader(name, mesh, source, problem).Read(bytes);
}

} // namespace meshio
