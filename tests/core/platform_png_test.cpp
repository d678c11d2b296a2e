// PNG reading and writing. Files for the reader are built chunk by chunk
// with zlib, and the writer's files are taken apart the same way, so neither
// side is only checked against itself.
#include <gtest/gtest.h>

#include <functional>

#include "platform/Png.h"
#include "platform/PlatformError.h"
#include "support/Fixtures.h"
#include "support/PngFile.h"

namespace {

using fx::Bytes;
using fx::PngChunk;

// Colour values as the bitmap reports them: red + green*256 + blue*65536.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }

// A palette with two pairs of equal colours (entries 1 and 2, 0 and 255).
std::array<std::uint8_t, 768> DuplicatePalette() {
    // Three bytes an entry, red, green, blue, so entry i starts at 3 * i and the 256 entries fill
    // 768 bytes.
    std::array<std::uint8_t, 768> p{};
    for (int i = 0; i < 256; ++i) {
        // Entry i is (i, 255 - i, i * 7 kept to one byte): entry 40 is (40, 215, 24), since 280
        // wraps to 24. Red alone tells the entries apart until the copies below.
        p[3 * i] = static_cast<std::uint8_t>(i);
        p[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
        p[3 * i + 2] = static_cast<std::uint8_t>(i * 7);
    }
    // Entry 2 (bytes 6 to 8) becomes (1, 254, 7) like entry 1, and entry 255 (bytes 765 to 767)
    // becomes (0, 255, 0) like entry 0. Code that found an index again by its colour would mix
    // these up, and the tests below would show it.
    for (int c = 0; c < 3; ++c) {
        p[6 + c] = p[3 + c];
        p[765 + c] = p[c];
    }
    return p;
}

// Every index once, in a 16 x 16 picture.
Bytes AllIndices() {
    Bytes v(256);
    // Counted downwards, so the first pixel is 255 and the last 0: a pixel's index differs from
    // its position, and both pairs of equal colours occur.
    for (int i = 0; i < 256; ++i) v[i] = static_cast<std::uint8_t>(255 - i);
    return v;
}

// Runs f and gives back the text of the EPlatformError it raises, derived types included. An
// exception of another type passes through and fails the calling test.
std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const EPlatformError& e) {
        return e.what();
    }
    // Matches none of the messages the tests look for, so a call that wrongly succeeds fails the
    // comparison too.
    return "(nothing raised)";
}

// The first chunk of that type, or nullptr. The pointer goes into the caller's vector, so it must
// not be kept longer than that vector lives.
const PngChunk* Find(const std::vector<PngChunk>& chunks, const std::string& type) {
    for (const PngChunk& c : chunks)
        if (c.type == type) return &c;
    return nullptr;
}

TEST(PngWriteTest, PaletteFileHoldsEveryEntryEntryZeroSeeThroughAndGrab) {
    const auto palette = DuplicatePalette();
    const Bytes indices = AllIndices();
    // One negative value and one too large for 16 bits, so that sign and full width both show in
    // the grAb bytes checked below.
    const TPngOffset offset{-5, 70000};
    const Bytes file = EncodePalettePng(16, 16, indices, palette, &offset);

    const std::vector<PngChunk> chunks = fx::ParsePngChunks(file);
    ASSERT_FALSE(chunks.empty()) << "not a well-formed chunk stream";
    std::vector<std::string> order;
    // Neighbours of one type count once, so picture data split over several IDAT chunks still
    // gives one "IDAT", while a type that comes back later would show as a second entry.
    for (const PngChunk& c : chunks)
        if (order.empty() || order.back() != c.type) order.push_back(c.type);
    EXPECT_EQ(order, (std::vector<std::string>{"IHDR", "PLTE", "tRNS", "grAb", "IDAT", "IEND"}));
    // Bit depth 8, colour type 3: one palette index per byte.
    EXPECT_EQ(Find(chunks, "IHDR")->data, fx::Ihdr(16, 16, 8, 3));
    EXPECT_EQ(Find(chunks, "PLTE")->data, Bytes(palette.begin(), palette.end()));
    // One byte is enough: PNG takes entries past the end of tRNS as opaque, so only entry 0 is
    // see-through.
    EXPECT_EQ(Find(chunks, "tRNS")->data, Bytes{0});
    // Two signed 32-bit numbers, high byte first: -5 is FF FF FF FB, and 70000 is 0x11170, so 00
    // 01 11 70.
    EXPECT_EQ(Find(chunks, "grAb")->data, (Bytes{0xFF, 0xFF, 0xFF, 0xFB, 0x00, 0x01, 0x11, 0x70}));

    Bytes packed;
    // The IDAT chunks together hold one zlib stream that may be split at any byte, so they are
    // joined before unpacking.
    for (const PngChunk& c : chunks)
        if (c.type == "IDAT") packed.insert(packed.end(), c.data.begin(), c.data.end());
    // Each row is a filter byte and 16 indices, 17 bytes in all, so 272 for the picture.
    const Bytes raw = fx::Inflate(packed, 16 * 17);
    // Fatal on a mismatch, since the loop below reads raw by position.
    ASSERT_EQ(raw.size(), 16u * 17);
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(raw[y * 17], 0) << "row " << y << " is filtered";
        // Row y lies at y * 17 + 1 in raw and at y * 16 in the indices: for row 1, bytes 18 to 33
        // against indices 16 to 31.
        EXPECT_EQ(Bytes(raw.begin() + y * 17 + 1, raw.begin() + y * 17 + 17),
                  Bytes(indices.begin() + y * 16, indices.begin() + y * 16 + 16))
            << "row " << y;
    }
}

