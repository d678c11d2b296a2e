// The sheet of all pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "sti_support.h"

namespace {

// Builds STI files, draws all their pages with RenderSheet and compares the pixels with a layout
// worked out by hand or with GrownBandByBand, which draws the same layout step by step. Pages
// stand side by side in bands on a sheet 643 pixels wide, with lines one pixel thick between them.
// A page starting at column x has its right line at x + width, and the next page starts one column
// further. A band is as high as its highest page, and its bottom line is also the top line of the
// next band.
const std::uint32_t kLine = fx::DefaultPaletteColour(255);
// Entry 0 is also the transparent index of a page, so a transparent pixel and an empty part of a
// band look alike.
const std::uint32_t kBackground = fx::DefaultPaletteColour(0);

// Goes through a real file, which lasts only until the return; the sheet does not need it
// afterwards. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value.
TBitmap SheetOf(const std::vector<fx::Page>& pages) {
    fx::TempDir dir;
    fx::Sti file;
    file.pages = pages;
    TSti sti;
    fx::WriteFile(dir / "sheet.sti", file.Build());
    EXPECT_EQ(sti.Open(dir / "sheet.sti", 0), rc::kOk);
    TBitmap sheet;
    EXPECT_EQ(TStiDecoder(sti).RenderSheet(sheet), rc::kOk);
    return sheet;
}

// Compares every pixel of the sheet with `want(x, y)`; stops at the first
// few differences.
void ExpectPixels(const TBitmap& sheet, const std::function<std::uint32_t(int, int)>& want) {
    // Both loops watch this count, so a wholly wrong sheet of 643 x 82 reports 5 pixels and not
    // 52726.
    int wrong = 0;
    for (int y = 0; y < sheet.Height() && wrong < 5; ++y)
        for (int x = 0; x < sheet.Width() && wrong < 5; ++x)
            if (sheet.Pixel(x, y) != want(x, y)) {
                ++wrong;
                // std::hex comes after the coordinates, so those print in decimal and the two
                // colours in hexadecimal.
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << sheet.Pixel(x, y) << ", want "
                              << want(x, y);
            }
}

TEST(StiSheet, NoPagesIsTheTopLineAlone) {
    TBitmap sheet = SheetOf({});
    // The width is fixed and does not depend on the pages; only the height grows.
    EXPECT_EQ(sheet.Width(), 643);
    EXPECT_EQ(sheet.Height(), 1);
    EXPECT_EQ(sheet.PixelFormat(), TPixelFormat::pf24bit);
    ExpectPixels(sheet, [](int, int) { return kLine; });
}

TEST(StiSheet, ThreePagesInOneBand) {
    TBitmap sheet =
        SheetOf({stitest::FilledPage(100, 50, 10), stitest::FilledPage(200, 80, 20), stitest::FilledPage(300, 20, 30)});
    ASSERT_EQ(sheet.Width(), 643);
    ASSERT_EQ(sheet.Height(), 82);
    // The pages start at columns 1, 102 and 303, so their right lines fall at 101, 302 and 603.
    // The highest page has 80 rows, which with the lines above and below makes 82.
    ExpectPixels(sheet, [](int x, int y) {
        if (y == 0 || y == 81) return kLine;
        if (x == 0 || x == 101 || x == 302 || x == 603) return kLine;
        if (x <= 100) return y <= 50 ? fx::DefaultPaletteColour(10) : kLine;
        if (x <= 301) return fx::DefaultPaletteColour(20);
        if (x <= 602) return y <= 20 ? fx::DefaultPaletteColour(30) : kLine;
        return kBackground;
    });
}

TEST(StiSheet, A640WidePageFillsABand) {
    TBitmap sheet = SheetOf({stitest::FilledPage(640, 3, 10), stitest::FilledPage(5, 2, 20)});
    // The first page ends with its line at column 641, and the second would start at 642 with no
    // room for its 5 columns. The sum is the top line, 3 rows and a line, 2 rows and a line.
    ASSERT_EQ(sheet.Height(), 1 + 4 + 3);
    ExpectPixels(sheet, [](int x, int y) {
        if (y == 0 || y == 4 || y == 7) return kLine;
        if (x == 0) return kLine;
        if (y < 4) return x <= 640 ? fx::DefaultPaletteColour(10) : x == 641 ? kLine : kBackground;
        if (x <= 5) return fx::DefaultPaletteColour(20);
        return x == 6 ? kLine : kBackground;
    });
}

TEST(StiSheet, Two400WidePagesStandInTwoBands) {
    TBitmap sheet = SheetOf({stitest::FilledPage(400, 3, 10), stitest::FilledPage(400, 5, 20)});
    // After the first page the next would start at column 402 and need to reach 802, so it opens a
    // second band. The rows are 1 + (3 + 1) + (5 + 1) = 11.
    ASSERT_EQ(sheet.Height(), 1 + 4 + 6);
    ExpectPixels(sheet, [](int x, int y) {
        if (y == 0 || y == 4 || y == 10 || x == 0 || x == 401) return kLine;
        if (x > 401) return kBackground;
        return fx::DefaultPaletteColour(y < 4 ? 10 : 20);
    });
}

TEST(StiSheet, TransparentPixelsAndShortPages) {
    // A transparent page shows the background colour; the line colour fills
    // below a page lower than its band, and a page 0 high is all that.
    TBitmap sheet = SheetOf({stitest::FilledPage(3, 2, 0), stitest::FilledPage(2, 0, 9), stitest::FilledPage(1, 4, 9)});
    ASSERT_EQ(sheet.Height(), 6);
    // The pages fill columns 1 to 3, 5 to 6 and 8, with lines at 4, 7 and 9. The last page sets
    // the band height of 4, so the transparent page has two rows of line colour below it.
    ExpectPixels(sheet, [](int x, int y) {
        if (y == 0 || y == 5 || x == 0 || x == 4 || x == 7 || x == 9) return kLine;
        if (x <= 3) return y <= 2 ? kBackground : kLine;
        if (x <= 6) return kLine;
        if (x == 8) return fx::DefaultPaletteColour(9);
        return kBackground;
    });
}

// A page too wide for any band stands in a band of its own, cut at the
// sheet's edge: its columns 0 to 640 in sheet columns 1 to 641, its right
// line in column 642; the pages around it are laid out as usual.
TEST(StiSheet, APageWiderThan640GetsABandOfItsOwn) {
    // The first width past the limit, one clearly past it, and the largest a 16-bit signed width
    // can hold. At 641 the page still shows whole, since columns 0 to 640 are all it has.
    for (std::int16_t width : {std::int16_t(641), std::int16_t(700), std::int16_t(32767)}) {
        TBitmap sheet =
            SheetOf({stitest::FilledPage(10, 5, 10), stitest::PatternPage(width, 6), stitest::FilledPage(10, 5, 30)});
        ASSERT_EQ(sheet.Width(), 643) << width;
        ASSERT_EQ(sheet.Height(), 1 + 6 + 7 + 6) << width;
        ExpectPixels(sheet, [&](int x, int y) {
            if (y == 0 || y == 6 || y == 13 || y == 19 || x == 0) return kLine;
            if (y < 6) return x <= 10 ? fx::DefaultPaletteColour(10) : x == 11 ? kLine : kBackground;
            if (y > 13) return x <= 10 ? fx::DefaultPaletteColour(30) : x == 11 ? kLine : kBackground;
            if (x == 642) return kLine;
            // The wide page has its top left pixel at column 1, row 7 of the sheet, so both are
            // taken off to get the page's own coordinates.
            return fx::DefaultPaletteColour(stitest::PatternIndex(x - 1, y - 7, width, 6));
        });
    }
}

TEST(StiSheet, BrokenPageCannotScribbleOverItsNeighbours) {
    // The page needs 5 x 3 = 15 pixels, but its data holds 40 runs of 127, which is 5080. The
    // drawing must stop at the page's edge and leave the lines and the next page whole.
    fx::Bytes runaway;
    for (int i = 0; i < 40; ++i) {
        runaway.push_back(0x7F);
        runaway.insert(runaway.end(), 127, 77);
    }
    TBitmap sheet = SheetOf({fx::Page{5, 3, 0, 0, runaway}, stitest::FilledPage(5, 3, 20)});
    ASSERT_EQ(sheet.Height(), 5);
    ExpectPixels(sheet, [](int x, int y) {
        if (y == 0 || y == 4 || x == 0 || x == 6 || x == 12) return kLine;
        if (x <= 5) return fx::DefaultPaletteColour(77);
        if (x <= 11) return fx::DefaultPaletteColour(20);
        return kBackground;
    });
}

TEST(StiSheet, TrueColorSheetIsThePicture) {
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, "pic.sti", fx::TrueColorSti(3, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0, 0x8410}));
    TBitmap sheet, picture;
    ASSERT_EQ(TStiDecoder(sti).RenderSheet(sheet), rc::kOk);
    ASSERT_EQ(TStiDecoder(sti).RenderTrueColor(picture), rc::kOk);
    // A true colour image has no bands or lines: the sheet is 3 pixels wide, not 643.
    EXPECT_TRUE(sheet == picture);
    EXPECT_EQ(sheet.Width(), 3);
}

