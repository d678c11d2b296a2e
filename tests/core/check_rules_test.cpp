// The rules of check (formats/Check.h): each case differs from a clean file
// in one rule alone and must give exactly that one finding; the clean files,
// the samples and the real files give none.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/sti_support.h"
#include "formats/Check.h"
#include "formats/FileIo.h"
#include "platform/Text.h"
#include "support/Fixtures.h"
#include "support/PcxFile.h"

namespace {

using fx::Bytes;

// An indexed image as the game's tools write it: flags 0x28, 256 colours,
// 8 bits a pixel.
Bytes Indexed(std::vector<fx::Page> pages) {
    // The colour count is a 32-bit field at offset 24 and the bits per pixel one byte at offset
    // 44. Both are written over what Build gives, and the cases Indexed255Colours and
    // IndexedDepth16 each spoil one of them again.
    Bytes b = stitest::Build(std::move(pages));
    fx::Put32(b, 24, 256);
    b[44] = 8;
    return b;
}
// The cases lean on there being exactly two pages: a fitting record block is 16 x 2 = 32 bytes, a
// fitting structure file counts 2, and page 1's data begins at 10, right after page 0's. Changing
// the pages here changes the numbers expected in the findings.
Bytes CleanIndexed() { return Indexed({fx::SolidPage(3, 2, 5), fx::SolidPage(4, 2, 6)}); }

// A 16-bit picture: RGB565 masks, depths 5, 6, 5 and 16 bits a pixel.
Bytes CleanRgb() {
    Bytes b = fx::TrueColorSti(2, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF});
    // In an RGB picture offset 24 holds the red mask, where an indexed image holds its colour
    // count, so the fields set by Indexed cannot be shared here.
    fx::Put32(b, 24, 0xF800);
    fx::Put32(b, 28, 0x07E0);
    fx::Put32(b, 32, 0x001F);
    b[40] = 5, b[41] = 6, b[42] = 5, b[44] = 16;
    return b;
}

// Four pages with the block of per-page records whose frame counts are
// `frames` (one a page).
Bytes Animation(std::vector<std::uint8_t> frames) {
    // One record for each entry of `frames`. The image below has four pages, so a list of another
    // length would break the rule on the block's size as well and give a second kind of fault.
    std::vector<std::array<std::uint8_t, 16>> records;
    for (std::uint8_t f : frames) records.push_back(stitest::Record(f));
    return stitest::WithRecords(
        Indexed({fx::SolidPage(1, 1, 1), fx::SolidPage(1, 1, 2), fx::SolidPage(1, 1, 3), fx::SolidPage(1, 1, 4)}),
        records);
}

// A structure file of `structures` structures with its structure data: one
// record and one tile for each.
Bytes Jsd(std::uint16_t structures) {
    // The header is 16 bytes, zero where nothing is set below.
    Bytes b(16);
    std::memcpy(b.data(), "J2SD", 4);
    fx::Put16(b, 4, structures);
    fx::Put16(b, 6, structures);
    // The size of the structure data is a 16-bit field, so the cast would wrap above 1365
    // structures (1365 x 48 = 65520). The tests here ask for 5 at most.
    fx::Put16(b, 8, static_cast<std::uint16_t>(structures * 48));
    // This flag announces the structure data. JsdPageRecordsCutShort sets 0x03 instead: the added
    // bit announces page records that the file does not hold, so the file then ends too early.
    b[10] = 0x02;
    for (int i = 0; i < structures; ++i) {
        // 48 bytes are a 16-byte record and its single 32-byte tile. JsdTilesPastTheData raises
        // the tile count of structure 1 to 2, which needs 16 + 2 x 32 = 80 bytes where only 48 are
        // left.
        Bytes s(48);
        s[0] = 10, s[1] = 20, s[2] = 30, s[3] = 1;  // armour, hit points, density, one tile
        fx::Put32(s, 4, 0x00010001);                // base tile, wall
        fx::Put16(s, 8, static_cast<std::uint16_t>(i));
        // The 25 shape bytes fill offsets 20 to 44 of the structure, behind the first 4 bytes of
        // its tile, with the values 0 to 4 over and over.
        for (int k = 0; k < 25; ++k) s[16 + 4 + k] = static_cast<std::uint8_t>(k % 5);
        b.insert(b.end(), s.begin(), s.end());
    }
    return b;
}

