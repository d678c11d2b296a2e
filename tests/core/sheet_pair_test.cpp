// sheet --png --json and create --sheet as a pair: the JSON records the
// sheet it belongs to (its size and the CRC-32 of its pixels), create
// refuses a picture the record does not match and takes a JSON without
// one; --smallest writes the same pixels and palette in a smaller file.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/sti_support.h"
#include "formats/Results.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "platform/Png.h"
#include "support/Cli.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;
using fx::Bytes;
using fx::RunCli;

nlohmann::json ReadJson(const std::string& path) { return nlohmann::json::parse(fx::ReadText(path)); }

// The record of the sheet's JSON is what the sheet's file holds, for an
// indexed image and for a 16-bit picture; and "format" says what the
// sheet's pixels are: palette indices, or 8-bit red, green and blue.
TEST(SheetPair, TheJsonRecordsItsSheet) {
    fx::TempDir dir;
    struct TCase {
        const char* name;
        Bytes image;
        const char* format;
    };
    const TCase cases[] = {
        {"Indexed", stitest::Build({stitest::PatternPage(30, 7, 1, -2), stitest::PatternPage(700, 3)}), "indexed"},
        {"SixteenBit", fx::TrueColorSti(3, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0841, 0x1234}), "RGB888"},
    };
    for (const TCase& c : cases) {
        const std::string image = dir / (std::string(c.name) + ".sti");
        fx::WriteFile(image, c.image);
        const std::string png = dir / (std::string(c.name) + ".png"), json = dir / (std::string(c.name) + ".json");
        const fx::CliOutcome o = RunCli({"sheet", image, "--png", png, "--json", json});
        ASSERT_EQ(o.status, 0) << c.name << ": " << o.err;
        const TPngImage sheet = LoadPngFile(png);
        const nlohmann::json meta = ReadJson(json)["meta"];
        EXPECT_EQ(meta["size"]["w"], sheet.Width) << c.name;
        EXPECT_EQ(meta["size"]["h"], sheet.Height) << c.name;
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(PngPixelsCrc(sheet)));
        EXPECT_EQ(meta["pixels"]["crc32"], crc) << c.name;
        EXPECT_EQ(meta["format"], c.format) << c.name;
        // The sheet's own header: colour type 3 (palette) or 2 (RGB), 8 bits.
        const Bytes file = fx::ReadFile(png);
        ASSERT_GT(file.size(), 26u);
        EXPECT_EQ(file[24], 8) << c.name;
        EXPECT_EQ(file[25], std::string(c.format) == "indexed" ? 3 : 2) << c.name;
    }
}

