// Palette files (.act, .gpl, .pal, .col) written and read back, read from
// files as paint programs write them, and refused when damaged; the game's
// colour sets (ja2pal.dat) read and applied entry by entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/ColourSets.h"
#include "formats/PaletteFiles.h"
#include "support/ColourSetsFile.h"

namespace {

// The length comes from the literal's terminating NUL, which is not copied, so a file in these
// tests ends exactly where its text ends.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A palette whose every entry differs from every other.
TPaletteBytes Distinct() {
    TPaletteBytes p{};
    // Red alone tells the entries apart; green falls while red rises, so swapped channels show as
    // well. Blue wraps in its byte: entry 40 is 40, 215, 27, since 40 * 7 + 3 = 283 and 283 - 256
    // = 27.
    for (int i = 0; i < kPaletteEntries; ++i) {
        p[3 * i] = static_cast<std::uint8_t>(i);
        p[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
        p[3 * i + 2] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    return p;
}

// Each kind goes through the writer, both ways of telling the kind, and the reader. The capitals
// in the paths and the dot in dir.d check that the ending is compared without regard to case and
// taken from the file name, not from the folder.
TEST(PaletteFiles, EachKindWrittenReadsBackTheSamePalette) {
    const struct {
        const char* name;
        EPaletteFile kind;
        const char* path;
    } kinds[] = {{"act", EPaletteFile::kAct, "x.ACT"},
                 {"gpl", EPaletteFile::kGpl, "dir.d/x.gpl"},
                 {"pal", EPaletteFile::kPal, "x.pal"},
                 {"col", EPaletteFile::kCol, "x.Col"}};
    const TPaletteBytes palette = Distinct();
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.name);
        std::vector<std::uint8_t> bytes = WritePaletteFile(k.kind, palette, "Soldier");
        EPaletteFile byContent{}, byName{};
        ASSERT_TRUE(PaletteFileByContent(bytes, byContent));
        EXPECT_EQ(byContent, k.kind);
        ASSERT_TRUE(PaletteFileByExtension(k.path, byName));
        EXPECT_EQ(byName, k.kind);
        TPaletteBytes read{};
        int entries = 0;
        ASSERT_EQ(ReadPaletteFile(bytes, k.kind, read, entries), rc::kOk);
        EXPECT_EQ(entries, 256);
        EXPECT_EQ(read, palette);
    }
}

TEST(PaletteFiles, BinaryLayoutsHoldTheirFields) {
    const TPaletteBytes palette = Distinct();
    std::vector<std::uint8_t> act = WritePaletteFile(EPaletteFile::kAct, palette);
    ASSERT_EQ(act.size(), 768u);
    EXPECT_TRUE(std::equal(act.begin(), act.end(), palette.begin()));

    std::vector<std::uint8_t> col = WritePaletteFile(EPaletteFile::kCol, palette);
    // 8 bytes of header and 768 of colours. The first field holds this whole size, low byte first:
    // 0x08 + 0x03 * 256 = 776.
    ASSERT_EQ(col.size(), 776u);
    const std::vector<std::uint8_t> header = {0x08, 0x03, 0, 0, 0x23, 0xB1, 0, 0};  // 776, 0xB123, version 0
    EXPECT_EQ(std::vector<std::uint8_t>(col.begin(), col.begin() + 8), header);
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), col.begin() + 8));
}

