// BMP reading and writing.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>

#include "platform/Bmp.h"
#include "platform/PlatformError.h"
#include "support/BmpFile.h"
#include "support/Fixtures.h"

namespace {

using fx::Bytes;

using fx::BmpFile;

// Colour values as the bitmap reports them: red + green*256 + blue*65536.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }

// Flattens the bitmap from the top left, row by row, so pixel (x, y) stands at y * width + x in
// the expected lists, whichever way the file stored its rows. The values are what Pixel reports,
// so a palette bitmap yields colours and not indices.
std::vector<std::uint32_t> Pixels(const TBitmap& bmp) {
    std::vector<std::uint32_t> p;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); ++x) p.push_back(bmp.Pixel(x, y));
    return p;
}

// Both readers must refuse the bytes, so a case given here needs a fault that ReadBmpInfo also
// raises for, even when it is only a missing pixel byte. The bitmap starts as 2 by 1 with a known
// pixel, which exposes a decoder that resizes or draws before it has finished checking.
void ExpectInvalid(const Bytes& bytes, const char* what) {
    TBitmap keep;
    keep.SetSize(2, 1);
    keep.SetPixel(0, 0, 0x010203);
    try {
        DecodeBmp(bytes, keep);
        // Reached only when nothing was thrown. The failure is recorded without leaving the
        // function, so the checks below still run.
        ADD_FAILURE() << what << ": decoded";
    } catch (const EPlatformError& e) {
        EXPECT_STREQ(e.what(), "Bitmap image is not valid") << what;
    }
    EXPECT_THROW(ReadBmpInfo(bytes), EPlatformError) << what;
    EXPECT_EQ(keep.Width(), 2) << what;  // the caller's bitmap stays
    EXPECT_EQ(keep.Pixel(0, 0), 0x010203u) << what;
}

// Only two opposite corners are set, so a flipped picture, a mirrored row or swapped colour bytes
// each move a marked byte to another place.
TEST(BmpWriteTest, HeaderBytesOfThreeByTwo) {
    TBitmap b;
    b.SetSize(3, 2);
    b.SetPixel(0, 0, Rgb(0xA1, 0xA2, 0xA3));  // top left
    b.SetPixel(2, 1, Rgb(0xB1, 0xB2, 0xB3));  // bottom right
    const Bytes out = EncodeBmp24(b);
    // Numbers are stored low byte first. 78 is the whole file, 14 + 40 + 24, and 54 is the offset
    // of the pixels, 14 + 40. Each 3-pixel row takes 12 bytes with its padding, which gives the
    // image size of 24.
    const Bytes header = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                      // file header
        40,  0,   0,  0, 3, 0, 0, 0, 2, 0, 0,  0, 1, 0, 24, 0, 0, 0, 0, 0,   // size, w, h, planes, bits, BI_RGB
        24,  0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0, 0};  // image size 2 * 12, rest 0
    ASSERT_EQ(out.size(), 78u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 54), header);
    // Bottom row first, blue green red, each row padded from 9 to 12 bytes.
    const Bytes rows = {0, 0, 0, 0, 0, 0, 0xB3, 0xB2, 0xB1, 0, 0, 0, 0xA3, 0xA2, 0xA1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Pixel (2, 1) is the third of the bottom row, so six zero bytes of unset pixels come before
    // it. The top row starts at byte 12 with the blue of pixel (0, 0).
    EXPECT_EQ(Bytes(out.begin() + 54, out.end()), rows);
}