// A pair out of step is refused, naming both files, and nothing is
// written; a JSON without the record is taken as before; a record that is
// not one is a JSON that cannot be used.
TEST(SheetPair, CreateRefusesAPairThatDoesNotBelongTogether) {
    fx::TempDir dir;
    const Bytes first = stitest::Build({stitest::PatternPage(12, 5, 1, 1), fx::SolidPage(8, 8, 3)});
    fx::WriteFile(dir / "a.sti", first);
    // The same page sizes, other pixels: a sheet of the same size.
    fx::WriteFile(dir / "b.sti", stitest::Build({stitest::PatternPage(12, 5, 1, 1), fx::SolidPage(8, 8, 4)}));
    fx::WriteFile(dir / "c.sti", stitest::Build({fx::SolidPage(40, 30, 2)}));
    for (const char* name : {"a", "b", "c"})
        ASSERT_EQ(RunCli({"sheet", dir / (std::string(name) + ".sti"), "--png", dir / (std::string(name) + ".png"),
                          "--json", dir / (std::string(name) + ".json")})
                      .status,
                  0);
    // a's sheet with one index changed, as a paint program saves it.
    TPngImage edited = LoadPngFile(dir / "a.png");
    edited.Indices[3] = static_cast<std::uint8_t>(edited.Indices[3] + 1);
    std::array<std::uint8_t, 768> palette{};
    std::copy(edited.Palette.begin(), edited.Palette.end(), palette.begin());
    SavePngFile(dir / "edited.png", EncodePalettePng(edited.Width, edited.Height, edited.Indices, palette));
    // b's JSON without its record, and with a record that is none.
    nlohmann::json doc = ReadJson(dir / "b.json");
    doc["meta"].erase("pixels");
    fx::WriteText(dir / "norecord.json", doc.dump(2));
    doc["meta"]["pixels"] = "yes";
    fx::WriteText(dir / "badrecord.json", doc.dump(2));

    struct TCase {
        const char* name;
        std::string png, json;
        rc result;
    };
    const TCase cases[] = {
        {"TheirOwn", dir / "a.png", dir / "a.json", rc::kOk},
        {"AnotherImagesSheet", dir / "c.png", dir / "a.json", rc::kSheetMismatch},
        {"ASheetOfTheSameSize", dir / "a.png", dir / "b.json", rc::kSheetMismatch},
        {"OneIndexEdited", dir / "edited.png", dir / "a.json", rc::kSheetMismatch},
        {"NoRecord", dir / "a.png", dir / "norecord.json", rc::kOk},
        {"NotARecord", dir / "a.png", dir / "badrecord.json", rc::kBadSheet},
    };
    for (const TCase& c : cases) {
        const std::string out = dir / (std::string(c.name) + ".sti");
        const fx::CliOutcome o = RunCli({"create", out, "--sheet", c.png, c.json});
        EXPECT_EQ(o.Result(), c.result) << c.name << ": " << o.err;
        EXPECT_EQ(fs::exists(out), c.result == rc::kOk) << c.name;
        if (c.result == rc::kSheetMismatch) {
            EXPECT_NE(o.err.find(c.png), std::string::npos) << c.name << ": " << o.err;
            EXPECT_NE(o.err.find(c.json), std::string::npos) << c.name << ": " << o.err;
        }
    }
    // Their own pair makes the image again.
    TSti a, made;
    ASSERT_EQ(a.Open(dir / "a.sti", 0), rc::kOk);
    ASSERT_EQ(made.Open(dir / "TheirOwn.sti", 0), rc::kOk);
    ASSERT_EQ(made.Pages().Count(), a.Pages().Count());
    for (int i = 0; i < a.Pages().Count(); ++i) {
        std::vector<std::uint8_t> x, y;
        TStiDecoder(a).PageIndices(i, x);
        TStiDecoder(made).PageIndices(i, y);
        EXPECT_EQ(x, y) << i;
    }
}

// --smallest: the sheet's indices and palette as the default writes them
// (and as the image draws them), in a file no larger. On the sample, a
// generated image of many pages, and the real font when it is there.
TEST(SheetPair, SmallestKeepsThePixelsAndPalette) {
    fx::TempDir dir;
    std::vector<std::string> images = {std::string(VELMORA_SOURCE_DIR) + "/samples/tiles.sti"};
    std::vector<fx::Page> pages;
    for (int i = 0; i < 400; ++i)
        pages.push_back(
            stitest::PatternPage(static_cast<std::int16_t>(5 + i % 41), static_cast<std::int16_t>(3 + i % 17)));
    fx::WriteFile(dir / "many.sti", stitest::Build(pages));
    images.push_back(dir / "many.sti");
    if (const std::string real = fx::RealDataDir(); !real.empty() && fs::exists(real + "/FONT10ARIAL.sti"))
        images.push_back(real + "/FONT10ARIAL.sti");
    for (const std::string& image : images) {
        SCOPED_TRACE(image);
        ASSERT_EQ(RunCli({"sheet", image, "--png", dir / "default.png"}).status, 0);
        const fx::CliOutcome o = RunCli({"sheet", image, "--png", dir / "smallest.png", "--smallest"});
        ASSERT_EQ(o.status, 0) << o.err;
        const TPngImage a = LoadPngFile(dir / "default.png"), b = LoadPngFile(dir / "smallest.png");
        TSti sti;
        ASSERT_EQ(sti.Open(image, 0), rc::kOk);
        std::vector<std::uint8_t> indices;
        int width = 0, height = 0;
        ASSERT_EQ(TStiDecoder(sti).RenderSheetIndices(indices, width, height, TStiDecoder(sti).WholePagesSheetWidth()),
                  rc::kOk);
        EXPECT_EQ(b.Width, width);
        EXPECT_EQ(b.Height, height);
        EXPECT_TRUE(b.Indices == indices);
        EXPECT_TRUE(a.Indices == indices);
        EXPECT_TRUE(std::equal(sti.Palette.begin(), sti.Palette.end(), b.Palette.begin(), b.Palette.end()));
        EXPECT_EQ(b.PaletteAlpha, a.PaletteAlpha);
        EXPECT_LE(fs::file_size(dir / "smallest.png"), fs::file_size(dir / "default.png"));
    }
    EXPECT_EQ(RunCli({"sheet", images[0], dir / "s.bmp", "--smallest"}).status, 64);
}

}  // namespace
