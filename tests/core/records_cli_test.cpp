// velmora-cli and what the game needs kept: the per-page records through
// PNGs, sheets and create; info and list --json; offsets, colours not in the
// palette, wide pages and 16-bit pictures.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "platform/Bmp.h"
#include "platform/Png.h"
#include "sti_support.h"
#include "support/Cli.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;
using fx::Bytes;
using fx::RunCli;
using fx::SortedFiles;
using fx::Words;

// Counts line ends, so a last line without a newline is not counted. A message that is one
// complete line gives 1.
std::size_t Lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Every test starts from a newly written copy of the animation: four pages, each with a record of
// 16 bytes.
class RecordsCli : public ::testing::Test {
protected:
    void SetUp() override {
        anim = dir / "anim.sti";
        fx::WriteFile(anim, stitest::Animation());
    }
    fx::TempDir dir;
    std::string anim;
};

TEST_F(RecordsCli, ExtractPngThenAddEveryPageGivesTheFileBackByteForByte) {
    ASSERT_EQ(RunCli({"extract", anim, "--png", "-C", dir / "png"}).status, 0);
    const auto r = RunCli(Words({"add", anim, "-m"}, SortedFiles(dir / "png")));
    ASSERT_EQ(r.status, 0) << r.err;
    // Success alone is not enough: the command must also have had nothing to warn about.
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_EQ(fx::ReadFile(anim), stitest::Animation());
}

TEST_F(RecordsCli, CreateFromThePagePngsWritesTheRecordsBack) {
    ASSERT_EQ(RunCli({"extract", anim, "--png", "-C", dir / "png"}).status, 0);
    const auto r = RunCli(Words({"create", dir / "made.sti", "--palette", anim}, SortedFiles(dir / "png")));
    ASSERT_EQ(r.status, 0) << r.err;
    TSti a, b;
    ASSERT_EQ(a.Open(anim, 0), rc::kOk);
    ASSERT_EQ(b.Open(dir / "made.sti", 0), rc::kOk);
    // Equal records prove something only if the new image has a block of them, so that is made
    // sure of first.
    ASSERT_EQ(b.Records(), TStiRecords::kKept);
    EXPECT_EQ(b.PageRecords(), a.PageRecords());
}

// The sheet's JSON gives each frame its record; create --sheet takes them
// back, and a field edited in the JSON wins over the stored bytes.
TEST_F(RecordsCli, SheetJsonCarriesTheRecordsIntoCreate) {
    ASSERT_EQ(RunCli({"sheet", anim, "--png", dir / "s.png", "--json", dir / "s.json"}).status, 0);
    nlohmann::json doc = nlohmann::json::parse(fx::ReadText(dir / "s.json"));
    ASSERT_EQ(doc["frames"].size(), 4u);
    // The bytes hold the same fields in stored order. 05 is the wall orientation, 34 12 is 0x1234
    // with its low byte first, and 02 and 03 at bytes 8 and 9 are the frames and the flags. The a3
    // at byte 10 has no field of its own here, which is why the raw bytes travel along.
    const nlohmann::json& third = doc["frames"][2]["record"];
    EXPECT_EQ(third["numberOfFrames"], 2);
    EXPECT_EQ(third["flags"], 3);
    EXPECT_EQ(third["tileLocationIndex"], 0x1234);
    EXPECT_EQ(third["wallOrientation"], 5);
    EXPECT_EQ(third["bytes"], "05013412000000000203a30000000000");

    auto made = RunCli({"create", dir / "made.sti", "--palette", anim, "--sheet", dir / "s.png", dir / "s.json"});
    ASSERT_EQ(made.status, 0) << made.err;
    TSti a, b;
    ASSERT_EQ(a.Open(anim, 0), rc::kOk);
    ASSERT_EQ(b.Open(dir / "made.sti", 0), rc::kOk);
    EXPECT_EQ(b.PageRecords(), a.PageRecords());

    // Only the named field is changed and the old bytes string stays, so the two now disagree. The
    // field must win for its own byte and the string for the others.
    doc["frames"][1]["record"]["numberOfFrames"] = 9;
    fx::WriteText(dir / "edited.json", doc.dump());
    made = RunCli({"create", dir / "edited.sti", "--palette", anim, "--sheet", dir / "s.png", dir / "edited.json"});
    ASSERT_EQ(made.status, 0) << made.err;
    TSti c;
    ASSERT_EQ(c.Open(dir / "edited.sti", 0), rc::kOk);
    EXPECT_EQ(c.PageRecord(1).NumberOfFrames, 9);
    EXPECT_EQ(c.PageRecord(1).Bytes[10], 0xA2) << "the bytes not edited stay";

    // The number of frames is stored in a single byte, so 300 cannot be kept. The value must be
    // refused with the field's name, not cut to 300 - 256 = 44.
    doc["frames"][1]["record"]["numberOfFrames"] = 300;
    fx::WriteText(dir / "bad.json", doc.dump());
    made = RunCli({"create", dir / "bad.sti", "--palette", anim, "--sheet", dir / "s.png", dir / "bad.json"});
    EXPECT_EQ(made.Result(), rc::kBadSheet);
    EXPECT_NE(made.err.find("numberOfFrames"), std::string::npos) << made.err;
    EXPECT_FALSE(fs::exists(dir / "bad.sti"));
}

