// velmora-cli where palettes meet PCX pictures: a PCX as the palette source
// of palette, create, remap and convert (and convert taking every source the
// others take); PCX pictures as pages of create (a shared palette kept) and
// add; convert's --recolour and --with-palette; which palette PNGs convert
// marks see-through; the round trips through STI and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "core/sti_support.h"
#include "formats/PaletteFiles.h"
#include "formats/Sti.h"
#include "platform/Bmp.h"
#include "platform/Paths.h"
#include "platform/Pcx.h"
#include "platform/Png.h"
#include "platform/Text.h"
#include "support/BmpFile.h"
#include "support/Cli.h"
#include "support/ColourSetsFile.h"
#include "support/Fixtures.h"
#include "support/PcxFile.h"
#include "support/StiContents.h"

namespace {

namespace fs = std::filesystem;
using fx::AllIndices;
using fx::Bytes;
using fx::PaletteOf;
using fx::RunCli;
using Indices = std::vector<std::vector<std::uint8_t>>;

// p must hold at most 768 bytes, as the copy does not check; what a shorter one lacks stays 0.
std::array<std::uint8_t, 768> Array768(const Bytes& p) {
    std::array<std::uint8_t, 768> a{};
    std::copy(p.begin(), p.end(), a.begin());
    return a;
}

// Entry 2 = entry 1 and entry 9 = entry 0: only indices kept as they are
// tell such entries apart.
Bytes Duplicates() { return stitest::DuplicatePalette(); }

// The palette with its entries in the opposite order.
Bytes Reversed(const Bytes& p) {
    Bytes r(768);
    // Entry i comes from 255 - i, so entry 40 moves to 215, and reversing twice gives the palette
    // back. p must hold all 768 bytes.
    for (int i = 0; i < 256; ++i) std::copy_n(p.begin() + 3 * (255 - i), 3, r.begin() + 3 * i);
    return r;
}

// Red + green * 256 + blue * 65536 of entry i.
std::uint32_t Colour(const Bytes& p, int i) {
    // The shifts bind before the ors. Entries of the same colour give the same number whatever
    // their index: 10, 20, 30 gives 10 + 5120 + 1966080 = 1971210.
    return std::uint32_t(p[3 * i]) | std::uint32_t(p[3 * i + 1]) << 8 | std::uint32_t(p[3 * i + 2]) << 16;
}

// A 24-bit BMP of one row, the colours of the given entries of `palette`.
void WriteRowBmp(const std::string& path, const Bytes& palette, const std::vector<int>& entries) {
    // The picture keeps colours only, not the entries they came from, so a test that gets indices
    // back has seen them matched by colour. Where two entries share a colour the first is
    // expected: entries 0 and 1 of Duplicates() come back as 0 and 1, not as 9 and 2.
    TBitmap b;
    b.SetSize(static_cast<int>(entries.size()), 1);
    for (std::size_t x = 0; x < entries.size(); ++x) b.SetPixel(static_cast<int>(x), 0, Colour(palette, entries[x]));
    SaveBmpFile(path, b);
}

// A PCX of 4 bits: two pixels (indices 1 and 2) of the 16 colours of its header.
Bytes FourBitPcx(const Bytes& ega) {
    // One byte holds both pixels, the high four bits first: 0x12 is index 1, then 2. xMax is the
    // last column, so 1 means two pixels, and ega is 48 bytes, 16 colours of 3.
    return fx::PcxBytes({.bits = 4, .xMax = 1, .bytesPerLine = 1, .ega = ega}, fx::LiteralStream({0x12}));
}

// A true-colour PCX of one pixel: red, green and blue planes.
Bytes TrueColourPcx() { return fx::PcxBytes({.xMax = 0, .planes = 3, .bytesPerLine = 1}, {10, 20, 30}); }

Bytes AsBytes(const TPaletteBytes& p) { return Bytes(p.begin(), p.end()); }

// ja2pal.dat of one range (entries 3 to 5) and one set.
Bytes HairSets() {
    // The 0 is the index of the range in the first list. The nine bytes fill entries 3 to 5, three
    // each; ConvertPaletteChange::Blond writes the same bytes, so the two must be changed
    // together.
    return fx::ColourSetsFile({{3, 5}}, {{0, "BLONDHAIR", {250, 240, 100, 230, 220, 90, 200, 190, 80}}});
}

// Each test gets a fixture object of its own, with pic.pcx already in its folder. The picture uses
// indices 2 and 9, whose colours also stand at 1 and 0: a command that matched colours where it
// should keep indices would change them.
class PcxPaletteCli : public ::testing::Test {
protected:
    void SetUp() override {
        pcx = dir / "pic.pcx";
        fx::WriteFile(pcx, EncodePcx(3, 2, Bytes{2, 9, 1, 0, 200, 2}, Array768(Duplicates())));
    }
    fx::TempDir dir;
    std::string pcx;
};

// ---- a PCX as a palette source ----

TEST_F(PcxPaletteCli, PaletteOfEveryKindOfPcx) {
    Bytes ega(48);
    // The largest value is 5 * 47 + 1 = 236, so nothing wraps and all 48 bytes differ. None is 0,
    // so none can be mistaken for the black of the other 240 entries.
    for (int i = 0; i < 48; ++i) ega[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(5 * i + 1);
    fx::WriteFile(dir / "four.pcx", FourBitPcx(ega));
    fx::WriteFile(dir / "pic.img", fx::ReadFile(pcx));  // known by its header alone
    Bytes egaThenBlack = ega;
    egaThenBlack.resize(768, 0);
    const struct {
        const char* name;
        std::string path;
        Bytes expected;
    } cases[] = {
        {"EightBits", pcx, Duplicates()},
        {"FourBitsGiveTheHeadersSixteen", dir / "four.pcx", egaThenBlack},
        {"ByItsHeader", dir / "pic.img", Duplicates()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the file of the case before could pass for this one's output.
        fs::remove(dir / "out.act");
        const auto o = RunCli({"palette", c.path, "-o", dir / "out.act"});
        ASSERT_EQ(o.Result(), rc::kOk) << o.err;
        EXPECT_EQ(fx::ReadFile(dir / "out.act"), c.expected);
    }
    // The table says the same.
    fx::WriteFile(dir / "dup.act", Duplicates());
    EXPECT_EQ(RunCli({"palette", pcx}).out, RunCli({"palette", dir / "dup.act"}).out);
}

TEST_F(PcxPaletteCli, RefusesAPcxWithoutAPalette) {
    fx::WriteFile(dir / "rgb.pcx", TrueColourPcx());
    // 40 by 40 pixels are the 1600 bytes. Half of the file keeps the header and loses the end,
    // where a PCX has its 256 colours, so it is still known as a PCX but refused as damaged:
    // kBadPcx, not the kNotPcx of the text file.
    Bytes cut = EncodePcx(40, 40, Bytes(1600, 7), Array768(Duplicates()));
    cut.resize(cut.size() / 2);
    fx::WriteFile(dir / "cut.pcx", cut);
    fx::WriteText(dir / "text.pcx", "no picture at all\n");
    // A good one-pixel picture for create and convert, so that only the palette file can make them
    // fail.
    fx::WriteFile(dir / "in.bmp",
                  fx::BmpFile{.width = 1, .height = 1, .palette = {}, .masks = {}, .data = {0, 0, 0, 0}}.Build());
    const struct {
        const char* name;
        std::string file;
        rc result;
    } cases[] = {
        {"TrueColour", "rgb.pcx", rc::kBadPalette},
        {"CutShort", "cut.pcx", rc::kBadPcx},
        {"NoPcx", "text.pcx", rc::kNotPcx},
    };
    // Every bad file goes to all three commands, which must give the same result code, name the
    // file in their message and leave no output behind.
    for (const auto& c : cases)
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"palette", dir / c.file, "-o", dir / "out.act"},
              std::vector<std::string>{"create", dir / "out.sti", "--palette", dir / c.file, dir / "in.bmp"},
              std::vector<std::string>{"convert", dir / "in.bmp", dir / "out.pcx", "--palette", dir / c.file}}) {
            SCOPED_TRACE(std::string(c.name) + " " + command[0]);
            const auto o = RunCli(command);
            EXPECT_EQ(o.Result(), c.result) << o.err;
            EXPECT_NE(o.err.find(c.file), std::string::npos) << o.err;
            for (const char* out : {"out.act", "out.sti", "out.pcx"}) EXPECT_FALSE(fs::exists(dir / out));
        }
}

