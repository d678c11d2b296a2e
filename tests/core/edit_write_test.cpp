// Editing and writing STI images: UpdateOffsets, DeletePage, AddPage, Save,
// Delete and Add.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "core/edit_support.h"
#include "core/sti_support.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiEditor.h"
#include "formats/StiExporter.h"
#include "platform/Bmp.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Text.h"
#include "support/Child.h"

namespace {

namespace fs = std::filesystem;
using edit::Hold;
using edit::Picture;
using edit::Rgb;
using fx::Bytes;
using Header = std::array<std::uint8_t, 64>;

// Reads four header bytes, lowest first: 2C 01 00 00 gives 300. The top byte is made unsigned
// before the shift, since a promoted int would overflow into its sign bit from 0x80 on.
std::uint32_t Le32(const Header& h, int at) {
    return h[at] | h[at + 1] << 8 | h[at + 2] << 16 | std::uint32_t(h[at + 3]) << 24;
}
// Signed, like the page count it reads: FF 7F gives 32767, FF FF gives -1.
std::int16_t Le16(const Header& h, int at) { return static_cast<std::int16_t>(h[at] | h[at + 1] << 8); }
// Inverse of Le32: 7000 is 0x1B58 and is stored as 58 1B 00 00.
void Set32(Header& h, int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Keeps page order, repeated names and empty names, so a comparison also shows a page in the wrong
// place.
std::vector<std::string> Names(const TSti& sti) {
    std::vector<std::string> out;
    for (int i = 0; i < sti.Pages().Count(); ++i) out.push_back(sti.Pages()[i]);
    return out;
}

// Three pages of different sizes and offsets, indices 5, 6 and 7.
fx::Sti ThreePages() {
    // The three widths differ, so a width is enough to recognise a page after others were removed.
    // Encoded, the pages take 8, 5 and 9 bytes: a row of these pages costs a count byte, its
    // pixels and a closing zero.
    fx::Sti s;
    s.pages = {fx::SolidPage(2, 2, 5, 1, -1), fx::SolidPage(3, 1, 6, -7, 8), fx::SolidPage(1, 3, 7, 0, 2)};
    return s;
}

// Marks the header bytes that editing carries unchanged, so a test sees
// whether they survive.
void MarkCarriedBytes(TSti& sti) {
    // Byte 16 is left alone, because a 4 there makes the editor refuse the image as true colour.
    // Bytes 4 to 11, 28 and 29 are left out because UpdateOffsets rewrites them.
    for (int i : {12, 13, 14, 15, 17, 18, 19, 24, 25, 26, 27}) sti.Header[i] = static_cast<std::uint8_t>(0xA0 + i);
    for (int i = 30; i < 64; ++i) sti.Header[i] = static_cast<std::uint8_t>(i * 3);
    sti.Header[20] = 0x34;  // PictureHeight and PictureWidth are carried too
    sti.Header[23] = 0x12;
}

// The file Save writes for `image`, with the carried header bytes of `header`.
Bytes Expected(const fx::Sti& image, const Header& header) {
    // Build supplies the palette, the page table, the data and the updated header bytes: the two
    // sizes at 4 and 8 and the page count at 28. The remaining header bytes are taken from
    // `header`, which therefore has to be copied after a test has marked or changed it.
    Bytes b = image.Build();
    for (int i = 0; i < 64; ++i) {
        const bool updated = (i >= 4 && i < 12) || i == 28 || i == 29;
        if (!updated) b[i] = header[i];
    }
    return b;
}

// A picture in colours of the default palette, entry by entry.
TBitmap EntriesPicture(int width, int height, const std::vector<int>& entries) {
    // `entries` needs width * height values, because Picture indexes the colours without a check.
    // Against the palette Hold installs, entry 0 is the transparent colour, so AddPage encodes it
    // as a run and not as a pixel value.
    std::vector<std::uint32_t> colours;
    for (int e : entries) colours.push_back(fx::DefaultPaletteColour(e));
    return Picture(width, height, colours);
}

// `data` holds encoded rows and isn't checked against the size. A byte with the high bit set is a
// run of transparent pixels, a smaller non-zero byte is a count of literal pixels that follow, and
// 0x00 ends the row. So 81 01 0C 00 is one transparent pixel and one of entry 12.
fx::Page PageOf(std::int16_t w, std::int16_t h, std::int16_t ox, std::int16_t oy, Bytes data) {
    return fx::Page{w, h, ox, oy, std::move(data)};
}

// --- UpdateOffsets --------------------------------------------------------------

struct OffsetsCase {
    const char* name;
    // The header words at offsets 4 and 8 before the call. The mirror follows the data size only
    // if the two were equal beforehand.
    std::uint32_t mirror, size;
    std::vector<std::uint32_t> lengths;
    std::uint32_t wantMirror, wantSize;
};

std::ostream& operator<<(std::ostream& os, const OffsetsCase& c) { return os << c.name; }

class UpdateOffsetsCase : public ::testing::TestWithParam<OffsetsCase> {};

TEST_P(UpdateOffsetsCase, SetsOffsetsCountAndSizes) {
    const OffsetsCase& c = GetParam();
    TSti sti;
    MarkCarriedBytes(sti);
    // The markers are copied before the sizes and the count are made stale. The final loop skips
    // those fields, so the order does no harm to the comparison.
    const Header before = sti.Header;
    Set32(sti.Header, 4, c.mirror);
    Set32(sti.Header, 8, c.size);
    sti.Header[28] = 0x55;  // a stale page count
    for (std::uint32_t len : c.lengths) {
        TStiRecord page;
        page.DataLength = len;
        // A wrong offset on purpose, so the test fails if UpdateOffsets leaves a page as it was.
        page.DataOffset = 0xDEAD;
        page.Data.resize(len);
        TStiEditor(sti).AppendPage("p.bmp", std::move(page));
    }
    TStiEditor(sti).UpdateOffsets();
    // An offset is the sum of the lengths before it. Lengths 10, 0, 5 give offsets 0, 10, 10: an
    // empty page shares its offset with the page after it.
    std::uint32_t sum = 0;
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        EXPECT_EQ(sti.Page(i)->DataOffset, sum) << i;
        sum += sti.Page(i)->DataLength;
    }
    EXPECT_EQ(Le16(sti.Header, 28), static_cast<std::int16_t>(c.lengths.size()));
    EXPECT_EQ(Le32(sti.Header, 4), c.wantMirror);
    EXPECT_EQ(Le32(sti.Header, 8), c.wantSize);
    for (int i = 12; i < 64; ++i)
        if (i != 28 && i != 29) {
            EXPECT_EQ(sti.Header[i], before[i]) << i;
        }
}

// In EqualSizes both words were 5000 and both become 100 + 200 = 300. In UnequalSizes the mirror
// keeps 7000 while the size becomes 300. NoPagesUnequal shows the same rule with a sum of 0: the
// mirror stays 9.
const OffsetsCase kOffsets[] = {
    {"EqualSizes", 5000, 5000, {100, 200}, 300, 300},
    {"UnequalSizes", 7000, 5000, {100, 200}, 7000, 300},
    {"NoPages", 0, 0, {}, 0, 0},
    {"NoPagesUnequal", 9, 4, {}, 9, 0},
    {"EmptyPageBetween", 1, 1, {10, 0, 5}, 15, 15},
};

INSTANTIATE_TEST_SUITE_P(Sizes, UpdateOffsetsCase, ::testing::ValuesIn(kOffsets),
                         [](const auto& info) { return std::string(info.param.name); });

// --- DeletePage -------------------------------------------------------------------

// The image holds its pages by value: pages read from the file (viewing the
// image's copy of it) and pages the editor made (holding their own bytes)
// keep their pixels and names in order through deletions, replacements and
// enough appended pages to move every page in memory, and the file written
// from them reads back the same.
TEST(PagesAsValues, KeepTheirPixelsAndNamesThroughEdits) {
    fx::TempDir dir;
    // Widths cycle through 3 to 9 and heights through 2 to 6. The cycles of 7 and 5 repeat
    // together only after 35 pages, so the 30 pages all differ in size and a swapped pair can't go
    // unnoticed.
    std::vector<fx::Page> pages;
    for (int i = 0; i < 30; ++i)
        pages.push_back(
            stitest::PatternPage(static_cast<std::int16_t>(3 + i % 7), static_cast<std::int16_t>(2 + i % 5)));
    TSti sti;
    stitest::OpenBytes(sti, dir, "many.sti", stitest::Build(pages));
    ASSERT_EQ(sti.Pages().Count(), 30);

    // What each page should hold afterwards, by name, in order.
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> expected;
    // The reference is the decoded palette indices, not the encoded bytes, so the check doesn't
    // depend on how a row is split into runs.
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        std::vector<std::uint8_t> indices;
        ASSERT_EQ(TStiDecoder(sti).PageIndices(i, indices), rc::kOk);
        expected.emplace_back(sti.Pages()[i], indices);
    }
    TStiEditor editor(sti);
    // Takes the first page, one in the middle and one further back, the middle one in the other
    // letter case. The reference list drops the same entry through SameText, which ignores case as
    // DeletePage does.
    for (const char* name : {"many000.bmp", "MANY007.BMP", "many020.bmp"}) {
        ASSERT_EQ(editor.DeletePage(name), rc::kOk) << name;
        std::erase_if(expected, [&](const auto& e) { return SameText(e.first, name); });
    }
    // Twelve pixels of entry 9 for a page of 4x3. many013.bmp is still present after the
    // deletions, so this replaces it in place and the reference list keeps its length.
    const std::vector<std::uint8_t> replaced(4 * 3, 9);
    ASSERT_EQ(editor.AddIndexedPage(replaced, 4, 3, "many013.bmp", 1, 2), rc::kOk);
    for (auto& e : expected)
        if (e.first == "many013.bmp") e.second = replaced;
    // Leaves 27 + 300 = 327 pages. The new ones are 1 to 4 pixels wide and 2 high, in entries 1 to
    // 200, so none of them contains the transparent entry 0. They have no name.
    for (int i = 0; i < 300; ++i) {
        const std::vector<std::uint8_t> made(static_cast<std::size_t>(2 * (1 + i % 4)),
                                             static_cast<std::uint8_t>(1 + i % 200));
        ASSERT_EQ(editor.AddIndexedPage(made, 1 + i % 4, 2, std::string(), 0, 0), rc::kOk);
        expected.emplace_back(std::string(), made);
    }

