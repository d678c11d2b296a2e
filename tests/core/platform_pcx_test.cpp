// PCX reading and writing. The reader gets files built with raw offsets
// (support/PcxFile.h); the writer's files are read back by the test's own
// reader of the layout as well as by the codec.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "platform/Pcx.h"
#include "platform/PlatformError.h"
#include "support/Fixtures.h"
#include "support/PcxFile.h"

namespace {

using fx::Bytes;
using fx::PcxBytes;
using fx::PcxHeaderFields;

// Fits a byte vector to the fixed array that EncodePcx takes. The copy has no bound of its own, so
// p may hold at most 768 bytes; a shorter one leaves zeros at the end.
std::array<std::uint8_t, 768> Palette768(const Bytes& p) {
    std::array<std::uint8_t, 768> a{};
    std::copy(p.begin(), p.end(), a.begin());
    return a;
}

// ---- writing ----

struct WriteCase {
    // Becomes the last part of the test's name through the lambda in INSTANTIATE_TEST_SUITE_P, so
    // it must be unique among the cases and hold only letters, digits and underscores.
    std::string name;
    int width = 1, height = 1;
    // Gives the palette index at x, y, so a case describes its picture by a rule instead of
    // listing bytes. MapSized alone has 307,200 of them.
    std::function<std::uint8_t(int x, int y)> pixel;
};

// GoogleTest prints a case through this when a test fails; without it the report would show the
// raw bytes of the struct. The other case structs have one for the same reason.
std::ostream& operator<<(std::ostream& os, const WriteCase& c) { return os << c.name; }

// The instantiated suite is called Pictures/PcxWriteTest. That prefix keeps it apart from the
// plain TEST below that uses the same suite name with another fixture, so the prefix must not be
// left empty.
class PcxWriteTest : public ::testing::TestWithParam<WriteCase> {};

// Checks one encoded file by two routes. ReadGamePcx takes the layout apart without the codec, so
// a mistake made alike in EncodePcx and DecodePcx still shows; DecodePcx then has to give back the
// same indices and palette.
TEST_P(PcxWriteTest, ReadsBackThroughTheLayoutAsTheGameReadsIt) {
    const WriteCase& c = GetParam();
    Bytes indices;
    // Rows run from the top and pixels from the left, the order in which EncodePcx and both
    // readers are compared.
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) indices.push_back(c.pixel(x, y));
    const auto palette = Palette768(fx::RampPalette());
    const Bytes file = EncodePcx(c.width, c.height, indices, palette);

    const fx::PcxRead r = fx::ReadGamePcx(file);
    // Stops the test here, since the fields below mean nothing after a failed read.
    ASSERT_TRUE(r.ok) << r.why;
    EXPECT_EQ(r.version, 5);
    EXPECT_EQ(r.bits, 8);
    EXPECT_EQ(r.planes, 1);
    // Lines carry no padding, even at an odd width: OddWidth expects 3 bytes per line, not 4. A
    // padded line would also be listed by PcxGameProblems and break the check for an empty list
    // below.
    EXPECT_EQ(r.bytesPerLine, c.width);
    EXPECT_EQ(r.width, c.width);
    EXPECT_EQ(r.height, c.height);
    EXPECT_EQ(r.indices, indices);
    EXPECT_EQ(r.palette, fx::RampPalette());
    EXPECT_TRUE(PcxGameProblems(file).empty());

    const TPcxImage back = DecodePcx(file, "written.pcx");
    EXPECT_EQ(back.Indices, indices);
    EXPECT_EQ(back.Palette, palette);
    EXPECT_FALSE(back.TrueColour);
}

