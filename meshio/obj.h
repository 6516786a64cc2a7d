// Wavefront OBJ files, read line by line and kept as lines. The mesh gets the points (v), the
// polygons (f), one texture map (vt) named kObjMapName, the materials (usemtl) as surfaces and
// the groups (g) and objects (o). A point's shared value is the one most of its corners use;
// corners that differ get per-polygon values. Writing back over the source changes only the
// vt lines whose values changed, the f lines whose texture references changed, and appends
// the vt lines that new values need: every other line stays as it was, byte for byte.
#pragma once

#include "hostsim/mesh.h"
#include "meshio/handedness.h"
#include "meshio/problem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace meshio {

inline constexpr const char *kObjMapName = "Texture";

struct ObjLine {
    std::string text;   // as read, continuation lines included, without the line end
    std::string ending; // "\n", "\r\n", "\r", or "" for a last line without one
};

struct ObjSource {
    std::vector<ObjLine> lines;
    std::vector<size_t> vtLines; // the line of each texture coordinate
    std::vector<hostsim::UV> vtValues;
    std::vector<size_t> faceLines; // the line of each polygon
    // Per polygon, per corner: the texture coordinate index (from 0), -1 for none.
    std::vector<std::vector<int64_t>> faceVt;
    bool hasMap = false;
    hostsim::UVMap map; // as read: a corner is written anew only when its value differs
    // The geometry as read: a write over the source may change UVs only.
    std::vector<std::array<double, 3>> points;
    std::vector<std::vector<uint32_t>> polygons;
};

bool ReadObj(const std::string &name, const std::vector<uint8_t> &bytes, hostsim::Mesh &mesh, ObjSource &source,
             Problem &problem);

// The map an OBJ file gets from a mesh: the current map, else kObjMapName, else the first.
const hostsim::UVMap *ObjMapOf(const hostsim::Mesh &mesh);

bool WriteObjOverSource(const ObjSource &source, const hostsim::Mesh &mesh, std::vector<uint8_t> &out,
                        Problem &problem);

// A new file: v lines, vt lines (one per distinct value), then the faces with usemtl, g and o
// lines where the polygon's surface or groups change. A mesh of layers (from LWO2) gets an o
// line per layer that holds polygons, named as the layer ("Layer N", Modeler's number, for an
// unnamed one; none for a lone unnamed layer), in place of its object groups; after an o line
// the faces' g and usemtl lines are given again. kConvert writes a LightWave mesh in OBJ's
// space (handedness.h).
bool WriteObjFresh(const hostsim::Mesh &mesh, std::vector<uint8_t> &out, Problem &problem,
                   Handedness handedness = Handedness::kKeep);

} // namespace meshio
