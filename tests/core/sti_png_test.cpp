// STI pages as palette indices and PNG pictures: the index decoder against
// the bitmap decoder, PNG export, the sheet's frames and indices, and adding
// PNG pictures (index for index, through colour matching, keeping the stored
// bytes of pages that did not change).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>

#include "core/sti_support.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiEditor.h"
#include "formats/StiExporter.h"
#include "platform/Png.h"
#include "support/Fixtures.h"

namespace {

using fx::Bytes;
using stitest::Colour;

// Entry i has red i, so no two entries are alike; entry 0 is black like the
// pixels a fresh bitmap starts with.
Bytes DistinctPalette() {
    Bytes p(768);
    for (int i = 0; i < 256; ++i) {
        // Entry 1, for example, is 1, 0x54, 254. By the same formulas entry 0 would be 0, 0x55,
        // 255, hence the special case that makes it black.
        p[3 * i] = static_cast<std::uint8_t>(i);
        p[3 * i + 1] = static_cast<std::uint8_t>(i == 0 ? 0 : i ^ 0x55);
        p[3 * i + 2] = static_cast<std::uint8_t>(i == 0 ? 0 : 255 - i);
    }
    return p;
}

// Writes an indexed image of these pages and opens it as image.sti in `dir`. The fixed name
// matters to the tests below: with several pages they are called image000.bmp, image001.bmp and so
// on, and a second call with the same `dir` uses the same file again.
void OpenImage(TSti& sti, const fx::TempDir& dir, std::vector<fx::Page> pages, Bytes palette, int flags = 0x28) {
    fx::Sti file;
    file.pages = std::move(pages);
    file.palette = std::move(palette);
    file.formatFlags = static_cast<std::uint8_t>(flags);
    stitest::OpenBytes(sti, dir, "image.sti", file.Build());
}

// The colour of palette entry `i` in the form that bitmap pixels have, so that a decoded index can
// be compared with a drawn pixel. `i` must be 0 to 255, as the palette holds 768 bytes.
std::uint32_t EntryOf(const TSti& sti, int i) {
    return Colour(sti.Palette[3 * i], sti.Palette[3 * i + 1], sti.Palette[3 * i + 2]);
}

// --- the index decoder

struct DecodeCase {
    const char* name;
    fx::Page page;
};

// In the page data a count below 0x80 is followed by that many indices, a count with the top bit
// set skips count & 0x7F see-through pixels, and 0 ends the row. In TransparentRunsDoNotEndARow,
// 0x83 already fills the row of 3 and 0x85 and the literal 9 run past it; the 0 after them ends
// the row, and 4, 5 belong to the next one. No expected pixels are listed, since the test only
// asks that two decoders agree.
std::vector<DecodeCase> DecodeCases() {
    return {
        {"Pattern", stitest::PatternPage(9, 5)},
        {"ZeroInsideALiteralRun", {3, 2, 0, 0, {3, 5, 0, 6, 0, 3, 0, 0, 7, 0}}},
        {"LiteralRunLongerThanTheRow", {2, 3, 0, 0, {5, 1, 2, 3, 4, 5, 2, 6, 7, 0}}},
        {"TransparentRunsDoNotEndARow", {3, 2, 0, 0, {0x83, 0x85, 1, 9, 0, 2, 4, 5, 0}}},
        {"TransparentRunThenAZeroCount", {2, 2, 0, 0, {0x82, 0x00, 2, 3, 4, 0}}},
        {"DataCutShort", {5, 2, 0, 0, {5, 1, 2}}},
        {"MoreRowsThanTheHeight", {1, 1, 0, 0, {1, 8, 0, 1, 9, 0}}},
        {"NoData", {4, 2, 0, 0, {}}},
        {"ZeroWidth", {0, 3, 0, 0, {0, 0, 0}}},
        {"NegativeHeight", {3, -2, 0, 0, {3, 1, 2, 3, 0}}},
    };
}

// Decodes each page twice, once to indices and once to a bitmap, and looks every index up in the
// palette. DistinctPalette is what makes this strict: with two equal entries a wrong index could
// still give the right colour.
TEST(StiPageIndices, ShowWhatTheBitmapDecoderDraws) {
    fx::TempDir dir;
    for (const DecodeCase& c : DecodeCases()) {
        SCOPED_TRACE(c.name);
        TSti sti;
        OpenImage(sti, dir, {c.page}, DistinctPalette());
        std::vector<std::uint8_t> indices;
        ASSERT_EQ(TStiDecoder(sti).PageIndices(0, indices), rc::kOk);
        TBitmap drawn;
        ASSERT_EQ(TStiDecoder(sti).RenderPage(0, drawn, 0, 0), rc::kOk);
        // Checked before the loops because they index the vector by the bitmap's size. For the
        // cases without any pixels this is the whole comparison, as the loops then do nothing.
        ASSERT_EQ(indices.size(), static_cast<std::size_t>(drawn.Width()) * drawn.Height());
        for (int y = 0; y < drawn.Height(); ++y)
            for (int x = 0; x < drawn.Width(); ++x)
                EXPECT_EQ(EntryOf(sti, indices[y * drawn.Width() + x]), drawn.Pixel(x, y)) << x << "," << y;
    }
}

// With one page, 1 is the first index past the end and -1 the nearest one before the start.
TEST(StiPageIndices, RefusesOutsideThePagesAndForTheSixteenBitPicture) {
    fx::TempDir dir;
    TSti sti;
    OpenImage(sti, dir, {stitest::PatternPage(2, 2)}, DistinctPalette());
    std::vector<std::uint8_t> indices;
    EXPECT_EQ(TStiDecoder(sti).PageIndices(1, indices), rc::kBadPageIndex);
    EXPECT_EQ(TStiDecoder(sti).PageIndices(-1, indices), rc::kBadPageIndex);
    TSti picture;
    stitest::OpenBytes(picture, dir, "pic.sti", fx::TrueColorSti(1, 1, {0xFFFF}));
    // Page 0 does exist in a 16-bit picture, so the answer is kTrueColor and not kBadPageIndex:
    // its data are colour words, not palette indices.
    EXPECT_EQ(TStiDecoder(picture).PageIndices(0, indices), rc::kTrueColor);
}

// --- export

TEST(StiExtractPng, PalettePagesWithOffsetsAndTheWholePalette) {
    fx::TempDir dir;
    TSti sti;
    // The negative offsets check that the sign survives the export. Page 2 is 0 pixels wide, and
    // page 3 stands behind it to show that the export goes on. The palette has equal colours under
    // different indices, so an export that went by colour could mix them up.
    OpenImage(sti, dir,
              {stitest::PatternPage(7, 4, -3, 12), fx::Page{3, 1, 5, -6, {3, 2, 0, 1, 0}}, fx::Page{0, 2, 0, 0, {0, 0}},
               stitest::PatternPage(2, 2)},
              stitest::DuplicatePalette());
    // ExtractPng is given names but no folder, and the files are looked for in `dir` below, so the
    // working directory has to be set before the call.
    std::filesystem::current_path(dir.path());
    TNameList names;
    // The list holds the page names, which end in .bmp; the files written carry the same base
    // names with .png.
    for (int i = 0; i < sti.Pages().Count(); ++i) names.Add(sti.Pages()[i]);
    // The page of no pixels is reported, the pages after it still written.
    EXPECT_EQ(TStiExporter(sti).ExtractPng(names), rc::kOk);
    EXPECT_FALSE(std::filesystem::exists(dir / "image002.png"));

    // Page 2 is left out because it has no file.
    for (int i : {0, 1, 3}) {
        SCOPED_TRACE(i);
        const TPngImage png = LoadPngFile(dir / ("image00" + std::to_string(i) + ".png"));
        std::vector<std::uint8_t> indices;
        ASSERT_EQ(TStiDecoder(sti).PageIndices(i, indices), rc::kOk);
        ASSERT_TRUE(png.Indexed);
        EXPECT_EQ(png.Indices, indices);
        EXPECT_EQ(png.Width, sti.Page(i)->Width);
        // All 256 entries are expected, although each page uses only a few, so that an index means
        // the same in the PNG as in the image.
        EXPECT_EQ(png.Palette, Bytes(sti.Palette.begin(), sti.Palette.end()));
        // One alpha byte is enough: it makes entry 0 see-through, and PNG treats palette entries
        // without an alpha value as opaque.
        EXPECT_EQ(png.PaletteAlpha, Bytes{0});
        ASSERT_TRUE(png.HasOffset);
        EXPECT_EQ(png.Offset, (TPngOffset{sti.Page(i)->OffsetX, sti.Page(i)->OffsetY}));
    }
    // Asked for on its own, the empty page gives an error, while in the longer list above it left
    // the result at kOk. The capitals show that names are matched without regard to case;
    // otherwise the result would be kNoSuchPage, as for the name below.
    TNameList empty;
    empty.Add("IMAGE002.BMP");
    EXPECT_EQ(TStiExporter(sti).ExtractPng(empty), rc::kEmptyPage);
    TNameList missing;
    missing.Add("nothing.bmp");
    EXPECT_EQ(TStiExporter(sti).ExtractPng(missing), rc::kNoSuchPage);
}

// The words as RGB565, each channel widened by repeating its top bits: green
// has 6 bits (0x0020 is its lowest), and a full channel is 255.
TEST(StiExtractPng, SixteenBitPictureAsRgb565) {
    fx::TempDir dir;
    TSti sti;
    // The first three words are full red, full blue and the lowest bit of green; the fourth has a
    // middle value in every channel, where a plain shift and a widening with repeated bits give
    // different results.
    stitest::OpenBytes(sti, dir, "pic.sti", fx::TrueColorSti(4, 1, {0xF800, 0x001F, 0x0020, 0x8410}));
    std::filesystem::current_path(dir.path());
    TNameList names;
    names.Add("pic.bmp");
    ASSERT_EQ(TStiExporter(sti).ExtractPng(names), rc::kOk);
    const TPngImage png = LoadPngFile(dir / "pic.png");
    ASSERT_FALSE(png.Indexed);
    ASSERT_EQ(png.Width, 4);
    EXPECT_EQ(png.Bitmap.Pixel(0, 0), stitest::Colour(255, 0, 0));
    EXPECT_EQ(png.Bitmap.Pixel(1, 0), stitest::Colour(0, 0, 255));
    // Green 1 of 63 becomes (1 << 2) | (1 >> 4) = 4.
    EXPECT_EQ(png.Bitmap.Pixel(2, 0), stitest::Colour(0, 4, 0));
    // 0x8410: red 16, green 32, blue 16 of 31, 63, 31.
    EXPECT_EQ(png.Bitmap.Pixel(3, 0), stitest::Colour(132, 130, 132));
    EXPECT_FALSE(png.HasOffset);
}

// --- the sheet

struct SheetCase {
    const char* name;
    std::vector<std::pair<int, int>> sizes;  // width, height of each page
};

// Checks three views of one sheet against each other: the drawn bitmap, the frames that say where
// each page lies in it, and the sheet as palette indices. Frames are expected in page order, one
// for each page, including pages without pixels.
TEST(StiSheetPng, FramesAreWhereTheSheetDrawsThePages) {
    const std::vector<SheetCase> cases = {
        {"OneBand", {{5, 3}, {2, 7}, {1, 1}}},
        {"BandsBreakBeforeTheLastColumn", {{300, 2}, {338, 4}, {3, 3}, {639, 1}, {640, 2}}},
        {"PageWiderThanABandIsCut", {{4, 4}, {700, 3}, {2, 2}}},
        {"ZeroSizedPages", {{0, 5}, {3, 0}, {2, 2}}},
    };
    fx::TempDir dir;
    for (const SheetCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<fx::Page> pages;
        for (auto [w, h] : c.sizes)
            pages.push_back(stitest::PatternPage(static_cast<std::int16_t>(w), static_cast<std::int16_t>(h)));
        TSti sti;
        OpenImage(sti, dir, pages, DistinctPalette());
        TBitmap sheet;
        ASSERT_EQ(TStiDecoder(sti).RenderSheet(sheet), rc::kOk);
        const std::vector<TSheetFrame> frames = TStiDecoder(sti).SheetFrames();
        ASSERT_EQ(frames.size(), c.sizes.size());
        for (std::size_t k = 0; k < frames.size(); ++k) {
            const TSheetFrame& f = frames[k];
            EXPECT_EQ(f.h, std::max(c.sizes[k].second, 0)) << k;
            // A page wider than kSheetWidth - 2 is cut on the right, so its frame is narrower than
            // the page; the height is never cut.
            EXPECT_EQ(f.w, std::min(c.sizes[k].first, kSheetWidth - 2)) << k;
            TBitmap page;
            TStiDecoder(sti).RenderPage(static_cast<int>(k), page, 0, 0);
            for (int y = 0; y < f.h; ++y) {
                for (int x = 0; x < f.w; ++x) {
                    // The page is drawn alone at 0, 0 and compared pixel by pixel with the sheet
                    // at the frame's position. For a cut page only the columns inside the frame
                    // are compared.
                    ASSERT_EQ(sheet.Pixel(f.x + x, f.y + y), page.Pixel(x, y))
                        << "page " << k << " at " << x << "," << y;
                }
            }
            // The line right of the frame.
            if (f.h > 0) {
                // The line has the colour of entry 255 and starts in the first column after the
                // frame. A frame of height 0 has no row in which to look for it; one of width 0
                // still has its line, at f.x.
                EXPECT_EQ(sheet.Pixel(f.x + f.w, f.y), EntryOf(sti, 255)) << k;
            }
        }

        // Copied before RenderSheetIndices runs, which must leave the image's palette as it found
        // it. The pixel loop below relies on that too, since EntryOf reads the palette after the
        // call.
        const auto palette = sti.Palette;
        std::vector<std::uint8_t> indices;
        int width = 0, height = 0;
        ASSERT_EQ(TStiDecoder(sti).RenderSheetIndices(indices, width, height), rc::kOk);
        EXPECT_EQ(sti.Palette, palette) << "the palette is given back";
        ASSERT_EQ(width, sheet.Width());
        ASSERT_EQ(height, sheet.Height());
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) ASSERT_EQ(EntryOf(sti, indices[y * width + x]), sheet.Pixel(x, y));
    }
}