TEST(PaletteFiles, TextLayoutsBeginAsPaintProgramsExpect) {
    TPaletteBytes palette{};
    // Entry 1 starts at byte 3. Its numbers have three, one and two digits, so the texts below
    // show that .gpl pads each to three places and .pal does not pad.
    palette[3] = 255, palette[4] = 8, palette[5] = 16;
    std::vector<std::uint8_t> gpl = WritePaletteFile(EPaletteFile::kGpl, palette, "Soldier");
    const std::string gplStart =
        "GIMP Palette\nName: Soldier\nColumns: 16\n#\n  0   0   0\tIndex 0\n255   8  16\tIndex 1\n";
    EXPECT_EQ(std::string(gpl.begin(), gpl.end()).substr(0, gplStart.size()), gplStart);
    std::vector<std::uint8_t> pal = WritePaletteFile(EPaletteFile::kPal, palette);
    std::string text(pal.begin(), pal.end());
    const std::string palStart = "JASC-PAL\r\n0100\r\n256\r\n0 0 0\r\n255 8 16\r\n";
    EXPECT_EQ(text.substr(0, palStart.size()), palStart);
    // Three header lines and 256 colours, each ended by a line feed, the last one too.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 259);
}

// Files as other programs write them: fewer entries (the rest black),
// comments, names, CR LF or LF.
TEST(PaletteFiles, ReadsFilesOfOtherPrograms) {
    std::vector<std::uint8_t> act772(772, 0);
    act772[3] = 9, act772[6] = 7;  // entry 2 would count only with count 3
    // The count stands high byte first: 0 * 256 + 2 = 2. Entry 2 has a colour in the file but lies
    // past the count, so it must come out black.
    act772[768] = 0, act772[769] = 2, act772[770] = 0xFF, act772[771] = 0xFF;
    const struct {
        const char* name;
        EPaletteFile kind;
        std::vector<std::uint8_t> bytes;
        int entries;
        std::vector<std::uint8_t> firstEntries;  // the rest must be black
    } cases[] = {
        {"GplCommentsAndNames",
         EPaletteFile::kGpl,
         Bytes("GIMP Palette\r\nName: Vests\r\nColumns: 4\r\n# a comment\r\n\r\n 10  20  30\tred vest\r\n"
               "40 50 60\r\n  1\t2 3 Untitled\r\n"),
         3,
         {10, 20, 30, 40, 50, 60, 1, 2, 3}},
        {"GplWithoutNameLine", EPaletteFile::kGpl, Bytes("GIMP Palette\n255 255 255\n"), 1, {255, 255, 255}},
        {"PalFewEntriesLf", EPaletteFile::kPal, Bytes("JASC-PAL\n0100\n2\n1 2 3\n4 5 6\n"), 2, {1, 2, 3, 4, 5, 6}},
        {"PalTrailingBlankLine", EPaletteFile::kPal, Bytes("JASC-PAL\r\n0100\r\n1\r\n7 8 9\r\n\r\n"), 1, {7, 8, 9}},
        {"ActWithCount", EPaletteFile::kAct, act772, 2, {0, 0, 0, 9, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPaletteBytes read;
        // A filler that is in no case's colours: an entry the reader skipped instead of blackening
        // would keep it and fail the comparison.
        read.fill(0xAA);
        int entries = 0;
        ASSERT_EQ(ReadPaletteFile(c.bytes, c.kind, read, entries), rc::kOk);
        EXPECT_EQ(entries, c.entries);
        std::vector<std::uint8_t> expected(768, 0);
        std::copy(c.firstEntries.begin(), c.firstEntries.end(), expected.begin());
        EXPECT_EQ(std::vector<std::uint8_t>(read.begin(), read.end()), expected);
        EPaletteFile kind{};
        EXPECT_TRUE(PaletteFileByContent(c.bytes, kind));
        EXPECT_EQ(kind, c.kind);
    }
}

TEST(PaletteFiles, RefusesDamagedFilesAndLeavesThePaletteAlone) {
    std::string tooMany = "GIMP Palette\n";
    // One colour more than the 256 a palette holds. Each line is valid by itself, so only their
    // number can be the reason for the refusal.
    for (int i = 0; i < 257; ++i) tooMany += "1 2 3\n";
    // The kind is passed to the reader, not worked out from the bytes, so a wrong first line or an
    // odd size is met by the reader itself. The .act sizes 767 and 769 lie one byte either side of
    // a valid 768.
    const struct {
        const char* name;
        EPaletteFile kind;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"GplValueOver255", EPaletteFile::kGpl, Bytes("GIMP Palette\n1 256 3\n")},
        {"GplTwoNumbers", EPaletteFile::kGpl, Bytes("GIMP Palette\n1 2\n")},
        {"GplNegative", EPaletteFile::kGpl, Bytes("GIMP Palette\n-1 2 3\n")},
        {"GplNumberRunsIntoText", EPaletteFile::kGpl, Bytes("GIMP Palette\n1 2 3x\n")},
        {"Gpl257Colours", EPaletteFile::kGpl, Bytes(tooMany)},
        {"GplNoColours", EPaletteFile::kGpl, Bytes("GIMP Palette\nName: x\n")},
        {"GplWrongFirstLine", EPaletteFile::kGpl, Bytes("GIMP palette\n1 2 3\n")},
        {"PalFewerLinesThanCount", EPaletteFile::kPal, Bytes("JASC-PAL\r\n0100\r\n3\r\n1 2 3\r\n4 5 6\r\n")},
        {"PalCountOver256", EPaletteFile::kPal, Bytes("JASC-PAL\r\n0100\r\n257\r\n")},
        {"PalCountZero", EPaletteFile::kPal, Bytes("JASC-PAL\r\n0100\r\n0\r\n")},
        {"PalOtherVersion", EPaletteFile::kPal, Bytes("JASC-PAL\r\n0200\r\n1\r\n1 2 3\r\n")},
        {"PalNameAfterColour", EPaletteFile::kPal, Bytes("JASC-PAL\r\n0100\r\n1\r\n1 2 3 red\r\n")},
        {"PalMoreLinesThanCount", EPaletteFile::kPal, Bytes("JASC-PAL\r\n0100\r\n1\r\n1 2 3\r\n4 5 6\r\n")},
        {"ActShort", EPaletteFile::kAct, std::vector<std::uint8_t>(767, 1)},
        {"ActLong", EPaletteFile::kAct, std::vector<std::uint8_t>(769, 1)},
        {"ColShort", EPaletteFile::kCol, std::vector<std::uint8_t>(775, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start with values that a partial read would overwrite. They may change only
        // once the whole file has proved good: PalFewerLinesThanCount, for one, has two valid
        // colours before its fault.
        TPaletteBytes read = Distinct();
        int entries = -1;
        EXPECT_EQ(ReadPaletteFile(c.bytes, c.kind, read, entries), rc::kBadPaletteFile);
        EXPECT_EQ(read, Distinct());
        EXPECT_EQ(entries, -1);
    }
}

TEST(PaletteFiles, ContentAloneTellsOnlyWhatItCan) {
    EPaletteFile kind{};
    EXPECT_FALSE(PaletteFileByContent(std::vector<std::uint8_t>(776, 0), kind)) << "776 bytes without the header";
    EXPECT_FALSE(PaletteFileByContent(Bytes("STCI"), kind));
    EXPECT_FALSE(PaletteFileByContent({}, kind));
    // Only the last ending counts, here .png, which is not a palette's. In the next line the dot
    // belongs to the folder and the file itself has no ending.
    EXPECT_FALSE(PaletteFileByExtension("palette.act.png", kind));
    EXPECT_FALSE(PaletteFileByExtension("dir.act/palette", kind));
}

// Hair on entries 10..12, vest on 200..201, skin on 254..255.
std::vector<std::uint8_t> SampleDat() {
    return fx::ColourSetsFile(
        {{10, 12}, {200, 201}, {254, 255}},
        {{0, "BLONDHAIR", {250, 240, 100, 230, 220, 90, 200, 190, 80}},
         {0, "BLACKHAIR", {10, 10, 10, 20, 20, 20, 30, 30, 30}},
         {1, "REDVEST", {200, 0, 0, 150, 0, 0}},
         {2, "PINKSKIN", {255, 200, 200}},                          // one colour for two entries
         {1, std::string(30, 'N'), {1, 2, 3, 4, 5, 6, 7, 8, 9}}});  // a name filling its field, a colour too many
}

TEST(ColourSets, ReadsRangesSetsAndColours) {
    TColourSets sets;
    ASSERT_EQ(ReadColourSets(SampleDat(), sets), rc::kOk);
    ASSERT_EQ(sets.ranges.size(), 3u);
    EXPECT_EQ(sets.ranges[1].first, 200);
    EXPECT_EQ(sets.ranges[1].last, 201);
    EXPECT_EQ(sets.ranges[2].sets, 1);
    ASSERT_EQ(sets.sets.size(), 5u);
    EXPECT_EQ(sets.sets[2].name, "REDVEST");
    EXPECT_EQ(sets.sets[2].range, 1);
    EXPECT_EQ(sets.sets[2].colours, (std::vector<std::uint8_t>{200, 0, 0, 150, 0, 0}));
    EXPECT_EQ(sets.sets[4].name, std::string(30, 'N'));
    ASSERT_NE(sets.Find("redvest"), nullptr);
    // Find ignores case but wants the whole name, so RED does not find REDVEST. It returns a
    // pointer into sets.sets, which holds only until that vector is changed.
    EXPECT_EQ(sets.Find("redvest"), &sets.sets[2]);
    EXPECT_EQ(sets.Find("RED"), nullptr);
}

TEST(ColourSets, SetsReplaceTheirRangeEntryByEntry) {
    TColourSets sets;
    ASSERT_EQ(ReadColourSets(SampleDat(), sets), rc::kOk);
    const struct {
        const char* name;
        std::vector<std::string> names;
        // Every entry not listed must keep its value from Distinct(). PINKSKIN has one colour for
        // 254 and 255, so 255 stays; the set with the long name has three colours for two entries,
        // so 7, 8, 9 must not reach entry 202.
        std::vector<std::pair<int, std::vector<std::uint8_t>>> changed;  // entry, its colour
    } cases[] = {
        {"OneSet", {"BLONDHAIR"}, {{10, {250, 240, 100}}, {11, {230, 220, 90}}, {12, {200, 190, 80}}}},
        {"LaterSetOfARangeWins",
         {"BLONDHAIR", "BLACKHAIR"},
         {{10, {10, 10, 10}}, {11, {20, 20, 20}}, {12, {30, 30, 30}}}},
        {"TwoRanges",
         {"REDVEST", "BLONDHAIR"},
         {{200, {200, 0, 0}}, {201, {150, 0, 0}}, {10, {250, 240, 100}}, {11, {230, 220, 90}}, {12, {200, 190, 80}}}},
        {"FewerColoursThanEntries", {"PINKSKIN"}, {{254, {255, 200, 200}}}},
        {"ColoursPastTheRangeUnused", {std::string(30, 'n')}, {{200, {1, 2, 3}}, {201, {4, 5, 6}}}},
        {"NoNames", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPaletteBytes palette = Distinct();
        std::string unknown;
        ASSERT_EQ(ApplyColourSets(sets, c.names, palette, unknown), rc::kOk);
        TPaletteBytes expected = Distinct();
        for (const auto& [entry, colour] : c.changed)
            std::copy(colour.begin(), colour.end(), expected.begin() + 3 * entry);
        for (int i = 0; i < kPaletteEntries; ++i)
            EXPECT_TRUE(std::equal(palette.begin() + 3 * i, palette.begin() + 3 * i + 3, expected.begin() + 3 * i))
                << "entry " << i;
    }
}

TEST(ColourSets, AnUnknownNameIsNamedAndNothingApplied) {
    TColourSets sets;
    ASSERT_EQ(ReadColourSets(SampleDat(), sets), rc::kOk);
    TPaletteBytes palette = Distinct();
    std::string unknown;
    // REDVEST is known and stands first, yet the palette must stay as it was: the caller gets all
    // the names applied or none, and learns which one failed.
    EXPECT_EQ(ApplyColourSets(sets, {"REDVEST", "GREENVEST"}, palette, unknown), rc::kNoSuchColourSet);
    EXPECT_EQ(unknown, "GREENVEST");
    EXPECT_EQ(palette, Distinct());
}

TEST(ColourSets, EveryCutOfTheFileIsRefused) {
    const std::vector<std::uint8_t> whole = SampleDat();
    // Sizes from 0 to one byte less than the whole: wherever the cut falls, in a count, a range, a
    // name or the colours, the reader must notice that bytes are missing.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        TColourSets sets;
        EXPECT_EQ(ReadColourSets(std::span(whole).first(size), sets), rc::kBadPaletteFile) << size << " bytes";
    }
}

// A set names its range in one byte: 256 ranges are the most a file can
// use. A small file counting thousands once made the viewer's dialog build a
// row for each, taller than the screen, for seconds.
TEST(ColourSets, MoreRangesThanASetCanNameAreRefused) {
    // Builds a file by hand: the count of ranges low byte first, one byte for each range, the
    // first and last entry of each, then the count of sets. 20000 is 0x4E20, so that file starts
    // 0x20, 0x4E, 0, 0.
    const auto ranges = [](std::uint32_t count) {
        std::vector<std::uint8_t> b = {static_cast<std::uint8_t>(count), static_cast<std::uint8_t>(count >> 8),
                                       static_cast<std::uint8_t>(count >> 16), static_cast<std::uint8_t>(count >> 24)};
        b.insert(b.end(), count, 0);  // no sets in any range
        // Range i covers the one entry i. From 256 on the cast wraps, range 256 being entry 0
        // again, so each range stays well formed and only their number is wrong.
        for (std::uint32_t i = 0; i < count; ++i)
            b.push_back(static_cast<std::uint8_t>(i)), b.push_back(static_cast<std::uint8_t>(i));
        b.insert(b.end(), {0, 0, 0, 0});  // no sets
        return b;
    };
    const struct {
        const char* name;
        std::uint32_t count;
        rc result;
    } cases[] = {
        {"OneAnEntry", 256, rc::kOk}, {"OneMore", 257, rc::kBadPaletteFile}, {"Thousands", 20000, rc::kBadPaletteFile}};
    for (const auto& c : cases) {
        TColourSets sets;
        EXPECT_EQ(ReadColourSets(ranges(c.count), sets), c.result) << c.name;
        EXPECT_EQ(sets.ranges.size(), c.result == rc::kOk ? c.count : 0u) << c.name;
    }
}

TEST(ColourSets, HostileCountsAndRangesAreRefused) {
    std::vector<std::uint8_t> manyRanges = SampleDat();
    // The count becomes 0xFFFFFFFF while the file stays small. At three bytes a range that would
    // need nearly 13 GB, a product that does not fit 32 bits either.
    manyRanges[0] = manyRanges[1] = manyRanges[2] = manyRanges[3] = 0xFF;
    std::vector<std::uint8_t> manySets = SampleDat();
    // The count of ranges takes 4 bytes and each of the 3 ranges 3 more, so the count of sets is
    // at byte 13 and the first set's range at byte 17.
    const std::size_t setCount = 4 + 3 * 3;
    manySets[setCount] = manySets[setCount + 1] = manySets[setCount + 2] = manySets[setCount + 3] = 0xFF;
    std::vector<std::uint8_t> rangeOutside = SampleDat();
    rangeOutside[setCount + 4] = 3;  // the first set names range 3 of 0..2
    for (const auto& [name, bytes] : {std::pair{"RangeCount", manyRanges}, std::pair{"SetCount", manySets},
                                      std::pair{"RangeOutside", rangeOutside}}) {
        TColourSets sets;
        // One range put in beforehand shows whether a refused file clears or fills the sets.
        sets.ranges.resize(1);
        EXPECT_EQ(ReadColourSets(bytes, sets), rc::kBadPaletteFile) << name;
        EXPECT_EQ(sets.ranges.size(), 1u) << name << ": the sets were changed";
    }
}

}  // namespace
