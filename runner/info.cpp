/*
 * Reads mesh files and tells what each holds, as indented text or as one JSON document. RunInfo
 * gathers the inputs, reads them one at a time and hands each to DescribeMesh, which condenses the
 * mesh into a MeshInfo. InfoText or InfoJson then formats that record, so both forms rest on the
 * same counts. A file that cannot be read is reported and passed over, and the run goes on but
 * ends with a bad status.
 */
#include "info.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>

#include "batch.h"
#include "batch_result.h"
#include "codes.h"
#include "result_document.h"
#include "batch_inputs.h"

namespace orbhost {
namespace {

// The id packs four characters, the first in the highest byte: 0x46414345 gives "FACE". The bytes
// come from the mesh and may not be printable, hence PrintableText.
std::string TypeName(uint32_t id) {
    std::string name;
    for (int shift = 24; shift >= 0; shift -= 8) name += char((id >> shift) & 0xFF);
    return hostsim::PrintableText(name);
}

std::string Quoted(const std::string &name) { return "\"" + hostsim::PrintableText(name) + "\""; }

std::string Plural(uint64_t count, const char *one, const char *many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void DescribeLayers(const hostsim::Mesh &mesh, MeshInfo &info) {
    // The mesh numbers its layers from 0 and the report from 1, so number 0 is shown as layer 1,
    // in step with the m + 1 in GltfText.
    for (const hostsim::Layer &layer : mesh.layers)
        info.layers.push_back({uint32_t(layer.number) + 1, layer.name, layer.pointCount, layer.polygonCount});
}

// Counts every value but bounds only the finite ones. Shared values are taken even where polygons
// have their own, so the box can be wider than what the polygons show.
void DescribeMaps(const hostsim::Mesh &mesh, MeshInfo &info) {
    for (const hostsim::UVMap &map : mesh.maps) {
        MeshInfo::Map entry{map.name, map.points.Size(), map.corners.size(), std::nullopt};
        auto take = [&entry](const hostsim::UV &uv) {
            // A NaN taken first would stick in the box, since every comparison with it is false,
            // and an infinity would stretch the box without end. Such values still count in the
            // totals.
            if (!std::isfinite(uv.u) || !std::isfinite(uv.v)) return;
            // The first finite value starts the box as a single point: (0.2, 0.9) and then (0.5,
            // 0.1) give {0.2, 0.1, 0.5, 0.9}, the lows before the highs. A map with no finite
            // value keeps no bounds.
            if (!entry.bounds) entry.bounds = std::array<float, 4>{uv.u, uv.v, uv.u, uv.v};
            std::array<float, 4> &b = *entry.bounds;
            b = {std::min(b[0], uv.u), std::min(b[1], uv.v), std::max(b[2], uv.u), std::max(b[3], uv.v)};
        };
        map.points.ForEach([&](uint32_t, const hostsim::UV &uv) { take(uv); });
        for (const auto &corner : map.corners) take(corner.second);
        info.maps.push_back(entry);
    }
}

void DescribeTags(const hostsim::Mesh &mesh, MeshInfo &info) {
    std::map<uint32_t, size_t> typeIndex;
    for (uint32_t type : mesh.polygonTypes) {
        // The size passed is the index the next entry will get; it is stored only if the type is
        // new. Types A, B, A give A 2 and B 1, in order of first use.
        auto [it, fresh] = typeIndex.try_emplace(type, info.polygonTypes.size());
        if (fresh) info.polygonTypes.push_back({type, 0});
        ++info.polygonTypes[it->second].second;
    }
    // A mesh without types (an OBJ's) has faces only.
    if (mesh.polygonTypes.empty() && !mesh.polygons.empty())
        info.polygonTypes.push_back({hostsim::kPolygonFace, mesh.polygons.size()});
    // Counted by the index of the name in the mesh's table, whose names are distinct; an entry
    // is made at a name's first polygon, so they come in order of first use.
    const hostsim::PolygonNames &surfaces = mesh.polygonSurfaces;
    std::vector<int64_t> entryOfName(surfaces.NameCount(), -1);
    for (size_t p = 0; p < surfaces.size(); ++p) {
        // A reference, so setting it below records the entry's place for later polygons with the
        // same name; -1 means none yet.
        int64_t &entry = entryOfName[surfaces.IndexOf(p)];
        if (entry < 0) {
            entry = int64_t(info.surfaces.size());
            info.surfaces.push_back({surfaces[p], 0});
        }
        ++info.surfaces[size_t(entry)].polygons;
    }
    for (const hostsim::PolygonGroup &group : mesh.groups) {
        uint64_t polygons = 0;
        // `end` is one past the last polygon: a run from 3 to 7 holds 4.
        for (const hostsim::PolygonRun &run : group.runs) polygons += run.end - run.first;
        info.groups.push_back({group.kind, group.name, polygons});
    }
}

// The numbers are glTF's primitive modes, 0 to 6. The bound check keeps a larger number from
// reading past the array.
const char *ModeName(uint32_t mode) {
    static const char *const kModes[] = {"points",    "lines",          "line loop",   "line strip",
                                         "triangles", "triangle strip", "triangle fan"};
    return mode < 7 ? kModes[mode] : "?";
}

std::string Names(const std::vector<std::string> &names) {
    std::string text;
    for (const std::string &name : names) text += (text.empty() ? "" : ", ") + hostsim::PrintableText(name);
    return text;
}

std::string GltfText(const meshio::GltfSource &gltf) {
    std::string text = "  glTF: " + Plural(gltf.meshes, "mesh", "meshes") + ", " +
                       Plural(gltf.primitives.size(), "primitive", "primitives") + ", " +
                       Plural(gltf.materials, "material", "materials") + ", " + Plural(gltf.nodes, "node", "nodes") +
                       "\n";
    // A mesh that several nodes place is one layer, whose edits every one of them shows.
    for (size_t m = 0; m < gltf.instances.size(); ++m)
        if (gltf.instances[m].size() > 1) {
            // Layers are numbered from 1 here, so mesh 0 is layer 1. A mesh placed once or not at
            // all gets no line.
            text += "  mesh " + std::to_string(m) + " (layer " + std::to_string(m + 1) + ") is placed by nodes ";
            for (size_t i = 0; i < gltf.instances[m].size(); ++i)
                text += (i ? ", " : "") + std::to_string(gltf.instances[m][i]);
            text += "\n";
        }
    for (const meshio::GltfSource::Primitive &p : gltf.primitives) {
        text += "  primitive " + std::to_string(p.mesh) + "." + std::to_string(p.index) + ": " + ModeName(p.mode);
        // Modes 0 to 3 are points and lines, which hold no triangles, so the counts are not
        // printed for them. The `read` value in GltfJson uses the same limit.
        if (p.mode < 4) {
            text += ", left out\n";
            continue;
        }
        text += std::string(p.indexed ? ", indexed" : "") + ", " + Plural(p.vertices, "vertex", "vertices") + ", " +
                Plural(p.triangles, "triangle", "triangles");
        if (p.degenerate) text += " (" + std::to_string(p.degenerate) + " degenerate left out)";
        if (!p.compression.empty()) text += ", " + p.compression;
        text += p.material < 0 ? ", no material" : ", material " + std::to_string(p.material);
        for (const meshio::GltfSource::TexcoordSet &set : p.texcoords)
            text += ", TEXCOORD_" + std::to_string(set.set) + " " + meshio::GltfEncodingName(set.encoding) +
                    (set.sparse ? " sparse" : "");
        text += "\n";
    }
    if (!gltf.extensionsUsed.empty()) text += "  extensions used: " + Names(gltf.extensionsUsed) + "\n";
    if (!gltf.extensionsRequired.empty()) text += "  extensions required: " + Names(gltf.extensionsRequired) + "\n";
    return text;
}

hostsim::Json GltfJson(const meshio::GltfSource &gltf) {
    using hostsim::Json;
    Json doc = {{"meshes", gltf.meshes}, {"materials", gltf.materials}, {"nodes", gltf.nodes}};
    // Each list is set to an empty array before it is filled, so a file with no entries for it
    // gives [] and not a missing key.
    doc["instances"] = Json::array();
    for (const std::vector<uint32_t> &nodes : gltf.instances) doc["instances"].push_back(nodes);
    doc["primitives"] = Json::array();
    for (const meshio::GltfSource::Primitive &p : gltf.primitives) {
        Json entry = {{"mesh", p.mesh},           {"primitive", p.index},      {"mode", ModeName(p.mode)},
                      {"read", p.mode >= 4},      {"indexed", p.indexed},      {"vertices", p.vertices},
                      {"triangles", p.triangles}, {"degenerate", p.degenerate}};
        // Absent values are written as null, so every primitive's entry has the same keys.
        // Material 0 is a real one; only a negative index means none.
        entry["material"] = p.material < 0 ? Json(nullptr) : Json(p.material);
        entry["compression"] = p.compression.empty() ? Json(nullptr) : Json(p.compression);
        entry["texcoords"] = Json::array();
        for (const meshio::GltfSource::TexcoordSet &set : p.texcoords)
            entry["texcoords"].push_back(
                {{"set", set.set}, {"encoding", meshio::GltfEncodingName(set.encoding)}, {"sparse", set.sparse}});
        doc["primitives"].push_back(entry);
    }
    doc["extensionsUsed"] = Json::array();
    for (const std::string &name : gltf.extensionsUsed) doc["extensionsUsed"].push_back(hostsim::PrintableText(name));
    doc["extensionsRequired"] = Json::array();
    for (const std::string &name : gltf.extensionsRequired)
        doc["extensionsRequired"].push_back(hostsim::PrintableText(name));
    return doc;
}

} // namespace

// The helpers append to the record's lists, so each runs once on a fresh MeshInfo. Their order
// does not matter, as each fills lists of its own.
MeshInfo DescribeMesh(const meshio::MeshFile &file) {
    MeshInfo info;
    info.path = file.path;
    info.format = meshio::FormatName(file.format);
    info.points = file.mesh.points.size();
    info.polygons = file.mesh.polygons.size();
    DescribeLayers(file.mesh, info);
    DescribeMaps(file.mesh, info);
    DescribeTags(file.mesh, info);
    info.gltf = file.gltf;
    return info;
}

std::string InfoText(const MeshInfo &info) {
    std::string text = info.path + ": " + info.format + ", " + Plural(info.points, "point", "points") + ", " +
                       Plural(info.polygons, "polygon", "polygons") + "\n";
    for (const MeshInfo::Layer &layer : info.layers)
        text += "  layer " + std::to_string(layer.number) + " " + Quoted(layer.name) + ": " +
                Plural(layer.points, "point", "points") + ", " + Plural(layer.polygons, "polygon", "polygons") + "\n";
    if (info.maps.empty()) text += "  no texture map\n";
    for (const MeshInfo::Map &map : info.maps)
        text += "  map " + Quoted(map.name) + ": " + Plural(map.shared, "shared value", "shared values") + ", " +
                std::to_string(map.perPolygon) + " per-polygon\n";
    for (const auto &[type, count] : info.polygonTypes)
        text += "  type " + TypeName(type) + ": " + Plural(count, "polygon", "polygons") + "\n";
    // Depends on the exact name FormatName gives: in any other format the entries are called
    // materials.
    const char *surface = info.format == "LWO2" ? "surface" : "material";
    // (none) stands without quotes, so it differs from a surface that really has that name.
    for (const InfoCount &entry : info.surfaces)
        text += std::string("  ") + surface + " " + (entry.name.empty() ? "(none)" : Quoted(entry.name)) + ": " +
                Plural(entry.polygons, "polygon", "polygons") + "\n";
    for (const MeshInfo::Group &group : info.groups)
        text += "  " + group.kind + " " + Quoted(group.name) + ": " + Plural(group.polygons, "polygon", "polygons") +
                "\n";
    if (info.gltf) text += GltfText(*info.gltf);
    return text;
}

hostsim::Json InfoJson(const MeshInfo &info) {
    using hostsim::Json;
    using hostsim::PrintableText;
    // Describes a file that was read, so the status is always 0. RunInfo writes the entry of a
    // failed file itself with the same first five keys, and the two must stay in step.
    Json doc = {{"input", PrintableText(info.path)},
                {"status", 0},
                {"statusWord", StatusWord(0)},
                {"code", nullptr},
                {"error", nullptr},
                {"format", info.format},
                {"points", info.points},
                {"polygons", info.polygons}};
    doc["layers"] = Json::array();
    for (const MeshInfo::Layer &layer : info.layers)
        doc["layers"].push_back({{"layer", layer.number},
                                 {"name", PrintableText(layer.name)},
                                 {"points", layer.points},
                                 {"polygons", layer.polygons}});
    doc["maps"] = Json::array();
    for (const MeshInfo::Map &map : info.maps) {
        Json bounds;
        if (map.bounds) {
            const std::array<float, 4> &b = *map.bounds;
            using hostsim::PrintedFloat;
            // Regroups the box by axis: the lows are at 0 and 1 and the highs at 2 and 3, so {0.2,
            // 0.1, 0.5, 0.9} becomes u 0.2 to 0.5 and v 0.1 to 0.9. Without bounds the value stays
            // null.
            bounds = {{"u", {PrintedFloat(b[0]), PrintedFloat(b[2])}}, {"v", {PrintedFloat(b[1]), PrintedFloat(b[3])}}};
        }
        doc["maps"].push_back({{"name", PrintableText(map.name)},
                               {"shared", map.shared},
                               {"perPolygon", map.perPolygon},
                               {"bounds", bounds}});
    }
    doc["polygonTypes"] = Json::object();
    for (const auto &[type, count] : info.polygonTypes) doc["polygonTypes"][TypeName(type)] = count;
    doc["surfaces"] = Json::array();
    for (const InfoCount &entry : info.surfaces)
        doc["surfaces"].push_back({{"name", PrintableText(entry.name)}, {"polygons", entry.polygons}});
    doc["groups"] = Json::array();
    for (const MeshInfo::Group &group : info.groups)
        doc["groups"].push_back(
            {{"kind", group.kind}, {"name", PrintableText(group.name)}, {"polygons", group.polygons}});
    // Unlike the lists above, this key is there only for a mesh that carries glTF details.
    if (info.gltf) doc["gltf"] = GltfJson(*info.gltf);
    return doc;
}

// The options write straight into `command`, so it must outlive the parse. FILE is not marked
// required because a list may name the files; RunInfo checks for none at all.
CLI::App *AddInfoCommand(CLI::App &app, InfoCommand &command) {
    CLI::App *info = app.add_subcommand(
        "info", "Print what mesh files hold: layers, points, polygons, texture maps, surfaces, groups");
    info->add_option("FILE", command.files, "Mesh files (.lwo, .obj, .gltf, .glb), folders of them or patterns");
    // Takes one value each time it is given. Without allow_extra_args(false), `--mesh-list
    // names.txt b.lwo` would take b.lwo as a second list instead of a FILE.
    info->add_option("--mesh-list", command.meshLists, "A file naming mesh files, one a line (- for standard input)")
        ->allow_extra_args(false);
    info->add_option("--mesh-list0", command.meshLists0, "A file naming mesh files, each ended by NUL (find -print0)")
        ->allow_extra_args(false);
    info->add_flag("-r,--recursive", command.recursive,
                   "Folders: every mesh file of the tree; patterns: in every folder below too");
    info->add_flag("--json", command.json, "Print one result document (JSON): an entry per file");
    return info;
}

int RunInfo(const InfoCommand &command, std::ostream &out, std::ostream &err) {
    std::vector<FoundInput> found;
    if (auto error = GatherInputs(command.files, command.meshLists, command.meshLists0, command.recursive, found)) {
        err << "orbhost: " << *error << "\n";
        return kBatchBadInput;
    }
    if (found.empty()) {
        err << "orbhost: info: no input file: name the mesh files, folders or patterns, or give --mesh-list FILE\n";
        return kBatchBadInput;
    }
    bool allRead = true;
    hostsim::Json files = hostsim::Json::array();
    for (const FoundInput &input : found) {
        const std::string &path = input.path;
        // A fresh MeshFile for each input: only its summary outlives the pass, so this loop holds
        // one mesh at a time.
        meshio::MeshFile file;
        meshio::Problem problem;
        if (!meshio::ReadMeshFile(path, file, problem)) {
            err << problem.Text() << "\n";
            if (command.json)
                files.push_back({{"input", hostsim::PrintableText(path)},
                                 {"status", kBatchBadInput},
                                 {"statusWord", StatusWord(kBatchBadInput)},
                                 {"code", code::kReadFailed},
                                 {"error", hostsim::PrintableText(problem.Text())}});
            allRead = false;
            continue;
        }
        const MeshInfo info = DescribeMesh(file);
        // Text goes out file by file, while JSON entries wait for the end because the document
        // states the overall status, known only after the last file.
        if (command.json)
            files.push_back(InfoJson(info));
        else
            out << InfoText(info);
    }
    // One unreadable file makes the whole run fail, though the others are still described.
    const int status = allRead ? 0 : kBatchBadInput;
    if (command.json)
        // The texts are in their printable form already (InfoJson), which dump() keeps.
        out << hostsim::Json({{"schema", kResultSchema},
                              {"command", "info"},
                              {"orbhost", OrbhostJson()},
                              {"status", status},
                              {"statusWord", StatusWord(status)},
                              {"files", files}})
                   .dump(2)
            << "\n";
    out.flush();
    return status;
}

} // namespace orbhost
