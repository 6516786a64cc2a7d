#include "meshio/meshfile.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#define ORB_GETPID _getpid
#else
#include <unistd.h>
#define ORB_GETPID getpid
#endif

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

bool ReadMeshBytes(const std::string &path, Format format, std::vector<uint8_t> bytes,
                   MeshFile &file, Problem &problem) {
    file = MeshFile{};
    file.path = path;
    file.format = format;
    if (format == Format::kLwo2) {
        auto source = std::make_shared<LwoSource>();
        if (!ReadLwo2(path, std::move(bytes), file.mesh, *source, problem)) return false;
        file.lwo = std::move(source);
    } else {
        auto source = std::make_shared<ObjSource>();
        if (!ReadObj(path, bytes, file.mesh, *source, problem)) return false;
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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        problem = {path, "", std::string("cannot be opened: ") + std::strerror(errno)};
        return false;
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        problem = {path, "", "cannot be read"};
        return false;
    }
    return ReadMeshBytes(path, *format, std::move(bytes), file, problem);
}

bool EncodeMeshFile(const MeshFile &file, Format format, std::vector<uint8_t> &out, Problem &problem) {
    bool written;
    if (format == Format::kLwo2)
        written = file.lwo && file.format == format ? WriteLwo2OverSource(*file.lwo, file.mesh, out, problem)
                                                    : WriteLwo2Fresh(file.mesh, out, problem);
    else
        written = file.obj && file.format == format ? WriteObjOverSource(*file.obj, file.mesh, out, problem)
                                                    : WriteObjFresh(file.mesh, out, problem);
    if (!written && problem.file.empty()) problem.file = file.path;
    return written;
}

bool WriteFileAtomically(const std::string &path, const std::vector<uint8_t> &bytes, Problem &problem) {
    static std::atomic<unsigned> counter{0};
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string name = ".";
    name += target.filename().string();
    name += ".tmp-";
    name += std::to_string(ORB_GETPID());
    name += '-';
    name += std::to_string(counter++);
    const fs::path temporary = folder / name;
#ifdef _WIN32
    int fd = _open(temporary.string().c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, 0666);
#else
    int fd = open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
#endif
    if (fd < 0) {
        problem = {path, "", "cannot create a temporary file in its folder: " + std::string(std::strerror(errno))};
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (ok && done < bytes.size()) {
        size_t chunk = std::min<size_t>(bytes.size() - done, 1u << 20);
#ifdef _WIN32
        int n = _write(fd, bytes.data() + done, unsigned(chunk));
#else
        ssize_t n = write(fd, bytes.data() + done, chunk);
#endif
        if (n <= 0) ok = false;
        else done += size_t(n);
    }
    int saved = errno;
#ifdef _WIN32
    ok = ok && _commit(fd) == 0;
    ok = _close(fd) == 0 && ok;
#else
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
#endif
    if (!ok) {
        if (saved == 0) saved = errno;
        std::error_code ignored;
        fs::remove(temporary, ignored);
        problem = {path, "", "cannot be written: " + std::string(std::strerror(saved))};
        return false;
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        problem = {path, "", "cannot be put in place: " + error.message()};
        return false;
    }
    return true;
}

bool WriteMeshFile(const MeshFile &file, const std::string &path, bool overwriteInput, Problem &problem) {
    std::optional<Format> format = FormatOfPath(path);
    if (!format) {
        problem = {path, "", "expected an output file named .lwo or .obj"};
        return false;
    }
    std::error_code error;
    if (!overwriteInput && !file.path.empty() && fs::exists(path, error) &&
        fs::equivalent(path, file.path, error)) {
        problem = {path, "", "is the input file; it is only overwritten in place when asked"};
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!EncodeMeshFile(file, *format, bytes, problem)) return false;
    return WriteFileAtomically(path, bytes, problem);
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
