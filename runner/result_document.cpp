/*
 * Builds the JSON document of a batch run: the command, the module with its digest, the options,
 * the status and the per-file results handed in. ResultDocument assembles it, and VerbOf decides
 * which option keys OptionsJson writes. Panel options pass through ChoiceValue and NumberValue, so
 * the document shows the value in force, defaults included, and not just what was typed. An
 * optional text that was not given is written as null instead of being dropped, which keeps the
 * set of keys the same for every run of a verb.
 */
#include "result_document.h"

#include <CLI/CLI.hpp>

#include <cstdio>

#include "../meshio/content_digest.h"
#include "../meshio/file_read.h"
#include "batch_tables.h"
#include "draw_request.h"

#ifndef ORB_VERSION
#error "ORB_VERSION: the build defines orbhost's version"
#endif

namespace orbhost {
namespace {

using hostsim::Json;
using namespace batch;

Json OptionalText(const std::optional<std::string> &text) { return text ? Json(*text) : Json(); }

// "--mirror-axis" as a key: "mirrorAxis".
std::string KeyOf(const char *option) {
    std::string key;
    bool upper = false;
    for (const char *p = option; *p; ++p) {
        if (*p == '-') {
            // Leading dashes find the key still empty and raise nothing; a later dash raises the
            // next character. The arithmetic below holds for a to z only, so an inner dash must be
            // followed by a lower-case letter.
            upper = !key.empty();
            continue;
        }
        key += upper ? char(*p - 'a' + 'A') : *p;
        upper = false;
    }
    return key;
}

// A choice by its first spelling, a number read, or the default of the option as the panel
// starts; null where the default depends on the file (the first selected point's U).
Json ChoiceValue(const OptionDoc &doc, const std::optional<std::string> &given) {
    const std::string text = given.value_or(doc.fallback);
    uint32_t index = 0;
    // A false result from Pick means the text matched and index is set. Taking the name from the
    // table then makes all spellings of one choice look the same in the document.
    if (!Pick(doc.name, text, doc.choices, index)) {
        const std::string name = doc.choices[index].name;
        // A number among choices (the resolution) is a number.
        const std::vector<std::optional<double>> n = NumbersOf(name);
        // A name that reads as exactly one number becomes an integer, so "1024" is written as
        // 1024; other names stay text.
        return n.size() == 1 && n[0] ? Json(int(*n[0])) : Json(name);
    }
    // Text that matches no choice is written as it stands.
    return text;
}

Json NumberValue(const OptionDoc &doc, const std::optional<double> &given) {
    if (given) return *given;
    const std::vector<std::optional<double>> n = NumbersOf(doc.fallback);
    // A default that does not read as exactly one number gives null.
    return n.size() == 1 && n[0] ? Json(*n[0]) : Json();
}

Json RunPanel(const BatchCommands &c) {
    Json panel = Json::object();
    const RunServer *server = FindRunServer(c.server);
    // An unknown server gives an empty object, not null.
    if (server == nullptr) return panel;
    for (const PanelOption &o : server->options) {
        // Panel rows without a command line option have no key to be written under.
        if (o.option == nullptr) continue;
        const OptionDoc &doc = o.option->doc;
        Json value;
        // Options are told apart by address, so the server tables must point at these very
        // objects. An option newly added to a table needs a branch here too, or its key is written
        // with null. The resolution is turned into text first because ChoiceValue matches
        // spellings.
        if (o.option == &kMode)
            value = ChoiceValue(doc, c.mode);
        else if (o.option == &kSnap)
            value = ChoiceValue(doc, c.snap);
        else if (o.option == &kAxis)
            value = ChoiceValue(doc, c.axis);
        else if (o.option == &kMirrorAxis)
            value = ChoiceValue(doc, c.mirrorAxis);
        else if (o.option == &kUVAxis)
            value = ChoiceValue(doc, c.uvAxis);
        else if (o.option == &kResolution)
            value = ChoiceValue(doc, c.resolution ? std::optional(std::to_string(*c.resolution)) : std::nullopt);
        else if (o.option == &kU)
            value = NumberValue(doc, c.u);
        else if (o.option == &kV)
            value = NumberValue(doc, c.v);
        else if (o.option == &kCentre)
            value = NumberValue(doc, c.centre);
        else if (o.option == &kClipboard)
            value = c.clipboard;
        panel[KeyOf(doc.name)] = value;
    }
    return panel;
}

Json Selection(const SelectionRequest &s) {
    // Stays null when no box was given. Within a given box a part that is not a number becomes
    // null, so the others keep their positions.
    Json box;
    if (s.uvBox) {
        box = Json::array();
        for (const std::optional<double> &n : NumbersOf(*s.uvBox)) box.push_back(n ? Json(*n) : Json());
    }
    return {{"points", s.points},
            {"polygons", s.polygons},
            {"groups", s.groups},
            {"uvBox", box},
            {"layers", OptionalText(s.layers)}};
}

} // namespace

std::string VerbOf(const BatchCommands &c) {
    // The first test is for a pointer that was never set, the second for whether the command line
    // used it. "draw" is what remains when none of the three was used.
    if (c.run && *c.run) return "run";
    if (c.tool && *c.tool) return "tool";
    if (c.convert && *c.convert) return "convert";
    return "draw";
}

Json OrbhostJson() { return {{"version", ORB_VERSION}}; }

Json ModuleJson(const std::string &path) {
    std::vector<uint8_t> bytes;
    meshio::FileStamp stamp;
    meshio::Problem problem;
    Json digest;
    // The file is read anew here, so the digest describes what is on disk when the document is
    // made. If it cannot be read, the digest stays null and the path is still written.
    if (meshio::ReadRegularFile(path, bytes, stamp, problem)) {
        const meshio::ContentDigest d = meshio::DigestOf(bytes.data(), bytes.size());
        char text[48];
        // Each half is padded to 16 digits, high half first, so the digest has 32 digits even when
        // a half starts with zeros; with the terminator that is 33 of the 48 bytes.
        std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(d.high),
                      static_cast<unsigned long long>(d.low));
        digest = std::string("xxh3-128:") + text;
    }
    return {{"path", path}, {"digest", digest}};
}