TEST(BmpWriteTest, RoundTripOfOddWidths) {
    // These widths give each possible padding: 3 * w leaves one byte to fill for 1 and 5, two for
    // 2, three for 3 and 7, and none for 4.
    for (int w : {1, 2, 3, 4, 5, 7}) {
        for (int h : {1, 3}) {
            TBitmap b;
            b.SetSize(w, h);
            // With x up to 6 and y up to 2, red stays at 180 or less and green at 140 or less, so
            // no channel spills into the next. Neighbours differ, so a shifted row cannot compare
            // equal.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) b.SetPixel(x, y, Rgb(x * 30, y * 70, (x * 7 + y * 13) & 255));
            const Bytes bytes = EncodeBmp24(b);
            // Rounds the row up to a multiple of four: width 3 gives (9 + 3) / 4 * 4 = 12, width 5
            // gives (15 + 3) / 4 * 4 = 16.
            const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) / 4 * 4;
            EXPECT_EQ(bytes.size(), 54 + stride * h);
            TBitmap back;
            DecodeBmp(bytes, back);
            EXPECT_EQ(back.PixelFormat(), TPixelFormat::pf24bit);
            // Decoding yields a 24-bit bitmap, so the source is brought to that format first and
            // the comparison is between two bitmaps of one format.
            b.SetPixelFormat(TPixelFormat::pf24bit);
            EXPECT_TRUE(back == b) << w << "x" << h;
        }
    }
}

TEST(BmpWriteTest, SaveAndLoadFile) {
    fx::TempDir dir;
    TBitmap b;
    b.SetSize(5, 3);
    // The marked pixel is the last of the bottom row, so a row order that differs between saving
    // and loading would move it.
    b.SetPixel(4, 2, Rgb(1, 2, 3));
    SaveBmpFile(dir / "out.bmp", b);
    TBitmap back;
    LoadBmpFile(dir / "out.bmp", back);
    EXPECT_EQ(Pixels(back), Pixels(b));
    // Saving again replaces the file.
    b.SetSize(1, 1);
    // The smaller picture goes over the larger file and is loaded into a bitmap that still holds 5
    // by 3, so both the file and the bitmap must take the new size.
    SaveBmpFile(dir / "out.bmp", b);
    LoadBmpFile(dir / "out.bmp", back);
    EXPECT_EQ(back.Width(), 1);
}

TEST(BmpWriteTest, FileThatCannotBeCreatedRaises) {
    fx::TempDir dir;
    TBitmap b;
    b.SetSize(1, 1);
    // The folder "missing" does not exist in the new temporary folder, so the failure comes at the
    // open.
    const std::string path = dir / "missing/out.bmp";
    try {
        SaveBmpFile(path, b);
        ADD_FAILURE();
    } catch (const EPlatformError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
    }
}

TEST(BmpWriteTest, IncompleteWriteIsAnError) {
    // The full device takes the open but refuses the bytes, as a full disk does.
    if (!std::ifstream("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TBitmap b;
    // The encoded picture has 54 + 64 * 192 = 12342 bytes. A buffered stream may report the
    // failure only when it is flushed or closed, so checking the open alone would pass for
    // success.
    b.SetSize(64, 64);
    try {
        SaveBmpFile("/dev/full", b);
        ADD_FAILURE() << "reported success";
    } catch (const EPlatformError& e) {
        EXPECT_STREQ(e.what(), "Cannot write file /dev/full");
    }
}

TEST(BmpReadTest, MissingFileRaisesNamingIt) {
    fx::TempDir dir;
    TBitmap b;
    try {
        LoadBmpFile(dir / "none.bmp", b);
        ADD_FAILURE();
    } catch (const EPlatformError& e) {
        // Only the presence of the path is required here, not the whole wording of the message.
        EXPECT_NE(std::string(e.what()).find(dir / "none.bmp"), std::string::npos) << e.what();
    }
    // A folder opens but cannot be read: an error, not an empty picture.
    b.SetSize(2, 2);
    try {
        LoadBmpFile(dir.path(), b);
        ADD_FAILURE();
    } catch (const EPlatformError& e) {
        EXPECT_NE(std::string(e.what()).find(dir.path()), std::string::npos) << e.what();
    }
    // The bitmap set to 2 by 2 before the second load must outlive the failure.
    EXPECT_EQ(b.Width(), 2);
}

const std::vector<std::uint32_t> kPalette = {Rgb(0, 0, 0), Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255)};

// The same stored bytes are decoded twice and only the sign of the height changes, so the two
// expected lists differ in row order alone.
TEST(BmpReadTest, EightBitBottomUpAndTopDown) {
    BmpFile f;
    f.width = 3;
    f.height = 2;
    f.bits = 8;
    f.palette = kPalette;
    // Three indices need one padding byte per row. The 0xEE there must not show up as a pixel, and
    // index 200 lies past the four palette entries and must come out black.
    f.data = {1, 2, 3, 0xEE, /* second row */ 3, 0, 200, 0xEE};  // 200: no such entry
    TBitmap b;
    DecodeBmp(f.Build(), b);
    EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf8bit);
    // The first stored row is the bottom one.
    EXPECT_EQ(Pixels(b), (std::vector<std::uint32_t>{kPalette[3], 0, 0, kPalette[1], kPalette[2], kPalette[3]}));

    // In a BMP a negative height marks rows stored top first. ReadBmpInfo reports the size without
    // the sign and keeps the direction in topDown.
    f.height = -2;
    const TBmpInfo info = ReadBmpInfo(f.Build());
    EXPECT_EQ(info.height, 2);
    EXPECT_TRUE(info.topDown);
    EXPECT_EQ(info.bitCount, 8);
    DecodeBmp(f.Build(), b);
    EXPECT_EQ(Pixels(b), (std::vector<std::uint32_t>{kPalette[1], kPalette[2], kPalette[3], kPalette[3], 0, 0}));
}