TEST_F(RecordsCli, EditsOfAMismatchedBlockAreRefusedNamingFileAndMismatch) {
    Bytes bad = stitest::Animation();
    // Only the size given in the header is changed, to 60. Four pages need 4 x 16 = 64, and the
    // mismatch has to be seen from those two numbers.
    fx::Put32(bad, 48, 60);
    fx::WriteFile(anim, bad);
    const std::string bmp = dir / "p.bmp";
    TBitmap picture;
    picture.SetSize(2, 2);
    SaveBmpFile(bmp, picture);
    // One edit adds a page and the other takes one away. Both would have to rewrite the block of
    // records, so both must be refused with the file left as it was.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"add", anim, bmp}, std::vector<std::string>{"delete", anim, "anim001.bmp"}}) {
        SCOPED_TRACE(args[0]);
        const auto r = RunCli(args);
        EXPECT_EQ(r.Result(), rc::kRecordsMismatch);
        EXPECT_NE(r.err.find(anim), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("60 bytes, but 4 pages need 16 x 4 = 64"), std::string::npos) << r.err;
        EXPECT_EQ(Lines(r.err), 1u) << r.err;
        EXPECT_EQ(fx::ReadFile(anim), bad);
    }
    // Shown as ever.
    EXPECT_EQ(RunCli({"list", anim}).status, 0);
    // Looking at such a file still succeeds. The mismatch is told as part of the normal output.
    const auto info = RunCli({"info", anim});
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("do not match the pages"), std::string::npos) << info.out;
}

