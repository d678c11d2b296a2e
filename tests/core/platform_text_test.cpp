// Integer parsing, case-insensitive comparison and the name list.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "platform/NameList.h"
#include "platform/PlatformError.h"
#include "platform/Text.h"
#include "support/Fixtures.h"

namespace {

// One line of the table: the text, whether it is a number, and its value. The value is not looked
// at when ok is false.
struct IntCase {
    const char* text;
    bool ok;
    std::int32_t value;
};

// Lets the test framework print a failing case as its text; without it the parameter would be
// shown as raw bytes.
std::ostream& operator<<(std::ostream& os, const IntCase& c) { return os << fx::Shown(c.text); }

class TryStrToIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(TryStrToIntTest, ReadsAsThePlatformDoes) {
    const IntCase& c = GetParam();
    // Starts at a value that is not in the table, so a call that reports success without storing a
    // number is noticed.
    std::int32_t value = 12345;
    EXPECT_EQ(TryStrToInt(c.text, value), c.ok) << '"' << c.text << '"';
    if (c.ok) {
        EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
    // -77 is not among the values of the table either, so the default cannot be mistaken for a
    // number that was read.
    EXPECT_EQ(StrToIntDef(c.text, -77), c.ok ? c.value : -77);
}

// Blanks may stand around a number but not inside it, and a sign comes before the hex prefix:
// "-$10" is -16. Hex digits fill the 32 bits as a pattern, so $80000000 is INT32_MIN and $FFFFFFFF
// is -1, while decimal 2147483648 is already out of range. $100000000 needs a 33rd bit and fails.
INSTANTIATE_TEST_SUITE_P(Table, TryStrToIntTest,
                         ::testing::Values(IntCase{"0", true, 0}, IntCase{"42", true, 42}, IntCase{"-42", true, -42},
                                           IntCase{"+7", true, 7}, IntCase{"  5  ", true, 5}, IntCase{"\t-3", true, -3},
                                           IntCase{"007", true, 7}, IntCase{"2147483647", true, 2147483647},
                                           IntCase{"-2147483648", true, INT32_MIN}, IntCase{"2147483648", false, 0},
                                           IntCase{"-2147483649", false, 0}, IntCase{"99999999999999999999", false, 0},
                                           IntCase{"$1F", true, 31}, IntCase{"$ff", true, 255},
                                           IntCase{"0x10", true, 16}, IntCase{"0X1a", true, 26},
                                           IntCase{"-$10", true, -16}, IntCase{"$FFFFFFFF", true, -1},
                                           IntCase{"$80000000", true, INT32_MIN}, IntCase{"$100000000", false, 0},
                                           IntCase{"0x", false, 0}, IntCase{"$", false, 0}, IntCase{"", false, 0},
                                           IntCase{"   ", false, 0}, IntCase{"-", false, 0}, IntCase{"+", false, 0},
                                           IntCase{"12a", false, 0}, IntCase{"1 2", false, 0}, IntCase{"abc", false, 0},
                                           IntCase{"--1", false, 0}, IntCase{"$G1", false, 0}, IntCase{"1.5", false, 0},
                                           IntCase{"0b101", false, 0}, IntCase{"true", false, 0}));

TEST(TextTest, CompareIgnoresAsciiCaseOnly) {
    EXPECT_EQ(AnsiCompareText("Tiles.STI", "tiles.sti"), 0);
    EXPECT_TRUE(SameText("ABC", "abc"));
    EXPECT_FALSE(SameText("abc", "abcd"));
    EXPECT_LT(AnsiCompareText("abc", "abcd"), 0);
    EXPECT_GT(AnsiCompareText("b", "A"), 0);
    // Letters fold to small letters, so "_" (between the capitals and the
    // small letters) sorts before every letter whatever its case.
    EXPECT_LT(AnsiCompareText("a_", "aZ"), 0);
    EXPECT_LT(AnsiCompareText("a_", "az"), 0);
    // 0xC0 is 192 and sorts after "a", 97. Compared as a signed char it would be -64 and sort
    // before it.
    EXPECT_LT(AnsiCompareText("A", "\xC0"), 0);  // other bytes compare by value, unsigned
}

TEST(TextTest, IntToStr) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-12), "-12");
    // This value does not fit a signed 32-bit integer; cut down to one it would print as -1.
    EXPECT_EQ(IntToStr(4294967295LL), "4294967295");
}

TEST(NameListTest, KeepsOrderDuplicatesAndObjects) {
    TObject a, b;
    TNameList list{"b.sti", "A.sti"};
    EXPECT_EQ(list.Add("b.sti", &a), 2);
    // Moves the others up by one and their objects with them: first, b.sti, A.sti, b.sti. The
    // search for "B.STI" then finds the earlier of two equal names, at 1.
    list.Insert(0, "first", &b);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[0], "first");
    EXPECT_EQ(list.Objects(0), &b);
    EXPECT_EQ(list.Objects(1), nullptr);
    EXPECT_EQ(list.Objects(3), &a);
    EXPECT_EQ(list.IndexOfText("B.STI"), 1);
    EXPECT_EQ(list.IndexOfText("a.sti"), 2);
    EXPECT_EQ(list.IndexOfText("c.sti"), -1);
    // Leaves first, A.sti, b.sti, so the second b.sti is now the one found, at 2.
    list.Delete(1);
    EXPECT_EQ(list.IndexOfText("b.sti"), 2);
    // Inserting at Count() is allowed and appends.
    list.Insert(list.Count(), "last");
    EXPECT_EQ(list[list.Count() - 1], "last");
}

TEST(NameListTest, IndexOutsideRaisesWithTheIndex) {
    TNameList list{"one"};
    // With one name in the list, these are just below the range, just past it and far past it.
    for (int bad : {-1, 1, 100}) {
        try {
            (void)list.Strings(bad);
            ADD_FAILURE() << bad;
        } catch (const EPlatformError& e) {
            EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(bad) + ")");
        }
    }
    EXPECT_THROW(list.SetString(1, "x"), EPlatformError);
    EXPECT_THROW(list.Objects(-1), EPlatformError);
    EXPECT_THROW(list.SetObject(5, nullptr), EPlatformError);
    EXPECT_THROW(list.Delete(1), EPlatformError);
    // Position 1 would append and be valid; 2 would leave a gap.
    EXPECT_THROW(list.Insert(2, "x"), EPlatformError);
    // None of the refused calls has changed the list.
    EXPECT_EQ(list.Count(), 1);
}

}  // namespace