TEST(PngWriteTest, NoGrabWithoutOffset) {
    // The offset argument is left out here; only a given one leads to a grAb chunk.
    const Bytes file = EncodePalettePng(1, 1, Bytes{3}, DuplicatePalette());
    EXPECT_EQ(Find(fx::ParsePngChunks(file), "grAb"), nullptr);
}

TEST(PngWriteTest, PaletteRoundTripKeepsIndicesOfEqualColours) {
    const auto palette = DuplicatePalette();
    const Bytes indices = AllIndices();
    // The lowest and highest 32-bit values. The lowest is written as a difference because
    // 2147483648 does not fit an int, and braces refuse a narrowing conversion.
    const TPngOffset offset{-2147483647 - 1, 2147483647};
    const TPngImage png = DecodePng(EncodePalettePng(16, 16, indices, palette, &offset), "p.png");
    ASSERT_TRUE(png.Indexed);
    EXPECT_EQ(png.Width, 16);
    EXPECT_EQ(png.Height, 16);
    EXPECT_EQ(png.Indices, indices);
    EXPECT_EQ(png.Palette, Bytes(palette.begin(), palette.end()));
    EXPECT_EQ(png.PaletteAlpha, Bytes{0});
    // PaletteAlpha holds just the one byte from the file; EntryAlpha answers 255 for an entry past
    // its end, as for entry 1 here.
    EXPECT_EQ(png.EntryAlpha(0), 0);
    EXPECT_EQ(png.EntryAlpha(1), 255);
    ASSERT_TRUE(png.HasOffset);
    EXPECT_EQ(png.Offset, offset);
}

