/*
 * Turns the input files named on a command line into one ordered list of paths, each with its path
 * below the folder it was found in. GatherInputs expands the values first and then appends the
 * names read from list files. ExpandInputs sorts each value into folder, plain path or pattern,
 * and walks folders through ListFolder or ListTree, with KeepMesh or KeepMatch as the filter.
 * Patterns and names are cut into units before they are compared, so "?" stands for a whole
 * character and not one of its bytes. Failures travel as an optional string: none is success, and
 * a text is the refusal that ends the work at once.
 */
#include "batch_inputs.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "../meshio/path_text.h"
#include "utf8_text.h"

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cwctype>
#include <locale.h>
#endif

namespace orbhost {
namespace {

namespace fs = std::filesystem;

// "]" is not here because without a "[" before it, it is an ordinary character; a value with none
// of these three is never treated as a pattern.
constexpr const char *kPatternCharacters = "*?[";

// The extension is compared in lower case, so "BODY.OBJ" counts. A file called just ".obj" does
// not, since std::filesystem sees a name there and no extension.
bool IsMeshName(const std::string &name) {
    const std::string ext = AsciiLower(meshio::TextOf(meshio::PathOf(name).extension()));
    return ext == ".lwo" || ext == ".obj" || ext == ".gltf" || ext == ".glb";
}

// The entries of `folder` that are no folders and that `keep` accepts, sorted by name.
std::optional<std::string> ListFolder(const std::string &shown, const std::string &folder,
                                      bool (*keep)(const std::string &name, const std::string &pattern),
                                      const std::string &pattern, std::vector<std::string> &names) {
    std::error_code error;
    fs::directory_iterator it(meshio::PathOf(folder.empty() ? "." : folder), error), end;
    if (error) return shown + ": cannot read the folder: " + error.message();
    // A failed increment sets `error` and makes the iterator equal to `end`, so a folder that
    // breaks off halfway leaves the loop normally and is caught only by the check after it.
    for (; it != end; it.increment(error)) {
        std::error_code ignored;
        // is_directory follows links and is false when the status cannot be read, so a link to a
        // folder is skipped while a link whose target is gone can still be listed.
        if (it->is_directory(ignored)) continue;
        const std::string name = meshio::TextOf(it->path().filename());
        if (keep(name, pattern)) names.push_back(name);
    }
    if (error) return shown + ": cannot read the folder: " + error.message();
    // Directory iteration has no promised order; sorting makes repeated runs see the files in the
    // same sequence.
    std::sort(names.begin(), names.end());
    return std::nullopt;
}

// The files below `folder` (shown as `shown`) that `keep` accepts, with their paths below it
// ("charA/body.lwo"), in no order; a refusal names `said`. Names beginning with "." are left
// out, a link to a folder is not entered (a tree with a loop of links still ends).
std::optional<std::string> ListTree(const std::string &said, const std::string &shown, const std::string &folder,
                                    const std::string &below,
                                    bool (*keep)(const std::string &name, const std::string &pattern),
                                    const std::string &pattern, std::vector<FoundInput> &found) {
    std::error_code error;
    fs::directory_iterator it(meshio::PathOf(folder.empty() ? "." : folder), error), end;
    if (error) return said + ": cannot read the folder: " + error.message();
    // Subfolders are only noted during the loop and entered once it has ended, so the listing of a
    // parent is finished before those of its children begin.
    std::vector<std::string> folders;
    for (; it != end; it.increment(error)) {
        const std::string name = meshio::TextOf(it->path().filename());
        if (name.empty() || name[0] == '.') continue;
        std::error_code ignored;
        const std::string relative = below.empty() ? name : below + "/" + name;
        // symlink_status does not follow links, so only real folders are entered. A link to a
        // folder falls to the next branch, where is_directory does follow it and drops it.
        if (it->symlink_status(ignored).type() == fs::file_type::directory)
            folders.push_back(name);
        else if (!it->is_directory(ignored) && keep(name, pattern))
            found.push_back({JoinPath(shown, name), relative});
    }
    if (error) return said + ": cannot read the folder: " + error.message();
    // Each level extends three paths: the one shown to the user, the one opened on disk, and the
    // one below the start, joined with "/" on every system. A refusal from deeper down names the
    // subfolder that failed and not the value first given.
    for (const std::string &name : folders)
        if (auto e = ListTree(JoinPath(shown, name), JoinPath(shown, name),
                              meshio::TextOf(meshio::PathOf(folder.empty() ? "." : folder) / meshio::PathOf(name)),
                              below.empty() ? name : below + "/" + name, keep, pattern, found))
            return e;
    return std::nullopt;
}

// NextUnit moves `at` forward itself, which is why the loop has no step of its own.
std::vector<uint32_t> Units(const std::string &text) {
    std::vector<uint32_t> units;
    for (size_t at = 0; at < text.size();) units.push_back(NextUnit(text, at));
    return units;
}

// One step of a pattern: "*", "?", a set "[...]" (ranges of units, maybe negated), or one unit.
struct PatternStep {
    enum class Kind { Star, One, Set, Unit } kind = Kind::Unit;
    // Read for Kind::Unit only, as `negate` and `ranges` are for Kind::Set only.
    uint32_t unit = 0;
    bool negate = false;
    // Both ends are included; a single member is stored as a range from itself to itself.
    std::vector<std::pair<uint32_t, uint32_t>> ranges;

