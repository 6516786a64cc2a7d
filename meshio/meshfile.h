// Mesh files by name: the format from the extension (.lwo, .obj, .gltf, .glb), reading with the source kept
// (for a file read from a path, without its bytes, read again for a write), writing over the source when the format stays (everything not edited kept) or anew when it
// changes, always through a temporary file in the target folder renamed into place, with the
// checks of file_output.h (never over the input unless in place, never over what is not a
// regular file, modes, owners and links kept).
#pragma once

#include "hostsim/mesh.h"
#include "meshio/file_output.h"
#include "meshio/file_state.h"
#include "meshio/gltf.h"
#include "meshio/lwo2.h"
#include "meshio/obj.h"
#include "meshio/problem.h"
#include "meshio/content_digest.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace meshio {

// A glTF file (.gltf, .glb) is written over its source when the kind stays, anew otherwise.
enum class Format { kLwo2, kObj, kGltf, kGlb };

// "LWO2", "OBJ", "glTF", "GLB".
const char *FormatName(Format format);

// From the extension, in any case; none for another one.
std::optional<Format> FormatOfPath(const std::string &path);

struct MeshFile {
    std::string path;
    Format format = Format::kLwo2;
    hostsim::Mesh mesh; // edit this; the sources keep what was read
    // What a write over the source needs. With `digest` set their bytes are empty, filled for
    // the time of an encode only (and kept once a write replaced the file they came from).
    std::shared_ptr<LwoSource> lwo;
    std::shared_ptr<ObjSource> obj;
    std::shared_ptr<GltfSource> gltf;
    std::optional<FileStamp> stamp; // the file as it was read; none for bytes from elsewhere
    // The bytes as read, when the source let them go (a file read from a path).
    std::optional<ContentDigest> digest;
    // What the last encode did beyond the values, a line each, for the run's summary: a glTF
    // file written over gave its primitives more (gltf.h), a new one left polygons out.
    mutable std::vector<std::string> notes;
};

// Reads a regular file only (file_read.h): a directory, device, FIFO or socket is refused. The
// source keeps no bytes once the file is parsed (so a run does not hold the file twice); the
// stamp and the digest tell whether a later encode reads the same file again.
bool ReadMeshFile(const std::string &path, MeshFile &file, Problem &problem);
// The same from bytes already in memory, which the source keeps; `path` names the file in
// problems and its format.
bool ReadMeshBytes(const std::string &path, Format format, std::vector<uint8_t> bytes, MeshFile &file,
                   Problem &problem);

// The bytes the file would get in that format, put into a sink as they are made. Over a source
// that let its bytes go, the file is read again first: one that is not the file read any more
// (another identity, size or modification time, or other bytes) is refused with a problem
// naming it, nothing encoded. The bytes go again when the encode ends, so that a const
// MeshFile's source changes for its time only: not for one source from two threads at once.
bool EncodeMeshFile(const MeshFile &file, Format format, ByteSink &out, Problem &problem);
// The same collected in `out` (replacing what it held).
bool EncodeMeshFile(const MeshFile &file, Format format, std::vector<uint8_t> &out, Problem &problem);

// What an output must not destroy of this file: the file it was read from, which it may replace
// when `replaceable`, and which must be unchanged until the output is put in place.
OutputGuard InputGuard(const MeshFile &file, bool replaceable);

// A buffer file that a write of a .gltf puts beside it, at its URI relative to the output's
// folder: one whose values the run changed (written whole, every other byte as read), or an
// unchanged one copied beside an output in another folder.
struct BufferOutput {
    size_t file = 0; // in the source's `files`
    std::string path;
    bool changed = false;
};
// The buffer files a write of `file` to `path` puts beside it (none but for a .gltf over a
// .gltf source). A URI that would put one outside the output's folder (absolute, or climbing
// with "..") is refused, as is every change WriteMeshFile would refuse.
bool GltfBufferOutputs(const MeshFile &file, const std::string &path, std::vector<BufferOutput> &outputs,
                       Problem &problem);
// Writes one of them as WriteOutput does, its bytes made from the buffer file read again,
// which must hold the bytes read.
bool WriteGltfBuffer(const MeshFile &file, const BufferOutput &output, const OutputGuard &guard, Problem &problem,
                     Placement *placed = nullptr);

// The refusals WriteMeshFile would make before writing anything.
bool CheckMeshOutput(const MeshFile &file, const std::string &path, bool overwriteInput, Problem &problem);
// The same against a guard of the file's input given (InputGuard's, held by an output plan).
bool CheckMeshOutput(const MeshFile &file, const std::string &path, const OutputGuard &guard, Problem &problem);

// Writes the mesh to `path` in the format of its extension ("-": OBJ on standard output).
// Refuses to replace the file it was read from unless `overwriteInput`; never leaves a partial
// file behind. Encodes as EncodeMeshFile does, the bytes going to the file as they are made
// (the output is never held whole); once it has replaced the input, the source keeps the
// bytes read, which the file no longer holds.
bool WriteMeshFile(const MeshFile &file, const std::string &path, bool overwriteInput, Problem &problem);
// The same against a guard given: the input may be replaced where the guard lets it; `placed`
// as WriteOutput tells it.
// `buffersApart`: a .gltf's changed buffer files are written apart (WriteGltfBuffer); without
// it, a .gltf whose buffer files hold changed values is refused, never written without them.
bool WriteMeshFile(const MeshFile &file, const std::string &path, const OutputGuard &guard, Problem &problem,
                   Placement *placed = nullptr, bool buffersApart = false);

// Writes bytes to `path` as WriteOutput does, with no input to guard.
bool WriteFileAtomically(const std::string &path, const std::vector<uint8_t> &bytes, Problem &problem);

// Makes the layers with these numbers the foreground: the points and polygons of every other
// layer become background. A number no layer has is refused.
bool ChooseForegroundLayers(hostsim::Mesh &mesh, const std::vector<uint16_t> &numbers, std::string &problem);

} // namespace meshio
