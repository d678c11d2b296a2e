// The result codes that the program's own code returns, and their texts.
//
// The error rule. The program's own code (formats/, cli/, the windows)
// reports failures as these codes and never throws an exception of its own.
// Only the platform raises, as EPlatformError (platform/PlatformError.h),
// with the platform's message; a function that lets one pass says so in its
// header comment. Code that must tell errors apart catches their types,
// never their message text.
//
// Every code has its text in ResultMessage (Results.cpp): a new code gets its
// text in the same change. The numbers are also velmora-cli's exit statuses.
#pragma once

#include <string>

namespace rc {
inline constexpr int kOk = 0;
inline constexpr int kNoItem = 1;              // the browse list has no current item
inline constexpr int kPaletteFull = 2;         // AddPaletteColor: 256 colours in use
inline constexpr int kCannotCreateOutput = 6;  // TSlf::Extract: an output file cannot be created
inline constexpr int kNotSti = 7;              // the data do not begin with "STCI"
inline constexpr int kFileNotFound = 11;       // LoadPages: the file is not found
inline constexpr int kCannotOpenSti = 14;      // the STI file cannot be opened
inline constexpr int kNoSuchPage = 15;         // no page has the name
inline constexpr int kCannotWrite = 16;        // a file cannot be opened or created
inline constexpr int kTrueColor = 17;          // not for a 16-bit picture
inline constexpr int kTargetMissing = 18;      // Save: no file exists at the target
inline constexpr int kInsideLibrary = 19;      // Save: opened inside a library
inline constexpr int kBadPageIndex = 20;       // RenderPage: index outside the pages
inline constexpr int kTooManyPages = 21;       // AddPage: the image holds 32767 pages already
inline constexpr int kPictureTooLarge = 22;    // AddPage: a picture wider or higher than 32767
inline constexpr int kIncompleteImage = 23;    // the file holds less than the page or picture needs
inline constexpr int kEmptyPage = 24;          // a page of no pixels cannot be a PNG
inline constexpr int kOutputExists = 25;       // create: the output exists and --force is not given
inline constexpr int kBadSheet = 26;           // create --sheet: the sheet or its JSON cannot be used
inline constexpr int kOffsetOutOfRange = 27;   // a PNG's grAb offsets do not fit a page's 16-bit fields
inline constexpr int kBadPalette = 28;         // create --palette: neither an indexed STI nor a palette PNG
inline constexpr int kFileBusy = 29;           // add, delete: another edit of the file did not end in time
inline constexpr int kCannotOpenLibrary = 30;  // TSlf::Open
inline constexpr int kBadNumber = 100;         // Add: an option is not an integer
inline constexpr int kNot24Bit = 101;          // Add: a picture is not 24-bit
inline constexpr int kUnsupported = 102;       // the viewer cannot show the path
inline constexpr int kCannotOpenPicture = 103; // the viewer: a picture file cannot be opened
inline constexpr int kInvalidPicture = 104;    // the viewer: a picture file cannot be read as its kind
inline constexpr int kOutOfMemory = 105;       // the viewer: the system gives no memory for a picture
inline constexpr int kNoFilesToShow = 200;     // the library holds no STI image
inline constexpr int kRecordsMismatch = 201;   // the block of per-page records does not match the pages
inline constexpr int kNoPagesLeft = 202;       // delete: every page would be deleted; create: no page
inline constexpr int kNotLibrary = 203;        // the file's index or entries do not lie where a library's do
}  // namespace rc

// The text of a result code, for messages and the status bar: a phrase
// without a capital or a full stop ("no page has that name"). An unknown
// code gives "failed with result code N".
std::string ResultMessage(int code);

// A result code with the detail that a message about it needs (a file name,
// the platform's own words), for callers that show failures to the user.
struct TResult {
    int code = rc::kOk;
    std::string detail;
    bool Ok() const { return code == rc::kOk; }
};