    // An empty expected name means the name isn't compared. An ASSERT inside the lambda leaves
    // only the lambda, so the test body carries on after a failure here.
    auto expectPages = [&](const TSti& image, const char* when) {
        ASSERT_EQ(image.Pages().Count(), static_cast<int>(expected.size())) << when;
        for (int i = 0; i < image.Pages().Count(); ++i) {
            const auto& [name, indices] = expected[static_cast<std::size_t>(i)];
            if (!name.empty()) {
                EXPECT_EQ(image.Pages()[i], name) << when << ": page " << i;
            }
            std::vector<std::uint8_t> got;
            ASSERT_EQ(TStiDecoder(image).PageIndices(i, got), rc::kOk) << when << ": page " << i;
            EXPECT_EQ(got, indices) << when << ": page " << i << " " << name;
        }
    };
    expectPages(sti, "edited");
    // An empty name saves to the file the image was opened from. Here that is the file whose
    // contents the untouched pages still view.
    ASSERT_EQ(editor.Save(std::string()), rc::kOk);
    TSti again;
    ASSERT_EQ(again.Open(dir / "many.sti", 0), rc::kOk);
    for (auto& e : expected) e.first.clear();  // the written file names its pages by their places
    expectPages(again, "read back");
}

// The width of 1 at place 1 belongs to the former third page, which shows that names and page
// records close up together.
TEST(DeletePage, IgnoresLetterCaseAndClosesTheGap) {
    TSti sti;
    Hold(sti, ThreePages(), "");
    EXPECT_EQ(TStiEditor(sti).DeletePage("IMG001.BMP"), rc::kOk);
    EXPECT_EQ(Names(sti), (std::vector<std::string>{"img000.bmp", "img002.bmp"}));
    EXPECT_EQ(sti.Page(0)->Width, 2);
    EXPECT_EQ(sti.Page(1)->Width, 1);
}

// img003.bmp is one past the last page. The empty name finds nothing either, since the pages Hold
// makes all have names.
TEST(DeletePage, UnknownNameChangesNothing) {
    TSti sti;
    Hold(sti, ThreePages(), "");
    EXPECT_EQ(TStiEditor(sti).DeletePage("img003.bmp"), rc::kNoSuchPage);
    EXPECT_EQ(TStiEditor(sti).DeletePage(""), rc::kNoSuchPage);
    EXPECT_EQ(sti.Pages().Count(), 3);
}

