// The Khronos glTF validator (tools/gltf-validator, run with Node) over files the tests wrote:
// none may have an error. Without the validator in the build it checks nothing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orbhost_process.h"

namespace testfiles {

inline void ExpectValidGltf(const std::vector<std::string> &paths, const std::string &folder) {
#ifdef ORB_GLTF_VALIDATE
    std::vector<std::string> args{ORB_GLTF_VALIDATE};
    args.insert(args.end(), paths.begin(), paths.end());
    const ProcessOutcome outcome = RunProgram(ORB_GLTF_NODE, args, folder, "", 120);
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
#else
    (void)paths;
    (void)folder;
#endif
}

} // namespace testfiles