// A PCX picture as the game reads it: 4 x 3 pixels of 8 bits in one plane,
// 4 bytes a line, the lines run-length coded (indices of 0xC0 and more
// escaped), then 0x0C and the palette.
Bytes CleanPcx() {
    // The maxima are inclusive: x from 0 to 3 is 4 pixels, y from 0 to 2 is 3 lines, and the
    // stream holds exactly those 12 pixels. One more line claimed in the header is enough to make
    // the data too short.
    return fx::PcxBytes({.xMax = 3, .yMax = 2, .bytesPerLine = 4},
                        fx::LiteralStream({0, 1, 2, 3, 200, 201, 202, 203, 7, 7, 9, 255}), fx::RampPalette());
}
// The last byte before the palette: 0x0C.
constexpr std::size_t kPcxMarkerFromEnd = 769;

// Overwrites one field of a finished file and hands the copy back, so a builder call can be
// spoiled in a single expression. The offset must lie inside the file, for b[at] checks nothing,
// and a width other than 1 or 2 writes four bytes.
Bytes With(Bytes b, std::size_t at, std::uint32_t value, int width) {
    if (width == 1)
        b[at] = static_cast<std::uint8_t>(value);
    else if (width == 2)
        fx::Put16(b, at, static_cast<std::uint16_t>(value));
    else
        fx::Put32(b, at, value);
    return b;
}

// The table names the fields it sets, and C++ wants such initialisers in the order of declaration,
// so a field moved here must move in each case that sets it too.
struct FileCase {
    const char* name;
    std::function<Bytes()> build;
    // The default serves the image cases. JSD and PCX cases must give their own name, because the
    // extension decides which rules are applied to the bytes.
    const char* file = "tiles.sti";
    std::map<std::string, Bytes> beside = {};          // files of the same folder, by name
    std::optional<TSeverity> severity = std::nullopt;  // none: a clean file
    const char* says = "";                             // words of the one finding
};

