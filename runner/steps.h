// Several commands in one run (`orbhost run --steps FILE IN...`): a JSON list of steps, each a
// server with its options as the command line takes them (`{"server": "UV_Sym_Pol", "pairs":
// "x"}`, `{"server": "RoundUVValue", "resolution": 1024, "points": "all"}`), played in order on
// each file, each on the mesh the one before left. A step is turned into the command line it
// stands for and read by the same option table, with the same checks.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch.h"

namespace orbhost {

// The steps of `path`, each as the options of one `orbhost run SERVER ...` (no inputs, no
// outputs); or the refusal "FILE: [1].resolution: expected one of ..., found "100"".
std::optional<std::string> ReadSteps(const std::string &path, const std::string &modulePath,
                                     std::vector<BatchCommands> &steps);

// The refusal of an option given beside --steps that belongs in a step (a panel option, a
// selection, --map, --pairs), or none.
std::optional<std::string> StepsCommandLineRefusal(const BatchCommands &c);

} // namespace orbhost
