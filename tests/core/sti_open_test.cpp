// Opening STI images: records, page names, result codes and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "platform/PlatformError.h"
#include "sti_support.h"

namespace {

using fx::Bytes;

TEST(StiOpen, ReadsHeaderPaletteAndRecords) {
    fx::TempDir dir;
    fx::Sti file;
    file.pages = {fx::SolidPage(3, 2, 7, -5, 9), fx::SolidPage(4, 1, 8, 300, -300)};
    file.dataSizeMirror = 1234;
    file.palette.assign(768, 0);
    for (int i = 0; i < 768; ++i) file.palette[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 7);
    const Bytes bytes = file.Build();
    TSti sti;
    stitest::OpenBytes(sti, dir, "tiles.sti", bytes);

    EXPECT_EQ(sti.FileName, dir / "tiles.sti");
    EXPECT_EQ(sti.BaseOffset, 0);
    EXPECT_EQ(sti.PaletteUsed, 256);
    EXPECT_TRUE(std::equal(sti.Header.begin(), sti.Header.end(), bytes.begin()));
    EXPECT_TRUE(std::equal(sti.Palette.begin(), sti.Palette.end(), bytes.begin() + 64));
    EXPECT_EQ(sti.TransparentColor, stitest::Colour(0, 7, 14));
    EXPECT_EQ(sti.DataSizeMirror(), 1234u);
    EXPECT_EQ(sti.DataSize(), static_cast<std::uint32_t>(file.pages[0].data.size() + file.pages[1].data.size()));
    EXPECT_EQ(sti.FormatFlags(), 0x28);
    EXPECT_EQ(sti.PageCount(), 2);
    EXPECT_FALSE(sti.IsTrueColor());

    ASSERT_EQ(sti.Pages().Count(), 2);
    const TStiRecord& second = *sti.Page(1);
    EXPECT_EQ(second.DataOffset, file.pages[0].data.size());
    EXPECT_EQ(second.DataLength, file.pages[1].data.size());
    EXPECT_EQ(second.OffsetX, 300);
    EXPECT_EQ(second.OffsetY, -300);
    EXPECT_EQ(second.Width, 4);
    EXPECT_EQ(second.Height, 1);
    EXPECT_EQ(second.Data, file.pages[1].data);
    EXPECT_EQ(sti.Page(0)->OffsetX, -5);
}

// The picture's size fields are read as signed 16-bit values and reported as stored; a negative
// width is not clamped here.
TEST(StiOpen, PictureHeaderFields) {
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, "pic.sti", fx::TrueColorSti(-2, 300, {}));
    EXPECT_EQ(sti.PictureWidth(), -2);
    EXPECT_EQ(sti.PictureHeight(), 300);
}

