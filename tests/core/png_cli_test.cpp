// velmora-cli with PNG pictures: extract --png, the round trip through
// add -m, sheet --png --json, create, and damaged PNG files.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/sti_support.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiExporter.h"
#include "platform/Bmp.h"
#include "platform/Png.h"
#include "support/Cli.h"
#include "support/Fixtures.h"
#include "support/StiContents.h"

namespace {

namespace fs = std::filesystem;
using fx::Bytes;
using fx::RenderAll;
using fx::RunCli;
using fx::SortedFiles;
using fx::Words;

// Pages the encoder would write differently: index 0 inside literal runs,
// transparent runs split in two, a row ended by a literal run without its
// end byte; pixels of equal colours under different indices; offsets of
// both signs; a page wider than the sheet's band.
Bytes Image() {
    // The bytes of each page are runs of one row after another. In page 0, 3, 5, 0, 6, 0 is a
    // literal run of the three indices 5, 0, 6 and the row's end byte. In page 1, 0x81, 0x81 are
    // two see-through runs of one pixel where one 0x82 would do, and the literal run 2, 9, 1 fills
    // the row with no end byte after it. Page 2 holds the lowest and highest offsets that sixteen
    // signed bits can store.
    fx::Sti s;
    s.palette = stitest::DuplicatePalette();
    // The order here is the page numbering the tests rely on: page 1 is the one that gets edited,
    // page 4 is the one 700 wide.
    s.pages = {
        fx::Page{3, 2, 2, 3, {3, 5, 0, 6, 0, 3, 0, 2, 1, 0}},
        fx::Page{4, 1, -5, 7, {0x81, 0x81, 2, 9, 1}},
        stitest::PatternPage(12, 6, -32768, 32767),
        fx::Page{2, 2, 0, 0, {2, 1, 2, 0x82, 0x00}},
        stitest::PatternPage(700, 2, 1, 1),
    };
    return s.Build();
}

// The list of an image without its page names (first column).
std::string ListWithoutNames(const std::string& path) {
    // Page names follow the image's file name, as in anim000 and made004, so the lists of two
    // images with the same pages differ in the first column alone. Cutting that column lets the
    // tests compare the rest as plain text.
    const std::string text = RunCli({"list", path}).out;
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end - at);
        // Just the rows of pages lose their first 40 characters. Rules of dashes, the heading and
        // shorter lines stay whole, so a difference in them still shows.
        out += (line.size() > 40 && line[0] != '-' && line.rfind("Name", 0) != 0 ? line.substr(40) : line) + "\n";
        // The loop must stop here on a last line without a newline: npos + 1 wraps round to 0 and
        // the text would be read again from its start, without end.
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

// Each test gets a fixture of its own and so a newly written image. Tests may therefore change the
// file at will and compare it with the bytes kept in memory.
class PngCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The stem of this name reaches the pages and the extracted files: anim.sti gives
        // anim000.png to anim004.png, names that the tests below spell out.
        image = dir / "anim.sti";
        original = Image();
        fx::WriteFile(image, original);
    }
    fx::TempDir dir;
    std::string image;
    Bytes original;
};

// The pages of Image() are stored in ways the encoder would not choose, so equal bytes at the end
// mean that a picture with unchanged pixels leaves its page's stored data alone. A page encoded
// anew would decode to the same pixels and still fail here.
TEST_F(PngCli, ExtractThenAddBackGivesTheSameBytes) {
    const auto extracted = RunCli({"extract", image, "--png", "-C", dir / "png"});
    ASSERT_EQ(extracted.status, 0) << extracted.err;
    // The page number in the names is padded with zeros, so sorting by name is also sorting by
    // page.
    const std::vector<std::string> pngs = SortedFiles(dir / "png");
    ASSERT_EQ(pngs.size(), 5u);
    EXPECT_EQ(fs::path(pngs[0]).filename(), "anim000.png");
    // With -m each picture goes to the page of its own name, anim003.png to page 3, and no page is
    // appended.
    const auto added = RunCli(Words({"add", image, "-m"}, pngs));
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(fx::ReadFile(image), original);
}