// Pictures above a page's size are deflated by another compressor, large
// ones in stripes on several threads joined into one stream: zlib's inflate
// and libpng's reader both take the stream back whole, for stripes that end
// anywhere in a byte (random indices) and for pictures of few colours, long
// rows or many short ones.
TEST(PngWriteTest, LargePicturesDeflatedInStripesReadBack) {
    struct TCase {
        const char* name;
        int width, height;
        // Gives the index of one pixel; called row by row from the left, which matters for the
        // random cases, as they advance a shared state.
        std::function<std::uint8_t(int x, int y)> index;
    };
    // A fixed start makes the pictures the same on every run, so a failure can be repeated.
    std::uint32_t seed = 7;
    // The seed is captured by reference, so both cases using this function, and each encoder's
    // turn at them, continue one sequence. Every turn therefore gets another picture and is
    // compared with its own indices.
    const auto random = [&seed](int, int) {
        // Unsigned arithmetic wraps at 32 bits by definition; the top byte is used because the low
        // bits of such a sequence repeat after short periods.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(seed >> 24);
    };
    // The formulas keep or wrap to byte range: the font sheet gives only 0, 85, 170 and 255 (x =
    // 3, y = 1: 21 / 5 + 1 = 5, 5 % 4 = 1, so 85); the short rows reach 2 + 250 = 252; the long
    // row ends at 1048575 / 1000 = 1048, which wraps to 24.
    const TCase cases[] = {
        {"FourIndicesLikeAFontSheet", 643, 1614,
         [](int x, int y) { return std::uint8_t((x * 7 / 5 + y * y) % 4 * 85); }},
        {"RandomIndices", 1000, 700, random},
        {"AboveASmallPictureOneStripe", 130, 128, random},
        {"OneColour", 2000, 2000, [](int, int) { return std::uint8_t(9); }},
        {"ManyShortRows", 3, 300000, [](int x, int y) { return std::uint8_t(x + y % 251); }},
        {"OneLongRow", 1 << 20, 1, [](int x, int) { return std::uint8_t(x / 1000); }},
    };
    const auto palette = DuplicatePalette();
    // A page's encoder, a sheet's, and a sheet's as small as it is made:
    // each deflates otherwise, all give the same file but for its IDAT.
    struct TEncoder {
        const char* name;
        // Width, height, indices. One signature lets the loop below treat the three encoders
        // alike.
        std::function<Bytes(int, int, const Bytes&)> encode;
    };
    // The lambdas hold the palette by reference, so it has to be declared before them and outlive
    // them.
    const TEncoder encoders[] = {
        {"page", [&](int w, int h, const Bytes& i) { return EncodePalettePng(w, h, i, palette); }},
        {"sheet", [&](int w, int h, const Bytes& i) { return EncodeSheetPng(w, h, i, palette); }},
        {"smallest sheet", [&](int w, int h, const Bytes& i) { return EncodeSheetPng(w, h, i, palette, true); }},
    };
    for (const TCase& c : cases)
        for (const TEncoder& encoder : encoders) {
            SCOPED_TRACE(encoder.name);
            // Widened before multiplying, so the product is not limited to an int.
            Bytes indices(std::size_t(c.width) * c.height);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) indices[std::size_t(y) * c.width + x] = c.index(x, y);
            const Bytes file = encoder.encode(c.width, c.height, indices);
            Bytes packed;
            for (const PngChunk& chunk : fx::ParsePngChunks(file))
                if (chunk.type == "IDAT") packed.insert(packed.end(), chunk.data.begin(), chunk.data.end());
            // One filter byte, then one byte per pixel; ManyShortRows so unpacks to 300000 rows of
            // 4 bytes.
            const std::size_t rowBytes = std::size_t(c.width) + 1;
            const Bytes raw = fx::Inflate(packed, rowBytes * c.height);
            ASSERT_EQ(raw.size(), rowBytes * c.height) << c.name;
            // One flag for the whole picture: the loop stops at the first row that differs,
            // instead of reporting each of up to millions of pixels.
            bool same = true;
            for (int y = 0; y < c.height && same; ++y)
                same = raw[y * rowBytes] == 0 && std::equal(raw.begin() + std::ptrdiff_t(y * rowBytes + 1),
                                                            raw.begin() + std::ptrdiff_t((y + 1) * rowBytes),
                                                            indices.begin() + std::ptrdiff_t(std::size_t(y) * c.width));
            EXPECT_TRUE(same) << c.name << ": zlib's inflate";
            const TPngImage png = DecodePng(file, "large.png");
            EXPECT_TRUE(png.Indices == indices) << c.name << ": libpng";
            // With both ends given, std::equal compares the lengths as well: the decoded palette
            // must have exactly 768 bytes.
            EXPECT_TRUE(png.Indexed &&
                        std::equal(palette.begin(), palette.end(), png.Palette.begin(), png.Palette.end()))
                << c.name;
            EXPECT_EQ(png.PaletteAlpha, Bytes{0}) << c.name << ": entry 0 see-through, the others opaque";
            // The checksum of a decoded picture and that of bare indices must agree, so that one
            // can be compared with the other without encoding anything.
            EXPECT_EQ(PngPixelsCrc(png), PalettePixelsCrc(indices)) << c.name;
        }
}