TEST(StiOpen, TrueColorIsOnePageWithZeroFields) {
    fx::TempDir dir;
    TSti sti;
    const std::uint8_t untouched = 0xAB;
    sti.Palette.fill(untouched);
    sti.TransparentColor = 77;
    stitest::OpenBytes(sti, dir, "picture.sti", fx::TrueColorSti(3, 2, {1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(sti.IsTrueColor());
    ASSERT_EQ(sti.Pages().Count(), 1);
    EXPECT_EQ(sti.Pages()[0], "picture.bmp");
    const TStiRecord& r = *sti.Page(0);
    EXPECT_EQ(r.DataOffset, 0u);
    EXPECT_EQ(r.DataLength, 0u);
    EXPECT_EQ(r.OffsetX, 0);
    EXPECT_EQ(r.OffsetY, 0);
    EXPECT_EQ(r.Width, 0);
    EXPECT_EQ(r.Height, 0);
    EXPECT_EQ(r.Data, (Bytes{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}));
    EXPECT_EQ(sti.Palette[0], untouched);  // a 16-bit picture has no palette
    EXPECT_EQ(sti.TransparentColor, 77u);
}

// --- page names ------------------------------------------------------------------

std::vector<std::string> NamesOf(int pages, const std::string& fileName) {
    fx::TempDir dir;
    fx::Sti file;
    for (int i = 0; i < pages; ++i) file.pages.push_back(fx::Page{1, 1, 0, 0, {0x01, 1}});
    TSti sti;
    fx::WriteFile(dir / fileName, file.Build());
    EXPECT_EQ(sti.Open(dir / fileName, 0), rc::kOk);
    std::vector<std::string> names;
    for (int i = 0; i < sti.Pages().Count(); ++i) names.push_back(sti.Pages()[i]);
    return names;
}

// A single page gets no number. Numbering starts with the second page, so the same file name gives
// cursor000.bmp and cursor001.bmp for two pages.
TEST(StiNames, OnePageIsTheBaseName) { EXPECT_EQ(NamesOf(1, "cursor.sti"), std::vector<std::string>{"cursor.bmp"}); }

// The number is padded with zeros to at least three digits, which keeps the names in page order
// when sorted as text up to page 999.
TEST(StiNames, ThreeDigitsFromZero) {
    const std::vector<std::string> names = NamesOf(150, "anim.sti");
    ASSERT_EQ(names.size(), 150u);
    EXPECT_EQ(names[0], "anim000.bmp");
    EXPECT_EQ(names[9], "anim009.bmp");
    EXPECT_EQ(names[10], "anim010.bmp");
    EXPECT_EQ(names[99], "anim099.bmp");
    EXPECT_EQ(names[100], "anim100.bmp");
    EXPECT_EQ(names[149], "anim149.bmp");
}

// Three digits are a minimum and not a limit: page 1000 takes a fourth digit instead of being cut.
// The base name keeps its case, while the new extension is lower case.
TEST(StiNames, FourDigitsFrom1000) {
    const std::vector<std::string> names = NamesOf(1002, "Font.STI");
    ASSERT_EQ(names.size(), 1002u);
    EXPECT_EQ(names[999], "Font999.bmp");
    EXPECT_EQ(names[1000], "Font1000.bmp");
    EXPECT_EQ(names[1001], "Font1001.bmp");
}

// The name is cut by length, not at a dot. From "noext" the last four characters go and "n" is
// left; from "abcd" nothing is left, so its one page is called ".bmp".
TEST(StiNames, BaseNameDropsTheLastFourCharacters) {
    EXPECT_EQ(NamesOf(1, "tiles.dat.sti"), std::vector<std::string>{"tiles.dat.bmp"});
    EXPECT_EQ(NamesOf(2, "noext"), (std::vector<std::string>{"n000.bmp", "n001.bmp"}));
    EXPECT_EQ(NamesOf(1, "abcd"), std::vector<std::string>{".bmp"});
    // Shorter than four characters: an empty base name.
    EXPECT_EQ(NamesOf(2, "ab"), (std::vector<std::string>{"000.bmp", "001.bmp"}));
}

// An image inside a library is read from its offset and named after the
// library file.
TEST(StiOpen, AtAnOffsetInsideAnotherFile) {
    fx::TempDir dir;
    fx::Sti file;
    file.pages = {fx::SolidPage(2, 2, 5), fx::SolidPage(3, 1, 6)};
    const Bytes sti = file.Build();
    Bytes library(1000, 0xEE);
    library.insert(library.end(), sti.begin(), sti.end());
    library.insert(library.end(), 50, 0xEE);
    fx::WriteFile(dir / "maps.slf", library);
    TSti image;
    ASSERT_EQ(image.Open(dir / "maps.slf", 1000), rc::kOk);
    EXPECT_EQ(image.BaseOffset, 1000);
    ASSERT_EQ(image.Pages().Count(), 2);
    EXPECT_EQ(image.Pages()[0], "maps000.bmp");
    EXPECT_EQ(image.Page(1)->Data, file.pages[1].data);
    EXPECT_TRUE(std::equal(image.Palette.begin(), image.Palette.end(), sti.begin() + 64));
    EXPECT_EQ(image.TransparentColor, fx::DefaultPaletteColour(0));
    EXPECT_EQ(image.Open(dir / "maps.slf", 999), rc::kNotSti);
    EXPECT_EQ(image.BaseOffset, 999);
    EXPECT_EQ(image.Pages().Count(), 0);
    EXPECT_EQ(image.Open(dir / "maps.slf", -1), rc::kNotSti);
}

// File positions past 2 GiB: an image that begins just below the largest
// offset and whose page data lie beyond 2^31 bytes into the file.
TEST(StiOpen, AtAnOffsetNearTheTopOfTheOffsetRange) {
    fx::TempDir dir;
    fx::Sti file;
    file.pages = {stitest::PatternPage(40, 30), fx::SolidPage(3, 1, 6)};
    const Bytes sti = file.Build();
    constexpr std::int32_t kAt = std::numeric_limits<std::int32_t>::max() - 700;
    {
        std::ofstream out(dir / "big.slf", std::ios::binary);
        out.seekp(kAt);
        out.write(reinterpret_cast<const char*>(sti.data()), static_cast<std::streamsize>(sti.size()));
        if (!out) GTEST_SKIP() << "no room for a sparse file of 2 GiB";
    }
    ASSERT_GT(std::filesystem::file_size(dir / "big.slf"), std::uint64_t(1) << 31);
    TSti image;
    ASSERT_EQ(image.Open(dir / "big.slf", kAt), rc::kOk);
    ASSERT_EQ(image.Pages().Count(), 2);
    EXPECT_EQ(image.Page(0)->Data, file.pages[0].data);
    EXPECT_EQ(image.Page(1)->Data, file.pages[1].data);
    // Neither the largest nor the smallest offset is an image here.
    EXPECT_EQ(image.Open(dir / "big.slf", std::numeric_limits<std::int32_t>::max()), rc::kNotSti);
    EXPECT_EQ(image.Open(dir / "big.slf", std::numeric_limits<std::int32_t>::min()), rc::kNotSti);
    EXPECT_EQ(image.Pages().Count(), 0);
}

// Only the byte 4 marks a 16-bit picture; any other value, also one with
// bit 2 set, is an indexed image with a palette and pages.
TEST(StiOpen, OnlyFormatFlagsOfExactly4MeanTrueColor) {
    for (std::uint8_t flags : {0x00, 0x05, 0x0C, 0x24, 0x28, 0x84, 0xFC}) {
        fx::TempDir dir;
        fx::Sti file;
        file.pages = {fx::SolidPage(2, 2, 5)};
        file.formatFlags = flags;
        TSti sti;
        stitest::OpenBytes(sti, dir, "flags.sti", file.Build());
        EXPECT_FALSE(sti.IsTrueColor()) << int(flags);
        EXPECT_EQ(sti.TransparentColor, fx::DefaultPaletteColour(0)) << int(flags);
        ASSERT_EQ(sti.Pages().Count(), 1) << int(flags);
        TBitmap bitmap;
        ASSERT_EQ(TStiDecoder(sti).RenderPage(0, bitmap, 0, 0), rc::kOk);
        EXPECT_EQ(bitmap.Pixel(1, 1), fx::DefaultPaletteColour(5)) << int(flags);
    }
}

// --- result codes ----------------------------------------------------------------

TEST(StiOpen, NotAnStiIs7) {
    fx::TempDir dir;
    Bytes bytes = stitest::Build({fx::SolidPage(2, 2, 5)});
    bytes[3] = 'X';
    TSti sti;
    sti.Palette.fill(0xAB);
    sti.TransparentColor = 77;
    stitest::OpenBytes(sti, dir, "stcx.sti", bytes, rc::kNotSti);
    EXPECT_EQ(sti.Pages().Count(), 0);
    EXPECT_EQ(sti.PaletteUsed, 256);
    EXPECT_EQ(sti.FileName, dir / "stcx.sti");
    EXPECT_EQ(sti.Palette[0], 0xAB);  // nothing read past the header
    EXPECT_EQ(sti.TransparentColor, 77u);
    EXPECT_TRUE(std::equal(sti.Header.begin(), sti.Header.end(), bytes.begin()));  // the 64 bytes read
    fx::WriteText(dir / "text.sti", "This is a text file, not a picture at all.\n");
    EXPECT_EQ(sti.Open(dir / "text.sti", 0), rc::kNotSti);
}

TEST(StiOpen, MissingFileOrFolderIs14AndKeepsTheHeader) {
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, "a.sti", stitest::Build({fx::SolidPage(2, 2, 5)}));
    const auto header = sti.Header;
    EXPECT_EQ(sti.Open(dir / "missing.sti", 40), rc::kCannotOpenSti);
    EXPECT_EQ(sti.Pages().Count(), 0);
    EXPECT_EQ(sti.FileName, dir / "missing.sti");
    EXPECT_EQ(sti.BaseOffset, 40);
    EXPECT_EQ(sti.Header, header);
    EXPECT_EQ(sti.Open(dir.path(), 0), rc::kCannotOpenSti);

    TSti fresh;
    EXPECT_EQ(fresh.PaletteUsed, 0);
    EXPECT_EQ(fresh.Open(dir / "missing.sti", 0), rc::kCannotOpenSti);
    EXPECT_EQ(fresh.PaletteUsed, 256);
}

// Open returns 11 when LoadPages cannot find the file; LoadPages says so
// with the same result and loads nothing.
TEST(StiOpen, LoadPagesOfAMissingFileIsFileNotFound) {
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, "a.sti", stitest::Build({fx::SolidPage(2, 2, 5)}));
    sti.ClearPages();
    sti.FileName = dir / "gone.sti";
    EXPECT_EQ(sti.LoadPages(), rc::kFileNotFound);
    EXPECT_EQ(sti.Pages().Count(), 0);
    // Run on its own over an existing file, it reads the pages again.
    sti.FileName = dir / "a.sti";
    EXPECT_EQ(sti.LoadPages(), rc::kOk);
    EXPECT_EQ(sti.Pages().Count(), 1);
}

TEST(StiOpen, EveryOpenDiscardsThePreviousPages) {
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, "three.sti",
                       stitest::Build({fx::SolidPage(1, 1, 1), fx::SolidPage(1, 1, 2), fx::SolidPage(1, 1, 3)}));
    stitest::OpenBytes(sti, dir, "one.sti", stitest::Build({fx::SolidPage(2, 2, 5)}));
    ASSERT_EQ(sti.Pages().Count(), 1);
    EXPECT_EQ(sti.Pages()[0], "one.bmp");
    fx::WriteText(dir / "bad.sti", "STC");
    EXPECT_EQ(sti.Open(dir / "bad.sti", 0), rc::kNotSti);
    EXPECT_EQ(sti.Pages().Count(), 0);
}

