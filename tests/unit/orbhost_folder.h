// A test that runs orbhost as a program in a folder of its own: files put into the folder and
// read back whole, and two small OBJ meshes (one triangle, one quad, each with its UVs).
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "orbhost_process.h"
#include "temp_folder.h"

#ifndef ORB_HOST_PATH
#define ORB_HOST_PATH "orbhost"
#endif

namespace testfiles {

inline constexpr const char *kTriangleObj =
    "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0.2 0.1\nvt 0.6 0.1\nvt 0.4 0.9\nf 1/1 2/2 3/3\n";
inline constexpr const char *kQuadObj =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0.1 0.1\nvt 0.3 0.1\nvt 0.3 0.5\nvt 0.1 0.5\nf 1/1 2/2 3/3 4/4\n";

class OrbhostFolderTest : public TempFolderTest {
protected:
    using TempFolderTest::TempFolderTest;

    // `text` as the file `name` below the folder, its folders made.
    void Put(const std::string &name, const std::string &text) const {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary) << text;
    }
    std::string Get(const std::string &name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // orbhost run in the folder, which is also its temporary folder.
    ProcessOutcome Orbhost(const std::vector<std::string> &args) const {
        return RunProgram(ORB_HOST_PATH, args, folder_.string(), folder_.string(), 120);
    }
};

} // namespace testfiles
