// Fuzz target: the OBJ reader. Any bytes are read or refused with a problem; a file that reads
// must be written back over its source unchanged, byte for byte, and a fresh file written from
// its mesh must read back to the same points, polygons and UV values. Read again in parts of a
// few bytes on three threads, it must give the same problem or the same mesh.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "meshio/obj.h"
#include "meshio/threads.h"
#include "mesh_compare.h"

namespace {

// The same bytes read in parts on threads.
void ExpectTheSameInParts(const std::vector<uint8_t> &bytes, bool read, const meshio::Problem &problem,
                          const hostsim::Mesh &mesh) {
    const unsigned threads = meshio::FileThreads();
    const size_t partBytes = meshio::FilePartBytes();
    meshio::SetFileThreads(3);
    meshio::SetFilePartBytes(1 + bytes.size() / 5);
    hostsim::Mesh parts;
    meshio::ObjSource source;
    meshio::Problem why;
    const bool again = meshio::ReadObj("fuzz.obj", bytes, parts, source, why);
    meshio::SetFileThreads(threads);
    meshio::SetFilePartBytes(partBytes);
    if (again != read || why.Text() != problem.Text())
        fuzzmesh::Finding("fuzz_obj", "read in parts, the file gives another outcome or problem");
    else if (read)
        if (fuzzmesh::GeometryAndUVDiffer(mesh, parts) || !(mesh.polygonSurfaces == parts.polygonSurfaces) ||
            mesh.groups.size() != parts.groups.size())
            fuzzmesh::Finding("fuzz_obj", "read in parts, the file gives another mesh");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    hostsim::Mesh mesh;
    meshio::ObjSource source;
    meshio::Problem problem;
    const bool read = meshio::ReadObj("fuzz.obj", bytes, mesh, source, problem);
    ExpectTheSameInParts(bytes, read, problem, mesh);
    if (!read) {
        if (problem.message.empty()) fuzzmesh::Finding("fuzz_obj", "refused without a message");
        return 0;
    }
    std::vector<uint8_t> same;
    if (!meshio::WriteObjOverSource(source, mesh, same, problem))
        fuzzmesh::Finding("fuzz_obj", "an unchanged mesh cannot be written over its source");
    if (same != bytes) fuzzmesh::Finding("fuzz_obj", "an unchanged mesh written over its source changed bytes");

    std::vector<uint8_t> fresh;
    if (!meshio::WriteObjFresh(mesh, fresh, problem)) return 0; // a mesh the format cannot hold
    hostsim::Mesh again;
    meshio::ObjSource againSource;
    if (!meshio::ReadObj("fresh.obj", fresh, again, againSource, problem))
        fuzzmesh::Finding("fuzz_obj", "a freshly written file does not read back");
    if (const char *what = fuzzmesh::GeometryAndUVDiffer(mesh, again)) fuzzmesh::Finding("fuzz_obj", what);
    return 0;
}
