// Reads the version resource of orbtools.dll from the file's bytes, as Windows Explorer shows it
// under Properties > Details: the fixed file and product versions and the strings ProductName,
// ProductVersion, FileVersion and FileDescription, each compared with what the build says.
//
//   dll_version_check DLL VERSION PRODUCT DESCRIPTION     (VERSION as MAJOR.MINOR.PATCH)
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<unsigned char> bytes;
int failures = 0;

void Fail(const std::string &what) {
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++failures;
}

// Little-endian value at a file offset; 0 past the end, so a damaged file reads as empty.
template <typename T> T Read(size_t offset) {
    T value{};
    if (offset <= bytes.size() && sizeof(T) <= bytes.size() - offset) std::memcpy(&value, &bytes[offset], sizeof(T));
    return value;
}

struct Section {
    uint32_t va, size, raw;
};
std::vector<Section> sections;

// File offset of a relative virtual address, or 0 when no section holds it.
size_t OffsetOfRva(uint64_t rva) {
    for (const Section &s : sections)
        if (rva >= s.va && rva < uint64_t(s.va) + s.size) return size_t(rva - s.va + s.raw);
    return 0;
}

// The resource directory's RVA (data directory 2), or 0.
uint32_t LoadImage(const char *path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    uint32_t pe = Read<uint32_t>(0x3C);
    if (Read<uint32_t>(pe) != 0x00004550) return 0;
    size_t coff = size_t(pe) + 4, opt = coff + 20;
    if (Read<uint16_t>(opt) != 0x20B) return 0; // PE32+
    size_t sec = opt + Read<uint16_t>(coff + 16);
    for (uint16_t i = 0, n = Read<uint16_t>(coff + 2); i < n; ++i, sec += 40) {
        uint32_t vsize = Read<uint32_t>(sec + 8), rawSize = Read<uint32_t>(sec + 16);
        sections.push_back({Read<uint32_t>(sec + 12), vsize > rawSize ? vsize : rawSize, Read<uint32_t>(sec + 20)});
    }
    return Read<uint32_t>(opt + 112 + 2 * 8);
}

// The first entry of a resource directory with the given ID (any ID when `id` is negative):
// the entry's target, relative to the resource section, with the subdirectory bit kept.
bool FindEntry(size_t base, uint32_t directory, long id, uint32_t *target) {
    size_t dir = base + directory;
    unsigned named = Read<uint16_t>(dir + 12), ids = Read<uint16_t>(dir + 14);
    for (unsigned i = 0; i < named + ids && i < 4096; ++i) {
        size_t entry = dir + 16 + size_t(i) * 8;
        uint32_t name = Read<uint32_t>(entry);
        if (id >= 0 && ((name & 0x80000000u) || name != uint32_t(id))) continue;
        *target = Read<uint32_t>(entry + 4);
        return true;
    }
    return false;
}

size_t Align4(size_t at, size_t origin) { return origin + ((at - origin + 3) & ~size_t(3)); }

std::string Utf16At(size_t at, size_t end, size_t *after) {
    std::string text;
    while (at + 2 <= end) {
        uint16_t c = Read<uint16_t>(at);
        at += 2;
        if (c == 0) break;
        text += c < 0x80 ? char(c) : '?';
    }
    *after = at;
    return text;
}

// One block of the version data (wLength, wValueLength, wType, key, value, children); the
// strings of every String block below go into `strings`, the fixed info's offset into `fixed`.
void WalkBlock(size_t at, size_t end, size_t origin, int depth, std::map<std::string, std::string> &strings,
               size_t *fixed) {
    size_t length = Read<uint16_t>(at), valueLength = Read<uint16_t>(at + 2);
    uint16_t type = Read<uint16_t>(at + 4);
    if (length < 6 || at + length > end || depth > 4) return;
    size_t blockEnd = at + length, keyEnd;
    std::string key = Utf16At(at + 6, blockEnd, &keyEnd);
    size_t value = Align4(keyEnd, origin);
    size_t valueBytes = type == 1 ? valueLength * 2 : valueLength;
    if (depth == 0 && key == "VS_VERSION_INFO" && valueBytes >= 52) *fixed = value;
    if (depth == 3 && type == 1) {
        size_t ignored;
        strings[key] = Utf16At(value, blockEnd, &ignored);
        return;
    }
    for (size_t child = Align4(value + valueBytes, origin); child + 6 <= blockEnd;) {
        size_t childLength = Read<uint16_t>(child);
        if (childLength < 6) break;
        WalkBlock(child, blockEnd, origin, depth + 1, strings, fixed);
        child = Align4(child + childLength, origin);
    }
}

std::string VersionText(uint32_t ms, uint32_t ls) {
    return std::to_string(ms >> 16) + "." + std::to_string(ms & 0xFFFF) + "." + std::to_string(ls >> 16) + "." +
           std::to_string(ls & 0xFFFF);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s DLL VERSION PRODUCT DESCRIPTION\n", argv[0]);
        return 2;
    }
    const std::string version = argv[2], product = argv[3], description = argv[4];
    uint32_t resourceRva = LoadImage(argv[1]);
    size_t base = OffsetOfRva(resourceRva);
    if (resourceRva == 0 || base == 0) {
        Fail(std::string(argv[1]) + ": not a 64-bit PE image with a resource section");
        return 1;
    }
    // Type 16 (RT_VERSION), then the first name and the first language below it.
    uint32_t names, languages, data;
    if (!FindEntry(base, 0, 16, &names) || !(names & 0x80000000u) ||
        !FindEntry(base, names & 0x7FFFFFFF, -1, &languages) || !(languages & 0x80000000u) ||
        !FindEntry(base, languages & 0x7FFFFFFF, -1, &data) || (data & 0x80000000u)) {
        Fail("no version resource");
        return 1;
    }
    size_t info = OffsetOfRva(Read<uint32_t>(base + data));
    size_t size = Read<uint32_t>(base + data + 4);
    if (info == 0 || info >= bytes.size() || size > bytes.size() - info) {
        Fail("the version resource lies outside the file");
        return 1;
    }
    std::map<std::string, std::string> strings;
    size_t fixed = 0;
    WalkBlock(info, info + size, info, 0, strings, &fixed);

    const std::string full = version + ".0";
    if (fixed == 0 || Read<uint32_t>(fixed) != 0xFEEF04BD) {
        Fail("no fixed file information");
    } else {
        std::string file = VersionText(Read<uint32_t>(fixed + 8), Read<uint32_t>(fixed + 12));
        std::string prod = VersionText(Read<uint32_t>(fixed + 16), Read<uint32_t>(fixed + 20));
        if (file != full) Fail("fixed file version " + file + ", expected " + full);
        if (prod != full) Fail("fixed product version " + prod + ", expected " + full);
    }
    const std::pair<const char *, std::string> wanted[] = {
        {"ProductName", product},
        {"ProductVersion", version},
        {"FileVersion", version},
        {"FileDescription", description},
    };
    for (const auto &[key, want] : wanted) {
        auto found = strings.find(key);
        if (found == strings.end())
            Fail(std::string("no ") + key + " string");
        else if (found->second != want)
            Fail(std::string(key) + " is \"" + found->second + "\", expected \"" + want + "\"");
    }
    if (failures == 0)
        std::printf("version resource: %s %s, \"%s\"\n", product.c_str(), full.c_str(), description.c_str());
    return failures == 0 ? 0 : 1;
}