// --- adding PNG pictures

// Page 0 stores index 0 inside a literal run, which the encoder never writes.
constexpr std::uint8_t kOddRun[] = {3, 5, 0, 6, 0};

// Builds a palette picture in memory, as if loaded from a file. The height follows from the number
// of indices, which must therefore be a multiple of `width`. Entry 0 is see-through, as in the
// pictures that ExtractPng writes, and without `offset` the picture carries no position at all,
// which is not the same as 0, 0.
TPngImage PalettePng(int width, std::vector<std::uint8_t> indices, const Bytes& palette,
                     std::optional<TPngOffset> offset = std::nullopt) {
    TPngImage png;
    png.Width = width;
    png.Height = static_cast<int>(indices.size()) / width;
    png.Indexed = true;
    png.Indices = std::move(indices);
    png.Palette = palette;
    png.PaletteAlpha = {0};
    png.HasOffset = offset.has_value();
    if (offset) png.Offset = *offset;
    return png;
}

// An RGBA picture of colour values; alpha 0 where `clear` says.
TPngImage RgbaPng(int width, const std::vector<std::uint32_t>& colours, const std::vector<bool>& clear) {
    // Pixels go row by row: with width 3, pixel 4 lands at x 1, y 1. `clear` needs an element for
    // each colour. The 24-bit bitmap has no room for alpha, so that is kept in a list of its own,
    // in the same order.
    TPngImage png;
    png.Width = width;
    png.Height = static_cast<int>(colours.size()) / width;
    png.Bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    png.Bitmap.SetSize(png.Width, png.Height);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        png.Bitmap.SetPixel(static_cast<int>(i) % width, static_cast<int>(i) / width, colours[i]);
        png.Alpha.push_back(clear[i] ? 0 : 255);
    }
    return png;
}