// Offsets used with With, by kind. Image: 16 flags, 24 colour count or red mask, 28 green mask, 44
// bits per pixel. JSD: 4 structure count, 10 flags. PCX: 0 manufacturer, 2 encoding, 3 bits per
// pixel, 4 x-min, 6 y-min, 10 y-max, 65 planes, 66 bytes per line. The image flags are tried one
// bit at a time from 0x28: 0x38 adds 0x10, 0x20 drops 0x08, 0x08 drops 0x20.
const FileCase kFileCases[] = {
    {.name = "CleanIndexed", .build = CleanIndexed},
    {.name = "CleanRgb", .build = CleanRgb},
    {.name = "CleanAnimation",
     .build =
         [] {
             // Page 0 begins a direction of 2 frames, so the next begins at page 2, and its 2
             // frames end exactly at the fourth page. The pages in between carry 0.
             return Animation({2, 0, 2, 0});
         }},
    {.name = "CleanTilesetWithItsStructureFile", .build = CleanIndexed, .beside = {{"TILES.JSD", Jsd(2)}}},
    {.name = "ZlibFlag",
     .build = [] { return With(CleanIndexed(), 16, 0x38, 4); },
     .severity = TSeverity::kError,
     .says = "zlib flag (0x10)"},
    {.name = "NeitherRgbNorIndexed",
     .build = [] { return With(CleanIndexed(), 16, 0x20, 4); },
     .severity = TSeverity::kError,
     .says = "neither the RGB (0x04) nor the indexed (0x08)"},
    {.name = "BothRgbAndIndexed",
     .build = [] { return With(CleanRgb(), 16, 0x0C, 4); },
     .severity = TSeverity::kError,
     .says = "the game reads it as RGB"},
    {.name = "RgbMasksNot565",
     .build = [] { return With(CleanRgb(), 28, 0x03E0, 4); },
     .severity = TSeverity::kError,
     .says = "not RGB565"},
    {.name = "RgbDepthNot16",
     .build = [] { return With(CleanRgb(), 44, 15, 1); },
     .severity = TSeverity::kError,
     .says = "depth of 15 bits, not 16"},
    {.name = "RgbPictureCutShort",
     .build =
         [] {
             // The 2 x 2 picture needs 8 bytes of pixels; one less leaves 7.
             Bytes b = CleanRgb();
             b.pop_back();
             return b;
         },
     .severity = TSeverity::kError,
     .says = "ends inside the 2 x 2 picture"},
    {.name = "Indexed255Colours",
     .build = [] { return With(CleanIndexed(), 24, 255, 4); },
     .severity = TSeverity::kError,
     .says = "counts 255 colours, not 256"},
    {.name = "IndexedDepth16",
     .build = [] { return With(CleanIndexed(), 44, 16, 1); },
     .severity = TSeverity::kError,
     .says = "depth of 16 bits, not 8"},
    {.name = "IndexedWithoutRunLength",
     .build = [] { return With(CleanIndexed(), 16, 0x08, 4); },
     .severity = TSeverity::kError,
     .says = "lacks the run-length flag (0x20)"},
    {.name = "RecordBlockNotSixteenAPage",
     .build =
         [] {
             // The third argument makes the block count as 24 bytes although two records are 32,
             // so the size rule is tried apart from a file that is really cut short.
             return stitest::WithRecords(CleanIndexed(), {stitest::Record(0), stitest::Record(0)}, 24);
         },
     .severity = TSeverity::kError,
     .says = "the page-record block is 24 bytes, not 16 x 2 pages = 32"},
    {.name = "RecordBlockCutShort",
     .build =
         [] {
             // Here the stated size is right for two pages and only the last byte is gone, which
             // tells this rule from the one on the block's size.
             Bytes b = stitest::WithRecords(CleanIndexed(), {stitest::Record(0), stitest::Record(0)});
             b.pop_back();
             return b;
         },
     .severity = TSeverity::kError,
     .says = "ends inside its page-record block"},
    {.name = "PageTableCutShort",
     .build =
         [] {
             Bytes b = CleanIndexed();
             // The page table begins at 832 and has 16 bytes a page, 32 in all. Keeping 20 leaves
             // page 0's entry whole and cuts page 1's after 4 bytes. PageOutsideTheData uses the
             // same layout: 832 + 16 + 4 is the data length of page 1.
             b.resize(832 + 20);
             return b;
         },
     .severity = TSeverity::kError,
     .says = "ends inside its palette or its table of 2 pages"},
    {.name = "PageDataCutShort",
     .build =
         [] {
             // Only the last byte of the last page goes. The table stays whole, yet the file must
             // give one finding, not a second one for the page whose data is now incomplete.
             Bytes b = CleanIndexed();
             b.pop_back();
             return b;
         },
     .severity = TSeverity::kError,
     .says = "ends inside its page data"},
    {.name = "PageOutsideTheData",
     .build = [] { return With(CleanIndexed(), 832 + 16 + 4, 100, 4); },
     .severity = TSeverity::kError,
     .says = "page 1's data (100 bytes at 10) lies outside"},
    {.name = "DirectionsShortOfThePages",
     .build =
         [] {
             // The first direction takes pages 0 to 2, so page 3 must begin another, but its
             // record counts 0.
             return Animation({3, 0, 0, 0});
         },
     .severity = TSeverity::kWarning,
     .says = "page 3 begins a direction but its record counts 0 frames"},
    {.name = "DirectionsPastThePages",
     .build =
         [] {
             // The second direction begins at page 2 and wants 3 frames: 2 + 3 = 5, one more than
             // the pages there are.
             return Animation({2, 0, 3, 0});
         },
     .severity = TSeverity::kWarning,
     .says = "count 5 frames, the image has 4 pages"},
    {.name = "StructureFileCountsOtherPages",
     .build = CleanIndexed,
     .beside = {{"tiles.jsd", Jsd(3)}},
     .severity = TSeverity::kError,
     .says = "tiles.jsd counts 3 structures, the image has 2 pages"},
    {.name = "CleanJsd", .build = [] { return Jsd(2); }, .file = "tiles.jsd"},
    {.name = "JsdWithoutMagic",
     .build =
         [] {
             // One letter of the magic is enough; the rest of the file stays a valid structure
             // file.
             Bytes b = Jsd(2);
             b[0] = 'X';
             return b;
         },
     .file = "tiles.jsd",
     .severity = TSeverity::kError,
     .says = "does not begin with J2SD"},
    {.name = "JsdOfNoStructures",
     .build = [] { return With(Jsd(2), 4, 0, 2); },
     .file = "tiles.jsd",
     .severity = TSeverity::kError,
     .says = "counts 0 structures"},
    {.name = "JsdDataCutShort",
     .build =
         [] {
             // The header still promises 2 x 48 = 96 bytes after its 16, and 95 are left.
             Bytes b = Jsd(2);
             b.pop_back();
             return b;
         },
     .file = "tiles.jsd",
     .severity = TSeverity::kError,
     .says = "ends inside its structure data"},
    {.name = "JsdTilesPastTheData",
     .build = [] { return With(Jsd(2), 16 + 48 + 3, 2, 1); },
     .file = "tiles.jsd",
     .severity = TSeverity::kError,
     .says = "the tiles of structure 1 run past the structure data"},
    {.name = "JsdPageRecordsCutShort",
     .build = [] { return With(Jsd(2), 10, 0x03, 1); },
     .file = "tiles.jsd",
     .severity = TSeverity::kError,
     .says = "ends inside its structure data"},
    {.name = "CleanPcx", .build = CleanPcx, .file = "backdrop.pcx"},
    // The game's reader takes runs across lines as they come.
    {.name = "CleanPcxWhoseRunsCrossLines",
     .build =
         [] {
             return fx::PcxBytes({.xMax = 3, .yMax = 2, .bytesPerLine = 4}, {0xC6, 5, 0xC6, 6}, fx::RampPalette());
         },
     .file = "backdrop.pcx"},
    {.name = "PcxOtherManufacturer",
     .build = [] { return With(CleanPcx(), 0, 9, 1); },
     .file = "backdrop.pcx",
     .severity = TSeverity::kError,
     .says = "the manufacturer byte is 9, not 10: the game refuses the file"},
    {.name = "PcxStoredNotRunLength",
     .build = [] { return With(CleanPcx(), 2, 0, 1); },
     .file = "backdrop.pcx",
     .severity = TSeverity::kError,
     .says = "the encoding byte is 0, not 1 (run-length): the game refuses the file"},
    {.name = "PcxXMaxBelowXMin",
     .build = [] { return With(CleanPcx(), 4, 5, 2); },
     .file = "backdrop.pcx",
     .severity = TSeverity::kError,
     .says = "x-max (3) lies below x-min (5)"},
    {.name = "PcxYMaxBelowYMin",
     .build = [] { return With(CleanPcx(), 6, 4, 2); },
     .file = "backdrop.pcx",
     .severity = TSeverity::kError,
     .says = "y-max (2) lies below y-min (4)"},
    // Four lines claimed, three stored: the game's 13 bytes of pixel data
    // (the three lines and the 0x0C) fall short of 16 pixels.
    {.name = "PcxPixelDataShortOfThePicture",
     .build = [] { return With(CleanPcx(), 10, 3, 2); },
     .file = "backdrop.pcx",
     .severity = TSeverity::kError,
     .says = "the pixel data ends after 13 of the 4 x 4 pixels: the game reads on past it"},
    {.name = "PcxShorterThanHeaderAndPalette",
     .build =
         [] {
             // Header and palette alone need 128 + 768 = 896 bytes; this leaves 828.
             Bytes b = CleanPcx();
             b.resize(128 + 700);
             return b;
         },
     .file = "backdrop.pcx",
     .severity = TSeverity::kError,
     .says = "shorter than the header and the 768-byte palette"},
    {.name = "PcxShorterThanItsHeader",
     .build =
         [] {
             // 100 bytes are also too few for header and palette together, but only the finding on
             // the header may come, so the check has to stop there.
             Bytes b = CleanPcx();
             b.resize(100);
             return b;
         },
     .file = "backdrop.pcx",
     .severity = TSeverity::kError,
     .says = "shorter than the 128-byte PCX header"},
    {.name = "PcxLinesPadded",
     .build = [] { return With(CleanPcx(), 66, 6, 2); },
     .file = "backdrop.pcx",
     .severity = TSeverity::kWarning,
     .says = "6 bytes per line for a picture 4 pixels wide: the game takes every line as 4 bytes"},
    {.name = "PcxLinesShorterThanTheWidth",
     .build = [] { return With(CleanPcx(), 66, 3, 2); },
     .file = "backdrop.pcx",
     .severity = TSeverity::kWarning,
     .says = "3 bytes per line for a picture 4 pixels wide"},
    {.name = "PcxThreePlanes",
     .build = [] { return With(CleanPcx(), 65, 3, 1); },
     .file = "backdrop.pcx",
     .severity = TSeverity::kWarning,
     .says = "3 colour planes, not 1: the game reads the picture as one plane, skewed"},
    {.name = "PcxFourBits",
     .build = [] { return With(CleanPcx(), 3, 4, 1); },
     .file = "backdrop.pcx",
     .severity = TSeverity::kWarning,
     .says = "4 bits per pixel, not 8: the game reads the picture as 8-bit indices, skewed"},
    {.name = "PcxWithoutTheMarkerBeforeItsPalette",
     .build =
         [] {
             // The palette behind the marker stays as it was; the changed byte alone must bring
             // the warning.
             Bytes b = CleanPcx();
             b[b.size() - kPcxMarkerFromEnd] = 0x0D;
             return b;
         },
     .file = "backdrop.pcx",
     .severity = TSeverity::kWarning,
     .says = "does not end in 0x0C and a 256-colour palette"},
    // The extension names the kind, in any letter case.
    {.name = "PcxInUpperCase",
     .build = [] { return With(CleanPcx(), 0, 9, 1); },
     .file = "BACKDROP.PCX",
     .severity = TSeverity::kError,
     .says = "the manufacturer byte is 9"},
};

