// Thumbnails of STI images: their size, the pixels of enlarged and reduced
// pages, see-through entry 0, the 16-bit picture, and the files that give no
// thumbnail; PCX pictures, found by their first bytes or their name; then
// the program as a file manager runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "formats/Results.h"
#include "platform/Png.h"
#include "support/Cli.h"
#include "support/Fixtures.h"
#include "support/PcxFile.h"
#include "tests/core/sti_support.h"
#include "thumbnailer/Thumbnail.h"

namespace {

using fx::Bytes;
using stitest::Colour;

// One thumbnail pixel, with its colour kept apart from its alpha so that a test can check one and
// leave the other. The colour is not premultiplied: the reduction divides each channel by alpha
// before storing it.
struct TRgba {
    std::uint32_t colour;  // red + green*256 + blue*65536
    int alpha;
};

// Rows lie top to bottom without padding, four bytes a pixel: in a 12 wide thumbnail pixel (2, 1)
// starts at byte (12 + 2) * 4 = 56. There is no range check, so tests assert the size first.
TRgba At(const TThumbnail& t, int x, int y) {
    const std::uint8_t* p = t.Rgba.data() + (std::size_t(y) * t.Width + x) * 4;
    return {Colour(p[0], p[1], p[2]), p[3]};
}

TThumbnail Make(const fx::TempDir& dir, const Bytes& file, int size, rc expected = rc::kOk) {
    fx::WriteFile(dir / "image.sti", file);
    TThumbnail t;
    EXPECT_EQ(MakeThumbnail(dir / "image.sti", size, t), expected);
    return t;
}

TEST(ThumbnailSize, FitsTheSquareKeepingProportions) {
    struct TCase {
        const char* name;
        int width, height, size;
        int expectedWidth, expectedHeight;
    };
    // Small pictures grow by size / longer in whole numbers: 128 / 10 = 12 gives 120, and 128 /
    // 100 = 1 leaves 100 x 50 as it is. Larger ones are scaled with rounding: for 575 x 30 the
    // short side is (30 * 128 + 287) / 575 = 7. For 5000 x 1 that sum gives 0, which is raised to
    // 1.
    const TCase cases[] = {
        {"FitsExactly", 128, 64, 128, 128, 64},
        {"SmallByWholeFactor", 10, 10, 128, 120, 120},
        {"SmallWideByWholeFactor", 6, 10, 128, 72, 120},
        {"HalfTooSmallStays", 100, 50, 128, 100, 50},
        {"OnePixel", 1, 1, 256, 256, 256},
        {"WideReduced", 575, 30, 128, 128, 7},
        {"TallReduced", 30, 575, 128, 7, 128},
        {"ThinSideKeepsOnePixel", 5000, 1, 128, 128, 1},
        {"SizeOne", 40, 20, 1, 1, 1},
        {"LargestPage", 32767, 32767, 4096, 4096, 4096},
    };
    for (const TCase& c : cases) {
        int w = 0, h = 0;
        ThumbnailSize(c.width, c.height, c.size, w, h);
        EXPECT_EQ(w, c.expectedWidth) << c.name;
        EXPECT_EQ(h, c.expectedHeight) << c.name;
    }
}

// A 3 x 2 page enlarged 4 times: every pixel a 4 x 4 block of its own
// colour, entry 0 see-through, every other entry opaque.
TEST(Thumbnail, EnlargesByRepeatingPixelsWithEntryZeroSeeThrough) {
    fx::TempDir dir;
    const Bytes file = stitest::Build({fx::Page{3, 2, 0, 0, stitest::EncodeRows({{1, 0, 2}, {3, 4, 0}})}});
    // The longer side is 3, so size 12 gives the factor 12 / 3 = 4 and a thumbnail of 12 x 8.
    const TThumbnail t = Make(dir, file, 12);
    ASSERT_EQ(t.Width, 12);
    ASSERT_EQ(t.Height, 8);
    const int index[2][3] = {{1, 0, 2}, {3, 4, 0}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) {
            // Dividing by the factor leads back to the source pixel: x = 4 to 7 in the top four
            // rows all come from column 1, which is entry 0.
            const int i = index[y / 4][x / 4];
            const TRgba p = At(t, x, y);
            EXPECT_EQ(p.alpha, i == 0 ? 0 : 255) << x << "," << y;
            // See-through pixels are checked by alpha alone, as their colour is never shown.
            if (i != 0) {
                EXPECT_EQ(p.colour, fx::DefaultPaletteColour(i)) << x << "," << y;
            }
        }
}

// As the viewer shows it: every pixel of entry 0's colour is see-through,
// also a literal pixel of another entry with that colour.
TEST(Thumbnail, EveryPixelOfEntryZerosColourIsSeeThrough) {
    fx::TempDir dir;
    fx::Sti sti;
    sti.palette.assign(768, 0);
    for (int c = 0; c < 3; ++c) sti.palette[3 * 7 + c] = 200;  // entry 7 grey, entry 5 black like entry 0
    sti.pages = {fx::Page{3, 1, 0, 0, {3, 5, 0, 7, 0}}};       // one literal run: 5, 0, 7
    // Size 3 equals the page's width, so the factor is 1 and thumbnail pixel x is source pixel x,
    // with neither repeating nor averaging in between.
    const TThumbnail t = Make(dir, sti.Build(), 3);
    ASSERT_EQ(t.Width, 3);
    EXPECT_EQ(At(t, 0, 0).alpha, 0);
    EXPECT_EQ(At(t, 1, 0).alpha, 0);
    EXPECT_EQ(At(t, 2, 0).alpha, 255);
    EXPECT_EQ(At(t, 2, 0).colour, Colour(200, 200, 200));
}

// Reducing averages: halves of two colours stay those colours away from
// the seam; a see-through pixel beside an opaque one gives a half
// see-through pixel of the opaque colour (not darkened towards black).
TEST(Thumbnail, ReducesSmoothlyWithoutDarkeningAtSeeThroughPixels) {
    fx::TempDir dir;
    // These are palette indices, not colours. The seam lies at source column 128, which is
    // thumbnail column 64.
    std::vector<std::uint8_t> halves(256, 10);
    std::fill(halves.begin() + 128, halves.end(), 20);
    std::vector<std::uint8_t> stripes(256);
    // Entry 30 on even columns and see-through entry 0 on odd ones, so that every box two pixels
    // wide holds one of each.
    for (std::size_t x = 0; x < stripes.size(); ++x) stripes[x] = x % 2 ? 0 : 30;
    const Bytes file =
        stitest::Build({fx::Page{256, 4, 0, 0, stitest::EncodeRows({halves, halves, stripes, stripes})}});
    // From 256 x 4 to 128 x 2 each thumbnail pixel averages exactly 2 x 2 source pixels. Row 0
    // therefore comes only from the halves and row 1 only from the stripes.
    const TThumbnail t = Make(dir, file, 128);
    ASSERT_EQ(t.Width, 128);
    ASSERT_EQ(t.Height, 2);
    for (int x : {0, 10, 60}) {
        // Exact equality holds here because all four pixels of the box are equal and opaque: with
        // alpha 255, dividing the colour by alpha changes nothing.
        EXPECT_EQ(At(t, x, 0).colour, fx::DefaultPaletteColour(10)) << x;
        EXPECT_EQ(At(t, x, 0).alpha, 255) << x;
    }
    for (int x : {68, 100, 127}) EXPECT_EQ(At(t, x, 0).colour, fx::DefaultPaletteColour(20)) << x;
    const std::uint32_t red = fx::DefaultPaletteColour(30);
    for (int x : {0, 50, 127}) {
        const TRgba p = At(t, x, 1);
        // Two opaque pixels of four give 127.5, cut down to 127. The colour needs a margin too,
        // since it is cut to 8 bits while premultiplied: a channel of 200 becomes 100, then (100 *
        // 255 + 63) / 127 = 201.
        EXPECT_NEAR(p.alpha, 128, 2) << x;
        for (int shift : {0, 8, 16})
            EXPECT_NEAR(int(p.colour >> shift & 255), int(red >> shift & 255), 2) << x << " channel " << shift;
    }
}

// A page one pixel wide but too tall is reduced along its length only: its
// side of 1 stays, its halves keep their colours.
TEST(Thumbnail, ThinPageIsReducedAlongItsLength) {
    fx::TempDir dir;
    std::vector<std::vector<std::uint8_t>> rows(300, std::vector<std::uint8_t>{10});
    std::fill(rows.begin() + 150, rows.end(), std::vector<std::uint8_t>{20});
    // The width would round to (1 * 128 + 150) / 300 = 0 and is kept at 1, while the height
    // becomes 128. Only the height shrinks, which must still choose the reduction. Each thumbnail
    // row covers 300 / 128, about 2.34, source rows, so the first and last rows stay well inside
    // their halves.
    const TThumbnail t = Make(dir, stitest::Build({fx::Page{1, 300, 0, 0, stitest::EncodeRows(rows)}}), 128);
    ASSERT_EQ(t.Width, 1);
    ASSERT_EQ(t.Height, 128);
    ASSERT_EQ(t.Rgba.size(), 128u * 4);
    EXPECT_EQ(At(t, 0, 0).colour, fx::DefaultPaletteColour(10));
    EXPECT_EQ(At(t, 0, 127).colour, fx::DefaultPaletteColour(20));
    EXPECT_EQ(At(t, 0, 127).alpha, 255);
}

TEST(Thumbnail, SixteenBitPictureIsOpaque) {
    fx::TempDir dir;
    // Pure red, green and blue, and black (which stays opaque).
    const Bytes file = fx::TrueColorSti(2, 2, {0xF800, 0x07C0, 0x001F, 0x0000});
    const TThumbnail t = Make(dir, file, 4);
    ASSERT_EQ(t.Width, 4);
    ASSERT_EQ(t.Height, 4);
    // Five set bits give 31 * 8 = 248, not 255: the low bits are left at zero. Black is the
    // telling case for alpha, since see-through colours apply only to indexed images.
    const std::uint32_t expected[4] = {Colour(248, 0, 0), Colour(0, 248, 0), Colour(0, 0, 248), 0};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(At(t, x, y).colour, expected[(y / 2) * 2 + x / 2]) << x << "," << y;
            EXPECT_EQ(At(t, x, y).alpha, 255);
        }
}