// An image of many pages is encoded and written on two threads: the files
// are those of the pages one at a time (named, listed pages too), and a
// file that cannot be written stops the extraction there, the pages before
// it written and none after, with the platform's exit status.
TEST(PngCliManyPages, WrittenAsOneAtATimeAndStoppedByAFailure) {
    fx::TempDir dir;
    std::vector<fx::Page> pages;
    // Widths run through 1 to 23 and heights through 1 to 7. As 23 and 7 share no factor, a size
    // comes back only after 161 pages: page 25 is 3 x 5, and so is page 186. Files swapped between
    // near neighbours would thus differ in size.
    for (int i = 0; i < 300; ++i)
        pages.push_back(
            stitest::PatternPage(static_cast<std::int16_t>(1 + i % 23), static_cast<std::int16_t>(1 + i % 7)));
    fx::WriteFile(dir / "many.sti", stitest::Build(pages));
    TSti sti;
    ASSERT_EQ(sti.Open(dir / "many.sti", 0), rc::kOk);

    const auto all = RunCli({"extract", dir / "many.sti", "--png", "-C", dir / "all"});
    ASSERT_EQ(all.status, 0) << all.err;
    ASSERT_EQ(SortedFiles(dir / "all").size(), 300u);
    // The first and last pages, two neighbours and one from the middle are compared with the
    // exporter's encoding of that single page, made here in the test's own process.
    for (int i : {0, 63, 64, 150, 299}) {
        std::vector<std::uint8_t> bytes;
        ASSERT_EQ(TStiExporter(sti).EncodePagePng(i, bytes), rc::kOk);
        // The number is padded to three digits by hand: 0 gives many000.png, 63 many063.png and
        // 150 many150.png. Comparing inside EXPECT_TRUE keeps a failure from printing the bytes of
        // both files.
        EXPECT_TRUE(fx::ReadFile(dir / ("all/many" +
                                        std::string(i < 10    ? "00"
                                                    : i < 100 ? "0"
                                                              : "") +
                                        std::to_string(i) + ".png")) == Bytes(bytes.begin(), bytes.end()))
            << "page " << i;
    }

    fs::create_directories(dir / "cut/many200.png");  // a folder where page 200's file goes
    // The earlier run into another folder succeeded with the same image, so the folder in the way
    // is the one thing that can stop this run.
    const auto cut = RunCli({"extract", dir / "many.sti", "--png", "-C", dir / "cut"});
    EXPECT_EQ(cut.Result(), rc::kNotPlainFile) << cut.err;
    EXPECT_NE(cut.err.find("many200.png: Is a directory"), std::string::npos) << cut.err;
    // Page 199 must be complete on disk although the failure comes right after it, and neither the
    // next page nor the last may appear. This holds the two threads to the order of one page at a
    // time.
    EXPECT_TRUE(fs::exists(dir / "cut/many199.png"));
    EXPECT_FALSE(fs::exists(dir / "cut/many201.png"));
    EXPECT_FALSE(fs::exists(dir / "cut/many299.png"));
}