TEST(BmpReadTest, ShortPaletteByColoursUsed) {
    BmpFile f;
    f.width = 2;
    f.height = 1;
    f.bits = 8;
    // An 8-bit picture could have 256 entries. This field limits the stored palette to two, after
    // which the pixels follow.
    f.coloursUsed = 2;
    f.palette = {Rgb(9, 8, 7), Rgb(1, 2, 3)};
    f.data = {1, 0, 0, 0};
    TBitmap b;
    DecodeBmp(f.Build(), b);
    EXPECT_EQ(Pixels(b), (std::vector<std::uint32_t>{Rgb(1, 2, 3), Rgb(9, 8, 7)}));
}

TEST(BmpReadTest, PaletteEndsWhereThePixelsBegin) {
    // Colours used 0 means 256 entries, but only two fit before the pixel
    // data: the others are black, and nothing past the file is read.
    BmpFile f;
    f.width = 3;
    f.height = 1;
    f.bits = 8;
    f.palette = {Rgb(9, 8, 7), Rgb(1, 2, 3)};
    // Index 7 would be a valid entry of a full palette, but only entries 0 and 1 are stored, so
    // the third pixel is black. The last byte is padding.
    f.data = {1, 0, 7, 0};
    TBitmap b;
    DecodeBmp(f.Build(), b);
    EXPECT_EQ(Pixels(b), (std::vector<std::uint32_t>{Rgb(1, 2, 3), Rgb(9, 8, 7), 0}));
}

// One row of the depth table: a file to build and the format and colours its decoding must give.
// The expected header size, bit count and width are taken from the file description itself.
struct DepthCase {
    const char* name;
    BmpFile file;
    TPixelFormat format;
    std::vector<std::uint32_t> pixels;  // top row first
};

// GoogleTest prints a failing parameter through this operator. Without it the report would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const DepthCase& c) { return os << c.name; }

class BmpDepthTest : public ::testing::TestWithParam<DepthCase> {};

// ReadBmpInfo and DecodeBmp get the same bytes, so a header variant that one understands and the
// other does not fails here.
TEST_P(BmpDepthTest, Decodes) {
    const DepthCase& c = GetParam();
    const Bytes bytes = c.file.Build();
    const TBmpInfo info = ReadBmpInfo(bytes);
    EXPECT_EQ(info.headerSize, c.file.headerSize);
    EXPECT_EQ(info.bitCount, c.file.bits);
    EXPECT_EQ(info.width, c.file.width);
    TBitmap b;
    DecodeBmp(bytes, b);
    EXPECT_EQ(b.PixelFormat(), c.format);
    EXPECT_EQ(Pixels(b), c.pixels);
}