TEST(PngWriteTest, RgbRoundTripAndRowOrder) {
    TBitmap b;
    b.SetSize(3, 2);
    // Two opposite corners with six different component values: swapped colours, rows in reverse
    // order or mirrored columns would all move or change one of them.
    b.SetPixel(0, 0, Rgb(0xA1, 0xA2, 0xA3));
    b.SetPixel(2, 1, Rgb(0xB1, 0xB2, 0xB3));
    const TPngOffset offset{3, -4};
    const Bytes file = EncodeRgbPng(b, &offset);
    const std::vector<PngChunk> chunks = fx::ParsePngChunks(file);
    ASSERT_FALSE(chunks.empty());
    // Colour type 2: red, green and blue without alpha, hence neither a palette nor a tRNS chunk.
    EXPECT_EQ(Find(chunks, "IHDR")->data, fx::Ihdr(3, 2, 8, 2));
    EXPECT_EQ(Find(chunks, "PLTE"), nullptr);
    EXPECT_EQ(Find(chunks, "tRNS"), nullptr);

    const TPngImage png = DecodePng(file, "rgb.png");
    ASSERT_FALSE(png.Indexed);
    // The reader gives 24-bit bitmaps, so b is brought to that format before the two are compared.
    b.SetPixelFormat(TPixelFormat::pf24bit);
    EXPECT_TRUE(png.Bitmap == b);
    // The file has no alpha; the reader still fills in one opaque byte for each of the 3 * 2
    // pixels.
    EXPECT_EQ(png.Alpha, Bytes(6, 255));
    EXPECT_TRUE(png.HasOffset);
    EXPECT_EQ(png.Offset, offset);
}

TEST(PngWriteTest, RgbaRoundTripKeepsAlphaNotPremultiplied) {
    // Pixels: opaque, half see-through with full colour, fully see-through
    // with a colour (kept as written), and one more row.
    const Bytes rgba = {0xA1, 0xA2, 0xA3, 255, 0xFF, 0x10, 0x20, 128, 0x30, 0x40, 0x50, 0,
                        0x01, 0x02, 0x03, 7,   0x04, 0x05, 0x06, 255, 0x07, 0x08, 0x09, 64};
    const Bytes file = EncodeRgbaPng(3, 2, rgba);
    const std::vector<PngChunk> chunks = fx::ParsePngChunks(file);
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(Find(chunks, "IHDR")->data, fx::Ihdr(3, 2, 8, 6));
    EXPECT_EQ(Find(chunks, "PLTE"), nullptr);

    const TPngImage png = DecodePng(file, "rgba.png");
    ASSERT_FALSE(png.Indexed);
    EXPECT_EQ(png.Alpha, (Bytes{255, 128, 0, 7, 255, 64}));
    // Alpha is 128 here, yet red stays 0xFF; premultiplied it would have come back as about 128.
    EXPECT_EQ(png.Bitmap.Pixel(1, 0), Rgb(0xFF, 0x10, 0x20));
    // Alpha 0 does not wipe the colour; premultiplied it would be black.
    EXPECT_EQ(png.Bitmap.Pixel(2, 0), Rgb(0x30, 0x40, 0x50));
    EXPECT_EQ(png.Bitmap.Pixel(0, 1), Rgb(0x01, 0x02, 0x03));

    // 3 * 2 pixels of 4 bytes need 24.
    EXPECT_THROW(EncodeRgbaPng(3, 2, Bytes(23)), EPlatformError);  // one byte short
    // An empty buffer is the right length for 0 * 2 pixels, so it is the zero side that is
    // refused.
    EXPECT_THROW(EncodeRgbaPng(0, 2, Bytes{}), EPlatformError);
}

TEST(PngWriteTest, RefusesPicturesAPngCannotHold) {
    const auto palette = DuplicatePalette();
    // No indices is the right number for 0 * 5 pixels; the zero width is the reason.
    EXPECT_THROW(EncodePalettePng(0, 5, Bytes{}, palette), EPlatformError);
    EXPECT_THROW(EncodePalettePng(2, 2, Bytes{1, 2, 3}, palette), EPlatformError);  // too few indices
    // A bitmap that was never given a size.
    EXPECT_THROW(EncodeRgbPng(TBitmap()), EPlatformError);
}