TEST_F(PngCli, OnlyTheEditedPageChanges) {
    ASSERT_EQ(RunCli({"extract", image, "--png", "-C", dir / "png"}).status, 0);
    // A paint program changes one pixel of page 1 and keeps the palette.
    TPngImage png = LoadPngFile(dir / "png/anim001.png");
    // Page 1 holds the indices 0, 0, 9, 1, so its first pixel goes from see-through to index 2 and
    // the row becomes 2, 0, 9, 1.
    png.Indices[0] = 2;
    // The encoder takes exactly 768 bytes, 256 colours of three bytes each. A PNG palette can be
    // no longer than that, and the zero fill covers the entries of a shorter one.
    std::array<std::uint8_t, 768> palette{};
    std::copy(png.Palette.begin(), png.Palette.end(), palette.begin());
    // The offset read from the file is handed back to the encoder. Without it the new PNG would
    // carry no offset, and the comparison of offsets below would no longer test the picture's own.
    SavePngFile(dir / "png/anim001.png", EncodePalettePng(png.Width, png.Height, png.Indices, palette, &png.Offset));
    // The four untouched pictures go in together with the edited one, so the command has to tell
    // changed pages from unchanged ones by itself.
    ASSERT_EQ(RunCli(Words({"add", image, "-m"}, SortedFiles(dir / "png"))).status, 0);

    TSti before, after;
    // The command has rewritten the image in place, so the state before it is laid down again
    // under a second name to be opened beside the new one.
    fx::WriteFile(dir / "orig.sti", original);
    ASSERT_EQ(before.Open(dir / "orig.sti", 0), rc::kOk);
    ASSERT_EQ(after.Open(image, 0), rc::kOk);
    // The loop reads both images by the same page number, so the counts must agree before it
    // starts.
    ASSERT_EQ(after.Pages().Count(), before.Pages().Count());
    for (int i = 0; i < before.Pages().Count(); ++i) {
        const TStiRecord& a = *before.Page(i);
        const TStiRecord& b = *after.Page(i);
        // Only the first DataLength bytes of the buffer are the page's stored data, so the copies
        // are cut to that length before they are compared.
        const Bytes da(a.Data.begin(), a.Data.begin() + a.DataLength),
            db(b.Data.begin(), b.Data.begin() + b.DataLength);
        // The edited page must differ in its stored bytes and decode to exactly the edited
        // indices. Each other page must keep its stored bytes, not merely its look.
        if (i == 1) {
            EXPECT_NE(da, db);
            std::vector<std::uint8_t> indices;
            TStiDecoder(after).PageIndices(1, indices);
            EXPECT_EQ(indices, png.Indices);
        } else {
            EXPECT_EQ(da, db) << "page " << i;
        }
        EXPECT_EQ(a.OffsetX, b.OffsetX);
        EXPECT_EQ(a.OffsetY, b.OffsetY);
    }
}

TEST_F(PngCli, EveryRealFileRoundTrips) {
    const std::string real = fx::RealDataDir();
    // The real files are optional, so a machine without them reports this test as skipped and not
    // as failed.
    if (real.empty()) GTEST_SKIP() << "no real files beside the project";
    for (const auto& e : fs::directory_iterator(real)) {
        if (e.path().extension() != ".sti") continue;
        SCOPED_TRACE(e.path().filename().string());
        // A folder for each file keeps its pictures apart from those of the others, since
        // everything found in the png folder is fed back below.
        const std::string work = dir / e.path().stem().string();
        fs::create_directories(work);
        // The copy keeps the file's name because add -m finds pages by names made from it. The add
        // commands write to the copy, never to the real file.
        const std::string copy = work + "/" + e.path().filename().string();
        fs::copy_file(e.path(), copy);
        ASSERT_EQ(RunCli({"extract", copy, "--png", "-C", work + "/png"}).status, 0);
        // In batches: the font's 7,108 paths on one line would pass the
        // system's limit for one argument of the shell.
        const std::vector<std::string> pictures = SortedFiles(work + "/png");
        constexpr std::size_t kBatch = 1000;
        // With 7,108 pictures this makes eight commands, seven of 1000 and a last one of 108. The
        // min keeps the last slice from running past the end of the list.
        for (std::size_t from = 0; from < pictures.size(); from += kBatch) {
            const std::vector<std::string> batch(
                pictures.begin() + static_cast<std::ptrdiff_t>(from),
                pictures.begin() + static_cast<std::ptrdiff_t>(std::min(pictures.size(), from + kBatch)));
            const auto added = RunCli(Words({"add", copy, "-m"}, batch));
            ASSERT_EQ(added.status, 0) << added.err;
        }
        // Compared once after the last batch, so no batch may disturb the pages that belong to
        // another.
        EXPECT_EQ(fx::ReadFile(copy), fx::ReadFile(e.path().string()));
    }
}

