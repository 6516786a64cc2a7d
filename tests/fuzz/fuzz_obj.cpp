// Fuzz target: the OBJ reader. Any bytes are read or refused with a problem; a file that reads
// must be written back over its source unchanged, byte for byte, and a fresh file written from
// its mesh must read back to the same points, polygons and UV values.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "meshio/obj.h"
#include "mesh_compare.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    hostsim::Mesh mesh;
    meshio::ObjSource source;
    meshio::Problem problem;
    if (!meshio::ReadObj("fuzz.obj", bytes, mesh, source, problem)) {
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
