// velmora-cli convert and info FILE.pcx on small fixtures. Every PCX written
// is read back by the tests' own reader of the layout (support/PcxFile.h);
// the STI images written are opened by TSti; Pillow and ImageMagick read the
// PCX written of every sample page.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "platform/Bmp.h"
#include "platform/Pcx.h"
#include "platform/Png.h"
#include "support/Cli.h"
#include "support/Fixtures.h"
#include "support/PcxFile.h"

namespace {

using fx::Bytes;

// A page whose rows are literal runs of indices 1 + (x + 3y) % 200.
fx::Page VariedPage(std::int16_t width, std::int16_t height, std::int16_t ox = 0, std::int16_t oy = 0) {
    // The row data is built by hand as a count byte, the indices and a closing 0 per row, so it
    // has to agree with VariedIndices, which gives the same pixels without the framing.
    fx::Page p{width, height, ox, oy, {}};
    for (int y = 0; y < height; ++y) {
        // One count byte stands for the whole row, so the width must fit it: the cast would turn
        // 256 into 0, the same byte that closes a row.
        p.data.push_back(static_cast<std::uint8_t>(width));
        // The remainder keeps indices within 1 to 200, so 0 does not occur among them. Pixel (12,
        // 6) of a 13 x 7 page gets 1 + (12 + 18) % 200 = 31.
        for (int x = 0; x < width; ++x) p.data.push_back(static_cast<std::uint8_t>(1 + (x + 3 * y) % 200));
        p.data.push_back(0);
    }
    return p;
}

// The expected pixels of a VariedPage of the same size, top row first and without count or end
// bytes. The formula is repeated from VariedPage; a change to one needs the same change to the
// other.
Bytes VariedIndices(int width, int height) {
    Bytes v;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) v.push_back(static_cast<std::uint8_t>(1 + (x + 3 * y) % 200));
    return v;
}

// Entry i of the fixtures' default STI palette.
Bytes DefaultPalette() {
    Bytes p;
    // Entry 10 comes out as 10, 245, 5. The three channels move at different rates or directions,
    // so swapped channels or shifted entries show up in a comparison.
    for (int i = 0; i < 256; ++i) p.insert(p.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i / 2)});
    return p;
}

// EncodePcx and EncodePalettePng are handed their palette as a fixed array, while the fixtures use
// byte vectors. The copy does not check its length: p may hold at most 768 bytes, and a shorter
// one leaves zeros at the end.
std::array<std::uint8_t, 768> Array768(const Bytes& p) {
    std::array<std::uint8_t, 768> a{};
    std::copy(p.begin(), p.end(), a.begin());
    return a;
}

// Red, green, blue of every pixel of a bitmap, rows top first.
Bytes RgbOf(const TBitmap& b) {
    Bytes out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) {
            // The lowest byte of a pixel is red, then green, then blue, so 0x102030 gives 0x30,
            // 0x20, 0x10. The narrowing casts below cut off the higher bits.
            const std::uint32_t c = b.Pixel(x, y);
            out.insert(out.end(), {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16)});
        }
    return out;
}

// Resolves each index through the file's own palette, which lets a test compare colours when the
// order of the palette entries is not fixed. The palette must reach three bytes past 3 * i for the
// highest index used, 768 bytes for index 255; callers assert r.ok first.
Bytes RgbOf(const fx::PcxRead& r) {
    Bytes out;
    for (std::uint8_t i : r.indices) out.insert(out.end(), r.palette.begin() + 3 * i, r.palette.begin() + 3 * i + 3);
    return out;
}

// A smooth picture of many colours: gradients in all three channels.
TBitmap SmoothPicture(int width, int height) {
    // Both sides must be at least 2, since the gradients divide by width - 1 and height - 1.
    TBitmap b;
    b.SetSize(width, height);
    b.SetPixelFormat(TPixelFormat::pf24bit);
    // Multiplying before dividing keeps the integer gradients from collapsing to 0. At 320 x 200
    // the last pixel has red 319 * 255 / 319, green 199 * 255 / 199 and blue 518 * 255 / 518, all
    // 255, so no channel spills into the next one.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            b.SetPixel(x, y,
                       std::uint32_t(x * 255 / (width - 1)) | std::uint32_t(y * 255 / (height - 1)) << 8 |
                           std::uint32_t((x + y) * 255 / (width + height - 2)) << 16);
    return b;
}

