// LightWave object files (LWO2): an IFF FORM of chunks. The reader exposes the geometry, the
// layers, the surfaces and the TXUV maps (VMAP per-point and VMAD per-polygon values) and keeps
// the file's bytes with the place of every chunk; writing back over that source copies every chunk whose content did not
// change and rewrites only the VMAP and VMAD chunks of the maps whose values changed, where
// they stood (or, when the new values name points or polygons the layer defines only after
// the chunk, where a new chunk of that kind would go).
#pragma once

#include "hostsim/mesh.h"
#include "meshio/byte_sink.h"
#include "meshio/geometry_print.h"
#include "meshio/handedness.h"
#include "meshio/lwo2_ids.h"
#include "meshio/problem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace meshio {

struct LwoChunk {
    uint32_t id = 0;
    size_t offset = 0;   // of the chunk's header in the file
    uint32_t length = 0; // of its data, without the pad byte
    int layer = -1;      // the layer it belongs to (index into Mesh::layers), -1 for none
};

// A TXUV map chunk of dimension 2. Its entries stay in the source's bytes, in file order, the
// reader having checked each: a VX point, a VX polygon for a VMAD (indices the layer's own),
// then two F4 values.
struct LwoUVChunk {
    size_t chunk = 0;        // index into LwoSource::chunks
    bool perPolygon = false; // a VMAD
    std::string name;
    size_t entries = 0; // offset in the file of the first entry, just after the chunk's name
    size_t count = 0;   // of entries
    // The layer's points and polygons defined before the chunk: the only ones it may name.
    uint32_t pointsBefore = 0;
    uint32_t polygonsBefore = 0;
};

struct LwoSource {
    // The file as read. A writer over the source needs them; between a read and a write they
    // may be let go and read again (meshfile.h).
    std::vector<uint8_t> bytes;
    std::vector<LwoChunk> chunks;
    std::vector<LwoUVChunk> uvChunks;
    // Index into chunks of each layer's LAYR; -1 for geometry that came before any LAYR.
    std::vector<int> layerChunks;
    // The geometry as read: a write over the source may change UVs only.
    std::vector<hostsim::Layer> layers;
    GeometryPrint geometry;

    // The mesh's points and polygons are the ones read (by the fingerprint).
    bool SameGeometry(const hostsim::Mesh &mesh) const;
};

// The largest point or polygon index a VX can hold within one layer: a layer holds at most
// maxIndex + 1 points, and is written with at most that many points and polygons. Files
// always have the default; a lower one lets tests reach the bound with small files.
struct LwoLimits {
    uint32_t maxIndex = lwo2::kMaxVx;
};

// Reads an LWO2 file's bytes; `name` is the file name that problems carry.
bool ReadLwo2(const std::string &name, std::vector<uint8_t> bytes, hostsim::Mesh &mesh, LwoSource &source,
              Problem &problem, const LwoLimits &limits = {});

// The file for `mesh` written over its source, which holds its bytes: identical bytes where
// nothing changed. Every refusal comes before the first byte is put.
bool WriteLwo2OverSource(const LwoSource &source, const hostsim::Mesh &mesh, ByteSink &out, Problem &problem);
// The same collected in `out` (replacing what it held).
bool WriteLwo2OverSource(const LwoSource &source, const hostsim::Mesh &mesh, std::vector<uint8_t> &out,
                         Problem &problem);

// A new file for a mesh that came from elsewhere: TAGS, then per layer LAYR, PNTS, BBOX, the
// VMAPs, POLS (one per run of a polygon type), PTAG SURF and PART, the VMADs. A mesh without
// layers whose objects (OBJ "o") hold consecutive runs of polygons that use consecutive ranges
// of points gets a layer per object run (polygons before the first one or outside every one in
// unnamed layers between them; each layer's points from where the last one's end up to the
// highest one its polygons use, the last layer to the end), numbered from 0, and the objects
// are not also written as parts; otherwise one layer, objects and groups as parts. kConvert
// writes an OBJ mesh in LightWave's space (handedness.h). The FORM's size is put in its header
// once the rest is out (ByteSink::Patch); a refusal may come after some bytes were put.
bool WriteLwo2Fresh(const hostsim::Mesh &mesh, ByteSink &out, Problem &problem, const LwoLimits &limits = {},
                    Handedness handedness = Handedness::kKeep);
// The same collected in `out` (replacing what it held).
bool WriteLwo2Fresh(const hostsim::Mesh &mesh, std::vector<uint8_t> &out, Problem &problem,
                    const LwoLimits &limits = {}, Handedness handedness = Handedness::kKeep);

} // namespace meshio
