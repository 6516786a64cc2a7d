/*
 * Carries a FileRecord to the JSON entry of the result document and back, and ranks and words the
 * exit statuses that the entry and the end table show. ToJson and FromJson are mirror images built
 * from small pairs of helpers (MessageJson with MessageOf, MapRunJson with MapRunOf), so a key
 * added on one side needs its reader on the other. Texts go into the JSON as raw bytes. FromJson
 * does not undo the printable form itself, so JSON parsed from a printed document has to pass
 * through BytesOfPrintable first. Nothing here keeps state between calls.
 */
#include "batch_result.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace orbhost {
namespace {

using hostsim::Json;

// Ranks a status for WorstStatus, since the numbers themselves are not in order of severity: 4
// outranks 2, and 2 outranks 3. The stopped range is tested before the switch, where 130 would
// otherwise land in the default and rank just above a kept edit.
int Severity(int status) {
    if (IsStoppedStatus(status)) return 6;
    switch (status) {
    case 1:
        return 5;
    case 4:
        return 4;
    case 2:
        return 3;
    case 3:
        return 2;
    case 0:
        return 0;
    default:
        return 1; // an unknown status is still worse than a kept edit
    }
}

// Paths and texts may hold any bytes: the document is printed with hostsim::Pretty, which
// prints them in their printable form.
Json Text(const std::string &text) { return text; }
// No text becomes JSON null rather than a missing key, and TextOrNone turns that null back into
// none. An empty text stays an empty string, distinct from none.
Json OptionalText(const std::optional<std::string> &text) { return text ? Text(*text) : Json(); }

// Lenient where `at` would throw: a missing key, a null and a value of another type all read as
// none.
std::optional<std::string> TextOrNone(const Json &json, const char *key) {
    if (!json.contains(key) || !json[key].is_string()) return std::nullopt;
    return json[key].get<std::string>();
}

// Walks arrays and object values in place. Taking the string by reference selects the std::string
// overload of BytesOfPrintable; handing over `value` itself would select the Json overload, which
// calls back here without end.
void DecodeTexts(Json &value) {
    if (value.is_string())
        value = BytesOfPrintable(value.get_ref<const std::string &>());
    else if (value.is_structured())
        for (Json &item : value) DecodeTexts(item);
}

// The reason is written by its name, not its enum number, so reordering the enum does not change
// the document.
Json PairingJson(const PairingReport &p) {
    Json leftOut = Json::array();
    for (const LeftOut &l : p.leftOut) leftOut.push_back({{"index", l.index}, {"reason", ReasonName(l.reason)}});
    return {{"elements", p.elements}, {"axis", p.axis}, {"source", p.source}, {"pairs", p.pairs}, {"leftOut", leftOut}};
}

PairingReport PairingOf(const Json &json) {
    PairingReport p;
    p.elements = json.at("elements").get<std::string>();
    p.axis = json.at("axis").get<std::string>();
    p.source = json.at("source").get<std::string>();
    p.pairs = json.at("pairs").get<size_t>();
    for (const Json &l : json.at("leftOut")) {
        LeftOut left{l.at("index").get<uint32_t>(), LeftOutReason::NoTwin};
        // Finds the reason by comparing names, as ReasonName goes only one way. A name that
        // matches none of these leaves the NoTwin set above, so a new reason has to join this list
        // to survive the round trip.
        for (LeftOutReason r :
             {LeftOutReason::NoTwin, LeftOutReason::SelfMirror, LeftOutReason::Straddles, LeftOutReason::ClaimedTwice})
            if (l.at("reason") == ReasonName(r)) left.reason = r;
        p.leftOut.push_back(left);
    }
    return p;
}

// A float as the double of its shortest text (0.1, not 0.10000000149011612), which reads back
// as the same float.
Json ShortestNumber(float value) { return std::strtod(NumberText(value).c_str(), nullptr); }

Json CentreJson(const CentrePointReport &c) {
    return {{"point", c.point},
            {"found", c.found},
            {"uv", c.uv ? Json::array({ShortestNumber(c.uv->u), ShortestNumber(c.uv->v)}) : Json()}};
}

CentrePointReport CentreOf(const Json &json) {
    CentrePointReport c;
    c.point = json.at("point").get<uint32_t>();
    c.found = json.at("found").get<bool>();
    // A null `uv` leaves the point without a position. Otherwise the doubles are narrowed back to
    // the floats that ShortestNumber wrote.
    if (json.at("uv").is_array()) c.uv = hostsim::UV{json["uv"][0].get<float>(), json["uv"][1].get<float>()};
    return c;
}

Json MessageJson(const FileMessage &m) {
    return {{"kind", m.kind}, {"first", OptionalText(m.first)}, {"second", OptionalText(m.second)}, {"code", m.code}};
}

FileMessage MessageOf(const Json &m) {
    return {m.at("kind").get<std::string>(), TextOrNone(m, "first"), TextOrNone(m, "second"),
            m.at("code").get<std::string>()};
}

Json MapRunJson(const MapRun &m) {
    Json messages = Json::array();
    for (const FileMessage &message : m.messages) messages.push_back(MessageJson(message));
    Json entry = {{"map", Text(m.map)}, {"kept", m.kept}, {"messages", messages}};
    // The key is present only when there is a centre point, and MapRunOf tests for it with
    // `contains`.
    if (m.centre) entry["centrePoint"] = CentreJson(*m.centre);
    return entry;
}

MapRun MapRunOf(const Json &json) {
    MapRun m;
    m.map = json.at("map").get<std::string>();
    m.kept = json.at("kept").get<bool>();
    for (const Json &message : json.at("messages")) m.messages.push_back(MessageOf(message));
    if (json.contains("centrePoint")) m.centre = CentreOf(json["centrePoint"]);
    return m;
}

} // namespace

