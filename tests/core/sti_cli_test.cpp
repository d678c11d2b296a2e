// velmora-cli on STI images: list, extract, sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiExporter.h"
#include "platform/Bmp.h"
#include "support/Cli.h"
#include "sti_support.h"

namespace {

namespace fs = std::filesystem;

using Outcome = fx::CliOutcome;

// RunCliShell takes one string for the whole command line, so each path is quoted before it is
// joined in; an unquoted space would split a path into two arguments.
std::string Quote(const std::string& s) { return fx::ShellQuote(s); }

// Runs velmora-cli with already quoted arguments, in `cwd` when given.
Outcome Cli(const std::string& args, const std::string& cwd = "") { return fx::RunCliShell(args, cwd); }

// Lists the names directly inside `dir`, subfolders included but not entered. A directory_iterator
// gives entries in no fixed order, so they are sorted to compare with a literal list.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
    // Sizes come first, so the loops below never ask `b` for a pixel outside it.
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

// True when the only newline is the last character: "a\n" passes, while "", "a" and "a\nb\n" fail.
bool IsOneLine(const std::string& s) { return !s.empty() && s.back() == '\n' && s.find('\n') == s.size() - 1; }

// Each test gets its own folder holding anim.sti, and the same file opened in this process as
// `sti`. The tests run the program on the file and take the expected output from `sti`.
class StiCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        fx::Sti file;
        // A run byte keeps its high bit for transparent runs, so it counts at most 127 pixels; the
        // 130 of the last page's rows need at least two runs, such as 127 + 3.
        file.pages = {stitest::PatternPage(7, 5, -2, 3), stitest::PatternPage(3, 9), stitest::FilledPage(130, 2, 40)};
        path = dir / "anim.sti";
        fx::WriteFile(path, file.Build());
        // A fatal failure here keeps the test body from running on an unopened `sti`.
        ASSERT_EQ(sti.Open(path, 0), rc::kOk);
    }
    // Declared before `sti`, so it is destroyed after it.
    fx::TempDir dir;
    std::string path;
    TSti sti;
};

TEST_F(StiCliTest, ListPrintsTheTable) {
    Outcome o = Cli("list " + Quote(path));
    EXPECT_EQ(o.Result(), rc::kOk);
    EXPECT_EQ(o.out, TStiExporter(sti).ListText());
    EXPECT_EQ(o.err, "");
}

TEST_F(StiCliTest, ExtractAllPagesIntoAFolderItCreates) {
    // Neither `new` nor `folder` exists yet, so both levels have to be created.
    const std::string out = dir / "new/folder";
    Outcome o = Cli("extract " + Quote(path) + " -C " + Quote(out));
    EXPECT_EQ(o.Result(), rc::kOk) << o.err;
    EXPECT_EQ(o.err, "");
    // Fatal, because the loop below loads these files by name.
    ASSERT_EQ(FilesIn(out), (std::vector<std::string>{"anim000.bmp", "anim001.bmp", "anim002.bmp"}));
    for (int i = 0; i < 3; ++i) {
        TBitmap saved, drawn;
        LoadBmpFile(out + "/" + sti.Pages()[i], saved);
        ASSERT_EQ(TStiDecoder(sti).RenderPage(i, drawn, 0, 0), rc::kOk);
        EXPECT_TRUE(SamePixels(saved, drawn)) << sti.Pages()[i];
    }
}

TEST_F(StiCliTest, ExtractNamedPagesIntoTheCurrentFolder) {
    fs::create_directory(dir / "here");
    // The page is called anim001.bmp: names match whatever their case, and the file written takes
    // the spelling of the command line.
    Outcome o = Cli("extract " + Quote(path) + " ANIM001.BMP", dir / "here");
    EXPECT_EQ(o.Result(), rc::kOk) << o.err;
    EXPECT_EQ(FilesIn(dir / "here"), std::vector<std::string>{"ANIM001.BMP"});
}

TEST_F(StiCliTest, ExtractOfAMissingPageNamesIt) {
    fs::create_directory(dir / "out");
    Outcome o = Cli("extract " + Quote(path) + " -C " + Quote(dir / "out") + " anim000.bmp nosuch.bmp");
    EXPECT_EQ(o.Result(), rc::kNoSuchPage);
    EXPECT_TRUE(IsOneLine(o.err)) << o.err;
    EXPECT_NE(o.err.find("nosuch.bmp"), std::string::npos) << o.err;
    // The page named before the missing one is still written.
    EXPECT_EQ(FilesIn(dir / "out"), std::vector<std::string>{"anim000.bmp"});

    // The status is that of the last name, as the export reports it.
    o = Cli("extract " + Quote(path) + " -C " + Quote(dir / "out") + " nosuch.bmp anim001.bmp");
    EXPECT_EQ(o.Result(), rc::kOk);
    EXPECT_NE(o.err.find("nosuch.bmp"), std::string::npos) << o.err;
}

TEST_F(StiCliTest, ExtractIntoAFileInsteadOfAFolderIs6) {
    fx::WriteText(dir / "taken", "a file");
    Outcome o = Cli("extract " + Quote(path) + " -C " + Quote(dir / "taken"));
    EXPECT_EQ(o.Result(), rc::kCannotCreateOutput);
    EXPECT_TRUE(IsOneLine(o.err)) << o.err;
    EXPECT_EQ(fx::ReadText(dir / "taken"), "a file");
    // The failed run leaves nothing else beside the two files.
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"anim.sti", "taken"}));
}

