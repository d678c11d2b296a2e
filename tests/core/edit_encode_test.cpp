// Palette building, colour matching and the page encoder of TSti.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "core/edit_support.h"
#include "formats/Sti.h"
#include "formats/StiEditor.h"

namespace {

using edit::Picture;
using edit::Rgb;
using edit::SetEntry;
using Bytes = std::vector<std::uint8_t>;

// --- the reference: a plain scan of all 256 entries -------------------------

std::uint8_t LinearExact(const TSti& sti, std::uint32_t colour) {
    // Going up from 0 gives the first of several equal entries. An unknown colour also gives 0, so
    // the result alone does not tell it from a colour that is really in entry 0; both come out
    // transparent.
    for (int i = 0; i < 256; ++i)
        if (edit::Entry(sti, i) == colour) return static_cast<std::uint8_t>(i);
    return 0;
}

std::uint8_t LinearNearest(const TSti& sti, std::uint32_t colour) {
    // A colour holds red in its lowest byte, then green, then blue, while the palette holds three
    // bytes per entry in the order red, green, blue.
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    long best = -1;
    int result = 0;
    for (int i = 0; i < 256; ++i) {
        const int dr = sti.Palette[3 * i] - r, dg = sti.Palette[3 * i + 1] - g, db = sti.Palette[3 * i + 2] - b;
        const long d = long(dr) * dr + long(dg) * dg + long(db) * db;
        // The strict comparison keeps the lower index when two entries are equally near, the rule
        // the editor's matching must follow too. `best` is negative only before the first entry.
        // The largest distance, 3 * 255 * 255 = 195075, fits a long everywhere.
        if (best < 0 || d < best) {
            best = d;
            result = i;
        }
    }
    return static_cast<std::uint8_t>(result);
}

// Decodes encoded rows into indices, checking the shape the encoder promises:
// every row closed by its one zero byte, runs of 1..127, no index 0 in a
// literal run, runs of one kind adjacent only after a full run of 127.
std::vector<std::uint8_t> DecodeRows(const Bytes& data, std::uint32_t length, int width, int height) {
    // One index per pixel, transparent ones as 0, row after row without the end bytes, so the
    // result compares directly with what MatchPixels gives.
    std::vector<std::uint8_t> out;
    std::size_t p = 0;
    for (int y = 0; y < height; ++y) {
        int x = 0;
        // Reset for each row, since a run never goes on into the next one: the same kind may end
        // one row and begin the following.
        int lastKind = 0, lastLength = 0;  // 1 transparent, 2 literal
        for (;;) {
            EXPECT_LT(p, length) << "row " << y << " has no end";
            // Data that stop too early have already failed the expectation above; returning here
            // keeps the reads below inside the data. Callers must then check the size of what they
            // get before they index it.
            if (p >= length) return out;
            const std::uint8_t b = data[p++];
            if (b == 0) break;
            const int kind = b >= 0x80 ? 1 : 2;
            // For a transparent run the low seven bits are the length: 0x81 is 1 and 0xFF is 127.
            // A lone 0x80 would be a run of length 0, which the next line rejects.
            const int n = b >= 0x80 ? b - 0x80 : b;
            EXPECT_GE(n, 1);
            // A second run of the same kind is needed only when the first was full. 300
            // transparent pixels are 127 + 127 + 46; 100 + 100 + 100 would decode to the same
            // pixels but fail here.
            if (kind == lastKind) {
                EXPECT_EQ(lastLength, 127) << "row " << y;
            }
            lastKind = kind;
            lastLength = n;
            for (int k = 0; k < n; ++k) {
                if (kind == 1) {
                    out.push_back(0);
                } else {
                    EXPECT_LT(p, length);
                    if (p >= length) return out;
                    // Index 0 is the transparent colour and belongs in a transparent run. It would
                    // also look like an end byte to anyone reading the raw data.
                    EXPECT_NE(data[p], 0) << "index 0 inside a literal run";
                    out.push_back(data[p++]);
                }
                ++x;
            }
        }
        EXPECT_EQ(x, width) << "row " << y;
    }
    EXPECT_EQ(p, length) << "data after the last row";
    return out;
}

// --- the encoder's rows -------------------------------------------------------

// Palette of the row cases: T is entry 0, a b c entries 1 2 3, X in no entry.
constexpr std::uint32_t kT = Rgb(255, 0, 255), kA = Rgb(10, 20, 30), kB = Rgb(40, 50, 60), kC = Rgb(70, 80, 90),
                        kX = Rgb(1, 2, 3);

void RowPalette(TSti& sti) {
    // Every entry gets a value first, so that the unused ones are known and cannot match kX by
    // chance.
    sti.Palette.fill(0xEE);  // no row uses this colour
    SetEntry(sti, 0, kT);
    SetEntry(sti, 1, kA);
    SetEntry(sti, 2, kB);
    SetEntry(sti, 3, kC);
}

std::vector<std::uint32_t> Pixels(const std::string& letters) {
    std::vector<std::uint32_t> out;
    // Every letter other than T, a, b and c becomes kX, so a mistyped row turns into unknown
    // colours without an error.
    for (char c : letters) out.push_back(c == 'T' ? kT : c == 'a' ? kA : c == 'b' ? kB : c == 'c' ? kC : kX);
    return out;
}

// In the calls, a braced list such as {0x7F} is a part holding that one byte, so single bytes and
// repeated runs can be mixed freely.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// The parentheses matter: Bytes(n, v) is n copies of v, while Bytes{n, v} would be a list of two
// bytes.
Bytes Rep(std::uint8_t v, std::size_t n) { return Bytes(n, v); }
std::string Str(char c, std::size_t n) { return std::string(n, c); }

struct RowCase {
    const char* name;
    std::string row;
    Bytes expected;
};

std::ostream& operator<<(std::ostream& os, const RowCase& c) { return os << c.name; }

// The lengths lie around the longest run, 127. 300 transparent pixels give 0xFF, 0xFF and 0x80 +
// 46 = 0xAE; 130 visible ones give 0x7F with 127 indices, then 0x03 with three. Exactly 127 must
// not be followed by an empty run, and a row of width 0 is still one end byte.
const RowCase kRows[] = {
    {"TransparentVisibleTransparent", "TTabT", {0x82, 0x02, 1, 2, 0x81, 0x00}},
    {"AllVisible", "abc", {0x03, 1, 2, 3, 0x00}},
    {"ThreeHundredTransparent", Str('T', 300), {0xFF, 0xFF, 0xAE, 0x00}},
    {"HundredThirtyVisible", Str('a', 130), Cat({{0x7F}, Rep(1, 127), {0x03, 1, 1, 1, 0x00}})},
    {"OneTransparent", "T", {0x81, 0x00}},
    {"OneVisible", "a", {0x01, 1, 0x00}},
    {"Empty", "", {0x00}},
    {"Exactly127Visible", Str('a', 127), Cat({{0x7F}, Rep(1, 127), {0x00}})},
    {"Exactly127Transparent", Str('T', 127), {0xFF, 0x00}},
    {"Transparent128", Str('T', 128), {0xFF, 0x81, 0x00}},
    {"TwoFullLiteralRuns", Str('b', 254), Cat({{0x7F}, Rep(2, 127), {0x7F}, Rep(2, 127), {0x00}})},
    {"FullTransparentThenVisible", Str('T', 127) + "a", {0xFF, 0x01, 1, 0x00}},
    {"FullLiteralThenTransparent", Str('a', 127) + "T", Cat({{0x7F}, Rep(1, 127), {0x81, 0x00}})},
    {"Alternating", "aTaTa", {0x01, 1, 0x81, 0x01, 1, 0x81, 0x01, 1, 0x00}},
    {"VisibleThenTransparentEnd", "abTT", {0x02, 1, 2, 0x82, 0x00}},
    {"UnknownColourIsTransparent", "XaX", {0x81, 0x01, 1, 0x81, 0x00}},
};

class EncoderRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(EncoderRow, EncodesAsExpected) {
    const RowCase& c = GetParam();
    TSti sti;
    RowPalette(sti);
    const int width = static_cast<int>(c.row.size());
    // A value that no case expects, so a length the encoder failed to set shows up.
    std::uint32_t length = 12345;
    Bytes data = TStiEditor(sti).EncodePage(Picture(width, 1, Pixels(c.row)), length);
    // ASSERT, because the next line goes `length` bytes into the buffer and a wrong length could
    // reach past its end.
    ASSERT_EQ(length, c.expected.size());
    EXPECT_EQ(Bytes(data.begin(), data.begin() + length), c.expected);
    // The buffer holds the worst case of its size, whatever the content.
    const std::size_t capacity = width >= 2 ? 2u * width : width == 1 ? 3u : 1u;
    // The buffer is longer than the encoded data as a rule: TTabT has width 5 and needs 6 bytes,
    // but gets 10. Whoever uses the buffer must go by `length` and not by its size.
    EXPECT_EQ(data.size(), capacity);
}

INSTANTIATE_TEST_SUITE_P(Rows, EncoderRow, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Encoder, RowsFollowOneAnother) {
    TSti sti;
    RowPalette(sti);
    std::uint32_t length = 0;
    Bytes data = TStiEditor(sti).EncodePage(Picture(2, 3, Pixels("aTTaTT")), length);
    // The rows are aT, Ta and TT. The transparent pixel ending the first row and the one starting
    // the second stay two runs with 0x00 between them. That makes 4 + 4 + 2 = 10 bytes in a buffer
    // of 2 * 2 * 3 = 12.
    EXPECT_EQ(Bytes(data.begin(), data.begin() + length),
              (Bytes{0x01, 1, 0x81, 0x00, 0x81, 0x01, 1, 0x00, 0x82, 0x00}));
    EXPECT_EQ(data.size(), 12u);
}

TEST(Encoder, HeightZeroGivesNoData) {
    TSti sti;
    RowPalette(sti);
    // Set to something other than 0, so the check below shows that the encoder writes the length
    // even when there is nothing to encode.
    std::uint32_t length = 99;
    Bytes data = TStiEditor(sti).EncodePage(Picture(7, 0, {}), length);
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(data.empty());
}

TEST(Encoder, WidthZeroGivesOneEndBytePerRow) {
    TSti sti;
    TBitmap bmp;
    bmp.SetPixelFormat(TPixelFormat::pf24bit);
    bmp.SetSize(0, 4);
    std::uint32_t length = 0;
    Bytes data = TStiEditor(sti).EncodePage(bmp, length);
    // No pixels, but four rows: a row's end byte does not depend on its width. No palette is set
    // up, as no colour is looked up.
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(data, Bytes(4, 0x00));
}

// The worst case of every width fills the buffer exactly to its bound and
// never past it: visible, transparent, visible ... visible.
TEST(Encoder, WorstCaseRowsFitTheBuffer) {
    TSti sti;
    RowPalette(sti);
    // Widths 1, 2 and 3 use their buffer to the last byte: 3, 4 and 6 per row. From 4 on there is
    // room to spare, 7 of 8 there. 128, 255 and 256 lie beyond the longest run, which alternating
    // pixels never reach.
    for (int width : {1, 2, 3, 4, 5, 128, 255, 256}) {
        std::string row;
        for (int x = 0; x < width; ++x) row += x % 2 == 0 ? 'a' : 'T';
        const int height = 3;
        std::string all;
        for (int y = 0; y < height; ++y) all += row;
        std::uint32_t length = 0;
        Bytes data = TStiEditor(sti).EncodePage(Picture(width, height, Pixels(all)), length);
        // Each visible pixel takes two bytes, run and index, each transparent one a single byte,
        // and the row one end byte. Width 5 has three visible and two transparent pixels: 6 + 2 +
        // 1 = 9, the same as 5 + 3 + 1.
        const std::size_t perRow = width + (width + 1) / 2 + 1;
        EXPECT_EQ(length, perRow * height) << width;
        EXPECT_LE(length, data.size()) << width;
        EXPECT_EQ(data.size(), width >= 2 ? 2u * width * height : 3u * height) << width;
    }
}

TEST(Encoder, NearestMatchingMapsUnknownColours) {
    TSti sti;
    RowPalette(sti);
    sti.NearestMatch = 1;
    // Close to a, close to T, close to c.
    TBitmap bmp = Picture(3, 1, {Rgb(12, 19, 33), Rgb(250, 3, 250), Rgb(69, 81, 92)});
    std::uint32_t length = 0;
    Bytes data = TStiEditor(sti).EncodePage(bmp, length);
    // The squared distances are 14 to a, 59 to T and 6 to c. The middle pixel's nearest entry is
    // 0, so it becomes transparent although its colour is not exactly T's.
    EXPECT_EQ(Bytes(data.begin(), data.begin() + length), (Bytes{0x01, 1, 0x81, 0x01, 3, 0x00}));
}

// The tables behind the encoder are built from the palette of each call:
// changing Palette directly between calls changes the result.
TEST(Encoder, SeesPaletteChangedBetweenCalls) {
    // Run with both settings, as exact and nearest matching must each see the new palette.
    for (std::uint8_t nearest : {0, 1}) {
        TSti sti;
        RowPalette(sti);
        sti.NearestMatch = nearest;
        TBitmap bmp = Picture(2, 1, Pixels("ab"));
        std::uint32_t length = 0;
        Bytes first = TStiEditor(sti).EncodePage(bmp, length);
        EXPECT_EQ(Bytes(first.begin(), first.begin() + length), (Bytes{0x02, 1, 2, 0x00}));
        SetEntry(sti, 1, kB);  // b is now entry 1 as well, a no longer exists
        SetEntry(sti, 0, kA);  // and a is transparent
        Bytes second = TStiEditor(sti).EncodePage(bmp, length);
        // Now a is entry 0 and b is in entries 1 and 2. The first pixel becomes transparent and
        // the second takes the lower index, 1. Data from the old palette would still be 0x02, 1,
        // 2.
        EXPECT_EQ(Bytes(second.begin(), second.begin() + length), (Bytes{0x81, 0x01, 1, 0x00})) << int(nearest);
    }
}

// --- colour matching ------------------------------------------------------------

const std::uint8_t* Bgr(std::uint32_t colour, std::uint8_t* buf) {
    // Writes the colour in the byte order of a 24-bit bitmap's pixel, blue first, into the
    // caller's three bytes. The buffer keeps the colour after the call, so the tests pass `px`
    // again to a second function without filling it anew.
    buf[0] = static_cast<std::uint8_t>(colour >> 16);
    buf[1] = static_cast<std::uint8_t>(colour >> 8);
    buf[2] = static_cast<std::uint8_t>(colour);
    return buf;
}

TEST(Matching, ExactGivesFirstEqualEntryElseZero) {
    TSti sti;
    sti.Palette.fill(0);
    SetEntry(sti, 0, Rgb(1, 1, 1));
    SetEntry(sti, 3, Rgb(9, 8, 7));
    SetEntry(sti, 9, Rgb(9, 8, 7));
    std::uint8_t px[3];
    EXPECT_EQ(TStiEditor(sti).FindExactColor(Bgr(Rgb(9, 8, 7), px)), 3);
    EXPECT_EQ(TStiEditor(sti).MatchColor(px), 3);
    EXPECT_EQ(TStiEditor(sti).FindExactColor(Bgr(Rgb(7, 8, 9), px)), 0);  // channel order matters
    EXPECT_EQ(TStiEditor(sti).FindExactColor(Bgr(Rgb(0, 0, 0), px)), 1);  // first of the zero-filled entries
    std::vector<std::uint8_t> indices;
    // The same three colours in one picture must give the same indices as one by one. NearestMatch
    // is left as a new TSti has it, and the 0 for (7, 8, 9) shows that this means exact matching:
    // the nearest entry would be 3.
    TStiEditor(sti).MatchPixels(Picture(3, 1, {Rgb(9, 8, 7), Rgb(7, 8, 9), Rgb(0, 0, 0)}), indices);
    EXPECT_EQ(indices, (std::vector<std::uint8_t>{3, 0, 1}));
}

// Whatever PaletteUsed says, all 256 entries take part.
TEST(Matching, ExactLooksAtAllEntries) {
    TSti sti;
    sti.Palette.fill(0);
    SetEntry(sti, 200, Rgb(5, 6, 7));
    sti.PaletteUsed = 3;
    std::uint8_t px[3];
    EXPECT_EQ(TStiEditor(sti).FindExactColor(Bgr(Rgb(5, 6, 7), px)), 200);
}

TEST(Matching, NearestTieGoesToLowerIndex) {
    TSti sti;
    for (int i = 0; i < 256; ++i) SetEntry(sti, i, Rgb(255, 255, 255));
    SetEntry(sti, 2, Rgb(100, 100, 90));
    // The second pixel, (100, 100, 109), is 1 away from entry 5 and 19 from entry 2. It shows that
    // entry 5 can be found at all and loses the first pixel only by the tie.
    SetEntry(sti, 5, Rgb(100, 100, 110));  // both 10 away from (100, 100, 100)
    sti.NearestMatch = 1;
    std::uint8_t px[3];
    EXPECT_EQ(TStiEditor(sti).FindNearestColor(Bgr(Rgb(100, 100, 100), px)), 2);
    EXPECT_EQ(TStiEditor(sti).MatchColor(px), 2);
    std::vector<std::uint8_t> indices;
    TStiEditor(sti).MatchPixels(Picture(2, 1, {Rgb(100, 100, 100), Rgb(100, 100, 109)}), indices);
    EXPECT_EQ(indices, (std::vector<std::uint8_t>{2, 5}));
}

// (31, 31, 31) lies exactly between (16, 16, 16) and (46, 46, 46).
TEST(Matching, NearestTieBetweenDistantEntries) {
    TSti sti;
    for (int i = 0; i < 256; ++i) SetEntry(sti, i, Rgb(16, 16, 16));
    // The tied entry with the lower index is the brighter one, so a search that visits darker
    // colours first must still compare indices.
    SetEntry(sti, 0, Rgb(46, 46, 46));
    sti.NearestMatch = 1;
    std::uint8_t px[3];
    ASSERT_EQ(TStiEditor(sti).FindNearestColor(Bgr(Rgb(31, 31, 31), px)), 0);
    std::vector<std::uint8_t> indices;
    TStiEditor(sti).MatchPixels(Picture(3, 1, {Rgb(31, 31, 31), Rgb(30, 31, 31), Rgb(32, 31, 31)}), indices);
    // One step to either side of the middle settles it: for (30, 31, 31) the squared distances are
    // 646 to the dark entries and 706 to the bright one, for (32, 31, 31) the reverse. The tie
    // itself is 675 against 675.
    EXPECT_EQ(indices, (std::vector<std::uint8_t>{0, 1, 0}));
}

TEST(Matching, NearestTieWithEntryZeroIsTransparent) {
    TSti sti;
    for (int i = 0; i < 256; ++i) SetEntry(sti, i, Rgb(0, 0, 0));
    SetEntry(sti, 0, Rgb(50, 0, 0));
    SetEntry(sti, 7, Rgb(0, 50, 0));
    // Black would be just as far from (25, 25, 0) as entries 0 and 7, a squared distance of 1250.
    // Turning the other entries white leaves a tie between those two alone.
    for (int i = 1; i < 256; ++i)
        if (i != 7) SetEntry(sti, i, Rgb(255, 255, 255));
    sti.NearestMatch = 1;
    std::uint8_t px[3];
    EXPECT_EQ(TStiEditor(sti).FindNearestColor(Bgr(Rgb(25, 25, 0), px)), 0);
    std::vector<std::uint8_t> indices;
    TStiEditor(sti).MatchPixels(Picture(1, 1, {Rgb(25, 25, 0)}), indices);
    EXPECT_EQ(indices, std::vector<std::uint8_t>{0});
}

// The table-driven matching of whole pictures gives what the plain scan
// gives, on palettes built to produce many duplicates and ties.
TEST(Matching, PicturesMatchLikeTheLinearScan) {
    // A fixed seed, so a failing round and pixel can be reproduced.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 24; ++round) {
        // Few distinct channel values make equal colours and equal distances common.
        const int levels = round % 3 == 0 ? 3 : round % 3 == 1 ? 17 : 256;
        // The step spreads the levels over the range: three levels give 0, 127 and 254, seventeen
        // give multiples of 15 up to 240, and 256 give every value. The inner max keeps the
        // divisor from being 0 if a single level were ever used.
        auto channel = [&] { return static_cast<int>(rng() % levels) * (255 / std::max(levels - 1, 1)); };
        TSti sti;
        for (int i = 0; i < 256; ++i) SetEntry(sti, i, Rgb(channel(), channel(), channel()));
        const int width = 37, height = 23;
        std::vector<std::uint32_t> colours;
        for (int k = 0; k < width * height; ++k) {
            // One pixel in five is taken from the palette, so exact matching has hits even when
            // the other colours are random. The next one repeats an earlier pixel, which gives a
            // colour lookup the same question again.
            if (k % 5 == 0)
                colours.push_back(edit::Entry(sti, static_cast<int>(rng() % 256)));
            else if (k % 5 == 1 && !colours.empty())
                colours.push_back(colours[rng() % colours.size()]);
            else
                colours.push_back(round % 2 ? Rgb(channel(), channel(), channel())
                                            : Rgb(rng() % 256, rng() % 256, rng() % 256));
        }
        TBitmap bmp = Picture(width, height, colours);
        for (std::uint8_t nearest : {0, 1}) {
            sti.NearestMatch = nearest;
            std::vector<std::uint8_t> indices;
            TStiEditor(sti).MatchPixels(bmp, indices);
            ASSERT_EQ(indices.size(), colours.size());
            std::uint32_t length = 0;
            Bytes data = TStiEditor(sti).EncodePage(bmp, length);
            // Going through the encoder and back checks the shape of the rows on random content
            // and shows that the encoder uses the same indices as MatchPixels.
            const std::vector<std::uint8_t> decoded = DecodeRows(data, length, width, height);
            for (std::size_t k = 0; k < colours.size(); ++k) {
                const std::uint8_t want = nearest ? LinearNearest(sti, colours[k]) : LinearExact(sti, colours[k]);
                std::uint8_t px[3];
                ASSERT_EQ(indices[k], want) << "round " << round << " nearest " << int(nearest) << " pixel " << k;
                // The matching of a single colour is held to the same reference as that of a whole
                // picture, so the two cannot drift apart.
                ASSERT_EQ(TStiEditor(sti).MatchColor(Bgr(colours[k], px)), want);
                // DecodeRows returns early on broken data, so the size is checked before each
                // read.
                ASSERT_LT(k, decoded.size());
                ASSERT_EQ(decoded[k], want);
            }
        }
    }
}