// One picture added to the two-page image that the Cases test opens. The defaults replace page 0
// and expect it at its own offsets of 2, 3, so a case names only what differs. An empty `data`
// means that the stored bytes are not checked.
struct AddCase {
    const char* name;
    std::function<TPngImage()> png;
    TAddOptions options = {};
    const char* page = "image000.bmp";  // the page replaced, "" to append
    rc result = rc::kOk;
    Bytes data = {};  // the page's stored bytes afterwards
    std::vector<std::uint8_t> indices = {};
    std::int16_t offsetX = 2, offsetY = 3;
};

// Swaps entry i with entry 255 - i for i from 1 to 127: 1 with 254, up to 127 with 128. Entries 0
// and 255 stay, so the see-through entry is still the first.
Bytes Shuffled(const Bytes& palette) {
    Bytes p = palette;
    for (int i = 1; i < 128; ++i) std::swap_ranges(p.begin() + 3 * i, p.begin() + 3 * i + 3, p.begin() + 3 * (255 - i));
    return p;
}

// The `png` functions run after this function has returned, so they must capture `pal` by value.
// Many cases turn on the odd run of page 0: 3, 5, 0, 6, 0 decodes to the indices 5, 0, 6, but the
// encoder writes those as 1, 5, 0x81, 1, 6, 0. The bytes found afterwards thus tell a page that
// was kept from one that was encoded again.
std::vector<AddCase> AddCases() {
    const Bytes pal = stitest::DuplicatePalette();
    return {
        {.name = "SameIndicesSizeAndOffsetsKeepTheStoredBytes",
         .png =
             [=] {
                 return PalettePng(3, {5, 0, 6}, pal, TPngOffset{2, 3});
             },
         .data = Bytes(std::begin(kOddRun), std::end(kOddRun)),
         .indices = {5, 0, 6}},
        {.name = "OtherOffsetsAreEncodedAnew",
         .png =
             [=] {
                 // The pixels are those of page 0 and only the vertical offset differs, which is
                 // enough for the page to be encoded again.
                 return PalettePng(3, {5, 0, 6}, pal, TPngOffset{2, 4});
             },
         .data = {1, 5, 0x81, 1, 6, 0},
         .indices = {5, 0, 6},
         .offsetY = 4},
        {.name = "OffsetOptionWinsOverGrab",
         .png =
             [=] {
                 // The picture's own offset equals the page's, so without the option the stored
                 // bytes would have been kept.
                 return PalettePng(3, {5, 0, 6}, pal, TPngOffset{2, 3});
             },
         .options = {.haveOffset = true, .offsetX = -7, .offsetY = 8},
         .data = {1, 5, 0x81, 1, 6, 0},
         .indices = {5, 0, 6},
         .offsetX = -7,
         .offsetY = 8},
        // Paint programs drop grAb: the replaced page keeps its offsets (and,
        // its pixels unchanged, its stored bytes).
        {.name = "NoGrabKeepsThePagesOffsets",
         .png =
             [=] {
                 return PalettePng(3, {5, 0, 6}, pal);
             },
         .data = Bytes(std::begin(kOddRun), std::end(kOddRun)),
         .indices = {5, 0, 6},
         .offsetX = 2,
         .offsetY = 3},
        {.name = "ChangedIndexIsEncodedAnew",
         .png =
             [=] {
                 return PalettePng(3, {5, 0, 7}, pal, TPngOffset{2, 3});
             },
         .data = {1, 5, 0x81, 1, 7, 0},
         .indices = {5, 0, 7}},
        {.name = "EqualColoursKeepTheirOwnIndices",
         .png =
             [=] {
                 // Entries 1 and 2 have the same colour. Matching by colour would turn the 2 into
                 // a 1; with the image's own palette the indices are taken over as they are.
                 return PalettePng(4, {2, 1, 9, 0}, pal, TPngOffset{2, 3});
             },
         .indices = {2, 1, 9, 0}},
        {.name = "PaletteCutAfterItsUsedEntries",
         .png =
             [=] {
                 // 48 bytes are 16 entries, so 15 is the last index the cut palette covers. What
                 // is left agrees with the start of the image's palette, and the indices are kept.
                 return PalettePng(2, {15, 3}, Bytes(pal.begin(), pal.begin() + 48), TPngOffset{2, 3});
             },
         .indices = {15, 3}},
        {.name = "IndexPastTheShortPaletteGoesThroughMatching",
         .png =
             [=] {
                 // The same cut palette, but 16 is the first index it doesn't cover, so the
                 // picture is no longer taken index for index.
                 return PalettePng(2, {1, 16}, Bytes(pal.begin(), pal.begin() + 48), TPngOffset{2, 3});
             },
         // entry 1's colour is first found at 1; the index past the palette is black, which no entry has
         .indices = {1, 0}},
        {.name = "OtherPaletteIsMatchedByColour",
         .png =
             [=] {
                 // Index 3 shows the swap: in the shuffled palette it has the colour of entry 252,
                 // and that is the index expected.
                 return PalettePng(3, {254, 3, 0}, Shuffled(pal), TPngOffset{2, 3});
             },
         // entry 254 of the shuffled palette has the colour of entry 1 (and 2): the first wins
         .indices = {1, 252, 0}},
        {.name = "SeeThroughPixelsBecomeEntryZero",
         .png =
             [=] {
                 // The second pixel has the colour of entry 7 like the first, yet becomes 0: alpha
                 // decides before colour does.
                 return RgbaPng(3, {fx::DefaultPaletteColour(7), fx::DefaultPaletteColour(7), 0x123456},
                                {false, true, true});
             },
         .options = {.haveOffset = true, .offsetX = 2, .offsetY = 3},
         .indices = {7, 0, 0}},
        {.name = "AppendedWithoutAName",
         .png = [=] { return PalettePng(1, {200}, pal); },
         .page = "",
         .indices = {200},
         .offsetX = 0,
         .offsetY = 0},
        {.name = "GrabBeyondSixteenBits",
         .png =
             [=] {
                 // 40000 is above 32767, the largest value of a signed 16-bit offset. It is
                 // refused rather than wrapped round to a negative one.
                 return PalettePng(3, {5, 0, 6}, pal, TPngOffset{40000, 0});
             },
         .result = rc::kOffsetOutOfRange},
    };
}

