#include "info.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>
#include <ostream>

#include "batch.h"

namespace orbhost {
namespace {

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
    for (const hostsim::Layer &layer : mesh.layers)
        info.layers.push_back({uint32_t(layer.number) + 1, layer.name, layer.pointCount, layer.polygonCount});
}

void DescribeMaps(const hostsim::Mesh &mesh, MeshInfo &info) {
    for (const hostsim::UVMap &map : mesh.maps) info.maps.push_back({map.name, map.points.Size(), map.corners.size()});
}

void DescribeTags(const hostsim::Mesh &mesh, MeshInfo &info) {
    std::map<uint32_t, size_t> typeIndex;
    for (uint32_t type : mesh.polygonTypes) {
        auto [it, fresh] = typeIndex.try_emplace(type, info.polygonTypes.size());
        if (fresh) info.polygonTypes.push_back({type, 0});
        ++info.polygonTypes[it->second].second;
    }
    // Counted by the index of the name in the mesh's table, whose names are distinct; an entry
    // is made at a name's first polygon, so they come in order of first use.
    const hostsim::PolygonNames &surfaces = mesh.polygonSurfaces;
    std::vector<int64_t> entryOfName(surfaces.NameCount(), -1);
    for (size_t p = 0; p < surfaces.size(); ++p) {
        int64_t &entry = entryOfName[surfaces.IndexOf(p)];
        if (entry < 0) {
            entry = int64_t(info.surfaces.size());
            info.surfaces.push_back({surfaces[p], 0});
        }
        ++info.surfaces[size_t(entry)].polygons;
    }
    for (const hostsim::PolygonGroup &group : mesh.groups) {
        uint64_t polygons = 0;
        for (const hostsim::PolygonRun &run : group.runs) polygons += run.end - run.first;
        info.groups.push_back({group.kind, group.name, polygons});
    }
}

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
    for (const meshio::GltfSource::Primitive &p : gltf.primitives) {
        text += "  primitive " + std::to_string(p.mesh) + "." + std::to_string(p.index) + ": " + ModeName(p.mode);
        if (p.mode < 4) {
            text += ", left out\n";
            continue;
        }
        text += std::string(p.indexed ? ", indexed" : "") + ", " + Plural(p.vertices, "vertex", "vertices") + ", " +
                Plural(p.triangles, "triangle", "triangles");
        if (p.degenerate) text += " (" + std::to_string(p.degenerate) + " degenerate left out)";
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
    doc["primitives"] = Json::array();
    for (const meshio::GltfSource::Primitive &p : gltf.primitives) {
        Json entry = {{"mesh", p.mesh},           {"primitive", p.index},      {"mode", ModeName(p.mode)},
                      {"read", p.mode >= 4},      {"indexed", p.indexed},      {"vertices", p.vertices},
                      {"triangles", p.triangles}, {"degenerate", p.degenerate}};
        entry["material"] = p.material < 0 ? Json(nullptr) : Json(p.material);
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
    const char *surface = info.format == "LWO2" ? "surface" : "material";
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
    Json doc = {{"file", PrintableText(info.path)},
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
    for (const MeshInfo::Map &map : info.maps)
        doc["maps"].push_back(
            {{"name", PrintableText(map.name)}, {"shared", map.shared}, {"perPolygon", map.perPolygon}});
    doc["polygonTypes"] = Json::object();
    for (const auto &[type, count] : info.polygonTypes) doc["polygonTypes"][TypeName(type)] = count;
    doc["surfaces"] = Json::array();
    for (const InfoCount &entry : info.surfaces)
        doc["surfaces"].push_back({{"name", PrintableText(entry.name)}, {"polygons", entry.polygons}});
    doc["groups"] = Json::array();
    for (const MeshInfo::Group &group : info.groups)
        doc["groups"].push_back(
            {{"kind", group.kind}, {"name", PrintableText(group.name)}, {"polygons", group.polygons}});
    if (info.gltf) doc["gltf"] = GltfJson(*info.gltf);
    return doc;
}

CLI::App *AddInfoCommand(CLI::App &app, InfoCommand &command) {
    CLI::App *info = app.add_subcommand(
        "info", "Print what mesh files hold: layers, points, polygons, texture maps, surfaces, groups");
    info->add_option("FILE", command.files, "Mesh files (.lwo, .obj, .gltf, .glb)")->required();
    info->add_flag("--json", command.json, "Print one JSON document: an array with one object per file");
    return info;
}

int RunInfo(const InfoCommand &command, std::ostream &out, std::ostream &err) {
    bool allRead = true;
    hostsim::Json doc = hostsim::Json::array();
    for (const std::string &path : command.files) {
        meshio::MeshFile file;
        meshio::Problem problem;
        if (!meshio::ReadMeshFile(path, file, problem)) {
            err << problem.Text() << "\n";
            if (command.json)
                doc.push_back(
                    {{"file", hostsim::PrintableText(path)}, {"error", hostsim::PrintableText(problem.Text())}});
            allRead = false;
            continue;
        }
        const MeshInfo info = DescribeMesh(file);
        if (command.json)
            doc.push_back(InfoJson(info));
        else
            out << InfoText(info);
    }
    if (command.json) out << doc.dump(2) << "\n";
    out.flush();
    return allRead ? 0 : kBatchBadInput;
}

} // namespace orbhost