TEST(DeletePage, RefusesTrueColour) {
    TSti sti;
    Hold(sti, ThreePages(), "");
    // Set after Hold, which overwrites the whole header. The name given does exist, so the result
    // shows that the format is refused whatever the name.
    sti.Header[16] = 4;
    EXPECT_EQ(TStiEditor(sti).DeletePage("img000.bmp"), rc::kTrueColor);
    EXPECT_EQ(sti.Pages().Count(), 3);
}

// --- AddPage ------------------------------------------------------------------------

TEST(AddPage, NameOfAPageReplacesItInPlace) {
    TSti sti;
    fx::Sti image = ThreePages();
    // A fourth page behind the replaced one, so a delete followed by an append would give a
    // different order and be caught.
    image.pages.push_back(fx::SolidPage(4, 1, 8));
    Hold(sti, image, "");
    const auto palette = sti.Palette;
    // After the name come the nearest-match switch, the two offsets and the red, green and blue of
    // the transparent colour. Three times -1 gives no such colour, and entry 0 of the existing
    // palette serves as transparent.
    ASSERT_EQ(TStiEditor(sti).AddPage(EntriesPicture(3, 2, {0, 9, 9, 9, 0, 0}), "IMG002.bmp", 0, -4, 6, -1, -1, -1),
              rc::kOk);
    EXPECT_EQ(Names(sti), (std::vector<std::string>{"img000.bmp", "img001.bmp", "img002.bmp", "img003.bmp"}));
    const TStiRecord* r = sti.Page(2);
    EXPECT_EQ(r->Width, 3);
    EXPECT_EQ(r->Height, 2);
    EXPECT_EQ(r->OffsetX, -4);
    EXPECT_EQ(r->OffsetY, 6);
    // Row 0 is entries 0, 9, 9: a transparent run of 1, then two literals, then the end, 5 bytes.
    // Row 1 is 9, 0, 0: one literal, a transparent run of 2, then the end, 4 bytes.
    ASSERT_EQ(r->DataLength, 9u);
    EXPECT_EQ(Bytes(r->Data.begin(), r->Data.begin() + 9), (Bytes{0x81, 0x02, 9, 9, 0x00, 0x01, 9, 0x82, 0x00}));
    EXPECT_EQ(sti.Page(3)->Width, 4);
    EXPECT_EQ(sti.Palette, palette);  // an opened image's palette is full
    EXPECT_EQ(sti.PaletteUsed, 256);
}

// A name that matches no page isn't given to the new page: it is appended with an empty name, just
// as when no name is passed. The two widths tell the appended pages apart.
TEST(AddPage, OtherNamesAppendAnUnnamedPage) {
    TSti sti;
    Hold(sti, ThreePages(), "");
    ASSERT_EQ(TStiEditor(sti).AddPage(EntriesPicture(1, 1, {4}), "img009.bmp", 0, 0, 0, -1, -1, -1), rc::kOk);
    ASSERT_EQ(TStiEditor(sti).AddPage(EntriesPicture(2, 1, {4, 4}), "", 0, 3, 0, -1, -1, -1), rc::kOk);
    EXPECT_EQ(Names(sti), (std::vector<std::string>{"img000.bmp", "img001.bmp", "img002.bmp", "", ""}));
    EXPECT_EQ(sti.Page(3)->Width, 1);
    EXPECT_EQ(sti.Page(4)->Width, 2);
    EXPECT_EQ(sti.Page(4)->OffsetX, 3);
    EXPECT_EQ(sti.Page(4)->DataOffset, 0u);  // until UpdateOffsets
}

TEST(AddPage, ImageWithoutPagesRebuildsThePalette) {
    TSti sti;
    // Hold leaves a full palette of 256 entries even without pages. AddPage starts it afresh
    // because no page refers to it any more.
    Hold(sti, fx::Sti{}, "");
    const std::uint32_t p = Rgb(3, 4, 5), q = Rgb(200, 0, 9);
    // p is met first and takes entry 0, so it is encoded as transparent although no transparent
    // colour was given. q takes entry 1. Row p, q gives 81 01 01 00 and row q, p gives 01 01 81
    // 00.
    ASSERT_EQ(TStiEditor(sti).AddPage(Picture(2, 2, {p, q, q, p}), "", 0, 0, 0, -1, -1, -1), rc::kOk);
    EXPECT_EQ(sti.PaletteUsed, 2);
    EXPECT_EQ(edit::Entry(sti, 0), p);
    EXPECT_EQ(edit::Entry(sti, 1), q);
    const TStiRecord* r = sti.Page(0);
    EXPECT_EQ(Bytes(r->Data.begin(), r->Data.begin() + r->DataLength),
              (Bytes{0x81, 0x01, 1, 0x00, 0x01, 1, 0x81, 0x00}));
}

TEST(AddPage, NearestMapsOntoThePaletteAsItIs) {
    TSti sti;
    Hold(sti, fx::Sti{}, "");
    const auto palette = sti.Palette;
    // Nearest to entry 40 = (40, 215, 20) of the default palette.
    ASSERT_EQ(TStiEditor(sti).AddPage(Picture(1, 1, {Rgb(40, 215, 21)}), "", 1, 0, 0, 255, 0, 255), rc::kOk);
    EXPECT_EQ(sti.NearestMatch, 1);
    EXPECT_EQ(sti.Palette, palette);
    // Hold had set 256. With nearest matching on an image without pages the count goes to 0 and
    // the colours stay, so the picture is mapped onto the palette that was there.
    EXPECT_EQ(sti.PaletteUsed, 0);
    const TStiRecord* r = sti.Page(0);
    EXPECT_EQ(Bytes(r->Data.begin(), r->Data.begin() + r->DataLength), (Bytes{0x01, 40, 0x00}));
}

TEST(AddPage, RefusesTrueColour) {
    TSti sti;
    Hold(sti, ThreePages(), "");
    sti.Header[16] = 4;
    // The nearest switch is passed as 1 so that the last check can show it wasn't stored when the
    // page was refused.
    EXPECT_EQ(TStiEditor(sti).AddPage(EntriesPicture(1, 1, {4}), "", 1, 0, 0, -1, -1, -1), rc::kTrueColor);
    EXPECT_EQ(sti.Pages().Count(), 3);
    EXPECT_EQ(sti.NearestMatch, 0);
}