// A TGA of type 2 written by hand: `bits` 16 or 24, rows bottom up, the
// colours given top row first as red + green * 256 + blue * 65536.
Bytes Tga(int width, int height, int bits, const std::vector<std::uint32_t>& colours) {
    // The 18 header bytes start at zero and just type, size and depth are filled in. That leaves
    // no id text and no colour map, so pixels follow the header directly, and a descriptor of 0
    // puts the first stored row at the bottom.
    Bytes b(18, 0);
    b[2] = 2;
    fx::Put16(b, 12, static_cast<std::uint16_t>(width));
    fx::Put16(b, 14, static_cast<std::uint16_t>(height));
    b[16] = static_cast<std::uint8_t>(bits);
    // Rows are stored from the last to the first, while `colours` stays indexed from the top. The
    // vector must hold width * height entries.
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colours[static_cast<std::size_t>(y * width + x)];
            const unsigned r = c & 0xFF, g = (c >> 8) & 0xFF, bl = (c >> 16) & 0xFF;
            // The depth goes into the header unchecked, and anything but 24 takes the 16-bit
            // branch, so pass 16 or 24.
            if (bits == 24) {
                // A 24-bit TGA stores blue first, the reverse of the order in `colours`.
                b.insert(b.end(), {std::uint8_t(bl), std::uint8_t(g), std::uint8_t(r)});
            } else {
                // Five bits a channel, red highest; the low three bits of each channel are lost.
                // Red 0xF8 becomes 31 << 10 = 0x7C00, stored low byte first as 00 7C.
                const unsigned w = (r >> 3) << 10 | (g >> 3) << 5 | bl >> 3;
                b.insert(b.end(), {std::uint8_t(w), std::uint8_t(w >> 8)});
            }
        }
    return b;
}

// ---- conversions that succeed ----

struct ConvertCase {
    // Becomes the last part of the test's name through the lambda that closes the instantiation.
    // GoogleTest accepts letters, digits and underscores there, and each name may occur once in
    // the suite.
    std::string name;
    std::function<void(const fx::TempDir&)> make;   // writes the inputs
    std::vector<std::string> args;                  // after "convert"; files relative to the folder
    // May use ASSERT macros: a fatal failure leaves just this function, and the test body has
    // nothing after the call.
    std::function<void(const fx::TempDir&)> check;  // of the output
};

// GoogleTest uses this to print the parameter of a case; without it a failure would show the
// struct as raw bytes.
std::ostream& operator<<(std::ostream& os, const ConvertCase& c) { return os << c.name; }

class ConvertTest : public ::testing::TestWithParam<ConvertCase> {};

// Runs one row of the table: a folder of its own, the inputs from make, the command with that
// folder passed along, then the check. Cases share no files and may reuse names such as in.pcx.
TEST_P(ConvertTest, WritesWhatTheOutputShouldHold) {
    const ConvertCase& c = GetParam();
    fx::TempDir dir;
    c.make(dir);
    const fx::CliOutcome o = fx::RunCli(fx::Words({"convert"}, c.args), dir.path());
    // Fatal on purpose, as check would otherwise read an output that may not exist; the tool's
    // stderr is attached to the failure.
    ASSERT_EQ(o.Result(), rc::kOk) << o.err;
    c.check(dir);
}

// The varied page sits in the middle between two solid pages of other sizes, so picking the wrong
// page changes both size and indices. Its offset of -3, 5 must not alter the 13 x 7 picture that
// the conversions expect.
void WriteThreePageSti(const fx::TempDir& dir) {
    fx::WriteFile(
        dir / "pages.sti",
        fx::Sti{.pages = {fx::SolidPage(4, 2, 9), VariedPage(13, 7, -3, 5), fx::SolidPage(2, 2, 4)}, .palette = {}}
            .Build());
}

// Checks a written file through the tests' own reader rather than through LoadPcxFile, so an error
// shared by the writer and its codec cannot hide.
void ExpectPcx(const fx::TempDir& dir, const std::string& name, int width, int height, const Bytes& indices,
               const Bytes& palette) {
    const fx::PcxRead r = fx::ReadGamePcx(fx::ReadFile(dir / name));
    // Stops here on an unreadable file, since the fields compared below would mean nothing.
    ASSERT_TRUE(r.ok) << r.why;
    EXPECT_EQ(r.width, width);
    EXPECT_EQ(r.height, height);
    // Rows must carry no padding, even at an odd width: a picture 13 pixels wide has to say 13
    // bytes per line, not 14.
    EXPECT_EQ(r.bytesPerLine, width);
    EXPECT_EQ(r.planes, 1);
    EXPECT_EQ(r.bits, 8);
    EXPECT_EQ(r.indices, indices);
    EXPECT_EQ(r.palette, palette);
}

// The mean difference of each channel between two pictures' colours.
double MeanError(const Bytes& a, const Bytes& b) {
    // Sums absolute differences over the bytes and divides by their number, so {10, 20} against
    // {13, 20} gives 1.5. The loop follows a: b must be at least as long, and an empty a would
    // divide zero by zero.
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / static_cast<double>(a.size());
}

