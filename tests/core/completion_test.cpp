// The bash completion of velmora-cli, run in bash with the real program on
// the PATH over a folder of files of every kind it tells apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/Cli.h"
#include "support/Fixtures.h"

namespace {

using TWords = std::vector<std::string>;

// What the completion offers for the words of a line (the last one is the
// word being completed), sorted; run in `cwd`.
TWords Complete(const TWords& words, const std::string& cwd) {
    // Each word is quoted on its own, so one with a space or an empty one stays a single element
    // of COMP_WORDS.
    std::string array;
    for (const std::string& w : words) array += " " + fx::ShellQuote(w);
    const std::string bin = std::filesystem::path(VELMORA_CLI).parent_path().string();
    const std::string script = std::string(VELMORA_SOURCE_DIR) + "/data/completion/velmora-cli";
    fx::TempDir capture;
    // Sets up by hand what bash provides when Tab is pressed, then calls the completion function
    // and prints its answer, one offer a line. COMP_WORDS begins with the program's name, so the
    // index of the last word equals the number of words given: for "extract", "tiles.sti" and ""
    // it is 3.
    const std::string body = "PATH=" + fx::ShellQuote(bin) + ":\"$PATH\"; source " + fx::ShellQuote(script) +
                             "; COMP_WORDS=(velmora-cli" + array + "); COMP_CWORD=" + std::to_string(words.size()) +
                             "; _velmora_cli; printf '%s\\n' \"${COMPREPLY[@]}\"";
    // The body is quoted a second time as a whole because the shell of std::system reads it before
    // the inner bash does. --norc and --noprofile keep the user's own settings out. The output
    // goes to a folder apart from `cwd`, or the files "out" and "err" would turn up among the
    // names offered.
    const std::string cmd = "cd " + fx::ShellQuote(cwd) + " && bash --norc --noprofile -c " + fx::ShellQuote(body) +
                            " >" + fx::ShellQuote(capture / "out") + " 2>" + fx::ShellQuote(capture / "err");
    // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << fx::ReadText(capture / "err");
    // The status is that of the closing printf and says little about the steps before it. Messages
    // on standard error show a script that failed to load or a command that went wrong, and in
    // real use they would land in the middle of the user's line.
    EXPECT_EQ(fx::ReadText(capture / "err"), "");
    TWords offered;
    std::istringstream in(fx::ReadText(capture / "out"));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) offered.push_back(line);
    // Sorted by bytes, so capitals come before small letters and "--help" before "-C". The
    // expected lists have to be written in that order: "B.BMP", "Upper.STI", "a.bmp".
    std::sort(offered.begin(), offered.end());
    return offered;
}

// Makes one string of a list, so a failed comparison prints both lists whole. The bar keeps names
// with spaces apart, as in "my tiles.sti | sub".
std::string Joined(const TWords& words) {
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : " | ") + w;
    return s;
}

class CompletionTest : public ::testing::Test {
protected:
    // A new fixture is made for each test, so each has its own folder, filled afresh by SetUp.
    fx::TempDir dir;
    void SetUp() override {
        const fx::Bytes tiles = fx::ReadFile(std::string(VELMORA_SOURCE_DIR) + "/samples/tiles.sti");
        // A fatal failure in SetUp keeps the test body from running, so a missing sample is
        // reported here and not as dozens of wrong completions.
        ASSERT_FALSE(tiles.empty());
        fx::WriteFile(dir / "tiles.sti", tiles);
        // The same image under a name with a space, to show that file names and the page names
        // made from them are not split.
        fx::WriteFile(dir / "my tiles.sti", tiles);
        fx::WriteFile(dir / "Upper.STI", fx::TrueColorSti(1, 1, {0}));
        fx::WriteFile(dir / "tiles.jsd", {0x4A, 0x32, 0x53, 0x44});
        // One byte for each entry is enough, as only the names are completed.
        fx::WriteFile(dir / "lib.slf", fx::Slf("gfx\\", {{"a.sti", {1}}, {"b.sti", {2}}}));
        // The contents are no pictures, yet the cases expect these files to be offered: the ending
        // decides.
        for (const char* name : {"a.bmp", "B.BMP", "c.png", "d.pcx", "e.TGA", "notes.txt"})
            fx::WriteText(dir / name, "x");
        std::filesystem::create_directory(dir / "sub");
    }
};