// Without a size the picture has no rows and gives no data at all. With width 0 and height 3 there
// are three rows without pixels, and each still costs its closing zero, which makes 3 bytes.
TEST(AddPage, EmptyPictures) {
    TSti sti;
    Hold(sti, ThreePages(), "");
    TBitmap nothing;
    nothing.SetPixelFormat(TPixelFormat::pf24bit);
    ASSERT_EQ(TStiEditor(sti).AddPage(nothing, "", 0, 0, 0, -1, -1, -1), rc::kOk);
    EXPECT_EQ(sti.Page(3)->DataLength, 0u);
    TBitmap column;
    column.SetSize(0, 3);
    ASSERT_EQ(TStiEditor(sti).AddPage(column, "", 0, 0, 0, -1, -1, -1), rc::kOk);
    EXPECT_EQ(sti.Page(4)->DataLength, 3u);
    EXPECT_EQ(sti.Page(4)->Height, 3);
}

// The page count is a signed 16-bit field: a page past 32767 is refused
// before anything changes, replacing one still works, and the full image
// is written with a valid count.
TEST(AddPage, RefusesThePagePast32767) {
    fx::TempDir dir;
    TSti sti;
    Hold(sti, fx::Sti{}, dir / "many.sti");
    // Fills the image to its limit with ready-made records: 81 00 is one transparent pixel and the
    // end of the row. This spares encoding 32767 pictures.
    for (int i = 0; i < kMaxStiPages; ++i) {
        TStiRecord page;
        page.Width = 1;
        page.Height = 1;
        page.Data = {0x81, 0x00};
        page.DataLength = 2;
        TStiEditor(sti).AppendPage("p" + std::to_string(i) + ".bmp", std::move(page));
    }
    const auto palette = sti.Palette;
    TBitmap one = Picture(1, 1, {Rgb(1, 2, 3)});
    // Nearest matching and a transparent colour are both asked for, so the unchanged NearestMatch
    // and palette below prove that the refusal comes first. The second call shows that a name
    // without a matching page counts as an append too.
    EXPECT_EQ(TStiEditor(sti).AddPage(one, "", 1, 0, 0, 1, 2, 3), rc::kTooManyPages);
    EXPECT_EQ(TStiEditor(sti).AddPage(one, "other.bmp", 0, 0, 0, 1, 2, 3), rc::kTooManyPages);
    EXPECT_EQ(sti.Pages().Count(), kMaxStiPages);
    EXPECT_EQ(sti.NearestMatch, 0);
    EXPECT_EQ(sti.Palette, palette);
    // Allowed at the limit because the count doesn't grow. The page keeps the spelling it had, not
    // the one passed in.
    EXPECT_EQ(TStiEditor(sti).AddPage(one, "P77.BMP", 0, 0, 0, -1, -1, -1), rc::kOk);
    EXPECT_EQ(sti.Pages().Count(), kMaxStiPages);
    EXPECT_EQ(sti.Pages()[77], "p77.bmp");

    // Save writes only to a file that already exists, so a one-byte file is put there first.
    fx::WriteFile(dir / "many.sti", {1});
    ASSERT_EQ(TStiEditor(sti).Save(""), rc::kOk);
    const Bytes file = fx::ReadFile(dir / "many.sti");
    ASSERT_GE(file.size(), 30u);
    // FF 7F, lowest byte first, is 0x7FFF = 32767.
    EXPECT_EQ(file[28], 0xFF);
    EXPECT_EQ(file[29], 0x7F);
    // 832 bytes of header and palette, 16 per page in the table, 2 for each page left as it was,
    // and the new data of page 77.
    EXPECT_EQ(file.size(), 832u + 16u * kMaxStiPages + 2u * (kMaxStiPages - 1) + sti.Page(77)->DataLength);
}

// --- Save ------------------------------------------------------------------------------

TEST(Save, WritesHeaderPaletteTableAndData) {
    fx::TempDir dir;
    const std::string path = dir / "img.sti";
    fx::WriteFile(path, Bytes(5000, 0x77));  // longer than what is written
    fx::Sti image = ThreePages();
    TSti sti;
    Hold(sti, image, path);
    MarkCarriedBytes(sti);
    // Changes one colour in memory, the green of entry 200, so the comparison fails if Save writes
    // anything but the current palette. The expected image takes over the same palette in the next
    // line.
    sti.Palette[3 * 200 + 1] = 0x42;
    image.palette.assign(sti.Palette.begin(), sti.Palette.end());
    // Copied after the marking, since Expected takes the carried bytes from it.
    const Header header = sti.Header;

    ASSERT_EQ(TStiEditor(sti).DeletePage("img000.bmp"), rc::kOk);
    ASSERT_EQ(TStiEditor(sti).AddPage(EntriesPicture(2, 1, {0, 12}), "", 0, 5, -5, -1, -1, -1), rc::kOk);
    ASSERT_EQ(TStiEditor(sti).Save(""), rc::kOk);

    image.pages.erase(image.pages.begin());
    // Entry 0 becomes a transparent run of 1 and entry 12 a single literal, 4 bytes in all.
    image.pages.push_back(PageOf(2, 1, 5, -5, {0x81, 0x01, 12, 0x00}));
    const Bytes want = Expected(image, header);
    EXPECT_EQ(fx::ReadFile(path), want);
    // The 3x1 page takes 5 bytes, the 1x3 page 9 and the new one 4, so the last page starts at 5 +
    // 9 = 14.
    EXPECT_EQ(want.size(), 832u + 16 * 3 + (5 + 9 + 4));
    EXPECT_EQ(sti.Page(2)->DataOffset, 14u);
}

TEST(Save, WritesToAnotherExistingFile) {
    fx::TempDir dir;
    const std::string path = dir / "img.sti", other = dir / "copy.sti";
    fx::WriteFile(path, {1, 2, 3});
    fx::WriteFile(other, {});
    TSti sti;
    Hold(sti, ThreePages(), path);
    const Header header = sti.Header;
    // The target has to exist, but may be empty. Saving under another name doesn't redirect the
    // image: FileName stays the same and the first file isn't touched.
    ASSERT_EQ(TStiEditor(sti).Save(other), rc::kOk);
    EXPECT_EQ(fx::ReadFile(other), Expected(ThreePages(), header));
    EXPECT_EQ(fx::ReadFile(path), (Bytes{1, 2, 3}));
    EXPECT_EQ(sti.FileName, path);
}

