// The result codes: their numbers (stored in no other place a test can
// check) and their texts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "formats/Results.h"

namespace {

// One row for each result code. The tests below see only the codes that have a row, so a new code
// needs one to have its number and its text checked.
struct ResultCase {
    const char* name;
    rc code;
    // Written out as a literal and not derived from the code, since a value taken from the enum
    // would change along with it and the comparison would prove nothing.
    int status;  // the number the code must keep
};

// Every rc:: code. The other tests name the codes; this table pins them.
const ResultCase kResults[] = {
    {"kOk", rc::kOk, 0},
    {"kNoItem", rc::kNoItem, 1},
    {"kPaletteFull", rc::kPaletteFull, 2},
    {"kCannotCreateOutput", rc::kCannotCreateOutput, 6},
    {"kNotSti", rc::kNotSti, 7},
    {"kFileNotFound", rc::kFileNotFound, 11},
    {"kCannotOpenSti", rc::kCannotOpenSti, 14},
    {"kNoSuchPage", rc::kNoSuchPage, 15},
    {"kCannotWrite", rc::kCannotWrite, 16},
    {"kTrueColor", rc::kTrueColor, 17},
    {"kTargetMissing", rc::kTargetMissing, 18},
    {"kInsideLibrary", rc::kInsideLibrary, 19},
    {"kBadPageIndex", rc::kBadPageIndex, 20},
    {"kTooManyPages", rc::kTooManyPages, 21},
    {"kPictureTooLarge", rc::kPictureTooLarge, 22},
    {"kIncompleteImage", rc::kIncompleteImage, 23},
    {"kEmptyPage", rc::kEmptyPage, 24},
    {"kOutputExists", rc::kOutputExists, 25},
    {"kBadSheet", rc::kBadSheet, 26},
    {"kOffsetOutOfRange", rc::kOffsetOutOfRange, 27},
    {"kBadPalette", rc::kBadPalette, 28},
    {"kFileBusy", rc::kFileBusy, 29},
    {"kCannotOpenLibrary", rc::kCannotOpenLibrary, 30},
    {"kUsage", rc::kUsage, 64},
    {"kBadNumber", rc::kBadNumber, 100},
    {"kNot24Bit", rc::kNot24Bit, 101},
    {"kUnsupported", rc::kUnsupported, 102},
    {"kCannotOpenPicture", rc::kCannotOpenPicture, 103},
    {"kInvalidPicture", rc::kInvalidPicture, 104},
    {"kOutOfMemory", rc::kOutOfMemory, 105},
    {"kNoFilesToShow", rc::kNoFilesToShow, 200},
    {"kRecordsMismatch", rc::kRecordsMismatch, 201},
    {"kNoPagesLeft", rc::kNoPagesLeft, 202},
    {"kNotLibrary", rc::kNotLibrary, 203},
    {"kBadEntryName", rc::kBadEntryName, 210},
    {"kDuplicateEntry", rc::kDuplicateEntry, 211},
    {"kNoEntries", rc::kNoEntries, 212},
    {"kCannotReadInput", rc::kCannotReadInput, 213},
    {"kNoSuchEntry", rc::kNoSuchEntry, 214},
    {"kEntryExists", rc::kEntryExists, 215},
    {"kLibraryTooLarge", rc::kLibraryTooLarge, 216},
    {"kBadLibraryPath", rc::kBadLibraryPath, 217},
    {"kNotFolderOrLibrary", rc::kNotFolderOrLibrary, 218},
    {"kCheckFoundErrors", rc::kCheckFoundErrors, 220},
    {"kStructureFileCounts", rc::kStructureFileCounts, 221},
    {"kNotJsd", rc::kNotJsd, 222},
    {"kBadJsd", rc::kBadJsd, 223},
    {"kNotPcx", rc::kNotPcx, 230},
    {"kBadPcx", rc::kBadPcx, 231},
    {"kPcxDepth", rc::kPcxDepth, 232},
    {"kPageNeeded", rc::kPageNeeded, 233},
    {"kCannotConvert", rc::kCannotConvert, 234},
    {"kBadTga", rc::kBadTga, 235},
    {"kColoursMissing", rc::kColoursMissing, 236},
    {"kBadPaletteFile", rc::kBadPaletteFile, 240},
    {"kNoSuchColourSet", rc::kNoSuchColourSet, 241},
    {"kDiffers", rc::kDiffers, 246},
    {"kPermissionDenied", rc::kPermissionDenied, 247},
    {"kNotPlainFile", rc::kNotPlainFile, 248},
    {"kDiskFull", rc::kDiskFull, 249},
    {"kDamagedPage", rc::kDamagedPage, 242},
    {"kNegativeEntryCount", rc::kNegativeEntryCount, 243},
    {"kSheetMismatch", rc::kSheetMismatch, 251},
    {"kNoPaletteToChange", rc::kNoPaletteToChange, 255},
};

TEST(ResultCodes, KeepTheirNumbers) {
    // The check does not stop at the first mismatch: each code whose number moved is reported by
    // name in a single run.
    for (const ResultCase& c : kResults) EXPECT_EQ(ExitStatus(c.code), c.status) << c.name;
}

TEST(ResultCodes, EveryCodeHasATextOfItsOwn) {
    // The texts met so far. Inserting one that is already there reports false, so of two codes
    // with the same text the later row in the table is the one named in the failure.
    std::set<std::string> seen;
    for (const ResultCase& c : kResults) {
        const std::string text = ResultMessage(c.code);
        // "result code" is part of the fallback that ResultMessage gives for a number it does not
        // know, as the next test shows. Finding it here means the code has no text, so a real text
        // must not use that phrase.
        EXPECT_EQ(text.find("result code"), std::string::npos) << c.name << " has no text: " << text;
        EXPECT_TRUE(seen.insert(text).second) << c.name << " shares its text: " << text;
    }
}

TEST(ResultCodes, AnUnknownCodeIsNamedByNumber) {
    // 3 lies in the gap between kPaletteFull (2) and kCannotCreateOutput (6). Should a code ever
    // be given that number, this test needs another unused one.
    EXPECT_EQ(ResultMessage(ResultFromStatus(3)), "failed with result code 3");
    // A negative number keeps its sign through the conversion and in the text.
    EXPECT_EQ(ResultMessage(ResultFromStatus(-1)), "failed with result code -1");
}

}  // namespace