// Nearest matching over a grid that reaches every part of the colour cube,
// on palettes with many equal distances (channels on a coarse grid) and with
// entries on the edges of the space.
TEST(Matching, NearestOverTheWholeColourCube) {
    std::mt19937 rng(99);
    for (int round = 0; round < 4; ++round) {
        TSti sti;
        auto ch = [&]() -> int {
            // Five levels give at most 125 colours for 256 entries, so duplicates are certain.
            // Round 1 is fully random. Round 2 has only the eight corners of the cube. Round 3
            // uses 16, 31 up to 241.
            switch (round) {
                case 0:
                    return static_cast<int>(rng() % 5) * 60;
                case 1:
                    return static_cast<int>(rng() % 256);
                case 2:
                    return static_cast<int>(rng() % 2) * 255;
                default:
                    return 16 + 15 * static_cast<int>(rng() % 16);
            }
        };
        for (int i = 0; i < 256; ++i) {
            const int r = ch(), g = ch(), b = ch();
            SetEntry(sti, i, Rgb(r, g, b));
        }
        sti.NearestMatch = 1;
        std::vector<std::uint32_t> colours;
        // Round 3 starts at 1 so that its samples 1, 16, 31 and so on fall on the palette's own
        // channel values; starting from 0 they would miss them all in red and blue.
        const int first = round == 3 ? 1 : 0;
        for (int r = first; r < 256; r += 15)
            for (int g = first; g < 256; g += 5)
                for (int b = first; b < 256; b += 15) colours.push_back(Rgb(r, g, b));
        const int width = 52;
        const int height = static_cast<int>(colours.size()) / width;
        // Drops the colours that do not fill a last row, as the picture needs width * height of
        // them. From 0 there are 18 * 52 * 18 = 16848, exactly 324 rows; from 1 there are 17 * 51
        // * 17 = 14739, so 283 rows and 23 colours dropped.
        colours.resize(static_cast<std::size_t>(width) * height);
        std::vector<std::uint8_t> indices;
        TStiEditor(sti).MatchPixels(Picture(width, height, colours), indices);
        ASSERT_EQ(indices.size(), colours.size());
        for (std::size_t k = 0; k < colours.size(); ++k)
            ASSERT_EQ(indices[k], LinearNearest(sti, colours[k])) << "round " << round << " colour " << colours[k];
    }
}