TEST_F(PcxPaletteCli, CreateAndRemapTakeAPcxPalette) {
    // A picture of the colours of entries 40 and 100.
    WriteRowBmp(dir / "row.bmp", Duplicates(), {40, 100});
    const auto created = RunCli({"create", dir / "new.sti", "--palette", pcx, dir / "row.bmp"});
    ASSERT_EQ(created.Result(), rc::kOk) << created.err;
    EXPECT_EQ(AsBytes(PaletteOf(dir / "new.sti")), Duplicates());
    EXPECT_EQ(AllIndices(dir / "new.sti"), (Indices{{40, 100}}));

    // Onto the reversed palette: each colour to its entry there.
    fx::WriteFile(dir / "rev.pcx", EncodePcx(1, 1, Bytes{0}, Array768(Reversed(Duplicates()))));
    // remap writes to the STI it reads. The index of each pixel changes and its colour does not:
    // 40 becomes 215 and 100 becomes 155.
    const auto moved = RunCli({"remap", dir / "new.sti", "--palette", dir / "rev.pcx"});
    ASSERT_EQ(moved.Result(), rc::kOk) << moved.err;
    EXPECT_EQ(AsBytes(PaletteOf(dir / "new.sti")), Reversed(Duplicates()));
    EXPECT_EQ(AllIndices(dir / "new.sti"), (Indices{{255 - 40, 255 - 100}}));
}