// A byte of 0xC0 or above is a run count in its low six bits, so a run holds at most 63 pixels.
// The cases sit around that: a lone pixel 0xC0 must be stored as a run of one (0xC1 0xC0), 63
// equal pixels fit one run and 64 need a second. The 130 pixels of 0xFF need at least three runs,
// 63 + 63 + 4. EveryIndexAlone sends each value from 0 to 255 through the choice between literal
// and run.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PcxWriteTest,
    ::testing::Values(
        WriteCase{.name = "OnePixel", .pixel = [](int, int) { return std::uint8_t(7); }},
        WriteCase{.name = "OnePixelThatLooksLikeARun", .pixel = [](int, int) { return std::uint8_t(0xC0); }},
        WriteCase{
            .name = "OddWidth", .width = 3, .height = 2, .pixel = [](int x, int y) { return std::uint8_t(x + 3 * y); }},
        WriteCase{.name = "RunOf63", .width = 63, .pixel = [](int, int) { return std::uint8_t(4); }},
        WriteCase{.name = "RunOf64", .width = 64, .pixel = [](int, int) { return std::uint8_t(4); }},
        WriteCase{.name = "LongRunsOfHighBytesOnSeveralLines",
                  .width = 200,
                  .height = 3,
                  .pixel = [](int x, int y) { return std::uint8_t(x < 130 ? 0xFF : 0xC0 + y); }},
        WriteCase{.name = "EveryIndexAlone",
                  .width = 256,
                  .height = 2,
                  .pixel = [](int x, int y) { return std::uint8_t(y ? 255 - x : x); }},
        WriteCase{.name = "MapSized",
                  .width = 640,
                  .height = 480,
                  .pixel = [](int x, int y) { return std::uint8_t((x / 7 + y / 5) % 256); }}),
    [](const auto& info) { return info.param.name; });

TEST(PcxWriteTest, RefusesSidesItCannotStore) {
    const auto palette = Palette768(fx::RampPalette());
    // Enough for a 65536 x 1 picture, so that call can only be refused for its width, yet too few
    // for 300 x 300, which needs 90,000.
    const Bytes indices(70000, 0);
    EXPECT_THROW(EncodePcx(0, 1, indices, palette), EPlatformError);
    EXPECT_THROW(EncodePcx(1, 0, indices, palette), EPlatformError);
    // One more than the 16-bit size fields of the header can hold.
    EXPECT_THROW(EncodePcx(65536, 1, indices, palette), EPlatformError);
    EXPECT_THROW(EncodePcx(300, 300, indices, palette), EPlatformError);  // fewer indices than pixels
}

// ---- reading ----

struct ReadCase {
    std::string name;
    // Called inside the test body, so the file is built when its test runs and an exception from
    // building it counts against that test.
    std::function<Bytes()> build;
    bool trueColour = false;
    int width = 0, height = 0;
    Bytes indices = {};  // or red, green, blue for true colour
    // Compared for indexed pictures only; a true-colour case may leave it at the default.
    int paletteCount = 256;
    // Red, green, blue for each entry. Left empty, it checks no colours, as the comparison covers
    // just as many bytes as are given here.
    Bytes paletteStart = {};  // the first entries expected
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.name; }

class PcxReadTest : public ::testing::TestWithParam<ReadCase> {};

// Decodes the built file and compares it with the case. True-colour pictures are compared through
// Rgb and skip the palette checks; the others are compared through Indices, one byte per pixel
// whatever the bit depth in the file.
TEST_P(PcxReadTest, GivesThePixelsAndPalette) {
    const ReadCase& c = GetParam();
    const TPcxImage pcx = DecodePcx(c.build(), "case.pcx");
    EXPECT_EQ(pcx.Width, c.width);
    EXPECT_EQ(pcx.Height, c.height);
    EXPECT_EQ(pcx.TrueColour, c.trueColour);
    EXPECT_EQ(c.trueColour ? pcx.Rgb : pcx.Indices, c.indices);
    if (!c.trueColour) {
        EXPECT_EQ(pcx.PaletteCount, c.paletteCount);
        // Takes as many bytes from the front of the palette as the case lists, so paletteStart
        // must not be longer than the palette itself.
        EXPECT_EQ(Bytes(pcx.Palette.begin(), pcx.Palette.begin() + c.paletteStart.size()), c.paletteStart);
    }
}

const Bytes kEga = {1, 2, 3, 10, 20, 30, 0xAA, 0xBB, 0xCC};  // the first three header entries