// Each entry becomes one run of the test above, named after its .name. The designated initialisers
// have to keep the order in which ConvertCase declares its members.
INSTANTIATE_TEST_SUITE_P(
    Files, ConvertTest,
    ::testing::Values(
        ConvertCase{
            .name = "StiPageByNameToPcxKeepsIndicesAndPalette",
            .make = WriteThreePageSti,
            .args = {"pages.sti", "page.pcx", "--page", "PAGES001.BMP"},
            .check =
                [](const fx::TempDir& d) { ExpectPcx(d, "page.pcx", 13, 7, VariedIndices(13, 7), DefaultPalette()); }},
        ConvertCase{
            .name = "StiPageByNumberToUpperCasePcx",
            .make = WriteThreePageSti,
            .args = {"pages.sti", "PAGE.PCX", "--page", "1"},
            .check =
                [](const fx::TempDir& d) { ExpectPcx(d, "PAGE.PCX", 13, 7, VariedIndices(13, 7), DefaultPalette()); }},
        ConvertCase{
            .name = "OnePageStiNeedsNoPage",
            .make =
                [](const fx::TempDir& d) {
                    // With a single page there is nothing to choose, so the command below gives no
                    // --page; the three-page file among the refusals shows the opposite case.
                    fx::WriteFile(d / "one.sti", fx::Sti{.pages = {VariedPage(5, 3)}, .palette = {}}.Build());
                },
            .args = {"one.sti", "one.pcx"},
            .check =
                [](const fx::TempDir& d) { ExpectPcx(d, "one.pcx", 5, 3, VariedIndices(5, 3), DefaultPalette()); }},
        ConvertCase{.name = "PcxToStiIsOnePageOfTheSameIndicesAndPalette",
                    .make =
                        [](const fx::TempDir& d) {
                            fx::WriteFile(d / "in.pcx",
                                          EncodePcx(11, 4, VariedIndices(11, 4), Array768(fx::RampPalette())));
                        },
                    .args = {"in.pcx", "out.sti"},
                    .check =
                        [](const fx::TempDir& d) {
                            // Open has to succeed first, because the decoder and the palette
                            // comparison both work on the opened object.
                            TSti sti;
                            ASSERT_EQ(sti.Open(d / "out.sti", 0), rc::kOk);
                            ASSERT_EQ(sti.Pages().Count(), 1);
                            std::vector<std::uint8_t> indices;
                            ASSERT_EQ(TStiDecoder(sti).PageIndices(0, indices), rc::kOk);
                            EXPECT_EQ(indices, VariedIndices(11, 4));
                            EXPECT_EQ(Bytes(sti.Palette.begin(), sti.Palette.end()), fx::RampPalette());
                        }},
        ConvertCase{.name = "PaddedPcxToPcxDropsThePadding",
                    .make =
                        [](const fx::TempDir& d) {
                            // The maxima are inclusive, so xMax 2 and yMax 1 mean 3 x 2 pixels.
                            // Each row holds 4 bytes, and the 0xEE at its end is padding that must
                            // not turn up as a pixel.
                            fx::WriteFile(d / "in.pcx", fx::PcxBytes({.xMax = 2, .yMax = 1, .bytesPerLine = 4},
                                                                     fx::LiteralStream({1, 2, 3, 0xEE, 4, 5, 6, 0xEE}),
                                                                     fx::RampPalette()));
                        },
                    .args = {"in.pcx", "out.pcx"},
                    .check =
                        [](const fx::TempDir& d) {
                            // Six indices remain of the eight bytes stored. ExpectPcx also wants 3
                            // bytes per line, so the padding has to be gone from the header as
                            // well.
                            ExpectPcx(d, "out.pcx", 3, 2, {1, 2, 3, 4, 5, 6}, fx::RampPalette());
                        }},
        ConvertCase{.name = "PcxToPngKeepsIndicesAndPalette",
                    .make =
                        [](const fx::TempDir& d) {
                            fx::WriteFile(d / "in.pcx",
                                          EncodePcx(6, 5, VariedIndices(6, 5), Array768(fx::RampPalette())));
                        },
                    .args = {"in.pcx", "out.png"},
                    .check =
                        [](const fx::TempDir& d) {
                            const TPngImage png = LoadPngFile(d / "out.png");
                            // A true-colour PNG might show the same picture, yet the indices would
                            // be lost; hence the check of the kind before the comparison.
                            ASSERT_TRUE(png.Indexed);
                            EXPECT_EQ(png.Indices, VariedIndices(6, 5));
                            EXPECT_EQ(png.Palette, fx::RampPalette());
                        }},
        ConvertCase{
            .name = "PalettePngToPcxKeepsIndicesAndPalette",
            .make =
                [](const fx::TempDir& d) {
                    SavePngFile(d / "in.png", EncodePalettePng(7, 3, VariedIndices(7, 3), Array768(fx::RampPalette())));
                },
            .args = {"in.png", "out.pcx"},
            .check =
                [](const fx::TempDir& d) { ExpectPcx(d, "out.pcx", 7, 3, VariedIndices(7, 3), fx::RampPalette()); }},
        ConvertCase{.name = "FewColourBmpToPcxKeepsEveryColour",
                    .make =
                        [](const fx::TempDir& d) {
                            TBitmap b;
                            b.SetSize(9, 4);
                            // Three colours in all. Rows 0 and 3 are 0x102030 throughout, as x * y
                            // is a multiple of 3 there; in row 1, x = 1 gives white and x = 2
                            // gives 0x0000C0, a red of 192.
                            for (int y = 0; y < 4; ++y)
                                for (int x = 0; x < 9; ++x)
                                    b.SetPixel(x, y, (x * y) % 3 == 0 ? 0x102030 : x % 2 ? 0xFFFFFF : 0x0000C0);
                            SaveBmpFile(d / "in.bmp", b);
                        },
                    .args = {"in.bmp", "out.pcx"},
                    .check =
                        [](const fx::TempDir& d) {
                            TBitmap b;
                            LoadBmpFile(d / "in.bmp", b);
                            const fx::PcxRead r = fx::ReadGamePcx(fx::ReadFile(d / "out.pcx"));
                            ASSERT_TRUE(r.ok) << r.why;
                            // Colours are compared rather than indices, because the order in which
                            // the converter fills the palette is left open. With three colours no
                            // loss is allowed.
                            EXPECT_EQ(RgbOf(r), RgbOf(b));
                        }},
        ConvertCase{
            .name = "SmoothTrueColourPngToPcxOnABuiltPalette",
            .make = [](const fx::TempDir& d) { SavePngFile(d / "in.png", EncodeRgbPng(SmoothPicture(320, 200))); },
            .args = {"in.png", "out.pcx"},
            .check =
                [](const fx::TempDir& d) {
                    // The picture has far more than 256 colours, so an exact match is impossible.
                    const fx::PcxRead r = fx::ReadGamePcx(fx::ReadFile(d / "out.pcx"));
                    ASSERT_TRUE(r.ok) << r.why;
                    // The limit is an average of 6 steps out of 255 per channel. Single pixels may
                    // be further off, which leaves room for a different way of building the
                    // palette.
                    EXPECT_LE(MeanError(RgbOf(r), RgbOf(SmoothPicture(320, 200))), 6.0);
                }},
        ConvertCase{.name = "SixteenBitStiToPcxWidensAsExtractPngDoes",
                    .make =
                        [](const fx::TempDir& d) {
                            // The words hold 5 bits of red, 6 of green and 5 of blue. 0x8410
                            // splits into 16, 32 and 16, which widen to 128 + 4 = 132, 128 + 2 =
                            // 130 and 132; the first three words are full red, green and blue.
                            fx::WriteFile(d / "tc.sti", fx::TrueColorSti(4, 1, {0xF800, 0x07E0, 0x001F, 0x8410}));
                        },
                    .args = {"tc.sti", "tc.pcx"},
                    .check =
                        [](const fx::TempDir& d) {
                            const fx::PcxRead r = fx::ReadGamePcx(fx::ReadFile(d / "tc.pcx"));
                            ASSERT_TRUE(r.ok) << r.why;
                            // Red 5 bits, green 6, blue 5, each with its top bits repeated below.
                            EXPECT_EQ(RgbOf(r), Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 132, 130, 132}));
                        }},
        ConvertCase{.name = "SixteenBitStiToPng",
                    .make =
                        [](const fx::TempDir& d) {
                            // Full red next to full blue: a converter that swaps the two channels
                            // would fail on both pixels.
                            fx::WriteFile(d / "tc.sti", fx::TrueColorSti(2, 1, {0xF800, 0x001F}));
                        },
                    .args = {"tc.sti", "tc.png"},
                    .check =
                        [](const fx::TempDir& d) {
                            TBitmap b;
                            std::vector<std::uint8_t> alpha;
                            // PngToBitmap also needs somewhere to put the alpha values; they are
                            // not compared here.
                            PngToBitmap(LoadPngFile(d / "tc.png"), b, alpha);
                            EXPECT_EQ(RgbOf(b), Bytes({255, 0, 0, 0, 0, 255}));
                        }},
        ConvertCase{.name = "PcxToTrueColourSti",
                    .make =
                        [](const fx::TempDir& d) {
                            // Takes both ends of the palette, 0 and 255, plus index 1.
                            fx::WriteFile(d / "in.pcx", EncodePcx(3, 1, Bytes{0, 1, 255}, Array768(fx::RampPalette())));
                        },
                    .args = {"in.pcx", "tc.sti", "--true-colour"},
                    .check =
                        [](const fx::TempDir& d) {
                            TSti sti;
                            ASSERT_EQ(sti.Open(d / "tc.sti", 0), rc::kOk);
                            // Only the kind of the image and its width are checked here, not the
                            // colours that the 16-bit words hold.
                            EXPECT_TRUE(sti.IsTrueColor());
                            EXPECT_EQ(sti.PictureWidth(), 3);
                        }},
        ConvertCase{.name = "TwentyFourBitTgaToPcxRowsBottomUp",
                    .make =
                        [](const fx::TempDir& d) {
                            // The list is given top row first and Tga turns it over when writing.
                            // The fourth colour has three different channel values, so any swap of
                            // channels shows.
                            fx::WriteFile(d / "in.tga", Tga(2, 2, 24, {0x0000FF, 0x00FF00, 0xFF0000, 0x123456}));
                        },
                    .args = {"in.tga", "out.pcx"},
                    .check =
                        [](const fx::TempDir& d) {
                            const fx::PcxRead r = fx::ReadGamePcx(fx::ReadFile(d / "out.pcx"));
                            ASSERT_TRUE(r.ok) << r.why;
                            // Top row red and green, bottom row blue and 0x123456, whose bytes
                            // come out red first as 0x56, 0x34, 0x12. A reader that ignored the
                            // row order would begin with blue.
                            EXPECT_EQ(RgbOf(r), Bytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 0x56, 0x34, 0x12}));
                        }},
        ConvertCase{.name = "SixteenBitTgaToBmp",
                    .make =
                        [](const fx::TempDir& d) {
                            // The extension is in upper case, so the kind of an input must be
                            // recognised regardless of case.
                            fx::WriteFile(d / "in.TGA", Tga(2, 1, 16, {0x0000F8, 0xF80000}));
                        },
                    .args = {"in.TGA", "out.bmp"},
                    .check =
                        [](const fx::TempDir& d) {
                            TBitmap b;
                            LoadBmpFile(d / "out.bmp", b);
                            // The channel value 0xF8 is stored as 31, the largest 5-bit value, and
                            // must widen to 255; a plain shift back would give 248.
                            EXPECT_EQ(RgbOf(b), Bytes({255, 0, 0, 0, 0, 255}));
                        }},
        ConvertCase{.name = "PaletteFromAnStiWithNearestColours",
                    .make =
                        [](const fx::TempDir& d) {
                            // Its single pixel does not matter; the file is there for its palette.
                            fx::WriteFile(d / "pal.sti",
                                          fx::Sti{.pages = {fx::SolidPage(1, 1, 1)}, .palette = {}}.Build());
                            // One pixel matches entry 10 exactly. The other is 40, 215, 21 against
                            // entry 40's 40, 215, 20, one step away; entry 42 shares the blue of
                            // 21 but is two steps off in both red and green, so 40 is the nearest.
                            TBitmap b;
                            b.SetSize(2, 1);
                            b.SetPixel(0, 0, fx::DefaultPaletteColour(10));
                            b.SetPixel(1, 0, fx::DefaultPaletteColour(40) + 0x10000);  // blue one off entry 40
                            SaveBmpFile(d / "in.bmp", b);
                        },
                    .args = {"in.bmp", "out.pcx", "--palette", "pal.sti", "-a"},
                    .check =
                        [](const fx::TempDir& d) {
                            // The output must carry the whole palette of pal.sti, not just the two
                            // entries used, and the pixels must point at the entries' original
                            // places.
                            ExpectPcx(d, "out.pcx", 2, 1, {10, 40}, DefaultPalette());
                        }}),
    [](const auto& info) { return info.param.name; });