// --- palette building -----------------------------------------------------------

TEST(PaletteBuilding, TransparentColourBecomesEntryZero) {
    TSti sti;
    sti.Palette.fill(0x11);
    const std::uint32_t magenta = Rgb(255, 0, 255), black = Rgb(0, 0, 0);
    TBitmap bmp = Picture(3, 2, {magenta, black, magenta, black, black, magenta});
    TStiEditor(sti).BuildPalette(bmp, 255, 0, 255);
    // Magenta is put in first as the transparent colour and then met again in the picture; it must
    // not get a second entry.
    EXPECT_EQ(sti.PaletteUsed, 2);
    EXPECT_EQ(edit::Entry(sti, 0), magenta);
    EXPECT_EQ(edit::Entry(sti, 1), black);
    EXPECT_EQ(edit::Entry(sti, 2), Rgb(0x11, 0x11, 0x11));  // the rest keep what they held
    std::uint32_t length = 0;
    Bytes data = TStiEditor(sti).EncodePage(bmp, length);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + length), (Bytes{0x81, 0x01, 1, 0x81, 0x00, 0x02, 1, 1, 0x81, 0x00}));
}

TEST(PaletteBuilding, TransparentColourTakesLowEightBits) {
    TSti sti;
    // 256 + 9 is 0x109, whose low byte is 9, and 512 + 8 is 0x208 with low byte 8. Only the exact
    // value -1 means that no colour is given.
    TStiEditor(sti).BuildPalette(Picture(1, 1, {Rgb(1, 2, 3)}), 256 + 9, 512 + 8, 7);
    ASSERT_EQ(sti.PaletteUsed, 2);
    EXPECT_EQ(edit::Entry(sti, 0), Rgb(9, 8, 7));
    EXPECT_EQ(edit::Entry(sti, 1), Rgb(1, 2, 3));
}