// The sheet exactly as drawn by growing it band by band through the
// drawing surface, the way the sheet is defined.
TBitmap GrownBandByBand(TSti& sti) {
    TBitmap b;
    b.SetPixelFormat(TPixelFormat::pf24bit);
    b.SetHeight(1);
    b.SetWidth(643);
    b.SetPenColor(kLine);
    b.MoveTo(0, 0);
    b.LineTo(643, 0);
    // Before each band, top is its first row and the row above already holds a line.
    int next = 0, top = 1;
    const int count = sti.Pages().Count();
    while (next < count) {
        const int first = next;
        int bandHeight = 0, x = 1;
        while (next < count) {
            const TStiRecord& p = *sti.Page(next);
            // A page of 640 at x = 1 gives 642 and fits; one of 641 gives 643 and does not. The
            // pages given here must be at most 640 wide: a wider one would leave next where it is,
            // and the outer loop would not end.
            if (x + int(p.Width) + 1 >= 643) break;
            x += int(p.Width) + 1;
            bandHeight = std::max<int>(bandHeight, int(p.Height));
            ++next;
        }
        // Set anew for each band, because the fill below the pages leaves the brush on the line
        // colour.
        b.SetBrushColor(kBackground);
        if (b.Height() < top + bandHeight + 1) {
            // Adds the band's rows and its bottom line. A band of pages 0 high still adds one row.
            b.SetHeight(top + bandHeight + 1);
            b.FillRect(0, top, 643, b.Height());
        }
        b.MoveTo(0, top - 1);
        b.LineTo(0, top + bandHeight);
        x = 1;
        for (int k = first; k < next; ++k) {
            const TStiRecord& p = *sti.Page(k);
            EXPECT_EQ(TStiDecoder(sti).RenderPage(k, b, x, top), rc::kOk);
            b.SetBrushColor(kLine);
            // Fills from below the page to the end of the band; for the highest page this is
            // empty. With top at 1, a page 50 high in a band of 80 gets rows 51 to 80.
            b.FillRect(x, top + int(p.Height), x + int(p.Width), top + bandHeight);
            // Steps over the page and its line, so the line itself is at x - 1.
            x += int(p.Width) + 1;
            b.MoveTo(x - 1, top - 1);
            b.LineTo(x - 1, top + bandHeight);
        }
        // Moves past the bottom line drawn next, which then serves as the top line of the
        // following band.
        top += bandHeight + 1;
        b.MoveTo(0, top - 1);
        b.LineTo(643, top - 1);
    }
    return b;
}