TEST_F(CompletionTest, CommandsOptionsFilesAndNames) {
    // The sample has eight pages. Their names are the file's name without its ending and a
    // three-digit number, so "my tiles.sti" gives "my tiles000.bmp" and so on.
    const TWords pages = {"tiles000.bmp", "tiles001.bmp", "tiles002.bmp", "tiles003.bmp",
                          "tiles004.bmp", "tiles005.bmp", "tiles006.bmp", "tiles007.bmp"};
    struct TCase {
        const char* name;
        TWords words;
        TWords expected;
    };
    // Several cases turn on counting words correctly. After "--offset 1" a second number is still
    // due, so nothing is offered; after "--offset 1 2" the pictures come. The values of -C, -j and
    // --recolour are likewise not taken for operands. A page already on the line is still offered,
    // and a prefix typed in capitals is answered with the stored spelling.
    const TCase cases[] = {
        {.name = "CommandByPrefix", .words = {"de"}, .expected = {"delete"}},
        {.name = "GeneralOptions", .words = {"--"}, .expected = {"--help", "--version"}},
        {.name = "OptionsOfAdd",
         .words = {"add", "x.sti", "-"},
         .expected = {"--force", "--help", "--no-limits", "--offset", "--transparent", "-a", "-h", "-m"}},
        {.name = "OptionOfExtract",
         .words = {"extract", "tiles.sti", "-"},
         .expected = {"--all-states", "--help", "--no-limits", "--png", "--recolour", "--with-palette", "-C", "-h"}},
        {.name = "ListTakesImagesAndLibraries",
         .words = {"list", ""},
         .expected = {"Upper.STI", "lib.slf", "my tiles.sti", "sub", "tiles.sti"}},
        {.name = "SheetReadsAnImage",
         .words = {"sheet", ""},
         .expected = {"Upper.STI", "my tiles.sti", "sub", "tiles.sti"}},
        {.name = "SheetWritesABmp", .words = {"sheet", "tiles.sti", ""}, .expected = {"B.BMP", "a.bmp", "sub"}},
        {.name = "PagesOfTheImage", .words = {"extract", "tiles.sti", ""}, .expected = pages},
        {.name = "PagesAfterFolderAndPage",
         .words = {"extract", "tiles.sti", "-C", "sub", "tiles001.bmp", "tiles00"},
         .expected = pages},
        {.name = "PagesLetterCaseIgnored", .words = {"delete", "tiles.sti", "TILES007"}, .expected = {"tiles007.bmp"}},
        {.name = "PageNamesWithASpace",
         .words = {"delete", "my tiles.sti", "my tiles00"},
         .expected = {"my tiles000.bmp", "my tiles001.bmp", "my tiles002.bmp", "my tiles003.bmp", "my tiles004.bmp",
                      "my tiles005.bmp", "my tiles006.bmp", "my tiles007.bmp"}},
        {.name = "FolderAfterC", .words = {"extract", "tiles.sti", "-C", ""}, .expected = {"sub"}},
        {.name = "NoPagesInALibrary", .words = {"extract", "lib.slf", ""}, .expected = {}},
        {.name = "ExportTakesImagesLibrariesAndFolders",
         .words = {"export", "-C", "sub", "-j", "4", "tiles.sti", ""},
         .expected = {"Upper.STI", "lib.slf", "my tiles.sti", "sub", "tiles.sti"}},
        {.name = "NothingForTheJobs", .words = {"export", "-j", ""}, .expected = {}},
        {.name = "CheckTakesEveryKindItKnows",
         .words = {"check", "--json", "tiles.sti", ""},
         .expected = {"Upper.STI", "d.pcx", "lib.slf", "my tiles.sti", "sub", "tiles.jsd", "tiles.sti"}},
        {.name = "CheckTakesPcxPicturesFirstToo", .words = {"check", "d"}, .expected = {"d.pcx"}},
        {.name = "InfoOfAStructureFile", .words = {"info", "t"}, .expected = {"tiles.jsd", "tiles.sti"}},
        {.name = "OptionsOfExport",
         .words = {"export", "-"},
         .expected = {"--help", "--no-limits", "--png", "--recolour", "--with-palette", "-C", "-h", "-j"}},
        {.name = "NothingForANumber", .words = {"add", "tiles.sti", "--offset", "1", ""}, .expected = {}},
        {.name = "PicturesAfterTheOptions",
         .words = {"add", "tiles.sti", "--offset", "1", "2", "-m", ""},
         .expected = {"B.BMP", "a.bmp", "c.png", "d.pcx", "e.TGA", "sub"}},
        {.name = "PicturesOfCreate",
         .words = {"create", "new.sti", ""},
         .expected = {"B.BMP", "a.bmp", "c.png", "d.pcx", "e.TGA", "sub"}},
        {.name = "InfoReadsImagesAndPcx",
         .words = {"info", ""},
         .expected = {"Upper.STI", "d.pcx", "my tiles.sti", "sub", "tiles.jsd", "tiles.sti"}},
        {.name = "ConvertReadsEveryKind",
         .words = {"convert", ""},
         .expected = {"B.BMP", "Upper.STI", "a.bmp", "c.png", "d.pcx", "e.TGA", "my tiles.sti", "sub", "tiles.sti"}},
        {.name = "ConvertWritesNoTga",
         .words = {"convert", "e.TGA", "--true-colour", ""},
         .expected = {"B.BMP", "Upper.STI", "a.bmp", "c.png", "d.pcx", "my tiles.sti", "sub", "tiles.sti"}},
        {.name = "NothingAfterConvertsOutput", .words = {"convert", "e.TGA", "a.bmp", ""}, .expected = {}},
        {.name = "PageOfConvert", .words = {"convert", "tiles.sti", "--page", ""}, .expected = pages},
        {.name = "OptionsOfConvert",
         .words = {"convert", "tiles.sti", "-"},
         .expected = {"--help", "--no-limits", "--page", "--palette", "--recolour", "--true-colour", "--with-palette",
                      "-a", "-h"}},
        {.name = "OptionsOfCreate",
         .words = {"create", "new.sti", "--"},
         .expected = {"--force", "--help", "--no-limits", "--palette", "--sheet", "--transparent", "--true-colour"}},
        {.name = "AnyFileAfterSheetPng",
         .words = {"sheet", "tiles.sti", "--png", ""},
         .expected = {"B.BMP", "Upper.STI", "a.bmp", "c.png", "d.pcx", "e.TGA", "lib.slf", "my tiles.sti", "notes.txt",
                      "sub", "tiles.jsd", "tiles.sti"}},
        {.name = "SecondFileOfCreateSheet",
         .words = {"create", "new.sti", "--sheet", "c.png", "no"},
         .expected = {"notes.txt"}},
        {.name = "PaletteTakesImagesAndPictures",
         .words = {"palette", ""},
         .expected = {"B.BMP", "Upper.STI", "a.bmp", "c.png", "d.pcx", "my tiles.sti", "sub", "tiles.sti"}},
        {.name = "OptionsOfPalette", .words = {"palette", "tiles.sti", "-"}, .expected = {"--help", "-h", "-o"}},
        {.name = "OptionsOfRemap", .words = {"remap", "tiles.sti", "-"}, .expected = {"--help", "--palette", "-h"}},
        {.name = "AnyFileAfterWithPalette",
         .words = {"sheet", "tiles.sti", "--with-palette", ""},
         .expected = {"B.BMP", "Upper.STI", "a.bmp", "c.png", "d.pcx", "e.TGA", "lib.slf", "my tiles.sti", "notes.txt",
                      "sub", "tiles.jsd", "tiles.sti"}},
        {.name = "NotAnOperandAfterRecolour",
         .words = {"extract", "tiles.sti", "--recolour", "pal.dat:HAIR", "tiles00"},
         .expected = {"tiles000.bmp", "tiles001.bmp", "tiles002.bmp", "tiles003.bmp", "tiles004.bmp", "tiles005.bmp",
                      "tiles006.bmp", "tiles007.bmp"}},
        // Readline splits "lib.slf:" into "lib.slf" ":" ""; bash shows what follows the colon.
        {.name = "EntriesOfALibrary", .words = {"list", "lib.slf", ":", ""}, .expected = {"gfx\\a.sti", "gfx\\b.sti"}},
        {.name = "EntriesByPrefix", .words = {"sheet", "lib.slf", ":", "GFX\\B"}, .expected = {"gfx\\b.sti"}},
    };
    // Completed inside the fixture's folder, so the relative names in the cases are found there.
    for (const TCase& c : cases) EXPECT_EQ(Joined(Complete(c.words, dir.path())), Joined(c.expected)) << c.name;
}