TEST(Save, RefusesLibraryTrueColourAndMissingTarget) {
    fx::TempDir dir;
    const std::string path = dir / "img.sti";
    fx::WriteFile(path, {9});
    {
        TSti sti;
        Hold(sti, ThreePages(), path);
        // A BaseOffset other than 0 makes Save refuse with rc::kInsideLibrary, though the file
        // itself exists.
        sti.BaseOffset = 532;
        EXPECT_EQ(TStiEditor(sti).Save(""), rc::kInsideLibrary);
    }
    {
        TSti sti;
        Hold(sti, ThreePages(), path);
        sti.Header[16] = 4;
        EXPECT_EQ(TStiEditor(sti).Save(""), rc::kTrueColor);
    }
    {
        TSti sti;
        Hold(sti, ThreePages(), dir / "gone.sti");
        // Removes a page first, so that the count of 2 and the new offset further down can only
        // come from an update made during the failed save.
        ASSERT_EQ(TStiEditor(sti).DeletePage("img001.bmp"), rc::kOk);
        EXPECT_EQ(TStiEditor(sti).Save(""), rc::kTargetMissing);
        EXPECT_FALSE(fs::exists(dir / "gone.sti"));
        // The header and offsets were brought up to date before the test.
        EXPECT_EQ(Le16(sti.Header, 28), 2);
        // The remaining first page is 2x2: two rows of count, two pixels and end, 8 bytes.
        EXPECT_EQ(sti.Page(1)->DataOffset, 8u);
        EXPECT_EQ(TStiEditor(sti).Save(dir.path()), rc::kTargetMissing);  // a folder is no file
    }
    EXPECT_EQ(fx::ReadFile(path), (Bytes{9}));
}

// A write that fails midway is reported, and the old file stays whole: the
// new content goes to a file beside it that replaces it only when complete.
TEST(Save, FailedWriteLeavesTheOldFile) {
    fx::TempDir dir;
    const std::string path = dir / "img.sti";
    const Bytes old(700, 0x5A);
    fx::WriteFile(path, old);
    TSti sti;
    Hold(sti, ThreePages(), path);

    // The limit holds for the whole test process, so it and the signal action are saved for
    // restoring. With SIGXFSZ ignored, a write past the limit fails with an error instead of
    // killing the tests.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, since an unprivileged process couldn't
    // raise it again.
    small.rlim_cur = 512;  // less than the 832 bytes of header and palette
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after both settings are back. A failing ASSERT at this
    // point would return with the small limit still in force for the tests that follow.
    const rc result = TStiEditor(sti).Save("");
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(result, rc::kCannotWrite);
    EXPECT_EQ(fx::ReadFile(path), old);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) ++files, (void)e;
    EXPECT_EQ(files, 1) << "a partial file was left beside the target";
}

// A folder that takes no temporary file does not stop a save to a file the
// user may write: the file is written in place.
TEST(Save, WritableFileInUnwritableFolderIsWrittenInPlace) {
    // Permission bits don't hold back a superuser, so the test runs in a child without privileges
    // and is skipped where there can't be one.
    const std::string why = fx::WhyNoUnprivilegedChild();
    if (!why.empty()) GTEST_SKIP() << why;
    fx::ExpectInUnprivilegedChild([] {
        fx::TempDir dir;
        const std::string sub = dir / "ro";
        fs::create_directory(sub);
        const std::string path = sub + "/img.sti";
        fx::WriteFile(path, {4, 5});
        // Done after the file is in place, because creating it needs write permission on the
        // folder. The mode is put back right after the save: removing the folder's entries needs
        // that permission again.
        chmod(sub.c_str(), 0555);
        TSti sti;
        Hold(sti, ThreePages(), path);
        const rc result = TStiEditor(sti).Save("");
        chmod(sub.c_str(), 0755);
        EXPECT_EQ(result, rc::kOk);
        TSti back;
        EXPECT_EQ(back.Open(path, 0), rc::kOk);
        EXPECT_EQ(back.Pages().Count(), 3);
    });
}

// --- Delete ---------------------------------------------------------------------------

TEST(Delete, StopsAtTheFirstUnknownNameWithoutWriting) {
    fx::TempDir dir;
    const std::string path = dir / "img.sti";
    const Bytes original = ThreePages().Build();
    fx::WriteFile(path, original);
    TSti sti;
    Hold(sti, ThreePages(), path);
    // The first name is deleted in memory, the second stops the list and the third isn't reached,
    // so img002.bmp is still there. The file keeps its three pages because Save isn't run.
    EXPECT_EQ(TStiEditor(sti).Delete(TNameList{"img000.bmp", "nope.bmp", "img002.bmp"}), rc::kNoSuchPage);
    EXPECT_EQ(Names(sti), (std::vector<std::string>{"img001.bmp", "img002.bmp"}));
    EXPECT_EQ(fx::ReadFile(path), original);
}

TEST(Delete, DeletesAndWrites) {
    fx::TempDir dir;
    const std::string path = dir / "img.sti";
    fx::WriteFile(path, {0});
    TSti sti;
    fx::Sti image = ThreePages();
    // The data size goes from 22 to the 5 bytes of the one page left. Had the mirror been equal to
    // it, it would have become 5 as well.
    image.dataSizeMirror = 1234;  // differs from the data size: kept
    Hold(sti, image, path);
    const Header header = sti.Header;
    // Names stay with their pages, so a deletion doesn't renumber the rest and the order of the
    // list doesn't matter.
    EXPECT_EQ(TStiEditor(sti).Delete(TNameList{"IMG002.BMP", "img000.bmp"}), rc::kOk);
    fx::Sti want;
    want.pages = {image.pages[1]};
    want.dataSizeMirror = 1234;
    EXPECT_EQ(fx::ReadFile(path), Expected(want, header));
}

// With nothing to delete the save still runs: the one-byte file becomes the full image, and an
// image whose file is gone reports the missing target.
TEST(Delete, EmptyListWritesTheImageBack) {
    fx::TempDir dir;
    const std::string path = dir / "img.sti";
    fx::WriteFile(path, {0});
    TSti sti;
    Hold(sti, ThreePages(), path);
    EXPECT_EQ(TStiEditor(sti).Delete(TNameList{}), rc::kOk);
    EXPECT_EQ(fx::ReadFile(path), ThreePages().Build());

    TSti missing;
    Hold(missing, ThreePages(), dir / "missing.sti");
    EXPECT_EQ(TStiEditor(missing).Delete(TNameList{}), rc::kTargetMissing);
}