// convert --palette reads FROM as the other commands do: every kind of
// source gives the same palette, and the picture's colours their entries.
TEST_F(PcxPaletteCli, ConvertTakesEverySourceOfPalette) {
    const Bytes ramp = fx::RampPalette();  // every entry its own colour
    // Since no colour stands twice in the ramp, each pixel can match just one entry exactly, and
    // 5, 40, 200, 255 must come back for each kind of source.
    WriteRowBmp(dir / "row.bmp", ramp, {5, 40, 200, 255});
    const TPaletteBytes palette = Array768(ramp);
    for (const auto& [name, kind] : {std::pair{"p.act", EPaletteFile::kAct}, std::pair{"p.gpl", EPaletteFile::kGpl},
                                     std::pair{"p.pal", EPaletteFile::kPal}, std::pair{"p.col", EPaletteFile::kCol}})
        fx::WriteFile(dir / name, WritePaletteFile(kind, palette));
    fx::WriteFile(dir / "p.pcx", EncodePcx(1, 1, Bytes{0}, palette));
    SavePngFile(dir / "p.png", EncodePalettePng(1, 1, Bytes{0}, palette));
    fx::WriteFile(dir / "p.sti", fx::Sti{.pages = {fx::SolidPage(1, 1, 1)}, .palette = ramp}.Build());
    fx::BmpFile bmp{.width = 1, .height = 1, .bits = 8, .palette = {}, .masks = {}, .data = {0, 0, 0, 0}};
    for (int i = 0; i < 256; ++i) bmp.palette.push_back(Colour(ramp, i));
    fx::WriteFile(dir / "p8.bmp", bmp.Build());
    for (const char* from : {"p.act", "p.gpl", "p.pal", "p.col", "p.pcx", "p.png", "p.sti", "p8.bmp"}) {
        SCOPED_TRACE(from);
        fs::remove(dir / "out.pcx");
        const auto o = RunCli({"convert", "row.bmp", "out.pcx", "--palette", from}, dir.path());
        ASSERT_EQ(o.Result(), rc::kOk) << o.err;
        const fx::PcxRead r = fx::ReadGamePcx(fx::ReadFile(dir / "out.pcx"));
        ASSERT_TRUE(r.ok) << r.why;
        EXPECT_EQ(r.indices, Bytes({5, 40, 200, 255}));
        EXPECT_EQ(r.palette, ramp);
    }
}

