// The 24-bit bitmap: storage, resizing and the drawing calls.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <utility>

#include "platform/Bitmap.h"
#include "platform/PlatformError.h"

namespace {

using Points = std::set<std::pair<int, int>>;

// A freshly sized bitmap reads as this value everywhere, so counting it counts the pixels that no
// drawing call has touched.
constexpr std::uint32_t kBack = 0x000000;
constexpr std::uint32_t kInk = 0x123456;  // red 0x56, green 0x34, blue 0x12

// Scans the whole bitmap and gathers the coordinates of exactly this colour. Comparing the set
// with the expected one catches stray pixels as well as missing ones, and the order of drawing
// plays no part.
Points Coloured(const TBitmap& b, std::uint32_t colour) {
    Points p;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            if (b.Pixel(x, y) == colour) p.insert({x, y});
    return p;
}

TEST(BitmapTest, StoresBlueGreenRedTopRowFirst) {
    TBitmap b;
    b.SetSize(3, 2);
    b.SetPixel(1, 1, kInk);
    const std::uint8_t* row = b.ScanLine(1);
    // Pixel x = 1 starts at byte 1 * 3 = 3 of its row. kInk is 0x123456, whose highest byte is
    // blue, so blue comes first in memory although it is last in Rgb order.
    EXPECT_EQ(row[3], 0x12);
    EXPECT_EQ(row[4], 0x34);
    EXPECT_EQ(row[5], 0x56);
    // Rows in memory are packed: 3 pixels * 3 bytes = 9, without the padding to a multiple of four
    // that rows in a BMP file have.
    EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), 9);
    EXPECT_EQ(b.Pixel(1, 1), kInk);
    // Reading outside gives 0 instead of raising, on either side; x = 3 is the first column past a
    // width of 3. ScanLine is stricter and raises.
    EXPECT_EQ(b.Pixel(-1, 0), 0u);
    EXPECT_EQ(b.Pixel(3, 0), 0u);
    b.SetPixel(5, 5, kInk);  // outside: nothing
    EXPECT_EQ(Coloured(b, kInk), (Points{{1, 1}}));
}

TEST(BitmapTest, ScanLineOutsideRaises) {
    TBitmap b;
    // Before SetSize the bitmap has no rows, so even row 0 is out of range.
    EXPECT_THROW(b.ScanLine(0), EPlatformError);
    b.SetSize(2, 2);
    EXPECT_NO_THROW(b.ScanLine(1));
    try {
        b.ScanLine(2);
        ADD_FAILURE();
    } catch (const EPlatformError& e) {
        EXPECT_STREQ(e.what(), "Scan line index out of range");
    }
    EXPECT_THROW(b.ScanLine(-1), EPlatformError);
    // The bound must hold through a const reference too.
    const TBitmap& c = b;
    EXPECT_THROW(c.ScanLine(2), EPlatformError);
}

