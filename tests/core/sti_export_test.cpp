// Export of pages to BMP files and the table of pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiExporter.h"
#include "platform/Bmp.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "sti_support.h"

namespace {

namespace fs = std::filesystem;

// "Name", 36 spaces, "Size", 5 spaces, then the other four headings with one
// space between them; the rules are 79 hyphens.
const std::string kHeading =
    "Name" + std::string(36, ' ') + "Size" + std::string(5, ' ') + "Width Height DispX DispY\n";
const std::string kRule = std::string(79, '-') + "\n";

struct ListCase {
    const char* name;
    std::string file;  // the STI's file name, which names its pages
    fx::Bytes bytes;
    std::string rows;  // what stands between the two rules
};

std::ostream& operator<<(std::ostream& os, const ListCase& c) { return os << c.name; }

std::vector<std::vector<std::uint8_t>> ClearRows(int width, int height) {
    return std::vector<std::vector<std::uint8_t>>(static_cast<std::size_t>(height),
                                                  std::vector<std::uint8_t>(static_cast<std::size_t>(width), 0));
}

const ListCase kListCases[] = {
    {"IndexedPages", "anim.sti",
     stitest::Build({stitest::FilledPage(10, 20, 0, -3, 7),
                     fx::Page{-3, 7, 32767, -32768, stitest::EncodeRows(ClearRows(65533, 7))},
                     stitest::FilledPage(200, 300, 0)}),
     "anim000.bmp                             654       10    20    -3    7     \n"
     // The bytes of -3 are a width of 65533: 65533 x 7 x 3 + 54.
     "anim001.bmp                             1376247   65533 7     32767 -32768\n"
     "anim002.bmp                             180054    200   300   0     0     \n"},
    // A damaged page's row says so and why; the sound page's row is as ever.
    {"DamagedPagesAreMarked", "hurt.sti",
     stitest::Build({fx::Page{10, 20, 0, 0, {}}, stitest::FilledPage(2, 2, 5), fx::Page{4, 1, 0, 0, {0x86, 0}}}),
     "hurt000.bmp                             654       10    20    0     0     "
     "damaged: its data end in row 0, with 0 of its 20 rows filled\n"
     "hurt001.bmp                             66        2     2     0     0     \n"
     "hurt002.bmp                             66        4     1     0     0     "
     "damaged: the runs of row 0 reach 6 pixels, past the page's width of 4\n"},
    {"NoPages", "empty.sti", stitest::Build({}), ""},
    // The picture's size from the header, the displacement 0.
    {"TrueColorPicture", "title.sti", fx::TrueColorSti(640, 480, {}),
     "title.bmp                               921654    640   480   0     0     \n"},
    {"TrueColorNegativeSize", "neg.sti", fx::TrueColorSti(-2, 300, {}),
     "neg.bmp                                 4294965550-2    300   0     0     \n"},
    // Fields are not cut: a long name shifts the rest of its line, a space
    // after it.
    {"LongNamesAreNotCut", std::string(45, 'n') + ".sti", stitest::Build({stitest::FilledPage(1, 2, 0, 3, 4)}),
     std::string(45, 'n') + ".bmp" + " 60        1     2     3     4     \n"},
    // A name of exactly the column's width is followed by a space too.
    {"NameFillingItsColumn", std::string(36, 'f') + ".sti", stitest::Build({stitest::FilledPage(1, 2, 0, 3, 4)}),
     std::string(36, 'f') + ".bmp" + " 60        1     2     3     4     \n"},
    // Control characters of a name are escaped: none reaches the terminal,
    // none begins a line of its own.
    {"ControlCharactersEscaped", "t\033[2J\n\x7f.sti", stitest::Build({stitest::FilledPage(1, 2, 0, 3, 4)}),
     "t\\033[2J\\n\\177.bmp" + std::string(22, ' ') + "60        1     2     3     4     \n"},
};

class StiListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(StiListTest, TableOfPagesByteForByte) {
    const ListCase& c = GetParam();
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, c.file, c.bytes);
    EXPECT_EQ(TStiExporter(sti).ListText(), kHeading + kRule + c.rows + kRule);
}