// Fills the fields that the tables vary and leaves the others, such as offBits and coloursUsed, as
// BmpFile sets them. Compression follows the BMP numbering: 0 is plain, 1 is RLE8, 2 is RLE4 and 3
// means that the colour masks are given.
BmpFile Make(std::uint32_t header, int w, int h, std::uint16_t bits, Bytes data, std::uint32_t compression = 0,
             std::vector<std::uint32_t> palette = {}, std::vector<std::uint32_t> masks = {}) {
    BmpFile f;
    f.headerSize = header;
    f.width = w;
    f.height = h;
    f.bits = bits;
    f.data = std::move(data);
    f.compression = compression;
    f.palette = std::move(palette);
    f.masks = std::move(masks);
    return f;
}

// Packed pixels start at the highest bits: in oneBit the bytes 10100000 01000000 select entry 1 at
// x = 0, 2 and 9, and in fourBit 0x12 0x30 gives entries 1, 2, 3. Narrow channels stretch to the
// full range, so the 5-bit red 31 of 0x7C00 becomes 255. In bitfields32 the red mask is the low
// byte, so 0x11 is red there, whereas v5rgb32 has blue first. In rle8overlong the run of 200 fills
// two pixels and does not spill into the next row.
INSTANTIATE_TEST_SUITE_P(
    Table, BmpDepthTest,
    ::testing::Values(
        DepthCase{"oneBit",
                  Make(40, 10, 1, 1, {0b10100000, 0b01000000, 0, 0}, 0, {Rgb(1, 1, 1), Rgb(9, 9, 9)}),
                  TPixelFormat::pf1bit,
                  {Rgb(9, 9, 9), Rgb(1, 1, 1), Rgb(9, 9, 9), Rgb(1, 1, 1), Rgb(1, 1, 1), Rgb(1, 1, 1), Rgb(1, 1, 1),
                   Rgb(1, 1, 1), Rgb(1, 1, 1), Rgb(9, 9, 9)}},
        DepthCase{"fourBit",
                  Make(40, 3, 1, 4, {0x12, 0x30, 0, 0}, 0, kPalette),
                  TPixelFormat::pf4bit,
                  {kPalette[1], kPalette[2], kPalette[3]}},
        DepthCase{
            "core8", Make(12, 2, 1, 8, {2, 1, 0, 0}, 0, kPalette), TPixelFormat::pf8bit, {kPalette[2], kPalette[1]}},
        DepthCase{"rgb555",
                  Make(40, 2, 1, 16, {0x00, 0x7C, 0xFF, 0x7F}),
                  TPixelFormat::pf15bit,
                  {Rgb(255, 0, 0), Rgb(255, 255, 255)}},
        DepthCase{"bitfields565",
                  Make(40, 2, 1, 16, {0xE0, 0x07, 0x1F, 0x00}, 3, {}, {0xF800, 0x07E0, 0x001F}),
                  TPixelFormat::pf16bit,
                  {Rgb(0, 255, 0), Rgb(0, 0, 255)}},
        DepthCase{"v3bitfields565",
                  Make(56, 1, 1, 16, {0x00, 0xF8, 0, 0}, 3, {}, {0xF800, 0x07E0, 0x001F}),
                  TPixelFormat::pf16bit,
                  {Rgb(255, 0, 0)}},
        DepthCase{
            "rgb24", Make(40, 1, 2, 24, {1, 2, 3, 0, 4, 5, 6, 0}), TPixelFormat::pf24bit, {Rgb(6, 5, 4), Rgb(3, 2, 1)}},
        DepthCase{"v4rgb24", Make(108, 1, 1, 24, {1, 2, 3, 0}), TPixelFormat::pf24bit, {Rgb(3, 2, 1)}},
        DepthCase{"v5rgb32",
                  Make(124, 2, 1, 32, {1, 2, 3, 0xFF, 4, 5, 6, 0}),
                  TPixelFormat::pf32bit,
                  {Rgb(3, 2, 1), Rgb(6, 5, 4)}},
        DepthCase{"bitfields32",
                  Make(40, 1, 1, 32, {0x11, 0x22, 0x33, 0x44}, 3, {}, {0xFF, 0xFF00, 0xFF0000}),
                  TPixelFormat::pf32bit,
                  {Rgb(0x11, 0x22, 0x33)}},
        // RLE8: a run of 3 x entry 1, end of line; an absolute run 2,3,1 (padded),
        // end of line; a delta of one column, one pixel of entry 2, end of bitmap.
        DepthCase{"rle8",
                  Make(40, 4, 3, 8, {3, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 0, 0, 2, 1, 0, 1, 2, 0, 1}, 1, kPalette),
                  TPixelFormat::pf8bit,
                  {0, kPalette[2], 0, 0,                        // top row: the rest stays black
                   kPalette[2], kPalette[3], kPalette[1], 0,    // middle row
                   kPalette[1], kPalette[1], kPalette[1], 0}},  // bottom row
        // RLE4: a run of 3 alternating 1,2; then an absolute run of 3 nibbles 3,1,2.
        DepthCase{"rle4",
                  Make(40, 6, 1, 4, {3, 0x12, 0, 3, 0x31, 0x20, 0, 1}, 2, kPalette),
                  TPixelFormat::pf4bit,
                  {kPalette[1], kPalette[2], kPalette[1], kPalette[3], kPalette[1], kPalette[2]}},
        // A run longer than the row is cut at the right edge.
        DepthCase{"rle8overlong",
                  Make(40, 2, 2, 8, {200, 3, 0, 0, 1, 1, 0, 1}, 1, kPalette),
                  TPixelFormat::pf8bit,
                  {kPalette[1], 0, kPalette[3], kPalette[3]}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BmpReadTest, HostileHeadersRaise) {
    // Two 24-bit pixels take 6 bytes, padded to 8, so two rows need exactly the 16 bytes given.
    BmpFile good = Make(40, 2, 2, 24, Bytes(16, 0));
    // The unchanged file must be accepted, otherwise the cases below could be refused for a reason
    // they do not mean to test. Each later block starts from this file again and changes one
    // thing.
    ASSERT_NO_THROW(ReadBmpInfo(good.Build()));

    const Bytes full = good.Build();
    // 30 bytes hold the file header of 14 and only 16 of the 40 bytes of the info header.
    ExpectInvalid(Bytes(full.begin(), full.begin() + 30), "truncated header");
    // This leaves 15 of the 16 pixel bytes.
    ExpectInvalid(Bytes(full.begin(), full.end() - 1), "pixel data one byte short");
    ExpectInvalid({'B', 'M'}, "two bytes");
    ExpectInvalid({}, "empty");

    Bytes notBm = full;
    notBm[0] = 'X';
    ExpectInvalid(notBm, "no signature");

    BmpFile f = good;
    // Such a picture would need rows of 49152 bytes, about 805 million in all, while the file
    // still holds 16.
    f.width = 16384;
    f.height = 16383;  // below the pixel limit: only the file size stops it
    ExpectInvalid(f.Build(), "huge dimensions");
    // The size check has to work on the height without its sign: a negative byte count would seem
    // to fit into a file of any length.
    f.height = -16383;
    ExpectInvalid(f.Build(), "huge top-down");
    f = good;
    f.width = -2;
    ExpectInvalid(f.Build(), "negative width");
    f = good;
    // The positive counterpart does not fit into 32 bits, and negating the value as an int is
    // undefined, so it cannot be treated like other top-down heights.
    f.height = INT32_MIN;
    ExpectInvalid(f.Build(), "height that cannot be negated");
    f = good;
    f.offBits = 100000;
    ExpectInvalid(f.Build(), "pixel offset past the end");
    f = good;
    // The two headers take 54 bytes, so pixels at 20 would overlap the info header.
    f.offBits = 20;
    ExpectInvalid(f.Build(), "pixel offset inside the header");
    f = good;
    f.bits = 7;
    ExpectInvalid(f.Build(), "bit count");
    f = good;
    // 41 is none of the header sizes used in the table above: 12, 40, 56, 108 and 124.
    f.headerSize = 41;
    ExpectInvalid(f.Build(), "header size");
    f = good;
    f.compression = 1;  // RLE8 needs 8 bits
    ExpectInvalid(f.Build(), "RLE8 at 24 bits");
    f = good;
    f.compression = 4;  // JPEG
    ExpectInvalid(f.Build(), "JPEG");

    const Bytes fields = Make(40, 1, 1, 16, {0, 0, 0, 0}, 3, {}, {0xF800, 0x07E0, 0x001F}).Build();
    // The three masks take 12 bytes after the headers. The cut keeps 8, so the blue mask is gone.
    ExpectInvalid(Bytes(fields.begin(), fields.begin() + 14 + 40 + 8), "bit-field masks cut by the end of the file");

    // RLE data may rightly be shorter than the picture, so the length check for plain rows cannot
    // apply. The pixel count is also below that of the huge case above, so the dimensions must be
    // weighed against the data in some other way.
    BmpFile rle = Make(40, 30000, 8000, 8, {0, 1}, 1, kPalette);  // 240 M pixels from 2 bytes
    ExpectInvalid(rle.Build(), "RLE with huge dimensions");
    // The size is harmless here, only the direction is wrong: BMP allows compressed rows bottom-up
    // only.
    BmpFile rleTopDown = Make(40, 2, -2, 8, {0, 1}, 1, kPalette);
    ExpectInvalid(rleTopDown.Build(), "top-down RLE");
}

TEST(BmpReadTest, TruncatedRleLeavesTheRestBlack) {
    // A run, then an absolute run whose bytes are missing.
    BmpFile f = Make(40, 4, 1, 8, {2, 1, 0, 4, 2}, 1, kPalette);
    TBitmap b;
    DecodeBmp(f.Build(), b);
    // The absolute run announces 4 indices and has one, a 2. That pixel is expected black too, so
    // an incomplete run is dropped whole and not drawn as far as it goes.
    EXPECT_EQ(Pixels(b), (std::vector<std::uint32_t>{kPalette[1], kPalette[1], 0, 0}));
}

TEST(BmpReadTest, RealBitmapsIfPresent) {
    const std::string dir = fx::RealDataDir();
    if (dir.empty()) GTEST_SKIP() << "no real data";
    int seen = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        std::string ext = entry.path().extension().string();
        // tolower is undefined for negative values, which a plain char can hold for bytes above
        // 127, hence the cast first.
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!entry.is_regular_file() || ext != ".bmp") continue;
        TBitmap b;
        EXPECT_NO_THROW(LoadBmpFile(entry.path().string(), b)) << entry.path();
        EXPECT_FALSE(b.Empty()) << entry.path();
        // Stops after 50 pictures, so a large data folder does not stretch the test run.
        if (++seen == 50) break;
    }
    // Without this a folder that has no pictures would count as a pass although nothing was
    // checked.
    if (seen == 0) GTEST_SKIP() << "no BMP files in the real data";
}