// ---- PCX pictures as pages ----

TEST_F(PcxPaletteCli, CreateKeepsThePaletteOfPcxPngAndBmpPictures) {
    SavePngFile(dir / "b.png", EncodePalettePng(2, 1, Bytes{9, 2}, Array768(Duplicates())));
    // The row has two pixels, 1 and 2; a BMP row is filled up to a multiple of four bytes, hence
    // the two zeros.
    fx::BmpFile bmp{.width = 2, .height = 1, .bits = 8, .palette = {}, .masks = {}, .data = {1, 2, 0, 0}};
    for (int i = 0; i < 256; ++i) bmp.palette.push_back(Colour(Duplicates(), i));
    fx::WriteFile(dir / "c.bmp", bmp.Build());
    // All three pictures carry the same palette, so it is taken over as it is and the indices are
    // kept. Had the colours been matched, the 9 and 2 of the PNG could have become 0 and 1.
    const auto o = RunCli({"create", dir / "new.sti", pcx, dir / "b.png", dir / "c.bmp"});
    ASSERT_EQ(o.Result(), rc::kOk) << o.err;
    EXPECT_EQ(AsBytes(PaletteOf(dir / "new.sti")), Duplicates());
    EXPECT_EQ(AllIndices(dir / "new.sti"), (Indices{{2, 9, 1, 0, 200, 2}, {9, 2}, {1, 2}}));
}

// PCX pictures of other palettes go through the colour matching, as 24-bit
// BMPs do: every pixel keeps its colour.
TEST_F(PcxPaletteCli, CreateMatchesPcxPicturesOfOtherPalettes) {
    const Bytes ramp = fx::RampPalette();
    fx::WriteFile(dir / "other.pcx", EncodePcx(2, 2, Bytes{3, 4, 4, 250}, Array768(ramp)));
    const auto o = RunCli({"create", dir / "new.sti", pcx, dir / "other.pcx"});
    ASSERT_EQ(o.Result(), rc::kOk) << o.err;
    const Bytes palette = AsBytes(PaletteOf(dir / "new.sti"));
    const Indices pages = AllIndices(dir / "new.sti");
    ASSERT_EQ(pages.size(), 2u);
    // Indices may change when two palettes are merged into one, so the loop compares colours: the
    // one a pixel has in the new palette with the one its index had in its own picture.
    const std::vector<Bytes> given = {{2, 9, 1, 0, 200, 2}, {3, 4, 4, 250}};
    const std::vector<Bytes> palettes = {Duplicates(), ramp};
    for (std::size_t p = 0; p < 2; ++p)
        for (std::size_t i = 0; i < given[p].size(); ++i)
            EXPECT_EQ(Colour(palette, pages[p][i]), Colour(palettes[p], given[p][i])) << "page " << p << " pixel " << i;
}

TEST_F(PcxPaletteCli, AddTakesPcxPictures) {
    fx::WriteFile(dir / "img.sti", fx::Sti{.pages = {fx::SolidPage(2, 1, 5)}, .palette = Duplicates()}.Build());
    // Of the image's own palette: index for index (entries 2 and 9 stay).
    fx::WriteFile(dir / "own.pcx", EncodePcx(3, 1, Bytes{2, 9, 1}, Array768(Duplicates())));
    // Of the reversed palette: each colour to its entry of the image.
    fx::WriteFile(dir / "rev.pcx", EncodePcx(2, 1, Bytes{255 - 40, 255 - 100}, Array768(Reversed(Duplicates()))));
    // The picture with the image's own palette is taken by index. The other one's indices, 215 and
    // 155, become 40 and 100, where the image holds those colours, and the image's palette stays.
    const auto o = RunCli({"add", dir / "img.sti", dir / "own.pcx", dir / "rev.pcx"});
    ASSERT_EQ(o.Result(), rc::kOk) << o.err;
    EXPECT_EQ(AllIndices(dir / "img.sti"), (Indices{{5, 5}, {2, 9, 1}, {40, 100}}));
    EXPECT_EQ(AsBytes(PaletteOf(dir / "img.sti")), Duplicates());

    // -m: a PCX replaces the page of its name with .bmp.
    fx::WriteFile(dir / "img001.pcx", EncodePcx(2, 1, Bytes{7, 8}, Array768(Duplicates())));
    // The number in the name picks the page, counted from 0: img001 replaces page 1, which was 2,
    // 9, 1, and leaves pages 0 and 2 alone.
    ASSERT_EQ(RunCli({"add", dir / "img.sti", "-m", dir / "img001.pcx"}).Result(), rc::kOk);
    EXPECT_EQ(AllIndices(dir / "img.sti"), (Indices{{5, 5}, {7, 8}, {40, 100}}));
}