// --- Add ------------------------------------------------------------------------------

class AddTest : public ::testing::Test {
protected:
    // Leaves the file on disk and the image in memory equal. `header` is the reference for
    // Expected, and `original` serves the tests that demand an untouched file.
    void SetUp() override {
        path = dir / "img.sti";
        original = image.Build();
        fx::WriteFile(path, original);
        Hold(sti, image, path);
        header = sti.Header;
    }
    // A BMP file of entries of the default palette.
    std::string Bmp(const std::string& name, int width, int height, const std::vector<int>& entries) {
        const std::string p = dir / name;
        SaveBmpFile(p, EntriesPicture(width, height, entries));
        return p;
    }
    // Builds a command line as Add expects it, with a program name at index 0, so the first of
    // `args` is argument 1 with the letters. Arguments 4 and 5 are the offsets, 6 to 8 the
    // transparent colour. The pointers have to stay valid only during the call.
    TResult Add(const TNameList& files, std::vector<const char*> args) {
        args.insert(args.begin(), "editor");
        return TStiEditor(sti).Add(files, static_cast<std::int32_t>(args.size()), args.data());
    }

    // Declared first and so destroyed last: the folder outlives the image that was made from it.
    fx::TempDir dir;
    fx::Sti image = ThreePages();
    std::string path;
    Bytes original;
    TSti sti;
    Header header{};
};

// Only the first letter counts, in either case. The page is looked up by the file name without its
// folder, again ignoring case, and since no offsets are given the replaced page gets 0, 0 instead
// of -7, 8.
TEST_F(AddTest, LetterMReplacesThePageOfTheFileName) {
    const std::string bmp = Bmp("IMG001.BMP", 2, 1, {9, 0});
    for (const char* letters : {"m", "M-", "Mx"}) {
        // Brings back the three original pages in memory, so one round doesn't build on the last.
        Hold(sti, image, path);
        ASSERT_EQ(Add(TNameList{bmp}, {letters}), rc::kOk) << letters;
        fx::Sti want = image;
        want.pages[1] = PageOf(2, 1, 0, 0, {0x01, 9, 0x81, 0x00});
        EXPECT_EQ(fx::ReadFile(path), Expected(want, header)) << letters;
        EXPECT_EQ(sti.Pages()[1], "img001.bmp");
    }
}

TEST_F(AddTest, WithoutMPagesAreAppended) {
    const std::string bmp = Bmp("img001.bmp", 1, 1, {9});
    // No argument, an empty one, a dash, and an m in second place: none of them asks for
    // replacement. The same file given twice makes two equal pages, even though its name matches
    // an existing page.
    for (std::vector<const char*> args : {std::vector<const char*>{}, {""}, {"-"}, {"am"}}) {
        Hold(sti, image, path);
        ASSERT_EQ(Add(TNameList{bmp, bmp}, args), rc::kOk);
        fx::Sti want = image;
        want.pages.push_back(PageOf(1, 1, 0, 0, {0x01, 9, 0x00}));
        want.pages.push_back(want.pages.back());
        EXPECT_EQ(fx::ReadFile(path), Expected(want, header)) << args.size();
        EXPECT_EQ(sti.NearestMatch, 0);
    }
}

TEST_F(AddTest, OffsetsFromArgumentsFourAndFive) {
    const std::string bmp = Bmp("a.bmp", 1, 1, {9});
    // The dash fills the place of the letters and the two empty strings arguments 2 and 3. A
    // leading blank before a number is accepted.
    ASSERT_EQ(Add(TNameList{bmp}, {"-", "", "", "-3", " 12"}), rc::kOk);
    EXPECT_EQ(sti.Page(3)->OffsetX, -3);
    EXPECT_EQ(sti.Page(3)->OffsetY, 12);
    // Only the arguments below the count are read.
    std::vector<const char*> argv = {"editor", "-", "", "", "7", "junk", "x", "y", "z"};
    // With a count of 5 the last argument read is number 4, the 7. The junk behind it isn't looked
    // at, and the vertical offset stays 0.
    ASSERT_EQ(TStiEditor(sti).Add(TNameList{bmp}, 5, argv.data()), rc::kOk);
    EXPECT_EQ(sti.Page(4)->OffsetX, 7);
    EXPECT_EQ(sti.Page(4)->OffsetY, 0);
    argv[5] = "8";
    // Counts 6 to 8 read the vertical offset but don't yet cover all three colour values, so the
    // letters there do no harm. Only the count of 9 below reads the colour and fails on it.
    for (int count : {6, 7, 8}) ASSERT_EQ(TStiEditor(sti).Add(TNameList{bmp}, count, argv.data()), rc::kOk) << count;
    EXPECT_EQ(sti.Page(7)->OffsetY, 8);
    // 3 pages at the start, one from the first call, one from the count of 5 and three from the
    // loop.
    EXPECT_EQ(sti.Pages().Count(), 8);
    EXPECT_EQ(TStiEditor(sti).Add(TNameList{bmp}, 9, argv.data()), rc::kBadNumber);
}

TEST_F(AddTest, TransparentColourRebuildsTheEmptiedImage) {
    // Emptied in memory: Delete of every page would refuse to write it.
    for (const char* page : {"img000.bmp", "img001.bmp", "img002.bmp"})
        ASSERT_EQ(TStiEditor(sti).DeletePage(page), rc::kOk);
    const std::string bmp = dir / "pic.bmp";
    const std::uint32_t magenta = Rgb(255, 0, 255), blue = Rgb(0, 0, 200);
    SaveBmpFile(bmp, Picture(3, 1, {blue, magenta, blue}));
    // The given colour takes entry 0 although blue comes first in the picture, and blue becomes
    // entry 1. The row blue, magenta, blue is then a literal, a transparent run of 1 and a
    // literal.
    ASSERT_EQ(Add(TNameList{bmp}, {"-", "", "", "0", "0", "255", "0", "255"}), rc::kOk);
    EXPECT_EQ(edit::Entry(sti, 0), magenta);
    EXPECT_EQ(edit::Entry(sti, 1), blue);
    fx::Sti want;
    want.palette.assign(sti.Palette.begin(), sti.Palette.end());
    want.pages = {PageOf(3, 1, 0, 0, {0x01, 1, 0x81, 0x01, 1, 0x00})};
    EXPECT_EQ(fx::ReadFile(path), Expected(want, header));
}