class NoTransparentColour : public ::testing::TestWithParam<std::array<int, 3>> {};

// With -1 in any component the palette is the picture's colours in scan
// order, so the top-left pixel's colour is the transparent one.
TEST_P(NoTransparentColour, TopLeftColourBecomesTransparent) {
    const auto [r, g, b] = GetParam();
    TSti sti;
    // An image without pages starts its palette anew, so the old count must not push the new
    // colours to entry 77 and up.
    sti.PaletteUsed = 77;  // whatever was there before
    const std::uint32_t p = Rgb(9, 9, 9), q = Rgb(1, 2, 3), s = Rgb(200, 100, 0);
    TBitmap bmp = Picture(3, 2, {p, q, p, s, q, p});
    TStiEditor(sti).BuildPalette(bmp, r, g, b);
    EXPECT_EQ(sti.PaletteUsed, 3);
    EXPECT_EQ(edit::Entry(sti, 0), p);
    EXPECT_EQ(edit::Entry(sti, 1), q);
    EXPECT_EQ(edit::Entry(sti, 2), s);
    std::uint32_t length = 0;
    Bytes data = TStiEditor(sti).EncodePage(bmp, length);
    // In scan order p, q and s become entries 0, 1 and 2. The rows p q p and s q p are then 0 1 0
    // and 2 1 0, with p transparent wherever it stands, not just in the corner.
    EXPECT_EQ(Bytes(data.begin(), data.begin() + length), (Bytes{0x81, 0x01, 1, 0x81, 0x00, 0x02, 2, 1, 0x81, 0x00}));
}