// Stands in for the folder or library around a file. The map is copied into the reader, so the
// reader does not depend on how long the caller's map lives.
TNeighbourReader Beside(const std::map<std::string, Bytes>& files) {
    return [files](const std::string& name) -> std::optional<TNeighbour> {
        // Names are compared without regard to letter case, but the stored spelling is returned: a
        // request for "tiles.jsd" finds "TILES.JSD" and reports it under that name.
        for (const auto& [n, bytes] : files)
            if (SameText(n, name)) return TNeighbour{n, bytes};
        return std::nullopt;
    };
}

TEST(CheckRules, EachRuleOnAFileThatDiffersInItAlone) {
    for (const FileCase& c : kFileCases) {
        const Bytes bytes = c.build();
        const TFindings found = CheckFile(c.file, bytes, Beside(c.beside));
        // No expected severity means a clean file. EXPECT with continue lets the cases after a
        // failing one run.
        if (!c.severity) {
            EXPECT_TRUE(found.empty()) << c.name << ": " << (found.empty() ? "" : found[0].text);
            continue;
        }
        // This has to be an ASSERT: found[0] is read below and an empty list has none. It ends the
        // whole test, so the cases after the first wrong count are not tried.
        ASSERT_EQ(found.size(), 1u) << c.name << (found.empty() ? "" : ": " + found[0].text);
        EXPECT_EQ(found[0].severity, *c.severity) << c.name;
        EXPECT_NE(found[0].text.find(c.says), std::string::npos) << c.name << ": " << found[0].text;
    }
}

