// orbbenchgrid QUADS OUT.lwo|OUT.obj: writes orbbench's grid of QUADS quads (GridMesh) as LWO2,
// or as OBJ for a name ending in .obj, so that bench/python_bench.py times the Python package on
// the very mesh orbbench's given/ runs use, and scripts/wine-ratio.sh times whole runs on it.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bench/meshes.h"
#include "meshio/lwo2.h"
#include "meshio/obj.h"
#include "meshio/path_text.h"

int main(int argc, char **argv) {
    if (argc != 3 || std::atoll(argv[1]) <= 0) {
        std::cerr << "usage: orbbenchgrid QUADS OUT.lwo|OUT.obj\n";
        return 2;
    }
    std::vector<uint8_t> bytes;
    meshio::Problem problem;
    const std::string name = argv[2];
    const bool obj = name.size() >= 4 && name.compare(name.size() - 4, 4, ".obj") == 0;
    const hostsim::Mesh grid = bench::GridMesh(std::atoll(argv[1]));
    if (!(obj ? meshio::WriteObjFresh(grid, bytes, problem) : meshio::WriteLwo2Fresh(grid, bytes, problem))) {
        std::cerr << "orbbenchgrid: " << problem.Text() << "\n";
        return 1;
    }
    std::ofstream out(meshio::PathOf(argv[2]), std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << "orbbenchgrid: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
