// velmora-cli on libraries: list, safe extract, and STI images named
// LIB.slf:ENTRY.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "formats/Slf.h"
#include "platform/Text.h"
#include "support/Cli.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;
using fx::Bytes;

using fx::ShellQuote;
using Outcome = fx::CliOutcome;

// Runs velmora-cli with the given (already quoted) arguments in `cwd`.
Outcome Cli(const std::string& args, const std::string& cwd = "") { return fx::RunCliShell(args, cwd); }

// Byte i is seed + 13 * i, cut to 8 bits: Filled(5, 100) gives 100, 113, 126, 139, 152. As 13 is
// odd, the values repeat only after 256 bytes, so neighbouring bytes differ and a shifted or
// shortened copy shows in a comparison.
Bytes Filled(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 13);
    return b;
}

// Every path below `root`, relative to it, with symbolic links not entered.
std::set<std::string> Tree(const std::string& root) {
    std::set<std::string> out;
    // With an error code the constructor does not throw: a root that cannot be opened gives the
    // end iterator and so an empty set. An empty result therefore does not tell an empty folder
    // from a missing one.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator(); ++it)
        out.insert(fs::relative(it->path(), root).string());
    return out;
}

// A name that fills its column is followed by a space before the size.
std::string PrintfRow(const std::string& name, std::uint32_t length) {
    // snprintf cuts the row at 399 characters, newline included, so names given here must stay
    // well below that.
    char buf[400];
    // Both columns are left-aligned, so the size is followed by blanks up to ten characters before
    // the newline; a size of 77 ends in eight spaces.
    std::snprintf(buf, sizeof buf, "%-50s%-10" PRIu32 "\n", (name.size() >= 50 ? name + " " : name).c_str(), length);
    return buf;
}

// --- list ----------------------------------------------------------------------

TEST(SlfCliList, PrintsTheTable) {
    fx::TempDir dir;
    const std::string sixty(60, 'Q');
    // The second listed name is 5 + 60 = 65 characters and overruns the 50-character column; its
    // entry is empty, which covers a size of 0 as well.
    fx::WriteFile(dir / "lib.slf", fx::Slf("maps\\", {{"a.dat", Filled(77, 1)}, {sixty, {}}, {"sub\\b.sti", {1}}}));
    Outcome o = Cli("list " + ShellQuote(dir / "lib.slf"));
    EXPECT_EQ(o.Result(), rc::kOk);
    EXPECT_EQ(o.err, "");
    const std::string rule = std::string(79, '-') + "\n";
    // "Name" and 46 blanks make 50 characters, so "Size" stands right above the size column. The
    // library path is expected in front of each entry name.
    EXPECT_EQ(o.out, "Name" + std::string(46, ' ') + "Size\n" + rule + PrintfRow("maps\\a.dat", 77) +
                         PrintfRow("maps\\" + sixty, 0) + PrintfRow("maps\\sub\\b.sti", 1) + rule);
}

// Names that would retitle or clear the terminal, or forge a line of the
// listing, are listed escaped as `ls -b` shows them, one line each.
TEST(SlfCliList, ControlCharactersAreEscaped) {
    fx::TempDir dir;
    // The first name holds an escape and a bell byte. The second holds a line break followed by
    // text spaced like a name and a size, which printed raw would read as one more row.
    const std::string title = "\033]0;owned\007x.sti",
                      forged = "a.sti\nforged.sti                                        9";
    fx::WriteFile(dir / "lib.slf", fx::Slf("", {{title, {1}}, {forged, {2, 2}}, {"ok.sti", {3}}}));
    Outcome o = Cli("list " + ShellQuote(dir / "lib.slf"));
    EXPECT_EQ(o.Result(), rc::kOk) << o.err;
    const std::string rule = std::string(79, '-') + "\n";
    // PrintfRow gets the escaped text, so the column is padded by the length of what is shown and
    // not by the bytes of the name: the escape byte counts as the four characters \033.
    EXPECT_EQ(o.out, "Name" + std::string(46, ' ') + "Size\n" + rule + PrintfRow("\\033]0;owned\\ax.sti", 1) +
                         PrintfRow("a.sti\\nforged.sti                                        9", 2) +
                         PrintfRow("ok.sti", 1) + rule);
}