// Sets a field of index entry `i` of a library as fx::Slf builds it.
Bytes WithEntry(Bytes lib, int count, int i, std::size_t field, std::uint32_t value) {
    // The index is the end of the file, 280 bytes an entry, so the place is counted back from
    // there. For entry 1 of 2 and field 260, the data length, it is size - 280 + 260. `count` must
    // be the number of entries the library was built with.
    const std::size_t at = lib.size() - std::size_t(count - i) * 280 + field;
    fx::Put32(lib, at, value);
    return lib;
}

// The path ends in a backslash and the names differ, so none of the library rules applies until a
// case changes something. The entry count lies at offset 512.
Bytes CleanLibrary() { return fx::Slf("Data\\", {{"a.sti", CleanIndexed()}, {"b.txt", {1, 2, 3}}}); }

// The counterpart of FileCase for whole libraries. Besides the finding it states how many entries
// survive for the check of their contents.
struct LibraryCase {
    const char* name;
    std::function<Bytes()> build;
    std::optional<TSeverity> severity = std::nullopt;
    const char* says = "";
    // An error in the count or the index leaves 0, an error in one entry drops that entry and
    // leaves the other, and the warnings, like an unterminated path, keep both.
    std::size_t entries = 2;  // current entries handed out to be checked
};

const LibraryCase kLibraryCases[] = {
    {.name = "Clean", .build = CleanLibrary},
    {.name = "CleanWithoutPath",
     .build =
         [] {
             return fx::Slf("", {{"a.sti", CleanIndexed()}, {"b.txt", {1}}});
         }},
    {.name = "NoEntries",
     .build = [] { return fx::Slf("Data\\", {}); },
     .severity = TSeverity::kError,
     .says = "counts 0 entries",
     .entries = 0},
    {.name = "NegativeCount",
     .build = [] { return With(CleanLibrary(), 512, 0xFFFFFFFE, 4); },
     .severity = TSeverity::kError,
     .says = "counts -2 entries",
     .entries = 0},
    {.name = "IndexLargerThanTheFile",
     .build = [] { return With(CleanLibrary(), 512, 1000, 4); },
     .severity = TSeverity::kError,
     .says = "index of 1000 entries",
     .entries = 0},
    {.name = "PathWithoutNul",
     .build =
         [] {
             // 256 letters fill bytes 256 to 511 completely, leaving no room for the NUL. The
             // entries themselves can still be read, so both are handed out.
             return fx::Slf(std::string(256, 'P'), {{"a.sti", {}}, {"b", {}}});
         },
     .severity = TSeverity::kError,
     .says = "library path (bytes 256-511) has no NUL"},
    {.name = "NameWithoutNul",
     .build =
         [] {
             // The same trick on a name: 256 letters leave no NUL in the name field. Only entry 0
             // is lost.
             return fx::Slf("Data\\", {{std::string(256, 'n'), {}}, {"b", {}}});
         },
     .severity = TSeverity::kError,
     .says = "entry 0 (",
     .entries = 1},
    {.name = "NameNotUtf8",
     .build =
         [] {
             // 0xC3 opens a two-byte UTF-8 sequence, and "(" cannot continue one.
             return fx::Slf("Data\\", {{"\xC3(.sti", {}}, {"b", {}}});
         },
     .severity = TSeverity::kError,
     .says = "its name is not valid UTF-8",
     .entries = 1},
    {.name = "DataOutsideTheFile",
     .build = [] { return WithEntry(CleanLibrary(), 2, 1, 260, 100000); },
     .severity = TSeverity::kError,
     .says = "entry 1 (b.txt): its data (100000 bytes",
     .entries = 1},
    {.name = "PathWithoutBackslash",
     .build =
         [] {
             // Path and name are joined as they stand, so "Custom.slf" and "a.sti" become
             // "Custom.slfa.sti".
             return fx::Slf("Custom.slf", {{"a.sti", {}}, {"b", {}}});
         },
     .severity = TSeverity::kWarning,
     .says = "glues it to each name (\"Custom.slfa.sti\")"},
    {.name = "TwoCurrentEntriesOfOneName",
     .build =
         [] {
             // The names differ only in letter case, which counts as the same name. The warning
             // goes to the later entry, number 1, and neither is dropped.
             return fx::Slf("Data\\", {{"a.sti", {}}, {"A.STI", {}}});
         },
     .severity = TSeverity::kWarning,
     .says = "entry 1 (A.STI): another current entry before it"},
    {.name = "NameWithLeadingBackslash",
     .build =
         [] {
             return fx::Slf("", {{"\\a.sti", {}}, {"b", {}}});
         },
     .severity = TSeverity::kWarning,
     .says = "its name begins with \\"},
    {.name = "NameWithLeadingSlash",
     .build =
         [] {
             return fx::Slf("", {{"/a.sti", {}}, {"b", {}}});
         },
     .severity = TSeverity::kWarning,
     .says = "entry 0 (/a.sti): its name begins with /, so no game path can match it"},
    {.name = "NameWithParentFolder",
     .build =
         [] {
             // A part between separators that is exactly \"..\" is meant; the next cases try it at
             // the end after a slash, and dots that merely belong to a longer name.
             return fx::Slf("Data\\", {{"a\\..\\a.sti", {}}, {"b", {}}});
         },
     .severity = TSeverity::kWarning,
     .says = "entry 0 (a\\..\\a.sti): its name holds a .. folder"},
    {.name = "NameEndingInParentFolder",
     .build =
         [] {
             return fx::Slf("Data\\", {{"a/..", {}}, {"b", {}}});
         },
     .severity = TSeverity::kWarning,
     .says = "entry 0 (a/..): its name holds a .. folder"},
    {.name = "NameWithDotsInsideAFolderName",
     .build =
         [] {
             // Neither "a..b" nor "..c.sti" is a part made of two dots alone, so this library is
             // clean.
             return fx::Slf("Data\\", {{"a..b\\..c.sti", {}}, {"b", {}}});
         }},
};