TEST_F(PcxPaletteCli, CreateTrueColourOfAPcx) {
    const auto o = RunCli({"create", dir / "tc.sti", "--true-colour", pcx});
    ASSERT_EQ(o.Result(), rc::kOk) << o.err;
    TSti sti;
    ASSERT_EQ(sti.Open(dir / "tc.sti", 0), rc::kOk);
    EXPECT_TRUE(sti.IsTrueColor());
    EXPECT_EQ(sti.PictureWidth(), 3);
}

// ---- round trips ----

TEST_F(PcxPaletteCli, RoundTripsKeepIndicesAndPalette) {
    // An image: extract --png, then create.
    fx::WriteFile(dir / "anim.sti", fx::Sti{.pages = {fx::Page{3, 2, 2, 3, {3, 5, 0, 6, 0, 3, 0, 2, 1, 0}},
                                                      fx::Page{4, 1, -5, 7, {0x81, 0x81, 2, 9, 1}}},
                                            .palette = Duplicates()}
                                        .Build());
    ASSERT_EQ(RunCli({"extract", dir / "anim.sti", "--png", "-C", dir / "png"}).Result(), rc::kOk);
    const auto fromPng = RunCli({"create", dir / "again.sti", dir / "png/anim000.png", dir / "png/anim001.png"});
    ASSERT_EQ(fromPng.Result(), rc::kOk) << fromPng.err;
    EXPECT_EQ(AllIndices(dir / "again.sti"), AllIndices(dir / "anim.sti"));
    EXPECT_EQ(PaletteOf(dir / "again.sti"), PaletteOf(dir / "anim.sti"));

    // A PCX: to an STI (by create and by convert) and back.
    ASSERT_EQ(RunCli({"create", dir / "created.sti", pcx}).Result(), rc::kOk);
    ASSERT_EQ(RunCli({"convert", pcx, dir / "converted.sti"}).Result(), rc::kOk);
    // Both ways into an STI must lead back to the same PCX. Indices 2 and 9 survive only if
    // neither step matches by colour.
    for (const char* sti : {"created.sti", "converted.sti"}) {
        SCOPED_TRACE(sti);
        fs::remove(dir / "back.pcx");
        ASSERT_EQ(RunCli({"convert", dir / sti, dir / "back.pcx"}).Result(), rc::kOk);
        const fx::PcxRead r = fx::ReadGamePcx(fx::ReadFile(dir / "back.pcx"));
        ASSERT_TRUE(r.ok) << r.why;
        EXPECT_EQ(r.indices, Bytes({2, 9, 1, 0, 200, 2}));
        EXPECT_EQ(r.palette, Duplicates());
    }
}

// ---- convert --recolour and --with-palette ----

struct ChangeCase {
    std::string name;
    std::vector<std::string> args;  // after "convert", in the fixture's folder
    std::string out;
    Bytes indices;
    // A function rather than a value: the palette is built when a test calls it, not while the
    // list of cases is being set up.
    std::function<Bytes()> palette;  // the palette expected
};

// GoogleTest prints a failing case's parameter with this operator; without it the struct would
// appear as raw bytes.
std::ostream& operator<<(std::ostream& os, const ChangeCase& c) { return os << c.name; }

