// The exit statuses of velmora-cli (ExitStatuses.h): the table, and the
// causes of platform errors.
#include "cli/ExitStatuses.h"

#include <cerrno>
#include <new>

#include "platform/Files.h"
#include "platform/Pcx.h"
#include "platform/PlatformError.h"
#include "platform/Text.h"

namespace {

// Codes up to 105 keep their number as their status, but for the viewer's
// kNoItem (1 is diff's); the codes from 200 on take statuses from 40 on, in
// their order, by tens as their numbers go.
constexpr TExitRow kExitRows[] = {
    {rc::kOk, 0},
    {rc::kDiffers, 1},
    {rc::kPaletteFull, 2},
    {rc::kNoItem, 3},
    {rc::kCannotCreateOutput, 6},
    {rc::kNotSti, 7},
    {rc::kFileNotFound, 11},
    {rc::kCannotOpenSti, 14},
    {rc::kNoSuchPage, 15},
    {rc::kCannotWrite, 16},
    {rc::kTrueColor, 17},
    {rc::kTargetMissing, 18},
    {rc::kInsideLibrary, 19},
    {rc::kBadPageIndex, 20},
    {rc::kTooManyPages, 21},
    {rc::kPictureTooLarge, 22},
    {rc::kIncompleteImage, 23},
    {rc::kEmptyPage, 24},
    {rc::kOutputExists, 25},
    {rc::kBadSheet, 26},
    {rc::kOffsetOutOfRange, 27},
    {rc::kBadPalette, 28},
    {rc::kFileBusy, 29},
    {rc::kCannotOpenLibrary, 30},
    {rc::kNoFilesToShow, 40},
    {rc::kRecordsMismatch, 41},
    {rc::kNoPagesLeft, 42},
    {rc::kNotLibrary, 43},
    {rc::kBadEntryName, 50},
    {rc::kDuplicateEntry, 51},
    {rc::kNoEntries, 52},
    {rc::kCannotReadInput, 53},
    {rc::kNoSuchEntry, 54},
    {rc::kEntryExists, 55},
    {rc::kLibraryTooLarge, 56},
    {rc::kBadLibraryPath, 57},
    {rc::kNotFolderOrLibrary, 58},
    {rc::kCheckFoundErrors, 60},
    {rc::kStructureFileCounts, 61},
    {rc::kNotJsd, 62},
    {rc::kBadJsd, 63},
    {rc::kUsage, 64},
    {rc::kNotPcx, 70},
    {rc::kBadPcx, 71},
    {rc::kPcxDepth, 72},
    {rc::kPageNeeded, 73},
    {rc::kCannotConvert, 74},
    {rc::kBadTga, 75},
    {rc::kColoursMissing, 76},
    {rc::kBadPaletteFile, 80},
    {rc::kNoSuchColourSet, 81},
    {rc::kDamagedPage, 82},
    {rc::kNegativeEntryCount, 83},
    {rc::kPermissionDenied, 87},
    {rc::kNotPlainFile, 88},
    {rc::kDiskFull, 89},
    {rc::kSheetMismatch, 91},
    {rc::kNoPaletteToChange, 95},
    {rc::kBadNumber, 100},
    {rc::kNot24Bit, 101},
    {rc::kUnsupported, 102},
    {rc::kCannotOpenPicture, 103},
    {rc::kInvalidPicture, 104},
    {rc::kOutOfMemory, 105},
};

// No row of the table uses this status, so a code without a row cannot be mistaken for a listed
// cause. A new row must leave 125 free.
constexpr int kNoRow = 125;

}  // namespace

// The span views an array of static storage duration, so it stays valid for the whole run and
// callers may keep it.
std::span<const TExitRow> ExitTable() { return kExitRows; }

// Searches the rows from the top and takes the first match, so a code entered twice would get the
// status of its upper row.
int ExitStatusOf(rc code) {
    for (const TExitRow& row : kExitRows)
        if (row.code == code) return row.status;
    return kNoRow;
}

// The reverse holds only while no two rows share a status; a repeated one would give the upper
// row's code. Status 1 gives rc::kDiffers, while rc::kNoItem comes back from 3.
rc ResultOfExitStatus(int status) {
    for (const TExitRow& row : kExitRows)
        if (row.status == status) return row.code;
    // 125 from ExitStatusOf ends up here too, so a code without a row is not recovered by the
    // table.
    return ResultFromStatus(status);
}

// Lines come out in row order, so a row added out of place also shows out of place in the help.
std::string ExitTableText() {
    std::string out;
    for (const TExitRow& row : kExitRows) {
        const std::string number = std::to_string(row.status);
        // Pads the status to three columns: 7 gets two spaces, 64 one, 105 none. The size is
        // tested first because the subtraction is unsigned and would wrap for a longer number.
        out += "  " + std::string(number.size() < 3 ? 3 - number.size() : 0, ' ') + number + "  " +
               ResultMessage(row.code) + "\n";
    }
    return out;
}
