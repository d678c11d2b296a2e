// The kinds of platform error: each failure raises the type a caller can
// catch to tell it apart, with the platform's message.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <typeinfo>

#include "formats/FileIo.h"
#include "formats/Sti.h"
#include "platform/Bitmap.h"
#include "platform/Bmp.h"
#include "platform/Files.h"
#include "platform/IniFile.h"
#include "platform/PlatformError.h"
#include "support/Fixtures.h"

namespace {

using fx::Bytes;

// One value for each exception type the table expects; IsKind maps them.
enum class TKind { OutOfResources, File, InvalidImage };

struct ErrorCase {
    const char* name;
    // Does what fails, in the folder `dir`.
    std::function<void(const fx::TempDir& dir)> fail;
    TKind kind;
    // The message, with "$DIR" for the folder.
    std::string message;
};

std::ostream& operator<<(std::ostream& os, const ErrorCase& c) { return os << c.name; }

// Compares the exact dynamic type. A catch clause would also accept a derived type, and the base
// class alone would not tell the kinds apart.
bool IsKind(const EPlatformError& e, TKind kind) {
    switch (kind) {
        case TKind::OutOfResources:
            return typeid(e) == typeid(EOutOfResources);
        case TKind::File:
            return typeid(e) == typeid(EFileError);
        case TKind::InvalidImage:
            return typeid(e) == typeid(EInvalidImage);
    }
    // Reached only for a value outside the enumeration, which then fails the test.
    return false;
}

// Each entry must fail through its last call; the steps before it only prepare. The messages hold
// "$DIR" because the folder of a test does not exist yet when this table is built.
const ErrorCase kErrors[] = {
    {.name = "BmpFileMissing",
     .fail =
         [](const fx::TempDir& dir) {
             TBitmap b;
             LoadBmpFile(dir / "none.bmp", b);
         },
     .kind = TKind::File,
     .message = "Cannot open file $DIR/none.bmp"},
    {.name = "BmpFileNotAPicture",
     .fail =
         [](const fx::TempDir& dir) {
             // The text does start with "BM", so the signature is accepted, but its 24 bytes are
             // too few for the headers.
             fx::WriteText(dir / "notes.bmp", "BM but no picture at all");
             TBitmap b;
             LoadBmpFile(dir / "notes.bmp", b);
         },
     .kind = TKind::InvalidImage,
     .message = "Bitmap image is not valid: $DIR/notes.bmp"},
    {.name = "BmpBytesNotAPicture",
     .fail =
         [](const fx::TempDir&) {
             // Decoding from memory involves no file, so this message ends without a path.
             ReadBmpInfo(Bytes{'B', 'M', 0, 0});
         },
     .kind = TKind::InvalidImage,
     .message = "Bitmap image is not valid"},
    {.name = "BmpIntoAMissingFolder",
     .fail =
         [](const fx::TempDir& dir) {
             TBitmap b;
             b.SetSize(2, 2);
             SaveBmpFile(dir / "no/such/out.bmp", b);
         },
     .kind = TKind::File,
     .message = "Cannot create file $DIR/no/such/out.bmp"},
    {.name = "ReplaceInAMissingFolder",
     .fail = [](const fx::TempDir& dir) { ReplaceFileContents(dir / "no/such/file", std::span<const char>("x", 1)); },
     .kind = TKind::File,
     .message = "Cannot create file $DIR/no/such/file"},
    {.name = "SettingsInAMissingFolder",
     .fail = [](const fx::TempDir& dir) { TIniFile(dir / "no/such/velmora.ini").WriteString("View", "Zoom", "2"); },
     .kind = TKind::File,
     .message = "Unable to write to $DIR/no/such/velmora.ini"},
    {.name = "BitmapLargerThanAllowed",
     .fail =
         [](const fx::TempDir&) {
             TBitmap b;
             // 2^30 pixels are over the limit. The refusal has to be the platform's own error
             // type, not std::bad_alloc, which the test would not catch as an EPlatformError.
             b.SetSize(32768, 32768);
         },
     .kind = TKind::OutOfResources,
     .message = "Out of system resources"},
    {.name = "StiPagesOverlappingBeyondAnyNeed",
     .fail =
         [](const fx::TempDir& dir) {
             // Writing the file works; the error has to come from Open, and as a lack of resources
             // although a file is involved.
             fx::WriteFile(dir / "overlap.sti", fx::OverlappingPagesSti());
             TSti sti;
             sti.Open(dir / "overlap.sti", 0);
         },
     .kind = TKind::OutOfResources,
     .message = "Out of system resources"},
};

class PlatformErrorKind : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(PlatformErrorKind, RaisesItsTypeWithThePlatformsMessage) {
    const ErrorCase& c = GetParam();
    fx::TempDir dir;
    std::string message = c.message;
    // Puts the real folder in place of the four characters "$DIR". Messages without it stay as
    // they are, and only the first occurrence is replaced, so an entry may use it once.
    if (const std::size_t at = message.find("$DIR"); at != std::string::npos) message.replace(at, 4, dir.path());
    try {
        c.fail(dir);
        ADD_FAILURE() << "nothing was raised";
    } catch (const EPlatformError& e) {
        // Catching the base class lets a wrong kind reach this check, which then prints the type
        // that was raised.
        EXPECT_TRUE(IsKind(e, c.kind)) << typeid(e).name();
        EXPECT_EQ(std::string(e.what()), message);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PlatformErrorKind, ::testing::ValuesIn(kErrors),
                         [](const auto& info) { return std::string(info.param.name); });

// A write that fails is a result, not an error, for the formats' writer.
TEST(FormatsWrite, AFailedWriteIsAResultNotAnError) {
    fx::TempDir dir;
    // The same kind of missing folder makes ReplaceFileContents raise EFileError in the table
    // above; this function reports it by returning false.
    EXPECT_FALSE(WriteFileAtomically(dir / "no/such/file", Bytes{1, 2, 3}));
    EXPECT_TRUE(WriteFileAtomically(dir / "file", Bytes{1, 2, 3}));
    EXPECT_EQ(fx::ReadFile(dir / "file"), (Bytes{1, 2, 3}));
}

}  // namespace