TEST(PngWriteTest, SaveAndLoadFile) {
    fx::TempDir dir;
    const std::string path = dir / "a.png";
    SavePngFile(path, EncodePalettePng(2, 1, Bytes{0, 9}, DuplicatePalette()));
    const TPngImage png = LoadPngFile(path);
    EXPECT_EQ(png.Indices, (Bytes{0, 9}));
    EXPECT_EQ(MessageOf([&] { SavePngFile(dir / "no/such/folder.png", Bytes{1}); }),
              "Cannot create file " + (dir / "no/such/folder.png"));
    EXPECT_EQ(MessageOf([&] { LoadPngFile(dir / "missing.png"); }), "Cannot open file " + (dir / "missing.png"));
    // Linux lets a directory be opened for reading, and only reading from it fails; the loader has
    // to report it like a file that cannot be opened.
    EXPECT_EQ(MessageOf([&] { LoadPngFile(dir.path()); }), "Cannot open file " + dir.path());
    // Trouble with the file itself is EFileError; contents that are no readable PNG raise
    // EInvalidImage, as the table of damaged files checks.
    EXPECT_THROW(LoadPngFile(dir / "missing.png"), EFileError);
    EXPECT_THROW(SavePngFile(dir / "no/such/folder.png", Bytes{1}), EFileError);
}

// --- reading the colour types, from files built by hand

struct ReadCase {
    // Shown by SCOPED_TRACE, and also passed to DecodePng as the file's name.
    const char* name;
    Bytes file;
    // Chooses which of the fields below are compared: indices and palette, or colours and alpha. A
    // case names only the fields it needs, the rest keep these defaults.
    bool indexed = false;
    Bytes indices = {};                       // indexed: every pixel
    int paletteCount = 0;                     // indexed
    // As stored in tRNS, not filled up to the palette's length; empty without that chunk.
    Bytes paletteAlpha = {};                  // indexed
    std::vector<std::uint32_t> colours = {};  // otherwise: every pixel, row by row
    // One byte per pixel, 255 where the file has no transparency.
    Bytes alpha = {};
    bool hasOffset = false;
    TPngOffset offset = {};
};

Bytes TwoEntryPalette() { return {10, 20, 30, 40, 50, 60}; }