Json OptionsJson(const BatchCommands &c, unsigned jobs) {
    const std::string verb = VerbOf(c);
    std::optional<int> size; // checked before any file ran
    ParsePictureSize(c.size, size);
    // The keys common to all verbs. The blocks below add to them and return early: draw gets only
    // these, convert two more, and run and tool go on from there.
    Json options = {{"selection", Selection(c.selection)},
                    {"labels", OptionalText(c.labels)},
                    {"size", size ? Json(*size) : Json()},
                    {"output", OptionalText(c.out)},
                    {"outputDir", OptionalText(c.outputDir)},
                    {"jobs", jobs},
                    {"shard", OptionalText(c.shard)},
                    {"report", OptionalText(c.report)},
                    {"resume", OptionalText(c.resume)},
                    {"noChangeOk", c.noChangeOk},
                    {"recursive", c.recursive},
                    {"noClobber", c.noClobber},
                    {"quiet", c.quiet}};
    if (verb == "draw") return options;
    options["inPlace"] = c.inPlace;
    options["outputFormat"] = OptionalText(c.outputFormat);
    if (verb == "convert") return options;
    // An empty picture path counts as not given.
    options["picture"] = c.svg.empty() ? Json() : Json(c.svg);
    options["pictureDir"] = OptionalText(c.pictureDir);
    options["pictureFormat"] = OptionalText(c.pictureFormat);
    if (verb == "run") {
        // The selections found in the model, the maps and the steps (given, or null / as read).
        options["pairs"] = OptionalText(c.pairing.pairs);
        options["source"] = OptionalText(c.pairing.source);
        options["centrePoint"] = OptionalText(c.pairing.centrePoint);
        // Made an array from the start, so that a run without maps shows [] and not null.
        Json maps = Json::array();
        for (const std::string &m : c.maps) maps.push_back(m);
        options["maps"] = maps;
        options["steps"] = OptionalText(c.steps);
        options["panel"] = RunPanel(c);
        return options;
    }
    // The tool's two options have descriptions of their own, so this panel is written directly and
    // not through RunPanel's server table.
    options["panel"] = {{"axis", ChoiceValue(kToolAxis, c.axis)}, {"centre", NumberValue(kToolCentre, c.centre)}};
    // The default radius is written out, so the document shows the one in use.
    options["pickRadius"] = c.pickRadius.value_or(kDefaultPickRadius);
    Json clicks = Json::array();
    // Clicks keep the order of toolClicks. A coordinate that is not a number becomes null in its
    // place, so the ones after it do not shift.
    for (const auto &[kind, text] : c.toolClicks) {
        Json at = Json::array();
        for (const std::optional<double> &n : NumbersOf(text)) at.push_back(n ? Json(*n) : Json());
        clicks.push_back({{"click", kind}, {"at", at}});
    }
    options["clicks"] = clicks;
    options["accept"] = c.accept;
    return options;
}

Json ResultDocument(const BatchCommands &c, Json files, int status, unsigned jobs) {
    const std::string verb = VerbOf(c);
    // The server is null for draw and convert, a fixed name for tool and the requested one for
    // run. An empty map name is written as null.
    return {{"schema", kResultSchema},
            {"command", verb},
            {"orbhost", OrbhostJson()},
            {"module", ModuleJson(c.modulePath)},
            {"server", verb == "draw" || verb == "convert" ? Json() : Json(verb == "tool" ? "UV_Sym_Tool" : c.server)},
            {"options", OptionsJson(c, jobs)},
            {"map", c.map.empty() ? Json() : Json(c.map)},
            {"status", status},
            {"statusWord", StatusWord(status)},
            {"files", std::move(files)}};
}

} // namespace orbhost