TEST_F(PngCli, AddTakesGrabUnlessOffsetIsGiven) {
    const std::string pic = dir / "pic.png";
    // The lambda is called on the spot, which lets the array be const although it is filled by
    // copying. The palette has equal colours under several indices, which matters for the last
    // check of this test.
    const std::array<std::uint8_t, 768> palette = [] {
        std::array<std::uint8_t, 768> a{};
        const Bytes p = stitest::DuplicatePalette();
        std::copy(p.begin(), p.end(), a.begin());
        return a;
    }();
    const TPngOffset grab{-11, 22};
    SavePngFile(pic, EncodePalettePng(2, 1, Bytes{2, 1}, palette, &grab));
    // The same picture is added three times without -m, so each run appends a page: numbers 5, 6
    // and 7 after the five of Image().
    ASSERT_EQ(RunCli({"add", image, pic}).status, 0);
    ASSERT_EQ(RunCli({"add", image, "--offset", "4", "5", pic}).status, 0);
    // --transparent alone does not override the picture's offsets.
    ASSERT_EQ(RunCli({"add", image, "--transparent", "1", "2", "3", pic}).status, 0);
    TSti sti;
    ASSERT_EQ(sti.Open(image, 0), rc::kOk);
    // Five pages plus three added ones. The accesses below need pages 5 to 7 to exist, hence the
    // ASSERT.
    ASSERT_EQ(sti.Pages().Count(), 8);
    using Offsets = std::pair<int, int>;
    EXPECT_EQ(Offsets(sti.Page(5)->OffsetX, sti.Page(5)->OffsetY), Offsets(-11, 22));
    EXPECT_EQ(Offsets(sti.Page(6)->OffsetX, sti.Page(6)->OffsetY), Offsets(4, 5));
    EXPECT_EQ(Offsets(sti.Page(7)->OffsetX, sti.Page(7)->OffsetY), Offsets(-11, 22));
    std::vector<std::uint8_t> indices;
    // A search by colour could land on another index of the same colour. Getting 2, 1 back shows
    // that the PNG's indices were taken as they are.
    TStiDecoder(sti).PageIndices(5, indices);
    EXPECT_EQ(indices, (std::vector<std::uint8_t>{2, 1})) << "index for index, equal colours apart";
}

TEST_F(PngCli, DamagedPngIsNamedAndTheImageStays) {
    const std::string bad = dir / "bad.png";
    Bytes png = EncodePalettePng(2, 2, Bytes(4, 1), std::array<std::uint8_t, 768>{});
    // A PNG ends with the 12 bytes of its IEND chunk, and the chunk before that ends with a CRC of
    // 4 bytes. With IDAT as that chunk, 20 bytes from the end is the start of the last four bytes
    // of its data. The XOR flips one bit, so the byte is sure to change while the file keeps its
    // length and its chunk headers.
    png[png.size() - 20] ^= 0x40;  // inside the image data or its CRC
    fx::WriteFile(bad, png);
    const auto r = RunCli({"add", image, bad});
    EXPECT_EQ(r.Result(), rc::kInvalidPicture);
    // The message has to give the full path of the picture, since one command can name many. What
    // follows the colon is left open here.
    EXPECT_NE(r.err.find("Cannot read PNG file " + bad + ": "), std::string::npos) << r.err;
    // A picture that fails must be found before the image is written: not one byte of it may
    // change.
    EXPECT_EQ(fx::ReadFile(image), original);
}

TEST_F(PngCli, ExtractUsage) {
    fx::WriteFile(dir / "lib.slf", fx::Slf("", {}));
    // A library is not an image with pages to turn into pictures, so --png with one counts as a
    // wrong command line and gives status 64.
    EXPECT_EQ(RunCli({"extract", dir / "lib.slf", "--png"}).status, 64);
    // Page 0 is 0 x 0 with no data at all, while page 1 is an ordinary one. The page is asked for
    // by its name in the image, which ends in .bmp even though a PNG would be written.
    const auto empty = [&] {
        fx::Sti s;
        s.pages = {fx::Page{0, 0, 0, 0, {}}, stitest::PatternPage(2, 2)};
        fx::WriteFile(dir / "empty.sti", s.Build());
        return RunCli({"extract", dir / "empty.sti", "--png", "-C", dir / "e", "empty000.bmp"});
    }();
    EXPECT_EQ(empty.Result(), rc::kEmptyPage);
    EXPECT_NE(empty.err.find("no pixels"), std::string::npos) << empty.err;
}

// --- sheet

