/*
 * Turns the input values of a command into a flat list of file paths, in the order given. A folder
 * stands for the mesh files directly inside it, a pattern for the matching files of one folder,
 * and other values pass through unchanged. ExpandInputs picks the case; the folder and pattern
 * cases share ListFolder, each with its own filter, and JoinPath puts the folder back in front of
 * each name. Errors come back as message text, and an empty optional means success.
 */
#include "batch_inputs.h"

#include <algorithm>
#include <filesystem>

namespace orbhost {
namespace {

namespace fs = std::filesystem;

constexpr const char *kPatternCharacters = "*?[";

bool IsMeshName(const fs::path &name) {
    const std::string ext = AsciiLower(name.extension().string());
    return ext == ".lwo" || ext == ".obj";
}

// The entries of `folder` that are no folders and that `keep` accepts, sorted by name.
std::optional<std::string> ListFolder(const std::string &shown, const std::string &folder,
                                      bool (*keep)(const std::string &name, const std::string &pattern),
                                      const std::string &pattern, std::vector<std::string> &names) {
    // A failed increment(error) turns the iterator into the end iterator, so the loop just stops;
    // the check after it tells a broken listing from a complete one.
    std::error_code error;
    fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), error), end;
    if (error) return shown + ": cannot read the folder: " + error.message();
    for (; it != end; it.increment(error)) {
        // Kept apart from the loop's error: an entry whose type cannot be read counts as no folder
        // and stays in the list.
        std::error_code ignored;
        if (it->is_directory(ignored)) continue;
        const std::string name = it->path().filename().string();
        if (keep(name, pattern)) names.push_back(name);
    }
    if (error) return shown + ": cannot read the folder: " + error.message();
    // Directory order is unspecified; sorting gives the same order on each run.
    std::sort(names.begin(), names.end());
    return std::nullopt;
}

bool MatchAt(const std::string &p, size_t i, const std::string &n, size_t j) {
    while (i < p.size()) {
        const char c = p[i];
        if (c == '*') {
            // Tries each possible length for the star, including none and the whole rest: "*.obj"
            // on "a.obj" fails at k = 0 and matches at k = 1.
            for (size_t k = j; k <= n.size(); ++k)
                if (MatchAt(p, i + 1, n, k)) return true;
            return false;
        }
        if (j >= n.size()) return false;
        if (c == '?') {
            ++i, ++j;
            continue;
        }
        if (c == '[') {
            size_t k = i + 1;
            const bool negate = k < p.size() && (p[k] == '!' || p[k] == '^');
            k += negate;
            bool found = false, closed = false;
            for (bool first = true; k < p.size(); first = false) {
                // A "]" directly after the opening or the negation is a member, so "[]a]" accepts
                // "]" or "a".
                if (p[k] == ']' && !first) {
                    closed = true;
                    break;
                }
                // A "-" just before the closing "]" is no range: "[a-]" accepts "a" or "-".
                if (k + 2 < p.size() && p[k + 1] == '-' && p[k + 2] != ']') {
                    found |= n[j] >= p[k] && n[j] <= p[k + 2];
                    k += 3;
                } else {
                    found |= n[j] == p[k];
                    ++k;
                }
            }
            if (closed) {
                // For "[!a]" and the character "a" both flags are true, so the match fails.
                if (found == negate) return false;
                i = k + 1, ++j;
                continue;
            }
            // a "[" that opens no set is a character of its own
        }
        if (c != n[j]) return false;
        ++i, ++j;
    }
    return j == n.size();
}

} // namespace

std::string JoinPath(const std::string &folder, const std::string &name) {
    if (folder.empty()) return name;
#ifdef _WIN32
    if (folder.back() == '\\') return folder + name;
    const char separator = folder.find('/') == std::string::npos && folder.find('\\') != std::string::npos ? '\\' : '/';
#else
    const char separator = '/';
#endif
    return folder.back() == '/' ? folder + name : folder + separator + name;
}

std::string AsciiLower(std::string text) {
    for (char &ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
    return text;
}

bool MatchesPattern(const std::string &pattern, const std::string &name) { return MatchAt(pattern, 0, name, 0); }

std::optional<std::string> ExpandInputs(const std::vector<std::string> &values, std::vector<std::string> &inputs) {
    for (const std::string &value : values) {
        std::error_code error;
        const fs::path path(value);
        // symlink_status does not follow links, so a dangling link counts as existing and is
        // passed on as given.
        const bool exists = fs::exists(fs::symlink_status(path, error));
        if (exists && fs::is_directory(path, error)) {
            std::vector<std::string> names;
            if (auto e = ListFolder(
                    value, value, [](const std::string &n, const std::string &) { return IsMeshName(n); }, "", names))
                return e;
            if (names.empty()) return value + ": the folder holds no .lwo or .obj file";
            for (const std::string &n : names) inputs.push_back(JoinPath(value, n));
            continue;
        }
        // Existence is tested first, so a real file named "a[1].obj" is taken literally. A missing
        // name without pattern characters also passes, unreported here.
        if (exists || value.find_first_of(kPatternCharacters) == std::string::npos) {
            inputs.push_back(value);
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
        // Past this check the pattern character must be in `last`, so `last` is not empty and the
        // filter may read p[0].
        if (folder.find_first_of(kPatternCharacters) != std::string::npos)
            return value + ": a pattern is expanded in the file name only, not in the folders before it";
        std::vector<std::string> names;
        if (auto e = ListFolder(
                value, folder,
                [](const std::string &n, const std::string &p) {
                    // Names starting with a dot need a pattern that starts with a literal dot; "*"
                    // skips them.
                    return (n[0] != '.' || p[0] == '.') && MatchesPattern(p, n);
                },
                last, names))
            return e;
        if (names.empty()) return value + ": matches no file";
        for (const std::string &n : names) inputs.push_back(JoinPath(folder, n));
    }
    return std::nullopt;
}

} // namespace orbhost
