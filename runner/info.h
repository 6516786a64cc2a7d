// `orbhost info FILE...`: what a mesh file holds, as the readers a run uses see it: its format,
// its layers (numbered as --layer takes them) with their points and polygons, the totals, the
// texture maps with how many shared (VMAP) and per-polygon (VMAD) values each holds, the
// surfaces (LWO2 SURF tags, OBJ materials) and the groups (OBJ groups and objects, LWO2 parts)
// with their polygons. Plain text, or with --json one result document (result_document.h) with
// an entry per file in the order given, the maps with their UV bounds. A file that cannot be
// read has its problem printed on stderr (and, in the document, an entry with its "error" and
// "code"); the others are still reported, and the exit status is then 2, else 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/json.h"
#include "meshio/meshfile.h"

namespace CLI {
class App;
}

namespace orbhost {

struct InfoCount {
    std::string name;
    uint64_t polygons = 0;
};

struct MeshInfo {
    std::string path;
    std::string format; // "LWO2", "OBJ", "glTF" or "GLB"
    uint64_t points = 0, polygons = 0;
    struct Layer {
        uint32_t number = 0; // as --layer takes it: the file's LAYR number + 1
        std::string name;
        uint64_t points = 0, polygons = 0;
    };
    std::vector<Layer> layers; // none for OBJ
    struct Map {
        std::string name;
        uint64_t shared = 0, perPolygon = 0;
        // The least and the greatest U and V of its finite values, shared and per-polygon
        // (u0, v0, u1, v1); none when it holds none.
        std::optional<std::array<float, 4>> bounds;
    };
    std::vector<Map> maps;
    // Type ID, polygons; in order of first use. An OBJ's faces are all FACE polygons.
    std::vector<std::pair<uint32_t, uint64_t>> polygonTypes;
    std::vector<InfoCount> surfaces; // in order of first use; "" for none
    struct Group {
        std::string kind; // "group", "object" or "part"
        std::string name;
        uint64_t polygons = 0;
    };
    std::vector<Group> groups; // in the mesh's order
    // For a glTF file: its primitives, their texture coordinate sets, materials, extensions.
    std::shared_ptr<const meshio::GltfSource> gltf;
};

// What the mesh read from a file holds.
MeshInfo DescribeMesh(const meshio::MeshFile &file);
// The readable form: a head line with the file and its format, then one indented line per item.
std::string InfoText(const MeshInfo &info);
// The document's entry for one file (docs/result-document.md); names in the printable form of
// hostsim/json.h.
hostsim::Json InfoJson(const MeshInfo &info);

struct InfoCommand {
    std::vector<std::string> files; // files, folders and patterns, as run takes them
    bool json = false;
    std::vector<std::string> meshLists, meshLists0; // lists of files, as run takes them
    bool recursive = false;
};

// Registers the `info` subcommand; the returned one was given when it is parsed.
CLI::App *AddInfoCommand(CLI::App &app, InfoCommand &command);
// Reads and reports every file, the inputs found as a run finds them (batch_inputs.h): the
// report on `out`, problems on `err`. 0 when every file was read, 2 otherwise; 2 with nothing
// reported when the inputs cannot be found (a pattern that matches nothing, a list that cannot
// be read, none at all).
int RunInfo(const InfoCommand &command, std::ostream &out, std::ostream &err);

} // namespace orbhost