// ---- refusals: nothing written ----

struct RefusalCase {
    std::string name;
    std::function<void(const fx::TempDir&)> make;
    std::vector<std::string> args;
    // What the command must end with. A case that leaves this out would expect success, so each
    // refusal has to set it.
    rc result = rc::kOk;
    // If left empty, the search on stderr finds it at position 0 and passes, so such a case tests
    // the result and the files alone.
    std::string words = {};  // on stderr
};

std::ostream& operator<<(std::ostream& os, const RefusalCase& c) { return os << c.name; }

class ConvertRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Compares the folder's listing before and after a run that must fail, so an output left behind,
// even a partial one, counts as a failure.
TEST_P(ConvertRefusalTest, WritesNothingAndSaysWhy) {
    const RefusalCase& c = GetParam();
    fx::TempDir dir;
    c.make(dir);
    // Taken after make and before the command, so the inputs belong to the expected listing.
    const auto before = fx::SortedFiles(dir.path());
    const fx::CliOutcome o = fx::RunCli(fx::Words({"convert"}, c.args), dir.path());
    // Non-fatal, so that a wrong result still lets the message and the folder be checked in the
    // same run.
    EXPECT_EQ(o.Result(), c.result) << o.err;
    EXPECT_NE(o.err.find(c.words), std::string::npos) << o.err;
    EXPECT_EQ(fx::SortedFiles(dir.path()), before);
}

