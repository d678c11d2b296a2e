// The transparent-run decoder and the 16-bit colour conversion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiEditor.h"
#include "formats/StiPixels.h"
#include "platform/PlatformError.h"
#include "sti_support.h"

namespace {

using fx::Bytes;
using stitest::Colour;

constexpr int kUntouched = -1;  // a pixel the decoder never wrote (black)

struct RunCase {
    const char* name;
    std::int16_t width;
    std::int16_t height;
    Bytes data;
    // Expected palette index of every pixel, row by row; kUntouched for none.
    std::vector<int> pixels;
};

std::ostream& operator<<(std::ostream& os, const RunCase& c) { return os << c.name; }

std::vector<int> Repeat(int value, int count) { return std::vector<int>(static_cast<std::size_t>(count), value); }
std::vector<int> Join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

const RunCase kRunCases[] = {
    {"TransparentRowThenZeroEndsRow",
     5,
     2,
     {0x85, 0x00, 0x02, 7, 9, 0x83, 0x00},
     Join({Repeat(0, 5), {7, 9, 0, 0, 0}})},
    {"TwoTransparentRunsStayOnOneRow",
     200,
     2,
     {0xFF, 0xC9, 0x00, 0x01, 5},
     Join({Repeat(0, 200), {5}, Repeat(kUntouched, 199)})},
    {"LiteralThenTransparent", 4, 1, {0x02, 7, 9, 0x82, 0x00}, {7, 9, 0, 0}},
    // After a transparent run a byte below 128 is the next literal run's
    // count, and that literal run's row check moves on without a zero byte.
    {"ByteAfterTransparentRunIsLiteralCount", 4, 2, {0x81, 0x03, 1, 2, 3, 0x04, 4, 4, 4, 4}, {0, 1, 2, 3, 4, 4, 4, 4}},
    // Consecutive transparent runs are not row-checked: the second 0x82 does
    // not start row 1, so 5, 6 land on row 1 and not on row 2.
    {"ConsecutiveTransparentRunsSkipRowCheck", 2, 2, {0x82, 0x82, 0x00, 0x02, 5, 6}, {0, 0, 5, 6}},
    // A transparent run that fills the row does not end it: the literal run
    // read straight after it still belongs to the row (and lies past its
    // edge), and only its row check moves on, so 6, 7 start row 1.
    {"TransparentRunFillingTheRowThenLiteral", 2, 2, {0x82, 0x01, 5, 0x02, 6, 7}, {0, 0, 6, 7}},
    // A zero byte after a literal run that filled the row changes nothing.
    {"ZeroAfterFullLiteralRowChangesNothing", 3, 2, {0x03, 1, 2, 3, 0x00, 0x83, 0x00}, {1, 2, 3, 0, 0, 0}},
    {"RowNeverFillsStaysOnRow", 4, 2, {0x01, 5, 0x00, 0x01, 6, 0x00}, Join({{5, 6}, Repeat(kUntouched, 6)})},
    {"EmptyLiteralRunsDrawNothing", 2, 1, {0x00, 0x00, 0x02, 8, 9}, {8, 9}},
    {"TransparentRunOfZero", 2, 1, {0x80, 0x02, 3, 4}, {3, 4}},
    // Broken data: nothing outside the page and nothing past the data.
    {"LiteralRunPassesRightEdge", 2, 2, {0x04, 1, 2, 3, 4, 0x02, 5, 6}, {1, 2, 5, 6}},
    {"TransparentRunPassesRightEdge", 2, 2, {0x85, 0x00, 0x02, 5, 6}, {0, 0, 5, 6}},
    {"LiteralCountPastEndOfData", 4, 1, {0x04, 1, 2}, {1, 2, kUntouched, kUntouched}},
    {"DataEndAfterTransparentRun", 3, 1, {0x82}, {0, 0, kUntouched}},
    {"DataLeftAfterLastRow", 2, 1, {0x02, 1, 2, 0x02, 3, 4, 0x85}, {1, 2}},
    {"NoData", 2, 1, {}, {kUntouched, kUntouched}},
};

// Opens an image whose one page is the case's.
void OpenRunCase(TSti& sti, const fx::TempDir& dir, const RunCase& c) {
    fx::Sti file;
    file.pages = {fx::Page{c.width, c.height, 0, 0, c.data}};
    stitest::OpenBytes(sti, dir, "runs.sti", file.Build());
}

class StiRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(StiRunTest, DecodesAsExpected) {
    const RunCase& c = GetParam();
    fx::TempDir dir;
    TSti sti;
    OpenRunCase(sti, dir, c);
    TBitmap bitmap;
    ASSERT_EQ(TStiDecoder(sti).RenderPage(0, bitmap, 0, 0), rc::kOk);
    ASSERT_EQ(bitmap.Width(), c.width);
    ASSERT_EQ(bitmap.Height(), c.height);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
    ASSERT_EQ(c.pixels.size(), static_cast<std::size_t>(c.width * c.height));
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const int want = c.pixels[static_cast<std::size_t>(y * c.width + x)];
            EXPECT_EQ(bitmap.Pixel(x, y), want == kUntouched ? 0u : fx::DefaultPaletteColour(want))
                << "pixel " << x << "," << y;
        }
}

