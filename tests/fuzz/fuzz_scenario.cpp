// Fuzz target: the scenario reader. Any text must either read as a scenario or be refused with
// an InputError naming where; every other exception, crash or sanitizer report is a finding.
// What is read is echoed into a result document: each step's value must print.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hostsim/json.h"
#include "runner/input.h"
#include "runner/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    orbhost::Scenario scenario;
    try {
        scenario = orbhost::ReadScenario(orbhost::ParseInput(text));
    } catch (const orbhost::InputError &) {
        return 0; // refused with a message: the reader's answer to a bad scenario
    }
    for (const orbhost::Step &step : scenario.steps)
        if (hostsim::Pretty(step.given).empty() || hostsim::Dump(step.given).empty()) {
            std::fprintf(stderr, "fuzz_scenario: %s printed nothing\n", step.path.c_str());
            std::abort();
        }
    return 0;
}