TEST_F(CompletionTest, TheLibraryCommands) {
    struct TCase {
        const char* name;
        TWords words;
        TWords expected;
    };
    // The same command offers different things for a library than for an image: "add x.sti -"
    // lists --force and --offset, "add lib.slf -" only --help, -C and -h. Files such as new.slf
    // need not exist. The entries to delete or rename follow the library as words of their own,
    // without the colon that list and sheet use.
    const TCase cases[] = {
        {.name = "PackWritesALibrary", .words = {"pack", ""}, .expected = {"lib.slf", "sub"}},
        {.name = "PackTakesAFolder", .words = {"pack", "new.slf", ""}, .expected = {"sub"}},
        {.name = "PackOptions",
         .words = {"pack", "new.slf", "sub", "--"},
         .expected = {"--changed-from", "--help", "--path"}},
        {.name = "AnyFileAfterChangedFrom",
         .words = {"pack", "new.slf", "sub", "--changed-from", "no"},
         .expected = {"notes.txt"}},
        {.name = "AddOfALibraryTakesC", .words = {"add", "lib.slf", "-"}, .expected = {"--help", "-C", "-h"}},
        {.name = "AddOfALibraryTakesAnyFile", .words = {"add", "lib.slf", "no"}, .expected = {"notes.txt"}},
        {.name = "EntriesToDelete", .words = {"delete", "lib.slf", "GFX\\A"}, .expected = {"gfx\\a.sti"}},
        {.name = "EntriesToRename", .words = {"rename", "lib.slf", ""}, .expected = {"gfx\\a.sti", "gfx\\b.sti"}},
        {.name = "DiffOfLibrariesAndFolders", .words = {"diff", "lib.slf", ""}, .expected = {"lib.slf", "sub"}},
        {.name = "DiffOptions", .words = {"diff", "lib.slf", "sub", "-"}, .expected = {"--help", "--json", "-h"}},
    };
    for (const TCase& c : cases) EXPECT_EQ(Joined(Complete(c.words, dir.path())), Joined(c.expected)) << c.name;
}

TEST_F(CompletionTest, EveryCommandOfTheUsageText) {
    // An empty first word asks for everything that can begin a command line.
    const TWords offered = Complete({""}, dir.path());
    // Checked one by one and not as a complete list, so a new command does not break the test;
    // create and pack, for instance, are not looked for here.
    for (const char* command :
         {"list", "extract", "export", "sheet", "add", "delete", "palette", "remap", "-h", "--help", "-V", "--version"})
        EXPECT_NE(std::find(offered.begin(), offered.end(), command), offered.end()) << command;
    // A heading of the usage text must not be offered as if it were a command.
    EXPECT_EQ(std::find(offered.begin(), offered.end(), "Commands:"), offered.end());
}

}  // namespace
