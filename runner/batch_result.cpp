#include "batch_result.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace orbhost {
namespace {

using hostsim::Json;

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
Json OptionalText(const std::optional<std::string> &text) { return text ? Text(*text) : Json(); }

std::optional<std::string> TextOrNone(const Json &json, const char *key) {
    if (!json.contains(key) || !json[key].is_string()) return std::nullopt;
    return json[key].get<std::string>();
}

void DecodeTexts(Json &value) {
    if (value.is_string())
        value = BytesOfPrintable(value.get_ref<const std::string &>());
    else if (value.is_structured())
        for (Json &item : value) DecodeTexts(item);
}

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
    if (json.at("uv").is_array()) c.uv = hostsim::UV{json["uv"][0].get<float>(), json["uv"][1].get<float>()};
    return c;
}

Json MapRunJson(const MapRun &m) {
    Json entry = {{"map", Text(m.map)}, {"kept", m.kept}, {"messages", m.messages}};
    if (m.centre) entry["centrePoint"] = CentreJson(*m.centre);
    return entry;
}

MapRun MapRunOf(const Json &json) {
    MapRun m;
    m.map = json.at("map").get<std::string>();
    m.kept = json.at("kept").get<bool>();
    m.messages = json.at("messages");
    if (json.contains("centrePoint")) m.centre = CentreOf(json["centrePoint"]);
    return m;
}

} // namespace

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

int WorstStatus(const std::vector<int> &statuses) {
    int worst = 0;
    for (int s : statuses)
        if (Severity(s) > Severity(worst)) worst = s;
    return worst;
}

int TotalChanged(const FileRecord &record) {
    int total = 0;
    for (const MapChanges &c : record.changes) total += c.shared + c.perPolygon;
    return total;
}

static Json ChangesJson(const std::vector<MapChanges> &changes) {
    Json changed = Json::array();
    for (const MapChanges &c : changes)
        changed.push_back({{"map", c.map}, {"shared", c.shared}, {"perPolygon", c.perPolygon}});
    return changed;
}

static std::vector<MapChanges> ChangesOf(const Json &json) {
    std::vector<MapChanges> changes;
    for (const Json &c : json)
        changes.push_back({c.at("map").get<std::string>(), c.at("shared").get<int>(), c.at("perPolygon").get<int>()});
    return changes;
}

Json ToJson(const FileRecord &r) {
    const Json changed = ChangesJson(r.changes);
    Json written = Json::array();
    if (r.mesh) written.push_back({{"kind", "mesh"}, {"path", Text(*r.mesh)}});
    if (r.svg) written.push_back({{"kind", "svg"}, {"path", Text(*r.svg)}});
    Json notes = Json::array();
    for (const std::string &n : r.notes) notes.push_back(Text(n));
    Json entry = {{"input", Text(r.input)},         {"status", r.status},   {"statusWord", StatusWord(r.status)},
                  {"messages", r.messages},         {"results", r.results}, {"notes", notes},
                  {"error", OptionalText(r.error)}, {"changed", changed},   {"written", written}};
    // Only in runs that find their selection in the model.
    if (r.pairing) entry["pairs"] = PairingJson(*r.pairing);
    if (r.centre) entry["centrePoint"] = CentreJson(*r.centre);
    if (r.offGrid)
        entry["offGrid"] = {
            {"map", Text(r.offGrid->map)}, {"corners", r.offGrid->corners}, {"offGrid", r.offGrid->offGrid}};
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

std::optional<FileRecord> FromJson(const Json &json) {
    try {
        FileRecord r;
        r.input = json.at("input").get<std::string>();
        r.status = json.at("status").get<int>();
        r.messages = json.at("messages");
        r.results = json.at("results");
        r.notes = json.at("notes").get<std::vector<std::string>>();
        r.error = TextOrNone(json, "error");
        r.changes = ChangesOf(json.at("changed"));
        for (const Json &w : json.at("written"))
            (w.at("kind") == "svg" ? r.svg : r.mesh) = w.at("path").get<std::string>();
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
        if (!r.messages.is_array() || !r.results.is_array()) return std::nullopt;
        return r;
    } catch (const Json::exception &) {
        return std::nullopt;
    }
}

std::string BytesOfPrintable(const std::string &printed) {
    constexpr std::string_view kMark = "\xEF\xBF\xBD"; // U+FFFD
    auto digit = [](char ch) {
        return ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
    };
    if (printed.find(kMark) == std::string::npos) return printed;
    std::string bytes;
    bytes.reserve(printed.size());
    for (size_t i = 0; i < printed.size();) {
        if (printed.compare(i, kMark.size(), kMark) == 0 && i + 5 <= printed.size() && digit(printed[i + 3]) >= 0 &&
            digit(printed[i + 4]) >= 0) {
            bytes += char(digit(printed[i + 3]) * 16 + digit(printed[i + 4]));
            i += 5;
        } else {
            bytes += printed[i++];
        }
    }
    return bytes;
}

Json BytesOfPrintable(const Json &printed) {
    Json bytes = printed;
    DecodeTexts(bytes);
    return bytes;
}

Json ResultDocument(const std::string &command, const std::string &server, const std::vector<FileRecord> &files) {
    Json list = Json::array();
    std::vector<int> statuses;
    for (const FileRecord &f : files) {
        list.push_back(ToJson(f));
        statuses.push_back(f.status);
    }
    return {{"command", command}, {"server", server}, {"status", WorstStatus(statuses)}, {"files", list}};
}

} // namespace orbhost
