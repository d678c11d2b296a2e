// velmora-cli: lists, exports, draws sheets of and edits STI images, and lists
// and unpacks SLF libraries, from the command line.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ExitStatuses.h"
#include "formats/Ja.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

// Words of the command line go in and one exit status comes out. main splits off the command word,
// takes out --no-limits for the commands that know it and answers requests for help, then hands
// the remaining words to one command function. The functions here parse those words for list,
// info, extract and sheet, and pass plain values on. Failures come back as a TResult or as an
// exception that main turns into one, so both end in the same report. The limits switch is shared
// state, so it has to be set before the command runs.
const char kUsageText[] =
    "usage: velmora-cli COMMAND ARGUMENTS\n"
    "\n"
    "Commands:\n"
    "  list FILE                  print the table of pages (STI) or entries (SLF)\n"
    "  list --json FILE           the pages (with their records) or the entries (with\n"
    "                             their states and times) as JSON\n"
    "  info FILE.sti              the header's fields in words, and the pages with their records\n"
    "  info FILE.jsd              a structure file's header and structures, with their tiles\n"
    "  info FILE.pcx              a PCX picture's size, bytes per line, planes, bits and palette,\n"
    "                             and what the game makes of it\n"
    "  extract FILE.sti [-C DIR] [--png] [--no-limits] [PAGE ...]\n"
    "                             write the named pages (default: all) as BMP files\n"
    "                             into DIR (default: the current folder; made if missing);\n"
    "                             --png: as PNG files (palette, see-through entry 0, offsets)\n"
    "                             [--recolour DAT:NAME[,NAME...]] [--with-palette FROM]:\n"
    "                             the palette changed first (below; extract, export, sheet, convert)\n"
    "  extract FILE.slf [-C DIR] [--all-states] [--no-limits] [NAME ...]\n"
    "                             unpack the current entry of each file of the library\n"
    "                             (or of the NAMEs, * and ? allowed) into DIR;\n"
    "                             --all-states: old and deleted copies too\n"
    "                             (named with .old, .deleted)\n"
    "  export -C DIR [--png] [-j N] [--no-limits] PATH ...\n"
    "                             extract the pages of every STI image in the PATHs (STI\n"
    "                             files, folders searched recursively, SLF libraries) into\n"
    "                             DIR/NAME/, on N threads (default: all cores)\n"
    "                             [--recolour DAT:NAME[,NAME...]] [--with-palette FROM]\n"
    "  sheet FILE.sti OUT.bmp [--no-limits]\n"
    "                             write the sheet of all pages as a BMP file\n"
    "                             [--recolour DAT:NAME[,NAME...]] [--with-palette FROM]\n"
    "  sheet FILE.sti --png OUT.png [--json OUT.json] [--smallest] [--no-limits]\n"
    "                             the sheet as a PNG file, and its frames as JSON (both\n"
    "                             new, or both old); --smallest: the PNG deflated hardest\n"
    "  add FILE.sti [-m] [-a] [--offset X Y] [--transparent R G B] [--no-limits] [--force] PICTURE ...\n"
    "                             add BMP, PNG, PCX or TGA pictures as pages (-m: replace the page\n"
    "                             of the file's name; -a: nearest colour matching) and save;\n"
    "                             --force: also when the structure file (.jsd) beside the\n"
    "                             image counts its pages\n"
    "  create OUT.sti [--force] [--palette FROM] [--transparent R G B] [--no-limits] PICTURE ...\n"
    "  create OUT.sti [--force] [--palette FROM] [--no-limits] --sheet SHEET.png SHEET.json\n"
    "                             a new image of the pictures (or of the sheet's frames);\n"
    "                             FROM is an STI, a palette PNG, an 8-bit BMP, a PCX or a\n"
    "                             palette file; pictures all of one palette keep it and their\n"
    "                             indices\n"
    "  create OUT.sti [--force] --true-colour PICTURE\n"
    "                             a 16-bit picture (RGB565) of a PNG, BMP, PCX or TGA\n"
    "  convert IN OUT [--page NAME|N] [--palette FROM] [-a] [--true-colour] [--no-limits]\n"
    "                             one picture from one kind to another, by the names'\n"
    "                             extensions: .sti, .pcx, .png, .bmp (and .tga to read);\n"
    "                             --page: the page of an STI of several; --palette: FROM's\n"
    "                             palette (-a: nearest colours); --true-colour: a 16-bit STI\n"
    "                             [--recolour DAT:NAME[,NAME...]] [--with-palette FROM]\n"
    "  delete FILE.sti [--force] PAGE ...\n"
    "                             delete the named pages and save (--force: as for add)\n"
    "  check [--json] PATH ...    what the game would refuse or misread in STI images,\n"
    "                             JSD structure files, PCX pictures and SLF libraries\n"
    "                             (files, folders searched recursively, libraries and\n"
    "                             their entries as LIB.slf:ENTRY): one line a problem,\n"
    "                             then a count\n"
    "  palette FILE [-o OUT]      print the 256 entries of the palette of an STI image, a\n"
    "                             palette PNG, an 8-bit BMP, a PCX or a palette file, or write\n"
    "                             them as OUT: .act, .gpl (GIMP), .pal (JASC-PAL), .col\n"
    "                             (the game's); of a ja2pal.dat, its ranges and colour sets\n"
    "  remap FILE.sti --palette FROM\n"
    "                             move every page onto FROM's palette (nearest colours;\n"
    "                             entry 0 stays see-through) and save\n"
    "  pack LIB.slf DIR [--path PATH] [--changed-from BASE]\n"
    "                             pack every file below DIR into a new library (PATH: its\n"
    "                             library path, ending in \\); only the files that differ\n"
    "                             from the folder or library BASE\n"
    "  add LIB.slf [-C BASE] FILE ...\n"
    "                             add the files as entries named by their path below BASE\n"
    "                             (default: their file names), replacing those entries\n"
    "  delete LIB.slf NAME ...    delete the entries (* and ? allowed)\n"
    "  rename LIB.slf OLD NEW     rename an entry\n"
    "  diff A B [--json]          the files that two folders or libraries hold differently:\n"
    "                             + only in B, - only in A, M other bytes; exit status 1\n"
    "                             when they differ\n"
    "\n"
    "The palette changes of extract, export, sheet and convert leave the indices as they\n"
    "are: --recolour applies the named colour sets of DAT (the game's ja2pal.dat) to the\n"
    "palette, in the order given; --with-palette FROM puts FROM's whole palette in\n"
    "place first (a .col, or any source of the palette command).\n"
    "\n"
    "An STI inside a library is named LIB.slf:ENTRY (list, info, extract, sheet, palette).\n"
    "Pages are named as 'list' shows them, letter case ignored. The exit status\n"
    "says how the operation ended, one status a cause in every command (below).\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help\n"
    "  -V, --version  show the version\n";