// Beside all three at -1, each component is -1 once on its own while the others are valid, so a
// check of a single component would fail one of the cases.
INSTANTIATE_TEST_SUITE_P(AnyComponent, NoTransparentColour,
                         ::testing::Values(std::array<int, 3>{-1, -1, -1}, std::array<int, 3>{-1, 0, 255},
                                           std::array<int, 3>{255, -1, 255}, std::array<int, 3>{255, 0, -1}));

TEST(PaletteBuilding, KeepsTheFirst256ColoursOf300) {
    const int width = 20, height = 15;  // the palette fills in the middle of row 12
    std::vector<std::uint32_t> colours;
    // All 300 colours differ: red counts 0 to 255 and green goes from 0 to 1 at k = 256, which is
    // row 12, column 16.
    for (int k = 0; k < width * height; ++k) colours.push_back(Rgb(k % 256, k / 256, 77));
    TBitmap bmp = Picture(width, height, colours);
    TSti sti;
    TStiEditor(sti).BuildPalette(bmp, -1, -1, -1);
    ASSERT_EQ(sti.PaletteUsed, 256);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(edit::Entry(sti, i), colours[i]) << i;
    std::uint32_t length = 0;
    Bytes data = TStiEditor(sti).EncodePage(bmp, length);
    const std::vector<std::uint8_t> decoded = DecodeRows(data, length, width, height);
    ASSERT_EQ(decoded.size(), colours.size());
    // The last 44 pixels have colours that found no room. With exact matching they are unknown and
    // so become transparent, not the nearest colour.
    for (int k = 0; k < width * height; ++k) EXPECT_EQ(decoded[k], k < 256 ? k : 0) << k;
}