TEST_F(AddTest, SecondLetterASelectsNearestAndStays) {
    const std::string bmp = dir / "near.bmp";
    SaveBmpFile(bmp, Picture(1, 1, {Rgb(40, 215, 21)}));  // nearest to entry 40
    ASSERT_EQ(Add(TNameList{bmp}, {"-A"}), rc::kOk);      // only a lower-case a counts
    EXPECT_EQ(sti.NearestMatch, 0);
    // The palette is full and lacks the colour, so without nearest matching the pixel falls to
    // entry 0 and is written as a transparent run.
    EXPECT_EQ(sti.Page(3)->Data[0], 0x81);
    ASSERT_EQ(Add(TNameList{bmp}, {"a"}), rc::kOk);  // the first letter is not the second
    EXPECT_EQ(sti.NearestMatch, 0);
    ASSERT_EQ(Add(TNameList{bmp}, {"-a"}), rc::kOk);
    EXPECT_EQ(sti.NearestMatch, 1);
    EXPECT_EQ(sti.Page(5)->Data[1], 40);
    // These letters ask for nothing, yet the colour is still mapped to entry 40: NearestMatch
    // belongs to the image and outlasts the call that set it.
    ASSERT_EQ(Add(TNameList{bmp}, {"--"}), rc::kOk);
    EXPECT_EQ(sti.NearestMatch, 1);
    EXPECT_EQ(sti.Page(6)->Data[1], 40);
}

struct BadNumberCase {
    const char* name;
    std::vector<const char*> args;
};

std::ostream& operator<<(std::ostream& os, const BadNumberCase& c) { return os << c.name; }

// Takes the parameter through WithParamInterface, because TestWithParam would bring in a second
// Test base next to that of AddTest.
class AddBadNumber : public AddTest, public ::testing::WithParamInterface<BadNumberCase> {};

// 100 comes before any file is loaded: the file named here does not exist
// and would raise if it were.
TEST_P(AddBadNumber, Gives100AndTouchesNothing) {
    EXPECT_EQ(Add(TNameList{dir / "missing.bmp"}, GetParam().args), rc::kBadNumber);
    EXPECT_EQ(sti.Pages().Count(), 3);
    // Several cases pass -a, which would switch nearest matching on. It stays off, so the numbers
    // are checked before the letters take effect.
    EXPECT_EQ(sti.NearestMatch, 0);
    EXPECT_EQ(fx::ReadFile(path), original);
}

// The first entry of a case is argument 1, so the offsets stand fourth and fifth. An empty string
// isn't a number there, 2y isn't read as 2, and the last value doesn't fit in 32 bits.
const BadNumberCase kBadNumbers[] = {
    {"LettersInX", {"-a", "", "", "abc"}},
    {"EmptyX", {"-a", "", "", ""}},
    {"TrailingLetterInY", {"-a", "", "", "1", "2y"}},
    {"RedNotANumber", {"-a", "", "", "1", "2", "red", "0", "0"}},
    {"BlueOutOfRange", {"-a", "", "", "1", "2", "0", "0", "99999999999"}},
};

INSTANTIATE_TEST_SUITE_P(Arguments, AddBadNumber, ::testing::ValuesIn(kBadNumbers),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AddTest, EightBitPictureGives101AfterEarlierPages) {
    const std::string good = Bmp("good.bmp", 1, 1, {9});
    const std::string eight = dir / "eight.bmp";
    fx::WriteFile(eight, edit::EightBitBmp(3, 2));
    // The list stops at the second picture. The third isn't added, and the save that would follow
    // a complete list doesn't happen.
    EXPECT_EQ(Add(TNameList{good, eight, good}, {"-"}), rc::kNot24Bit);
    EXPECT_EQ(sti.Pages().Count(), 4);  // the first one stays in memory
    EXPECT_EQ(fx::ReadFile(path), original);
}

// The platform's error comes back as the result of its cause, with its
// message.
TEST_F(AddTest, UnreadablePictureFailsWithThePlatformsMessageAndWritesNothing) {
    const std::string good = Bmp("good.bmp", 1, 1, {9});
    // The signature is right, but the file ends after four bytes, long before a BMP header is
    // complete.
    fx::WriteFile(dir / "bad.bmp", {'B', 'M', 1, 2});
    const std::pair<TNameList, rc> cases[] = {{TNameList{good, dir / "bad.bmp"}, rc::kInvalidPicture},
                                              {TNameList{dir / "none.bmp"}, rc::kFileNotFound}};
    for (const auto& [files, cause] : cases) {
        const TResult result = Add(files, {"-"});
        EXPECT_EQ(result, cause) << files[files.Count() - 1];
        // In both lists the last file is the one that fails, and the message has to name it.
        EXPECT_NE(result.detail.find(ExtractFileName(files[files.Count() - 1])), std::string::npos) << result.detail;
    }
    // The first list added its good picture before it failed. The second failed on its only file,
    // which makes 3 + 1.
    EXPECT_EQ(sti.Pages().Count(), 4);
    EXPECT_EQ(fx::ReadFile(path), original);
}

TEST_F(AddTest, AddPageAndSaveCodesPassThrough) {
    const std::string good = Bmp("good.bmp", 1, 1, {9});
    sti.Header[16] = 4;
    EXPECT_EQ(Add(TNameList{good}, {"-"}), rc::kTrueColor);
    sti.Header[16] = 0x28;
    // This refusal and the next are the ones Save gives. True colour above is refused as in the
    // tests of AddPage.
    sti.BaseOffset = 100;
    EXPECT_EQ(Add(TNameList{good}, {"-"}), rc::kInsideLibrary);
    sti.BaseOffset = 0;
    sti.FileName = dir / "elsewhere.sti";
    EXPECT_EQ(Add(TNameList{good}, {"-"}), rc::kTargetMissing);
    EXPECT_FALSE(fs::exists(dir / "elsewhere.sti"));
    EXPECT_EQ(fx::ReadFile(path), original);
}

TEST_F(AddTest, EmptyListWritesTheImageBack) {
    fx::WriteFile(path, {1});
    EXPECT_EQ(Add(TNameList{}, {"m"}), rc::kOk);
    EXPECT_EQ(fx::ReadFile(path), Expected(image, header));
}

