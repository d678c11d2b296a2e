// Pages too large to be held whole are extracted a row at a time (BMP) or
// a stripe of rows at a time (PNG): the files are the ones the whole-page
// encoders give, byte for byte, whether a page is extracted alone or among
// the 64 and more pages that go through the export pipeline.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiExporter.h"
#include "platform/Bmp.h"
#include "support/Fixtures.h"

namespace {

using fx::Bytes;

// 4100 x 4097 pixels: just over the 4096 x 4096 beyond which pages are
// streamed. How each case's rows are encoded:
enum class TRows {
    kSound,        // see-through runs to one literal pixel at the row's end
    kPastTheEdge,  // every seventh row's literal run reaches 2 pixels past the edge
};
constexpr int kWidth = 4100;
constexpr int kHeight = 4097;

fx::Page BigPage(TRows kind) {
    Bytes rows;
    for (int y = 0; y < kHeight; ++y) {
        int left = kWidth - 1;
        for (; left >= 127; left -= 127) rows.push_back(0xFF);
        if (left > 0) rows.push_back(static_cast<std::uint8_t>(0x80 + left));
        const auto index = static_cast<std::uint8_t>(1 + y % 250);
        if (kind == TRows::kPastTheEdge && y % 7 == 0)
            rows.insert(rows.end(), {3, index, static_cast<std::uint8_t>(index + 1), 9});
        else
            rows.insert(rows.end(), {1, index});
    }
    return fx::Page{kWidth, kHeight, -3, 7, rows};
}

// A small page of a few literal runs.
fx::Page SmallPage(int i) {
    const auto v = static_cast<std::uint8_t>(10 + i % 200);
    return fx::Page{4, 2, static_cast<std::int16_t>(i), 1, {4, v, 1, v, 2, 0x82, 2, 5, 6}};
}

struct TCase {
    const char* name;
    TRows rows;
    int pages;  // the big page is page pages / 2
};

class StreamedExtract : public ::testing::TestWithParam<TCase> {};

TEST_P(StreamedExtract, FilesAreTheWholePageEncodersBytes) {
    const TCase& c = GetParam();
    fx::TempDir dir;
    std::filesystem::current_path(dir.path());
    fx::Sti image;
    for (int i = 0; i < c.pages; ++i) image.pages.push_back(i == c.pages / 2 ? BigPage(c.rows) : SmallPage(i));
    fx::WriteFile(dir / "big.sti", image.Build());
    TSti sti;
    ASSERT_EQ(sti.Open(dir / "big.sti", 0), rc::kOk);
    TNameList names;
    for (int i = 0; i < sti.Pages().Count(); ++i) names.Add(sti.Pages()[i]);

    ASSERT_EQ(TStiExporter(sti).Extract(names), rc::kOk);
    ASSERT_EQ(TStiExporter(sti).ExtractPng(names), rc::kOk);
    TStiDecoder decoder(sti);
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        const std::string name = sti.Pages()[i];
        TBitmap bitmap;
        ASSERT_EQ(decoder.RenderPage(i, bitmap, 0, 0), rc::kOk) << name;
        EXPECT_TRUE(fx::ReadFile(dir / name) == EncodeBmp24(bitmap)) << name;
        std::vector<std::uint8_t> png;
        ASSERT_EQ(TStiExporter(sti).EncodePagePng(i, png), rc::kOk) << name;
        const std::string pngName = name.substr(0, name.size() - 4) + ".png";
        EXPECT_TRUE(fx::ReadFile(dir / pngName) == png) << pngName;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, StreamedExtract,
                         ::testing::Values(TCase{"AloneSound", TRows::kSound, 1},
                                           TCase{"AlonePastTheEdge", TRows::kPastTheEdge, 1},
                                           TCase{"PipelinedSound", TRows::kSound, 70},
                                           TCase{"PipelinedPastTheEdge", TRows::kPastTheEdge, 70}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