// The help: the usage text and the table of exit statuses.
void PrintHelp() {
    // The texts go out by fputs, so a percent sign in them is plain text. The table of statuses is
    // asked for at run time and not repeated in the usage text, which therefore needs no edit when
    // a status is added.
    std::fputs(kUsageText, stdout);
    std::fputs("\nExit statuses:\n", stdout);
    std::fputs(ExitTableText().c_str(), stdout);
}

// Writes to stderr, so standard output carries only what a command produces. An empty problem
// prints the hint alone. The text is out when this returns, which is why callers pair the code
// with an empty message.
rc Usage(const std::string& problem) {
    if (!problem.empty()) std::fprintf(stderr, "velmora-cli: %s\n", problem.c_str());
    std::fputs("Try 'velmora-cli --help'.\n", stderr);
    return kUsage;
}

// A usage problem as a command's result: said at once, with the hint.
TResult UsageResult(const std::string& problem) { return {Usage(problem), {}}; }

// Judged by the name alone; the file is not opened. A path that IsLibrarySource accepts is no
// library file whatever its extension, so list, info and extract pass it on to the STI functions.
bool IsLibraryFile(const std::string& path) { return !IsLibrarySource(path) && SameText(ExtractFileExt(path), ".slf"); }

// Whether add or delete edits a library: its first word is an .slf file.
bool EditsLibrary(const std::vector<std::string>& args) { return !args.empty() && IsLibraryFile(args[0]); }

// list FILE, list --json FILE
TResult List(const std::vector<std::string>& args) {
    // The option may stand on either side of the file: "--json a.sti" and "a.sti --json" both give
    // a.sti as the file. A single word, or two without --json, falls through to the plain form
    // below.
    if (args.size() == 2 && (args[0] == "--json" || args[1] == "--json")) {
        const std::string& file = args[0] == "--json" ? args[1] : args[0];
        return ListJson(file, IsLibraryFile(file));
    }
    if (args.size() != 1) return {Usage("list takes one file"), {}};
    return IsLibraryFile(args[0]) ? ListSlf(args[0]) : ListSti(args[0]);
}