TEST(CheckRules, EachLibraryRuleOnALibraryThatDiffersInItAlone) {
    fx::TempDir dir;
    for (const LibraryCase& c : kLibraryCases) {
        fx::WriteFile(dir / "lib.slf", c.build());
        // The file object and the list are new for each case, while the library is rewritten under
        // the same name.
        TInFile file;
        ASSERT_TRUE(file.Open(dir / "lib.slf", false));
        std::vector<TLibraryEntry> entries;
        const TFindings found = CheckLibrary(file, entries);
        // Compared ahead of the findings, so that clean cases, which leave the loop early, have
        // their entries counted too.
        EXPECT_EQ(entries.size(), c.entries) << c.name;
        if (!c.severity) {
            EXPECT_TRUE(found.empty()) << c.name << ": " << (found.empty() ? "" : found[0].text);
            continue;
        }
        ASSERT_EQ(found.size(), 1u) << c.name << (found.empty() ? "" : ": " + found[0].text);
        EXPECT_EQ(found[0].severity, *c.severity) << c.name;
        EXPECT_NE(found[0].text.find(c.says), std::string::npos) << c.name << ": " << found[0].text;
    }
}

// An entry's structure file is the entry of that name in its library folder.
TEST(CheckRules, ALibraryEntryFindsItsStructureFileBesideIt) {
    fx::TempDir dir;
    // The two structure files are chosen to tell the folders apart: the one in folder 0 counts 5
    // and disagrees with the 2 pages, the one in folder 1 counts 2 and would agree. Looking in the
    // wrong folder would therefore give no finding at all.
    fx::WriteFile(
        dir / "lib.slf",
        fx::Slf("tilesets\\", {{"0\\grass.sti", CleanIndexed()}, {"0\\GRASS.jsd", Jsd(5)}, {"1\\grass.jsd", Jsd(2)}}));
    TInFile file;
    ASSERT_TRUE(file.Open(dir / "lib.slf", false));
    std::vector<TLibraryEntry> entries;
    // CheckLibrary must run first, as it fills the entries that the reader below searches and that
    // give the offset and length of the image.
    ASSERT_TRUE(CheckLibrary(file, entries).empty());
    ASSERT_EQ(entries.size(), 3u);
    const std::vector<std::uint8_t> image = file.ReadAt(entries[0].offset, entries[0].length);
    const TFindings found = CheckFile(entries[0].name, image, LibraryNeighbours(file, entries, entries[0].name));
    ASSERT_EQ(found.size(), 1u);
    // Named as the library holds it, not as the image's name would spell it.
    EXPECT_NE(found[0].text.find("GRASS.jsd counts 5 structures, the image has 2 pages"), std::string::npos)
        << found[0].text;
}

