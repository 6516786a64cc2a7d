// The machine-readable codes of the result document: one for every message the module shows,
// found by the server and the message's identity (its kind and its fixed text), and one for
// every cause for which the runner refuses or fails a file. A code, once given, keeps its
// meaning: a pipeline may branch on it where the texts beside it are for people. Every code
// is in one of the two tables of codes.cpp, each with its meaning; docs/result-document.md
// lists them.
#pragma once

#include <optional>
#include <span>
#include <string>

namespace orbhost {

// The runner's causes: why a file's run was refused (exit status 2) or failed (1, 4 or a
// stopped status).
namespace code {
inline constexpr const char kReadFailed[] = "read-failed";              // the mesh file could not be read
inline constexpr const char kMapMissing[] = "map-missing";              // --map names no texture map of the file
inline constexpr const char kSelectionInvalid[] = "selection-invalid";  // a selection the file cannot take
inline constexpr const char kNothingSelected[] = "nothing-selected";    // nothing for the command to work on
inline constexpr const char kServerUnknown[] = "server-unknown";        // the module does not serve the command
inline constexpr const char kOptionInvalid[] = "option-invalid";        // an option value no run can take
inline constexpr const char kPanelRefused[] = "panel-refused";          // the panel did not take the options
inline constexpr const char kClickNoHandle[] = "click-no-handle";       // a tool click: the tool has no handle
inline constexpr const char kClickOutOfReach[] = "click-out-of-reach";  // a tool click: no handle in the radius
inline constexpr const char kOutputRefused[] = "output-refused";        // an output could not be written
inline constexpr const char kPictureFailed[] = "picture-failed";        // the picture could not be made
inline constexpr const char kModuleLoadFailed[] = "module-load-failed"; // the module could not be loaded
inline constexpr const char kHostViolation[] = "host-violation";        // the module broke a rule of the host
inline constexpr const char kNotRun[] = "not-run";                      // the file's child could not be started
inline constexpr const char kChildCrashed[] = "child-crashed";          // the file's child ended without a result
inline constexpr const char kStopped[] = "stopped";                     // a signal stopped the run of the file
} // namespace code

struct CodeEntry {
    const char *code;
    const char *meaning;
};

// Every refusal code, with its meaning.
std::span<const CodeEntry> RefusalCodes();

// A message of the module as the table knows it: its kind ("info", "warning", "error"), its
// first text ("" for a text that is a value, the measured length or the angle), its second
// text (null: any), the servers that show it (null: any) and its code.
struct MessageEntry {
    const char *code;
    const char *kind;
    const char *first;
    const char *second;
    const char *servers; // space-separated names
    const char *meaning;
};
std::span<const MessageEntry> MessageCodes();

// The code of one message of `server`; "module-other" for a message not in the table (a
// module other than ours).
inline constexpr const char kOtherMessage[] = "module-other";
std::string MessageCode(const std::string &server, const std::string &kind, const std::optional<std::string> &first,
                        const std::optional<std::string> &second);

} // namespace orbhost
