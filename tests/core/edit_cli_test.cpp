// velmora-cli add and delete: the files they write equal what TStiEditor's Add and
// Delete write from the argument vector the options stand for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "core/edit_support.h"
#include "formats/StiDecoder.h"
#include "formats/StiEditor.h"
#include "support/Cli.h"
#include "formats/Sti.h"
#include "platform/Bmp.h"

namespace {

namespace fs = std::filesystem;
using edit::Rgb;
using fx::Bytes;

using Outcome = fx::CliOutcome;

Outcome Cli(const std::vector<std::string>& args) { return fx::RunCli(args); }

// Four pages, with transparent runs and offsets.
fx::Sti Image() {
    fx::Sti s;
    // Page 1's bytes show the row format: 0x81 is one transparent pixel, 0x02 is two literal
    // pixels with indices 8 and 9, 0x81 is one more transparent pixel, and 0x00 closes the row.
    // That makes 1 + 2 + 1 = 4 pixels, the width given first. The third value puts a negative
    // number among the offsets.
    s.pages = {fx::SolidPage(3, 2, 4, 1, 2), fx::Page{4, 1, -3, 0, {0x81, 0x02, 8, 9, 0x81, 0x00}},
               fx::SolidPage(1, 1, 200, 0, 0), fx::SolidPage(2, 3, 30, 5, 5)};
    return s;
}

class EditCli : public ::testing::Test {
protected:
    void SetUp() override {
        byCli = dir / "cli/anim.sti";
        byApi = dir / "api/anim.sti";
        fs::create_directories(dir / "cli");
        fs::create_directories(dir / "api");
        // The bytes are kept as well as written twice, so that tests can tell "both sides did the
        // same" from "both sides did nothing", and can show that a refused command left the file
        // alone.
        original = Image().Build();
        fx::WriteFile(byCli, original);
        fx::WriteFile(byApi, original);
    }
    // What TStiEditor::Add writes with this argument vector.
    rc ApiAdd(const std::vector<std::string>& files, const std::vector<const char*>& argv) {
        TSti sti;
        // EXPECT, not ASSERT: gtest's ASSERT macros return without a value, so they do not compile
        // in a function that returns an rc. If the open fails, the test is marked as failed and
        // goes on.
        EXPECT_EQ(sti.Open(byApi, 0), rc::kOk);
        TNameList list;
        for (const std::string& f : files) list.Add(f);
        return TStiEditor(sti).Add(list, static_cast<std::int32_t>(argv.size()), argv.data());
    }
    rc ApiDelete(const std::vector<std::string>& names) {
        TSti sti;
        EXPECT_EQ(sti.Open(byApi, 0), rc::kOk);
        TNameList list;
        for (const std::string& n : names) list.Add(n);
        return TStiEditor(sti).Delete(list);
    }
    std::string Bmp(const std::string& name, int w, int h, const std::vector<std::uint32_t>& colours) {
        // The file name matters as well as the pixels, since with -m the picture's name decides
        // which page it replaces. The colours are given row by row from the top left, w * h of
        // them.
        const std::string p = dir / name;
        SaveBmpFile(p, edit::Picture(w, h, colours));
        return p;
    }