// The fixed name matters: several cases look for "bad.pcx" in the message to see that it names the
// file.
void WriteBadPcx(const fx::TempDir& d, const Bytes& b) { fx::WriteFile(d / "bad.pcx", b); }

// For three pages the page tests take both 7 and 3, the latter being the first number past the
// end, where a comparison off by one would let it through.
INSTANTIATE_TEST_SUITE_P(
    Files, ConvertRefusalTest,
    ::testing::Values(
        RefusalCase{.name = "SeveralPagesWithoutPage",
                    .make = WriteThreePageSti,
                    .args = {"pages.sti", "out.pcx"},
                    .result = rc::kPageNeeded,
                    .words = "3 pages"},
        RefusalCase{.name = "NoSuchPage",
                    .make = WriteThreePageSti,
                    .args = {"pages.sti", "out.pcx", "--page", "7"},
                    .result = rc::kNoSuchPage,
                    .words = "'7'; the image has 3 pages, numbered 0 to 2; nothing was written"},
        RefusalCase{.name = "PageNumberOfTheImageCount",
                    .make = WriteThreePageSti,
                    .args = {"pages.sti", "out.pcx", "--page", "3"},
                    .result = rc::kNoSuchPage,
                    .words = "'3'; the image has 3 pages, numbered 0 to 2; nothing was written"},
        RefusalCase{.name = "NoSuchPageOfAOnePageImage",
                    .make =
                        [](const fx::TempDir& d) {
                            // A name instead of a number, in a file of one page: the message must
                            // then use the singular, "1 page, number 0".
                            fx::WriteFile(d / "one.sti",
                                          fx::Sti{.pages = {fx::SolidPage(2, 2, 5)}, .palette = {}}.Build());
                        },
                    .args = {"one.sti", "out.pcx", "--page", "walk"},
                    .result = rc::kNoSuchPage,
                    .words = "'walk'; the image has 1 page, number 0; nothing was written"},
        RefusalCase{.name = "HugeClaimInASmallPcx",
                    .make =
                        [](const fx::TempDir& d) {
                            // The header claims 65535 x 65535 pixels, 4,294,836,225 in all, more
                            // than a signed 32-bit number holds. The data is a single run, 0xFF
                            // for 63 repeats of index 1, so the claim has to be refused from what
                            // the file contains.
                            WriteBadPcx(d, fx::PcxBytes({.xMax = 65534, .yMax = 65534, .bytesPerLine = 65535},
                                                        {0xFF, 1}, fx::RampPalette()));
                        },
                    .args = {"bad.pcx", "out.sti"},
                    .result = rc::kBadPcx,
                    .words = "bad.pcx"},
        RefusalCase{.name = "PcxXMaxBelowXMin",
                    .make =
                        [](const fx::TempDir& d) {
                            // The width would be 2 - 9 + 1 = -6, which has to be caught before
                            // anything is sized by it.
                            WriteBadPcx(
                                d, fx::PcxBytes({.xMin = 9, .xMax = 2, .bytesPerLine = 8}, {1}, fx::RampPalette()));
                        },
                    .args = {"bad.pcx", "out.png"},
                    .result = rc::kBadPcx,
                    .words = "x-max lies below x-min"},
        RefusalCase{.name = "PcxCutShort",
                    .make =
                        [](const fx::TempDir& d) {
                            // Neighbouring indices differ, so runs save nothing and the pixels
                            // take at least 2500 bytes. Half the file therefore loses the palette
                            // at the end as well as part of the rows.
                            Bytes b = EncodePcx(50, 50, VariedIndices(50, 50), Array768(fx::RampPalette()));
                            b.resize(b.size() / 2);
                            WriteBadPcx(d, b);
                        },
                    .args = {"bad.pcx", "out.bmp"},
                    .result = rc::kBadPcx,
                    .words = "bad.pcx"},
        RefusalCase{
            .name = "NoPcxAtAll",
            .make = [](const fx::TempDir& d) { fx::WriteText(d / "bad.pcx", "just some text, no picture here\n"); },
            .args = {"bad.pcx", "out.sti"},
            .result = rc::kNotPcx,
            .words = "bad.pcx"},
        RefusalCase{.name = "TwoBitPcx",
                    .make =
                        [](const fx::TempDir& d) {
                            // Four pixels of 2 bits each and no palette at the end: a readable
                            // layout of a depth that is not converted, hence a result of its own
                            // instead of kBadPcx.
                            WriteBadPcx(d, fx::PcxBytes({.bits = 2, .xMax = 3, .bytesPerLine = 2}, {0, 0}));
                        },
                    .args = {"bad.pcx", "out.sti"},
                    .result = rc::kPcxDepth,
                    .words = "CGA"},
        RefusalCase{.name = "TgaOfAnotherType",
                    .make =
                        [](const fx::TempDir& d) {
                            Bytes b = Tga(1, 1, 24, {0});
                            // Just the type byte differs from a good file; type 10 is the
                            // run-length form of true colour, which the reader must refuse by
                            // number.
                            b[2] = 10;
                            fx::WriteFile(d / "in.tga", b);
                        },
                    .args = {"in.tga", "out.pcx"},
                    .result = rc::kBadTga,
                    .words = "image type 10"},
        RefusalCase{.name = "ColoursThePaletteLacks",
                    .make =
                        [](const fx::TempDir& d) {
                            fx::WriteFile(d / "pal.sti",
                                          fx::Sti{.pages = {fx::SolidPage(1, 1, 1)}, .palette = {}}.Build());
                            // The first pixel is entry 10 exactly. The others are one step of red
                            // off entries 40 and 41: 41, 215, 20 and 42, 214, 20, neither of which
                            // is an entry. Without -a this must fail and count 2 pixels.
                            TBitmap b;
                            b.SetSize(3, 1);
                            b.SetPixel(0, 0, fx::DefaultPaletteColour(10));
                            b.SetPixel(1, 0, fx::DefaultPaletteColour(40) + 1);
                            b.SetPixel(2, 0, fx::DefaultPaletteColour(41) + 1);
                            SaveBmpFile(d / "in.bmp", b);
                        },
                    .args = {"in.bmp", "out.pcx", "--palette", "pal.sti"},
                    .result = rc::kColoursMissing,
                    .words = "2 pixels"},
        RefusalCase{.name = "PageOfNoPixelsToEveryKind",
                    .make =
                        [](const fx::TempDir& d) {
                            // The page exists but is 0 x 0, so it is found and then refused for
                            // having nothing to show, with a result different from kNoSuchPage.
                            fx::WriteFile(d / "zero.sti", fx::Sti{.pages = {fx::SolidPage(0, 0, 1)}}.Build());
                        },
                    .args = {"zero.sti", "out.bmp"},
                    .result = rc::kEmptyPage,
                    .words = "no pixels, so it becomes no picture"},
        RefusalCase{.name = "UnknownKind",
                    .make = [](const fx::TempDir&) {},
                    .args = {"in.gif", "out.pcx"},
                    .result = rc::kCannotConvert},
        RefusalCase{.name = "PageForAPicture",
                    .make = [](const fx::TempDir& d) { fx::WriteFile(d / "in.pcx", EncodePcx(1, 1, Bytes{0}, {})); },
                    .args = {"in.pcx", "out.sti", "--page", "0"},
                    .result = ResultFromStatus(64),
                    .words = "--page"},
        RefusalCase{.name = "TrueColourForAPcx",
                    .make = [](const fx::TempDir& d) { fx::WriteFile(d / "in.pcx", EncodePcx(1, 1, Bytes{0}, {})); },
                    .args = {"in.pcx", "out.pcx", "--true-colour"},
                    .result = ResultFromStatus(64),
                    .words = "--true-colour"}),
    [](const auto& info) { return info.param.name; });

