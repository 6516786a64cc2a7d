// Wavefront OBJ files, read line by line and kept as the bytes read. The mesh gets the points (v),
// polygons (f), one texture map (vt) named kObjMapName, the materials (usemtl) as surfaces and
// the groups (g) and objects (o). A point's shared value is the one most of its corners use;
// corners that differ get per-polygon values. Writing back over the source changes only the
// vt lines whose values changed, the f lines whose texture references changed, and appends
// the vt lines that new values need: every other line stays as it was, byte for byte.
#pragma once

#include "hostsim/mesh.h"
#include "meshio/byte_sink.h"
#include "meshio/geometry_print.h"
#include "meshio/handedness.h"
#include "meshio/problem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace meshio {

inline constexpr const char *kObjMapName = "Texture";

// What a write over the source needs of the file as read. Lines are named by the offset of
// their first byte in `bytes`; a kept line runs to its line end, the lines it continues onto
// (a backslash before the line end) included.
struct ObjSource {
    std::vector<uint8_t> bytes;  // the file as read
    std::vector<size_t> vtLines; // the line of each texture coordinate
    std::vector<hostsim::UV> vtValues;
    std::vector<size_t> faceLines; // the line of each polygon
    // Per polygon its first corner in the arrays below, and one past the last polygon's.
    std::vector<size_t> cornerStarts;
    // Per corner: the texture coordinate index (from 0), kNoVt for none.
    static constexpr uint32_t kNoVt = 0xFFFFFFFF;
    std::vector<uint32_t> cornerVt;
    // The faces that count a texture coordinate index back (a negative one), in order: only
    // those move when new vt lines come before them.
    std::vector<uint32_t> backwardFaces;
    bool hasMap = false;
    // As read, what a corner without a vt showed: the points' shared values, and the values of
    // their own that such corners showed (a point used twice in a face, once with a vt). A
    // corner is written anew only when its value differs.
    hostsim::UVMap map;
    // The geometry as read: a write over the source may change UVs only.
    GeometryPrint geometry;
    // Per corner its point (from 0), while the file is read; empty after: the mesh has them.
    std::vector<uint32_t> cornerPoints;

    size_t Corners(size_t polygon) const { return cornerStarts[polygon + 1] - cornerStarts[polygon]; }
    // The texture coordinate index of a corner, -1 for none.
    int64_t FaceVt(size_t polygon, size_t corner) const {
        const uint32_t vt = cornerVt[cornerStarts[polygon] + corner];
        return vt == kNoVt ? -1 : int64_t(vt);
    }
};

// The source keeps the bytes.
bool ReadObj(const std::string &name, std::vector<uint8_t> bytes, hostsim::Mesh &mesh, ObjSource &source,
             Problem &problem);

// The map an OBJ file gets from a mesh: the current map, else kObjMapName, else the first.
const hostsim::UVMap *ObjMapOf(const hostsim::Mesh &mesh);

// Every refusal comes before the first byte is put.
bool WriteObjOverSource(const ObjSource &source, const hostsim::Mesh &mesh, ByteSink &out, Problem &problem);
// The same collected in `out` (replacing what it held).
bool WriteObjOverSource(const ObjSource &source, const hostsim::Mesh &mesh, std::vector<uint8_t> &out,
                        Problem &problem);

// Null, or the map's values all finite; else a problem naming the first that is not.
bool CheckObjValues(const hostsim::UVMap *map, Problem &problem);

// A new file: v lines, vt lines (one per distinct value), then the faces with usemtl, g and o
// lines where the polygon's surface or groups change. A mesh of layers (from LWO2) gets an o
// line per layer that holds polygons, named as the layer ("Layer N", Modeler's number, for an
// unnamed one; none for a lone unnamed layer), in place of its object groups; after an o line
// the faces' g and usemtl lines are given again. kConvert writes a LightWave mesh in OBJ's
// space (handedness.h). A refusal may come after some bytes were put.
bool WriteObjFresh(const hostsim::Mesh &mesh, ByteSink &out, Problem &problem,
                   Handedness handedness = Handedness::kKeep);
// The same collected in `out` (replacing what it held).
bool WriteObjFresh(const hostsim::Mesh &mesh, std::vector<uint8_t> &out, Problem &problem,
                   Handedness handedness = Handedness::kKeep);

} // namespace meshio
