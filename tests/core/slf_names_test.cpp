// Entry names of libraries: which can be written, the game's lookup name,
// the sort key and the wildcards of the library commands.
#include <gtest/gtest.h>

#include <string>

#include "formats/SlfNames.h"

namespace {

struct NameCase {
    const char* name;
    std::string entry;
    bool ok;
};

TEST(SlfNames, WhichNamesALibraryCanHold) {
    const NameCase cases[] = {
        {"Plain", "a.sti", true},
        {"Folders", "interface\\bars\\a.sti", true},
        {"Utf8", "t\xC3\xA9l\xC3\xA9.sti", true},
        {"FourByteUtf8", "\xF0\x9F\x98\x80.txt", true},
        {"Longest", std::string(255, 'a'), true},
        {"TooLong", std::string(256, 'a'), false},
        {"Empty", "", false},
        {"LoneContinuationByte", "a\x80.sti", false},
        {"Latin1", "t\xE9l\xE9.sti", false},
        {"Overlong", "\xC0\xAF.sti", false},
        {"Surrogate", "\xED\xA0\x80.sti", false},
        {"CutSequence", "a\xE2\x82", false},
        {"ControlByte", "a\tb", false},
        {"Absolute", "\\a.sti", false},
        {"DriveLetter", "c:a.sti", false},
        {"EmptyFolder", "a\\\\b", false},
        {"TrailingSeparator", "a\\", false},
        {"Dot", "a\\.\\b", false},
        {"DotDot", "..\\b", false},
        {"DotsInAName", "a..b\\...", true},
    };
    for (const NameCase& c : cases) EXPECT_EQ(SlfEntryNameProblem(c.entry).empty(), c.ok) << c.name;
}

TEST(SlfNames, LookupAndSortKeys) {
    EXPECT_EQ(SlfLookupName("Data\\Interface\\A.STI"), "data/interface/a.sti");
    EXPECT_EQ(SlfLookupName("\xC3\x89"), "\xC3\x89");  // only ASCII letters are folded
    EXPECT_EQ(SlfSortKey("Data\\A.STI"), "data\\a.sti");
    EXPECT_LT(SlfSortKey("B0"), SlfSortKey("b\\c"));
}

struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(SlfNames, Wildcards) {
    const MatchCase cases[] = {
        {"a.sti", "A.STI", true},
        {"interface/a.sti", "Interface\\a.sti", true},
        {"interface\\a.sti", "interface/a.sti", true},
        {"*.sti", "interface\\a.sti", true},
        {"*", "anything", true},
        {"interface/*", "interface\\bars\\x.sti", true},
        {"interface/*", "interfaces\\x.sti", false},
        {"?.sti", "a.sti", true},
        {"?.sti", "ab.sti", false},
        {"?.sti", "\xC3\xA9.sti", true},  // one character of two bytes
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*a", "bbb", false},
        {"a.sti", "a.sti.bak", false},
        {"", "", true},
        {"", "a", false},
        {"**", "", true},
        // A lone lead byte is a character of its own: the first "*" must
        // take it for the second to start inside the sequence after it.
        {"*\xC3*\xA9", "\xC3x\xC3\xA9", true},
        {"*x*\xA9", "x\xC3\xA9", false},  // "*" takes whole characters
        {"*?", "\xC3\xA9", true},
        {"*??", "\xC3\xA9", false},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(SlfNameMatches(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
    EXPECT_TRUE(SlfHasWildcard("a*"));
    EXPECT_TRUE(SlfHasWildcard("a?"));
    EXPECT_FALSE(SlfHasWildcard("a.sti"));
}

// Matching stays linear: a pattern of many stars against a long name that
// does not match ends (a backtracking matcher would take ages).
TEST(SlfNames, ManyStarsAgainstALongNameEnd) {
    const std::string pattern = "*a*a*a*a*a*a*a*a*a*a*b";
    EXPECT_FALSE(SlfNameMatches(pattern, std::string(250, 'a')));
}

}  // namespace
