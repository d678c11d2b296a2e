// The texts of the result codes, one row a code.
#include "formats/Results.h"

namespace {

// Turns a result code into a phrase for the user by searching a constant table of code and text
// pairs. TResult::Text comes here when a result carries no detail, so these phrases are what a
// bare code shows. A code without a row still gives a message, built from its number. Nothing here
// changes after compilation, so the lookup needs no setup and no order of calls.
struct TResultText {
    // The key of the search. It should occur in one row only, since a second row with the same
    // code would never be reached.
    rc code;
    // Points at a string literal, which lives as long as the program, so the row owns nothing. It
    // must not be null, because ResultMessage builds a std::string from it.
    const char* text;
};

// Rows are found by their code and not by their position, so their order is free and gaps in the
// numbers cost nothing. The compiler does not notice a missing row: the code would then show only
// its number. Being constexpr, the table is ready before any static object is constructed, so even
// such a constructor may ask for a text.
constexpr TResultText kResultTexts[] = {
    {rc::kOk, "success"},
    {rc::kNoItem, "no item is selected"},
    {rc::kPaletteFull, "the palette holds 256 colours already"},
    {rc::kCannotCreateOutput, "an output file cannot be created"},
    {rc::kNotSti, "not an STI image (it does not begin with STCI)"},
    {rc::kFileNotFound, "the file is not found"},
    {rc::kCannotOpenSti, "cannot open the file for reading"},
    {rc::kNoSuchPage, "no page has that name"},
    {rc::kCannotWrite, "a file cannot be opened or written"},
    {rc::kTrueColor, "not possible for a 16-bit picture"},
    {rc::kTargetMissing, "no file exists at the target"},
    {rc::kInsideLibrary, "an image inside a library cannot be written back"},
    {rc::kBadPageIndex, "the index lies outside the pages or entries"},
    {rc::kTooManyPages, "the image holds 32767 pages already"},
    {rc::kPictureTooLarge, "a picture is wider or higher than 32767 pixels"},
    {rc::kIncompleteImage, "the file holds less than the page or picture needs"},
    {rc::kEmptyPage, "a page of no pixels cannot be written as a PNG"},
    {rc::kOutputExists, "the output file exists (--force replaces it)"},
    {rc::kBadSheet, "the sheet or its JSON file cannot be used"},
    {rc::kOffsetOutOfRange, "a picture's offsets lie outside -32768 to 32767"},
    {rc::kBadPalette,
     "the palette source is none of an indexed STI image, a palette PNG, an 8-bit BMP or a palette file"},
    {rc::kFileBusy, "another program is editing the file"},
    {rc::kCannotOpenLibrary, "cannot open the library for reading"},
    {rc::kUsage, "the command line cannot be used"},
    {rc::kBadNumber, "an option that must be a number is not one"},
    {rc::kNot24Bit, "a picture is not a 24-bit bitmap"},
    {rc::kUnsupported, "this kind of file cannot be shown"},
    {rc::kCannotOpenPicture, "the picture file cannot be opened"},
    {rc::kInvalidPicture, "the picture file cannot be read"},
    {rc::kOutOfMemory, "there is not enough memory for the picture"},
    {rc::kNoFilesToShow, "the library holds no STI image"},
    {rc::kRecordsMismatch, "the block of per-page records does not match the pages"},
    {rc::kNoPagesLeft, "no page would be left, and an image needs one; the file is not changed"},
    {rc::kNotLibrary, "not an SLF library"},
    {rc::kBadEntryName,
     "a name cannot be a library entry: not UTF-8, longer than 255 bytes, or no path below the folder"},
    {rc::kDuplicateEntry, "two files have one name when letter case is ignored"},
    {rc::kNoEntries, "the library would hold no current entry, and the game cannot use one without"},
    {rc::kCannotReadInput, "a file cannot be read"},
    {rc::kNoSuchEntry, "no entry of the library has that name"},
    {rc::kEntryExists, "the library holds an entry of that name already"},
    {rc::kLibraryTooLarge, "a library holds at most 4 GiB (its offsets are 32-bit)"},
    {rc::kBadLibraryPath, "the library path must be empty or end in \"\\\""},
    {rc::kNotFolderOrLibrary, "neither a folder nor an SLF library"},
    {rc::kCheckFoundErrors, "the game would refuse or misread a file"},
    {rc::kStructureFileCounts,
     "the structure file beside the image counts its pages, and the edit would change their number"},
    {rc::kNotJsd, "not a structure file (it does not begin with J2SD)"},
    {rc::kBadJsd, "the structure file holds less than its header says"},
    {rc::kNotPcx, "not a PCX picture"},
    {rc::kBadPcx, "the PCX picture is damaged or cut short"},
    {rc::kPcxDepth, "the PCX picture's depth is not read"},
    {rc::kPageNeeded, "the image has several pages (--page names the one to convert)"},
    {rc::kCannotConvert, "cannot convert between these kinds of file (.sti, .pcx, .png, .bmp, .tga)"},
    {rc::kBadTga, "the TGA picture cannot be read"},
    {rc::kColoursMissing, "the palette lacks colours of the picture (-a takes the nearest)"},
    {rc::kBadPaletteFile, "the palette file cannot be read as its kind"},
    {rc::kNoSuchColourSet, "no colour set has that name"},
    {rc::kDiffers, "the two sides hold different files"},
    {rc::kPermissionDenied, "permission denied"},
    {rc::kNotPlainFile, "not a plain file (a folder, a FIFO, a socket or a device)"},
    {rc::kDiskFull, "no space left on the device"},
    {rc::kDamagedPage, "a page is damaged: its data lie outside the file, or its runs do not fill it"},
    {rc::kNegativeEntryCount, "the library counts fewer than 0 entries, and the game refuses it"},
    {rc::kSheetMismatch, "the sheet picture and its JSON do not belong together"},
    {rc::kNoPaletteToChange, "a picture of colours has no palette to change"},
};

}  // namespace

// Never fails for want of a row, and returns a string of its own that the caller may keep. Success
// has a text as well: rc::kOk gives "success", so a caller that wants to print failures only must
// test the code first.
std::string ResultMessage(rc code) {
    // A plain search from the top is enough for a table this short. For rc::kNoItem it passes the
    // row of rc::kOk and returns the second row's text.
    for (const TResultText& row : kResultTexts)
        if (row.code == code) return row.text;
    // Reached by a number that names no code, which an rc can hold because its underlying type is
    // fixed as int: ResultFromStatus(5) ends here as "failed with result code 5". ExitStatus is
    // needed since an enum class does not convert to a number by itself.
    return "failed with result code " + std::to_string(ExitStatus(code));
}
