// The input files of a batch run, as --mesh values name them: files, folders of mesh files and
// patterns, expanded by orbhost itself so that they work where no shell expands them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orbhost {

// Expands --mesh values into input files in order: a folder gives its .lwo and .obj files
// (any case, sorted by name, subfolders not entered), a value naming no file but holding *, ?
// or [...] in its last component gives the files that pattern matches (sorted by name; a name
// beginning with "." only when the pattern does), anything else is taken as it is. Returns the
// refusal for a pattern that matches nothing or an empty folder.
std::optional<std::string> ExpandInputs(const std::vector<std::string> &values, std::vector<std::string> &inputs);

// An input file found, as shown (the folder or pattern as written, then the path below it),
// and its path below the folder that found it, with "/" between folders ("charA/body.lwo"),
// which an output folder mirrors; a file named as it is, or in a list, has its own name there.
struct FoundInput {
    std::string path, relative;
};

// As above, and with `recursive` a folder gives the .lwo and .obj files of its whole tree and a
// pattern matches its file-name part in its folder and every folder below: sorted by the UTF-8
// bytes of the relative path, names beginning with "." (files and folders) left out, links to
// folders not entered.
std::optional<std::string> ExpandInputs(const std::vector<std::string> &values, bool recursive,
                                        std::vector<FoundInput> &inputs);

// Every input a verb is given: `values` expanded as above, then the names of each list
// (`lists` of lines, `lists0` of NUL-ended names) in order. Returns the first refusal.
std::optional<std::string> GatherInputs(const std::vector<std::string> &values, const std::vector<std::string> &lists,
                                        const std::vector<std::string> &lists0, bool recursive,
                                        std::vector<FoundInput> &inputs);

// The names of an input list (--mesh-list, --mesh-list0): one a line (a CR before the LF
// dropped), or with `nul` ended by NUL bytes; empty entries skipped, names not expanded.
// Returns the refusal for a bad entry ("line N: ..."): in a list of lines, one holding a NUL.
std::optional<std::string> SplitInputList(const std::string &text, bool nul, std::vector<std::string> &names);

// Reads the input list `file` (- for standard input) and adds its names to `names`; returns
// the refusal, naming the file, for one that cannot be read or holds a bad entry.
std::optional<std::string> ReadInputList(const std::string &file, bool nul, std::vector<std::string> &names);

// Whether `name` matches the pattern: * any run of characters, ? one, [abc], [a-z], [!abc].
bool MatchesPattern(const std::string &pattern, const std::string &name);

// `name` inside `folder` as the user wrote the folder, so that messages show the path they
// gave: joined with "/", or on Windows with "\\" when the folder is written with backslashes only.
std::string JoinPath(const std::string &folder, const std::string &name);

// The text with A-Z made a-z (option values taken in any case).
std::string AsciiLower(std::string text);

// A file name in the one case a Windows folder compares names in: two names that fold alike
// ("Ö.lwo" and "ö.LWO") cannot both be in one such folder.
std::string FoldedName(const std::string &name);

} // namespace orbhost
