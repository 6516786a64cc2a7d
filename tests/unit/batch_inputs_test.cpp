// The --mesh values of a batch run: patterns matched by orbhost itself, and folders and
// patterns expanded into files, with names beyond ASCII among them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "runner/batch_inputs.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(BatchInputs, PatternForms) {
    struct Case {
        const char *pattern, *name;
        bool matches;
    } cases[] = {
        {"*.lwo", "a.lwo", true},
        {"*.lwo", "a.obj", false},
        {"*.lwo", ".lwo", true}, // the dot rule is the folder listing's, not the matcher's
        {"a?c.obj", "abc.obj", true},
        {"a?c.obj", "ac.obj", false},
        {"[ab]*", "b1", true},
        {"[!ab]*", "b1", false},
        {"[^ab]*", "c1", true},
        {"[^ab]*", "a1", false},
        {"[a-c]x", "cx", true},
        {"[a-c]x", "dx", false},
        {"[a-]x", "-x", true}, // a "-" before "]" is itself
        {"[]a]x", "]x", true}, // so is a "]" first in the set
        {"[!]]x", "]x", false},
        {"[x", "[x", true}, // a "[" that opens no set is itself
        {"[x", "x", false},
        {"*x*y", "axbxy", true},
        {"*x*y", "axbxyz", false},
        {"**", "", true},
        {"*", "", true},
        {"?", "", false},
        {"", "", true},
        {"", "a", false},
        {"a*b*c", "abc", true},
        {"a*b*c", "acb", false},
        {"*a*b", "aaab", true},
        {"*ab", "aabab", true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(orbhost::MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

// Every "*" used to try every split of the name again for the rest of the pattern: 7 "*a"
// against 64 bytes took seconds, each one more seven times longer. These would never end.
TEST(BatchInputs, ManyStarsAnswerAtOnce) {
    std::string stars;
    for (int i = 0; i < 30; ++i) stars += "*a";
    EXPECT_FALSE(orbhost::MatchesPattern(stars + "*b", std::string(200, 'a')));
    EXPECT_TRUE(orbhost::MatchesPattern(stars + "*b", std::string(199, 'a') + "b"));
    EXPECT_FALSE(orbhost::MatchesPattern(stars, std::string(29, 'a')));
    EXPECT_TRUE(orbhost::MatchesPattern(stars, std::string(30, 'a')));
    std::string sets;
    for (int i = 0; i < 30; ++i) sets += "*[a-c]?";
    EXPECT_FALSE(orbhost::MatchesPattern(sets + "x", std::string(200, 'b')));
}

// "?" and a set take one character of a UTF-8 name, never part of one; a byte that is no part
// of a UTF-8 character (a Latin-1 name on Linux) is one character of its own.
TEST(BatchInputs, PatternsCountCharacters) {
    struct Case {
        const char *pattern, *name;
        bool matches;
    } cases[] = {
        {"?.obj", "\xC3\x96.obj", true}, // Ö: two bytes
        {"??.obj", "\xC3\x96.obj", false},
        {"?.obj", "\xE6\xBC\xA2.obj", true},              // 漢: three bytes
        {"??.obj", "\xE6\xBC\xA2\xE5\xAD\x97.obj", true}, // 漢字
        {"?.obj", "\xF0\x9F\x98\x80.obj", true},          // 😀: four bytes
        {"*?.obj", "\xF0\x9F\x98\x80.obj", true},
        {"[\xC3\x84\xC3\x96].obj", "\xC3\x96.obj", true},  // [ÄÖ]
        {"[\xC3\x84\xC3\x96].obj", "\xC3\x9C.obj", false}, // Ü
        {"[!\xC3\x96]x", "\xC3\x96x", false},
        {"[!\xC3\x96]x", "\xC3\x84x", true},
        {"[\xD0\x90-\xD0\xAF]*", "\xD0\x96\xD1\x83\xD0\xBA", true},  // [А-Я]* against Жук
        {"[\xD0\x90-\xD0\xAF]*", "\xD0\xB6\xD1\x83\xD0\xBA", false}, // against жук
        {"*\xD1\x83*", "\xD0\x96\xD1\x83\xD0\xBA", true},
        {"?.obj", "\xE9.obj", true},      // Latin-1 é
        {"??.obj", "\xC3\x28.obj", true}, // a lead byte without its continuation
        {"?.obj", "\xC0\x80.obj", false}, // an overlong NUL is two bytes of their own
        {"[\xC3]*", "\xC3\x96", false},   // a lone lead byte in a set is not the character
    };
    for (const Case &c : cases)
        EXPECT_EQ(orbhost::MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " " << c.name;
}

class BatchInputsFolder : public testfiles::TempFolderTest {
protected:
    BatchInputsFolder() : TempFolderTest("inputs") {}
    void Put(const std::string &name) const { std::ofstream(Path(name)) << "v 0 0 0\n"; }
};

// Names are taken as the folder gives them and shown after the folder as written.
TEST_F(BatchInputsFolder, FoldersAndPatternsKeepEveryName) {
    fs::create_directories(Path("in/sub.obj"));
    for (const char *name : {"\xC3\x96.lwo", "\xD0\x96\xD1\x83\xD0\xBA.obj", "\xE6\xBC\xA2\xE5\xAD\x97.obj",
                             "\xF0\x9F\x98\x80.OBJ", "a.obj", ".hidden.obj", "notes.txt"})
        Put(std::string("in/") + name);
    const std::string in = Path("in");
    auto expand = [](const std::string &value) {
        std::vector<std::string> inputs;
        const std::optional<std::string> refusal = orbhost::ExpandInputs({value}, inputs);
        if (refusal) inputs.push_back("refused: " + *refusal);
        return inputs;
    };
    // Sorted by bytes: ASCII, then Ö (C3), Ж (D0), 漢 (E6), 😀 (F0); no folder, no other file.
    EXPECT_EQ(expand(in),
              (std::vector<std::string>{in + "/.hidden.obj", in + "/a.obj", in + "/\xC3\x96.lwo",
                                        in + "/\xD0\x96\xD1\x83\xD0\xBA.obj", in + "/\xE6\xBC\xA2\xE5\xAD\x97.obj",
                                        in + "/\xF0\x9F\x98\x80.OBJ"}));
    EXPECT_EQ(expand(in + "/?.*"),
              (std::vector<std::string>{in + "/a.obj", in + "/\xC3\x96.lwo", in + "/\xF0\x9F\x98\x80.OBJ"}));
    EXPECT_EQ(expand(in + "/??.obj"), (std::vector<std::string>{in + "/\xE6\xBC\xA2\xE5\xAD\x97.obj"}));
    // A pattern takes files only (sub.obj is a folder), in the case written, and no dot file.
    EXPECT_EQ(expand(in + "/*.obj"), (std::vector<std::string>{in + "/a.obj", in + "/\xD0\x96\xD1\x83\xD0\xBA.obj",
                                                               in + "/\xE6\xBC\xA2\xE5\xAD\x97.obj"}));
    EXPECT_EQ(expand(in + "/.*.obj"), (std::vector<std::string>{in + "/.hidden.obj"}));
    EXPECT_EQ(expand(in + "/\xC3\x96.lwo"), (std::vector<std::string>{in + "/\xC3\x96.lwo"}));
    EXPECT_EQ(expand(in + "/[!a]?.lwo"), (std::vector<std::string>{"refused: " + in + "/[!a]?.lwo: matches no file"}));
}

} // namespace

// Output names are compared as a Windows folder compares them: in one case, in every script.
TEST(BatchInputs, FoldedNamesMeetAsInAWindowsFolder) {
    struct Case {
        const char *a, *b;
        bool same;
    } cases[] = {
        {"x.lwo", "X.LWO", true},
        {"\xC3\x96.obj", "\xC3\xB6.OBJ", true},                                 // Ö, ö
        {"\xD0\x96\xD1\x83\xD0\xBA.obj", "\xD0\xB6\xD0\xA3\xD0\xBA.obj", true}, // Жук, жУк
        {"\xE6\xBC\xA2.obj", "\xE5\xAD\x97.obj", false},                        // 漢, 字
        {"\xC3\x96.obj", "O.obj", false},
        {"\xE9.obj", "\xC9.obj", false}, // Latin-1 bytes stay bytes
        {"\xC0\x80.obj", ".obj", false}, // an overlong NUL is no character
    };
    for (const Case &c : cases)
        EXPECT_EQ(orbhost::FoldedName(c.a) == orbhost::FoldedName(c.b), c.same) << c.a << " " << c.b;
}