// The last argument of SimplePng is the unpacked data, each row led by its filter byte 0. Pixels
// below 8 bits are packed from the high bit, and rows end on a whole byte: ten 1-bit pixels take
// two bytes, 10110000 and 01000000, of which the last six bits are padding. In the 4-bit case F1
// 20 gives 15, 1, 2 and one unused half.
std::vector<ReadCase> ReadCases() {
    // Grey and 16-bit samples are scaled to 0..255: 2-bit grey 0, 1, 2, 3 becomes 0, 85, 170, 255,
    // and 16-bit 0x8080 becomes 128, 0x7FFF 127. A tRNS colour is stored as three 16-bit samples
    // even in an 8-bit file, so 0 1 0 2 0 3 makes the pixel (1, 2, 3) see-through and leaves (4,
    // 5, 6) opaque.
    return {
        {.name = "Palette1BitUnpacksToIndices",
         .file = fx::SimplePng(fx::Ihdr(10, 1, 1, 3), {{"PLTE", TwoEntryPalette()}}, {0, 0b10110000, 0b01000000}),
         .indexed = true,
         .indices = {1, 0, 1, 1, 0, 0, 0, 0, 0, 1},
         .paletteCount = 2},
        {.name = "Palette4BitWithTrnsOfTwoEntries",
         .file = fx::SimplePng(fx::Ihdr(3, 1, 4, 3), {{"PLTE", Bytes(3 * 16, 7)}, {"tRNS", {0, 128}}}, {0, 0xF1, 0x20}),
         .indexed = true,
         .indices = {15, 1, 2},
         .paletteCount = 16,
         .paletteAlpha = {0, 128}},
        {.name = "Palette8BitGrabBeforeData",
         .file =
             fx::SimplePng(fx::Ihdr(2, 1, 8, 3), {{"PLTE", TwoEntryPalette()}, {"grAb", fx::Grab(-3, 12)}}, {0, 1, 0}),
         .indexed = true,
         .indices = {1, 0},
         .paletteCount = 2,
         .hasOffset = true,
         .offset = {-3, 12}},
        {.name = "GreyEightBit",
         .file = fx::SimplePng(fx::Ihdr(2, 1, 8, 0), {}, {0, 0, 200}),
         .colours = {Rgb(0, 0, 0), Rgb(200, 200, 200)},
         .alpha = {255, 255}},
        {.name = "GreySixteenBitScaledDown",
         .file = fx::SimplePng(fx::Ihdr(1, 1, 16, 0), {}, {0, 0xFF, 0xFF}),
         .colours = {Rgb(255, 255, 255)},
         .alpha = {255}},
        {.name = "GreyTwoBit",
         .file = fx::SimplePng(fx::Ihdr(4, 1, 2, 0), {}, {0, 0b00011011}),
         .colours = {Rgb(0, 0, 0), Rgb(85, 85, 85), Rgb(170, 170, 170), Rgb(255, 255, 255)},
         .alpha = {255, 255, 255, 255}},
        {.name = "GreyWithAlpha",
         .file = fx::SimplePng(fx::Ihdr(1, 1, 8, 4), {}, {0, 90, 30}),
         .colours = {Rgb(90, 90, 90)},
         .alpha = {30}},
        {.name = "RgbWithTrnsColourBecomesAlpha",
         .file = fx::SimplePng(fx::Ihdr(2, 1, 8, 2), {{"tRNS", {0, 1, 0, 2, 0, 3}}}, {0, 1, 2, 3, 4, 5, 6}),
         .colours = {Rgb(1, 2, 3), Rgb(4, 5, 6)},
         .alpha = {0, 255}},
        {.name = "RgbaSixteenBit",
         .file = fx::SimplePng(fx::Ihdr(1, 1, 16, 6), {}, {0, 0xFF, 0xFF, 0x80, 0x80, 0, 0, 0x7F, 0xFF}),
         .colours = {Rgb(255, 128, 0)},
         .alpha = {127}},
        {.name = "RgbaWithGrabAfterData",
         .file = fx::PngFromChunks({{"IHDR", fx::Ihdr(1, 1, 8, 6)},
                                    {"IDAT", fx::Deflate({0, 9, 8, 7, 6})},
                                    {"grAb", fx::Grab(100, -100)},
                                    {"IEND", {}}}),
         .colours = {Rgb(9, 8, 7)},
         .alpha = {6},
         .hasOffset = true,
         .offset = {100, -100}},
        // Adam7 with one pixel: only the first pass holds data.
        {.name = "InterlacedRgb",
         .file = fx::SimplePng(fx::Ihdr(1, 1, 8, 2, 1), {}, {0, 11, 22, 33}),
         .colours = {Rgb(11, 22, 33)},
         .alpha = {255}},
        {.name = "UnknownAncillaryChunksAreSkipped",
         .file = fx::SimplePng(fx::Ihdr(1, 1, 8, 0), {{"tEXt", {'a', 0, 'b'}}, {"prVt", {1, 2, 3}}}, {0, 5}),
         .colours = {Rgb(5, 5, 5)},
         .alpha = {255}},
    };
}

TEST(PngReadTest, ColourTypes) {
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.name);
        TPngImage png;
        // Fatal, as there is no picture to compare after a refusal; it ends the test, so the cases
        // after it do not run.
        ASSERT_NO_THROW(png = DecodePng(c.file, c.name));
        EXPECT_EQ(png.Indexed, c.indexed);
        EXPECT_EQ(png.HasOffset, c.hasOffset);
        EXPECT_EQ(png.Offset, c.offset);
        TBitmap bitmap;
        Bytes alpha;
        // Called for both kinds: an indexed picture becomes an 8-bit bitmap with its alpha looked
        // up per pixel, any other passes its bitmap and alpha on unchanged.
        PngToBitmap(png, bitmap, alpha);
        if (c.indexed) {
            EXPECT_EQ(png.Indices, c.indices);
            EXPECT_EQ(png.PaletteCount(), c.paletteCount);
            EXPECT_EQ(png.PaletteAlpha, c.paletteAlpha);
            // Holds because each indexed case is a single row; a taller one would need this check
            // and the loop below changed.
            EXPECT_EQ(png.Width, static_cast<int>(c.indices.size()));
            EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
            for (int x = 0; x < png.Width; ++x) {
                const int v = c.indices[x];
                // The pixel's three palette bytes: index 15 of the 16-entry case starts at byte 45
                // of 48.
                const std::uint8_t* e = png.Palette.data() + 3 * v;
                EXPECT_EQ(bitmap.Pixel(x, 0), Rgb(e[0], e[1], e[2])) << x;
                // With tRNS {0, 128}, the pixels 15, 1, 2 get 255, 128, 255: indices past the list
                // are opaque.
                EXPECT_EQ(alpha[x], png.EntryAlpha(v)) << x;
            }
        } else {
            std::vector<std::uint32_t> colours;
            for (int y = 0; y < png.Bitmap.Height(); ++y)
                for (int x = 0; x < png.Bitmap.Width(); ++x) colours.push_back(png.Bitmap.Pixel(x, y));
            EXPECT_EQ(colours, c.colours);
            EXPECT_EQ(png.Alpha, c.alpha);
            EXPECT_EQ(png.Bitmap.PixelFormat(), TPixelFormat::pf24bit);
            EXPECT_TRUE(bitmap == png.Bitmap);
            EXPECT_EQ(alpha, png.Alpha);
        }
    }
}