// Open with a page limit loads the first pages as a full Open does, and
// neither needs nor reads the entries and data of the others: here the file
// ends inside page 1's data and its table holds a third, broken entry.
TEST(StiOpen, PageLimitLoadsTheFirstPagesOnly) {
    fx::TempDir dir;
    fx::Sti file;
    file.pages = {fx::SolidPage(3, 2, 7, -5, 9), fx::SolidPage(4, 1, 8), fx::SolidPage(2, 2, 9)};
    Bytes bytes = file.Build();
    fx::Put32(bytes, 832 + 32, 0xFFFFFF00);  // page 2's data offset far past the end
    const std::size_t page1Data = 832 + 48 + file.pages[0].data.size();
    bytes.resize(page1Data + 2);
    fx::WriteFile(dir / "tiles.sti", bytes);

    TSti full, first;
    ASSERT_EQ(full.Open(dir / "tiles.sti", 0), rc::kOk);
    ASSERT_EQ(first.Open(dir / "tiles.sti", 0, 1), rc::kOk);
    ASSERT_EQ(full.Pages().Count(), 3);
    ASSERT_EQ(first.Pages().Count(), 1);
    EXPECT_EQ(first.Pages()[0], "tiles000.bmp");
    EXPECT_EQ(first.PageCount(), 3) << "the header is kept as it is";
    EXPECT_EQ(first.Page(0)->Data, full.Page(0)->Data);
    EXPECT_EQ(first.Page(0)->DataLength, full.Page(0)->DataLength);
    EXPECT_EQ(first.Page(0)->OffsetX, -5);
    TBitmap a, b;
    ASSERT_EQ(TStiDecoder(full).RenderPage(0, a, 0, 0), rc::kOk);
    ASSERT_EQ(TStiDecoder(first).RenderPage(0, b, 0, 0), rc::kOk);
    EXPECT_TRUE(a == b);

    struct TCase {
        const char* name;
        int limit;
        int pages;
    };
    const TCase cases[] = {{"None", 0, 0}, {"Two", 2, 2}, {"MoreThanTheFileHas", 5, 3}, {"Negative", -1, 0}};
    for (const TCase& c : cases) {
        TSti sti;
        ASSERT_EQ(sti.Open(dir / "tiles.sti", 0, c.limit), rc::kOk) << c.name;
        EXPECT_EQ(sti.Pages().Count(), c.pages) << c.name;
    }
}