TEST_F(StiCliTest, SheetIsWrittenAsBmp) {
    const std::string out = dir / "sheet.bmp";
    Outcome o = Cli("sheet " + Quote(path) + " " + Quote(out));
    EXPECT_EQ(o.Result(), rc::kOk) << o.err;
    TBitmap saved, drawn;
    LoadBmpFile(out, saved);
    ASSERT_EQ(TStiDecoder(sti).RenderSheet(drawn), rc::kOk);
    // The real files below are held to the same width, so it does not follow from the sizes of
    // these pages.
    EXPECT_EQ(saved.Width(), 643);
    EXPECT_TRUE(SamePixels(saved, drawn));
}

TEST(StiCli, TrueColorSheetIsThePicture) {
    fx::TempDir dir;
    // The pixels are 5-6-5 words, row by row, so 0xFFFF lands at (1, 1).
    fx::WriteFile(dir / "pic.sti", fx::TrueColorSti(2, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF}));
    Outcome o = Cli("sheet " + Quote(dir / "pic.sti") + " " + Quote(dir / "pic.bmp"));
    EXPECT_EQ(o.Result(), rc::kOk) << o.err;
    TBitmap saved;
    LoadBmpFile(dir / "pic.bmp", saved);
    ASSERT_EQ(saved.Width(), 2);
    // Full five-bit channels give 31 * 8 = 248. Green is expected at 248 too, not 63 * 4 = 252, so
    // its sixth bit is dropped.
    EXPECT_EQ(saved.Pixel(1, 1), stitest::Colour(248, 248, 248));
}

// `name` is relative to the test's folder; the full path made from it must appear in the error
// line.
struct FailureCase {
    const char* name;
    const char* command;
    rc status;
};

TEST(StiCli, FailuresExitWithTheResultCodeAndOneLine) {
    fx::TempDir dir;
    // At 68 bytes the text is longer than a header, so it is refused for its content and not for
    // being short.
    fx::WriteText(dir / "notes.sti", "just some text, long enough to fill a header of sixty-four bytes...\n");
    const FailureCase cases[] = {
        {"notes.sti", "list", rc::kNotSti},
        {"notes.sti", "extract", rc::kNotSti},
        {"notes.sti", "sheet", rc::kNotSti},
        {"missing.sti", "list", rc::kFileNotFound},
        {"missing.sti", "extract", rc::kFileNotFound},
        {"missing.sti", "sheet", rc::kFileNotFound},
    };
    for (const FailureCase& c : cases) {
        const std::string file = dir / c.name;
        std::string args = std::string(c.command) + " " + Quote(file);
        // Without an output path, sheet would stop at the usage error tested below.
        if (std::string(c.command) == "sheet") args += " " + Quote(dir / "out.bmp");
        Outcome o = Cli(args);
        EXPECT_EQ(o.Result(), c.status) << args;
        EXPECT_TRUE(IsOneLine(o.err)) << args << ": " << o.err;
        EXPECT_NE(o.err.find(file), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "") << args;
    }
    // Checked after all cases, since both sheet runs name the same output.
    EXPECT_FALSE(fs::exists(dir / "out.bmp"));
}

TEST(StiCli, UsageErrorsExit64) {
    fx::TempDir dir;
    // A sound file, so only the command line can be at fault.
    fx::WriteFile(dir / "a.sti", stitest::Build({fx::SolidPage(2, 2, 5)}));
    for (const std::string& args : {std::string("sheet ") + Quote(dir / "a.sti"), std::string("extract"),
                                    "extract " + Quote(dir / "a.sti") + " -C", std::string("list")}) {
        Outcome o = Cli(args);
        EXPECT_EQ(o.status, 64) << args;
        EXPECT_NE(o.err, "") << args;
    }
}

// --- the real files, when present ----------------------------------------------

TEST(StiCliRealData, ListExtractAndSheetOfEveryFile) {
    const std::string real = fx::RealDataDir();
    if (real.empty()) GTEST_SKIP() << "no real data";
    for (const auto& e : fs::directory_iterator(real)) {
        if (e.path().extension() != ".sti") continue;
        const std::string file = e.path().string();
        TSti sti;
        // Fatal, so the first file that does not open ends the test and the rest go unchecked.
        ASSERT_EQ(sti.Open(file, 0), rc::kOk) << file;
        Outcome o = Cli("list " + Quote(file));
        EXPECT_EQ(o.Result(), rc::kOk) << file;
        EXPECT_EQ(o.out, TStiExporter(sti).ListText());
        // A new folder for each file keeps the count below to that file's pages.
        fx::TempDir out;
        o = Cli("extract " + Quote(file) + " -C " + Quote(out.path()));
        EXPECT_EQ(o.Result(), rc::kOk) << file << o.err;
        // Two pages sharing a name would leave one file for both, so equal counts also show that
        // the names differ.
        EXPECT_EQ(FilesIn(out.path()).size(), static_cast<std::size_t>(sti.Pages().Count())) << file;
        // The sheet goes into the same folder, so it must come after the count.
        o = Cli("sheet " + Quote(file) + " " + Quote(out / "sheet.bmp"));
        EXPECT_EQ(o.Result(), rc::kOk) << file << o.err;
        TBitmap sheet;
        LoadBmpFile(out / "sheet.bmp", sheet);
        // A true-colour sheet has the picture's own width, as the 2 x 2 one above does, so this
        // expects palette pages in each real file.
        EXPECT_EQ(sheet.Width(), 643) << file;
    }
}

}  // namespace
