#include "batch_result.h"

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

} // namespace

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

bool IsErrorStatus(int status) { return status != 0 && status != 3; }

std::string ErrorLine(const FileRecord &r) {
    const std::string error = r.error.value_or("failed");
    return error.rfind(r.input + ": ", 0) == 0 ? error : r.input + ": " + error;
}

int TotalChanged(const FileRecord &record) {
    int total = 0;
    for (const MapChanges &c : record.changes) total += c.shared + c.perPolygon;
    return total;
}

Json ToJson(const FileRecord &r) {
    Json changed = Json::array();
    for (const MapChanges &c : r.changes)
        changed.push_back({{"map", c.map}, {"shared", c.shared}, {"perPolygon", c.perPolygon}});
    Json written = Json::array();
    auto add = [&written](const char *kind, const std::string &path, const std::string &state) {
        Json entry = {{"kind", kind}, {"path", Text(path)}};
        if (!state.empty()) entry["state"] = state;
        written.push_back(entry);
    };
    if (r.mesh) add("mesh", *r.mesh, r.meshState);
    if (r.svg) add("svg", *r.svg, r.svgState);
    Json notes = Json::array();
    for (const std::string &n : r.notes) notes.push_back(Text(n));
    return {{"input", Text(r.input)},         {"status", r.status},   {"statusWord", StatusWord(r.status)},
            {"messages", r.messages},         {"results", r.results}, {"notes", notes},
            {"error", OptionalText(r.error)}, {"changed", changed},   {"written", written}};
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
        for (const Json &c : json.at("changed"))
            r.changes.push_back(
                {c.at("map").get<std::string>(), c.at("shared").get<int>(), c.at("perPolygon").get<int>()});
        for (const Json &w : json.at("written")) {
            const bool svg = w.at("kind") == "svg";
            (svg ? r.svg : r.mesh) = w.at("path").get<std::string>();
            if (w.contains("state")) (svg ? r.svgState : r.meshState) = w.at("state").get<std::string>();
        }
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
