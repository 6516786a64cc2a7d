// Mesh files by name: the format from the extension (.lwo, .obj), reading with the source kept,
// writing over the source when the format stays (everything not edited kept) or anew when it
// changes, always through a temporary file in the target folder renamed into place.
#pragma once

#include "hostsim/mesh.h"
#include "meshio/lwo2.h"
#include "meshio/obj.h"
#include "meshio/problem.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace meshio {

enum class Format { kLwo2, kObj };

// From the extension, in any case; none for another one.
std::optional<Format> FormatOfPath(const std::string &path);

struct MeshFile {
    std::string path;
    Format format = Format::kLwo2;
    hostsim::Mesh mesh; // edit this; the sources keep what was read
    std::shared_ptr<const LwoSource> lwo;
    std::shared_ptr<const ObjSource> obj;
};

bool ReadMeshFile(const std::string &path, MeshFile &file, Problem &problem);
// The same from bytes already in memory; `path` names the file in problems and its format.
bool ReadMeshBytes(const std::string &path, Format format, std::vector<uint8_t> bytes,
                   MeshFile &file, Problem &problem);

// The bytes the file would get in that format.
bool EncodeMeshFile(const MeshFile &file, Format format, std::vector<uint8_t> &out, Problem &problem);

// Writes the mesh to `path` in the format of its extension. Refuses to replace the file it was
// read from unless `overwriteInput`; never leaves a partial file behind.
bool WriteMeshFile(const MeshFile &file, const std::string &path, bool overwriteInput,
                   Problem &problem);

// Writes bytes to `path` through a temporary file beside it, renamed over it when complete.
bool WriteFileAtomically(const std::string &path, const std::vector<uint8_t> &bytes, Problem &problem);

// Makes the layers with these numbers the foreground: the points and polygons of every other
// layer become background. A number no layer has is refused.
bool ChooseForegroundLayers(hostsim::Mesh &mesh, const std::vector<uint16_t> &numbers,
                            std::string &problem);

} // namespace meshio