TEST_F(PngCli, SheetPngIsTheSheetInIndicesAndTheJsonItsFrames) {
    // Quotes and backslashes in the page names must stay valid JSON.
    const std::string named = dir / "a\"b\\c.sti";
    // The page names are made from this file name, so the quote and the backslash travel into the
    // filename field of each frame.
    fx::WriteFile(named, original);
    const auto r = RunCli({"sheet", named, "--png", dir / "s.png", "--json", dir / "s.json"});
    ASSERT_EQ(r.status, 0) << r.err;

    TSti sti;
    ASSERT_EQ(sti.Open(named, 0), rc::kOk);
    std::vector<std::uint8_t> indices;
    int width = 0, height = 0;
    // As wide as the widest page needs: every page is whole on it.
    ASSERT_EQ(TStiDecoder(sti).RenderSheetIndices(indices, width, height, TStiDecoder(sti).WholePagesSheetWidth()),
              rc::kOk);
    // The PNG must hold the same indices as the rendering in memory, not only the same colours.
    // Comparing colours would miss a swap between two indices of one colour.
    const TPngImage png = LoadPngFile(dir / "s.png");
    ASSERT_TRUE(png.Indexed);
    EXPECT_EQ(png.Width, width);
    EXPECT_EQ(png.Indices, indices);

    const nlohmann::json doc = nlohmann::json::parse(fx::ReadText(dir / "s.json"));
    ASSERT_EQ(doc["frames"].size(), 5u);
    // The frames are laid out for the width the sheet was really drawn with. Another width could
    // break the rows of pages elsewhere and give other positions.
    const std::vector<TSheetFrame> frames = TStiDecoder(sti).SheetFrames(width);
    // Frame i describes page i. The frame fields are the place on the sheet, whereas sourceSize
    // and offset come from the page itself.
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const nlohmann::json& f = doc["frames"][i];
        EXPECT_EQ(f["filename"], sti.Pages()[i]);
        EXPECT_EQ(f["frame"]["x"], frames[i].x);
        EXPECT_EQ(f["frame"]["y"], frames[i].y);
        EXPECT_EQ(f["frame"]["w"], frames[i].w);
        EXPECT_EQ(f["frame"]["h"], frames[i].h);
        EXPECT_EQ(f["sourceSize"]["w"], sti.Page(i)->Width);
        EXPECT_EQ(f["sourceSize"]["h"], sti.Page(i)->Height);
        EXPECT_EQ(f["offset"]["x"], sti.Page(i)->OffsetX);
        EXPECT_EQ(f["offset"]["y"], sti.Page(i)->OffsetY);
    }
    // The parser has undone the escaping, so the name is compared with its plain quote and
    // backslash.
    EXPECT_EQ(doc["frames"][0]["filename"], "a\"b\\c000.bmp");
    // The image is named without its folder although the command was given a full path.
    EXPECT_EQ(doc["meta"]["image"], "s.png");
    EXPECT_EQ(doc["meta"]["size"]["w"], width);
    EXPECT_EQ(doc["meta"]["size"]["h"], height);
    EXPECT_EQ(doc["meta"]["pages"], 5);
    EXPECT_EQ(doc["meta"]["dataSize"], sti.DataSize());
}

TEST_F(PngCli, SheetOfTheSixteenBitPictureIsRgb) {
    fx::WriteFile(dir / "pic.sti", fx::TrueColorSti(2, 1, {0xF800, 0x07C0}));
    ASSERT_EQ(RunCli({"sheet", dir / "pic.sti", "--png", dir / "p.png", "--json", dir / "p.json"}).status, 0);
    const TPngImage png = LoadPngFile(dir / "p.png");
    EXPECT_FALSE(png.Indexed);
    // 0xF800 is red 31 of 31 with no green or blue. On the sheet it is shifted up to 31 << 3 =
    // 0xF8, and red sits in the lowest byte of a pixel. The extracted PNG of a 16-bit picture
    // differs in this, for it repeats the top bits and would give 0xFF.
    EXPECT_EQ(png.Bitmap.Pixel(0, 0), 0xF8u);
    const nlohmann::json doc = nlohmann::json::parse(fx::ReadText(dir / "p.json"));
    // The picture has no pages, yet the JSON lists it as one frame of its full width.
    EXPECT_EQ(doc["frames"][0]["frame"]["w"], 2);
}