    fx::TempDir dir;
    std::string byCli, byApi;
    Bytes original;
};

TEST_F(EditCli, AddWithMReplacesPagesLikeAdd) {
    const std::string page1 = Bmp("ANIM001.BMP", 2, 2,
                                  {fx::DefaultPaletteColour(0), fx::DefaultPaletteColour(17),
                                   fx::DefaultPaletteColour(18), fx::DefaultPaletteColour(0)});
    const std::string extra = Bmp("new.bmp", 1, 1, {fx::DefaultPaletteColour(3)});
    // With -m, ANIM001.BMP replaces page anim001.bmp, as case does not count, while new.bmp
    // matches no page and is appended. So four pages become five: page 1 turns from 4 x 1 into 2 x
    // 2, and the 1 x 1 picture is page 4.
    const Outcome o = Cli({"add", byCli, "-m", page1, extra});
    EXPECT_EQ(o.Result(), rc::kOk) << o.err;
    ASSERT_EQ(ApiAdd({page1, extra}, {"velmora-cli", "m-", "x", "x"}), rc::kOk);
    EXPECT_EQ(fx::ReadFile(byCli), fx::ReadFile(byApi));
    // Without this line the comparison above would also hold if neither side had written anything.
    EXPECT_NE(fx::ReadFile(byCli), original);

    TSti sti;
    ASSERT_EQ(sti.Open(byCli, 0), rc::kOk);
    ASSERT_EQ(sti.Pages().Count(), 5);
    EXPECT_EQ(sti.Page(1)->Width, 2);
    EXPECT_EQ(sti.Page(1)->Height, 2);
    EXPECT_EQ(sti.Page(4)->Width, 1);
}

struct OptionCase {
    const char* name;
    std::vector<std::string> options;
    // Read by position: program name, two flag characters ('m' or '-', then 'a' or '-'), two
    // fillers, then the optional x and y offset, then the optional red, green and blue. The
    // pointers are to string literals, so they stay valid for the whole run.
    std::vector<const char*> argv;  // what Add is given for them
};

// gtest prints the parameter of a failed case through this operator; it has to be in the namespace
// of OptionCase to be found.
std::ostream& operator<<(std::ostream& os, const OptionCase& c) { return os << c.name; }

class EditCliOptions : public EditCli, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(EditCliOptions, WriteWhatAddWrites) {
    const OptionCase& c = GetParam();
    // Colours near palette entries, magenta for the transparent colour.
    const std::string pic =
        Bmp("pic.bmp", 3, 2,
            {Rgb(255, 0, 255), Rgb(10, 246, 5), Rgb(11, 244, 6), Rgb(101, 150, 50), Rgb(255, 0, 255), Rgb(0, 255, 0)});
    // The options go between the image and the picture, so each case also checks that the parser
    // takes the right number of values for an option and leaves the picture's path as the last
    // argument.
    std::vector<std::string> args = {"add", byCli};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(pic);
    const Outcome o = Cli(args);
    const rc api = ApiAdd({pic}, c.argv);
    // The two result codes are compared with each other, not with kOk, so a case where both sides
    // must fail fits in the same table. For NotANumber the codes must agree and both files must
    // still be equal.
    EXPECT_EQ(o.Result(), api) << o.err;
    EXPECT_EQ(fx::ReadFile(byCli), fx::ReadFile(byApi));
}

// The argument vector has no names for its values, so a transparent colour without an offset needs
// "0", "0" in the offset's places, as in Transparent. Everything puts -a between the other two
// options: their order on the command line must not change the vector.
const OptionCase kOptions[] = {
    {"None", {}, {"velmora-cli", "--", "x", "x"}},
    {"Nearest", {"-a"}, {"velmora-cli", "-a", "x", "x"}},
    {"NameAndNearest", {"-a", "-m"}, {"velmora-cli", "ma", "x", "x"}},
    {"Offset", {"--offset", "-4", "7"}, {"velmora-cli", "--", "x", "x", "-4", "7"}},
    {"Transparent", {"--transparent", "255", "0", "255"}, {"velmora-cli", "--", "x", "x", "0", "0", "255", "0", "255"}},
    {"Everything",
     {"--offset", "2", "3", "-a", "--transparent", "1", "2", "3"},
     {"velmora-cli", "-a", "x", "x", "2", "3", "1", "2", "3"}},
    {"NotANumber", {"--offset", "two", "3"}, {"velmora-cli", "--", "x", "x", "two", "3"}},
};

// The last argument names each case after its `name` field instead of a number. gtest accepts only
// letters, digits and underscores there, and the names must be unique within the table.
INSTANTIATE_TEST_SUITE_P(Options, EditCliOptions, ::testing::ValuesIn(kOptions),
                         [](const auto& info) { return std::string(info.param.name); });

// Deleting every page is refused (the game reads no image without pages):
// its own code, a message, the file unchanged.
TEST_F(EditCli, DeleteOfEveryPageIsRefused) {
    const Bytes before = fx::ReadFile(byCli);
    Outcome o = Cli({"delete", byCli, "anim000.bmp", "ANIM001.BMP", "anim002.bmp", "anim003.bmp"});
    EXPECT_EQ(o.Result(), rc::kNoPagesLeft);
    EXPECT_NE(o.err.find("no page would be left"), std::string::npos) << o.err;
    EXPECT_EQ(fx::ReadFile(byCli), before);
    // One page left is written.
    o = Cli({"delete", byCli, "anim000.bmp", "ANIM001.BMP", "anim002.bmp"});
    ASSERT_EQ(o.Result(), rc::kOk) << o.err;
    TSti kept;
    ASSERT_EQ(kept.Open(byCli, 0), rc::kOk);
    EXPECT_EQ(kept.Pages().Count(), 1);
}

// An image whose pages are all deleted in memory gets its palette from the
// pictures added next, the transparent colour first (velmora-cli add of an
// image emptied by another writer).
TEST_F(EditCli, AddToAnEmptiedImageWithTransparentColour) {
    {
        TSti emptied;
        ASSERT_EQ(emptied.Open(byCli, 0), rc::kOk);
        // The pages keep their names while the image is open: after anim000.bmp is gone, the next
        // one is still found as anim001.bmp. Numbers are given anew only when the file is opened
        // again.
        for (const char* page : {"anim000.bmp", "anim001.bmp", "anim002.bmp", "anim003.bmp"})
            ASSERT_EQ(TStiEditor(emptied).DeletePage(page), rc::kOk);
        // Save takes an image without pages, which the delete command refuses to write, so the
        // editor is used here to make such a file.
        ASSERT_EQ(TStiEditor(emptied).Save(std::string()), rc::kOk);
    }
    Outcome o;
    const std::string pic = Bmp("pic.bmp", 2, 1, {Rgb(255, 0, 255), Rgb(0, 0, 9)});
    o = Cli({"add", byCli, "--transparent", "255", "0", "255", pic});
    ASSERT_EQ(o.Result(), rc::kOk) << o.err;
    TSti opened;
    ASSERT_EQ(opened.Open(byCli, 0), rc::kOk);
    EXPECT_EQ(edit::Entry(opened, 0), Rgb(255, 0, 255));
    EXPECT_EQ(edit::Entry(opened, 1), Rgb(0, 0, 9));
    ASSERT_EQ(opened.Pages().Count(), 1);
    // A single page is named after the file without a number, anim.bmp and not anim000.bmp.
    EXPECT_EQ(opened.Pages()[0], "anim.bmp");
    const TStiRecord* r = opened.Page(0);
    // Magenta went into entry 0, so the first pixel is the transparent run 0x81; the second colour
    // went into entry 1 and gives the literal run 0x01, 1; 0x00 ends the row. Only the first
    // DataLength bytes are compared.
    EXPECT_EQ(Bytes(r->Data.begin(), r->Data.begin() + r->DataLength), (Bytes{0x81, 0x01, 1, 0x00}));
}

TEST_F(EditCli, DeleteWritesWhatDeleteWrites) {
    // The names are given out of order and in mixed case. Neither may matter: pages 2 and 0 go,
    // and the two left keep their order.
    const Outcome o = Cli({"delete", byCli, "ANIM002.bmp", "anim000.bmp"});
    EXPECT_EQ(o.Result(), rc::kOk) << o.err;
    ASSERT_EQ(ApiDelete({"ANIM002.bmp", "anim000.bmp"}), rc::kOk);
    EXPECT_EQ(fx::ReadFile(byCli), fx::ReadFile(byApi));
    fx::Sti want = Image();
    // The braces copy pages 1 and 3 before the old list is replaced, so reading from the list
    // being assigned is well defined. The file built from it checks the result without going
    // through TStiEditor at all.
    want.pages = {want.pages[1], want.pages[3]};
    EXPECT_EQ(fx::ReadFile(byCli), want.Build());
}

struct FailureCase {
    const char* name;
    // The temporary folder is known only when a test runs, so this static table holds placeholders
    // that the test replaces.
    std::vector<std::string> args;  // $STI, $EIGHT and $MISSING stand for paths
    rc status;
    const char* message;  // part of stderr
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.name; }

class EditCliFailure : public EditCli, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EditCliFailure, ExitsWithTheCodeAndWritesNothing) {
    const FailureCase& c = GetParam();
    fx::WriteFile(dir / "eight.bmp", edit::EightBitBmp(2, 2));
    std::vector<std::string> args;
    // Only an argument equal to the whole placeholder is replaced; one that merely contains it
    // would reach the command as it stands.
    for (const std::string& a : c.args)
        args.push_back(a == "$STI"       ? byCli
                       : a == "$EIGHT"   ? dir / "eight.bmp"
                       : a == "$MISSING" ? dir / "none.sti"
                                         : a);
    const Outcome o = Cli(args);
    EXPECT_EQ(o.Result(), c.status);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(fx::ReadFile(byCli), original);
    // $MISSING must not come into being either: a failed add may not create the image it could not
    // open.
    EXPECT_FALSE(fs::exists(dir / "none.sti"));
}

