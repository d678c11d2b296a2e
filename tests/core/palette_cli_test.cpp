// velmora-cli with palettes: the palette command and its sources, palette
// files given to create and remap, --recolour and --with-palette, remap onto
// another palette, and create keeping the palette its pictures share.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "core/sti_support.h"
#include "formats/ColourSets.h"
#include "formats/PaletteFiles.h"
#include "formats/Sti.h"
#include "formats/StiEditor.h"
#include "platform/Png.h"
#include "support/BmpFile.h"
#include "support/Cli.h"
#include "support/ColourSetsFile.h"
#include "support/Fixtures.h"
#include "support/StiContents.h"

namespace {

namespace fs = std::filesystem;
using fx::AllIndices;
using fx::Bytes;
using fx::PaletteOf;
using fx::RenderAll;
using fx::RunCli;
using fx::SortedFiles;
using fx::Words;

TPaletteBytes ToPalette(const Bytes& b) {
    TPaletteBytes p{};
    std::copy_n(b.begin(), std::min<std::size_t>(b.size(), p.size()), p.begin());
    return p;
}

// Pages of equal colours under different indices (entry 2 = entry 1, entry 9
// = entry 0), index 0 inside runs, offsets of both signs.
Bytes Image() {
    fx::Sti s;
    s.palette = stitest::DuplicatePalette();
    s.pages = {
        fx::Page{3, 2, 2, 3, {3, 5, 0, 6, 0, 3, 0, 2, 1, 0}},
        fx::Page{4, 1, -5, 7, {0x81, 0x81, 2, 9, 1}},
        stitest::PatternPage(12, 6, -300, 300),
    };
    return s.Build();
}

bool SameBitmaps(const std::vector<TBitmap>& a, const std::vector<TBitmap>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].Width() != b[i].Width() || a[i].Height() != b[i].Height()) return false;
        for (int y = 0; y < a[i].Height(); ++y)
            if (!std::equal(a[i].ScanLine(y), a[i].ScanLine(y) + 3 * a[i].Width(), b[i].ScanLine(y))) return false;
    }
    return true;
}

// ja2pal.dat: hair on entries 3..5, vest on 200..201.
Bytes ColourSetsFile() {
    return fx::ColourSetsFile({{3, 5}, {200, 201}}, {{0, "BLONDHAIR", {250, 240, 100, 230, 220, 90, 200, 190, 80}},
                                                     {0, "BLACKHAIR", {1, 1, 1, 2, 2, 2, 3, 3, 3}},
                                                     {1, "REDVEST", {200, 0, 0, 150, 0, 0}}});
}

class PaletteCli : public ::testing::Test {
protected:
    void SetUp() override {
        image = dir / "anim.sti";
        fx::WriteFile(image, Image());
        dat = dir / "ja2pal.dat";
        fx::WriteFile(dat, ColourSetsFile());
    }
    fx::TempDir dir;
    std::string image, dat;
};

TEST_F(PaletteCli, WritesEachKindThatReadsBackAsTheImagesPalette) {
    const TPaletteBytes expected = ToPalette(stitest::DuplicatePalette());
    for (const char* ext : {"act", "gpl", "pal", "col"}) {
        SCOPED_TRACE(ext);
        const std::string out = dir / (std::string("anim.") + ext);
        const auto written = RunCli({"palette", image, "-o", out});
        ASSERT_EQ(written.status, 0) << written.err;
        EPaletteFile kind{};
        ASSERT_TRUE(PaletteFileByExtension(out, kind));
        TPaletteBytes read{};
        int entries = 0;
        ASSERT_EQ(ReadPaletteFile(fx::ReadFile(out), kind, read, entries), rc::kOk);
        EXPECT_EQ(read, expected);
        // And the file as a source of the command gives the same table.
        EXPECT_EQ(RunCli({"palette", out}).out, RunCli({"palette", image}).out);
    }
}

TEST_F(PaletteCli, PrintsTheTableOfEntries) {
    const auto table = RunCli({"palette", image});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 257);
    // Entry 200 of the default palette: (200, 55, 100).
    EXPECT_NE(table.out.find("\n  200  200   55  100   C83764\n"), std::string::npos) << table.out;
}