// ---- info ----

TEST(PcxInfoTest, GivesTheHeaderAndTheGamesView) {
    fx::TempDir dir;
    // Eight bytes make two rows of 4 for a picture 3 wide, which is what the warning below is
    // about.
    fx::WriteFile(dir / "padded.pcx", fx::PcxBytes({.xMax = 2, .yMax = 1, .bytesPerLine = 4},
                                                   fx::LiteralStream(Bytes(8, 3)), fx::RampPalette()));
    const fx::CliOutcome o = fx::RunCli({"info", dir / "padded.pcx"});
    ASSERT_EQ(o.Result(), rc::kOk) << o.err;
    // The spaces after each label are part of the expected text, so a change in the alignment of
    // the output has to be made here too.
    for (const char* words : {"Size:           3 x 2", "Bits per pixel: 8", "Planes:         1", "Bytes per line: 4",
                              "Palette:        256 colours", "warning: 4 bytes per line for a picture 3 pixels wide"})
        EXPECT_NE(o.out.find(words), std::string::npos) << words << " in\n" << o.out;

    // The counterpart without padding, for which info must report no obstacle.
    fx::WriteFile(dir / "good.pcx", EncodePcx(3, 2, Bytes(6, 1), Array768(fx::RampPalette())));
    EXPECT_NE(fx::RunCli({"info", dir / "good.pcx"}).out.find("The game:       reads it as it is"), std::string::npos);

    // A file that is no PCX must fail by its content, since its extension is right.
    fx::WriteText(dir / "text.pcx", "no picture");
    const fx::CliOutcome bad = fx::RunCli({"info", dir / "text.pcx"});
    EXPECT_EQ(bad.Result(), rc::kNotPcx);
    EXPECT_NE(bad.err.find("text.pcx"), std::string::npos);
}