    bool Takes(uint32_t u) const {
        switch (kind) {
        case Kind::One:
            return true;
        case Kind::Unit:
            return u == unit;
        case Kind::Set: {
            bool found = false;
            for (const auto &[low, high] : ranges) found = found || (u >= low && u <= high);
            // With "[!a-c]", "b" is found and so refused, while "d" is not found and so taken.
            return found != negate;
        }
        // A star takes no fixed number of units, so MatchesPattern handles it before it asks
        // Takes.
        case Kind::Star:
            break;
        }
        return false;
    }
};

// A set runs from "[" to the first "]" after its first member ("[]a]" holds "]" and "a"), "!" or
// "^" first negates it, and "a-z" is a range unless the "-" comes last. A "[" that opens no set
// is a character of its own.
std::vector<PatternStep> Steps(const std::string &pattern) {
    const std::vector<uint32_t> p = Units(pattern);
    std::vector<PatternStep> steps;
    for (size_t i = 0; i < p.size();) {
        PatternStep step;
        if (p[i] == '*') {
            step.kind = PatternStep::Kind::Star;
            ++i;
            // A run of stars means the same as one, so "a**b" becomes three steps and not four.
            if (steps.empty() || steps.back().kind != PatternStep::Kind::Star) steps.push_back(step);
            continue;
        }
        if (p[i] == '?') {
            step.kind = PatternStep::Kind::One;
            steps.push_back(step);
            ++i;
            continue;
        }
        if (p[i] == '[') {
            size_t k = i + 1;
            step.kind = PatternStep::Kind::Set;
            // The bounds test covers a pattern that ends in "[". Adding the bool to `k` then skips
            // the negation sign when there is one.
            step.negate = k < p.size() && (p[k] == '!' || p[k] == '^');
            k += step.negate;
            bool closed = false;
            for (bool first = true; k < p.size(); first = false) {
                // `first` lets a "]" directly after the opening, or after the negation sign, be a
                // member and not the end of the set.
                if (p[k] == ']' && !first) {
                    closed = true;
                    break;
                }
                // In "[a-]" the unit after "-" is the closing "]", so "a" and "-" are stored as
                // two single members. A reversed range such as "z-a" is stored too, but no unit
                // lies in it.
                if (k + 2 < p.size() && p[k + 1] == '-' && p[k + 2] != ']') {
                    step.ranges.push_back({p[k], p[k + 2]});
                    k += 3;
                } else {
                    step.ranges.push_back({p[k], p[k]});
                    ++k;
                }
            }
            if (closed) {
                steps.push_back(std::move(step));
                i = k + 1;
                continue;
            }
            // No closing "]" was found: the members gathered so far are dropped and `i` still
            // points at the "[", so it becomes a plain unit and the text after it is read again as
            // ordinary pattern. "[ab" thus matches the name "[ab".
            step = PatternStep{};
        }
        step.unit = p[i++];
        steps.push_back(std::move(step));
    }
    return steps;
}

} // namespace

std::string JoinPath(const std::string &folder, const std::string &name) {
    if (folder.empty()) return name;
#ifdef _WIN32
    if (folder.back() == '\\') return folder + name;
    // A backslash is used only when the folder is written with backslashes alone; a folder with
    // any "/" in it, or with no separator at all, gets "/".
    const char separator = folder.find('/') == std::string::npos && folder.find('\\') != std::string::npos ? '\\' : '/';
#else
    const char separator = '/';
#endif
    // A folder that already ends in "/" gets no second one, so "maps/" and "maps" both give
    // "maps/a.obj".
    return folder.back() == '/' ? folder + name : folder + separator + name;
}

std::string AsciiLower(std::string text) {
    for (char &ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    return text;
}

#ifdef _WIN32
// The system's own upper-casing, which is what its folders compare names by.
std::string FoldedName(const std::string &name) {
    std::wstring wide = meshio::WideOf(name);
    if (!wide.empty()) CharUpperBuffW(wide.data(), DWORD(wide.size()));
    return meshio::Utf8Of(wide);
}
#else
// Each UTF-8 character upper-cased by the C library's Unicode tables; a byte that is no part of
// a UTF-8 character stays as it is.
std::string FoldedName(const std::string &name) {
    // Created once on the first call and kept for the life of the process, so every name is folded
    // by the same rules.
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    // Without that locale only ASCII letters are folded, and to lower case instead of upper.
    // Results are therefore good for comparing with each other, not for showing.
    if (unicode == locale_t(0)) return AsciiLower(name);
    std::string folded;
    folded.reserve(name.size());
    for (size_t at = 0; at < name.size();) {
        const uint32_t unit = NextUnit(name, at);
        // Values from kLoneByte up stand for stray bytes, not characters, and must not reach
        // towupper_l.
        AppendUnit(folded, unit >= kLoneByte ? unit : uint32_t(towupper_l(wint_t(unit), unicode)));
    }
    return folded;
}
#endif

// The usual matcher that goes back only to the last "*": a later "*" can take whatever an
// earlier one could, so trying every split of the earlier one again is never needed. Time is at
// most the pattern's steps times the name's units, however many "*" there are.
bool MatchesPattern(const std::string &pattern, const std::string &name) {
    const std::vector<PatternStep> steps = Steps(pattern);
    const std::vector<uint32_t> units = Units(name);
    constexpr size_t kNone = size_t(-1);
    // `afterStar` is the step after the last star and `starFrom` the first unit that star has not
    // taken. For "*ab" on "aab", the first "a" matches, "b" fails on the second "a", the star then
    // takes one unit, and "ab" matches the rest.
    size_t s = 0, n = 0, afterStar = kNone, starFrom = 0;
    while (n < units.size()) {
        if (s < steps.size() && steps[s].kind == PatternStep::Kind::Star) {
            afterStar = ++s;
            starFrom = n;
        } else if (s < steps.size() && steps[s].Takes(units[n])) {
            ++s, ++n;
        } else if (afterStar != kNone) {
            s = afterStar; // the last "*" takes one unit more
            n = ++starFrom;
        } else {
            return false;
        }
    }
    while (s < steps.size() && steps[s].kind == PatternStep::Kind::Star) ++s;
    // The name is used up here; steps still left over need units that are not there, so "a?" does
    // not match "a".
    return s == steps.size();
}

namespace {

// Sorted by the bytes of their paths below the folder: the same order on every system.
void SortByRelative(std::vector<FoundInput> &found) {
    // "/" is compared as a byte like the others, so "char-b/x.obj" comes before "char/x.obj", and
    // a folder's files need not stand next to its own name.
    std::sort(found.begin(), found.end(),
              [](const FoundInput &a, const FoundInput &b) { return a.relative < b.relative; });
}

std::string OwnName(const std::string &path) { return meshio::TextOf(meshio::PathOf(path).filename()); }

bool KeepMesh(const std::string &n, const std::string &) { return IsMeshName(n); }
// A leading dot has to be written out in the pattern: "*" leaves ".old.obj" alone and ".*" takes
// it. The extension is not tested, so "body*" can also bring in "body.txt".
bool KeepMatch(const std::string &n, const std::string &p) {
    return (n[0] != '.' || p[0] == '.') && MatchesPattern(p, n);
}

} // namespace

// Works without recursion and drops the relative paths. After a refusal, `inputs` still holds what
// the values before the refused one gave.
std::optional<std::string> ExpandInputs(const std::vector<std::string> &values, std::vector<std::string> &inputs) {
    std::vector<FoundInput> found;
    auto error = ExpandInputs(values, false, found);
    for (const FoundInput &f : found) inputs.push_back(f.path);
    return error;
}

// Values keep the order they were given in, sorting happens only within one folder or pattern, and
// a file named twice is listed twice.
std::optional<std::string> ExpandInputs(const std::vector<std::string> &values, bool recursive,
                                        std::vector<FoundInput> &inputs) {
    for (const std::string &value : values) {
        std::error_code error;
        const fs::path path = meshio::PathOf(value);
        // What exists is looked for before pattern characters, so a real file called "a[1].obj" is
        // taken as itself. symlink_status makes a link with a missing target count as existing
        // too.
        const bool exists = fs::exists(fs::symlink_status(path, error));
        if (exists && fs::is_directory(path, error)) {
            if (recursive) {
                std::vector<FoundInput> found;
                if (auto e = ListTree(value, value, value, "", KeepMesh, "", found)) return e;
                if (found.empty()) return value + ": the folder and the folders below it hold no .lwo, .obj, .gltf or .glb file";
                SortByRelative(found);
                inputs.insert(inputs.end(), found.begin(), found.end());
                continue;
            }
            std::vector<std::string> names;
            if (auto e = ListFolder(value, value, KeepMesh, "", names)) return e;
            if (names.empty()) return value + ": the folder holds no .lwo, .obj, .gltf or .glb file";
            for (const std::string &n : names) inputs.push_back({JoinPath(value, n), n});
            continue;
        }
        // A path that does not exist but has no pattern character is passed on as it is, without a
        // refusal here; the extension of a plainly named file is not checked either.
        if (exists || value.find_first_of(kPatternCharacters) == std::string::npos) {
            inputs.push_back({value, OwnName(value)});
            continue;
        }
        // The folder as written, with its separator, so that the matches are shown the same way.
#ifdef _WIN32
        const size_t cut = value.find_last_of("/\\");
#else
        const size_t cut = value.find_last_of('/');
#endif
        const std::string folder = cut == std::string::npos ? "" : value.substr(0, cut + 1);
        const std::string last = value.substr(folder.size());
        if (folder.find_first_of(kPatternCharacters) != std::string::npos)
            return value + ": a pattern is expanded in the file name only, not in the folders before it";
        if (recursive) {
            std::vector<FoundInput> found;
            if (auto e = ListTree(value, folder, folder, "", KeepMatch, last, found)) return e;
            if (found.empty()) return value + ": matches no file in the folder or the folders below it";
            SortByRelative(found);
            inputs.insert(inputs.end(), found.begin(), found.end());
            continue;
        }
        std::vector<std::string> names;
        if (auto e = ListFolder(value, folder, KeepMatch, last, names)) return e;
        if (names.empty()) return value + ": matches no file";
        for (const std::string &n : names) inputs.push_back({JoinPath(folder, n), n});
    }
    return std::nullopt;
}

// Names from lists are taken literally: a folder or a pattern in a list is not expanded. Newline
// lists come before NUL-ended ones, whatever their order on the command line.
std::optional<std::string> GatherInputs(const std::vector<std::string> &values, const std::vector<std::string> &lists,
                                        const std::vector<std::string> &lists0, bool recursive,
                                        std::vector<FoundInput> &inputs) {
    if (auto e = ExpandInputs(values, recursive, inputs)) return e;
    for (bool nul : {false, true})
        for (const std::string &list : nul ? lists0 : lists) {
            std::vector<std::string> names;
            if (auto e = ReadInputList(list, nul, names)) return e;
            for (const std::string &n : names) inputs.push_back({n, OwnName(n)});
        }
    return std::nullopt;
}

std::optional<std::string> SplitInputList(const std::string &text, bool nul, std::vector<std::string> &names) {
    const char end = nul ? '\0' : '\n';
    size_t line = 1;
    for (size_t at = 0; at < text.size(); ++line) {
        size_t stop = text.find(end, at);
        if (stop == std::string::npos) stop = text.size();
        std::string name = text.substr(at, stop - at);
        at = stop + 1;
        if (!nul && !name.empty() && name.back() == '\r') name.pop_back();
        // A NUL inside a line suggests that the list was made for the other option, so it is
        // refused with the line's number instead of being passed on as part of a path.
        if (!nul && name.find('\0') != std::string::npos)
            return "line " + std::to_string(line) + ": holds a NUL byte (a list of NUL-ended names is --mesh-list0)";
        if (!name.empty()) names.push_back(name);
    }
    return std::nullopt;
}

std::optional<std::string> ReadInputList(const std::string &file, bool nul, std::vector<std::string> &names) {
    const std::string option = nul ? "--mesh-list0 " : "--mesh-list ";
    std::string text;
    // "-" means standard input; a file really called "-" has to be given as "./-".
    if (file == "-") {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        if (std::cin.bad()) return option + "-: standard input cannot be read";
    } else {
        // Binary mode keeps the bytes as they are on every system; the "\r" of a Windows line end
        // is taken off later by SplitInputList.
        std::ifstream in(meshio::PathOf(file), std::ios::binary);
        if (!in) return option + file + ": cannot be read";
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) return option + file + ": cannot be read";
    }
    // The option and file are put in front here because SplitInputList knows only the text and the
    // line.
    if (auto error = SplitInputList(text, nul, names)) return option + file + ": " + *error;
    return std::nullopt;
}

} // namespace orbhost
