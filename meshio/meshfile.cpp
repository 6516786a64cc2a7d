#include "meshio/meshfile.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "meshio/file_read.h"
#include "meshio/path_text.h"

namespace meshio {

std::optional<Format> FormatOfPath(const std::string &path) {
    std::string extension = TextOf(PathOf(path).extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == ".lwo") return Format::kLwo2;
    if (extension == ".obj") return Format::kObj;
    if (extension == ".gltf") return Format::kGltf;
    if (extension == ".glb") return Format::kGlb;
    return std::nullopt;
}

const char *FormatName(Format format) {
    switch (format) {
    case Format::kLwo2:
        return "LWO2";
    case Format::kObj:
        return "OBJ";
    case Format::kGltf:
        return "glTF";
    case Format::kGlb:
        return "GLB";
    }
    return "?";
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
    } else if (format == Format::kObj) {
        auto source = std::make_shared<ObjSource>();
        if (!ReadObj(path, std::move(bytes), file.mesh, *source, problem)) return false;
        file.obj = std::move(source);
    } else {
        // Buffers in files beside it are read as the file itself is: regular files only, each
        // stamped so that a write that replaces one finds it unchanged.
        std::map<std::string, FileStamp> stamps;
        const GltfFileReader readFile = [&stamps](const std::string &name, std::vector<uint8_t> &content,
                                                  Problem &why) {
            FileStamp stamp;
            if (!ReadRegularFile(name, content, stamp, why)) return false;
            stamps[name] = stamp;
            return true;
        };
        auto source = std::make_shared<GltfSource>();
        if (!ReadGltf(path, std::move(bytes), readFile, file.mesh, *source, problem)) return false;
        for (GltfSource::BufferFile &buffer : source->files)
            if (auto it = stamps.find(buffer.path); it != stamps.end()) buffer.stamp = it->second;
        file.gltf = std::move(source);
    }
    return true;
}

namespace {

// The bytes a source holds, whichever format it is in; null for none.
std::vector<uint8_t> *SourceBytes(const MeshFile &file) {
    if (file.lwo) return &file.lwo->bytes;
    if (file.obj) return &file.obj->bytes;
    if (file.gltf) return &file.gltf->bytes;
    return nullptr;
}

void Release(std::vector<uint8_t> &bytes) { std::vector<uint8_t>().swap(bytes); }

// For an encode over a source that let its bytes go: the bytes read again, and let go at the
// end however it ends (unless kept).
class ReadAgain {
public:
    ReadAgain(const MeshFile &file, Format format) : file_(file) {
        std::vector<uint8_t> *bytes = SourceBytes(file);
        // Only a write over the source reads them: a change of format writes the mesh anew.
        if (bytes && bytes->empty() && file.digest && file.stamp && file.format == format) bytes_ = bytes;
    }
    ~ReadAgain() {
        if (bytes_) Release(*bytes_);
    }
    ReadAgain(const ReadAgain &) = delete;
    ReadAgain &operator=(const ReadAgain &) = delete;

