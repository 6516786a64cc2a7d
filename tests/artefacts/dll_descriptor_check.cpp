// Reads orbtools.dll as bytes, without loading it: finds the export `_mod_descrip`, and checks
// the descriptor, the server table and the tag lists the host will read from it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Checks a 64-bit PE file from its bytes alone. Load must run first: it fills Image with the
// content, the image base, the section table and the export directory's address, and main then
// goes from the export to the descriptor and on to the server rows. Addresses stored in the file
// become file offsets through OffsetOfVa or OffsetOfRva before Read uses them, and offset 0 stands
// for "not found". Fail prints and counts without stopping, so one run can report several
// mismatches, and the final exit code comes from that count.
struct Image {
    std::vector<unsigned char> bytes;
    uint64_t imageBase = 0;
    struct Section {
        uint32_t va, vsize, raw, rawSize;
    };
    std::vector<Section> sections;
    uint32_t exportRva = 0;
};

int failures = 0;

void Fail(const std::string &what) {
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++failures;
}

// A value that would run past the end reads as zero, so a short file shows up as a failed
// comparison. The bytes are copied as stored, which needs a little-endian machine to run the
// check.
template <typename T> T Read(const Image &img, size_t offset) {
    T value{};
    if (offset + sizeof(T) <= img.bytes.size()) std::memcpy(&value, &img.bytes[offset], sizeof(T));
    return value;
}

// File offset of a relative virtual address, or 0 when no section holds it.
size_t OffsetOfRva(const Image &img, uint64_t rva) {
    // A section covers the larger of its two sizes. With va 0x1000 and raw 0x400, RVA 0x1010 lies
    // 0x10 into the section and gives file offset 0x410.
    for (const auto &s : img.sections)
        if (rva >= s.va && rva < uint64_t(s.va) + std::max(s.vsize, s.rawSize)) return size_t(rva - s.va + s.raw);
    return 0;
}

// For absolute pointers. With image base 0x180000000, address 0x180001010 is looked up as RVA
// 0x1010. An address below the base, such as a null pointer, gives the same 0 as an unmapped one.
size_t OffsetOfVa(const Image &img, uint64_t va) {
    if (va < img.imageBase) return 0;
    return OffsetOfRva(img, va - img.imageBase);
}

// A bad address gives a marker text that equals none of the expected names, so the caller's
// comparison fails and its message shows why. Reading stops at a zero byte, the end of the file or
// 256 characters.
std::string StringAtVa(const Image &img, uint64_t va) {
    size_t at = OffsetOfVa(img, va);
    if (at == 0) return "<bad pointer>";
    std::string text;
    while (at < img.bytes.size() && img.bytes[at] != 0 && text.size() < 256) text += char(img.bytes[at++]);
    return text;
}

bool Load(const char *path, Image &img) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    img.bytes.assign(std::istreambuf_iterator<char>(in), {});
    // The word at 0x3C holds the offset of the PE signature. The 20-byte COFF header follows the
    // signature, then the optional header, then the section table.
    uint32_t pe = Read<uint32_t>(img, 0x3C);
    if (Read<uint32_t>(img, pe) != 0x00004550) return false;
    size_t coff = pe + 4;
    uint16_t sectionCount = Read<uint16_t>(img, coff + 2);
    uint16_t optionalSize = Read<uint16_t>(img, coff + 16);
    size_t opt = coff + 20;
    if (Read<uint16_t>(img, opt) != 0x20B) return false; // PE32+
    img.imageBase = Read<uint64_t>(img, opt + 24);
    // In a PE32+ optional header the data directories begin at byte 112, and the export directory
    // is the first.
    img.exportRva = Read<uint32_t>(img, opt + 112);
    // The optional header's size is taken from the file, because the section table starts directly
    // after it. Each table entry is 40 bytes.
    size_t sec = opt + optionalSize;
    for (uint16_t i = 0; i < sectionCount; ++i, sec += 40)
        img.sections.push_back({Read<uint32_t>(img, sec + 12), Read<uint32_t>(img, sec + 8),
                                Read<uint32_t>(img, sec + 20), Read<uint32_t>(img, sec + 16)});
    return true;
}

struct Row {
    const char *className, *name;
    // Indexes kTagTexts and listVas in main. Index 0 is not used by any row.
    int tagList; // 1 {spnt, Orbtools}, 2 {pnt, Orbtools}, 3 {Orbtools}
};

// The order counts: main only moves forward through this table, so the DLL may leave rows out but
// not reorder them.
const Row kRows[] = {
    {"CommandSequence", "UV_SetAlign", 1},    {"CommandSequence", "UV_XSymmetrize", 1},
    {"CommandSequence", "UV_YSymmetrize", 1}, {"CommandSequence", "RoundUVValue", 2},
    {"MeshEditTool", "UV_Sym_Tool", 2},       {"CommandSequence", "UV_Sym_Pol", 3},
    {"CommandSequence", "UV_GetAngle", 1},    {"CommandSequence", "UV_GetLength", 1},
    {"CommandSequence", "UV_RotX", 1},        {"CommandSequence", "UV_RotY", 1},
};

