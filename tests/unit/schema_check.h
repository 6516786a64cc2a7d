// A result document checked against docs/result.schema.json by a real validator: python3's
// jsonschema, run by tests/check_schema.py. POSIX only, as the process helper is.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "orbhost_process.h"

namespace testfiles {

// Success when `document` (the text orbhost printed) is valid; else the validator's lines.
// The document is written into `folder` for the validator to read.
inline ::testing::AssertionResult MatchesSchema(const std::string &document, const std::filesystem::path &folder) {
    static std::atomic<int> count{0};
    const std::filesystem::path file = folder / ("document-" + std::to_string(count++) + ".json");
    std::ofstream(file, std::ios::binary) << document;
    // Its output goes to files of its own tag, beside those of a program the test runs.
    const ProcessOutcome checked = FinishProgram(
        StartProgram(ORB_PYTHON,
                     {std::string(ORB_SOURCE_DIR) + "/tests/check_schema.py",
                      std::string(ORB_SOURCE_DIR) + "/docs/result.schema.json", file.string()},
                     folder.string(), "", 60, "schema-check"));
    std::filesystem::remove(file);
    if (checked.status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the document does not match docs/result.schema.json:\n"
                                         << checked.err << "\n"
                                         << document;
}

} // namespace testfiles