TEST(SlfCliList, MissingLibrary) {
    fx::TempDir dir;
    Outcome o = Cli("list " + ShellQuote(dir / "gone.slf"));
    EXPECT_EQ(o.Result(), rc::kFileNotFound);
    EXPECT_NE(o.err.find("gone.slf: cannot be read: No such file or directory"), std::string::npos) << o.err;
    // Nothing may reach standard output, not even the heading, when the library cannot be opened.
    EXPECT_EQ(o.out, "");
}

TEST(SlfCliList, RealLibrary) {
    const std::string real = fx::RealDataDir();
    if (real.empty()) GTEST_SKIP() << "no real data";
    TSlf slf;
    ASSERT_EQ(slf.Open(real + "/custom.slf", 0), rc::kOk);
    Outcome o = Cli("list " + ShellQuote(real + "/custom.slf"));
    EXPECT_EQ(o.Result(), rc::kOk);
    // The expected text comes from TSlf itself, so this shows only that the command prints
    // ListText unchanged; the layout of the table is pinned by PrintsTheTable.
    EXPECT_EQ(o.out, slf.ListText());
}

// --- extract ---------------------------------------------------------------------

TEST(SlfCliExtract, ReproducesEveryEntryInNestedFolders) {
    fx::TempDir dir;
    // The big entry is 2097155 bytes, an odd count, so a copy made in blocks of an even size has
    // to end with a partial block.
    const Bytes big = Filled(2 * 1024 * 1024 + 3, 7), small = Filled(5, 100), third = Filled(300, 9);
    fx::WriteFile(
        dir / "lib.slf",
        fx::Slf("gfx\\",
                {{"tiles\\grass.sti", big}, {"readme.txt", small}, {"tiles\\deep/c.bin", third}, {"empty.dat", {}}}));
    for (int round = 0; round < 2; ++round) {  // the second round replaces the files
        // Neither out nor out/sub exists in the first round, so extract has to create the whole
        // target path. One entry name mixes "\" and "/"; both count as folder separators.
        Outcome o = Cli("extract " + ShellQuote(dir / "lib.slf") + " -C " + ShellQuote(dir / "out/sub"));
        ASSERT_EQ(o.Result(), rc::kOk) << o.err;
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(fx::ReadFile(dir / "out/sub/gfx/tiles/grass.sti"), big);
        EXPECT_EQ(fx::ReadFile(dir / "out/sub/gfx/readme.txt"), small);
        EXPECT_EQ(fx::ReadFile(dir / "out/sub/gfx/tiles/deep/c.bin"), third);
        // This has to be an ASSERT: file_size throws when the file is missing, which would end the
        // test with an exception in place of a plain failure.
        ASSERT_TRUE(fs::is_regular_file(dir / "out/sub/gfx/empty.dat"));
        EXPECT_EQ(fs::file_size(dir / "out/sub/gfx/empty.dat"), 0u);
    }
    // The whole tree is compared after both rounds, so a temporary or renamed file left by the
    // replacing round would fail here.
    EXPECT_EQ(Tree(dir / "out/sub"),
              (std::set<std::string>{"gfx", "gfx/tiles", "gfx/tiles/grass.sti", "gfx/readme.txt", "gfx/tiles/deep",
                                     "gfx/tiles/deep/c.bin", "gfx/empty.dat"}));
}

TEST(SlfCliExtract, DefaultsToTheCurrentFolder) {
    fx::TempDir dir;
    fs::create_directory(dir / "here");
    fx::WriteFile(dir / "lib.slf", fx::Slf("", {{"a\\b.txt", {1, 2}}}));
    // The command runs inside "here" and no -C is given, so the library's path is resolved from
    // that folder while the output goes into it, not beside the library.
    Outcome o = Cli("extract ../lib.slf", dir / "here");
    ASSERT_EQ(o.Result(), rc::kOk) << o.err;
    EXPECT_EQ(fx::ReadFile(dir / "here/a/b.txt"), (Bytes{1, 2}));
}