    // False with `problem` filled when the file cannot be read or is not the one read; true
    // also when there is nothing to read.
    bool Read(Problem &problem) {
        if (!bytes_) return true;
        const GuardedInput input{file_.path, *file_.stamp, false, file_.digest};
        return InputUnchanged(input, problem, bytes_);
    }
    // The source keeps the bytes.
    void Keep() { bytes_ = nullptr; }

private:
    const MeshFile &file_;
    std::vector<uint8_t> *bytes_ = nullptr;
};

// LightWave's space is left-handed; OBJ's and glTF's right-handed (handedness.h).
bool LeftHanded(Format format) { return format == Format::kLwo2; }

bool Encode(const MeshFile &file, Format format, ByteSink &out, Problem &problem, bool buffersApart = false) {
    bool written;
    // The mesh holds its file's numbers (a mesh made in memory LightWave's): a format of the
    // other space gets them converted.
    const Handedness handedness = LeftHanded(file.format) == LeftHanded(format) ? Handedness::kKeep
                                                                                : Handedness::kConvert;
    file.notes.clear();
    if (format == Format::kGltf || format == Format::kGlb) {
        // Over the source when the kind stays; a .gltf from a .glb (or from anything else) anew.
        if (file.gltf && file.format == format) {
            // The .gltf alone would lose the values that changed in its buffer files: those are
            // written beside it by an output plan (GltfBufferOutputs), never dropped here.
            std::vector<size_t> changed;
            if (!buffersApart && file.format == Format::kGltf && !file.gltf->files.empty()) {
                if (!ChangedGltfFiles(*file.gltf, file.mesh, changed, problem)) {
                    if (problem.file.empty()) problem.file = file.path;
                    return false;
                }
                if (!changed.empty()) {
                    problem = {file.path, "",
                               "values changed in its buffer file \"" + file.gltf->files[changed[0]].name +
                                   "\", which only a run's outputs write beside it"};
                    return false;
                }
            }
            file.gltf->written.clear();
            written = WriteGltfOverSource(*file.gltf, file.mesh, out, problem, &file.gltf->written);
            file.notes = file.gltf->written;
        } else
            written = WriteGltfFresh(file.mesh, format == Format::kGlb, out, problem, handedness, &file.notes);
    } else if (format == Format::kLwo2)
        written = file.lwo && file.format == format ? WriteLwo2OverSource(*file.lwo, file.mesh, out, problem)
                                                    : WriteLwo2Fresh(file.mesh, out, problem, {}, handedness);
    else
        written = file.obj && file.format == format ? WriteObjOverSource(*file.obj, file.mesh, out, problem)
                                                    : WriteObjFresh(file.mesh, out, problem, handedness);
    if (!written && problem.file.empty()) problem.file = file.path;
    return written;
}

} // namespace

bool ReadMeshFile(const std::string &path, MeshFile &file, Problem &problem) {
    std::optional<Format> format = FormatOfPath(path);
    if (!format) {
        problem = {path, "", "expected a mesh file named .lwo, .obj, .gltf or .glb"};
        return false;
    }
    std::vector<uint8_t> bytes;
    FileStamp stamp;
    if (!ReadRegularFile(path, bytes, stamp, problem)) return false;
    const ContentDigest digest = DigestOf(bytes.data(), bytes.size());
    if (!ReadMeshBytes(path, *format, std::move(bytes), file, problem)) return false;
    file.stamp = stamp;
    file.digest = digest;
    if (std::vector<uint8_t> *kept = SourceBytes(file)) Release(*kept);
    return true;
}

bool EncodeMeshFile(const MeshFile &file, Format format, ByteSink &out, Problem &problem) {
    ReadAgain again(file, format);
    return again.Read(problem) && Encode(file, format, out, problem);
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
    guard.inputs.push_back({file.path, file.stamp ? *file.stamp : now.stamp, replaceable, file.digest});
    // A .gltf's buffer files are inputs as well: never replaced but in place, unchanged until then.
    if (file.gltf)
        for (const GltfSource::BufferFile &buffer : file.gltf->files)
            if (buffer.stamp) guard.inputs.push_back({buffer.path, *buffer.stamp, replaceable, buffer.digest});
    return guard;
}

bool GltfBufferOutputs(const MeshFile &file, const std::string &path, std::vector<BufferOutput> &outputs,
                       Problem &problem) {
    outputs.clear();
    if (!file.gltf || file.format != Format::kGltf || file.gltf->files.empty() || path == kStandardOutput ||
        FormatOfPath(path) != Format::kGltf)
        return true;
    std::vector<size_t> changed;
    if (!ChangedGltfFiles(*file.gltf, file.mesh, changed, problem)) {
        if (problem.file.empty()) problem.file = file.path;
        return false;
    }
    const std::filesystem::path folder = PathOf(path).parent_path();
    std::error_code error;
    const bool sameFolder = std::filesystem::equivalent(
                                folder.empty() ? "." : folder,
                                PathOf(file.path).parent_path().empty() ? "." : PathOf(file.path).parent_path(),
                                error) &&
                            !error;
    for (size_t i = 0; i < file.gltf->files.size(); ++i) {
        const GltfSource::BufferFile &buffer = file.gltf->files[i];
        const bool changes = std::binary_search(changed.begin(), changed.end(), i);
        // Beside an output in the input's folder an unchanged buffer file is there already.
        if (!changes && sameFolder) continue;
        const std::filesystem::path name = PathOf(buffer.name);
        const bool climbs = name.is_absolute() || name.has_root_name() ||
                            std::any_of(name.begin(), name.end(), [](const auto &part) { return part == ".."; });
        if (climbs) {
            problem = {file.path, "",
                       "its buffer file \"" + buffer.name +
                           "\" is not inside the output's folder; it is not written there: write the run to .glb, "
                           ".lwo or .obj"};
            return false;
        }
        const std::string target = TextOf(folder / name);
        if (!changes && SameOutput(target, buffer.path)) continue;
        // Two buffers of one file would each write it from the bytes read, the second losing the
        // first's values.
        for (const GltfSource::BufferFile &other : file.gltf->files)
            if (&other != &buffer && other.path == buffer.path) {
                problem = {file.path, "",
                           "two of its buffers name the buffer file \"" + buffer.name +
                               "\"; it is not written: write the run to .glb, .lwo or .obj"};
                return false;
            }
        outputs.push_back({i, target, changes});
    }
    return true;
}