// --- PCX pictures -------------------------------------------------------------------

// A 2 x 2 PCX of entries 0, 1, 2 and 200 in lines of 3 bytes (the third is
// padding, index 77), on the ramp palette: entry i is (i, 255 - i, 7i).
Bytes SmallPcx() {
    return fx::PcxBytes({.xMax = 1, .yMax = 1, .bytesPerLine = 3}, fx::LiteralStream({0, 1, 77, 2, 200, 77}),
                        fx::RampPalette());
}
std::uint32_t RampColour(int i) { return Colour(i, 255 - i, (7 * i) & 0xFF); }

TThumbnail MakeFrom(const fx::TempDir& dir, const std::string& name, const Bytes& file, int size,
                    rc expected = rc::kOk) {
    fx::WriteFile(dir / name, file);
    TThumbnail t;
    const TResult made = MakeThumbnail(dir / name, size, t);
    EXPECT_EQ(made.code, expected) << name << ": " << made.detail;
    return t;
}

// Enlarged in blocks, every pixel opaque (index 0 too: a PCX has no
// see-through entry), the padding dropped; found by its first bytes under
// any name, while an STI image named .pcx stays an STI image.
TEST(Thumbnail, PcxPictureIsOpaqueUnderAnyName) {
    fx::TempDir dir;
    for (const char* name : {"small.pcx", "SMALL.PCX", "small.dat", "small.sti"}) {
        SCOPED_TRACE(name);
        const TThumbnail t = MakeFrom(dir, name, SmallPcx(), 8);
        ASSERT_EQ(t.Width, 8);
        ASSERT_EQ(t.Height, 8);
        const int index[2][2] = {{0, 1}, {2, 200}};
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                EXPECT_EQ(At(t, x, y).colour, RampColour(index[y / 4][x / 4])) << x << "," << y;
                EXPECT_EQ(At(t, x, y).alpha, 255) << x << "," << y;
            }
    }
    const TThumbnail sti = MakeFrom(dir, "image.pcx", stitest::Build({fx::SolidPage(4, 4, 9)}), 8);
    EXPECT_EQ(sti.Width, 8);
    EXPECT_EQ(At(sti, 0, 0).colour, fx::DefaultPaletteColour(9));

    // A picture of three planes keeps its colours.
    const TThumbnail rgb = MakeFrom(
        dir, "rgb.pcx", fx::PcxBytes({.xMax = 0, .yMax = 0, .planes = 3, .bytesPerLine = 2}, {10, 0, 20, 0, 30, 0}), 2);
    ASSERT_EQ(rgb.Width, 2);
    EXPECT_EQ(At(rgb, 1, 1).colour, Colour(10, 20, 30));
    EXPECT_EQ(At(rgb, 1, 1).alpha, 255);
}