// ---- TGA pictures for add and create ----

TEST(TgaPictureTest, AddAndCreateTakeThem) {
    fx::TempDir dir;
    // The top row is 0x000001 and red, the bottom row green and red.
    fx::WriteFile(dir / "a.tga", Tga(2, 2, 24, {0x000001, 0x0000FF, 0x00FF00, 0x0000FF}));
    // Create has to come first, since add works on the file that it wrote; the same picture then
    // makes up pages 0 and 1.
    ASSERT_EQ(fx::RunCli({"create", dir / "new.sti", dir / "a.tga"}).Result(), rc::kOk);
    ASSERT_EQ(fx::RunCli({"add", dir / "new.sti", dir / "a.tga"}).Result(), rc::kOk);
    TSti sti;
    ASSERT_EQ(sti.Open(dir / "new.sti", 0), rc::kOk);
    ASSERT_EQ(sti.Pages().Count(), 2);
    TBitmap page;
    // Page 1 is the one that add appended.
    ASSERT_EQ(TStiDecoder(sti).RenderPage(1, page, 0, 0), rc::kOk);
    // Red stands at the right of both rows, so this pixel alone would not reveal a picture turned
    // upside down; the green one below does.
    EXPECT_EQ(page.Pixel(1, 0), 0x0000FFu);
    EXPECT_EQ(page.Pixel(0, 1), 0x00FF00u);  // the file's first row is the bottom one
}