TEST(PngReadTest, IndexPastTheShortPaletteShowsBlack) {
    const TPngImage png =
        DecodePng(fx::SimplePng(fx::Ihdr(2, 1, 8, 3), {{"PLTE", TwoEntryPalette()}}, {0, 1, 9}), "short.png");
    // The index 9 is kept as read although the palette has only entries 0 and 1; the missing
    // colour matters only when the bitmap is made, where it gives black, fully opaque.
    EXPECT_EQ(png.Indices, (Bytes{1, 9}));
    TBitmap bitmap;
    Bytes alpha;
    PngToBitmap(png, bitmap, alpha);
    EXPECT_EQ(bitmap.Pixel(0, 0), Rgb(40, 50, 60));
    EXPECT_EQ(bitmap.Pixel(1, 0), 0u);
    EXPECT_EQ(alpha, (Bytes{255, 255}));
}

// --- damaged and hostile files

Bytes Good() { return fx::SimplePng(fx::Ihdr(4, 4, 8, 3), {{"PLTE", TwoEntryPalette()}}, Bytes(4 * 5, 0)); }

// The first `keep` bytes of Good(). `keep` must not be above its size, or resize would add zeros
// instead of cutting.
Bytes Truncated(std::size_t keep) {
    Bytes b = Good();
    // 8 leaves just the signature; 20 ends after the width in IHDR (8 + 4 length + 4 type + 4). An
    // IEND chunk takes 12 bytes, so dropping 12 removes exactly that, and dropping 20 also the
    // last 8 bytes of the chunk before it.
    b.resize(keep);
    return b;
}

struct BadCase {
    // Also becomes part of a file name in the test below, so it must hold no slash.
    const char* name;
    Bytes file;
};