// An image with pages extends its palette where it stands, and only the
// entries filled so far count as known colours.
TEST(PaletteBuilding, ExtendsAfterTheFilledEntries) {
    TSti sti;
    // An empty record is enough here: what counts is that the image has a page, which makes
    // BuildPalette extend the palette instead of starting over.
    TStiEditor(sti).AppendPage("a.bmp", TStiRecord());
    sti.Palette.fill(0);
    SetEntry(sti, 0, Rgb(1, 1, 1));
    SetEntry(sti, 1, Rgb(2, 2, 2));
    SetEntry(sti, 10, Rgb(3, 3, 3));  // a leftover beyond PaletteUsed
    sti.PaletteUsed = 2;
    // (2, 2, 2) is known. (3, 3, 3) stands only in entry 10, beyond the two filled ones, so it is
    // added as entry 2 and (4, 4, 4) as entry 3. The second (3, 3, 3) is then known, which leaves
    // 4 used.
    TStiEditor(sti).BuildPalette(Picture(4, 1, {Rgb(2, 2, 2), Rgb(3, 3, 3), Rgb(4, 4, 4), Rgb(3, 3, 3)}), 255, 0, 255);
    EXPECT_EQ(sti.PaletteUsed, 4);  // the transparent colour is not added to an image with pages
    EXPECT_EQ(edit::Entry(sti, 0), Rgb(1, 1, 1));
    EXPECT_EQ(edit::Entry(sti, 2), Rgb(3, 3, 3));
    EXPECT_EQ(edit::Entry(sti, 3), Rgb(4, 4, 4));
}