TEST_F(PngCli, SheetUsage) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"JsonWithoutPng", {"sheet", image, "--json", dir / "x.json"}},
        {"PngWithoutFile", {"sheet", image, "--png"}},
        {"PngTwice", {"sheet", image, "--png", dir / "a.png", "--png", dir / "b.png"}},
        {"TwoSources", {"sheet", image, image, "--png", dir / "a.png"}},
    };
    // All four cases are mistakes in the arguments alone. The image itself is good, so a status of
    // 64 cannot come from reading it.
    for (const Case& c : cases) EXPECT_EQ(RunCli(c.args).status, 64) << c.name;
    // Two of the cases name a.png as the output, and neither may have begun to write it before
    // being refused.
    EXPECT_FALSE(fs::exists(dir / "a.png"));
}

// --- create

class PngCreate : public PngCli {
protected:
    // The base must run first because it writes the image that is extracted here. If the
    // extraction fails, the fatal ASSERT in SetUp keeps the test body from running on an empty
    // list of pictures.
    void SetUp() override {
        PngCli::SetUp();
        ASSERT_EQ(RunCli({"extract", image, "--png", "-C", dir / "png"}).status, 0);
        // The pictures are sorted into page order, and create makes its pages in the order of its
        // arguments.
        pngs = SortedFiles(dir / "png");
    }
    std::vector<std::string> pngs;
};

TEST_F(PngCreate, WithThePaletteOfTheFirstPictureGivesTheSamePagesIndexForIndex) {
    const std::string made = dir / "made.sti";
    // The first picture carries the image's whole palette. With it given, the indices can be kept
    // as they are, and no palette has to be built from the colours in use.
    const auto r = RunCli(Words({"create", made, "--palette", pngs[0]}, pngs));
    ASSERT_EQ(r.status, 0) << r.err;
    // Everything the list shows after the names must agree. The names cannot, since one image is
    // called anim and the other made.
    EXPECT_EQ(ListWithoutNames(made), ListWithoutNames(image));
    TSti a, b;
    ASSERT_EQ(a.Open(image, 0), rc::kOk);
    ASSERT_EQ(b.Open(made, 0), rc::kOk);
    EXPECT_EQ(a.Palette, b.Palette);
    for (int i = 0; i < a.Pages().Count(); ++i) {
        // Compared as indices, so two entries of equal colour count as different. The test with a
        // built palette can only compare colours.
        std::vector<std::uint8_t> ia, ib;
        TStiDecoder(a).PageIndices(i, ia);
        TStiDecoder(b).PageIndices(i, ib);
        EXPECT_EQ(ia, ib) << i;
    }
    // And it is an image the program edits like any other.
    ASSERT_EQ(RunCli({"delete", made, "made004.bmp"}).status, 0);
}

TEST_F(PngCreate, WithABuiltPaletteExtractsTheSamePictures) {
    const std::string made = dir / "made.sti";
    // Without --palette the command builds one, which may number the colours in another way. The
    // results are therefore compared as rendered pictures and not by index.
    ASSERT_EQ(RunCli(Words({"create", made}, pngs)).status, 0);
    EXPECT_EQ(ListWithoutNames(made), ListWithoutNames(image));
    const std::vector<TBitmap> a = RenderAll(image), b = RenderAll(made);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(a[i] == b[i]) << i;
}

TEST_F(PngCreate, FromTheSheetAndItsJson) {
    ASSERT_EQ(RunCli({"sheet", image, "--png", dir / "s.png", "--json", dir / "s.json"}).status, 0);
    const std::string made = dir / "made.sti";
    // The palette may come from an image as well as from a PNG. Here it is the source's own, so
    // the indices cut from the sheet can match those of the original pages.
    const auto r = RunCli({"create", made, "--palette", image, "--sheet", dir / "s.png", dir / "s.json"});
    ASSERT_EQ(r.status, 0) << r.err;
    TSti a, b;
    ASSERT_EQ(a.Open(image, 0), rc::kOk);
    ASSERT_EQ(b.Open(made, 0), rc::kOk);
    ASSERT_EQ(b.Pages().Count(), a.Pages().Count());
    for (int i = 0; i < a.Pages().Count(); ++i) {
        SCOPED_TRACE(i);
        // The sheet is one large picture, so the offset of each page can reach the new image only
        // through the JSON.
        EXPECT_EQ(b.Page(i)->OffsetX, a.Page(i)->OffsetX);
        EXPECT_EQ(b.Page(i)->OffsetY, a.Page(i)->OffsetY);
        std::vector<std::uint8_t> ia, ib;
        TStiDecoder(a).PageIndices(i, ia);
        TStiDecoder(b).PageIndices(i, ib);
        // Every page comes back whole, also one wider than 643.
        EXPECT_EQ(b.Page(i)->Width, a.Page(i)->Width);
        EXPECT_EQ(ia, ib);
    }
}