// A structure file beside an image in a folder is named as the folder holds
// it: "TILES.JSD" beside "tiles.sti" is no "tiles.jsd".
TEST(CheckRules, AFolderStructureFileIsNamedAsItIsStored) {
    fx::TempDir dir;
    fx::WriteFile(dir / "tiles.sti", CleanIndexed());
    fx::WriteFile(dir / "TILES.JSD", Jsd(5));
    // The two ways to make a reader, from a folder's path and from a list of files, must give the
    // same name. The list holds full paths, yet the finding shows the bare file name.
    for (const TNeighbourReader& reader :
         {FolderNeighbours(std::string(dir.path())),
          FolderNeighbours(std::vector<std::string>{dir / "tiles.sti", dir / "TILES.JSD"})}) {
        const TFindings found = CheckFile(dir / "tiles.sti", CleanIndexed(), reader);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_NE(found[0].text.find("its structure file TILES.JSD counts 5 structures"), std::string::npos)
            << found[0].text;
    }
}

// The viewer's check of an entry on show: of two current entries of one
// name the later, which the game reads; a library the game cannot mount
// gives its error, not silence.
TEST(CheckRules, TheViewersEntryIsTheOneTheGameReads) {
    fx::TempDir dir;
    // Only the second entry has the zlib flag, so the finding proves which one was read; the first
    // would give none. Exactly one finding also means that the library's own warning about the
    // doubled name is not mixed in.
    fx::WriteFile(dir / "two.slf",
                  fx::Slf("Data\\", {{"a.sti", CleanIndexed()}, {"A.STI", With(CleanIndexed(), 16, 0x38, 4)}}));
    const TFindings later = CheckLibraryEntry(dir / "two.slf", "Data\\a.sti");
    ASSERT_EQ(later.size(), 1u);
    EXPECT_NE(later[0].text.find("zlib flag (0x10)"), std::string::npos) << later[0].text;

    fx::WriteFile(dir / "none.slf", With(CleanLibrary(), 512, 0xFFFFFFFE, 4));
    const TFindings unmountable = CheckLibraryEntry(dir / "none.slf", "Data\\a.sti");
    ASSERT_FALSE(unmountable.empty());
    EXPECT_TRUE(HasError(unmountable));
    EXPECT_NE(unmountable[0].text.find("counts -2 entries"), std::string::npos) << unmountable[0].text;
}