// --- with the reader: export, add back, open again ---------------------------------

std::vector<TBitmap> RenderAll(TSti& sti) {
    // Uses EXPECT because ASSERT can't be used in a function that returns a value. A page that
    // fails still adds its bitmap, so places in the result match page numbers.
    std::vector<TBitmap> out;
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        TBitmap b;
        EXPECT_EQ(TStiDecoder(sti).RenderPage(i, b, 0, 0), rc::kOk);
        out.push_back(b);
    }
    return out;
}

TEST(EditRoundTrip, ExportedPagesAddedBackWithMGiveTheSameImage) {
    fx::TempDir dir;
    fs::current_path(dir.path());  // pages are exported under their names
    fx::Sti image;
    // The rows are written exactly as the editor would encode them, since the file is compared
    // byte for byte at the end. The first row is 2 transparent, entries 5 and 6, then 1
    // transparent: 5 pixels.
    image.pages = {PageOf(5, 2, 3, -2, {0x82, 0x02, 5, 6, 0x81, 0x00, 0x03, 7, 7, 7, 0x82, 0x00}),
                   fx::SolidPage(4, 3, 9, -1, 1), PageOf(130, 1, 0, 0, {})};
    // One row of 130 pixels: 1 transparent, 127 literals and 2 more. The high bit marks
    // transparent runs, so one count byte covers at most 127 literals and the 129 are split.
    image.pages[2].data = {0x81, 0x7F};
    image.pages[2].data.insert(image.pages[2].data.end(), 127, 11);
    image.pages[2].data.insert(image.pages[2].data.end(), {0x02, 12, 12, 0x00});
    const Bytes original = image.Build();
    fx::WriteFile(dir / "anim.sti", original);

    TSti sti;
    ASSERT_EQ(sti.Open(dir / "anim.sti", 0), rc::kOk);
    ASSERT_EQ(Names(sti), (std::vector<std::string>{"anim000.bmp", "anim001.bmp", "anim002.bmp"}));
    const std::vector<TBitmap> before = RenderAll(sti);
    TNameList names{"anim000.bmp", "anim001.bmp", "anim002.bmp"};
    ASSERT_EQ(TStiExporter(sti).Extract(names), rc::kOk);
    // The files are given in another order than the pages. The m makes each go back to the page of
    // its name, so the order in the image must not change.
    ASSERT_EQ(TStiEditor(sti).Add(TNameList{"anim002.bmp", "anim000.bmp", "anim001.bmp"}, 2,
                                  std::vector<const char*>{"editor", "m"}.data()),
              rc::kOk);

    TSti again;
    ASSERT_EQ(again.Open(dir / "anim.sti", 0), rc::kOk);
    // The file stores no page names. They match because opening derives them from the file's name
    // and the place of a page.
    EXPECT_EQ(Names(again), Names(sti));
    const std::vector<TBitmap> after = RenderAll(again);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(after[i] == before[i]) << i;
    // Added back without offsets the pages lose theirs; the rest is the file as it was.
    fx::Sti moved = image;
    for (fx::Page& p : moved.pages) p.offsetX = p.offsetY = 0;
    EXPECT_EQ(fx::ReadFile(dir / "anim.sti"), moved.Build());
}

// The same on the real files beside the project, when they are there.
TEST(EditRoundTrip, RealFilesKeepTheirPixels) {
    const std::string real = fx::RealDataDir();
    if (real.empty()) GTEST_SKIP() << "no real data";
    for (const char* name : {"scroll-bar.sti", "save-load-addons.sti", "loadscreentab.sti", "not-found-big.sti"}) {
        fx::TempDir dir;
        // Works on a copy, because Add writes back to the file that was opened.
        fs::copy_file(real + "/" + name, dir / name);
        fs::current_path(dir.path());
        TSti sti;
        ASSERT_EQ(sti.Open(dir / name, 0), rc::kOk) << name;
        const std::vector<std::string> names = Names(sti);
        const std::vector<TBitmap> before = RenderAll(sti);
        TNameList list;
        for (const std::string& n : names) list.Add(n);
        ASSERT_EQ(TStiExporter(sti).Extract(list), rc::kOk) << name;
        // Only the pixels and names are compared here, not the bytes: the offsets fall to 0 when
        // pages are added without them.
        ASSERT_EQ(TStiEditor(sti).Add(list, 2, std::vector<const char*>{"editor", "m"}.data()), rc::kOk) << name;
        TSti again;
        ASSERT_EQ(again.Open(dir / name, 0), rc::kOk) << name;
        EXPECT_EQ(Names(again), names) << name;
        const std::vector<TBitmap> after = RenderAll(again);
        ASSERT_EQ(after.size(), before.size()) << name;
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_TRUE(after[i] == before[i]) << name << " " << i;
    }
}

}  // namespace

// A page's width and height are signed 16-bit fields too: a picture of
// 32768 columns or rows is refused before anything changes; 32767 fits.
TEST(AddPage, RefusesAPictureLargerThanAPageCanBe) {
    struct Case {
        int width, height;
        rc expected;
    };
    // 32767 is the largest signed 16-bit value. Width and height are tried separately on both
    // sides of it.
    for (const Case& c : {Case{32768, 1, rc::kPictureTooLarge}, Case{1, 32768, rc::kPictureTooLarge},
                          Case{32767, 1, rc::kOk}, Case{1, 32767, rc::kOk}}) {
        fx::TempDir dir;
        TSti sti;
        Hold(sti, fx::Sti{}, dir / "big.sti");
        // With no pages in the image AddPage would rebuild the palette, so an unchanged palette
        // shows that the size was checked first.
        const auto palette = sti.Palette;
        TBitmap big;
        big.SetPixelFormat(TPixelFormat::pf24bit);
        big.SetSize(c.width, c.height);
        EXPECT_EQ(TStiEditor(sti).AddPage(big, "", 0, 0, 0, -1, -1, -1), c.expected) << c.width << "x" << c.height;
        if (c.expected == rc::kOk) {
            EXPECT_EQ(sti.Page(0)->Width, c.width);
            EXPECT_EQ(sti.Page(0)->Height, c.height);
        } else {
            EXPECT_EQ(sti.Pages().Count(), 0);
            EXPECT_EQ(sti.Palette, palette);
        }
    }
}
