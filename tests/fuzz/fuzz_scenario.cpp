// Fuzz target: the scenario reader. Any text must either read as a scenario or be refused with
// an InputError naming where; every other exception, crash or sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "runner/input.h"
#include "runner/scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    try {
        orbhost::ReadScenario(orbhost::ParseInput(text));
    } catch (const orbhost::InputError &) {
        // refused with a message: the reader's answer to a bad scenario
    }
    return 0;
}
