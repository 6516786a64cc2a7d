// The chunk, map and tag IDs the LWO2 reader and writer handle.
#pragma once

#include "hostsim/mesh.h"

#include <cstdint>

namespace meshio::lwo2 {

constexpr uint32_t Id(const char (&text)[5]) { return hostsim::PolygonTypeId(text); }

constexpr uint32_t kForm = Id("FORM");
constexpr uint32_t kLwo2 = Id("LWO2");
constexpr uint32_t kLayr = Id("LAYR");
constexpr uint32_t kPnts = Id("PNTS");
constexpr uint32_t kBbox = Id("BBOX");
constexpr uint32_t kPols = Id("POLS");
constexpr uint32_t kPtag = Id("PTAG");
constexpr uint32_t kTags = Id("TAGS");
constexpr uint32_t kVmap = Id("VMAP");
constexpr uint32_t kVmad = Id("VMAD");
constexpr uint32_t kVmpa = Id("VMPA");
constexpr uint32_t kTxuv = Id("TXUV");
constexpr uint32_t kSurf = Id("SURF");
constexpr uint32_t kPart = Id("PART");

// Chunks that belong to the layer whose LAYR they follow.
constexpr bool IsLayerChunk(uint32_t id) {
    return id == kLayr || id == kPnts || id == kBbox || id == kPols || id == kPtag || id == kVmap || id == kVmad ||
           id == kVmpa;
}

constexpr uint32_t kMaxVx = 0xFFFFFF;      // the largest index a VX can hold
constexpr uint32_t kMaxPolygonSize = 1023; // the low 10 bits of a polygon's count word

} // namespace meshio::lwo2