TEST(PaletteBuilding, FullPaletteOfAnOpenedImageStaysAsItIs) {
    TSti sti;
    TStiEditor(sti).AppendPage("a.bmp", TStiRecord());
    for (int i = 0; i < 256; ++i) SetEntry(sti, i, Rgb(i, i, i));
    sti.PaletteUsed = 256;
    const auto before = sti.Palette;
    // Neither colour is in the grey palette, so both would be added if there were room. With all
    // 256 entries used they are left out, and no entry is overwritten.
    TStiEditor(sti).BuildPalette(Picture(2, 1, {Rgb(1, 2, 3), Rgb(4, 5, 6)}), -1, -1, -1);
    EXPECT_EQ(sti.PaletteUsed, 256);
    EXPECT_EQ(sti.Palette, before);
}

TEST(PaletteBuilding, EmptyPictureAddsOnlyTheTransparentColour) {
    TSti sti;
    TBitmap empty;
    empty.SetPixelFormat(TPixelFormat::pf24bit);
    TStiEditor(sti).BuildPalette(empty, 1, 2, 3);
    EXPECT_EQ(sti.PaletteUsed, 1);
    TBitmap tall;
    tall.SetSize(0, 5);
    // The same image again, still without pages: the count goes back from 1 to 0, so the entry of
    // the first call no longer counts. The bitmap has rows but no pixels in them.
    TStiEditor(sti).BuildPalette(tall, -1, -1, -1);
    EXPECT_EQ(sti.PaletteUsed, 0);
}

TEST(PaletteBuilding, AddPaletteColorRefusesThe257th) {
    TSti sti;
    // Each call makes a new TStiEditor, so the fill count has to live in the TSti for the entries
    // to add up.
    for (int i = 0; i < 256; ++i) ASSERT_EQ(TStiEditor(sti).AddPaletteColor(i, 0, 0), rc::kOk);
    const auto before = sti.Palette;
    EXPECT_EQ(TStiEditor(sti).AddPaletteColor(1, 2, 3), rc::kPaletteFull);
    EXPECT_EQ(sti.PaletteUsed, 256);
    EXPECT_EQ(sti.Palette, before);
}

}  // namespace
