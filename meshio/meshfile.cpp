#include "meshio/meshfile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "meshio/file_read.h"

namespace meshio {
namespace fs = std::filesystem;

std::optional<Format> FormatOfPath(const std::string &path) {
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == ".lwo") return Format::kLwo2;
    if (extension == ".obj") return Format::kObj;
    return std::nullopt;
}

bool ReadMeshBytes(const std::string &path, Format format, std::vector<uint8_t> bytes, MeshFile &file,
                   Problem &problem) {
    file = MeshFile{};
    file.path = path;
    file.format = format;
    if (format == Format::kLwo2) {
        auto source = std::make_shared<LwoSource>();
        if (!ReadLwo2(path, std::move(bytes), file.mesh, *source, problem)) return false;
        file.lwo = std::move(source);
    } else {
        auto source = std::make_shared<ObjSource>();
        if (!ReadObj(path, std::move(bytes), file.mesh, *source, problem)) return false;
        file.obj = std::move(source);
    }
    return true;
}

bool ReadMeshFile(const std::string &path, MeshFile &file, Problem &problem) {
    std::optional<Format> format = FormatOfPath(path);
    if (!format) {
        problem = {path, "", "expected a mesh file named .lwo or .obj"};
        return false;
    }
    std::vector<uint8_t> bytes;
    FileStamp stamp;
    if (!ReadRegularFile(path, bytes, stamp, problem)) return false;
    if (!ReadMeshBytes(path, *format, std::move(bytes), file, problem)) return false;
    file.stamp = stamp;
    return true;
}

bool EncodeMeshFile(const MeshFile &file, Format format, ByteSink &out, Problem &problem) {
    bool written;
    // The mesh holds its file's numbers (a mesh made in memory LightWave's): the other format
    // gets them converted.
    const Handedness handedness = file.format == format ? Handedness::kKeep : Handedness::kConvert;
    if (format == Format::kLwo2)
        written = file.lwo && file.format == format ? WriteLwo2OverSource(*file.lwo, file.mesh, out, problem)
                                                    : WriteLwo2Fresh(file.mesh, out, problem, {}, handedness);
    else
        written = file.obj && file.format == format ? WriteObjOverSource(*file.obj, file.mesh, out, problem)
                                                    : WriteObjFresh(file.mesh, out, problem, handedness);
    if (!written && problem.file.empty()) problem.file = file.path;
    return written;
}

bool EncodeMeshFile(const MeshFile &file, Format format, std::vector<uint8_t> &out, Problem &problem) {
    out.clear();
    VectorSink sink(out);
    return EncodeMeshFile(file, format, sink, problem);
}

bool WriteFileAtomically(const std::string &path, const std::vector<uint8_t> &bytes, Problem &problem) {
    return WriteOutput(path, bytes, OutputGuard{}, problem);
}

OutputGuard InputGuard(const MeshFile &file, bool replaceable) {
    OutputGuard guard;
    if (file.path.empty()) return guard;
    // Bytes read elsewhere: the file by that name as it is now.
    FileState now;
    if (!file.stamp && (StateOfPath(file.path, now) != 0 || now.kind != FileKind::kRegular)) return guard;
    guard.inputs.push_back({file.path, file.stamp ? *file.stamp : now.stamp, replaceable});
    return guard;
}

namespace {

std::optional<Format> OutputFormat(const std::string &path, Problem &problem) {
    if (path == kStandardOutput) return Format::kObj; // text, as a terminal or a pipe expects
    std::optional<Format> format = FormatOfPath(path);
    if (!format) problem = {path, "", "expected an output file named .lwo or .obj"};
    return format;
}

} // namespace

bool CheckMeshOutput(const MeshFile &file, const std::string &path, bool overwriteInput, Problem &problem) {
    return OutputFormat(path, problem) && CheckOutput(path, InputGuard(file, overwriteInput), problem);
}

bool WriteMeshFile(const MeshFile &file, const std::string &path, bool overwriteInput, Problem &problem) {
    std::optional<Format> format = OutputFormat(path, problem);
    if (!format) return false;
    const OutputGuard guard = InputGuard(file, overwriteInput);
    if (!CheckOutput(path, guard, problem)) return false;
    return WriteOutput(
        path, [&](ByteSink &sink, Problem &why) { return EncodeMeshFile(file, *format, sink, why); }, guard, problem);
}

bool ChooseForegroundLayers(hostsim::Mesh &mesh, const std::vector<uint16_t> &numbers, std::string &problem) {
    const std::set<uint16_t> chosen(numbers.begin(), numbers.end());
    for (uint16_t number : chosen)
        if (std::none_of(mesh.layers.begin(), mesh.layers.end(),
                         [&](const hostsim::Layer &layer) { return layer.number == number; })) {
            problem = "no layer has the number " + std::to_string(number);
            return false;
        }
    mesh.backgroundPoints.clear();
    mesh.backgroundPolygons.clear();
    for (const hostsim::Layer &layer : mesh.layers) {
        if (chosen.count(layer.number)) continue;
        for (uint32_t i = 0; i < layer.pointCount; ++i) mesh.backgroundPoints.push_back(layer.firstPoint + i);
        for (uint32_t i = 0; i < layer.polygonCount; ++i) mesh.backgroundPolygons.push_back(layer.firstPolygon + i);
    }
    return true;
}

} // namespace meshio