TEST(StiAddPng, Cases) {
    fx::TempDir dir;
    for (const AddCase& c : AddCases()) {
        SCOPED_TRACE(c.name);
        TSti sti;
        // Opened anew for each case, so no case sees the pages that an earlier one changed.
        OpenImage(sti, dir,
                  {fx::Page{3, 1, 2, 3, Bytes(std::begin(kOddRun), std::end(kOddRun))}, stitest::PatternPage(4, 2)},
                  stitest::DuplicatePalette());
        const auto palette = sti.Palette;
        const Bytes before = sti.Page(0)->Data;
        ASSERT_EQ(TStiEditor(sti).AddPngPage(c.png(), c.page, c.options), c.result);
        EXPECT_EQ(sti.Palette, palette) << "an image with pages keeps its palette";
        // An empty name appends, so the new page is the last one; the count is taken after the
        // call and gives 2 here.
        const int at = *c.page ? 0 : sti.Pages().Count() - 1;
        // A refused picture must leave the page's bytes and the number of pages as they were.
        if (c.result != rc::kOk) {
            EXPECT_EQ(sti.Page(0)->Data, before);
            EXPECT_EQ(sti.Pages().Count(), 2);
            continue;
        }
        const TStiRecord& page = *sti.Page(at);
        if (!c.data.empty()) {
            // Compares just the DataLength bytes that belong to the page.
            EXPECT_EQ(Bytes(page.Data.begin(), page.Data.begin() + page.DataLength), c.data);
        }
        std::vector<std::uint8_t> indices;
        ASSERT_EQ(TStiDecoder(sti).PageIndices(at, indices), rc::kOk);
        EXPECT_EQ(indices, c.indices);
        EXPECT_EQ(page.OffsetX, c.offsetX);
        EXPECT_EQ(page.OffsetY, c.offsetY);
    }
}

