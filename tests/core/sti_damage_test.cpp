// Damaged pages and the decoder's loops: what makes a page damaged and the
// words that say why; every way of decoding a page (in blocks, clipped, a
// row at a time, reduced) giving the same pixels, sound or damaged; and a
// damaged page never showing what the bitmap held before.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "formats/Sti.h"
#include "formats/StiDecode.h"
#include "formats/StiDecoder.h"
#include "sti_support.h"

namespace {

using fx::Bytes;

struct DamageCase {
    const char* name;
    std::int16_t width;
    std::int16_t height;
    Bytes data;
    const char* says;  // "" for a sound page
};

std::ostream& operator<<(std::ostream& os, const DamageCase& c) { return os << c.name; }

const DamageCase kDamageCases[] = {
    {"SoundRows", 3, 2, stitest::EncodeRows({{1, 0, 2}, {0, 0, 3}}), ""},
    {"BytesAfterTheLastRowAreIgnored", 2, 1, {0x02, 7, 8, 0x85, 9}, ""},
    {"TransparentRowEndedByAnEmptyLiteral", 4, 1, {0x84, 0x00}, ""},
    {"NoPixelsWhateverTheData", 0, 5, {0x85, 0x99}, ""},
    {"NoData", 4, 3, {}, "its data end in row 0, with 0 of its 3 rows filled"},
    {"DataEndAfterARow", 2, 2, {0x02, 1, 2}, "its data end in row 1, with 1 of its 2 rows filled"},
    {"LiteralCutByTheEnd", 3, 1, {0x03, 1, 2}, "its data end in row 0, with 0 of its 1 rows filled"},
    // Transparent runs never end a row: the row waits for a literal run.
    {"TransparentRunsLeaveTheRowOpen", 2, 1, {0x82}, "its data end in row 0"},
    {"LiteralPastTheWidth",
     3,
     2,
     {0x03, 1, 2, 3, 0x04, 1, 2, 3, 4},
     "the runs of row 1 reach 4 pixels, past the page's width of 3"},
    {"TransparentPastTheWidth",
     4,
     1,
     {0x83, 0x82, 0x00},
     "the runs of row 0 reach 5 pixels, past the page's width of 4"},
};

class StiDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(StiDamageTest, RunsSayWhyAndTheFastPathAgrees) {
    const DamageCase& c = GetParam();
    const std::string why = stidecode::RunsDamage(c.data.data(), c.data.size(), static_cast<std::uint16_t>(c.width),
                                                  static_cast<std::uint16_t>(c.height));
    if (*c.says == 0)
        EXPECT_EQ(why, "");
    else
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    // The loops that copy runs in blocks take exactly the sound pages.
    if (c.width > 0 && c.height > 0) {
        std::vector<std::uint8_t> indices(std::size_t(c.width) * std::size_t(c.height) + stidecode::kIndexSlack);
        EXPECT_EQ(stidecode::DecodeIndices(c.data.data(), c.data.size(), c.width, c.height, indices.data()),
                  why.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StiDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Random pages, mostly damaged ones: runs that overrun, data cut short,
// random bytes, and sound pattern pages between them.
std::vector<fx::Page> RandomPages(std::mt19937& rng, int count) {
    std::vector<fx::Page> pages;
    for (int i = 0; i < count; ++i) {
        const auto width = static_cast<std::int16_t>(1 + rng() % 40), height = static_cast<std::int16_t>(1 + rng() % 9);
        fx::Page page = stitest::PatternPage(width, height);
        switch (rng() % 4) {
            case 0:
                page.data.resize(rng() % page.data.size());
                break;
            case 1:
                page.data.insert(page.data.begin() + static_cast<std::ptrdiff_t>(rng() % page.data.size()),
                                 static_cast<std::uint8_t>(0x80 + rng() % 128));
                break;
            case 2:
                for (auto& b : page.data)
                    if (rng() % 7 == 0) b = static_cast<std::uint8_t>(rng());
                break;
            default:
                break;  // sound
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

// Every row the row decoder gives is that row of PageIndices and of
// RenderPage, asked for in any order; a sound page's reduction by whole
// boxes is the average of its boxes.
TEST(StiDecodeAgreement, RowsAreThoseOfTheWholePage) {
    std::mt19937 rng(5);
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, "random.sti", stitest::Build(RandomPages(rng, 120)));
    stidecode::TStored colours[256];
    stidecode::StoredPalette(sti.Palette.data(), colours);
    int damaged = 0;
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        const TStiRecord& page = *sti.Page(i);
        damaged += !stidecode::PageDamage(page).empty();
        std::vector<std::uint8_t> indices;
        ASSERT_EQ(TStiDecoder(sti).PageIndices(i, indices), rc::kOk);
        TBitmap bitmap;
        ASSERT_EQ(TStiDecoder(sti).RenderPage(i, bitmap, 0, 0), rc::kOk);
        stidecode::TPageRows rows(page.Data.data(), page.DataLength, page.Width, page.Height);
        for (int k = 0; k < page.Height; ++k) {
            const int y = page.Height - 1 - k;  // bottom up, as a BMP is written
            ASSERT_TRUE(
                std::equal(indices.begin() + y * page.Width, indices.begin() + (y + 1) * page.Width, rows.Indices(y)))
                << "page " << i << " row " << y;
            ASSERT_TRUE(std::equal(bitmap.ScanLine(y), bitmap.ScanLine(y) + bitmap.RowBytes(), rows.Bgr(y, colours)))
                << "page " << i << " row " << y;
        }
    }
    EXPECT_GT(damaged, 40) << "the pages are mostly damaged";
    EXPECT_LT(damaged, 120) << "and some are sound";
}

TEST(StiDecodeAgreement, ReductionAveragesEachBoxOverItsOpaquePixels) {
    // 4 x 2 reduced to 2 x 1: boxes of 2 x 2. The right box holds one
    // see-through pixel.
    const std::vector<std::vector<std::uint8_t>> rows = {{10, 20, 0, 40}, {30, 40, 50, 60}};
    const Bytes data = stitest::EncodeRows(rows);
    std::uint8_t rgba[256 * 4];
    for (int i = 0; i < 256; ++i) {
        rgba[4 * i] = static_cast<std::uint8_t>(i);
        rgba[4 * i + 1] = static_cast<std::uint8_t>(2 * i);
        rgba[4 * i + 2] = static_cast<std::uint8_t>(255 - i);
        rgba[4 * i + 3] = i == 0 ? 0 : 255;
    }
    std::vector<std::uint8_t> out(2 * 4, 0xEE);
    stidecode::DecodeReducedRgba(data.data(), data.size(), 4, 2, rgba, 2, 1, out.data(), 8);
    auto expect = [&](int x, std::vector<int> entries, int seeThrough) {
        for (int k = 0; k < 3; ++k) {
            int sum = 0;
            for (int e : entries) sum += rgba[4 * e + k];
            EXPECT_EQ(out[std::size_t(4 * x + k)], sum / int(entries.size())) << "column " << x << " channel " << k;
        }
        EXPECT_EQ(out[std::size_t(4 * x + 3)], 255 * int(entries.size()) / (int(entries.size()) + seeThrough));
    };
    expect(0, {10, 20, 30, 40}, 0);
    expect(1, {40, 50, 60}, 1);
}

// A damaged page drawn into the bitmap of the page before shows black
// where its runs do not reach, not the page before.
TEST(StiDamagedPage, DrawnAfterAnotherPageShowsNoneOfIt) {
    fx::TempDir dir;
    TSti sti;
    for (const std::int16_t side : {std::int16_t(6), std::int16_t(300)}) {  // two passes, and straight into the bitmap
        fx::Page damaged = stitest::FilledPage(side, side, 7);
        damaged.data.resize(damaged.data.size() / 3);
        stitest::OpenBytes(sti, dir, "two.sti", stitest::Build({stitest::FilledPage(side, side, 9), damaged}));
        TBitmap bitmap;
        ASSERT_EQ(TStiDecoder(sti).RenderPage(0, bitmap, 0, 0), rc::kOk);
        ASSERT_EQ(TStiDecoder(sti).RenderPage(1, bitmap, 0, 0), rc::kOk);
        EXPECT_EQ(bitmap.Pixel(0, 0), fx::DefaultPaletteColour(7)) << side;
        EXPECT_EQ(bitmap.Pixel(side - 1, side - 1), 0u) << side;
        EXPECT_NE(stidecode::PageDamage(*sti.Page(1)), "") << side;
        EXPECT_EQ(stidecode::PageDamage(*sti.Page(0)), "") << side;
    }
}

// Data the entry claims beyond the end of the file make the page damaged,
// even when the runs the file holds fill it.
TEST(StiDamagedPage, DataBeyondTheFile) {
    fx::TempDir dir;
    TSti sti;
    Bytes b = stitest::Build({stitest::FilledPage(3, 2, 5), stitest::FilledPage(4, 2, 6)});
    const std::uint32_t length = static_cast<std::uint32_t>(stitest::FilledPage(4, 2, 6).data.size());
    stitest::PutEntry32(b, 1, 4, length + 100);
    stitest::OpenBytes(sti, dir, "long.sti", b);
    EXPECT_EQ(stidecode::PageDamage(*sti.Page(0)), "");
    const std::string why = stidecode::PageDamage(*sti.Page(1));
    EXPECT_NE(why.find("its " + std::to_string(length + 100) + " bytes of data"), std::string::npos) << why;
    EXPECT_NE(why.find("reach past the end of the file, which holds " + std::to_string(length)), std::string::npos)
        << why;
}

}  // namespace