INSTANTIATE_TEST_SUITE_P(Cases, StiListTest, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StiList, NeverOpenedGivesHeadingAndRules) {
    TSti never;
    EXPECT_EQ(TStiExporter(never).ListText(), kHeading + kRule + kRule);
}

TEST(StiList, ListPrintsTheTable) {
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, "one.sti", stitest::Build({fx::SolidPage(2, 2, 5)}));
    testing::internal::CaptureStdout();
    TStiExporter(sti).List();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), TStiExporter(sti).ListText());
}

// --- Extract ---------------------------------------------------------------------

class StiExtractTest : public ::testing::Test {
protected:
    void SetUp() override {
        fx::Sti file;
        file.pages = {stitest::PatternPage(7, 5, 1, 2), stitest::PatternPage(3, 9)};
        stitest::OpenBytes(sti, dir, "anim.sti", file.Build());
        fs::create_directory(dir / "out");
        SetCurrentDir(dir / "out");
    }
    // The files the export wrote into the current folder.
    std::vector<std::string> Written() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "out")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void ExpectFileShowsPage(const std::string& file, int page) {
        TBitmap saved, drawn;
        LoadBmpFile(dir / "out/" + file, saved);
        ASSERT_EQ(TStiDecoder(sti).RenderPage(page, drawn, 0, 0), rc::kOk);
        ASSERT_EQ(saved.Width(), drawn.Width());
        ASSERT_EQ(saved.Height(), drawn.Height());
        for (int y = 0; y < drawn.Height(); ++y)
            for (int x = 0; x < drawn.Width(); ++x) ASSERT_EQ(saved.Pixel(x, y), drawn.Pixel(x, y)) << x << "," << y;
    }

    fx::TempDir dir;
    TSti sti;
};

TEST_F(StiExtractTest, WritesThePagesAsDrawn) {
    EXPECT_EQ(TStiExporter(sti).Extract(TNameList{"anim000.bmp", "anim001.bmp"}), rc::kOk);
    EXPECT_EQ(Written(), (std::vector<std::string>{"anim000.bmp", "anim001.bmp"}));
    ExpectFileShowsPage("anim000.bmp", 0);
    ExpectFileShowsPage("anim001.bmp", 1);
}

TEST_F(StiExtractTest, ResultIsThatOfTheLastName) {
    EXPECT_EQ(TStiExporter(sti).Extract(TNameList{"anim000.bmp", "nosuch.bmp"}), rc::kNoSuchPage);
    EXPECT_EQ(Written(), std::vector<std::string>{"anim000.bmp"});
    fs::remove(dir / "out/anim000.bmp");
    EXPECT_EQ(TStiExporter(sti).Extract(TNameList{"nosuch.bmp", "anim000.bmp"}), rc::kOk);
    EXPECT_EQ(Written(), std::vector<std::string>{"anim000.bmp"});
    ExpectFileShowsPage("anim000.bmp", 0);
}

TEST_F(StiExtractTest, ANameWithAFolderFindsNoPage) {
    fs::create_directory(dir / "out/sub");
    EXPECT_EQ(TStiExporter(sti).Extract(TNameList{"sub/anim000.bmp"}), rc::kNoSuchPage);
    EXPECT_EQ(TStiExporter(sti).Extract(TNameList{"out\\anim000.bmp"}), rc::kNoSuchPage);
    EXPECT_TRUE(fs::is_empty(dir / "out/sub"));
    EXPECT_EQ(Written(), std::vector<std::string>{"sub"});
}

TEST_F(StiExtractTest, NameMatchedIgnoringCaseAndWrittenAsGiven) {
    EXPECT_EQ(TStiExporter(sti).Extract(TNameList{"ANIM000.BMP"}), rc::kOk);
    EXPECT_EQ(Written(), std::vector<std::string>{"ANIM000.BMP"});
    ExpectFileShowsPage("ANIM000.BMP", 0);
}