TEST(StiAddPng, FirstPageOfAnEmptyImageBuildsThePaletteWithTheClearColourFirst) {
    fx::TempDir dir;
    TSti sti;
    OpenImage(sti, dir, {}, stitest::DuplicatePalette());
    // The see-through pixel is black, and so is an opaque one: the clear
    // colour must be one that no opaque pixel has.
    ASSERT_EQ(TStiEditor(sti).AddPngPage(RgbaPng(3, {0, 0, 0x30201}, {true, false, false}), "", {}), rc::kOk);
    // The clear colour takes entry 0 although no visible pixel shows it. The opaque colours follow
    // in the order in which they appear, so the two black pixels end up apart: the see-through one
    // at 0, the opaque one at 1.
    EXPECT_EQ(EntryOf(sti, 0), 0xFF00FFu);
    EXPECT_EQ(EntryOf(sti, 1), 0u);
    EXPECT_EQ(EntryOf(sti, 2), 0x30201u);
    // The clear colour and the two opaque ones.
    EXPECT_EQ(sti.PaletteUsed, 3);
    std::vector<std::uint8_t> indices;
    TStiDecoder(sti).PageIndices(0, indices);
    EXPECT_EQ(indices, (std::vector<std::uint8_t>{0, 1, 2}));
}

// Adds the same picture to two images without pages. Its palette equals theirs, but with no pages
// to depend on it the palette is replaced, unless keepPalette is set.
TEST(StiAddPng, PaletteOfAnEmptyImageIsNotItsOwnUnlessKept) {
    fx::TempDir dir;
    const Bytes pal = stitest::DuplicatePalette();
    TSti built;
    OpenImage(built, dir, {}, pal);
    ASSERT_EQ(TStiEditor(built).AddPngPage(PalettePng(2, {0, 2}, pal), "", {}), rc::kOk);
    EXPECT_EQ(built.PaletteUsed, 2) << "built anew from the picture's colours";
    TSti kept;
    OpenImage(kept, dir, {}, pal);
    ASSERT_EQ(TStiEditor(kept).AddPngPage(PalettePng(2, {0, 2}, pal), "", {.keepPalette = true}), rc::kOk);
    std::vector<std::uint8_t> indices;
    TStiDecoder(kept).PageIndices(0, indices);
    // Index 2 stays 2, though entry 1 has the same colour, so the indices were taken over and not
    // matched.
    EXPECT_EQ(indices, (std::vector<std::uint8_t>{0, 2}));
    EXPECT_EQ(Bytes(kept.Palette.begin(), kept.Palette.end()), pal);
}

// The picture's one page holds colour words, so a palette page can't be added beside it. The
// result is the same kTrueColor that PageIndices gives.
TEST(StiAddPng, SixteenBitPictureRefuses) {
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, "pic.sti", fx::TrueColorSti(1, 1, {0}));
    EXPECT_EQ(TStiEditor(sti).AddPngPage(PalettePng(1, {1}, stitest::DuplicatePalette()), "", {}), rc::kTrueColor);
}

}  // namespace