TEST(StiSheet, SameAsGrowingItBandByBand) {
    // A fixed seed, so a failing round fails again on the next run with the same standard library.
    std::mt19937 random(20240611);
    for (int round = 0; round < 6; ++round) {
        fx::Sti file;
        // One page first, then 57, 94, 131, 168 and 205.
        const int pages = round == 0 ? 1 : 20 + round * 37;
        for (int i = 0; i < pages; ++i) {
            // Odd rounds have wide pages and so few in a band; even rounds have many narrow ones.
            // A height of 0 can occur in both.
            std::uniform_int_distribution<int> wide(0, round % 2 ? 640 : 90), high(0, 30);
            int w = wide(random);
            // Chance would seldom give the two extremes: a page that fills a band alone, and one
            // of no width that adds only its line.
            if (i % 17 == 5) w = 640;
            if (i % 23 == 7) w = 0;
            file.pages.push_back(
                stitest::PatternPage(static_cast<std::int16_t>(w), static_cast<std::int16_t>(high(random))));
        }
        fx::TempDir dir;
        TSti sti;
        stitest::OpenBytes(sti, dir, "random.sti", file.Build());
        // The bitmap's earlier size and pixels make no difference.
        TBitmap sheet;
        sheet.SetSize(900, 700);
        sheet.SetBrushColor(0x123456);
        sheet.FillRect(0, 0, 900, 700);
        ASSERT_EQ(TStiDecoder(sti).RenderSheet(sheet), rc::kOk);
        const TBitmap want = GrownBandByBand(sti);
        // Compared before the pixels, so a wrong number or height of bands is reported as such.
        ASSERT_EQ(sheet.Height(), want.Height()) << "round " << round;
        EXPECT_TRUE(sheet == want) << "round " << round;
    }
}

// A font-sized image makes one sheet. (How fast, the benchmarks measure.)
TEST(StiSheet, SevenThousandPagesMakeOneSheet) {
    fx::Sti file;
    for (int i = 0; i < 7000; ++i)
        file.pages.push_back(
            stitest::PatternPage(static_cast<std::int16_t>(3 + i % 12), static_cast<std::int16_t>(8 + i % 5)));
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, "font.sti", file.Build());
    TBitmap sheet;
    ASSERT_EQ(TStiDecoder(sti).RenderSheet(sheet), rc::kOk);
    // A single band would be at most 1 + 12 + 1 = 14 rows high, so more than 100 shows that the
    // pages wrapped into many bands.
    EXPECT_GT(sheet.Height(), 100);
}

}  // namespace