// An 8-bit BMP's own indices and palette, as the 24-bit decoding draws
// them: rows top first, bottom-up, top-down and RLE8 alike.
TEST(BmpReadTest, EightBitIndicesAndPaletteAsStored) {
    // All cases use the four colours of kPalette. In Rle8 the first run covers two of three pixels
    // of the bottom row, and the third keeps index 0.
    const struct {
        const char* name;
        BmpFile file;
        Bytes indices;  // top row first
    } cases[] = {
        {"BottomUp", Make(40, 3, 2, 8, {1, 2, 3, 0xEE, 3, 0, 200, 0xEE}, 0, kPalette), {3, 0, 200, 1, 2, 3}},
        {"TopDown", Make(40, 3, -2, 8, {1, 2, 3, 0xEE, 3, 0, 200, 0xEE}, 0, kPalette), {1, 2, 3, 3, 0, 200}},
        // A run of two 1s, end of line, an absolute run of 3 (padded), end.
        {"Rle8", Make(40, 3, 2, 8, {2, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 1}, 1, kPalette), {2, 3, 1, 1, 1, 0}},
        {"CoreHeader", Make(12, 2, 1, 8, {3, 1, 0, 0}, 0, kPalette), {3, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBmpIndexed picture;
        ASSERT_TRUE(DecodeBmpIndexed(c.file.Build(), picture));
        // The core header case is 2 pixels wide, the others 3. The comparison yields 1 for the
        // name starting with C, which makes 3 - 1 = 2.
        EXPECT_EQ(picture.width, 3 - (c.name[0] == 'C'));
        EXPECT_EQ(picture.indices, c.indices);
        // The count tells how many entries the file stored, while the table itself always has room
        // for 256 * 3 = 768 bytes.
        EXPECT_EQ(picture.paletteCount, 4);
        ASSERT_EQ(picture.palette.size(), 768u);
        // The bytes are in the order red, green, blue, so entry 1 is 255, 0, 0.
        EXPECT_EQ(Bytes(picture.palette.begin(), picture.palette.begin() + 12),
                  (Bytes{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
        // The unused entries are black, so an index such as 200 can be looked up without comparing
        // it to the count and gives the colour that the bitmap shows.
        EXPECT_TRUE(
            std::all_of(picture.palette.begin() + 12, picture.palette.end(), [](std::uint8_t v) { return v == 0; }));
        // The 24-bit decoding shows each index's colour.
        TBitmap b;
        DecodeBmp(c.file.Build(), b);
        for (std::size_t k = 0; k < c.indices.size(); ++k) {
            const int i = c.indices[k];
            // Indices beyond the four stored entries must be black in the bitmap as well.
            EXPECT_EQ(Pixels(b)[k], i < 4 ? kPalette[static_cast<std::size_t>(i)] : 0u) << k;
        }
    }
    TBmpIndexed untouched;
    untouched.width = 7;
    // A sound picture of another depth is no error: the function returns false and leaves the
    // caller's picture alone, which the width of 7 shows below.
    EXPECT_FALSE(DecodeBmpIndexed(Make(40, 1, 1, 24, {1, 2, 3, 0}).Build(), untouched));
    EXPECT_FALSE(DecodeBmpIndexed(Make(40, 2, 1, 4, {0x12, 0, 0, 0}, 0, kPalette).Build(), untouched));
    EXPECT_EQ(untouched.width, 7);
    // Bytes that are no complete BMP raise instead of returning false, so a caller can tell damage
    // from a different depth.
    EXPECT_THROW(DecodeBmpIndexed(Bytes{'B', 'M', 0}, untouched), EInvalidImage);
}

}  // namespace

// A file that is no BMP is named in the error, so that a caller loading many
// pictures (the editor's Add) tells the user which one it was.
TEST(BmpReadTest, LoadingAFileThatIsNoBmpNamesIt) {
    fx::TempDir dir;
    const std::string path = dir / "notes.bmp";
    // The text has 55 bytes, one more than both headers need, so a check for a file too short for
    // its headers would not catch it. Its first two letters are not BM.
    fx::WriteText(path, "just some text, long enough to look like a header......");
    TBitmap bitmap;
    try {
        LoadBmpFile(path, bitmap);
        FAIL() << "loaded text as a picture";
    } catch (const EPlatformError& e) {
        // DecodeBmp raises the bare message that ExpectInvalid compares. Loading from a file adds
        // the path to it.
        EXPECT_EQ(std::string(e.what()), "Bitmap image is not valid: " + path);
    }
}