// The samples and the real files give no error and no warning, but for
// the real library's path that is glued to its names.
TEST(CheckRules, TheSamplesAndTheRealFilesAreClean) {
    std::vector<std::string> files = {std::string(VELMORA_SOURCE_DIR) + "/samples/tiles.sti",
                                      std::string(VELMORA_SOURCE_DIR) + "/samples/picture16.sti",
                                      std::string(VELMORA_SOURCE_DIR) + "/samples/backdrop.pcx"};
    // Empty when there are no real files; the samples are then still checked before the test is
    // skipped below.
    const std::string real = fx::RealDataDir();
    if (!real.empty())
        for (const std::string& f : fx::SortedFiles(real))
            if (CheckKindOf(f)) files.push_back(f);
    for (const std::string& f : files) {
        const Bytes bytes = fx::ReadFile(f);
        const TFindings found = CheckFile(f, bytes, FolderNeighbours(f.substr(0, f.rfind('/'))));
        EXPECT_TRUE(found.empty()) << f << ": " << (found.empty() ? "" : found[0].text);
    }
    // GTEST_SKIP returns from the test, so the part on the real library is reached only with real
    // files.
    if (real.empty()) GTEST_SKIP() << "no real files beside the project";
    TInFile file;
    ASSERT_TRUE(file.Open(real + "/custom.slf", false));
    std::vector<TLibraryEntry> entries;
    const TFindings found = CheckLibrary(file, entries);
    // The single warning shows the path "Custom.slf" run together with the entry name "test.txt".
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].severity, TSeverity::kWarning);
    EXPECT_NE(found[0].text.find("\"Custom.slftest.txt\""), std::string::npos) << found[0].text;
}

}  // namespace
