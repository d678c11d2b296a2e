// The bundled samples: the committed files are what the generator writes,
// and they open as the images they are meant to be.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "platform/Pcx.h"
#include "support/PcxFile.h"
#include "sti_support.h"

namespace {

// Built from the source folder set at build time, so the samples are found whatever the current
// folder is.
const std::string kSamples = std::string(VELMORA_SOURCE_DIR) + "/samples";

TEST(StiSamples, CommittedFilesAreWhatTheGeneratorWrites) {
    fx::TempDir dir;
    const std::string cmd = std::string("'") + VELMORA_MKSAMPLES + "' '" + dir.path() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    for (const char* name : {"tiles.sti", "picture16.sti", "backdrop.pcx"}) {
        const fx::Bytes fresh = fx::ReadFile(dir / name);
        ASSERT_FALSE(fresh.empty()) << name;
        EXPECT_TRUE(fresh == fx::ReadFile(kSamples + "/" + name))
            << name << " in samples/ differs from the generator's output; run velmora-mksamples samples";
    }
}

TEST(StiSamples, TilesHoldEightPagesThatDecode) {
    TSti sti;
    ASSERT_EQ(sti.Open(kSamples + "/tiles.sti", 0), rc::kOk);
    EXPECT_FALSE(sti.IsTrueColor());
    ASSERT_EQ(sti.Pages().Count(), 8);
    EXPECT_EQ(sti.Pages()[0], "tiles000.bmp");
    std::uint32_t total = 0;
    for (int i = 0; i < 8; ++i) {
        const TStiRecord& page = *sti.Page(i);
        total += page.DataLength;
        TBitmap bitmap;
        ASSERT_EQ(TStiDecoder(sti).RenderPage(i, bitmap, 0, 0), rc::kOk);
        EXPECT_EQ(bitmap.Width(), page.Width);
        // Every page has transparent pixels and drawn ones.
        int clear = 0;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x) clear += bitmap.Pixel(x, y) == sti.TransparentColor;
        EXPECT_GT(clear, 0) << i;
        EXPECT_LT(clear, bitmap.Width() * bitmap.Height()) << i;
    }
    EXPECT_EQ(total, sti.DataSize());
}

TEST(StiSamples, Picture16IsOneTrueColorPicture) {
    TSti sti;
    ASSERT_EQ(sti.Open(kSamples + "/picture16.sti", 0), rc::kOk);
    EXPECT_TRUE(sti.IsTrueColor());
    ASSERT_EQ(sti.Pages().Count(), 1);
    EXPECT_EQ(sti.Pages()[0], "picture16.bmp");
    TBitmap bitmap;
    ASSERT_EQ(TStiDecoder(sti).RenderTrueColor(bitmap), rc::kOk);
    EXPECT_EQ(bitmap.Width(), 64);
    EXPECT_EQ(bitmap.Height(), 48);
    // Red grows to the right, green downwards.
    EXPECT_EQ(bitmap.Pixel(63, 0) & 0xFF, 248u);
    EXPECT_EQ(bitmap.Pixel(0, 0) & 0xFF, 0u);
    EXPECT_EQ((bitmap.Pixel(0, 47) >> 8) & 0xFF, 248u);
}

// The PCX picture is one the game reads as it is meant (bytes per line the
// width, every line's runs inside it), on the palette of tiles.sti, and its
// flowers use entries of 0xC0 and more, which the stream must escape.
TEST(StiSamples, BackdropIsAnEightBitPcxOnTheTilesPalette) {
    const fx::Bytes bytes = fx::ReadFile(kSamples + "/backdrop.pcx");
    const fx::PcxRead read = fx::ReadGamePcx(bytes);
    ASSERT_TRUE(read.ok) << read.why;
    EXPECT_EQ(read.width, 96);
    EXPECT_EQ(read.height, 64);
    EXPECT_EQ(read.bits, 8);
    EXPECT_EQ(read.planes, 1);
    EXPECT_EQ(read.bytesPerLine, 96);
    EXPECT_TRUE(PcxGameProblems(bytes).empty());
    TSti tiles;
    ASSERT_EQ(tiles.Open(kSamples + "/tiles.sti", 0), rc::kOk);
    EXPECT_TRUE(std::equal(read.palette.begin(), read.palette.end(), tiles.Palette.Bytes().begin()));
    EXPECT_TRUE(std::any_of(read.indices.begin(), read.indices.end(), [](std::uint8_t i) { return i >= 0xC0; }));

    const TPcxImage pcx = LoadPcxFile(kSamples + "/backdrop.pcx");
    EXPECT_FALSE(pcx.TrueColour);
    EXPECT_TRUE(std::equal(pcx.Indices.begin(), pcx.Indices.end(), read.indices.begin(), read.indices.end()));
}

}  // namespace