TEST(SlfCliExtract, RealLibrary) {
    const std::string real = fx::RealDataDir();
    if (real.empty()) GTEST_SKIP() << "no real data";
    fx::TempDir dir;
    Outcome o = Cli("extract " + ShellQuote(real + "/custom.slf") + " -C " + ShellQuote(dir.path()));
    ASSERT_EQ(o.Result(), rc::kOk) << o.err;
    TSlf slf;
    ASSERT_EQ(slf.Open(real + "/custom.slf", 0), rc::kOk);
    Bytes all = fx::ReadFile(real + "/custom.slf");
    // Names and records share one index. The comparison needs a library of current entries with
    // distinct names: extract skips old and deleted ones by default, and a later duplicate would
    // replace the bytes expected for the earlier.
    for (int i = 0; i < slf.Entries.Count(); ++i) {
        std::string rel = slf.Entries[i];
        for (char& c : rel)
            if (c == '\\') c = '/';
        // The entry's offset counts from the start of the file, so the expected bytes are cut
        // straight out of the raw library.
        auto at = all.begin() + slf.Entry(i)->EntryOffset();
        EXPECT_EQ(fx::ReadFile(dir / rel), Bytes(at, at + slf.Entry(i)->EntryLength())) << rel;
    }
}

// The library path is put in front of the entry name, and the two are judged together: "..\" with
// the plain name "evil" is refused just like "..\evil" without a path.
struct HostileCase {
    const char* label;
    std::string libraryPath;
    std::string entryName;
};

std::ostream& operator<<(std::ostream& os, const HostileCase& c) { return os << c.label; }

class SlfCliHostile : public ::testing::TestWithParam<HostileCase> {};

TEST_P(SlfCliHostile, IsRefusedAndNothingIsWritten) {
    fx::TempDir dir;
    // The library and the target lie one level down, so that a name climbing out of a/out, such as
    // "x\..\..\evil", would land in "a", still inside the tree that is compared.
    fs::create_directories(dir / "a");
    const HostileCase& c = GetParam();
    fx::WriteFile(dir / "a/lib.slf", fx::Slf(c.libraryPath, {{"ok.txt", {1}}, {c.entryName, {6, 6, 6}}}));
    const std::set<std::string> before = Tree(dir.path());

    // The working folder is "a" too, so a file written relative to it by mistake would also change
    // the tree.
    Outcome o = Cli("extract " + ShellQuote(dir / "a/lib.slf") + " -C " + ShellQuote(dir / "a/out"), dir / "a");
    EXPECT_EQ(o.Result(), rc::kCannotCreateOutput);
    EXPECT_NE(o.err.find("entry 1"), std::string::npos) << o.err;
    // In the Empty case both parts are empty, and a search for an empty string succeeds in any
    // text, so the check would say nothing.
    if (!(c.libraryPath + c.entryName).empty()) {
        // Named as a terminal may show it: control characters escaped.
        EXPECT_NE(o.err.find(EscapeControls(c.libraryPath + c.entryName)), std::string::npos) << o.err;
    }
    // The cast keeps UTF-8 bytes from counting as negative where char is signed. A raw line break
    // or a delete byte (0x7F) passes this test, so for those two the search for the escaped name
    // above is what counts.
    for (const char ch : o.err)
        EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << "a raw control byte in " << o.err;
    // Names are checked before anything is written: not even ok.txt.
    EXPECT_EQ(Tree(dir.path()), before);
    // This target of the Absolute case lies outside the compared tree and needs a look of its own.
    EXPECT_FALSE(fs::exists("/abs-velmora-evil"));
}