// The palette entry of one pixel, read from the runs without decoding, is the
// entry the decoder paints there; kUntouched where it paints nothing.
TEST_P(StiRunTest, PixelIndexIsWhatTheDecoderPaints) {
    const RunCase& c = GetParam();
    fx::TempDir dir;
    TSti sti;
    OpenRunCase(sti, dir, c);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            EXPECT_EQ(PagePixelIndex(sti, 0, x, y), c.pixels[static_cast<std::size_t>(y * c.width + x)])
                << "pixel " << x << "," << y;
    EXPECT_EQ(PagePixelIndex(sti, 0, -1, 0), kUntouched);
    EXPECT_EQ(PagePixelIndex(sti, 0, c.width, 0), kUntouched);
    EXPECT_EQ(PagePixelIndex(sti, 0, 0, c.height), kUntouched);
    EXPECT_EQ(PagePixelIndex(sti, 1, 0, 0), kUntouched) << "no such page";
}

INSTANTIATE_TEST_SUITE_P(Cases, StiRunTest, ::testing::ValuesIn(kRunCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The decoder reads the first DataLength bytes of Data and no more.
// Every way of changing the palette between two drawings is seen by the
// second: the decoders' colours are made again after any change.
struct PaletteChange {
    const char* name;
    void (*change)(TSti&);  // makes entry 5 pure red
};

std::ostream& operator<<(std::ostream& os, const PaletteChange& c) { return os << c.name; }

TStiPalette::TBytes WithEntry5Red(const TStiPalette& palette) {
    TStiPalette::TBytes bytes = palette.Bytes();
    bytes[15] = 0xFF, bytes[16] = 0, bytes[17] = 0;
    return bytes;
}

const PaletteChange kPaletteChanges[] = {
    {"Element", [](TSti& s) { s.Palette[15] = 0xFF, s.Palette[16] = 0, s.Palette[17] = 0; }},
    {"DataPointer",
     [](TSti& s) {
         std::uint8_t* e = s.Palette.data() + 15;
         e[0] = 0xFF, e[1] = 0, e[2] = 0;
     }},
    {"CopyThroughBegin",
     [](TSti& s) {
         const std::uint8_t red[3] = {0xFF, 0, 0};
         std::copy(red, red + 3, s.Palette.begin() + 15);
     }},
    {"AssignBytes", [](TSti& s) { s.Palette = WithEntry5Red(s.Palette); }},
    {"AssignPalette",
     [](TSti& s) {
         TStiPalette other;
         other = WithEntry5Red(s.Palette);
         s.Palette = other;
     }},
    {"FillThenEntry",
     [](TSti& s) {
         const TStiPalette::TBytes red = WithEntry5Red(s.Palette);
         s.Palette.fill(0);
         std::copy(red.begin(), red.end(), s.Palette.begin());
     }},
};

class StiPaletteChangeTest : public ::testing::TestWithParam<PaletteChange> {};

TEST_P(StiPaletteChangeTest, NextDrawingHasTheNewColour) {
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, "solid.sti", stitest::Build({fx::SolidPage(3, 2, 5)}));
    TBitmap page, sheet;
    ASSERT_EQ(TStiDecoder(sti).RenderPage(0, page, 0, 0), rc::kOk);
    ASSERT_EQ(TStiDecoder(sti).RenderSheet(sheet), rc::kOk);
    ASSERT_EQ(page.Pixel(1, 1), fx::DefaultPaletteColour(5));
    ASSERT_EQ(sheet.Pixel(2, 2), fx::DefaultPaletteColour(5));
    GetParam().change(sti);
    ASSERT_EQ(TStiDecoder(sti).RenderPage(0, page, 0, 0), rc::kOk);
    ASSERT_EQ(TStiDecoder(sti).RenderSheet(sheet), rc::kOk);
    EXPECT_EQ(page.Pixel(1, 1), stitest::Colour(0xFF, 0, 0));
    EXPECT_EQ(sheet.Pixel(2, 2), stitest::Colour(0xFF, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Ways, StiPaletteChangeTest, ::testing::ValuesIn(kPaletteChanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StiDecoder, StopsAtDataLength) {
    fx::TempDir dir;
    TSti sti;
    fx::Sti file;
    file.pages = {fx::Page{3, 1, 0, 0, {0x03, 4, 5, 6}}};
    stitest::OpenBytes(sti, dir, "len.sti", file.Build());
    TStiEditor(sti).Page(0).DataLength = 3;  // the last index is no longer page data
    TBitmap bitmap;
    ASSERT_EQ(TStiDecoder(sti).RenderPage(0, bitmap, 0, 0), rc::kOk);
    EXPECT_EQ(bitmap.Pixel(0, 0), fx::DefaultPaletteColour(4));
    EXPECT_EQ(bitmap.Pixel(1, 0), fx::DefaultPaletteColour(5));
    EXPECT_EQ(bitmap.Pixel(2, 0), 0u);
}

// One bitmap serves page after page, as on screen: a tall page after a very
// wide one takes its own size, although the old width times the new height
// is more than a bitmap may hold.
TEST(StiDecoder, TallPageAfterAWidePageInTheSameBitmap) {
    fx::TempDir dir;
    TSti sti;
    fx::Sti file;
    file.pages = {fx::Page{32767, 1, 0, 0, {}}, stitest::FilledPage(1, 10000, 5)};
    stitest::OpenBytes(sti, dir, "tall.sti", file.Build());
    TBitmap bitmap;
    ASSERT_EQ(TStiDecoder(sti).RenderPage(0, bitmap, 0, 0), rc::kOk);
    ASSERT_EQ(bitmap.Width(), 32767);
    ASSERT_EQ(TStiDecoder(sti).RenderPage(1, bitmap, 0, 0), rc::kOk);
    EXPECT_EQ(bitmap.Width(), 1);
    EXPECT_EQ(bitmap.Height(), 10000);
    EXPECT_EQ(bitmap.Pixel(0, 9999), fx::DefaultPaletteColour(5));

    stitest::OpenBytes(sti, dir, "tallpic.sti", fx::TrueColorSti(1, 10000, std::vector<std::uint16_t>(10000, 0xF800)));
    bitmap.SetSize(32767, 1);
    ASSERT_EQ(TStiDecoder(sti).RenderTrueColor(bitmap), rc::kOk);
    EXPECT_EQ(bitmap.Width(), 1);
    EXPECT_EQ(bitmap.Height(), 10000);
    EXPECT_EQ(bitmap.Pixel(0, 9999), Colour(248, 0, 0));
}

// Fills a bitmap with one marker colour.
TBitmap Marked(int width, int height, std::uint32_t marker) {
    TBitmap b;
    b.SetSize(width, height);
    b.SetBrushColor(marker);
    b.FillRect(0, 0, width, height);
    return b;
}

TEST(StiDecoder, DrawsAtPositionAndLeavesTheRestAlone) {
    fx::TempDir dir;
    TSti sti;
    fx::Sti file;
    file.pages = {stitest::PatternPage(4, 3)};
    stitest::OpenBytes(sti, dir, "at.sti", file.Build());
    const std::uint32_t marker = Colour(1, 2, 3);
    TBitmap bitmap = Marked(10, 8, marker);
    ASSERT_EQ(TStiDecoder(sti).RenderPage(0, bitmap, 1, 1), rc::kOk);
    EXPECT_EQ(bitmap.Width(), 10);
    EXPECT_EQ(bitmap.Height(), 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 1 && x < 5 && y >= 1 && y < 4;
            const std::uint32_t want =
                inside ? fx::DefaultPaletteColour(stitest::PatternIndex(x - 1, y - 1, 4, 3)) : marker;
            EXPECT_EQ(bitmap.Pixel(x, y), want) << x << "," << y;
        }
}

// A broken page drawn into a larger bitmap writes only inside its own
// rectangle, however far its runs reach.
TEST(StiDecoder, BrokenPageStaysInsideItsRectangle) {
    fx::TempDir dir;
    TSti sti;
    fx::Sti file;
    Bytes runs;
    for (int i = 0; i < 20; ++i) {  // 20 rows of 9 pixels for a page of 3 x 2
        runs.push_back(0x89);
        runs.push_back(0x09);
        runs.insert(runs.end(), 9, 7);
    }
    file.pages = {fx::Page{3, 2, 0, 0, runs}};
    stitest::OpenBytes(sti, dir, "broken.sti", file.Build());
    const std::uint32_t marker = Colour(1, 2, 3);
    TBitmap bitmap = Marked(30, 30, marker);
    ASSERT_EQ(TStiDecoder(sti).RenderPage(0, bitmap, 2, 2), rc::kOk);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 2 && y < 4;
            if (!inside) {
                EXPECT_EQ(bitmap.Pixel(x, y), marker) << x << "," << y;
            }
        }
    EXPECT_EQ(bitmap.Pixel(2, 2), fx::DefaultPaletteColour(0));
}

TEST(StiDecoder, PositionPartlyOutsideTheBitmapIsClipped) {
    fx::TempDir dir;
    TSti sti;
    fx::Sti file;
    file.pages = {stitest::PatternPage(5, 4)};
    stitest::OpenBytes(sti, dir, "clip.sti", file.Build());
    const std::uint32_t marker = Colour(1, 2, 3);
    TBitmap bitmap = Marked(4, 3, marker);
    ASSERT_EQ(TStiDecoder(sti).RenderPage(0, bitmap, -2, -1), rc::kOk);
    ASSERT_EQ(TStiDecoder(sti).RenderPage(0, bitmap, 3, 2), rc::kOk);
    EXPECT_EQ(bitmap.Pixel(0, 0), fx::DefaultPaletteColour(stitest::PatternIndex(2, 1, 5, 4)));
    EXPECT_EQ(bitmap.Pixel(2, 2), fx::DefaultPaletteColour(stitest::PatternIndex(4, 3, 5, 4)));
    EXPECT_EQ(bitmap.Pixel(3, 2), fx::DefaultPaletteColour(stitest::PatternIndex(0, 0, 5, 4)));
    EXPECT_EQ(bitmap.Pixel(3, 0), marker);
}

TEST(StiDecoder, IndexOutsideThePagesIs20AndLeavesTheBitmap) {
    fx::TempDir dir;
    TSti sti;
    fx::Sti file;
    file.pages = {fx::SolidPage(2, 2, 5), fx::SolidPage(3, 3, 6)};
    stitest::OpenBytes(sti, dir, "two.sti", file.Build());
    const std::uint32_t marker = Colour(1, 2, 3);
    for (int index : {-1, 2, 1000}) {
        TBitmap bitmap = Marked(7, 5, marker);
        const TBitmap before = bitmap;
        EXPECT_EQ(TStiDecoder(sti).RenderPage(index, bitmap, 0, 0), rc::kBadPageIndex) << index;
        EXPECT_TRUE(bitmap == before) << index;
    }
    TSti empty;
    TBitmap bitmap;
    EXPECT_EQ(TStiDecoder(empty).RenderPage(0, bitmap, 0, 0), rc::kBadPageIndex);
}

// The sizes are unsigned, as the game reads them: the bytes of -4 and -2
// are a page of 65532 x 65534 pixels, far more than its 3 bytes of data
// can describe, so the image is refused with the claim named.
TEST(StiDecoder, SizesAreUnsigned) {
    fx::TempDir dir;
    TSti sti;
    fx::Sti file;
    file.pages = {fx::Page{-4, -2, 0, 0, {0x02, 1, 2}}};
    std::string detail;
    stitest::OpenBytes(sti, dir, "neg.sti", file.Build(), rc::kNotSti, &detail);
    EXPECT_NE(detail.find("65532 x 65534"), std::string::npos) << detail;
    TBitmap bitmap;
    EXPECT_EQ(TStiDecoder(sti).RenderPage(0, bitmap, 0, 0), rc::kBadPageIndex);
}

TEST(StiDecoder, RenderPageByNameIgnoresCase) {
    fx::TempDir dir;
    TSti sti;
    fx::Sti file;
    for (int i = 0; i < 5; ++i)
        file.pages.push_back(fx::SolidPage(static_cast<std::int16_t>(i + 1), 2, static_cast<std::uint8_t>(10 + i)));
    stitest::OpenBytes(sti, dir, "anim.sti", file.Build());
    TBitmap bitmap;
    ASSERT_EQ(TStiDecoder(sti).RenderPageByName("ANIM003.BMP", bitmap, 0, 0), rc::kOk);
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.Pixel(0, 0), fx::DefaultPaletteColour(13));

    const TBitmap before = bitmap;
    EXPECT_EQ(TStiDecoder(sti).RenderPageByName("anim005.bmp", bitmap, 0, 0), rc::kNoSuchPage);
    EXPECT_EQ(TStiDecoder(sti).RenderPageByName("anim003", bitmap, 0, 0), rc::kNoSuchPage);
    EXPECT_TRUE(bitmap == before);
}

// --- 16-bit pictures -----------------------------------------------------------

struct WordCase {
    std::uint16_t word;
    std::uint8_t red, green, blue;
};

TEST(StiTrueColor, ColourTable) {
    const WordCase cases[] = {
        {0xFFFF, 248, 248, 248}, {0xF800, 248, 0, 0}, {0x07E0, 0, 248, 0}, {0x07C0, 0, 248, 0},     {0x0020, 0, 0, 0},
        {0x001F, 0, 0, 248},     {0x0841, 8, 8, 8},   {0x0000, 0, 0, 0},   {0x8410, 128, 128, 128},
    };
    std::vector<std::uint16_t> words;
    for (const WordCase& c : cases) words.push_back(c.word);
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, "words.sti", fx::TrueColorSti(static_cast<std::int16_t>(words.size()), 1, words));
    TBitmap bitmap;
    ASSERT_EQ(TStiDecoder(sti).RenderTrueColor(bitmap), rc::kOk);
    ASSERT_EQ(bitmap.Width(), static_cast<int>(words.size()));
    ASSERT_EQ(bitmap.Height(), 1);
    EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
    for (std::size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(bitmap.Pixel(static_cast<int>(i), 0), Colour(cases[i].red, cases[i].green, cases[i].blue))
            << std::hex << cases[i].word;
}

TEST(StiTrueColor, RowsInOrderAndAnyPageIndexDrawsThePicture) {
    fx::TempDir dir;
    TSti sti;
    // 3 x 2: row 0 red, green, blue; row 1 white, black, grey.
    stitest::OpenBytes(sti, dir, "pic.sti", fx::TrueColorSti(3, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0x8410}));
    for (int index : {0, 5, -1}) {
        TBitmap bitmap;
        ASSERT_EQ(TStiDecoder(sti).RenderPage(index, bitmap, 7, 7), rc::kOk) << index;
        ASSERT_EQ(bitmap.Width(), 3);
        ASSERT_EQ(bitmap.Height(), 2);
        EXPECT_EQ(bitmap.Pixel(0, 0), Colour(248, 0, 0));
        EXPECT_EQ(bitmap.Pixel(2, 0), Colour(0, 0, 248));
        EXPECT_EQ(bitmap.Pixel(0, 1), Colour(248, 248, 248));
        EXPECT_EQ(bitmap.Pixel(2, 1), Colour(128, 128, 128));
    }
}

TEST(StiTrueColor, WordsMissingFromTheFileAreBlack) {
    fx::TempDir dir;
    TSti sti;
    // 3 x 2 words promised, 4 words and one stray byte held.
    Bytes bytes = fx::TrueColorSti(3, 2, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF});
    bytes.push_back(0xFF);
    stitest::OpenBytes(sti, dir, "short.sti", bytes);
    TBitmap bitmap;
    bitmap.SetSize(3, 2);
    bitmap.SetBrushColor(Colour(9, 9, 9));
    bitmap.FillRect(0, 0, 3, 2);
    ASSERT_EQ(TStiDecoder(sti).RenderTrueColor(bitmap), rc::kOk);
    EXPECT_EQ(bitmap.Pixel(0, 1), Colour(248, 248, 248));
    EXPECT_EQ(bitmap.Pixel(1, 1), 0u);
    EXPECT_EQ(bitmap.Pixel(2, 1), 0u);
}