TEST(BitmapTest, ResizingKeepsThePixelsThatStayInside) {
    TBitmap b;
    b.SetSize(4, 3);
    // The values 1 + x + 10 * y are all different and never 0, so a pixel that moved or turned
    // black shows up. Pixel (1, 2), checked below, holds 1 + 1 + 20 = 22.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) b.SetPixel(x, y, static_cast<std::uint32_t>(1 + x + 10 * y));

    b.SetHeight(5);  // the sheet grows downwards
    ASSERT_EQ(b.Height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(b.Pixel(x, y), y < 3 ? static_cast<std::uint32_t>(1 + x + 10 * y) : 0u) << x << "," << y;

    // Narrowing shortens the rows from 12 to 6 bytes, so every row after the first has to move to
    // its new place. Pixel (1, 2) in the last filled row shows whether that worked.
    b.SetWidth(2);
    ASSERT_EQ(b.Width(), 2);
    EXPECT_EQ(b.RowBytes(), 6u);
    EXPECT_EQ(b.Pixel(1, 2), 22u);
    b.SetWidth(6);
    EXPECT_EQ(b.Pixel(1, 2), 22u);
    EXPECT_EQ(b.Pixel(2, 2), 0u);  // cut off before: black now
    EXPECT_EQ(b.Pixel(5, 0), 0u);

    // Rows cut off must come back black, even if their memory was kept for later growth. Pixel (0,
    // 1) held 11 before the height went down to 1.
    b.SetHeight(1);
    b.SetHeight(3);
    EXPECT_EQ(b.Pixel(0, 0), 1u);
    EXPECT_EQ(b.Pixel(0, 1), 0u);

    b.SetSize(-5, 4);  // negative counts as 0
    EXPECT_EQ(b.Width(), 0);
    EXPECT_TRUE(b.Empty());
    b.SetSize(2, 2);
    EXPECT_EQ(b.Pixel(0, 0), 0u);
}

TEST(BitmapTest, GrowingRowByRowStaysFast) {
    // The sheet of all pages grows its height once per row of pages; each
    // step must not copy the whole bitmap again and again.
    TBitmap b;
    b.SetWidth(1024);
    // A row takes 3072 bytes, so the finished sheet has about 61 MB. Copying all rows at each of
    // the 20000 steps would move some 614 GB in total, and the test would seem to hang.
    for (int h = 1; h <= 20000; ++h) {
        b.SetHeight(h);
        b.ScanLine(h - 1)[0] = static_cast<std::uint8_t>(h);
    }
    // The first row was written at height 1 and has to survive all later growth. The last one
    // holds 20000 mod 256 = 32.
    EXPECT_EQ(b.ScanLine(0)[0], 1);
    EXPECT_EQ(b.ScanLine(19999)[0], static_cast<std::uint8_t>(20000));
}

TEST(BitmapTest, TooLargeRaisesOutOfResources) {
    TBitmap b;
    b.SetSize(10, 10);
    try {
        b.SetSize(1 << 16, 1 << 13);  // 2^29 pixels
        ADD_FAILURE();
    } catch (const EPlatformError& e) {
        EXPECT_STREQ(e.what(), "Out of system resources");
    }
    // The product is close to 2^62 pixels, and three bytes for each go beyond a signed 64-bit
    // number. The limit therefore has to be checked without relying on a product that may have
    // wrapped round to something small.
    EXPECT_THROW(b.SetSize(0x7FFFFFFF, 0x7FFFFFFF), EPlatformError);  // no overflow on the way
    EXPECT_EQ(b.Width(), 10);                                         // unchanged
    EXPECT_EQ(b.Height(), 10);
}

TEST(BitmapTest, AssignTakesSizeAndPixelsAndRefusesWhatSetSizeRefuses) {
    TBitmap b;
    b.SetSize(5, 7);
    std::vector<std::uint8_t> pixels(2 * 3 * 3 + 10);  // longer than the 2 x 3 pixels
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i + 1);
    // Assign changes the vector passed to it: the bitmap takes these bytes and hands back its
    // former buffer, so a caller must not expect to find its pixels there afterwards.
    b.Assign(2, 3, pixels);
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Height(), 3);
    EXPECT_EQ(b.ScanLine(0)[0], 1);
    // Row 2 starts at byte 2 * 6 = 12, so its byte 5 is index 17, which holds 18. The ten bytes
    // after it are surplus.
    EXPECT_EQ(b.ScanLine(2)[5], 18);       // the last byte that counts
    EXPECT_EQ(pixels.size(), 5u * 7 * 3);  // the old pixels' memory came back
    TBitmap same;
    same.SetSize(2, 3);
    for (int y = 0; y < 3; ++y)
        for (int i = 0; i < 6; ++i) same.ScanLine(y)[i] = static_cast<std::uint8_t>(y * 6 + i + 1);
    EXPECT_TRUE(b == same);  // nothing past the last row is kept
    std::vector<std::uint8_t> huge(16);
    EXPECT_THROW(b.Assign(1 << 16, 1 << 13, huge), EPlatformError);
    // 4 x 4 pixels need 48 bytes and only 16 are given. Both refusals must come before the size or
    // the pixels change.
    EXPECT_THROW(b.Assign(4, 4, huge), EPlatformError);  // too few bytes
    EXPECT_EQ(b.Width(), 2);                             // unchanged
    EXPECT_EQ(b.Height(), 3);
}

// One line to draw and the exact pixels it should colour within a 6 x 5 bitmap. The end points may
// lie outside. The name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct LineCase {
    const char* name;
    int x0, y0, x1, y1;
    Points expected;
};

std::ostream& operator<<(std::ostream& os, const LineCase& c) { return os << c.name; }

class LineToTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineToTest, ColoursTheLineWithoutItsEndPoint) {
    const LineCase& c = GetParam();
    TBitmap b;
    b.SetSize(6, 5);
    b.SetPenColor(kInk);
    b.MoveTo(c.x0, c.y0);
    b.LineTo(c.x1, c.y1);
    EXPECT_EQ(Coloured(b, kInk), c.expected);
    // The pen ends at the end point: a second line starts there.
    b.SetPenColor(0xFFFFFF);
    // Going one row down from the end point colours just that point, since a line leaves out its
    // own end. For "right" the second line runs from (4, 1) to (4, 2) and makes (4, 1) white. When
    // the end point is outside, as in "clippedRight", Pixel reads 0.
    b.LineTo(c.x1, c.y1 + 1);
    EXPECT_EQ(b.Pixel(c.x1, c.y1), (c.x1 >= 0 && c.x1 < 6 && c.y1 >= 0 && c.y1 < 5) ? 0xFFFFFFu : 0u);
}

// Sloping lines take the nearest pixel: "shallow" has y = 1/3 at x = 1 and y = 2/3 at x = 2, which
// round to 0 and 1. Clipping must not shift the pixels that remain: "clippedLeft" passes columns
// -3 to 1 and keeps 0 and 1, since column 2 is the end point.
INSTANTIATE_TEST_SUITE_P(Table, LineToTest,
                         ::testing::Values(LineCase{"right", 1, 1, 4, 1, {{1, 1}, {2, 1}, {3, 1}}},
                                           LineCase{"left", 4, 1, 1, 1, {{4, 1}, {3, 1}, {2, 1}}},
                                           LineCase{"down", 2, 0, 2, 3, {{2, 0}, {2, 1}, {2, 2}}},
                                           LineCase{"up", 2, 4, 2, 1, {{2, 4}, {2, 3}, {2, 2}}},
                                           LineCase{"diagonal", 0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}}},
                                           LineCase{"antidiagonal", 3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}}},
                                           LineCase{"shallow", 0, 0, 3, 1, {{0, 0}, {1, 0}, {2, 1}}},
                                           LineCase{"steep", 1, 0, 2, 3, {{1, 0}, {1, 1}, {2, 2}}},
                                           LineCase{"single", 2, 2, 3, 2, {{2, 2}}}, LineCase{"none", 2, 2, 2, 2, {}},
                                           LineCase{"clippedLeft", -3, 2, 2, 2, {{0, 2}, {1, 2}}},
                                           LineCase{"clippedRight", 3, 0, 100, 0, {{3, 0}, {4, 0}, {5, 0}}},
                                           LineCase{"clippedBottom", 1, 3, 1, 40, {{1, 3}, {1, 4}}},
                                           LineCase{"outside", -5, -1, 10, -1, {}},
                                           LineCase{"diagonalIn", -2, -2, 2, 2, {{0, 0}, {1, 1}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BitmapTest, FillRectLeavesRightColumnAndBottomRow) {
    TBitmap b;
    b.SetSize(5, 4);
    b.SetBrushColor(kInk);
    // Right and bottom are exclusive: columns 1 and 2 in rows 1 and 2 make four pixels.
    b.FillRect(1, 1, 3, 3);
    EXPECT_EQ(Coloured(b, kInk), (Points{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));

    TBitmap c;
    c.SetSize(3, 2);
    c.SetBrushColor(kInk);
    c.FillRect(-10, -10, 100, 100);  // clipped
    EXPECT_EQ(Coloured(c, kInk).size(), 6u);

    TBitmap d;
    d.SetSize(3, 3);
    d.SetBrushColor(kInk);
    d.FillRect(1, 1, 1, 3);  // no columns
    d.FillRect(0, 2, 3, 2);  // no rows
    d.FillRect(5, 5, 9, 9);  // outside
    EXPECT_EQ(Coloured(d, kBack).size(), 9u);
}

TEST(BitmapTest, EqualityComparesSizeFormatAndPixels) {
    TBitmap a, b;
    a.SetSize(2, 2);
    b.SetSize(2, 2);
    EXPECT_TRUE(a == b);
    b.SetPixel(1, 1, 1);
    EXPECT_FALSE(a == b);
    a.SetPixel(1, 1, 1);
    // The format is a label that takes part in equality, though the pixels themselves do not
    // change with it.
    a.SetPixelFormat(TPixelFormat::pf24bit);
    EXPECT_FALSE(a == b);
    b.SetPixelFormat(TPixelFormat::pf24bit);
    EXPECT_TRUE(a == b);
    // Still four pixels, but in another shape.
    b.SetSize(4, 1);
    EXPECT_FALSE(a == b);
}

}  // namespace