// A file that cannot be written ends the export with the result of its
// cause (here a folder in the file's place) and the platform's error as the
// result's detail; the names after it are not processed.
TEST_F(StiExtractTest, AFileThatCannotBeWrittenStopsTheExport) {
    fs::create_directory(dir / "out/anim000.bmp");
    const TResult result = TStiExporter(sti).Extract(TNameList{"anim000.bmp", "anim001.bmp"});
    EXPECT_EQ(result, rc::kNotPlainFile);
    EXPECT_NE(result.detail.find("anim000.bmp"), std::string::npos) << result.detail;
    EXPECT_EQ(Written(), std::vector<std::string>{"anim000.bmp"});
    EXPECT_TRUE(fs::is_directory(dir / "out/anim000.bmp"));
}

// One page written by itself, as export's workers write pages: a file that
// cannot be written comes back as the result of its cause with the
// platform's words naming the file, never as an exception; a page that
// cannot be drawn comes back as its code alone, with no file.
struct PageWriteCase {
    const char* name;
    bool png;
    int page;
    const char* file;    // below the current folder
    bool folderInPlace;  // a folder stands at the file's name
    rc expected;
    bool platformWords;  // the detail is the platform's message
};

std::ostream& operator<<(std::ostream& os, const PageWriteCase& c) { return os << c.name; }

class StiPageWriteTest : public StiExtractTest, public ::testing::WithParamInterface<PageWriteCase> {};

TEST_P(StiPageWriteTest, ResultOfTheCause) {
    const PageWriteCase& c = GetParam();
    if (c.folderInPlace) fs::create_directory(dir / ("out/" + std::string(c.file)));
    TResult result;
    EXPECT_NO_THROW({
        TBitmap bitmap;
        result = c.png ? TStiExporter(sti).ExtractPagePng(c.page, c.file)
                       : TStiExporter(sti).ExtractPageBmp(c.page, c.file, bitmap);
    });
    EXPECT_EQ(result.code, c.expected) << result.detail;
    if (c.platformWords)
        EXPECT_NE(result.detail.find(fs::path(c.file).filename().string()), std::string::npos) << result.detail;
    else
        EXPECT_EQ(result.detail, "");
    if (c.expected == rc::kOk) {
        EXPECT_TRUE(fs::is_regular_file(dir / ("out/" + std::string(c.file))));
        if (!c.png) ExpectFileShowsPage(c.file, c.page);
    } else if (!c.folderInPlace) {
        EXPECT_FALSE(fs::exists(dir / ("out/" + std::string(c.file))));
    }
}

const PageWriteCase kPageWriteCases[] = {
    {"BmpWritten", false, 1, "page.bmp", false, rc::kOk, false},
    {"PngWritten", true, 1, "page.png", false, rc::kOk, false},
    {"BmpOverAFolder", false, 0, "page.bmp", true, rc::kNotPlainFile, true},
    {"PngOverAFolder", true, 0, "page.png", true, rc::kNotPlainFile, true},
    {"BmpInAMissingFolder", false, 0, "gone/page.bmp", false, rc::kFileNotFound, true},
    {"PngInAMissingFolder", true, 0, "gone/page.png", false, rc::kFileNotFound, true},
    {"BmpOfNoSuchPage", false, 2, "page.bmp", false, rc::kBadPageIndex, false},
    {"PngOfNoSuchPage", true, 2, "page.png", false, rc::kBadPageIndex, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, StiPageWriteTest, ::testing::ValuesIn(kPageWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StiExtractTest, EmptyListWritesNothing) {
    EXPECT_EQ(TStiExporter(sti).Extract(TNameList{}), rc::kOk);
    EXPECT_TRUE(Written().empty());
}

// Many names go through the export that encodes while a second thread
// writes: the same files, byte for byte, and the same result (that of the
// last name) as the same names a few at a time, with pages of no pixels,
// damaged pages and unknown names among them; a file that cannot be written
// stops it with the files before it written and none after.
class StiExtractManyTest : public ::testing::Test {
protected:
    void SetUp() override {
        fx::Sti file;
        for (int i = 0; i < 150; ++i) {
            if (i % 37 == 5)
                file.pages.push_back(fx::Page{0, 0, 0, 0, {}});
            else if (i % 41 == 7)
                file.pages.push_back(fx::Page{6, 4, 0, 0, {0x03, 1, 2}});  // runs that do not cover the page
            else
                file.pages.push_back(
                    stitest::PatternPage(static_cast<std::int16_t>(1 + i % 29), static_cast<std::int16_t>(1 + i % 13)));
        }
        stitest::OpenBytes(sti, dir, "many.sti", file.Build());
    }
    static std::map<std::string, fx::Bytes> Files(const std::string& folder) {
        std::map<std::string, fx::Bytes> files;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.is_regular_file()) files[e.path().filename().string()] = fx::ReadFile(e.path());
        return files;
    }
    // The names `from` .. `to` - 1 of the pages, with unknown ones after every 30th.
    static TNameList Names(int from, int to) {
        TNameList names;
        for (int i = from; i < to; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "many%03d.bmp", i);
            names.Add(name);
            if (i % 30 == 29) names.Add("nosuch.bmp");
        }
        return names;
    }
    static TNameList Part(const TNameList& names, int from, int to) {
        TNameList part;
        for (int i = from; i < to; ++i) part.Add(names[i]);
        return part;
    }
    fx::TempDir dir;
    TSti sti;
};

