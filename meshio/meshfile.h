// Mesh files by name: the format from the extension (.lwo, .obj), reading with the source kept,
// writing over the source when the format stays (everything not edited kept) or anew when it
// changes, always through a temporary file in the target folder renamed into place, with the
// checks of file_output.h (never over the input unless in place, never over what is not a
// regular file, modes, owners and links kept).
#pragma once

#include "hostsim/mesh.h"
#include "meshio/file_output.h"
#include "meshio/file_state.h"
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
    std::optional<FileStamp> stamp; // the file as it was read; none for bytes from elsewhere
};

// Reads a regular file only (file_read.h): a directory, device, FIFO or socket is refused.
bool ReadMeshFile(const std::string &path, MeshFile &file, Problem &problem);
// The same from bytes already in memory; `path` names the file in problems and its format.
bool ReadMeshBytes(const std::string &path, Format format, std::vector<uint8_t> bytes, MeshFile &file,
                   Problem &problem);

// The bytes the file would get in that format, put into a sink as they are made.
bool EncodeMeshFile(const MeshFile &file, Format format, ByteSink &out, Problem &problem);
// The same collected in `out` (replacing what it held).
bool EncodeMeshFile(const MeshFile &file, Format format, std::vector<uint8_t> &out, Problem &problem);

// What an output must not destroy of this file: the file it was read from, which it may replace
// when `replaceable`, and which must be unchanged until the output is put in place.
OutputGuard InputGuard(const MeshFile &file, bool replaceable);

// The refusals WriteMeshFile would make before writing anything.
bool CheckMeshOutput(const MeshFile &file, const std::string &path, bool overwriteInput, Problem &problem);

// Writes the mesh to `path` in the format of its extension ("-": OBJ on standard output).
// Refuses to replace the file it was read from unless `overwriteInput`; never leaves a partial
// file behind. The bytes go to the file as they are made: the output is never held whole.
bool WriteMeshFile(const MeshFile &file, const std::string &path, bool overwriteInput, Problem &problem);

// Writes bytes to `path` as WriteOutput does, with no input to guard.
bool WriteFileAtomically(const std::string &path, const std::vector<uint8_t> &bytes, Problem &problem);

// Makes the layers with these numbers the foreground: the points and polygons of every other
// layer become background. A number no layer has is refused.
bool ChooseForegroundLayers(hostsim::Mesh &mesh, const std::vector<uint16_t> &numbers, std::string &problem);

} // namespace meshio