// Sizes are inclusive: width is xMax - xMin + 1, so xMax = 2 with xMin = 0 gives 3 pixels. Entry i
// of RampPalette is i, 255 - i, i * 7 % 256, which is where a start of 0, 255, 0, 1, 254, 7 comes
// from.
INSTANTIATE_TEST_SUITE_P(
    Files, PcxReadTest,
    ::testing::Values(
        // Lines of 4 bytes for a picture 3 wide: the padding byte (9) is dropped.
        ReadCase{.name = "PaddedLinesDropTheirPadding",
                 .build =
                     [] {
                         return PcxBytes({.xMax = 2, .yMax = 1, .bytesPerLine = 4},
                                         fx::LiteralStream({1, 2, 3, 9, 4, 5, 6, 9}), fx::RampPalette());
                     },
                 .width = 3,
                 .height = 2,
                 .indices = {1, 2, 3, 4, 5, 6},
                 .paletteStart = {0, 255, 0, 1, 254, 7}},
        ReadCase{.name = "RunCrossingIntoTheNextLine",
                 .build =
                     [] {
                         // 0xC4 asks for four pixels of the byte after it, which fill both lines
                         // of two. That byte is 0xC5: after a count it is a plain value, though
                         // elsewhere it would be a count itself.
                         return PcxBytes({.xMax = 1, .yMax = 1, .bytesPerLine = 2}, {0xC4, 0xC5}, fx::RampPalette());
                     },
                 .width = 2,
                 .height = 2,
                 .indices = {0xC5, 0xC5, 0xC5, 0xC5}},
        ReadCase{.name = "OffsetOrigin",
                 .build =
                     [] {
                         // The origin is only subtracted: 11 - 10 + 1 gives 2 pixels across and 20
                         // - 20 + 1 gives 1 line. No blank margin appears in the result.
                         return PcxBytes({.xMin = 10, .yMin = 20, .xMax = 11, .yMax = 20, .bytesPerLine = 2}, {0xC2, 8},
                                         fx::RampPalette());
                     },
                 .width = 2,
                 .height = 1,
                 .indices = {8, 8}},
        ReadCase{.name = "StoredWithoutRuns",
                 .build =
                     [] {
                         // With encoding 0 the bytes are the pixels. Read as runs, 0xC3 1 would
                         // give three pixels of 1 instead of 0xC3 and 1.
                         return PcxBytes({.encoding = 0, .xMax = 1, .bytesPerLine = 2}, {0xC3, 1}, fx::RampPalette());
                     },
                 .width = 2,
                 .height = 1,
                 .indices = {0xC3, 1}},
        // 10 pixels 1 0 1 1 0 0 0 0 | 1 1 in two bytes, the line padded to 4.
        ReadCase{
            .name = "OneBitBlackAndWhite",
            .build =
                [] {
                    // 0xB0 is 1011 0000 and 0xC0 is 1100 0000, so the highest bit is the leftmost
                    // pixel. The last six bits of the second byte lie beyond the tenth pixel and
                    // are dropped with the padding.
                    return PcxBytes({.bits = 1, .xMax = 9, .bytesPerLine = 4}, fx::LiteralStream({0xB0, 0xC0, 0, 0}));
                },
            .width = 10,
            .height = 1,
            .indices = {1, 0, 1, 1, 0, 0, 0, 0, 1, 1},
            .paletteCount = 2,
            .paletteStart = {0, 0, 0, 255, 255, 255}},
        // Plane 0 gives bit 0, plane 1 bit 1: pixels 0b01, 0b10, 0b11, 0b00.
        ReadCase{.name = "OneBitInTwoPlanes",
                 .build =
                     [] {
                         // Plane 0 is 0xA0 (1010) and plane 1 is 0x60 (0110), each followed by a
                         // padding byte. Two planes can only reach indices 0 to 3, but the palette
                         // still counts all 16 header entries.
                         return PcxBytes({.bits = 1, .xMax = 3, .planes = 2, .bytesPerLine = 2, .ega = kEga},
                                         fx::LiteralStream({0xA0, 0, 0x60, 0}));
                     },
                 .width = 4,
                 .height = 1,
                 .indices = {1, 2, 3, 0},
                 .paletteCount = 16,
                 .paletteStart = kEga},
        ReadCase{.name = "OneBitInFourPlanes",
                 .build =
                     [] {
                         // The planes start with bits 10, 01, 11 and 10. The first pixel has
                         // planes 0, 2 and 3 set, 1 + 4 + 8 = 13; the second has planes 1 and 2, 2
                         // + 4 = 6.
                         return PcxBytes({.bits = 1, .xMax = 1, .planes = 4, .bytesPerLine = 2, .ega = kEga},
                                         fx::LiteralStream({0x80, 0, 0x40, 0, 0xC0, 0, 0x80, 0}));
                     },
                 .width = 2,
                 .height = 1,
                 .indices = {13, 6},
                 .paletteCount = 16,
                 .paletteStart = kEga},
        ReadCase{.name = "FourBitNibblesHighFirst",
                 .build =
                     [] {
                         // 0x1F holds pixels 1 and 15, and 0x20 holds pixel 2 with a spare low
                         // nibble that the width of 3 cuts off.
                         return PcxBytes({.bits = 4, .xMax = 2, .bytesPerLine = 2, .ega = kEga},
                                         fx::LiteralStream({0x1F, 0x20}));
                     },
                 .width = 3,
                 .height = 1,
                 .indices = {1, 15, 2},
                 .paletteCount = 16,
                 .paletteStart = kEga},
        ReadCase{.name = "VersionThreeHasTheStandardEgaColours",
                 .build =
                     [] {
                         // The header carries kEga all the same, to show that a version 3 file
                         // does not take its colours from there.
                         return PcxBytes({.version = 3, .bits = 4, .xMax = 1, .bytesPerLine = 2, .ega = kEga},
                                         fx::LiteralStream({0x01, 0}));
                     },
                 .width = 2,
                 .height = 1,
                 .indices = {0, 1},
                 .paletteCount = 16,
                 .paletteStart = {0, 0, 0, 0, 0, 0xAA, 0, 0xAA, 0}},
        // Each line: the red, green and blue planes, each padded to 2 bytes.
        ReadCase{.name = "TrueColourInThreePlanes",
                 .build =
                     [] {
                         // Each line takes six bytes and the second of each pair is padding. The
                         // decoder must weave the planes together: 10, 20, 30 becomes one pixel of
                         // Rgb.
                         return PcxBytes({.xMax = 0, .yMax = 1, .planes = 3, .bytesPerLine = 2},
                                         fx::LiteralStream({10, 0, 20, 0, 30, 0, 0xF0, 0, 0xE0, 0, 0xD0, 0}));
                     },
                 .trueColour = true,
                 .width = 1,
                 .height = 2,
                 .indices = {10, 20, 30, 0xF0, 0xE0, 0xD0}}),
    [](const auto& info) { return info.param.name; });

