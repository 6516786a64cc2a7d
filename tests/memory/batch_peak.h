// One `orbhost run`, `tool` or `draw` in this process, through the runner's batch entry point with the release
// module, its stderr captured and the peak heap of the run alone measured.
#pragma once

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "alloc_count.h"
#include "runner/batch.h"

namespace allocs {

struct BatchPeak {
    int status = 0;
    size_t peak = 0;  // bytes
    std::string said; // the run's stderr
};

// `args` follow "orbhost": the verb (run, tool, draw) and its arguments.
inline BatchPeak PeakOfBatch(const std::vector<std::string> &args) {
    CLI::App app;
    app.require_subcommand(1);
    orbhost::BatchCommands commands;
    orbhost::AddBatchCommands(app, commands, ORB_MODULE_PATH);
    std::vector<const char *> argv = {"orbhost"};
    for (const std::string &arg : args) argv.push_back(arg.c_str());
    app.parse(int(argv.size()), argv.data());
    BatchPeak result;
    ::testing::internal::CaptureStderr();
    Window run;
    result.status = *orbhost::RunBatchCommand(commands);
    result.peak = run.Peak();
    result.said = ::testing::internal::GetCapturedStderr();
    return result;
}

// `args` follow "orbhost run".
inline BatchPeak PeakOfBatchRun(const std::vector<std::string> &args) {
    std::vector<std::string> all = {"run"};
    all.insert(all.end(), args.begin(), args.end());
    return PeakOfBatch(all);
}

} // namespace allocs