// info FILE.sti, info FILE.jsd
TResult Info(const std::vector<std::string>& args) {
    if (args.size() != 1) return {Usage("info takes one STI file"), {}};
    // Tested ahead of the library check, so the .pcx extension alone decides here.
    if (SameText(ExtractFileExt(args[0]), ".pcx")) return InfoPcx(args[0]);
    if (IsLibraryFile(args[0])) return {Usage("info is for an STI image (LIB.slf:ENTRY for one inside a library)"), {}};
    if (SameText(ExtractFileExt(args[0], "/\\"), ".jsd")) return InfoJsd(args[0]);
    // Whatever has none of the extensions tested above, or no extension at all, is taken for an
    // STI image, and InfoSti has to report what it cannot open.
    return InfoSti(args[0]);
}

// extract FILE [-C DIR] [PAGE ...]
TResult Extract(const std::vector<std::string>& args) {
    // The words are only gathered in the loop and judged after it, because the kind of file
    // decides which options are allowed and an option may come before the file it applies to.
    std::string file, dir;
    std::vector<std::string> pages;
    bool haveDir = false, png = false, allStates = false;
    TPaletteChange change;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string problem;
        // True means the word was a palette option, even a malformed one; problem then holds the
        // complaint. Asking this first keeps such words from ending up as the file or a page.
        if (TakePaletteOption(args, i, change, problem)) {
            if (!problem.empty()) return UsageResult(problem);
        } else if (a == "--png") {
            png = true;
        } else if (a == "--all-states") {
            allStates = true;
        } else if (a == "-C") {
            if (i + 1 >= args.size()) return UsageResult("-C needs a folder");
            // A flag is kept besides dir because an empty dir already means that no folder was
            // given; with the flag, a second -C is refused even when the first one named an empty
            // string.
            if (haveDir) return UsageResult("-C given twice");
            // The step past the value keeps the folder from being read again as the file or a
            // page. The value is taken as it stands, so "-C --png" names a folder called --png.
            dir = args[++i];
            haveDir = true;
        } else if (a == "--") {
            // Every word after -- is a name, even one that looks like an option: "a.sti -- --png"
            // asks for the page --png. The inner loop shares i and runs it to the end, so the
            // outer loop stops as well.
            for (++i; i < args.size(); ++i) {
                if (file.empty())
                    file = args[i];
                else
                    pages.push_back(args[i]);
            }
        } else if (file.empty()) {
            file = a;
        } else {
            pages.push_back(a);
        }
    }
    if (file.empty()) return UsageResult("extract needs a file");
    // For a library the gathered words are entry names or patterns, not pages. Options meant for
    // images are refused rather than ignored, so the user is not left believing they had an
    // effect.
    if (IsLibraryFile(file)) {
        if (png) return UsageResult("--png is for the pages of an STI image");
        if (!change.Empty()) return UsageResult("--recolour and --with-palette are for the pages of an STI image");
        return ExtractSlf(file, dir, allStates, pages);
    }
    if (allStates) return UsageResult("--all-states is for the entries of a library");
    if (change.Empty()) return ExtractSti(file, dir, pages, png);
    // The change is prepared before the image is opened, so a failure here ends the command with
    // nothing written. ExtractSti only borrows the pointer; change lives in this function until
    // the call returns.
    if (TResult prepared = change.Prepare(); !prepared.Ok()) return prepared;
    return ExtractSti(file, dir, pages, png, &change);
}

// sheet FILE OUT.bmp, or sheet FILE --png OUT.png [--json OUT.json] [--smallest]
TResult Sheet(const std::vector<std::string>& args) {
    // An empty string stands for an option not given. Both the "given twice" check and the choice
    // between the PNG and BMP forms below rest on that.
    std::string png, json;
    std::vector<std::string> rest;
    TPaletteChange change;
    bool smallest = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string problem;
        if (TakePaletteOption(args, i, change, problem)) {
            if (!problem.empty()) return UsageResult(problem);
        } else if (args[i] == "--smallest") {
            smallest = true;
        } else if (args[i] == "--png" || args[i] == "--json") {
            if (i + 1 >= args.size()) return UsageResult(args[i] + " needs a file");
            // The reference picks the string to fill, so both options share one set of checks. The
            // option's name is needed for the messages, so i moves on only when the value is
            // stored.
            std::string& into = args[i] == "--png" ? png : json;
            if (!into.empty()) return UsageResult(args[i] + " given twice");
            into = args[++i];
        } else {
            rest.push_back(args[i]);
        }
    }
    // Null tells the sheet functions to leave the palette alone. Otherwise it points at change
    // itself, so the Prepare calls below act on the same object that is passed on.
    const TPaletteChange* changed = change.Empty() ? nullptr : &change;
    // --json alone enters this branch too, so that it is refused by name instead of falling into
    // the BMP form.
    if (!png.empty() || !json.empty()) {
        if (png.empty()) return UsageResult("--json goes with --png");
        // The output is named by --png here, so one free word is left, the image; the BMP form
        // below needs two, as in "a.sti out.bmp".
        if (rest.size() != 1) return UsageResult("sheet --png takes one file");
        if (changed)
            if (TResult prepared = change.Prepare(); !prepared.Ok()) return prepared;
        return SheetStiPng(rest[0], png, json, changed, smallest);
    }
    if (smallest) return UsageResult("--smallest goes with --png");
    if (rest.size() != 2) return UsageResult("sheet takes a file and an output BMP");
    if (changed)
        if (TResult prepared = change.Prepare(); !prepared.Ok()) return prepared;
    return SheetSti(rest[0], rest[1], changed);
}

}  // namespace

