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