class ConvertPaletteChange : public ::testing::TestWithParam<ChangeCase> {
protected:
    // The PCX, the PNG and page 1 of the STI hold the same three pixels. 3 and 4 lie in the hair
    // range of HairSets, 3 to 5, and 9 lies outside it.
    void SetUp() override {
        fx::WriteFile(dir / "pic.pcx", EncodePcx(3, 1, Bytes{3, 4, 9}, Array768(Duplicates())));
        // Page 0 is a single pixel of 1, so taking the wrong page shows at once. In page 1 the
        // data 3, 3, 4, 9, 0 is a run of three pixels and the end of the row.
        fx::WriteFile(
            dir / "anim.sti",
            fx::Sti{.pages = {fx::SolidPage(1, 1, 1), fx::Page{3, 1, 0, 0, {3, 3, 4, 9, 0}}}, .palette = Duplicates()}
                .Build());
        SavePngFile(dir / "pic.png", EncodePalettePng(3, 1, Bytes{3, 4, 9}, Array768(Duplicates())));
        fx::WriteFile(dir / "grey.act", Grey());
        fx::WriteFile(dir / "rev.act", Reversed(Grey()));
        fx::WriteFile(dir / "ja2pal.dat", HairSets());
    }
    fx::TempDir dir;

public:
    // Public, as the list of cases and the PcxPaletteCli tests use it from outside the class.
    // Entry i is i, i, i, so a colour tells the index it came from.
    static Bytes Grey() {
        Bytes g;
        for (int i = 0; i < 256; ++i) g.insert(g.end(), 3, static_cast<std::uint8_t>(i));
        return g;
    }
    // p is a copy, so the caller's palette stays. Byte 9 is the start of entry 3, and nine bytes
    // reach to the end of entry 5.
    static Bytes Blond(Bytes p) {
        const Bytes hair = {250, 240, 100, 230, 220, 90, 200, 190, 80};
        std::copy(hair.begin(), hair.end(), p.begin() + 9);
        return p;
    }
};

// Reads the output by its ending; whatever is neither .pcx nor .png is taken as an STI.
Bytes PaletteOfOutput(const std::string& path) {
    if (SameText(ExtractFileExt(path), ".pcx")) return fx::ReadGamePcx(fx::ReadFile(path)).palette;
    if (SameText(ExtractFileExt(path), ".png")) return LoadPngFile(path).Palette;
    return AsBytes(PaletteOf(path));
}

Bytes IndicesOfOutput(const std::string& path) {
    if (SameText(ExtractFileExt(path), ".pcx")) return fx::ReadGamePcx(fx::ReadFile(path)).indices;
    if (SameText(ExtractFileExt(path), ".png")) return LoadPngFile(path).Indices;
    return AllIndices(path).at(0);
}

TEST_P(ConvertPaletteChange, ChangesThePaletteAndKeepsTheIndices) {
    const ChangeCase& c = GetParam();
    const auto o = RunCli(fx::Words({"convert"}, c.args), dir.path());
    ASSERT_EQ(o.Result(), rc::kOk) << o.err;
    EXPECT_EQ(IndicesOfOutput(dir / c.out), c.indices);
    EXPECT_EQ(PaletteOfOutput(dir / c.out), c.palette());
}