TEST_F(PngCreate, RefusesAnExistingFileUnlessForced) {
    const std::string made = dir / "made.sti";
    // The file in the way is not even an image. It must survive the refusal unchanged, and --force
    // must replace it without trying to read it as one.
    fx::WriteText(made, "keep me");
    const auto refused = RunCli(Words({"create", made}, pngs));
    EXPECT_EQ(refused.Result(), rc::kOutputExists);
    // The refusal has to tell the user which option would allow the overwrite.
    EXPECT_NE(refused.err.find("--force"), std::string::npos);
    EXPECT_EQ(fx::ReadText(made), "keep me");
    ASSERT_EQ(RunCli(Words({"create", made, "--force"}, pngs)).status, 0);
    TSti sti;
    EXPECT_EQ(sti.Open(made, 0), rc::kOk);
    EXPECT_EQ(sti.Pages().Count(), 5);
    // No temporary file is left beside it.
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_TRUE(e.is_directory() || e.path().extension() == ".sti") << e.path();
}

TEST_F(PngCreate, FromBmpPicturesWithTheTransparentColour) {
    TBitmap bmp;
    bmp.SetSize(2, 1);
    // Red is the lowest byte of a colour, so this pixel is green and the next one, 0x0000FF, is
    // red.
    bmp.SetPixel(0, 0, 0x00FF00);
    bmp.SetPixel(1, 0, 0x0000FF);
    // A BMP of 24 bits has no palette, so create has to find the colours in the pixels.
    bmp.SetPixelFormat(TPixelFormat::pf24bit);
    SaveBmpFile(dir / "a.bmp", bmp);
    ASSERT_EQ(RunCli({"create", dir / "made.sti", "--transparent", "255", "0", "0", dir / "a.bmp"}).status, 0);
    TSti sti;
    ASSERT_EQ(sti.Open(dir / "made.sti", 0), rc::kOk);
    std::vector<std::uint8_t> indices;
    TStiDecoder(sti).PageIndices(0, indices);
    // Red was named as the transparent colour and takes index 0, though it is the second pixel.
    // Green gets the next free index, so the row reads 1, 0.
    EXPECT_EQ(indices, (std::vector<std::uint8_t>{1, 0}));
    // The first byte of the palette is the red part of entry 0: the transparent colour itself is
    // stored there.
    EXPECT_EQ(sti.Palette[0], 255);
}