int main(int argc, char** argv) {
    // Starts behind argv[0], the program's own name. The words are copied because some are erased
    // below.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return ExitStatusOf(Usage("no command given"));
    const std::string command = args[0];
    if (command == "-h" || command == "--help" || command == "help") {
        PrintHelp();
        return 0;
    }
    if (command == "-V" || command == "--version") {
        std::puts("velmora-cli 0.3");
        return 0;
    }
    // The command functions expect their own words only, with the first at args[0]. command is a
    // copy, not a reference, so it survives this erase.
    args.erase(args.begin());
    // Pages and entries that claim more than the file can plausibly hold are
    // refused (formats/Limits.h) unless the user asks for them; so are the
    // pictures and sheet frames of add and create.
    if ((command == "extract" || command == "sheet" || command == "add" || command == "create" ||
         command == "convert" || command == "export") &&
        !args.empty()) {
        // The search stops at --, so a page called --no-limits can still be named behind it. For
        // commands outside the list above, the word stays in args and reaches the command.
        for (std::size_t i = 0; i < args.size() && args[i] != "--"; ++i)
            if (args[i] == "--no-limits") {
                // Read back through NoLimits, for instance by the pixel check of extract and
                // sheet, which then lets any count pass.
                SetNoLimits(true);
                // The next word slides into the freed place, so i steps back to look there again.
                // At i = 0 it wraps to the largest value and the loop's ++i brings it back to 0,
                // which is well defined for an unsigned type.
                args.erase(args.begin() + static_cast<std::ptrdiff_t>(i--));
            }
    }
    // Runs before the dispatch, so help asked for behind a command prints the help, does no work
    // and ends with 0, even when the command is unknown.
    for (const std::string& a : args)
        if (a == "-h" || a == "--help") {
            PrintHelp();
            return 0;
        }
    // The result of the command; its message is printed below.
    TResult result{kUsage, {}};
    try {
        // add and delete serve images and libraries alike, and EditsLibrary looks at the first
        // word only: "add lib.slf x" edits the library, while an option ahead of the .slf file
        // leads to the STI command. An unknown command returns straight from the chain, since
        // Usage has already printed its message.
        if (command == "list")
            result = List(args);
        else if (command == "info")
            result = Info(args);
        else if (command == "extract")
            result = Extract(args);
        else if (command == "sheet")
            result = Sheet(args);
        else if (command == "export")
            result = ExportCommand(args);
        else if (command == "add")
            result = EditsLibrary(args) ? AddLibraryCommand(args) : AddCommand(args);
        else if (command == "delete")
            result = EditsLibrary(args) ? DeleteLibraryCommand(args) : DeleteCommand(args);
        else if (command == "rename")
            result = RenameCommand(args);
        else if (command == "pack")
            result = PackCommand(args);
        else if (command == "diff")
            result = DiffCommand(args);
        else if (command == "create")
            result = CreateCommand(args);
        else if (command == "check")
            result = CheckCommand(args);
        else if (command == "palette")
            result = PaletteCommand(args);
        else if (command == "remap")
            result = RemapCommand(args);
        else if (command == "convert")
            result = ConvertCommand(args);
        else
            return ExitStatusOf(Usage("unknown command '" + command + "'"));
    } catch (const std::exception& e) {
        // A platform error (a BMP that cannot be read or written, ...): the
        // result of its cause, with the system's reason.
        result = ResultOfPlatformError(e);
    }
    rc status = Report(result);
    // A listing that did not reach its reader is no success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fputs("velmora-cli: cannot write to standard output\n", stderr);
        // An earlier failure keeps its own status, as it tells more about the cause; only a
        // success is turned into kCannotWrite.
        if (status == rc::kOk) status = rc::kCannotWrite;
    }
    return ExitStatusOf(status);
}