// Words are put after the maps only when at least one kept no edit, and then after every map: `;
// run on 2 maps ("Texture" kept, "Detail" ended without a change)`. When all kept theirs, the bare
// names are enough.
std::string MapsClause(const std::vector<MapRun> &maps) {
    const bool all = std::all_of(maps.begin(), maps.end(), [](const MapRun &m) { return m.kept; });
    std::string clause = "; run on " + std::to_string(maps.size()) + (maps.size() == 1 ? " map (" : " maps (");
    for (size_t i = 0; i < maps.size(); ++i)
        clause += (i ? ", \"" : "\"") + maps[i].map + "\"" +
                  (all            ? ""
                   : maps[i].kept ? " kept"
                                  : " ended without a change");
    return clause + ")";
}

int StoppedStatus(int signal) { return kBatchStoppedBase + signal; }

// The base itself is not a stopped status, as no signal has number 0. Signal 2 gives 130, and the
// range ends at 192 for signal 64.
bool IsStoppedStatus(int status) { return status > kBatchStoppedBase && status <= kBatchStoppedBase + 64; }

std::string StatusWord(int status) {
    if (IsStoppedStatus(status)) return "stopped";
    switch (status) {
    case 0:
        return "kept";
    case 1:
        return "fault";
    case 2:
        return "bad input";
    case 3:
        return "no change";
    case 4:
        return "not run";
    default:
        return "status " + std::to_string(status);
    }
}

// The strict comparison keeps the first of equally severe statuses, so {130, 143} gives 130. {3,
// 2, 4} climbs through 3 and 2 to 4. Starting from 0 makes an empty list count as kept.
int WorstStatus(const std::vector<int> &statuses) {
    int worst = 0;
    for (int s : statuses)
        if (Severity(s) > Severity(worst)) worst = s;
    return worst;
}

// Anything but kept and no change is an error, a status without a word of its own included.
bool IsErrorStatus(int status) { return status != 0 && status != 3; }

std::string ErrorLine(const FileRecord &r) {
    const std::string error = r.error.value_or("failed");
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // An error that already begins with the file's name is not given it twice.
    return error.rfind(r.input + ": ", 0) == 0 ? error : r.input + ": " + error;
}

int TotalChanged(const FileRecord &record) {
    int total = 0;
    for (const MapChanges &c : record.changes) total += c.shared + c.perPolygon;
    return total;
}