// Random page data, runs of every kind and length, some cut short: the pixel
// index agrees with the decoder everywhere. The palette's entries are all
// different and none is black, so the colour names the entry.
TEST(StiPixelIndex, AgreesWithTheDecoderOnRandomPages) {
    fx::TempDir dir;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    fx::Sti file;
    file.palette.resize(768);
    for (int i = 0; i < 256; ++i) {
        file.palette[std::size_t(3 * i)] = static_cast<std::uint8_t>(i);
        file.palette[std::size_t(3 * i + 1)] = static_cast<std::uint8_t>(255 - i);
        file.palette[std::size_t(3 * i + 2)] = 7;
    }
    for (int p = 0; p < 40; ++p) {
        fx::Page page{static_cast<std::int16_t>(1 + next() % 40), static_cast<std::int16_t>(1 + next() % 12), 0, 0, {}};
        const std::size_t length = next() % 300;
        for (std::size_t i = 0; i < length; ++i) page.data.push_back(static_cast<std::uint8_t>(next()));
        file.pages.push_back(page);
    }
    TSti sti;
    stitest::OpenBytes(sti, dir, "random.sti", file.Build());
    ASSERT_EQ(sti.Pages().Count(), 40);
    for (int p = 0; p < sti.Pages().Count(); ++p) {
        TBitmap bitmap;
        ASSERT_EQ(TStiDecoder(sti).RenderPage(p, bitmap, 0, 0), rc::kOk);
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x) {
                const int index = PagePixelIndex(sti, p, x, y);
                const std::uint32_t colour = bitmap.Pixel(x, y);
                if (index < 0)
                    ASSERT_EQ(colour, 0u) << "page " << p << " pixel " << x << "," << y;
                else
                    ASSERT_EQ(colour, std::uint32_t(index) | (std::uint32_t(255 - index) << 8) | (7u << 16))
                        << "page " << p << " pixel " << x << "," << y;
            }
    }
}

TEST(StiPixelIndex, NoIndexInATrueColourPicture) {
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, "true.sti", fx::TrueColorSti(2, 1, {0x07E0, 0xF800}));
    EXPECT_EQ(PagePixelIndex(sti, 0, 0, 0), -1);
}

}  // namespace