// In PalettePngBothToAnSti the palette is replaced before the hair is recoloured; the other way
// round the grey would cover the hair. WithPaletteBeforePalette goes on to match colours: pixel 3
// has turned to 3, 3, 3, which the reversed palette holds at 255 - 3 = 252, and likewise 4 goes to
// 251 and 9 to 246. The lambda at the end names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Pictures, ConvertPaletteChange,
    ::testing::Values(ChangeCase{"PcxWithPalette",
                                 {"pic.pcx", "out.pcx", "--with-palette", "grey.act"},
                                 "out.pcx",
                                 {3, 4, 9},
                                 ConvertPaletteChange::Grey},
                      ChangeCase{"StiPageRecoloured",
                                 {"anim.sti", "out.png", "--page", "1", "--recolour", "ja2pal.dat:BLONDHAIR"},
                                 "out.png",
                                 {3, 4, 9},
                                 [] { return ConvertPaletteChange::Blond(Duplicates()); }},
                      ChangeCase{
                          "PalettePngBothToAnSti",
                          {"pic.png", "out.sti", "--with-palette", "grey.act", "--recolour", "ja2pal.dat:BLONDHAIR"},
                          "out.sti",
                          {3, 4, 9},
                          [] { return ConvertPaletteChange::Blond(ConvertPaletteChange::Grey()); }},
                      // The changed colours are what --palette then matches.
                      ChangeCase{"WithPaletteBeforePalette",
                                 {"pic.pcx", "out.pcx", "--with-palette", "grey.act", "--palette", "rev.act"},
                                 "out.pcx",
                                 {252, 251, 246},
                                 [] { return Reversed(ConvertPaletteChange::Grey()); }}),
    [](const auto& info) { return info.param.name; });

TEST_F(PcxPaletteCli, ConvertRefusesAChangeItCannotMake) {
    fx::WriteFile(dir / "ja2pal.dat", HairSets());
    fx::WriteFile(dir / "grey.act", ConvertPaletteChange::Grey());
    WriteRowBmp(dir / "row.bmp", Duplicates(), {1});
    fx::WriteFile(dir / "tc.sti", fx::TrueColorSti(1, 1, {0xF800}));
    fx::WriteFile(dir / "rgb.pcx", TrueColourPcx());
    const struct {
        const char* name;
        std::vector<std::string> args;
        rc result;
        // Text the message must contain: the name of the set or file at fault, or the part of the
        // usage that was broken.
        const char* words;
    } cases[] = {
        {"UnknownSet", {"pic.pcx", "out.pcx", "--recolour", "ja2pal.dat:REDHAIR"}, rc::kNoSuchColourSet, "'REDHAIR'"},
        {"ABmpOfColours", {"row.bmp", "out.pcx", "--with-palette", "grey.act"}, rc::kNoPaletteToChange, "row.bmp"},
        {"APcxOfColours",
         {"rgb.pcx", "out.png", "--recolour", "ja2pal.dat:BLONDHAIR"},
         rc::kNoPaletteToChange,
         "rgb.pcx"},
        {"ASixteenBitSti", {"tc.sti", "out.png", "--with-palette", "grey.act"}, rc::kTrueColor, "tc.sti"},
        {"NoSetNamed", {"pic.pcx", "out.pcx", "--recolour", "ja2pal.dat"}, kUsage, "DAT:NAME"},
        {"GivenTwice",
         {"pic.pcx", "out.pcx", "--with-palette", "grey.act", "--with-palette", "grey.act"},
         kUsage,
         "twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list of files must be the same afterwards, so neither an output nor a half-written
        // one may remain.
        const auto before = fx::SortedFiles(dir.path());
        const auto o = RunCli(fx::Words({"convert"}, c.args), dir.path());
        EXPECT_EQ(o.Result(), c.result) << o.err;
        EXPECT_NE(o.err.find(c.words), std::string::npos) << o.err;
        EXPECT_EQ(fx::SortedFiles(dir.path()), before);
    }
}

// ---- which palette PNGs are see-through ----

bool HasChunk(const Bytes& png, const char* type) {
    return std::search(png.begin(), png.end(), type, type + 4) != png.end();
}

TEST_F(PcxPaletteCli, APngMarksEntryZeroSeeThroughOnlyWhereThePictureDid) {
    // 0x81 is one pixel not drawn, 2, 3, 4 are two drawn ones, and 0 ends the row: read back it is
    // 0, 3, 4.
    fx::WriteFile(dir / "anim.sti",
                  fx::Sti{.pages = {fx::Page{3, 1, 0, 0, {0x81, 2, 3, 4, 0}}}, .palette = Duplicates()}.Build());
    // The two PNGs have the same pixels and palette and differ only in how entry 0 is marked;
    // without the last argument it is see-through.
    SavePngFile(dir / "opaque.png",
                EncodePalettePng(2, 1, Bytes{0, 1}, Array768(Duplicates()), nullptr, nullptr, TPngEntry0::kOpaque));
    SavePngFile(dir / "clear.png", EncodePalettePng(2, 1, Bytes{0, 1}, Array768(Duplicates())));
    WriteRowBmp(dir / "row.bmp", Duplicates(), {0, 1});
    fx::WriteFile(dir / "grey.act", ConvertPaletteChange::Grey());
    fx::WriteFile(dir / "dup.act", Duplicates());
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool seeThrough;
        // Empty means that the indices are not compared with a list; the two cases converted onto
        // the grey palette leave it so.
        Bytes indices;
    } cases[] = {
        {"APcx", {"pic.pcx", "out.png"}, false, {2, 9, 1, 0, 200, 2}},
        {"APcxOntoAPalette", {"pic.pcx", "out.png", "--palette", "grey.act", "-a"}, false, {}},
        {"AnOpaquePalettePng", {"opaque.png", "out.png"}, false, {0, 1}},
        {"ABmpOntoAPalette", {"row.bmp", "out.png", "--palette", "dup.act"}, false, {0, 1}},
        // As extract --png writes it, and as before.
        {"AnStiPage", {"anim.sti", "out.png"}, true, {0, 3, 4}},
        {"ASeeThroughPalettePng", {"clear.png", "out.png"}, true, {0, 1}},
        // The pixels the page does not draw stay on entry 0.
        {"AnStiPageOntoAPalette", {"anim.sti", "out.png", "--palette", "grey.act", "-a"}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "out.png");
        const auto o = RunCli(fx::Words({"convert"}, c.args), dir.path());
        ASSERT_EQ(o.Result(), rc::kOk) << o.err;
        const Bytes bytes = fx::ReadFile(dir / "out.png");
        EXPECT_EQ(HasChunk(bytes, "tRNS"), c.seeThrough);
        const TPngImage png = LoadPngFile(dir / "out.png");
        ASSERT_TRUE(png.Indexed);
        EXPECT_EQ(png.EntryAlpha(0), c.seeThrough ? 0 : 255);
        if (!c.indices.empty()) {
            EXPECT_EQ(png.Indices, c.indices);
        }
        // Pixel 0 was not drawn and must be on entry 0. The drawn pixels must go to other entries,
        // or they would turn see-through with it.
        if (std::string(c.name) == "AnStiPageOntoAPalette") {
            EXPECT_EQ(png.Indices[0], 0);
            EXPECT_NE(png.Indices[1], 0);
            EXPECT_NE(png.Indices[2], 0);
        }
    }
}