std::vector<BadCase> BadCases() {
    // A correct two-byte zlib header, so the failure comes from what follows: 0xFF opens a block
    // of type 3, which deflate reserves.
    Bytes garbageIdat = {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0x00};
    // A `true` after a chunk's data gives it a wrong CRC. The other cases break one rule each: 4 x
    // 4 pixels need 4 * 5 = 20 bytes but get 3, filter types end at 4 but the row says 9, and an
    // unknown chunk may be skipped only if its type starts with a small letter, so CRIT is an
    // error where tEXt is not.
    return {
        {"Empty", {}},
        {"NotPng", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}},
        {"SignatureOnly", Truncated(8)},
        {"CutInsideHeader", Truncated(20)},
        {"CutInsideData", Truncated(Good().size() - 20)},
        {"NoEnd", Truncated(Good().size() - 12)},
        {"BadHeaderCrc",
         fx::PngFromChunks({{"IHDR", fx::Ihdr(1, 1, 8, 0), true}, {"IDAT", fx::Deflate({0, 0})}, {"IEND", {}}})},
        {"BadDataCrc",
         fx::PngFromChunks({{"IHDR", fx::Ihdr(1, 1, 8, 0)}, {"IDAT", fx::Deflate({0, 0}), true}, {"IEND", {}}})},
        {"BadGrabCrc", fx::SimplePng(fx::Ihdr(1, 1, 8, 0), {{"grAb", fx::Grab(1, 2), true}}, {0, 0})},
        {"GrabOfSevenBytes", fx::SimplePng(fx::Ihdr(1, 1, 8, 0), {{"grAb", Bytes(7, 0)}}, {0, 0})},
        {"ZeroWidth", fx::SimplePng(fx::Ihdr(0, 1, 8, 0), {}, {0})},
        {"WidthBeyondTheFormat", fx::SimplePng(fx::Ihdr(0x80000000u, 1, 8, 0), {}, {0})},
        {"SideBeyondTheLimit", fx::SimplePng(fx::Ihdr(kMaxPngSide + 1, 1, 8, 0), {}, {0})},
        {"MorePixelsThanABitmapHolds", fx::SimplePng(fx::Ihdr(1 << 15, 1 << 14, 1, 0), {}, {0})},
        {"MorePixelsThanTheDataCanHold",
         fx::SimplePng(fx::Ihdr(16000, 16000, 8, 3), {{"PLTE", TwoEntryPalette()}}, {0})},
        {"TooLittleData", fx::SimplePng(fx::Ihdr(4, 4, 8, 0), {}, Bytes(3, 0))},
        {"BrokenZlib", fx::PngFromChunks({{"IHDR", fx::Ihdr(1, 1, 8, 0)}, {"IDAT", garbageIdat}, {"IEND", {}}})},
        {"BadFilterByte", fx::SimplePng(fx::Ihdr(1, 1, 8, 0), {}, {9, 0})},
        {"BadBitDepth", fx::SimplePng(fx::Ihdr(1, 1, 3, 0), {}, {0, 0})},
        {"PaletteImageWithoutPalette", fx::SimplePng(fx::Ihdr(1, 1, 8, 3), {}, {0, 0})},
        {"UnknownCriticalChunk", fx::SimplePng(fx::Ihdr(1, 1, 8, 0), {{"CRIT", {1}}}, {0, 0})},
        {"HugeChunkLengthInATinyFile",
         [] {
             Bytes b = fx::PngFromChunks({{"IHDR", fx::Ihdr(1, 1, 8, 0)}});
             // 0x7FFFFFF0 is still within the 2^31 - 1 that PNG allows for a length, so the number
             // alone is no reason to refuse; the file simply ends long before it.
             fx::PutBe32(b, 0x7FFFFFF0u);
             // An unknown chunk type that would be skipped if it were whole, followed by only four
             // bytes.
             b.insert(b.end(), {'p', 'r', 'V', 't', 0, 0, 0, 0});
             return b;
         }()},
    };
}

TEST(PngReadTest, DamagedFilesRaiseAnErrorNamingTheFile) {
    fx::TempDir dir;
    for (const BadCase& c : BadCases()) {
        SCOPED_TRACE(c.name);
        const std::string message = MessageOf([&] { DecodePng(c.file, "pictures/bad.png"); });
        // rfind from position 0 can match only at the very start, so this checks that the message
        // begins with the prefix and the name given.
        EXPECT_EQ(message.rfind("Cannot read PNG file pictures/bad.png: ", 0), 0u) << message;
        // Longer than the prefix means that a reason follows; which one is not compared here.
        EXPECT_GT(message.size(), std::string("Cannot read PNG file pictures/bad.png: ").size()) << "no reason";
        EXPECT_THROW(DecodePng(c.file, "bad.png"), EInvalidImage);
        const std::string path = dir / (std::string(c.name) + ".png");
        // The same bytes once more through a real file: the message must then name the path that
        // was loaded.
        fx::WriteFile(path, c.file);
        const std::string fromFile = MessageOf([&] { LoadPngFile(path); });
        EXPECT_EQ(fromFile.rfind("Cannot read PNG file " + path + ": ", 0), 0u) << fromFile;
    }
}

TEST(PngReadTest, SizeChecksComeBeforeThePixelsAreRead) {
    // 16000 x 16000 is within what a bitmap holds, but a few bytes of data
    // cannot unpack to it: refused on the header, not after 256 MB.
    EXPECT_NE(MessageOf([] {
                  // The rows would need 16000 * 16001 bytes, about 256 MB, while the data unpacks
                  // to one. The wording is checked because it tells which check refused the file.
                  DecodePng(fx::SimplePng(fx::Ihdr(16000, 16000, 8, 3), {{"PLTE", TwoEntryPalette()}}, {0}), "a");
              }).find("too short for the picture"),
              std::string::npos);
}

TEST(PngReadTest, GoodFileOfTheDamagedTableReads) {
    // The cases above differ from this file in the one thing they name.
    const TPngImage png = DecodePng(Good(), "good.png");
    // 4 x 4 pixels out of 20 unpacked bytes: the four filter bytes are not part of the indices.
    EXPECT_EQ(png.Indices, Bytes(16, 0));
}

}  // namespace