// The label becomes part of the test's name, so it has to be unique here and made of letters,
// digits or underscores only.
INSTANTIATE_TEST_SUITE_P(
    Names, SlfCliHostile,
    ::testing::Values(HostileCase{"ParentFolder", "", "..\\evil"}, HostileCase{"ParentDeep", "", "x\\..\\..\\evil"},
                      HostileCase{"ParentSlash", "", "x/../../evil"}, HostileCase{"ParentOnly", "", ".."},
                      HostileCase{"Absolute", "", "/abs-velmora-evil"}, HostileCase{"AbsoluteBackslash", "", "\\abs"},
                      HostileCase{"DriveLetter", "", "C:\\x"}, HostileCase{"DriveRelative", "", "c:x"},
                      HostileCase{"Empty", "", ""}, HostileCase{"EmptyComponent", "", "a\\\\b"},
                      HostileCase{"TrailingSeparator", "", "a\\"}, HostileCase{"Dot", "", ".\\a"},
                      HostileCase{"ParentInLibraryPath", "..\\", "evil"},
                      HostileCase{"AbsoluteLibraryPath", "/tmp\\", "evil"},
                      // Names that would drive a terminal listing the folder.
                      HostileCase{"Escape", "", "\033]0;owned\007\033[2Jx.sti"},
                      HostileCase{"LineBreak", "", "a.sti\nb.sti"}, HostileCase{"Delete", "", "a\177.sti"},
                      HostileCase{"ControlInLibraryPath", "t\t\\", "a.sti"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SlfCliExtract, DoesNotFollowALinkedFolder) {
    fx::TempDir dir, outside;
    fs::create_directories(dir / "out");
    // The entry's folder "link" already exists as a link to another folder. Creating link\x.txt in
    // the usual way would succeed, but in "outside".
    fs::create_directory_symlink(outside.path(), dir / "out/link");
    fx::WriteFile(dir / "lib.slf", fx::Slf("", {{"link\\x.txt", {1}}}));
    Outcome o = Cli("extract " + ShellQuote(dir / "lib.slf") + " -C " + ShellQuote(dir / "out"));
    EXPECT_EQ(o.Result(), rc::kCannotCreateOutput);
    EXPECT_NE(o.err.find("link\\x.txt"), std::string::npos) << o.err;
    EXPECT_TRUE(Tree(outside.path()).empty());
}

TEST(SlfCliExtract, ReplacesALinkInsteadOfWritingThroughIt) {
    fx::TempDir dir, outside;
    fs::create_directories(dir / "out");
    fx::WriteText(outside / "victim", "keep");
    fs::create_symlink(outside / "victim", dir / "out/name");
    // A hard link is the same file under a second name, and no link check reveals it. Opening
    // "hard" and rewriting it in place would change the victim, so extraction has to put a new
    // file under the name.
    fs::create_hard_link(outside / "victim", dir / "out/hard");
    fx::WriteFile(dir / "lib.slf", fx::Slf("", {{"name", {1, 2}}, {"hard", {3}}}));
    Outcome o = Cli("extract " + ShellQuote(dir / "lib.slf") + " -C " + ShellQuote(dir / "out"));
    EXPECT_EQ(o.Result(), rc::kOk) << o.err;
    EXPECT_EQ(fx::ReadText(outside / "victim"), "keep");
    // Reading follows links, so the contents compared next could not show by themselves that the
    // link is gone.
    EXPECT_FALSE(fs::is_symlink(dir / "out/name"));
    EXPECT_EQ(fx::ReadFile(dir / "out/name"), (Bytes{1, 2}));
    EXPECT_EQ(fx::ReadFile(dir / "out/hard"), (Bytes{3}));
}

TEST(SlfCliExtract, NeverReplacesTheLibraryItself) {
    // Unpacked into its own folder (the default), an entry of the library's
    // own name would otherwise put its few bytes in place of the library.
    fx::TempDir dir;
    // The entries around the clashing one show when extract stops: "first" is already written and
    // stays, "after" is never reached. Unlike a refused name, this clash does not hold back the
    // entries before it.
    const Bytes lib = fx::Slf("", {{"first", {1}}, {"lib.slf", {6, 6, 6}}, {"after", {2}}});
    fx::WriteFile(dir / "lib.slf", lib);
    Outcome o = Cli("extract lib.slf", dir.path());
    EXPECT_EQ(o.Result(), rc::kCannotCreateOutput);
    EXPECT_NE(o.err.find("entry 1 'lib.slf'"), std::string::npos) << o.err;
    EXPECT_EQ(fx::ReadFile(dir / "lib.slf"), lib);
    EXPECT_EQ(fx::ReadFile(dir / "first"), Bytes{1});
    EXPECT_FALSE(fs::exists(dir / "after"));

    // A link of that name is only a name: it is replaced, the library stays.
    fx::TempDir out;
    // The target name now leads to the library being read, yet the run must succeed: what is
    // protected is the library file, not its name.
    fs::create_symlink(dir / "lib.slf", out / "lib.slf");
    o = Cli("extract " + ShellQuote(dir / "lib.slf") + " -C " + ShellQuote(out.path()));
    EXPECT_EQ(o.Result(), rc::kOk) << o.err;
    EXPECT_EQ(fx::ReadFile(dir / "lib.slf"), lib);
    EXPECT_FALSE(fs::is_symlink(out / "lib.slf"));
    EXPECT_EQ(fx::ReadFile(out / "lib.slf"), (Bytes{6, 6, 6}));
}

TEST(SlfCliExtract, FileInThePlaceOfAFolderStops) {
    fx::TempDir dir;
    // Each name is acceptable alone, so the check of names passes. The clash appears only when
    // entry 1 needs a folder where entry 0 has just written a file; extract then stops, keeps
    // "first" and does not go on to "third".
    fx::WriteFile(dir / "lib.slf", fx::Slf("", {{"first", {1}}, {"first\\second", {2}}, {"third", {3}}}));
    Outcome o = Cli("extract " + ShellQuote(dir / "lib.slf") + " -C " + ShellQuote(dir / "out"));
    EXPECT_EQ(o.Result(), rc::kCannotCreateOutput);
    EXPECT_NE(o.err.find("first\\second"), std::string::npos) << o.err;
    EXPECT_EQ(fx::ReadFile(dir / "out/first"), Bytes{1});
    EXPECT_FALSE(fs::exists(dir / "out/third"));
}

TEST(SlfCliExtract, LaterDuplicateReplacesTheEarlierWithAWarning) {
    fx::TempDir dir;
    // Both entries are current, so index order decides: entry 1 wins, and the run still counts as
    // a success.
    fx::WriteFile(dir / "lib.slf", fx::Slf("", {{"same", {1}}, {"same", {2, 2}}}));
    Outcome o = Cli("extract " + ShellQuote(dir / "lib.slf") + " -C " + ShellQuote(dir / "out"));
    EXPECT_EQ(o.Result(), rc::kOk);
    EXPECT_NE(o.err.find("entry 1"), std::string::npos) << o.err;
    EXPECT_EQ(fx::ReadFile(dir / "out/same"), (Bytes{2, 2}));
}

// An entry whose data runs into the index and past the end of the file: the
// file is not laid out as a library, and nothing is written.
TEST(SlfCliExtract, EntryCutByTheEndOfTheFileIsRefusedAsNoLibrary) {
    fx::TempDir dir;
    Bytes lib = fx::Slf("", {{"whole", {1, 2, 3}}, {"cut", {4, 5}}});
    // The index ends the file with 280 bytes for each entry, so the last record starts 280 before
    // the end, with the data offset at +256 and the length at +260. Here the file has 532 + 5 +
    // 560 = 1097 bytes; the entry is moved to 1093 with length 100 and would end at 1193.
    const std::size_t cutEntry = lib.size() - 280;
    fx::Put32(lib, cutEntry + 256, static_cast<std::uint32_t>(lib.size() - 4));
    fx::Put32(lib, cutEntry + 260, 100);
    fx::WriteFile(dir / "lib.slf", lib);
    Outcome o = Cli("extract " + ShellQuote(dir / "lib.slf") + " -C " + ShellQuote(dir / "out"));
    EXPECT_EQ(o.Result(), rc::kNotLibrary);
    EXPECT_NE(o.err.find("entry 1 (100 bytes at " + std::to_string(lib.size() - 4) + ")"), std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
}

TEST(SlfCliExtract, MissingLibrary) {
    fx::TempDir dir;
    Outcome o = Cli("extract " + ShellQuote(dir / "gone.slf") + " -C " + ShellQuote(dir / "out"));
    EXPECT_EQ(o.Result(), rc::kFileNotFound);
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// --- STI images inside a library ----------------------------------------------------

class SlfCliSti : public ::testing::Test {
protected:
    void SetUp() override {
        // Two pages of different size, the first with offsets of its own; the tests below expect
        // them numbered 000 and 001.
        fx::Sti sti;
        sti.pages = {fx::SolidPage(10, 20, 5, -3, 7), fx::SolidPage(4, 4, 1)};
        stiBytes_ = sti.Build();
        fx::WriteFile(dir_ / "lib.slf", fx::Slf("tiles\\", {{"readme.txt", {'h', 'i'}}, {"grass.sti", stiBytes_}}));
        // The same image as a file of the library's base name: an image inside
        // a library takes its page names from the library's file.
        fs::create_directory(dir_ / "plain");
        fx::WriteFile(dir_ / "plain/lib.sti", stiBytes_);
    }
    fx::TempDir dir_;
    Bytes stiBytes_;
};

TEST_F(SlfCliSti, ListFindsTheEntryByEitherName) {
    Outcome plain = Cli("list " + ShellQuote(dir_ / "plain/lib.sti"));
    ASSERT_EQ(plain.Result(), rc::kOk) << plain.err;
    // Without this check the comparisons below would also hold if both listings lacked the page
    // names.
    EXPECT_NE(plain.out.find("lib000.bmp"), std::string::npos) << plain.out;
    // With or without the library path, with either separator and in any case, these names must
    // lead to the same entry.
    for (const char* entry : {"tiles\\grass.sti", "TILES/GRASS.STI", "grass.sti", "Grass.Sti"}) {
        // The shell joins the two quoted pieces and the colon between them into one argument, and
        // the quotes keep the backslash as it is.
        Outcome o = Cli("list " + ShellQuote(dir_ / "lib.slf") + ":" + ShellQuote(entry));
        EXPECT_EQ(o.Result(), rc::kOk) << entry << ": " << o.err;
        EXPECT_EQ(o.out, plain.out) << entry;
    }
}

TEST_F(SlfCliSti, MissingEntryIsNamed) {
    Outcome o = Cli("list " + ShellQuote(dir_ / "lib.slf:nope.sti"));
    EXPECT_EQ(o.Result(), rc::kNoSuchPage);
    EXPECT_NE(o.err.find("nope.sti"), std::string::npos) << o.err;
    // A library that cannot be found is told apart from an entry that is not in it by the result
    // code.
    o = Cli("list " + ShellQuote(dir_ / "gone.slf:grass.sti"));
    EXPECT_EQ(o.Result(), rc::kFileNotFound);
}

TEST_F(SlfCliSti, SheetAndExtractOfAnEntry) {
    Outcome o = Cli("sheet " + ShellQuote(dir_ / "lib.slf:grass.sti") + " " + ShellQuote(dir_ / "sheet.bmp"));
    EXPECT_EQ(o.Result(), rc::kOk) << o.err;
    Bytes sheet = fx::ReadFile(dir_ / "sheet.bmp");
    // Stops the test before the two signature bytes are read from a sheet that is too short.
    ASSERT_GE(sheet.size(), 2u);
    EXPECT_EQ(sheet[0], 'B');
    EXPECT_EQ(sheet[1], 'M');

    o = Cli("extract " + ShellQuote(dir_ / "lib.slf:grass.sti") + " -C " + ShellQuote(dir_ / "pages"));
    EXPECT_EQ(o.Result(), rc::kOk) << o.err;
    // Pages are named after lib.slf, not after grass.sti, and numbered from 000 with three digits.
    EXPECT_TRUE(fs::exists(dir_ / "pages/lib000.bmp"));
    EXPECT_TRUE(fs::exists(dir_ / "pages/lib001.bmp"));
}

}  // namespace
