// The result document of `--json` (run, tool, draw; info has its own files, info.h): what a
// pipeline reads of a run. Its shape is docs/result-document.md, checked by
// docs/result.schema.json; `schema` names the shape, and a change to it that a reader could
// trip over takes a new name.
#pragma once

#include <string>
#include <vector>

#include "../hostsim/json.h"
#include "batch.h"
#include "batch_result.h"

namespace orbhost {

inline constexpr const char kResultSchema[] = "orbhost-result/1";

// {"version": orbhost's version}.
hostsim::Json OrbhostJson();
// The module as loaded: its path and the digest of its bytes, which tells two builds apart
// where a version number would not (the module names no version of its own); the digest is
// null when the file cannot be read.
hostsim::Json ModuleJson(const std::string &path);
// The options as understood: every option of the verb, typed, with the defaults filled in
// where they do not depend on the file (`jobs`, the files run at once, as given by the caller).
hostsim::Json OptionsJson(const BatchCommands &c, unsigned jobs);

// "run", "tool" or "draw".
std::string VerbOf(const BatchCommands &c);

// The whole document of a run: its head, then `files`, each an entry as ToJson prints one.
hostsim::Json ResultDocument(const BatchCommands &c, hostsim::Json files, int status, unsigned jobs);

} // namespace orbhost