TEST_F(PngCreate, Refusals) {
    // Each of these files breaks one rule. This one stops in the middle of an array, the next is
    // valid JSON but has no frames, and the third has an empty list of them.
    fx::WriteText(dir / "notjson.json", "{\"frames\": [");
    fx::WriteText(dir / "noframes.json", "{\"meta\": {}}");
    fx::WriteText(dir / "emptyframes.json", R"({"frames": []})");
    // The sheet of `image` is 703 wide (its widest page is 700).
    fx::WriteText(dir / "outside.json", R"({"frames": [{"frame": {"x": 700, "y": 0, "w": 10, "h": 1}}]})");
    // A column before the sheet's left edge is refused just as one past the right edge, where 700
    // + 10 = 710 goes beyond 703.
    fx::WriteText(dir / "negative.json", R"({"frames": [{"frame": {"x": -1, "y": 0, "w": 1, "h": 1}}]})");
    fx::WriteText(dir / "text.json", R"({"frames": [{"frame": {"x": "1", "y": 0, "w": 1, "h": 1}}]})");
    // The frame itself lies on the sheet, so the fraction in the offset is the one thing wrong.
    fx::WriteText(dir / "badoffset.json",
                  R"({"frames": [{"frame": {"x": 1, "y": 1, "w": 1, "h": 1}, "offset": {"x": 1.5, "y": 0}}]})");
    // 40000 is a whole number but more than the 32767 an offset can hold. It is therefore reported
    // as an offset out of range and not as a bad sheet.
    fx::WriteText(dir / "bigoffset.json",
                  R"({"frames": [{"frame": {"x": 1, "y": 1, "w": 1, "h": 1}, "offset": {"x": 40000, "y": 0}}]})");
    // The sheet picture is a good one, so the cases with --sheet can fail only over their JSON.
    ASSERT_EQ(RunCli({"sheet", image, "--png", dir / "s.png"}).status, 0);
    TBitmap rgb;
    rgb.SetSize(1, 1);
    // An RGB PNG and a 16-bit image are both readable files, but neither has a palette to give.
    SavePngFile(dir / "rgb.png", EncodeRgbPng(rgb));
    fx::WriteFile(dir / "pic.sti", fx::TrueColorSti(1, 1, {0}));

    // The expected status is 64 for a wrong command line, or the exit status that belongs to a
    // result code when the arguments are right and a file or value is not.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
    };
    // The cases share one output name. The loop checks after each that the file is absent, so no
    // case can fail merely because an earlier one left it behind.
    const std::string out = dir / "out.sti";
    const std::string sheet = dir / "s.png";
    const std::vector<Case> cases = {
        {"NoArguments", {"create"}, 64},
        {"NoPictures", {"create", out}, 64},
        {"PicturesAndSheet", {"create", out, pngs[0], "--sheet", sheet, dir / "notjson.json"}, 64},
        {"PaletteWithoutFile", {"create", out, pngs[0], "--palette"}, 64},
        {"UnknownOption", {"create", out, "--what", pngs[0]}, 64},
        {"TransparentNotANumber",
         {"create", out, "--transparent", "1", "x", "3", pngs[0]},
         ExitStatusOf(rc::kBadNumber)},
        {"PaletteFromRgbPng", {"create", out, "--palette", dir / "rgb.png", pngs[0]}, ExitStatusOf(rc::kBadPalette)},
        {"PaletteFromSixteenBitImage",
         {"create", out, "--palette", dir / "pic.sti", pngs[0]},
         ExitStatusOf(rc::kBadPalette)},
        {"PaletteFromText", {"create", out, "--palette", dir / "notjson.json", pngs[0]}, ExitStatusOf(rc::kBadPalette)},
        {"SheetJsonNotJson", {"create", out, "--sheet", sheet, dir / "notjson.json"}, ExitStatusOf(rc::kBadSheet)},
        {"SheetJsonWithoutFrames",
         {"create", out, "--sheet", sheet, dir / "noframes.json"},
         ExitStatusOf(rc::kBadSheet)},
        // The game reads no image without pages.
        {"SheetOfNoFrames",
         {"create", out, "--sheet", sheet, dir / "emptyframes.json"},
         ExitStatusOf(rc::kNoPagesLeft)},
        {"FrameOutsideTheSheet", {"create", out, "--sheet", sheet, dir / "outside.json"}, ExitStatusOf(rc::kBadSheet)},
        {"FrameAtANegativeColumn",
         {"create", out, "--sheet", sheet, dir / "negative.json"},
         ExitStatusOf(rc::kBadSheet)},
        {"FrameOfText", {"create", out, "--sheet", sheet, dir / "text.json"}, ExitStatusOf(rc::kBadSheet)},
        {"OffsetNotWhole", {"create", out, "--sheet", sheet, dir / "badoffset.json"}, ExitStatusOf(rc::kBadSheet)},
        {"OffsetBeyondSixteenBits",
         {"create", out, "--sheet", sheet, dir / "bigoffset.json"},
         ExitStatusOf(rc::kOffsetOutOfRange)},
        {"SheetJsonMissing", {"create", out, "--sheet", sheet, dir / "none.json"}, ExitStatusOf(rc::kBadSheet)},
        {"PictureMissing", {"create", out, dir / "none.png"}, ExitStatusOf(rc::kFileNotFound)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = RunCli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // A refusal must also say something on the error stream. A bare exit status is not enough.
        EXPECT_FALSE(r.err.empty());
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
