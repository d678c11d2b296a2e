// The texts of the result codes, one row a code.
#include "formats/Results.h"

namespace {

struct TResultText {
    rc code;
    const char* text;
};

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
    {rc::kBadPalette, "the palette source is neither an indexed STI image nor a palette PNG"},
    {rc::kFileBusy, "another program is editing the file"},
    {rc::kCannotOpenLibrary, "cannot open the library for reading"},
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
    {rc::kNotPcx, "not a PCX picture"},
    {rc::kBadPcx, "the PCX picture is damaged or cut short"},
    {rc::kPcxDepth, "the PCX picture's depth is not read"},
    {rc::kPageNeeded, "the image has several pages (--page names the one to convert)"},
    {rc::kCannotConvert, "cannot convert between these kinds of file (.sti, .pcx, .png, .bmp, .tga)"},
    {rc::kBadTga, "the TGA picture cannot be read"},
    {rc::kColoursMissing, "the palette lacks colours of the picture (-a takes the nearest)"},
};

}  // namespace

std::string ResultMessage(rc code) {
    for (const TResultText& row : kResultTexts)
        if (row.code == code) return row.text;
    return "failed with result code " + std::to_string(ExitStatus(code));
}