// An STI page converted onto another palette keeps its undrawn pixels on
// entry 0, and no drawn pixel goes there.
TEST_F(PcxPaletteCli, StiToStiOntoAPaletteKeepsWhatIsNotDrawn) {
    // The row reads as 0, 2, 9: one pixel not drawn and two drawn. The 9 is the hard one, as it is
    // drawn in the very colour of entry 0.
    fx::WriteFile(dir / "anim.sti",
                  fx::Sti{.pages = {fx::Page{3, 1, 0, 0, {0x81, 2, 2, 9, 0}}}, .palette = Duplicates()}.Build());
    // Here the colour of entries 1 and 2 stands at 254 and 253, and that of entries 0 and 9 at 255
    // and 246; each time the lower entry is the one expected.
    fx::WriteFile(dir / "rev.act", Reversed(Duplicates()));
    const auto o = RunCli({"convert", dir / "anim.sti", dir / "out.sti", "--palette", dir / "rev.act", "-a"});
    ASSERT_EQ(o.Result(), rc::kOk) << o.err;
    const Indices pages = AllIndices(dir / "out.sti");
    ASSERT_EQ(pages.size(), 1u);
    // Entry 2 (the colour of entry 1) to the first entry of that colour,
    // 253; entry 9 (the colour of entry 0) to 246, not to entry 0, 255's
    // colour; the undrawn pixel stays 0.
    EXPECT_EQ(pages[0], Bytes({0, 253, 246}));
}

}  // namespace