TEST(StiOpen, ZeroOrNegativePageCountOpensWithoutPages) {
    for (std::int16_t count : {std::int16_t(0), std::int16_t(-1), std::int16_t(-32767)}) {
        fx::TempDir dir;
        fx::Sti file;
        file.pages = {fx::SolidPage(2, 2, 5)};
        file.pageCount = count;
        TSti sti;
        stitest::OpenBytes(sti, dir, "none.sti", file.Build());
        EXPECT_EQ(sti.Pages().Count(), 0) << count;
    }
}

// --- damaged files -----------------------------------------------------------------

// HostileCase::pages for "as many entries as the file holds".
constexpr int kAllTheFileHolds = -1;

struct HostileCase {
    const char* name;
    std::function<Bytes()> build;
    rc result = rc::kOk;  // Open's
    int pages = 0;        // pages that Open loads
    // Further checks on the opened image.
    std::function<void(TSti&, std::size_t fileSize)> check = nullptr;
    // What Open's detail begins with (a refused claim says which).
    const char* refusal = nullptr;
};

// GoogleTest prints parameters through this operator; without it a failure would show the raw
// bytes of the struct instead of the case's name.
std::ostream& operator<<(std::ostream& os, const HostileCase& c) { return os << c.name; }

// Every page can be drawn, at its size and into a small bitmap.
void RendersEveryPage(TSti& sti, std::size_t) {
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        TBitmap small;
        small.SetSize(8, 8);
        EXPECT_EQ(TStiDecoder(sti).RenderPage(i, small, 1, 1), rc::kOk);
    }
    TBitmap sheet;
    EXPECT_EQ(TStiDecoder(sti).RenderSheet(sheet), rc::kOk);
}