// Turns a tag list into one text, such as "0x20000 Orbtools;", so a single comparison covers tags,
// strings and order. Entries are 16 bytes: string pointer, tag, padding. A null string pointer
// ends the list; an unmapped address, or eight entries without an end, gives a text marked
// unterminated.
std::string TagsAt(const Image &img, uint64_t va, uint64_t *listVa) {
    *listVa = va;
    std::string text;
    size_t at = OffsetOfVa(img, va);
    for (int i = 0; at != 0 && i < 8; ++i, at += 16) {
        uint64_t str = Read<uint64_t>(img, at);
        uint32_t tag = Read<uint32_t>(img, at + 8);
        uint32_t pad = Read<uint32_t>(img, at + 12);
        if (pad != 0) Fail("tag entry padding is not 0");
        if (str == 0) {
            if (tag != 0) Fail("tag list end marker has a tag");
            return text;
        }
        char code[16];
        std::snprintf(code, sizeof code, "%#x", tag);
        text += std::string(code) + " " + StringAtVa(img, str) + ";";
    }
    return text + "<unterminated>";
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s orbtools.dll\n", argv[0]);
        return 2;
    }
    Image img;
    if (!Load(argv[1], img)) {
        std::fprintf(stderr, "%s: not a 64-bit PE image\n", argv[1]);
        return 1;
    }
    size_t exp = OffsetOfRva(img, img.exportRva);
    if (exp == 0) {
        Fail("no export directory");
        return 1;
    }
    uint32_t functionCount = Read<uint32_t>(img, exp + 20);
    uint32_t nameCount = Read<uint32_t>(img, exp + 24);
    if (functionCount != 1 || nameCount != 1) Fail("the DLL must export exactly one symbol");
    // The names table holds RVAs, so two lookups are needed: one for the table, one for the name
    // it points to.
    uint32_t nameRva = Read<uint32_t>(img, OffsetOfRva(img, Read<uint32_t>(img, exp + 32)));
    std::string name = StringAtVa(img, img.imageBase + nameRva);
    if (name != "_mod_descrip") Fail("the export is '" + name + "', not _mod_descrip");
    // With a single export, the first entry of the address table is the descriptor, and no ordinal
    // lookup is needed.
    uint32_t symbolRva = Read<uint32_t>(img, OffsetOfRva(img, Read<uint32_t>(img, exp + 28)));
    size_t d = OffsetOfRva(img, symbolRva);

    if (Read<uint32_t>(img, d) != 0x04121994) Fail("sysSync");
    if (Read<uint32_t>(img, d + 4) != 3) Fail("sysVersion");
    if (Read<uint32_t>(img, d + 8) != 0x300) Fail("sysMachine");
    if (Read<uint32_t>(img, d + 12) != 0) Fail("descriptor padding");
    if (OffsetOfVa(img, Read<uint64_t>(img, d + 16)) == 0) Fail("startup pointer");
    if (OffsetOfVa(img, Read<uint64_t>(img, d + 24)) == 0) Fail("shutdown pointer");
    // The descriptor is four 32-bit words followed by three 8-byte pointers, at 16, 24 and 32. If
    // this one is bad, the row loop is skipped.
    size_t row = OffsetOfVa(img, Read<uint64_t>(img, d + 32));
    if (row == 0) Fail("serverDefs pointer");

    // The rows present must be those of the full table, in its order, with shared tag lists.
    const char *kTagTexts[] = {"", "0x50000 spnt;0x20000 Orbtools;", "0x50000 pnt;0x20000 Orbtools;",
                               "0x20000 Orbtools;"};
    // The address at which each tag list was first seen; 0 means not seen yet.
    uint64_t listVas[4] = {0, 0, 0, 0};
    size_t next = 0;
    int rows = 0;
    // A row is four 8-byte pointers. An all-zero row ends the table, and the limit of 16 ends the
    // loop if that row is absent.
    for (; row != 0 && rows < 16; row += 32, ++rows) {
        uint64_t cls = Read<uint64_t>(img, row), nm = Read<uint64_t>(img, row + 8);
        uint64_t act = Read<uint64_t>(img, row + 16), tags = Read<uint64_t>(img, row + 24);
        if (cls == 0 && nm == 0 && act == 0 && tags == 0) break;
        // If the DLL holds only UV_XSymmetrize and UV_RotX, next stops at 1, moves to 2, then
        // skips to 8.
        std::string c = StringAtVa(img, cls), n = StringAtVa(img, nm);
        while (next < std::size(kRows) && n != kRows[next].name) ++next;
        if (next == std::size(kRows)) {
            Fail("row " + std::to_string(rows) + " '" + n + "' is unknown or out of order");
            break;
        }
        // Stepping past the match makes a repeated name run off the end of kRows and fail.
        const Row &want = kRows[next++];
        if (c != want.className) Fail(n + ": class " + c);
        if (OffsetOfVa(img, act) == 0) Fail(n + ": activation pointer");
        uint64_t listVa;
        std::string t = TagsAt(img, tags, &listVa);
        if (t != kTagTexts[want.tagList]) Fail(n + ": tags " + t);
        // Equal text is not enough: rows with the same tags must point to the same list.
        if (listVas[want.tagList] != 0 && listVas[want.tagList] != listVa) Fail(n + ": tag list not shared by pointer");
        listVas[want.tagList] = listVa;
        std::printf("%-16s %-15s %s\n", c.c_str(), n.c_str(), t.c_str());
    }
    if (rows == 0) Fail("the server table is empty");
    if (failures == 0) std::printf("descriptor, %d server rows and their tags are as the host expects\n", rows);
    return failures == 0 ? 0 : 1;
}