// Gives one entry per field, so positions hold even when a field is no number: "1.5, nan,x" gives
// 1.5, none, none. An empty text is one empty field and gives a single none.
std::vector<std::optional<double>> NumbersOf(const std::string &text) {
    std::vector<std::optional<double>> numbers;
    size_t begin = 0;
    for (;;) {
        const size_t comma = text.find(',', begin);
        std::string field = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        const size_t first = field.find_first_not_of(" \t\r\n"), last = field.find_last_not_of(" \t\r\n");
        // from_chars does not skip leading blanks and the check below wants the whole field used,
        // so blanks are cut from both ends first.
        field = first == std::string::npos ? "" : field.substr(first, last - first + 1);
        double value = 0;
        auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
        // from_chars stops quietly at the first character it cannot use, so the end check is what
        // turns down "12abc". It also accepts "nan" and "inf", which isfinite rules out; JSON has
        // no way to write them.
        const bool number = !field.empty() && error == std::errc() && end == field.data() + field.size() &&
                            std::isfinite(value);
        numbers.push_back(number ? std::optional<double>(value) : std::nullopt);
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    return numbers;
}

std::string PictureKind(const std::string &path) {
    std::string tail = path.size() >= 4 ? path.substr(path.size() - 4) : "";
    // The cast matters: tolower is undefined for a negative char, which a non-ASCII byte in a path
    // can be.
    for (char &ch : tail) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return tail == ".png" ? "png" : "svg";
}

static Json ChangesJson(const std::vector<MapChanges> &changes) {
    Json changed = Json::array();
    for (const MapChanges &c : changes)
        changed.push_back({{"map", Text(c.map)}, {"shared", c.shared}, {"perPolygon", c.perPolygon}});
    return changed;
}

static std::vector<MapChanges> ChangesOf(const Json &json) {
    std::vector<MapChanges> changes;
    for (const Json &c : json)
        changes.push_back({c.at("map").get<std::string>(), c.at("shared").get<int>(), c.at("perPolygon").get<int>()});
    return changes;
}

Json ToJson(const FileRecord &r) {
    Json messages = Json::array();
    for (const FileMessage &m : r.messages) messages.push_back(MessageJson(m));
    Json results = Json::array();
    for (const FileResult &v : r.results) {
        Json values = Json::array();
        // A field that is no number is written as null, not dropped, so the values keep their
        // places and FromJson can restore the none.
        for (const std::optional<double> &n : v.values) values.push_back(n ? Json(*n) : Json());
        results.push_back({{"kind", v.kind}, {"text", Text(v.text)}, {"values", values}});
    }
    Json hits = Json::array();
    for (const ToolHit &h : r.hits)
        hits.push_back({{"click", h.click},
                        {"at", {h.at[0], h.at[1]}},
                        {"handle", h.handle},
                        {"uv", {h.uv[0], h.uv[1]}},
                        {"refs", {{"shared", h.shared}, {"perPolygon", h.perPolygon}}}});
    const Json changed = ChangesJson(r.changes);
    Json written = Json::array();
    // An empty state writes no key, so an entry without "state" means that the run's new bytes
    // went there. FromJson reads the missing key back as an empty state.
    auto add = [&written](const char *kind, const std::string &path, const std::string &state) {
        Json entry = {{"kind", kind}, {"path", Text(path)}};
        if (!state.empty()) entry["state"] = state;
        written.push_back(entry);
    };
    for (const auto &[path, state] : r.buffers) add("buffer", path, state);
    if (r.mesh) add("mesh", *r.mesh, r.meshState);
    // The kind comes from the file's name, "png" or "svg"; on the way back, whatever is neither
    // buffer nor mesh is taken as the picture.
    if (r.svg) add(PictureKind(*r.svg).c_str(), *r.svg, r.svgState);
    Json notes = Json::array();
    for (const std::string &n : r.notes) notes.push_back(Text(n));
    // These keys are in every entry, null or empty when there is nothing to tell, and FromJson
    // demands most of them through `at`. "statusWord" is derived from the status for readers and
    // is not read back.
    Json entry = {{"input", Text(r.input)},
                  {"status", r.status},
                  {"statusWord", StatusWord(r.status)},
                  {"map", OptionalText(r.map)},
                  {"code", OptionalText(r.code)},
                  {"error", OptionalText(r.error)},
                  {"messages", messages},
                  {"results", results},
                  {"hits", hits},
                  {"notes", notes},
                  {"changed", changed},
                  {"written", written}};
    // Only in runs that find their selection in the model.
    if (r.pairing) entry["pairs"] = PairingJson(*r.pairing);
    if (r.centre) entry["centrePoint"] = CentreJson(*r.centre);
    if (r.offGrid)
        entry["offGrid"] = {
            {"map", Text(r.offGrid->map)}, {"corners", r.offGrid->corners}, {"offGrid", r.offGrid->offGrid}};
    // Left out when empty; the reader then leaves its list empty, so the record comes back the
    // same. The same holds for "maps" below.
    if (!r.steps.empty()) {
        entry["steps"] = Json::array();
        for (const StepRun &step : r.steps)
            entry["steps"].push_back({{"step", step.step},
                                      {"server", step.server},
                                      {"status", step.status},
                                      {"statusWord", StatusWord(step.status)},
                                      {"changed", ChangesJson(step.changes)}});
    }
    if (!r.maps.empty()) {
        entry["maps"] = Json::array();
        for (const MapRun &m : r.maps) entry["maps"].push_back(MapRunJson(m));
    }
    return entry;
}

// All or nothing: a missing key or a wrong type throws inside the try, and the half-filled record
// is dropped for none.
std::optional<FileRecord> FromJson(const Json &json) {
    auto pair = [](const Json &at, double out[2]) {
        // The size is checked by hand because indexing a const array beyond its end does not
        // throw. The invalid_argument has its own catch below, as it is not a Json::exception.
        if (!at.is_array() || at.size() != 2) throw std::invalid_argument("pair");
        out[0] = at[0].get<double>();
        out[1] = at[1].get<double>();
    };
    try {
        FileRecord r;
        r.input = json.at("input").get<std::string>();
        r.status = json.at("status").get<int>();
        r.map = TextOrNone(json, "map");
        r.code = TextOrNone(json, "code");
        r.error = TextOrNone(json, "error");
        for (const Json &m : json.at("messages")) r.messages.push_back(MessageOf(m));
        for (const Json &v : json.at("results")) {
            FileResult result{v.at("kind").get<std::string>(), v.at("text").get<std::string>(), {}};
            for (const Json &n : v.at("values"))
                result.values.push_back(n.is_null() ? std::nullopt : std::optional<double>(n.get<double>()));
            r.results.push_back(std::move(result));
        }
        for (const Json &h : json.at("hits")) {
            ToolHit hit;
            hit.click = h.at("click").get<std::string>();
            pair(h.at("at"), hit.at);
            hit.handle = h.at("handle").get<int>();
            pair(h.at("uv"), hit.uv);
            hit.shared = h.at("refs").at("shared").get<int>();
            hit.perPolygon = h.at("refs").at("perPolygon").get<int>();
            r.hits.push_back(hit);
        }
        r.notes = json.at("notes").get<std::vector<std::string>>();
        r.changes = ChangesOf(json.at("changed"));
        for (const Json &w : json.at("written")) {
            // Buffers can be many and go into a list in document order, while mesh and picture
            // have one place each, where a later entry would replace an earlier one.
            if (w.at("kind") == "buffer") {
                r.buffers.emplace_back(w.at("path").get<std::string>(), w.value("state", std::string()));
                continue;
            }
            const bool mesh = w.at("kind") == "mesh";
            (mesh ? r.mesh : r.svg) = w.at("path").get<std::string>();
            if (w.contains("state")) (mesh ? r.meshState : r.svgState) = w.at("state").get<std::string>();
        }
        if (json.contains("pairs")) r.pairing = PairingOf(json["pairs"]);
        if (json.contains("centrePoint")) r.centre = CentreOf(json["centrePoint"]);
        if (json.contains("offGrid"))
            r.offGrid = OffGridReport{json["offGrid"].at("corners").get<size_t>(),
                                      json["offGrid"].at("offGrid").get<size_t>(),
                                      json["offGrid"].at("map").get<std::string>()};
        if (json.contains("steps"))
            for (const Json &step : json["steps"])
                r.steps.push_back({step.at("step").get<size_t>(), step.at("server").get<std::string>(),
                                   step.at("status").get<int>(), ChangesOf(step.at("changed"))});
        if (json.contains("maps"))
            for (const Json &m : json["maps"]) r.maps.push_back(MapRunOf(m));
        return r;
    } catch (const Json::exception &) {
        return std::nullopt;
    } catch (const std::invalid_argument &) {
        return std::nullopt;
    }
}

// A mark is three bytes in UTF-8, so an escape takes five: the mark and then "E9" become the
// single byte 14 * 16 + 9 = 233. A mark without two upper-case hex digits after it is copied as it
// stands.
std::string BytesOfPrintable(const std::string &printed) {
    constexpr std::string_view kMark = "\xEF\xBF\xBD"; // U+FFFD
    auto digit = [](char ch) {
        return ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
    };
    if (printed.find(kMark) == std::string::npos) return printed;
    std::string bytes;
    bytes.reserve(printed.size());
    for (size_t i = 0; i < printed.size();) {
        // The length test comes before the digits are read, so a mark at the very end of the text
        // is not read past.
        if (printed.compare(i, kMark.size(), kMark) == 0 && i + 5 <= printed.size() && digit(printed[i + 3]) >= 0 &&
            digit(printed[i + 4]) >= 0) {
            bytes += char(digit(printed[i + 3]) * 16 + digit(printed[i + 4]));
            // Steps over the whole escape, so a decoded byte is never looked at again as part of
            // another mark.
            i += 5;
        } else {
            bytes += printed[i++];
        }
    }
    return bytes;
}

// Works on a copy, so the caller's value keeps its printable texts.
Json BytesOfPrintable(const Json &printed) {
    Json bytes = printed;
    DecodeTexts(bytes);
    return bytes;
}

} // namespace orbhost