bool WriteGltfBuffer(const MeshFile &file, const BufferOutput &output, const OutputGuard &guard, Problem &problem,
                     Placement *placed) {
    const GltfSource::BufferFile &buffer = file.gltf->files.at(output.file);
    return WriteOutput(
        output.path,
        [&](ByteSink &sink, Problem &why) {
            if (!buffer.stamp) {
                why = {buffer.path, "", "was not read from a file here; it is not written again"};
                return false;
            }
            // The bytes read again, which must be those read.
            std::vector<uint8_t> was;
            if (!InputUnchanged({buffer.path, *buffer.stamp, false, buffer.digest}, why, &was)) return false;
            if (!output.changed) {
                sink.Put(was);
                return true;
            }
            if (WriteGltfFileOver(*file.gltf, file.mesh, output.file, was, sink, why)) return true;
            if (why.file.empty()) why.file = buffer.path;
            return false;
        },
        guard, problem, placed);
}

namespace {

std::optional<Format> OutputFormat(const std::string &path, Problem &problem) {
    if (path == kStandardOutput) return Format::kObj; // text, as a terminal or a pipe expects
    std::optional<Format> format = FormatOfPath(path);
    if (!format) problem = {path, "", "expected an output file named .lwo, .obj, .gltf or .glb"};
    return format;
}

} // namespace

bool CheckMeshOutput(const MeshFile &file, const std::string &path, bool overwriteInput, Problem &problem) {
    return CheckMeshOutput(file, path, InputGuard(file, overwriteInput), problem);
}

// Every format can be written from every file (a glTF file of another kind anew): the file
// does not change what is refused.
bool CheckMeshOutput(const MeshFile &, const std::string &path, const OutputGuard &guard, Problem &problem) {
    return OutputFormat(path, problem) && CheckOutput(path, guard, problem);
}

bool WriteMeshFile(const MeshFile &file, const std::string &path, bool overwriteInput, Problem &problem) {
    return WriteMeshFile(file, path, InputGuard(file, overwriteInput), problem);
}

bool WriteMeshFile(const MeshFile &file, const std::string &path, const OutputGuard &guard, Problem &problem,
                   Placement *placed, bool buffersApart) {
    std::optional<Format> format = OutputFormat(path, problem);
    if (!format) return false;
    if (!CheckOutput(path, guard, problem)) return false;
    // Known before the write: the input's identity changes with it.
    const bool overwriteInput = std::any_of(guard.inputs.begin(), guard.inputs.end(),
                                            [](const GuardedInput &input) { return input.replaceable; });
    const bool replacesInput = overwriteInput && !file.path.empty() && SameOutput(path, file.path);
    ReadAgain again(file, *format);
    if (!again.Read(problem)) return false;
    if (!WriteOutput(
            path, [&](ByteSink &sink, Problem &why) { return Encode(file, *format, sink, why, buffersApart); }, guard,
            problem, placed))
        return false;
    // The input holds other bytes now: the source keeps the ones read, as it does bytes from
    // elsewhere, so that a later write over it (refused unless the input is the same again)
    // stays what it was.
    if (replacesInput) again.Keep();
    return true;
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