// No record holds more data than the file has.
void NoDataBeyondTheFile(TSti& sti, std::size_t fileSize) {
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        EXPECT_LE(sti.Page(i)->Data.size(), fileSize);
        EXPECT_EQ(sti.Page(i)->DataLength, sti.Page(i)->Data.size());
    }
    RendersEveryPage(sti, fileSize);
}

const HostileCase kHostile[] = {
    {.name = "EmptyFile", .build = [] { return Bytes{}; }, .result = rc::kNotSti},
    {.name = "MagicOnly",
     .build =
         [] {
             return Bytes{'S', 'T', 'C', 'I'};
         },
     .result = rc::kNotSti},
    {.name = "HeaderCutShort",
     .build =
         [] {
             // One byte short of a full header; the signature is intact, so the length must cause
             // the refusal.
             Bytes b = stitest::TwoPages();
             b.resize(63);
             return b;
         },
     .result = rc::kNotSti},
    {.name = "PaletteCutShort",
     .build =
         [] {
             Bytes b = stitest::TwoPages();
             // Keeps the header and palette bytes 0 to 99. Byte 99 is the first of entry 33 (3 x
             // 33), the last one still held; those after it must read as zero and not as
             // leftovers.
             b.resize(64 + 100);
             return b;
         },
     .pages = 0,
     .check =
         [](TSti& sti, std::size_t) {
             EXPECT_EQ(sti.TransparentColor, fx::DefaultPaletteColour(0));
             EXPECT_EQ(sti.Palette[99], 33);  // entry 33's red, still in the file
             EXPECT_EQ(sti.Palette[767], 0);  // past the end of the file
         }},
    {.name = "PageTableCutInsideSecondEntry",
     .build =
         [] {
             Bytes b = stitest::TwoPages();
             // The first entry is whole and the second has 10 of its 16 bytes, so the second is
             // dropped. The data area would begin at 864, beyond the cut at 858, which leaves page
             // 0 listed but without data.
             b.resize(832 + 16 + 10);
             return b;
         },
     .pages = 1,
     .check =
         [](TSti& sti, std::size_t size) {
             EXPECT_EQ(sti.Page(0)->DataLength, 0u);  // its data lay beyond the end
             NoDataBeyondTheFile(sti, size);
         }},
    {.name = "PageCountLiesHigh",
     .build =
         [] {
             Bytes b = stitest::TwoPages();
             // Bytes 28 and 29 hold the page count. 32767 entries would fill over half a megabyte,
             // so the loader has to stop at the end of the file, not at the count.
             fx::Put16(b, 28, 32767);
             return b;
         },
     .pages = kAllTheFileHolds,
     .check = NoDataBeyondTheFile},
    {.name = "DataLengthPastTheEnd",
     .build =
         [] {
             Bytes b = stitest::TwoPages();
             stitest::PutEntry32(b, 1, 4, 0xFFFFFFF0u);
             return b;
         },
     .pages = 2,
     .check =
         [](TSti& sti, std::size_t size) {
             // The file less its header, palette (832 together) and two entries (32) is the data
             // area; less the page's own offset, it is what remains for the page.
             const std::uint32_t held = static_cast<std::uint32_t>(size - 832 - 32 - sti.Page(1)->DataOffset);
             EXPECT_EQ(sti.Page(1)->DataLength, held);
             NoDataBeyondTheFile(sti, size);
         }},
    {.name = "DataOffsetPastTheEnd",
     .build =
         [] {
             Bytes b = stitest::TwoPages();
             stitest::PutEntry32(b, 0, 0, 0x7FFFFFFFu);
             return b;
         },
     .pages = 2,
     .check =
         [](TSti& sti, std::size_t size) {
             EXPECT_EQ(sti.Page(0)->DataLength, 0u);
             // The neighbouring entry is untouched, so its data must load in full: one bad offset
             // empties its own page and no other.
             EXPECT_EQ(sti.Page(1)->DataLength, 12u);
             NoDataBeyondTheFile(sti, size);
         }},
    {.name = "OffsetPlusLengthWrapsAround",
     .build =
         [] {
             Bytes b = stitest::TwoPages();
             // The data area begins at 864. In 32-bit arithmetic 864 + 0xFFFFFFFF wraps to 863, a
             // position inside the file, so a wrapped sum would pass for a valid start.
             stitest::PutEntry32(b, 0, 0, 0xFFFFFFFFu);
             stitest::PutEntry32(b, 0, 4, 0xFFFFFFFFu);
             return b;
         },
     .pages = 2,
     .check = NoDataBeyondTheFile},
    {.name = "HugeIndexedPage",
     .build =
         [] {
             Bytes b = stitest::TwoPages();
             // Both sizes of page 0 become 32767, over a thousand million pixels. A run byte
             // stands for at most 127 pixels, so 10 bytes can describe no more than 1270; this one
             // page has the whole file refused.
             stitest::PutEntry16(b, 0, 12, 32767);
             stitest::PutEntry16(b, 0, 14, 32767);
             return b;
         },
     .result = rc::kNotSti,
     .refusal = "page 0 claims 32767 x 32767 pixels, more than its 10 bytes"},
    {.name = "HugeTrueColorPicture",
     .build =
         [] {
             return fx::TrueColorSti(32767, 32767, {1, 2, 3});
         },
     .result = rc::kNotSti,
     .refusal = "the 16-bit picture claims 32767 x 32767 pixels, more than its 6 bytes"},
    {.name = "NegativeTrueColorSize",
     .build =
         [] {
             // The negative width counts as zero, so the picture has no pixels and none of its
             // three words is loaded. It is still a valid picture with its one record, and drawing
             // it gives an empty bitmap.
             return fx::TrueColorSti(-5, 3, {1, 2, 3});
         },
     .pages = 1,
     .check =
         [](TSti& sti, std::size_t) {
             EXPECT_TRUE(sti.Page(0)->Data.empty());
             TBitmap b;
             EXPECT_EQ(TStiDecoder(sti).RenderTrueColor(b), rc::kOk);
             EXPECT_TRUE(b.Empty());
         }},
};