struct RefusalCase {
    std::string name;
    std::function<Bytes()> build;
    TPcxFault fault = TPcxFault::kDamaged;
    // Any part of the message will do. Left empty it matches every message, so a case should give
    // words that set its reason apart from the others.
    std::string words = {};  // in the message
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.name; }

// A 40 x 30 picture whose neighbouring pixels always differ, as each step adds 13 modulo 251. No
// runs can form, so the pixel data takes at least 1200 bytes, which the cases that cut or change
// the file rely on.
Bytes GoodFile() {
    Bytes indices(40 * 30);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i * 13 % 251);
    return EncodePcx(40, 30, indices, Palette768(fx::RampPalette()));
}

class PcxRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// The refusal must be an EPcxError of the right kind, naming both the file and the reason. An
// exception of another type passes the catch and GoogleTest reports it as a failure.
TEST_P(PcxRefusalTest, RefusesWithTheReasonAndTheName) {
    const RefusalCase& c = GetParam();
    const auto start = std::chrono::steady_clock::now();
    try {
        DecodePcx(c.build(), "bad.pcx");
        // Reached only if DecodePcx returns. FAIL leaves the test at once, so the time check below
        // is not run then.
        FAIL() << "nothing raised";
    } catch (const EPcxError& e) {
        EXPECT_EQ(e.Kind(), c.fault);
        EXPECT_NE(std::string(e.what()).find("bad.pcx"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.words), std::string::npos) << e.what();
    }
    // A refusal must not cost time in proportion to the size claimed in the header. The measured
    // time includes building the file.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

// Most cases change one thing in a file that would otherwise be read, so the words show which
// check answered. ShorterThanAHeader is 100 bytes of value 10: the first byte is right for a PCX
// file, but the 128-byte header is not complete.
INSTANTIATE_TEST_SUITE_P(
    Files, PcxRefusalTest,
    ::testing::Values(
        RefusalCase{.name = "HugeClaimInASmallFile",
                    .build =
                        [] {
                            // Claims 65535 x 65535, about 4.29 billion pixels, which is more than
                            // a signed 32-bit count can hold.
                            return PcxBytes({.xMax = 65534, .yMax = 65534, .bytesPerLine = 65535}, {0xFF, 1},
                                            fx::RampPalette());
                        },
                    .words = "more pixels"},
        RefusalCase{
            .name = "ClaimTheDataCannotHold",
            .build =
                [] {
                    // Claims 4096 x 4096, 16,777,216 pixels, against a single run of 63. This size
                    // gets another answer than the one above: the data is called too short, not
                    // the picture too large.
                    return PcxBytes({.xMax = 4095, .yMax = 4095, .bytesPerLine = 4096}, {0xFF, 1}, fx::RampPalette());
                },
            .words = "cut short"},
        RefusalCase{.name = "XMaxBelowXMin",
                    .build =
                        [] {
                            // The smallest step below: 4 - 5 + 1 would make the width 0.
                            return PcxBytes({.xMin = 5, .xMax = 4, .bytesPerLine = 2}, {1, 1}, fx::RampPalette());
                        },
                    .words = "x-max lies below x-min"},
        RefusalCase{.name = "YMaxBelowYMin",
                    .build =
                        [] {
                            return PcxBytes({.yMin = 1, .bytesPerLine = 2}, {1, 1}, fx::RampPalette());
                        },
                    .words = "y-max lies below y-min"},
        RefusalCase{.name = "CutShortInThePixels",
                    .build =
                        [] {
                            Bytes b = GoodFile();
                            // 769 is the palette block, its 0x0C marker and 768 colour bytes.
                            // Taking 300 more ends the file inside the pixel data, and the lost
                            // palette is what gets reported.
                            b.resize(b.size() - 769 - 300);
                            return b;
                        },
                    .words = "palette is missing"},
        RefusalCase{.name = "StreamEndsBeforeThePicture",
                    .build =
                        [] {
                            return PcxBytes({.xMax = 9, .yMax = 9, .bytesPerLine = 10}, {0xFF, 1}, fx::RampPalette());
                        },
                    .words = "ends in line 7 of 10"},
        RefusalCase{
            .name = "LinesShorterThanTheirPixels",
            .build =
                [] { return PcxBytes({.xMax = 9, .bytesPerLine = 9}, fx::LiteralStream(Bytes(9)), fx::RampPalette()); },
            .words = "cannot hold a line 10 pixels wide"},
        RefusalCase{.name = "ShorterThanAHeader",
                    .build = [] { return Bytes(100, 10); },
                    .fault = TPcxFault::kNotPcx,
                    .words = "shorter than a PCX header"},
        RefusalCase{.name = "NoPcx",
                    .build =
                        [] {
                            Bytes b = GoodFile();
                            // Only the first two bytes change, to the signature of a Windows
                            // bitmap; the rest of the file stays intact, so the refusal has to
                            // come from the start of the header.
                            b[0] = 'B';
                            b[1] = 'M';
                            return b;
                        },
                    .fault = TPcxFault::kNotPcx,
                    .words = "not a PCX file"},
        RefusalCase{.name = "TwoBitCga",
                    .build =
                        [] {
                            return PcxBytes({.bits = 2, .xMax = 3, .bytesPerLine = 2}, {0, 0});
                        },
                    .fault = TPcxFault::kUnsupported,
                    .words = "CGA"},
        RefusalCase{.name = "FourPlanesOfEightBits",
                    .build = [] { return PcxBytes({.xMax = 0, .planes = 4, .bytesPerLine = 2}, Bytes(8)); },
                    .fault = TPcxFault::kUnsupported,
                    .words = "8 bits per pixel in 4 planes"}),
    [](const auto& info) { return info.param.name; });

// Follows the colours through to the bitmap. The second pixel is stored as 0xC1 200 because 200 is
// above 0xC0 and would be taken for a count if it stood alone.
TEST(PcxReadTest, BitmapShowsThePaletteColours) {
    const TPcxImage pcx =
        DecodePcx(PcxBytes({.xMax = 1, .bytesPerLine = 2}, {3, 0xC1, 200}, fx::RampPalette()), "x.pcx");
    TBitmap bitmap;
    PcxToBitmap(pcx, bitmap);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
    // Pixel returns red in the lowest byte, then green, then blue. Index 3 of the ramp is 3, 252,
    // 21.
    EXPECT_EQ(bitmap.Pixel(0, 0), 3u | (252u << 8) | (21u << 16));
    // Blue wraps round: 200 * 7 is 1400, which leaves 120 modulo 256.
    EXPECT_EQ(bitmap.Pixel(1, 0), 200u | (55u << 8) | ((200u * 7 % 256) << 16));
}

// ---- what the game makes of a header ----

struct ProblemCase {
    std::string name;
    std::function<Bytes()> build;
    // In the order PcxGameProblems reports them; an empty list means the file must raise none.
    std::vector<std::pair<bool, std::string>> problems = {};  // error?, words
};

std::ostream& operator<<(std::ostream& os, const ProblemCase& c) { return os << c.name; }

class PcxGameProblemTest : public ::testing::TestWithParam<ProblemCase> {};

// Compares the list entry by entry, so order, number and weight all count, while the text need
// only contain the given words.
TEST_P(PcxGameProblemTest, NamesEachProblemWithItsWeight) {
    const ProblemCase& c = GetParam();
    const std::vector<TPcxProblem> got = PcxGameProblems(c.build());
    // Must stop the test on a mismatch, as the loop uses the positions of got to index the
    // expected list.
    ASSERT_EQ(got.size(), c.problems.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].Error, c.problems[i].first) << got[i].Text;
        EXPECT_NE(got[i].Text.find(c.problems[i].second), std::string::npos) << got[i].Text;
    }
}