// Several cases hold a second error to fix the order of the checks. OffsetNotANumber also passes
// an 8-bit picture, yet the bad number must be reported; MissingImage does too, yet the missing
// file must be. UnknownPage names one page that exists beside one that does not, and the existing
// one must stay as well.
const FailureCase kFailures[] = {
    {"UnknownPage",
     {"delete", "$STI", "anim000.bmp", "anim009.bmp"},
     rc::kNoSuchPage,
     "no page is named 'anim009.bmp'; the file is not changed"},
    {"OffsetNotANumber", {"add", "$STI", "--offset", "1", "y", "$EIGHT"}, rc::kBadNumber, "not one"},
    {"EightBitPicture", {"add", "$STI", "$EIGHT"}, rc::kNot24Bit, "24-bit"},
    {"MissingImage", {"add", "$MISSING", "$EIGHT"}, rc::kFileNotFound, "none.sti"},
    {"MissingImageDelete", {"delete", "$MISSING", "x.bmp"}, rc::kFileNotFound, "none.sti"},
    {"OffsetWithoutY", {"add", "$STI", "--offset", "1"}, kUsage, "--offset"},
    {"TransparentWithoutBlue", {"add", "$STI", "--transparent", "1", "2"}, kUsage, "--transparent"},
    {"UnknownOption", {"add", "$STI", "-x", "$EIGHT"}, kUsage, "-x"},
    {"NoImage", {"add"}, kUsage, "STI"},
    {"DeleteNoImage", {"delete"}, kUsage, "STI"},
    {"UnreadablePicture", {"add", "$STI", "$MISSING"}, rc::kFileNotFound, "none.sti"},
};