class StiHostileTest : public ::testing::TestWithParam<HostileCase> {};

TEST_P(StiHostileTest, FailsOrOpensSafely) {
    const HostileCase& c = GetParam();
    fx::TempDir dir;
    const Bytes bytes = c.build();
    TSti sti;
    std::string detail;
    stitest::OpenBytes(sti, dir, "hostile.sti", bytes, c.result, &detail);
    if (c.refusal) {
        EXPECT_EQ(detail.rfind(c.refusal, 0), 0u) << detail;
    }
    const int pages = c.pages != kAllTheFileHolds ? c.pages : static_cast<int>((bytes.size() - 832) / 16);
    EXPECT_EQ(sti.Pages().Count(), pages);
    if (c.check) c.check(sti, bytes.size());
}

// GoogleTest takes test names made of letters, digits and underscores, and they must be unique
// within the suite; this limits what a case's name may be.
INSTANTIATE_TEST_SUITE_P(Cases, StiHostileTest, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

// A page whose data could describe more pixels than a bitmap may hold is
// refused by the platform when drawn, as an error, not a crash.
TEST(StiHostile, PageLargerThanABitmapRaisesThePlatformError) {
    fx::TempDir dir;
    TSti sti;
    fx::Sti file;
    // 32767 x 32767 pixels need 8,454,401 bytes at 127 pixels a byte.
    file.pages = {fx::Page{32767, 32767, 0, 0, fx::Bytes(8454401, 0x81)}};
    stitest::OpenBytes(sti, dir, "hugepage.sti", file.Build());
    TBitmap bitmap;
    EXPECT_THROW(TStiDecoder(sti).RenderPage(0, bitmap, 0, 0), EOutOfResources);
}

// The real font holds 7,108 pages; a page table of that size opens quickly.
// A font-sized image: every page's record and data are there after one Open.
// (How fast that is, the benchmarks measure.)
TEST(StiOpen, ManyPagesOpenWithEveryPage) {
    fx::TempDir dir;
    fx::Sti file;
    for (int i = 0; i < 7108; ++i) file.pages.push_back(stitest::PatternPage(static_cast<std::int16_t>(4 + i % 9), 11));
    fx::WriteFile(dir / "font.sti", file.Build());
    TSti sti;
    ASSERT_EQ(sti.Open(dir / "font.sti", 0), rc::kOk);
    EXPECT_EQ(sti.Pages().Count(), 7108);
    EXPECT_EQ(sti.Pages()[7107], "font7107.bmp");
    EXPECT_EQ(sti.Page(7107)->Data, file.pages[7107].data);
    EXPECT_EQ(sti.Page(3571)->Data, file.pages[3571].data);
}

}  // namespace