TEST_F(StiExtractManyTest, WritesWhatFewAtATimeWrite) {
    for (const int last : {150, 149}) {  // ending on a page's name, and on an unknown one
        SCOPED_TRACE(last);
        const std::string many = dir / ("many-" + std::to_string(last)), few = dir / ("few-" + std::to_string(last));
        fs::create_directory(many);
        fs::create_directory(few);
        const TNameList every = Names(0, 150);
        // Names(0, 150) ends on an unknown name; without it the last is found.
        const TNameList all = last == 149 ? every : Part(every, 0, every.Count() - 1);
        ASSERT_GE(all.Count(), 64);
        SetCurrentDir(many);
        const rc together = TStiExporter(sti).Extract(all);
        SetCurrentDir(few);
        rc apart = rc::kOk;
        for (int at = 0; at < all.Count(); at += 20)
            apart = TStiExporter(sti).Extract(Part(all, at, std::min(at + 20, all.Count())));
        EXPECT_EQ(together, apart);
        const auto got = Files(many), expected = Files(few);
        EXPECT_EQ(got.size(), expected.size());
        for (const auto& [name, bytes] : expected) {
            const auto it = got.find(name);
            ASSERT_NE(it, got.end()) << name << " missing";
            EXPECT_TRUE(it->second == bytes) << name << " differs";
        }
    }
}

TEST_F(StiExtractManyTest, AFileThatCannotBeWrittenStopsTheExport) {
    const std::string out = dir / "out";
    fs::create_directories(out + "/many070.bmp");
    SetCurrentDir(out);
    const TResult result = TStiExporter(sti).Extract(Names(0, 150));
    EXPECT_EQ(result, rc::kNotPlainFile);
    EXPECT_NE(result.detail.find("many070.bmp"), std::string::npos) << result.detail;
    const auto got = Files(out);
    for (int i = 0; i < 150; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "many%03d.bmp", i);
        if (i == 70) continue;
        // Pages that cannot be drawn write no file either way.
        TBitmap page;
        const bool drawn = TStiDecoder(sti).RenderPage(i, page, 0, 0) == rc::kOk;
        EXPECT_EQ(got.count(name) == 1, drawn && i < 70) << name;
    }
    EXPECT_TRUE(fs::is_directory(out + "/many070.bmp"));
}

TEST(StiExtract, TrueColorPictureByItsName) {
    fx::TempDir dir;
    TSti sti;
    stitest::OpenBytes(sti, dir, "pic.sti", fx::TrueColorSti(2, 1, {0xF800, 0x001F}));
    SetCurrentDir(dir.path());
    EXPECT_EQ(TStiExporter(sti).Extract(TNameList{"pic.bmp"}), rc::kOk);
    TBitmap saved;
    LoadBmpFile(dir / "pic.bmp", saved);
    EXPECT_EQ(saved.Pixel(0, 0), stitest::Colour(248, 0, 0));
    EXPECT_EQ(saved.Pixel(1, 0), stitest::Colour(0, 0, 248));
}

}  // namespace