// ---- other readers of what convert writes ----

// Each page of the bundled samples (and the 16-bit picture) as a PCX, read
// by Pillow and ImageMagick to the indices, palette and colours that the
// page holds, and by the codec and the layout reader alike.
TEST(PcxOtherReadersTest, PillowAndImageMagickReadEverySamplePageAlike) {
    fx::TempDir dir;
    const std::string samples = std::string(VELMORA_SOURCE_DIR) + "/samples/";
    // The order matters later: pages of tiles.sti come first, so that position k is page k,
    // followed by exactly two other files.
    std::vector<std::string> pcx;
    {
        TSti tiles;
        ASSERT_EQ(tiles.Open(samples + "tiles.sti", 0), rc::kOk);
        for (int i = 0; i < tiles.Pages().Count(); ++i) {
            const std::string out = dir / ("tiles" + std::to_string(i) + ".pcx");
            ASSERT_EQ(fx::RunCli({"convert", samples + "tiles.sti", out, "--page", std::to_string(i)}).Result(),
                      rc::kOk);
            pcx.push_back(out);
        }
    }
    ASSERT_EQ(fx::RunCli({"convert", samples + "picture16.sti", dir / "picture16.pcx"}).Result(), rc::kOk);
    pcx.push_back(dir / "picture16.pcx");
    // Both sides are odd, so the other readers also meet an odd number of bytes per line on a
    // palette built by the converter.
    SavePngFile(dir / "smooth.png", EncodeRgbPng(SmoothPicture(97, 61)));
    ASSERT_EQ(fx::RunCli({"convert", dir / "smooth.png", dir / "smooth.pcx"}).Result(), rc::kOk);
    pcx.push_back(dir / "smooth.pcx");

    std::string command = fx::ShellQuote(std::string(VELMORA_SOURCE_DIR) + "/tests/support/pcx_readers.py");
    // Paths are quoted one by one, as the command goes through a shell.
    for (const std::string& p : pcx) command += " " + fx::ShellQuote(p);
    // Besides its exit status, the script's results are the files read further down: for each PCX
    // one ending in .pil and one ending in .im.
    const int status = std::system(command.c_str());
    // system returns a wait status, so WIFEXITED must hold before WEXITSTATUS means anything.
    // Status 77 skips the comparisons below, but the conversions above have been asserted by then.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "Pillow or ImageMagick is not installed";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;

    // Opened again because the first object was local to the block above.
    TSti tiles;
    ASSERT_EQ(tiles.Open(samples + "tiles.sti", 0), rc::kOk);
    for (std::size_t k = 0; k < pcx.size(); ++k) {
        SCOPED_TRACE(pcx[k]);
        const fx::PcxRead layout = fx::ReadGamePcx(fx::ReadFile(pcx[k]));
        ASSERT_TRUE(layout.ok) << layout.why;
        const TPcxImage codec = LoadPcxFile(pcx[k]);
        EXPECT_EQ(codec.Indices, layout.indices);
        EXPECT_EQ(Bytes(codec.Palette.begin(), codec.Palette.end()), layout.palette);
        // Leaves out the last two entries, picture16 and smooth, which have no page in tiles.sti.
        // Another file appended to pcx would need this 2 raised.
        if (k + 2 < pcx.size()) {  // a page of tiles.sti: its own indices and palette
            std::vector<std::uint8_t> indices;
            ASSERT_EQ(TStiDecoder(tiles).PageIndices(static_cast<int>(k), indices), rc::kOk);
            EXPECT_EQ(layout.indices, indices);
            EXPECT_EQ(layout.palette, Bytes(tiles.Palette.begin(), tiles.Palette.end()));
        }
        const Bytes pil = fx::ReadFile(pcx[k] + ".pil");
        // Two bytes each for width and height, one index per pixel, then the palette: 4 + 5917 +
        // 768 = 6689 bytes for the 97 x 61 picture. Fatal, because the iterators below rely on
        // that length.
        ASSERT_EQ(pil.size(), 4 + layout.indices.size() + 768);
        // Both sizes are stored low byte first.
        EXPECT_EQ(pil[0] | pil[1] << 8, layout.width);
        EXPECT_EQ(pil[2] | pil[3] << 8, layout.height);
        EXPECT_EQ(Bytes(pil.begin() + 4, pil.end() - 768), layout.indices);
        EXPECT_EQ(Bytes(pil.end() - 768, pil.end()), layout.palette);
        // The .im file holds plain colours, three bytes per pixel, so it is compared with the
        // indices after they have gone through the palette.
        EXPECT_EQ(fx::ReadFile(pcx[k] + ".im"), RgbOf(layout));
    }
}

}  // namespace