INSTANTIATE_TEST_SUITE_P(Failures, EditCliFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// An image inside a library is opened but never written back. (Its pages
// are named after the library's file.)
TEST_F(EditCli, ImageInsideALibraryIsNotWritten) {
    const std::string lib = dir / "lib.slf";
    const Bytes bytes = fx::Slf("data\\", {{"anim.sti", original}});
    fx::WriteFile(lib, bytes);
    const Outcome o = Cli({"delete", lib + ":anim.sti", "lib000.bmp"});
    // The page name is a valid one, so the refusal comes from the image's place in a library and
    // not from an unknown page.
    EXPECT_EQ(o.Result(), rc::kInsideLibrary) << o.err;
    EXPECT_EQ(fx::ReadFile(lib), bytes);
}

// On the real files, when they are there: delete a page, export the others
// and add them back by name; the result has the pages the delete left, with
// the same sizes and pixels (pages added without --offset lose their offsets).
TEST_F(EditCli, RealFileDeleteThenAddBack) {
    const std::string real = fx::RealDataDir();
    if (real.empty()) GTEST_SKIP() << "no real data";
    const std::string file = dir / "save-load-addons.sti";
    // The commands change the file in place, so they work on a copy and the real data stay as they
    // are.
    fs::copy_file(real + "/save-load-addons.sti", file);
    Outcome o = Cli({"delete", file, "save-load-addons002.bmp"});
    ASSERT_EQ(o.Result(), rc::kOk) << o.err;
    // Opened after the delete, so its page names are already numbered anew, as the extracted
    // files' names will be. It stands for the image before the add when the pages are compared
    // below.
    TSti deleted;
    ASSERT_EQ(deleted.Open(file, 0), rc::kOk);
    o = Cli({"extract", file, "-C", dir / "pages"});
    ASSERT_EQ(o.Result(), rc::kOk) << o.err;
    // With -m each extracted file replaces the page of its own name. Without it the pictures would
    // be appended and the page count below would double.
    std::vector<std::string> args = {"add", file, "-m"};
    for (int i = 0; i < deleted.Pages().Count(); ++i) args.push_back(dir / ("pages/" + deleted.Pages()[i]));
    o = Cli(args);
    ASSERT_EQ(o.Result(), rc::kOk) << o.err;
    TSti again;
    ASSERT_EQ(again.Open(file, 0), rc::kOk);
    ASSERT_EQ(again.Pages().Count(), deleted.Pages().Count());
    for (int i = 0; i < again.Pages().Count(); ++i) {
        TBitmap a, b;
        ASSERT_EQ(TStiDecoder(deleted).RenderPage(i, a, 0, 0), rc::kOk);
        ASSERT_EQ(TStiDecoder(again).RenderPage(i, b, 0, 0), rc::kOk);
        EXPECT_TRUE(a == b) << i;
        EXPECT_EQ(again.Pages()[i], deleted.Pages()[i]);
    }
}

}  // namespace