// Every kind of source gives its palette: a palette PNG and an 8-bit BMP
// with fewer entries (the rest black), a text palette.
TEST_F(PaletteCli, ReadsEveryKindOfSource) {
    std::array<std::uint8_t, 768> pngPalette{};
    pngPalette[3] = 10, pngPalette[4] = 20, pngPalette[5] = 30;
    SavePngFile(dir / "pic.png", EncodePalettePng(1, 1, Bytes{1}, pngPalette));
    fx::BmpFile bmp{
        .width = 1, .height = 1, .bits = 8, .coloursUsed = 2, .palette = {0x010203, 0x0A0B0C}, .data = {1, 0, 0, 0}};
    fx::WriteFile(dir / "pic.bmp", bmp.Build());
    fx::WriteFile(dir / "pic.gpl", Bytes{'G', 'I', 'M', 'P', ' ', 'P', 'a', 'l', 'e', 't', 't', 'e', '\n', '7', ' ',
                                         '8', ' ', '9', '\n'});
    const struct {
        const char* name;
        std::string path;
        std::vector<std::uint8_t> first;  // the first entries; the rest black
    } cases[] = {
        {"PalettePng", dir / "pic.png", {0, 0, 0, 10, 20, 30}},
        {"EightBitBmp", dir / "pic.bmp", {3, 2, 1, 12, 11, 10}},
        {"GimpPalette", dir / "pic.gpl", {7, 8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto written = RunCli({"palette", c.path, "-o", dir / "out.act"});
        ASSERT_EQ(written.status, 0) << written.err;
        Bytes expected(768, 0);
        std::copy(c.first.begin(), c.first.end(), expected.begin());
        EXPECT_EQ(fx::ReadFile(dir / "out.act"), expected);
    }
}

TEST_F(PaletteCli, RefusesWhatHoldsNoPalette) {
    fx::WriteFile(dir / "true.sti", fx::TrueColorSti(2, 1, {0xF800, 0x07E0}));
    TBitmap rgb;
    rgb.SetPixelFormat(TPixelFormat::pf24bit);
    rgb.SetSize(1, 1);
    SavePngFile(dir / "rgb.png", EncodeRgbPng(rgb));
    fx::WriteFile(dir / "bad.gpl",
                  Bytes{'G', 'I', 'M', 'P', ' ', 'P', 'a', 'l', 'e', 't', 't', 'e', '\n', '1', ' ', '2', '\n'});
    fx::WriteFile(dir / "notes.txt", Bytes{'h', 'i', '\n'});
    const struct {
        const char* name;
        std::vector<std::string> args;
        rc result;
    } cases[] = {
        {"SixteenBitImage", {"palette", dir / "true.sti"}, rc::kBadPalette},
        {"RgbPng", {"palette", dir / "rgb.png"}, rc::kBadPalette},
        {"Text", {"palette", dir / "notes.txt"}, rc::kBadPalette},
        {"DamagedGpl", {"palette", dir / "bad.gpl"}, rc::kBadPaletteFile},
        {"Missing", {"palette", dir / "none.act"}, rc::kFileNotFound},
        {"OutputOfNoKind", {"palette", image, "-o", dir / "out.png"}, kUsage},
        {"ColourSetsWritten", {"palette", dat, "-o", dir / "out.act"}, kUsage},
        {"CreateFromText",
         {"create", dir / "new.sti", "--palette", dir / "notes.txt", dir / "rgb.png"},
         rc::kBadPalette},
        {"RemapFromSixteenBit", {"remap", image, "--palette", dir / "true.sti"}, rc::kBadPalette},
    };
    const Bytes before = fx::ReadFile(image);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto o = RunCli(c.args);
        EXPECT_EQ(o.Result(), c.result) << o.err;
        EXPECT_FALSE(o.err.empty());
        EXPECT_FALSE(fs::exists(dir / "out.act"));
        EXPECT_FALSE(fs::exists(dir / "new.sti"));
    }
    EXPECT_EQ(fx::ReadFile(image), before);
}

TEST_F(PaletteCli, ListsTheColourSets) {
    const auto listed = RunCli({"palette", dat});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("range 0: entries 3 to 5, 2 sets"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("range 1: entries 200 to 201, 1 set\n"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("REDVEST"), std::string::npos);
    EXPECT_NE(listed.out.find("range 1, 2 colours: C80000 960000"), std::string::npos) << listed.out;
}

// --recolour changes the named sets' entries of the written palette and
// nothing else: the pages' indices stay, in extract --png, sheet --png and
// export --png alike.
TEST_F(PaletteCli, RecolourChangesOnlyTheSetsEntries) {
    TPaletteBytes expected = ToPalette(stitest::DuplicatePalette());
    const Bytes hair = {1, 1, 1, 2, 2, 2, 3, 3, 3}, vest = {200, 0, 0, 150, 0, 0};
    std::copy(hair.begin(), hair.end(), expected.begin() + 9);
    std::copy(vest.begin(), vest.end(), expected.begin() + 600);
    const std::string recolour = dat + ":blondhair,REDVEST,BLACKHAIR";  // the later hair wins

    ASSERT_EQ(RunCli({"extract", image, "--png", "-C", dir / "plain"}).status, 0);
    const auto extracted = RunCli({"extract", image, "--png", "-C", dir / "rec", "--recolour", recolour});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    const std::vector<std::string> plain = SortedFiles(dir / "plain"), rec = SortedFiles(dir / "rec");
    ASSERT_EQ(rec.size(), 3u);
    for (std::size_t i = 0; i < rec.size(); ++i) {
        const TPngImage a = LoadPngFile(plain[i]), b = LoadPngFile(rec[i]);
        EXPECT_EQ(a.Indices, b.Indices);
        EXPECT_EQ(ToPalette(b.Palette), expected);
    }

    ASSERT_EQ(RunCli({"sheet", image, "--png", dir / "plain.png"}).status, 0);
    const auto sheet = RunCli({"sheet", image, "--recolour", recolour, "--png", dir / "rec.png"});
    ASSERT_EQ(sheet.status, 0) << sheet.err;
    EXPECT_EQ(LoadPngFile(dir / "rec.png").Indices, LoadPngFile(dir / "plain.png").Indices);
    EXPECT_EQ(ToPalette(LoadPngFile(dir / "rec.png").Palette), expected);

    const auto exported = RunCli({"export", "-C", dir / "ex", "--png", "--recolour", recolour, image});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(ToPalette(LoadPngFile(dir / "ex/anim/anim001.png").Palette), expected);
    EXPECT_EQ(LoadPngFile(dir / "ex/anim/anim001.png").Indices, LoadPngFile(plain[1]).Indices);
}

TEST_F(PaletteCli, AnUnknownSetIsRefusedByNameBeforeAnythingIsWritten) {
    const std::string recolour = dat + ":REDVEST,GREENVEST";
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {"Extract", {"extract", image, "-C", dir / "out", "--recolour", recolour}, dir / "out"},
        {"Sheet", {"sheet", image, dir / "out.bmp", "--recolour", recolour}, dir / "out.bmp"},
        {"Export", {"export", "-C", dir / "ex", "--recolour", recolour, image}, dir / "ex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto o = RunCli(c.args);
        EXPECT_EQ(o.Result(), rc::kNoSuchColourSet);
        EXPECT_NE(o.err.find("'GREENVEST'"), std::string::npos) << o.err;
        EXPECT_FALSE(fs::exists(c.output));
    }
    EXPECT_EQ(RunCli({"extract", image, "--recolour", "ja2pal.dat"}).Result(), kUsage);
    EXPECT_EQ(RunCli({"extract", image, "--recolour", dat + ":A,,B"}).Result(), kUsage);
}

// --with-palette puts a .col's palette in place; --recolour then changes it.
TEST_F(PaletteCli, WithPaletteReplacesTheWholePalette) {
    TPaletteBytes col{};
    for (int i = 0; i < 768; ++i) col[i] = static_cast<std::uint8_t>(i * 5 + 1);
    fx::WriteFile(dir / "camo.col", WritePaletteFile(EPaletteFile::kCol, col));
    ASSERT_EQ(RunCli({"extract", image, "--png", "-C", dir / "plain"}).status, 0);
    const auto o = RunCli({"extract", image, "--png", "-C", dir / "camo", "--with-palette", dir / "camo.col",
                           "--recolour", dat + ":REDVEST"});
    ASSERT_EQ(o.status, 0) << o.err;
    TPaletteBytes expected = col;
    const Bytes vest = {200, 0, 0, 150, 0, 0};
    std::copy(vest.begin(), vest.end(), expected.begin() + 600);
    const TPngImage png = LoadPngFile(dir / "camo/anim002.png");
    EXPECT_EQ(ToPalette(png.Palette), expected);
    EXPECT_EQ(png.Indices, LoadPngFile(dir / "plain/anim002.png").Indices);
    // A 16-bit picture has no palette to change.
    fx::WriteFile(dir / "true.sti", fx::TrueColorSti(2, 1, {0xF800, 0x07E0}));
    EXPECT_EQ(RunCli({"sheet", dir / "true.sti", dir / "t.bmp", "--with-palette", dir / "camo.col"}).Result(),
              rc::kTrueColor);
    EXPECT_FALSE(fs::exists(dir / "t.bmp"));
}

// The image's own palette in another order: every page shows the same
// colours, the image carries the new palette, and see-through stays
// see-through while entry 9 (entry 0's colour) stays visible.
TEST_F(PaletteCli, RemapOntoAPermutedPaletteKeepsTheColours) {
    const TPaletteBytes own = ToPalette(stitest::DuplicatePalette());
    TPaletteBytes permuted{};
    std::copy_n(own.begin(), 3, permuted.begin());
    for (int i = 1; i < 256; ++i) std::copy_n(own.begin() + 3 * i, 3, permuted.begin() + 3 * (256 - i));
    const std::vector<TBitmap> before = RenderAll(image);
    const auto oldIndices = AllIndices(image);
    for (const char* ext : {"gpl", "act"}) {
        SCOPED_TRACE(ext);
        const std::string from = dir / (std::string("perm.") + ext);
        fx::WriteFile(from, WritePaletteFile(ext[0] == 'g' ? EPaletteFile::kGpl : EPaletteFile::kAct, permuted));
        fx::WriteFile(image, Image());
        const auto o = RunCli({"remap", image, "--palette", from});
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(PaletteOf(image), permuted);
        EXPECT_TRUE(SameBitmaps(RenderAll(image), before));
        const auto newIndices = AllIndices(image);
        ASSERT_EQ(newIndices.size(), oldIndices.size());
        for (std::size_t p = 0; p < oldIndices.size(); ++p)
            for (std::size_t k = 0; k < oldIndices[p].size(); ++k)
                EXPECT_EQ(newIndices[p][k] == 0, oldIndices[p][k] == 0) << "page " << p << " pixel " << k;
    }
}

TEST(RemapTable, ExactColoursToTheirEntryOthersToTheNearest) {
    TPaletteBytes from{}, to{};
    const auto put = [](TPaletteBytes& p, int i, int r, int g, int b) {
        p[3 * i] = static_cast<std::uint8_t>(r), p[3 * i + 1] = static_cast<std::uint8_t>(g),
              p[3 * i + 2] = static_cast<std::uint8_t>(b);
    };
    for (int i = 1; i < 256; ++i) put(to, i, 255, 255, 255);  // white but for the entries below
    put(to, 0, 10, 10, 10);
    put(to, 7, 100, 0, 0);
    put(to, 8, 0, 100, 0);
    put(to, 9, 100, 0, 0);  // a second entry of 7's colour
    put(from, 0, 1, 2, 3);
    put(from, 1, 100, 0, 0);   // exactly 7 (the first of 7 and 9)
    put(from, 2, 0, 90, 10);   // nearest 8
    put(from, 3, 10, 10, 10);  // exactly entry 0's colour: the nearest visible entry instead
    put(from, 4, 250, 250, 250);
    const std::array<std::uint8_t, 256> table = RemapTable(from, to);
    EXPECT_EQ(table[0], 0);
    EXPECT_EQ(table[1], 7);
    EXPECT_EQ(table[2], 8);
    EXPECT_EQ(table[3], 7);  // (100,0,0) lies nearer (10,10,10) than white does
    EXPECT_EQ(table[4], 1);  // the first white entry
    for (int i = 1; i < 256; ++i) EXPECT_NE(table[i], 0) << "entry " << i;
}

TEST_F(PaletteCli, RemapLeavesA16BitPictureAndALibraryEntryAlone) {
    fx::WriteFile(dir / "perm.act", WritePaletteFile(EPaletteFile::kAct, ToPalette(stitest::DuplicatePalette())));
    const Bytes picture = fx::TrueColorSti(2, 1, {0xF800, 0x07E0});
    fx::WriteFile(dir / "true.sti", picture);
    const auto o = RunCli({"remap", dir / "true.sti", "--palette", dir / "perm.act"});
    EXPECT_EQ(o.Result(), rc::kTrueColor) << o.err;
    EXPECT_EQ(fx::ReadFile(dir / "true.sti"), picture);
    EXPECT_EQ(RunCli({"remap", image}).Result(), kUsage);
    EXPECT_EQ(RunCli({"remap", "--palette", dir / "perm.act"}).Result(), kUsage);
}

// extract --png then create: the same palette (duplicate entries and all)
// and the same indices, offsets and page sizes.
TEST_F(PaletteCli, CreateFromExtractedPngsGivesTheSameImage) {
    ASSERT_EQ(RunCli({"extract", image, "--png", "-C", dir / "png"}).status, 0);
    const auto created = RunCli(Words({"create", dir / "new.sti"}, SortedFiles(dir / "png")));
    ASSERT_EQ(created.status, 0) << created.err;
    EXPECT_EQ(PaletteOf(dir / "new.sti"), PaletteOf(image));
    EXPECT_EQ(AllIndices(dir / "new.sti"), AllIndices(image));
    TSti a, b;
    ASSERT_EQ(a.Open(image, 0), rc::kOk);
    ASSERT_EQ(b.Open(dir / "new.sti", 0), rc::kOk);
    for (int i = 0; i < a.Pages().Count(); ++i) {
        EXPECT_EQ(a.Page(i)->OffsetX, b.Page(i)->OffsetX);
        EXPECT_EQ(a.Page(i)->OffsetY, b.Page(i)->OffsetY);
        EXPECT_EQ(a.Page(i)->Width, b.Page(i)->Width);
    }

    // A sheet of a palette keeps it as well.
    ASSERT_EQ(RunCli({"sheet", image, "--png", dir / "s.png", "--json", dir / "s.json"}).status, 0);
    const auto fromSheet = RunCli({"create", dir / "sheet.sti", "--sheet", dir / "s.png", dir / "s.json"});
    ASSERT_EQ(fromSheet.status, 0) << fromSheet.err;
    EXPECT_EQ(PaletteOf(dir / "sheet.sti"), PaletteOf(image));
    EXPECT_EQ(AllIndices(dir / "sheet.sti"), AllIndices(image));
}

// 8-bit BMPs of one palette (as a paint program writes them, one giving
// fewer entries) keep it; pictures of different palettes, or with a
// see-through colour asked for, build one as before.
TEST_F(PaletteCli, CreateKeepsTheOnePaletteOfItsPictures) {
    // Entry 1 and 2 of one colour: only kept indices tell them apart.
    const std::vector<std::uint32_t> palette = {0x000000, 0x112233, 0x112233, 0x445566};
    fx::BmpFile a{.width = 3, .height = 1, .bits = 8, .palette = palette, .data = {2, 1, 3, 0}};
    fx::BmpFile b{.width = 2,
                  .height = 2,
                  .bits = 8,
                  .coloursUsed = 3,
                  .palette = {palette[0], palette[1], palette[2]},
                  .data = {0, 2, 0, 0, 1, 1, 0, 0}};
    fx::WriteFile(dir / "a.bmp", a.Build());
    fx::WriteFile(dir / "b.bmp", b.Build());
    const auto kept = RunCli({"create", dir / "kept.sti", dir / "a.bmp", dir / "b.bmp"});
    ASSERT_EQ(kept.status, 0) << kept.err;
    const TPaletteBytes shared = PaletteOf(dir / "kept.sti");
    EXPECT_EQ(shared[3], 0x33);  // red of entry 1 (0x112233 is blue 0x11, green 0x22, red 0x33)
    EXPECT_EQ(shared[6], 0x33);
    EXPECT_EQ(shared[9], 0x66);
    // b's rows bottom-up: the top row is {1, 1}.
    EXPECT_EQ(AllIndices(dir / "kept.sti"), (std::vector<std::vector<std::uint8_t>>{{2, 1, 3}, {1, 1, 0, 2}}));

    fx::BmpFile other = b;
    other.palette[2] = 0x0000FF;  // entry 2 differs
    fx::WriteFile(dir / "other.bmp", other.Build());
    const struct {
        const char* name;
        std::vector<std::string> args;
    } asToday[] = {
        {"DifferentPalettes", {"create", dir / "x.sti", dir / "a.bmp", dir / "other.bmp"}},
        {"TransparentGiven", {"create", dir / "x.sti", "--transparent", "0", "0", "0", dir / "a.bmp", dir / "b.bmp"}},
    };
    for (const auto& c : asToday) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "x.sti");
        // As before: a BMP that is not 24-bit is refused when the palette is built.
        EXPECT_EQ(RunCli(c.args).Result(), rc::kNot24Bit);
        EXPECT_FALSE(fs::exists(dir / "x.sti"));
    }
}

// create --palette takes a palette file: pictures are matched onto it.
TEST_F(PaletteCli, CreateTakesAPaletteFile) {
    TPaletteBytes palette{};
    palette[3] = 255;  // entry 1 red
    palette[7] = 255;  // entry 2 green
    fx::WriteFile(dir / "p.pal", WritePaletteFile(EPaletteFile::kPal, palette));
    TBitmap picture;
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SetSize(2, 1);
    picture.ScanLine(0)[2] = 250;  // nearly red (blue, green, red)
    picture.ScanLine(0)[4] = 250;  // nearly green
    SavePngFile(dir / "pic.png", EncodeRgbPng(picture));
    const auto o = RunCli({"create", dir / "new.sti", "--palette", dir / "p.pal", dir / "pic.png"});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(PaletteOf(dir / "new.sti"), palette);
    EXPECT_EQ(AllIndices(dir / "new.sti"), (std::vector<std::vector<std::uint8_t>>{{1, 2}}));
}

}  // namespace
