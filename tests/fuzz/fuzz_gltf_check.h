// What the glTF fuzz targets check of a file that reads: written back over itself unchanged it
// keeps every byte; written anew as the other kind it reads back with every triangle; with every texture coordinate moved it is written back or refused with a
// message, and what is written reads back with the values given and the same geometry (its
// size changed only where the write says it widened an accessor, or in a data URI written
// without the escapes it had).
#pragma once

#include <cstdint>
#include <vector>

#include "meshio/gltf.h"
#include "mesh_compare.h"

namespace fuzzmesh {

inline void CheckGltf(const char *target, const std::vector<uint8_t> &bytes) {
    hostsim::Mesh mesh;
    meshio::GltfSource source;
    meshio::Problem problem;
    if (!meshio::ReadGltf("fuzz.gltf", bytes, nullptr, mesh, source, problem)) {
        if (problem.message.empty()) Finding(target, "refused without a message");
        return;
    }
    std::vector<uint8_t> same;
    meshio::VectorSink sink(same);
    if (!meshio::WriteGltfOverSource(source, mesh, sink, problem))
        Finding(target, "an unchanged mesh cannot be written over its source");
    if (same != bytes) Finding(target, "an unchanged mesh written over its source changed bytes");

    // Written anew as the other kind, the mesh reads back with as many triangles: they were
    // read with three points at three positions, so none is left out on the way.
    std::vector<uint8_t> fresh;
    if (!meshio::WriteGltfFresh(mesh, !source.binary, fresh, problem)) {
        if (problem.message.empty()) Finding(target, "a new file refused without a message");
    } else {
        hostsim::Mesh anew;
        meshio::GltfSource anewSource;
        if (!meshio::ReadGltf("fresh.glb", fresh, nullptr, anew, anewSource, problem))
            Finding(target, "a new file does not read back");
        else if (anew.polygons.size() != mesh.polygons.size())
            Finding(target, "a new file reads back with another number of triangles");
    }

    for (hostsim::UVMap &map : mesh.maps) {
        map.points.Update([](uint32_t, hostsim::UV &value) { value = {0.5f, 0.25f}; });
        map.corners.clear();
    }
    std::vector<uint8_t> edited;
    meshio::VectorSink editedSink(edited);
    std::vector<std::string> notes;
    if (!meshio::WriteGltfOverSource(source, mesh, editedSink, problem, &notes)) {
        if (problem.message.empty()) Finding(target, "an edit refused without a message");
        return;
    }
    if (notes.empty() && source.binary && edited.size() != bytes.size())
        Finding(target, "an edit written back changed the file's size");
    hostsim::Mesh again;
    meshio::GltfSource againSource;
    if (!meshio::ReadGltf("edited.gltf", edited, nullptr, again, againSource, problem))
        Finding(target, "an edit written back does not read back");
    else if (const char *what = GeometryAndUVDiffer(mesh, again))
        Finding(target, what);
}

} // namespace fuzzmesh