// The row looked for below is page 2, whose record also appears in the sheet test: its location
// 0x1234 is printed in decimal as 4660, with wall 5, 2 frames and flags 3.
TEST_F(RecordsCli, InfoPrintsTheHeaderInWordsAndThePagesWithTheirRecords) {
    const auto r = RunCli({"info", anim});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line :
         {"Kind:           indexed, 4 pages\n", "Colours:        0\n", "Page records:   16 bytes a page (64 bytes)\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    // Page, stored size, width, height, offsets, then wall, tiles, location,
    // current frame, frames, flags.
    EXPECT_NE(r.out.find("anim002.bmp                             14        5     2      -3    3     "
                         "5    1     4660     0     2      3\n"),
              std::string::npos)
        << r.out;

    fx::WriteFile(dir / "pic.sti", fx::TrueColorSti(3, 2, std::vector<std::uint16_t>(6, 0)));
    const auto picture = RunCli({"info", dir / "pic.sti"});
    ASSERT_EQ(picture.status, 0) << picture.err;
    EXPECT_NE(picture.out.find("Kind:           one 16-bit picture\n"), std::string::npos) << picture.out;
    EXPECT_NE(picture.out.find("Picture size:   3 x 2\n"), std::string::npos) << picture.out;

    // A single page must be written as "1 page", without the plural.
    fx::WriteFile(dir / "one.sti", stitest::Build({stitest::PatternPage(3, 2)}));
    const auto one = RunCli({"info", dir / "one.sti"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_NE(one.out.find("Kind:           indexed, 1 page\n"), std::string::npos) << one.out;

    EXPECT_EQ(RunCli({"info", dir / "missing.sti"}).Result(), rc::kFileNotFound);
    // Leaving out the file is a wrong command line, unlike naming one that does not exist.
    EXPECT_EQ(RunCli({"info"}).status, 64);
}

TEST_F(RecordsCli, InfoPrintsWholeRowsForLongPageNames) {
    // Page names as long as a file name may make them: every column stays.
    const std::string name(236, 'n');
    // The page names come to 236 + 7 = 243 characters, far wider than their column. The row must
    // then go on after a single space with no number cut off.
    fx::WriteFile(dir / (name + ".sti"), stitest::Animation());
    const auto r = RunCli({"info", dir / (name + ".sti")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(
        r.out.find("\n" + name + "002.bmp 14        5     2      -3    3     5    1     4660     0     2      3\n"),
        std::string::npos)
        << r.out;
}

TEST_F(RecordsCli, ListJsonGivesThePagesAndTheirRecords) {
    const auto r = RunCli({"list", "--json", anim});
    ASSERT_EQ(r.status, 0) << r.err;
    // The whole output has to parse, so not a single line of plain text may be mixed in.
    const nlohmann::json doc = nlohmann::json::parse(r.out);
    EXPECT_EQ(doc["records"], "kept");
    ASSERT_EQ(doc["pages"].size(), 4u);
    const nlohmann::json& p = doc["pages"][1];
    EXPECT_EQ(p["name"], "anim001.bmp");
    EXPECT_EQ(p["width"], 4);
    EXPECT_EQ(p["height"], 3);
    EXPECT_EQ(p["offsetX"], 2);
    EXPECT_EQ(p["offsetY"], -2);
    TSti sti;
    ASSERT_EQ(sti.Open(anim, 0), rc::kOk);
    // Taken from the opened image and not written as a number, so the test does not depend on how
    // the page is encoded.
    EXPECT_EQ(p["storedSize"], sti.Page(1)->DataLength);
    EXPECT_EQ(p["record"]["flags"], 2);

    // An image without the block: no record fields at all.
    fx::WriteFile(dir / "plain.sti", stitest::Build({stitest::PatternPage(3, 2)}));
    // The lack of records is stated once for the image. The key is then missing from the page, not
    // present with a null or zeros.
    const nlohmann::json plain = nlohmann::json::parse(RunCli({"list", "--json", dir / "plain.sti"}).out);
    EXPECT_EQ(plain["records"], "none");
    EXPECT_FALSE(plain["pages"][0].contains("record"));
}

// Without any addition the sheet JSON of an image without records is the
// one it always was: no "record" key.
TEST_F(RecordsCli, SheetJsonOfAnImageWithoutRecordsHasNoRecord) {
    fx::WriteFile(dir / "plain.sti", stitest::Build({stitest::PatternPage(3, 2)}));
    ASSERT_EQ(RunCli({"sheet", dir / "plain.sti", "--png", dir / "s.png", "--json", dir / "s.json"}).status, 0);
    const nlohmann::json doc = nlohmann::json::parse(fx::ReadText(dir / "s.json"));
    EXPECT_FALSE(doc["frames"][0].contains("record"));
    // The PNGs must be silent about records too. Otherwise a create from them would give records
    // to an image that had none.
    EXPECT_FALSE(LoadPngFile(dir / "s.png").HasPageRecord);
    ASSERT_EQ(RunCli({"extract", dir / "plain.sti", "--png", "-C", dir / "png"}).status, 0);
    // An image with one page gives a picture named after the file alone, without a page number.
    EXPECT_FALSE(LoadPngFile(dir / "png/plain.png").HasPageRecord);
}

// A page wider than a 643-wide sheet is whole on the PNG sheet and comes
// back whole; the BMP sheet stays 643 wide.
TEST_F(RecordsCli, SheetPngIsAsWideAsTheWidestPage) {
    const std::string wide = dir / "wide.sti";
    fx::WriteFile(wide, stitest::Build({stitest::PatternPage(900, 2, 3, 4), stitest::PatternPage(5, 3)}));
    ASSERT_EQ(RunCli({"sheet", wide, "--png", dir / "s.png", "--json", dir / "s.json"}).status, 0);
    const TPngImage sheet = LoadPngFile(dir / "s.png");
    // The sheet is 3 wider than its widest page: 900 + 3 = 903.
    EXPECT_EQ(sheet.Width, 903);
    const nlohmann::json doc = nlohmann::json::parse(fx::ReadText(dir / "s.json"));
    EXPECT_EQ(doc["frames"][0]["frame"]["w"], 900);
    EXPECT_EQ(doc["meta"]["size"]["w"], 903);

    // Made from the wide sheet, so a page cut at 643 would show up as a wrong width or as missing
    // indices.
    const auto made = RunCli({"create", dir / "made.sti", "--palette", wide, "--sheet", dir / "s.png", dir / "s.json"});
    ASSERT_EQ(made.status, 0) << made.err;
    TSti a, b;
    ASSERT_EQ(a.Open(wide, 0), rc::kOk);
    ASSERT_EQ(b.Open(dir / "made.sti", 0), rc::kOk);
    ASSERT_EQ(b.Page(0)->Width, 900);
    std::vector<std::uint8_t> ia, ib;
    TStiDecoder(a).PageIndices(0, ia);
    TStiDecoder(b).PageIndices(0, ib);
    EXPECT_EQ(ia, ib);

    // The same image without --png writes a BMP, which keeps the fixed width and so does not show
    // the wide page whole.
    ASSERT_EQ(RunCli({"sheet", wide, dir / "s.bmp"}).status, 0);
    TBitmap bmp;
    LoadBmpFile(dir / "s.bmp", bmp);
    EXPECT_EQ(bmp.Width(), 643);
}

// A page 641 wide is whole on the 643-wide sheet: the PNG sheet stays the
// one it always was.
TEST_F(RecordsCli, SheetPngKeepsItsWidthWhileTheWidestPageIsWholeOnIt) {
    const std::string image = dir / "w641.sti";
    fx::WriteFile(image, stitest::Build({stitest::PatternPage(641, 2, 3, 4), stitest::PatternPage(5, 3)}));
    ASSERT_EQ(RunCli({"sheet", image, "--png", dir / "s.png", "--json", dir / "s.json"}).status, 0);
    TSti sti;
    ASSERT_EQ(sti.Open(image, 0), rc::kOk);
    std::vector<std::uint8_t> indices;
    int width = 0, height = 0;
    // No width is passed, so this is the standard layout. The PNG must match it index for index;
    // growing it to 641 + 3 = 644 would already be wrong.
    ASSERT_EQ(TStiDecoder(sti).RenderSheetIndices(indices, width, height), rc::kOk);
    const TPngImage sheet = LoadPngFile(dir / "s.png");
    EXPECT_EQ(sheet.Width, 643);
    EXPECT_EQ(sheet.Indices, indices);
    const nlohmann::json doc = nlohmann::json::parse(fx::ReadText(dir / "s.json"));
    EXPECT_EQ(doc["frames"][0]["frame"]["w"], 641);
}

// add -m of a PNG without grAb keeps the page's offsets unless --offset is
// given; a grAb wins; a BMP page keeps its rule (the options').
TEST_F(RecordsCli, AddByNameKeepsThePagesOffsetsWithoutGrab) {
    TSti sti;
    ASSERT_EQ(sti.Open(anim, 0), rc::kOk);
    std::vector<std::uint8_t> indices;
    ASSERT_EQ(TStiDecoder(sti).PageIndices(1, indices), rc::kOk);
    // Index 0 stays see-through and every other index becomes 9, so the shape of the page is kept.
    for (auto& v : indices) v = v ? 9 : 0;  // changed pixels
    fs::create_directory(dir / "in");
    // The name picks the page: with -m, anim001.png replaces page 1, whose own offsets are 2 and
    // -2.
    const std::string png = dir / "in/anim001.png";
    const TPngOffset grab{-20, 30};
    struct TCase {
        const char* name;
        bool grab;
        std::vector<std::string> options;
        int x, y;
    };
    for (const TCase& c : {TCase{"NoGrabKeeps", false, {}, 2, -2}, TCase{"GrabWins", true, {}, -20, 30},
                           TCase{"OffsetWins", false, {"--offset", "7", "8"}, 7, 8}}) {
        SCOPED_TRACE(c.name);
        // The file is written anew for every case, since the case before may have left other
        // offsets in the page to be kept.
        fx::WriteFile(anim, stitest::Animation());
        SavePngFile(png, EncodePalettePng(4, 3, indices, sti.Palette, c.grab ? &grab : nullptr));
        // The options must stand before the picture, so the words are joined in two steps.
        const auto r = RunCli(Words(Words({"add", anim, "-m"}, c.options), {png}));
        ASSERT_EQ(r.status, 0) << r.err;
        TSti after;
        ASSERT_EQ(after.Open(anim, 0), rc::kOk);
        EXPECT_EQ(after.Page(1)->OffsetX, c.x);
        EXPECT_EQ(after.Page(1)->OffsetY, c.y);
    }
    fx::WriteFile(anim, stitest::Animation());
    TBitmap picture;
    TStiDecoder(sti).RenderPage(1, picture, 0, 0);
    SaveBmpFile(dir / "in/anim001.bmp", picture);
    ASSERT_EQ(RunCli({"add", anim, "-m", dir / "in/anim001.bmp"}).status, 0);
    TSti after;
    ASSERT_EQ(after.Open(anim, 0), rc::kOk);
    // A BMP cannot carry offsets, and none were given as options. The page therefore gets 0, 0 and
    // loses its 2, -2.
    EXPECT_EQ(after.Page(1)->OffsetX, 0);
    EXPECT_EQ(after.Page(1)->OffsetY, 0);
}

// Colours that are not in the palette stay see-through, and one line says
// how many pixels of which picture, and how to match them.
TEST_F(RecordsCli, ColoursNotInThePaletteAreCountedInOneLine) {
    TBitmap picture;
    picture.SetSize(3, 1);
    // The first colour is entry 7 of the palette. The other two are not in it and differ from each
    // other, yet they are counted together as 2 pixels.
    picture.SetPixel(0, 0, fx::DefaultPaletteColour(7));
    picture.SetPixel(1, 0, stitest::Colour(1, 2, 3));
    picture.SetPixel(2, 0, stitest::Colour(1, 2, 4));
    const std::string bmp = dir / "odd.bmp";
    SaveBmpFile(bmp, picture);
    auto r = RunCli({"add", anim, bmp});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "velmora-cli: " + bmp +
                         ": 2 pixels found no colour of the palette and became see-through "
                         "(-a matches the nearest colour)\n");
    TSti sti;
    ASSERT_EQ(sti.Open(anim, 0), rc::kOk);
    std::vector<std::uint8_t> indices;
    // The added page is the fifth, after the four of the animation.
    TStiDecoder(sti).PageIndices(4, indices);
    EXPECT_EQ(indices, (std::vector<std::uint8_t>{7, 0, 0}));

    // With -a every pixel finds a nearest colour, so there is nothing left to report.
    r = RunCli({"add", anim, "-a", bmp});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.err.empty()) << r.err;

    // create: a picture of more colours than a palette holds.
    TBitmap many;
    many.SetSize(300, 1);
    // The red byte wraps round after 255, and green turns to 1 from there on: pixel 256 is 0, 1,
    // 0. That makes 300 different colours, of which a palette holds 256, so 300 - 256 = 44 pixels
    // are left over.
    for (int x = 0; x < 300; ++x) many.SetPixel(x, 0, stitest::Colour(static_cast<std::uint8_t>(x), x > 255, 0));
    SaveBmpFile(dir / "many.bmp", many);
    r = RunCli({"create", dir / "many.sti", dir / "many.bmp"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("many.bmp: 44 pixels found no colour of the palette"), std::string::npos) << r.err;
    EXPECT_EQ(Lines(r.err), 1u) << r.err;
}

// Every 16-bit word comes out of extract --png exactly (RGB565 widened by
// repeating the top bits) and create --true-colour makes it again.
TEST_F(RecordsCli, TrueColourRoundTripsEveryWord) {
    // Every value of a 16-bit word occurs once, with word v at column v % 256 and row v / 256.
    // 0x1234 is thus at column 52, row 18.
    std::vector<std::uint16_t> words(65536);
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint16_t>(i);
    const std::string pic = dir / "pic.sti";
    fx::WriteFile(pic, fx::TrueColorSti(256, 256, words));
    ASSERT_EQ(RunCli({"extract", pic, "--png", "-C", dir / "out"}).status, 0);
    const TPngImage png = LoadPngFile(dir / "out/pic.png");
    ASSERT_FALSE(png.Indexed);
    for (std::uint32_t v : {0x0000u, 0x0020u, 0xFFFFu, 0x8410u, 0x07E0u, 0x1234u}) {
        // Repeating the top bits maps the full range onto 0 to 255. In 0x8410 red is 16, which
        // gives 128 | 4 = 132, and green is 32, which gives 128 | 2 = 130. A red of 31 gives 255,
        // where a plain shift would stop at 248.
        const unsigned r5 = v >> 11, g6 = (v >> 5) & 63, b5 = v & 31;
        EXPECT_EQ(
            png.Bitmap.Pixel(static_cast<int>(v % 256), static_cast<int>(v / 256)),
            stitest::Colour(static_cast<std::uint8_t>(r5 << 3 | r5 >> 2), static_cast<std::uint8_t>(g6 << 2 | g6 >> 4),
                            static_cast<std::uint8_t>(b5 << 3 | b5 >> 2)))
            << std::hex << v;
    }

    const std::string made = dir / "made.sti";
    const auto r = RunCli({"create", made, "--true-colour", dir / "out/pic.png"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Bytes file = fx::ReadFile(made);
    // A header of 64 bytes and two bytes for each of the 65536 words, with no palette between
    // them.
    ASSERT_EQ(file.size(), 64u + 2 * 65536);
    EXPECT_TRUE(std::equal(file.begin() + 64, file.end(), fx::TrueColorSti(256, 256, words).begin() + 64))
        << "every word as it was";
    // The header fields the game expects of a 16-bit picture.
    const Bytes header(file.begin(), file.begin() + 64);
    // Starting from zeros means that any header byte not set below must be zero in the file as
    // well.
    Bytes want(64, 0);
    std::copy_n("STCI", 4, want.begin());
    fx::Put32(want, 4, 2 * 65536);
    fx::Put32(want, 8, 2 * 65536);
    want[16] = 4;
    fx::Put16(want, 20, 256);
    fx::Put16(want, 22, 256);
    // The masks of red, green and blue split the word into 5, 6 and 5 bits. The same counts follow
    // at bytes 40 to 42, and they add up to the 16 at byte 44.
    fx::Put32(want, 24, 0xF800);
    fx::Put32(want, 28, 0x07E0);
    fx::Put32(want, 32, 0x001F);
    want[40] = 5, want[41] = 6, want[42] = 5, want[44] = 16;
    EXPECT_EQ(header, want);

    // A BMP too, from each channel's top bits.
    TBitmap bmp;
    bmp.SetSize(1, 1);
    // Red 0xFF gives 31, green 0x07 >> 2 gives 1 and blue 0x0F >> 3 gives 1. The word is 0xF800 |
    // 0x20 | 1 = 0xF821, with the lower bits dropped and not rounded.
    bmp.SetPixel(0, 0, stitest::Colour(0xFF, 0x07, 0x0F));
    SaveBmpFile(dir / "one.bmp", bmp);
    ASSERT_EQ(RunCli({"create", dir / "one.sti", "--true-colour", dir / "one.bmp"}).status, 0);
    const Bytes one = fx::ReadFile(dir / "one.sti");
    ASSERT_EQ(one.size(), 66u);
    // The word is stored with its low byte first, right after the header.
    EXPECT_EQ(one[64] | one[65] << 8, 0xF800 | 1 << 5 | 1);

    // Such an image holds one picture, so a second one is a wrong command line. An existing output
    // is refused here too when --force is missing.
    EXPECT_EQ(RunCli({"create", dir / "x.sti", "--true-colour", dir / "one.bmp", dir / "one.bmp"}).status, 64);
    EXPECT_EQ(RunCli({"create", made, "--true-colour", dir / "one.bmp"}).Result(), rc::kOutputExists);
}

}  // namespace