// The bundled PCX sample, reduced smoothly to a side of 40.
TEST(Thumbnail, BundledPcxSampleIsReduced) {
    TThumbnail t;
    ASSERT_EQ(MakeThumbnail(std::string(VELMORA_SOURCE_DIR) + "/samples/backdrop.pcx", 40, t), rc::kOk);
    EXPECT_EQ(t.Width, 40);
    EXPECT_EQ(t.Height, 27);
    for (std::size_t i = 3; i < t.Rgba.size(); i += 4) ASSERT_EQ(t.Rgba[i], 255) << i / 4;
}

// PCX files that give no thumbnail: the result each reports, its reason in
// the detail, and no PNG.
TEST(Thumbnail, DamagedPcxWritesNothing) {
    Bytes cut = SmallPcx();
    cut.resize(cut.size() - 10);
    struct TCase {
        const char* name;
        Bytes file;
        rc expected;
        const char* words;
        bool exists = true;
    };
    const TCase cases[] = {
        {.name = "Missing", .file = {}, .expected = rc::kCannotOpenPicture, .words = "Cannot open", .exists = false},
        {.name = "NoPcx", .file = Bytes(300, 'x'), .expected = rc::kNotPcx, .words = "not a PCX file"},
        {.name = "HugeClaimInASmallFile",
         .file = fx::PcxBytes({.xMax = 65534, .yMax = 65534, .bytesPerLine = 65535}, {0xFF, 1}, fx::RampPalette()),
         .expected = rc::kBadPcx,
         .words = "more pixels"},
        {.name = "XMaxBelowXMin",
         .file = fx::PcxBytes({.xMin = 5, .xMax = 4, .bytesPerLine = 2}, {1, 1}, fx::RampPalette()),
         .expected = rc::kBadPcx,
         .words = "x-max lies below x-min"},
        {.name = "CutShort", .file = cut, .expected = rc::kBadPcx, .words = "palette is missing"},
        {.name = "TwoBitCga",
         .file = fx::PcxBytes({.bits = 2, .xMax = 3, .bytesPerLine = 2}, {0, 0}),
         .expected = rc::kPcxDepth,
         .words = "CGA"},
    };
    for (const TCase& c : cases) {
        fx::TempDir dir;
        if (c.exists) fx::WriteFile(dir / "in.pcx", c.file);
        const TResult written = WriteThumbnail(dir / "in.pcx", 128, dir / "out.png");
        const std::string& detail = written.detail;
        EXPECT_EQ(written.code, c.expected) << c.name;
        EXPECT_NE(detail.find(c.words), std::string::npos) << c.name << ": " << detail;
        EXPECT_NE(detail.find("in.pcx"), std::string::npos) << c.name << ": " << detail;
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png")) << c.name;
    }
}