// These are stricter than DecodePcx: stored data, padded lines and three planes all decode above,
// yet are listed here. FourBitsWithoutPalette gets 1000 bytes of 1, so the file is long enough to
// hold a palette block but has no 0x0C where the marker belongs.
INSTANTIATE_TEST_SUITE_P(
    Files, PcxGameProblemTest,
    ::testing::Values(
        ProblemCase{.name = "AsTheGameReadsIt", .build = GoodFile},
        ProblemCase{
            .name = "OtherManufacturer",
            .build =
                [] {
                    return PcxBytes({.manufacturer = 9, .xMax = 1, .bytesPerLine = 2}, {1, 1}, fx::RampPalette());
                },
            .problems = {{true, "manufacturer byte is 9, not 10: the game refuses"}}},
        ProblemCase{.name = "Stored",
                    .build =
                        [] {
                            return PcxBytes({.encoding = 0, .xMax = 1, .bytesPerLine = 2}, {1, 1}, fx::RampPalette());
                        },
                    .problems = {{true, "encoding byte is 0, not 1"}}},
        ProblemCase{.name = "PaddedLines",
                    .build = [] { return PcxBytes({.xMax = 2, .bytesPerLine = 4}, Bytes(4, 1), fx::RampPalette()); },
                    .problems = {{false, "4 bytes per line for a picture 3 pixels wide"}}},
        ProblemCase{
            .name = "TrueColour",
            .build =
                [] { return PcxBytes({.xMax = 1, .planes = 3, .bytesPerLine = 2}, Bytes(6, 1), fx::RampPalette()); },
            .problems = {{false, "3 colour planes, not 1"}}},
        ProblemCase{.name = "FourBitsWithoutPalette",
                    .build = [] { return PcxBytes({.bits = 4, .xMax = 1, .bytesPerLine = 2}, Bytes(1000, 1)); },
                    .problems = {{false, "does not end in 0x0C"}, {false, "4 bits per pixel, not 8"}}},
        ProblemCase{.name = "XMaxBelowXMin",
                    .build =
                        [] {
                            // xMax stays at its default of 0. The bad size is expected as the only
                            // entry, with no complaint about the pixel data beside it.
                            return PcxBytes({.xMin = 3, .bytesPerLine = 2}, {1, 1}, fx::RampPalette());
                        },
                    .problems = {{true, "x-max (0) lies below x-min (3)"}}},
        // Two pixels claimed; the game's data is one pixel and a run whose
        // value would be the first palette byte.
        ProblemCase{.name = "RunWithoutItsValue",
                    .build =
                        [] {
                            // The palette is appended by hand so that no 0x0C stands before it.
                            // Pixel 1 is complete, but 0xC5 wants five copies of a byte that
                            // already belongs to the last 768, so the count stops at 1 of 2.
                            Bytes b = PcxBytes({.xMax = 1, .bytesPerLine = 2}, {1, 0xC5});
                            const Bytes palette = fx::RampPalette();
                            b.insert(b.end(), palette.begin(), palette.end());
                            return b;
                        },
                    .problems = {{false, "does not end in 0x0C"},
                                 {true, "the pixel data ends after 1 of the 2 x 1 pixels: the game reads on past it"}}},
        ProblemCase{.name = "PixelDataShortOfThePicture",
                    .build =
                        [] {
                            // The run 0xC4 1 gives four pixels. The fifth is the 0x0C marker: the
                            // game's data reaches up to the last 768 bytes, and 12 is below 0xC0,
                            // so it counts as one literal pixel. Six are needed.
                            return PcxBytes({.xMax = 1, .yMax = 2, .bytesPerLine = 2}, {0xC4, 1}, fx::RampPalette());
                        },
                    .problems = {{true, "the pixel data ends after 5 of the 2 x 3 pixels"}}},
        ProblemCase{.name = "Tiny",
                    .build = [] { return Bytes(20, 10); },
                    .problems = {{true, "shorter than the 128-byte PCX header"}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