namespace {

// --- the real files, when present ----------------------------------------------

TEST(StiRealData, TheFontOpensWithAllItsPages) {
    const std::string real = fx::RealDataDir();
    if (real.empty()) GTEST_SKIP() << "no real data";
    TSti sti;
    ASSERT_EQ(sti.Open(real + "/FONT10ARIAL.sti", 0), rc::kOk);
    EXPECT_EQ(sti.Pages().Count(), 7108);
    EXPECT_EQ(sti.PageCount(), 7108);
    EXPECT_EQ(sti.Pages()[7107], "FONT10ARIAL7107.bmp");
    std::uint64_t data = 0;
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        data += sti.Page(i)->DataLength;
        TBitmap page;
        ASSERT_EQ(TStiDecoder(sti).RenderPage(i, page, 0, 0), rc::kOk);
    }
    EXPECT_EQ(data, sti.DataSize());
}

}  // namespace

namespace {

// Pages may share their data; every page gets its own copy.
TEST(StiOpen, PagesSharingDataEachGetACopy) {
    fx::TempDir dir;
    Bytes b = stitest::Build({fx::SolidPage(3, 2, 5), fx::SolidPage(3, 2, 6), fx::SolidPage(3, 2, 7)});
    for (int page = 1; page < 3; ++page) fx::Put32(b, 832 + 16 * page, 0);
    TSti sti;
    stitest::OpenBytes(sti, dir, "shared.sti", b);
    ASSERT_EQ(sti.Pages().Count(), 3);
    EXPECT_EQ(sti.Page(2)->Data, fx::SolidPage(3, 2, 5).data);
}

// A table whose thousands of entries all point at the whole data area would
// need hundreds of times the file's size: refused as an allocation beyond
// the system's means, before any copy is made, and no pages stay behind.
TEST(StiHostile, OverlappingEntriesBeyondAnyNeedAreRefused) {
    fx::TempDir dir;
    fx::WriteFile(dir / "overlap.sti", fx::OverlappingPagesSti());
    TSti sti;
    EXPECT_THROW(sti.Open(dir / "overlap.sti", 0), EPlatformError);
    EXPECT_EQ(sti.Pages().Count(), 0);
    // The object stays usable.
    stitest::OpenBytes(sti, dir, "fine.sti", stitest::Build({fx::SolidPage(2, 2, 5)}));
    EXPECT_EQ(sti.Pages().Count(), 1);
}

}  // namespace