// Files that give no thumbnail, the result each reports and the words that
// say what is wrong with it ("does not begin with STCI" only where it does
// not); no PNG is written for any of them.
TEST(Thumbnail, FilesWithoutAThumbnailWriteNothing) {
    const Bytes good = stitest::Build({fx::SolidPage(4, 4, 9)});
    struct TCase {
        const char* name;
        Bytes file;
        rc expected;
        const char* words;
        bool exists = true;
    };
    fx::Sti noPages;
    fx::Sti emptyPage;
    emptyPage.pages = {fx::Page{0, 5, 0, 0, {0x85}}};
    fx::Sti tableCut;
    tableCut.pages = {fx::SolidPage(4, 4, 9)};
    Bytes cutTable = tableCut.Build();
    cutTable.resize(832 + 10);
    Bytes cutData = stitest::Build({fx::SolidPage(127, 127, 9)});
    cutData.resize(832 + 16 + 100);  // 100 bytes cannot draw 127 x 127 pixels
    Bytes cutPicture = fx::TrueColorSti(10, 10, std::vector<std::uint16_t>(100, 0x1234));
    cutPicture.resize(cutPicture.size() - 1);
    // STCI and a page of 32767 x 32767 pixels drawn from 10 bytes.
    fx::Sti claims;
    claims.pages = {fx::Page{32767, 32767, 0, 0, Bytes(10, 0x85)}};
    const TCase cases[] = {
        {.name = "Missing",
         .file = {},
         .expected = rc::kCannotOpenSti,
         .words = "No such file or directory",
         .exists = false},
        {.name = "Empty",
         .file = {},
         .expected = rc::kNotSti,
         .words = "it holds 0 bytes, less than an STI image's header"},
        {.name = "HeaderCut",
         .file = Bytes(good.begin(), good.begin() + 40),
         .expected = rc::kNotSti,
         .words = "it holds 40 bytes"},
        {.name = "NotSti", .file = Bytes(900, 'x'), .expected = rc::kNotSti, .words = "does not begin with STCI"},
        {.name = "NoPages", .file = noPages.Build(), .expected = rc::kBadPageIndex, .words = "the image has no page"},
        {.name = "PageTableCut", .file = cutTable, .expected = rc::kBadPageIndex, .words = "the image has no page"},
        {.name = "PageWithoutWidth",
         .file = emptyPage.Build(),
         .expected = rc::kBadPageIndex,
         .words = "page 0 has no pixels (0 x 5)"},
        {.name = "PageDataCut",
         .file = cutData,
         .expected = rc::kIncompleteImage,
         .words = "page 0 claims 127 x 127 pixels, more than its 100 bytes"},
        {.name = "PictureCut",
         .file = cutPicture,
         .expected = rc::kIncompleteImage,
         .words = "the 16-bit picture claims 10 x 10 pixels, more than its 199 bytes"},
        {.name = "PictureWithoutPixels",
         .file = fx::TrueColorSti(0, 10, {}),
         .expected = rc::kBadPageIndex,
         .words = "the 16-bit picture has no pixels (0 x 10)"},
        {.name = "ClaimsBeyondItsData",
         .file = claims.Build(),
         .expected = rc::kNotSti,
         .words = "page 0 claims 32767 x 32767 pixels, more than its 10 bytes of data"},
    };
    for (const TCase& c : cases) {
        fx::TempDir dir;
        if (c.exists) fx::WriteFile(dir / "in.sti", c.file);
        const TResult written = WriteThumbnail(dir / "in.sti", 128, dir / "out.png");
        const std::string& detail = written.detail;
        EXPECT_EQ(written.code, c.expected) << c.name;
        EXPECT_NE(detail.find(c.words), std::string::npos) << c.name << ": " << detail;
        if (std::string_view(c.words).find("STCI") == std::string_view::npos) {
            EXPECT_EQ(detail.find("STCI"), std::string::npos) << c.name << ": " << detail;
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png")) << c.name;
    }
    fx::TempDir dir;
    fx::WriteFile(dir / "in.sti", good);
    EXPECT_EQ(WriteThumbnail(dir / "in.sti", 128, dir / "out.png"), rc::kOk);
    EXPECT_TRUE(std::filesystem::exists(dir / "out.png"));
}

// --- the program -------------------------------------------------------------------

fx::CliOutcome RunThumbnailer(const std::vector<std::string>& args) {
    // The captured output has a folder of its own, so the folder under test holds only what the
    // test and the program put there.
    fx::TempDir capture;
    std::string cmd = fx::ShellQuote(VELMORA_THUMBNAILER);
    for (const std::string& a : args) cmd += " " + fx::ShellQuote(a);
    cmd += " >" + fx::ShellQuote(capture / "out") + " 2>" + fx::ShellQuote(capture / "err");
    // Waits for the program to end, so both capture files are complete when they are read below.
    const int st = std::system(cmd.c_str());
    fx::CliOutcome o;
    // The exit status is only meaningful after a normal exit. Otherwise -1 is reported, which no
    // real exit status (0 to 255) can equal.
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    o.out = fx::ReadText(capture / "out");
    o.err = fx::ReadText(capture / "err");
    return o;
}

TEST(ThumbnailerProgram, WritesAPngOfAtMostSizeBySize) {
    fx::TempDir dir;
    fx::WriteFile(dir / "in.sti", stitest::Build({stitest::PatternPage(300, 40)}));
    const fx::CliOutcome o = RunThumbnailer({"-s", "128", dir / "in.sti", dir / "out.png"});
    // Stops here on failure, with the program's own message, instead of going on to load a PNG
    // that may not exist.
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const TPngImage png = LoadPngFile(dir / "out.png");
    EXPECT_EQ(png.Width, 128);
    // (40 * 128 + 150) / 300 = 17, cut down from 17.57.
    EXPECT_EQ(png.Height, 17);
    ASSERT_EQ(png.Alpha.size(), 128u * 17u);
    EXPECT_LT(png.Alpha.front(), 255) << "the see-through corner";
    // Alpha holds one byte a pixel, row by row, so this is column 64 of row 8 in the 128 x 17
    // picture.
    EXPECT_EQ(png.Alpha[8 * 128 + 64], 255) << "the middle";
}

TEST(ThumbnailerProgram, FailuresExitNonZeroAndWriteNothing) {
    fx::TempDir dir;
    fx::WriteFile(dir / "good.sti", stitest::Build({fx::SolidPage(4, 4, 9)}));
    fx::WriteFile(dir / "bad.sti", Bytes(50, 'S'));
    struct TCase {
        const char* name;
        std::vector<std::string> args;
        int status;
    };
    const TCase cases[] = {
        {"Damaged", {"-s", "128", dir / "bad.sti", dir / "out.png"}, ExitStatus(rc::kNotSti)},
        {"Missing", {"-s", "128", dir / "none.sti", dir / "out.png"}, ExitStatus(rc::kCannotOpenSti)},
        {"NoSize", {dir / "good.sti", dir / "out.png"}, 64},
        {"SizeZero", {"-s", "0", dir / "good.sti", dir / "out.png"}, 64},
        {"SizeNotANumber", {"-s", "big", dir / "good.sti", dir / "out.png"}, 64},
        {"SizeTooLarge", {"-s", "4097", dir / "good.sti", dir / "out.png"}, 64},
        {"NoOutput", {"-s", "128", dir / "good.sti"}, 64},
        {"OutputFolderMissing", {"-s", "128", dir / "good.sti", dir / "no/out.png"}, 1},
    };
    for (const TCase& c : cases) {
        const fx::CliOutcome o = RunThumbnailer(c.args);
        EXPECT_EQ(o.status, c.status) << c.name << ": " << o.err;
        EXPECT_NE(o.err, "") << c.name << ": a failure says why";
        EXPECT_FALSE(std::filesystem::exists(dir / "out.png")) << c.name;
    }
}

// A PCX as a file manager passes it: a PNG of its thumbnail, or for a
// damaged one its result as the exit status and one line naming the file.
TEST(ThumbnailerProgram, PcxPicture) {
    fx::TempDir dir;
    fx::WriteFile(dir / "in.pcx", SmallPcx());
    fx::CliOutcome o = RunThumbnailer({"-s", "128", dir / "in.pcx", dir / "out.png"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.err, "");
    const TPngImage png = LoadPngFile(dir / "out.png");
    EXPECT_EQ(png.Width, 128);
    EXPECT_EQ(png.Height, 128);
    std::filesystem::remove(dir / "out.png");

    Bytes cut = SmallPcx();
    cut.resize(200);
    fx::WriteFile(dir / "cut.pcx", cut);
    o = RunThumbnailer({"-s", "128", dir / "cut.pcx", dir / "out.png"});
    EXPECT_EQ(o.status, ExitStatus(rc::kBadPcx)) << o.err;
    EXPECT_EQ(o.err, "velmora-thumbnailer: Cannot read PCX file " + (dir / "cut.pcx") +
                         ": the 256-colour palette is missing (the file does not end in 0x0C and 768 bytes; cut "
                         "short?)\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "out.png"));
}

// The real files: each gives a thumbnail (extras; skipped without them).
TEST(ThumbnailerProgram, RealFiles) {
    const std::string real = fx::RealDataDir();
    // Without the data the test is reported as skipped, not passed; GTEST_SKIP also returns from
    // it.
    if (real.empty()) GTEST_SKIP() << "no real data";
    fx::TempDir dir;
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(real)) {
        // Only files directly in the folder are visited, and the extension must match in lower
        // case.
        if (entry.path().extension() != ".sti") continue;
        ++count;
        for (int size : {128, 256}) {
            TThumbnail t;
            ASSERT_EQ(MakeThumbnail(entry.path(), size, t), rc::kOk) << entry.path();
            EXPECT_GT(t.Width, 0);
            EXPECT_LE(t.Width, size);
            EXPECT_LE(t.Height, size);
        }
    }
    // A data folder without a single matching file fails here, where the loop alone would pass
    // having checked nothing.
    EXPECT_GT(count, 0);
}

}  // namespace
