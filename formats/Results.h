// The result codes that the program's own code returns, and their texts.
//
// The error rule. The program's own code (formats/, cli/, the windows)
// reports failures as these codes and never throws an exception of its own;
// a failure whose message needs more than the code's text returns a TResult
// (below), the code with its detail. Only the platform raises, as
// EPlatformError (platform/PlatformError.h), with the platform's message; a
// function that lets one pass says so in its header comment, one that
// catches it at its edge returns the code of its cause with the message
// (ResultOfPlatformError, formats/PlatformResult.h). Code
// that must tell errors apart catches their types, never their message text.
//
// Every code has its text in ResultMessage (Results.cpp): a new code gets its
// text in the same change. ExitStatus gives a code's number where a number
// is wanted; velmora-cli maps each code to its exit status through its own
// table (cli/ExitStatuses.h).
#pragma once

#include <string>
#include <utility>

enum class rc : int {
    kOk = 0,
    kNoItem = 1,               // the browse list has no current item
    kPaletteFull = 2,          // AddPaletteColor: 256 colours in use
    kCannotCreateOutput = 6,   // TSlf::Extract: an output file cannot be created
    kNotSti = 7,               // the data do not begin with "STCI"
    kFileNotFound = 11,        // LoadPages: the file is not found
    kCannotOpenSti = 14,       // the STI file cannot be opened
    kNoSuchPage = 15,          // no page has the name
    kCannotWrite = 16,         // a file cannot be opened or created
    kTrueColor = 17,           // not for a 16-bit picture
    kTargetMissing = 18,       // Save: no file exists at the target
    kInsideLibrary = 19,       // Save: opened inside a library
    kBadPageIndex = 20,        // RenderPage: index outside the pages
    kTooManyPages = 21,        // AddPage: the image holds 32767 pages already
    kPictureTooLarge = 22,     // AddPage: a picture wider or higher than 32767
    kIncompleteImage = 23,     // the file holds less than the page or picture needs
    kEmptyPage = 24,           // a page of no pixels cannot be a PNG
    kOutputExists = 25,        // create: the output exists and --force is not given
    kBadSheet = 26,            // create --sheet: the sheet or its JSON cannot be used
    kOffsetOutOfRange = 27,    // a PNG's grAb offsets do not fit a page's 16-bit fields
    kBadPalette = 28,          // a palette source (create --palette, palette, remap, --with-palette) holds none
    kFileBusy = 29,            // add, delete: another edit of the file did not end in time
    kCannotOpenLibrary = 30,   // TSlf::Open
    kUsage = 64,               // velmora-cli: a command line it cannot use
    kBadNumber = 100,          // Add: an option is not an integer
    kNot24Bit = 101,           // Add: a picture is not 24-bit
    kUnsupported = 102,        // the viewer cannot show the path
    kCannotOpenPicture = 103,  // the viewer: a picture file cannot be opened
    kInvalidPicture = 104,     // the viewer: a picture file cannot be read as its kind
    kOutOfMemory = 105,        // the viewer: the system gives no memory for a picture
    kNoFilesToShow = 200,      // the library holds no STI image
    kRecordsMismatch = 201,    // the block of per-page records does not match the pages
    kNoPagesLeft = 202,        // delete: every page would be deleted; create: no page
    kNotLibrary = 203,         // the file's index or entries do not lie where a library's do

    // Libraries written and compared (pack, add, delete, rename, diff).
    kBadEntryName = 210,         // a name cannot be an entry: not UTF-8, over 255 bytes, not a relative path
    kDuplicateEntry = 211,       // pack, add, diff: two names equal with letter case ignored
    kNoEntries = 212,            // pack: no file to pack; delete: every current entry
    kCannotReadInput = 213,      // pack, add, diff: a file to read cannot be read
    kNoSuchEntry = 214,          // delete, rename, extract: a name matches no current entry
    kEntryExists = 215,          // rename: the new name is taken
    kLibraryTooLarge = 216,      // pack, add: the data would reach past 4 GiB
    kBadLibraryPath = 217,       // pack --path: PATH does not end in "\"
    kNotFolderOrLibrary = 218,   // diff, pack --changed-from: a side is no folder or library
    kCheckFoundErrors = 220,     // check: a file has a problem the game refuses or misreads
    kStructureFileCounts = 221,  // add, delete: the structure file beside the image counts its pages
    kNotJsd = 222,               // the data do not begin with "J2SD"
    kBadJsd = 223,               // a structure file holds less than its header says
    kNotPcx = 230,               // the file does not begin with a PCX header
    kBadPcx = 231,               // a PCX whose header claims what its file cannot hold
    kPcxDepth = 232,             // a PCX of a depth or plane count that is not read
    kPageNeeded = 233,           // convert: an image of several pages and no --page
    kCannotConvert = 234,        // convert: no conversion between the two names' kinds
    kBadTga = 235,               // a TGA picture that is not read (type, depth, cut short)
    kColoursMissing = 236,       // convert --palette: the picture has colours the palette lacks
    kBadPaletteFile = 240,       // a palette file or the game's colour sets cannot be read as their kind
    kNoSuchColourSet = 241,      // --recolour: no colour set has the name
    kDiffers = 246,              // diff: the two sides hold different files
    kPermissionDenied = 247,     // the system refuses the file to this user (EACCES, EPERM, EROFS)
    kNotPlainFile = 248,         // a folder, a FIFO, a socket or a device where a file is wanted
    kDiskFull = 249,             // a file cannot be written whole: no space left (ENOSPC, EDQUOT)
    kDamagedPage = 242,          // extract: a page's data lie outside the file, or its runs do not fill it
    kNegativeEntryCount = 243,   // list, extract: the library's header counts fewer than 0 entries
    kSheetMismatch = 251,        // create --sheet: the JSON records another sheet than the picture given
    kNoPaletteToChange = 255,    // convert --recolour, --with-palette: a true-colour picture (BMP, PNG, TGA, PCX)
};

// The text of a result code, for messages and the status bar: a phrase
// without a capital or a full stop ("no page has that name"). An unknown
// code gives "failed with result code N".
std::string ResultMessage(rc code);

// The number of a result code: the number in "failed with result code N".
constexpr int ExitStatus(rc code) { return static_cast<int>(code); }

// The result code that a number stands for (a number read back from a
// code's ExitStatus).
constexpr rc ResultFromStatus(int status) { return static_cast<rc>(status); }

// A result code with the detail that a message about it needs (a file name,
// the platform's own words, which claim of a file is refused): what every
// fallible function returns. It stands for its code where a code is wanted
// (compared with one, switched on, stored as one), so that a caller that
// needs only the code reads it as before.
struct TResult {
    rc code = rc::kOk;
    std::string detail;

    TResult() = default;
    TResult(rc c) : code(c) {}  // NOLINT(google-explicit-constructor): a code is a result without detail
    TResult(rc c, std::string d) : code(c), detail(std::move(d)) {}

    bool Ok() const { return code == rc::kOk; }
    operator rc() const { return code; }  // NOLINT(google-explicit-constructor)
    // The detail, or the code's text when there is none.
    std::string Text() const { return detail.empty() ? ResultMessage(code) : detail; }
    friend bool operator==(const TResult& a, rc b) { return a.code == b; }
};
