// What the whole-file benchmarks share (bench_files.cpp): the grids written as files and the
// temporary folder of the run, removed at exit.
#pragma once

#include <cstdint>
#include <string>

#include "meshio/meshfile.h"

namespace bench {

void RegisterFileRunBenchmarks();

// The grid of `quads` quads (GridMesh, centred on X = 0) written as OBJ or LWO2, made once per
// size and format; its path.
const std::string &GridFile(int64_t quads, meshio::Format format);

// A path in the run's temporary folder.
std::string FilePath(const std::string &name);

} // namespace bench
