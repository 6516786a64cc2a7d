// Playing a read scenario against the loaded module: one host, every step in order, and the
// result document of the contract.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "../hostsim/host.h"
#include "module.h"
#include "scenario.h"

namespace orbhost {

struct PlayResult {
    // Per step played: the host's record of a run or tool step; none for a select or
    // currentMap step, which calls nothing of the module.
    std::vector<std::optional<hostsim::StepRecord>> steps;
    std::vector<hostsim::Violation> violations;
    // The result document: the printed records (steps, violations), the final maps and the
    // desktop. Empty when a scenario error ended the play.
    Json document;
    // Per step: how many values each map changed (shared values and corner values); empty
    // when not counted.
    std::vector<std::map<std::string, int>> changes;
    std::optional<std::string> scenarioError; // found while playing: exit 2
    hostsim::Mesh mesh;                       // the mesh after the last step (batch runs write it to a file)
};

// Throws InputError for a step naming a server the module does not have.
void CheckServers(const Scenario &scenario, const Module &module);
struct PlayOptions {
    // The document's "final" maps; left empty otherwise (a batch run never prints them, and on
    // a file of many maps they are its largest part).
    bool finalMaps = true;
    // PlayResult::changes; counting keeps a copy of the maps as they were before each step,
    // which a batch run, counting its own way, does without.
    bool countChanges = true;
};

PlayResult Play(const Scenario &scenario, const Module &module, PlayOptions options = {});
// The same, the host taking the scenario's mesh instead of a copy of it (it is left empty): a
// batch run on a large file holds one copy of the geometry.
PlayResult Play(Scenario &&scenario, const Module &module, PlayOptions options = {});

} // namespace orbhost
