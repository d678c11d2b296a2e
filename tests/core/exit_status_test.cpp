// velmora-cli's exit statuses: the table that gives every result code its
// status, the causes of platform errors, and one cause exiting with one
// status in every command (a missing file, no permission, a folder or FIFO
// where a file is wanted, a missing folder, a full disk), each message
// giving the system's reason.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "cli/ExitStatuses.h"
#include "formats/Results.h"
#include "platform/Files.h"
#include "platform/Pcx.h"
#include "platform/PlatformError.h"
#include "support/Cli.h"
#include "support/Fixtures.h"

namespace {

namespace fs = std::filesystem;

// Every result code, found by its text: a number is a code when
// ResultMessage knows it (every code has a text of its own, which the
// results test holds).
std::vector<rc> EveryCode() {
    std::vector<rc> codes;
    // Walks 4098 numbers, from -1 to 4096, and keeps those ResultMessage has words for. A code
    // numbered outside this range would go unchecked by the table test, so the bounds must stay
    // wider than the enumeration.
    for (int n = -1; n <= 4096; ++n) {
        const rc code = ResultFromStatus(n);
        // The phrase is the fallback text for a number without a message of its own. If that
        // wording changes in ResultMessage, no number is filtered out here and the row check then
        // fails on numbers that are not codes.
        if (ResultMessage(code).find("failed with result code") == std::string::npos) codes.push_back(code);
    }
    return codes;
}

// Scans the table itself, so that a code left out is found whatever ExitStatusOf returns for a
// code without a row.
bool HasRow(rc code) {
    for (const TExitRow& row : ExitTable())
        if (row.code == code) return true;
    return false;
}

TEST(ExitTable, EveryCodeHasARowWithAStatusAShellDoesNotReadAsASignal) {
    const std::vector<rc> codes = EveryCode();
    // Without this guard an empty walk would pass, since the loop below would have nothing to
    // check.
    ASSERT_GT(codes.size(), 50u) << "the walk found too few codes to be the enumeration";
    for (const rc code : codes) {
        EXPECT_TRUE(HasRow(code)) << "no exit status for " << ExitStatus(code) << " (" << ResultMessage(code) << ")";
        const int status = ExitStatusOf(code);
        EXPECT_GE(status, 0) << ResultMessage(code);
        // Shells use 126 and 127 for a command that cannot be run or found, and 128 plus n for
        // death by signal n, so 125 is the highest status left for a program's own use.
        EXPECT_LE(status, 125) << ResultMessage(code);
    }
}

TEST(ExitTable, NoTwoCausesShareAStatus) {
    std::map<int, rc> seen;
    for (const TExitRow& row : ExitTable()) {
        // emplace leaves an existing entry alone: on a repeated status, fresh is false and at
        // points to the earlier row, which lets the message name both codes.
        const auto [at, fresh] = seen.emplace(row.status, row.code);
        EXPECT_TRUE(fresh) << "status " << row.status << " is both '" << ResultMessage(at->second) << "' and '"
                           << ResultMessage(row.code) << "'";
        // Each row is a code, and the reverse of the table gives it back.
        EXPECT_EQ(ResultMessage(row.code).find("failed with result code"), std::string::npos) << row.status;
        // The way back can only work while statuses are unique: of two rows with one status, the
        // reverse lookup could return just one code.
        EXPECT_EQ(ResultOfExitStatus(row.status), row.code) << row.status;
    }
}

TEST(ExitTable, SuccessDifferenceAndUsageKeepTheirStatuses) {
    // These numbers are written out rather than taken from the table, because scripts depend on
    // them: a renumbered table must fail here.
    EXPECT_EQ(ExitStatusOf(rc::kOk), 0);
    EXPECT_EQ(ExitStatusOf(rc::kDiffers), 1);
    EXPECT_EQ(ExitStatusOf(rc::kUsage), 64);
    EXPECT_NE(ExitStatusOf(rc::kNoItem), 1) << "1 is diff's 'the two sides differ' alone";
}

// The text that --help, the manual page and the README give: one line a row.
TEST(ExitTable, TheTextHasALineForEachRow) {
    // The added newline lets the first row match the same pattern as the others, which begins with
    // a line break.
    const std::string text = "\n" + ExitTableText();
    for (const TExitRow& row : ExitTable()) {
        std::string number = std::to_string(row.status);
        // Right-aligns the status in three columns: 0 becomes two spaces and 0, 64 becomes one
        // space and 64. A status of four digits would make the unsigned subtraction wrap round, so
        // three digits is the limit.
        number.insert(0, 3 - number.size(), ' ');
        // With a line break at both ends the whole line has to match, so extra words after the
        // message fail, and so does a last row without its newline.
        EXPECT_NE(text.find("\n  " + number + "  " + ResultMessage(row.code) + "\n"), std::string::npos) << row.status;
    }
}

struct PlatformCase {
    const char* name;
    // Holds exceptions of unrelated types in one field and keeps the real type of each, which the
    // cause is told by.
    std::exception_ptr error;
    rc code;
    const char* says;  // in the detail
};

// GoogleTest prints a parameter through this operator; without it a failing case would be shown as
// raw bytes.
std::ostream& operator<<(std::ostream& os, const PlatformCase& c) { return os << c.name; }

// A template, so that make_exception_ptr copies the exception as its own type. A parameter of type
// std::exception would slice it and lose the type and the system's error number.
template <typename E>
std::exception_ptr Raised(const E& e) {
    return std::make_exception_ptr(e);
}

// Where a row names no access, the error counts as one of writing. That matters only for errors
// without a code of their own: EIO gives kCannotWrite or, with kRead, kCannotReadInput, while
// EACCES and ENOENT give the same code both ways. The std::bad_alloc row expects the same words as
// EOutOfResources.
const PlatformCase kPlatformCases[] = {
    {"DiskFull", Raised(EFileError("Cannot write file a.bmp", ENOSPC)), rc::kDiskFull,
     "Cannot write file a.bmp: No space left on device"},
    {"QuotaFull", Raised(EFileError("Cannot write file a.bmp", EDQUOT)), rc::kDiskFull, "a.bmp: Disk quota exceeded"},
    {"NoPermissionToWrite", Raised(EFileError("Cannot create file a.bmp", EACCES)), rc::kPermissionDenied,
     "Cannot create file a.bmp: Permission denied"},
    {"NoPermissionToRead", Raised(EFileError("Cannot open file a.png", EACCES, EFileError::TAccess::kRead)),
     rc::kPermissionDenied, "a.png: Permission denied"},
    {"ReadOnlyFileSystem", Raised(EFileError("Cannot create file a.bmp", EROFS)), rc::kPermissionDenied,
     "a.bmp: Read-only file system"},
    {"AFolder", Raised(EFileError("Cannot create file d", EISDIR)), rc::kNotPlainFile, "d: Is a directory"},
    {"MissingFile", Raised(EFileError("Cannot open file a.png", ENOENT, EFileError::TAccess::kRead)), rc::kFileNotFound,
     "a.png: No such file or directory"},
    {"MissingFolder", Raised(EFileError("Cannot create file no/a.bmp", ENOENT)), rc::kFileNotFound,
     "no/a.bmp: No such file or directory"},
    {"OtherWriteError", Raised(EFileError("Cannot write file a.bmp", EIO)), rc::kCannotWrite,
     "a.bmp: Input/output error"},
    {"OtherReadError", Raised(EFileError("Cannot read file a.png", EIO, EFileError::TAccess::kRead)),
     rc::kCannotReadInput, "a.png: Input/output error"},
    {"NoSystemError", Raised(EFileError("Cannot create file a.bmp")), rc::kCannotWrite, "Cannot create file a.bmp"},
    {"Busy", Raised(EFileBusy("a.sti is being edited by another program")), rc::kFileBusy, "a.sti is being edited"},
    {"OutOfMemory", Raised(EOutOfResources()), rc::kOutOfMemory, "Out of system resources"},
    {"AllocationRefused", Raised(std::bad_alloc()), rc::kOutOfMemory, "Out of system resources"},
    {"NotAPicture", Raised(EInvalidImage("Bitmap image is not valid: a.bmp")), rc::kInvalidPicture,
     "Bitmap image is not valid: a.bmp"},
    {"DamagedPcx", Raised(EPcxError(TPcxFault::kDamaged, "Cannot read PCX file a.pcx: cut short")), rc::kBadPcx,
     "a.pcx: cut short"},
    {"NoPcx", Raised(EPcxError(TPcxFault::kNotPcx, "Cannot read PCX file a.pcx: no header")), rc::kNotPcx, "no header"},
    {"PcxDepth", Raised(EPcxError(TPcxFault::kUnsupported, "Cannot read PCX file a.pcx: 2 bits")), rc::kPcxDepth,
     "2 bits"},
};

class PlatformCause : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(PlatformCause, GivesTheCodeOfItsCauseAndTheSystemsWords) {
    const PlatformCase& c = GetParam();
    try {
        // Rethrowing is how the exception inside the pointer is reached. It is caught as
        // std::exception, so ResultOfPlatformError has to find the real type by itself; for
        // DiskFull it must turn ENOSPC into kDiskFull and keep the file's name in the detail.
        std::rethrow_exception(c.error);
    } catch (const std::exception& e) {
        const TResult r = ResultOfPlatformError(e);
        EXPECT_EQ(r.code, c.code) << r.detail;
        EXPECT_NE(r.detail.find(c.says), std::string::npos) << r.detail;
    }
}

// The case's name becomes the last part of the test's name, so it must be unique in the table and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PlatformCause, ::testing::ValuesIn(kPlatformCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the commands -------------------------------------------------------------

// A scene for every cause: an image and a picture to read, a folder, a FIFO,
// a file no other user may read, a folder no other user may write in.
class CauseScene : public ::testing::Test {
protected:
    void SetUp() override {
        fx::Sti sti;
        sti.pages = {fx::SolidPage(4, 4, 3), fx::SolidPage(2, 3, 5)};
        fx::WriteFile(dir / "a.sti", sti.Build());
        // This image has a single page because extract then names the picture after the image
        // alone, one.png, which is the path picture is set to below.
        fx::WriteFile(dir / "one.sti", [] {
            fx::Sti one;
            one.pages = {fx::SolidPage(3, 2, 4)};
            return one.Build();
        }());
        // A fatal failure in SetUp keeps the test body from running, so no case is judged against
        // a half-built scene.
        ASSERT_EQ(fx::RunCli({"extract", dir / "one.sti", "--png", "-C", dir / "png"}).status, 0);
        picture = dir / "png/one.png";
        ASSERT_TRUE(fs::exists(picture));
        fs::create_directories(fs::path(dir / "folder.sti"));
        fs::create_directories(fs::path(dir / "folder.png"));
        // Nothing opens the other end, so a command that simply opened the FIFO for reading would
        // hang instead of failing. The cases need it recognised first.
        ASSERT_EQ(::mkfifo((dir / "fifo.sti").c_str(), 0600), 0);
        // Copied while the source can be read, and only then stripped of every permission.
        fs::copy_file(dir / "a.sti", dir / "secret.sti");
        ::chmod((dir / "secret.sti").c_str(), 0);
        // The folder can be entered and listed but not written in. The scene's own folder is then
        // opened to 0755, since another user has to pass through it to reach this one and
        // secret.sti.
        fs::create_directories(fs::path(dir / "closed"));
        ::chmod((dir / "closed").c_str(), 0555);
        ::chmod(dir.path().c_str(), 0755);
        // Packs the folder that extract filled above, so it has to come after that step.
        ASSERT_EQ(fx::RunCli({"pack", dir / "lib.slf", dir / "png"}).status, 0);
    }

    // The words with $DIR for the scene's folder.
    std::vector<std::string> Words(const std::vector<std::string>& args) const {
        // The case tables are built before any scene exists, so their paths hold placeholders that
        // are filled in here for each test.
        std::vector<std::string> out;
        for (std::string a : args) {
            // Replaces the first $DIR in a word, four characters long: $DIR/none.sti becomes the
            // scene's path followed by /none.sti. A second one in the same word would stay.
            if (const std::size_t at = a.find("$DIR"); at != std::string::npos) a.replace(at, 4, dir.path());
            // Matched as a whole word only, so $PICTURE cannot be part of a longer path.
            if (a == "$PICTURE") a = picture;
            out.push_back(a);
        }
        return out;
    }

    fx::TempDir dir;
    std::string picture;
};

struct CommandCase {
    const char* name;
    // The subcommand comes first, and at least one more word must follow, because the test reads
    // args[1].
    std::vector<std::string> args;
    rc code;
    const char* says;        // the system's words in the message
    // Needed where file modes cause the failure, because the superuser is not held back by them.
    // The other rows leave it out.
    bool otherUser = false;  // run as a user without the superuser's rights
};

std::ostream& operator<<(std::ostream& os, const CommandCase& c) { return os << c.name; }

const CommandCase kCommandCases[] = {
    // A missing file to read.
    {"ListMissing", {"list", "$DIR/none.sti"}, rc::kFileNotFound, "No such file or directory"},
    {"InfoMissing", {"info", "$DIR/none.sti"}, rc::kFileNotFound, "No such file or directory"},
    {"ExtractMissing", {"extract", "$DIR/none.sti", "-C", "$DIR/out"}, rc::kFileNotFound, "No such file"},
    {"SheetMissing", {"sheet", "$DIR/none.sti", "$DIR/s.bmp"}, rc::kFileNotFound, "No such file or directory"},
    {"PaletteMissing", {"palette", "$DIR/none.sti"}, rc::kFileNotFound, "No such file or directory"},
    {"AddToMissing", {"add", "$DIR/none.sti", "$PICTURE"}, rc::kFileNotFound, "No such file or directory"},
    {"AddMissingPicture", {"add", "$DIR/a.sti", "$DIR/none.png"}, rc::kFileNotFound, "No such file or directory"},
    {"CreateOfMissingPicture", {"create", "$DIR/c.sti", "$DIR/none.png"}, rc::kFileNotFound, "No such file"},
    {"DeleteFromMissing", {"delete", "$DIR/none.sti", "x.bmp"}, rc::kFileNotFound, "No such file or directory"},
    {"ConvertMissing", {"convert", "$DIR/none.sti", "$DIR/c.png"}, rc::kFileNotFound, "No such file or directory"},
    {"ExportMissing", {"export", "-C", "$DIR/out", "$DIR/none.sti"}, rc::kFileNotFound, "No such file"},
    {"ListMissingLibrary", {"list", "$DIR/none.slf"}, rc::kFileNotFound, "No such file or directory"},
    {"AddMissingToLibrary", {"add", "$DIR/lib.slf", "$DIR/none.txt"}, rc::kFileNotFound, "No such file"},
    // A folder or a FIFO where a file is read.
    {"ListFolder", {"list", "$DIR/folder.sti"}, rc::kNotPlainFile, "Is a directory"},
    {"ListFifo", {"list", "$DIR/fifo.sti"}, rc::kNotPlainFile, "FIFO"},
    {"InfoFifo", {"info", "$DIR/fifo.sti"}, rc::kNotPlainFile, "FIFO"},
    {"AddFolderPicture", {"add", "$DIR/a.sti", "$DIR/folder.png"}, rc::kNotPlainFile, "Is a directory"},
    // A folder where a file is written.
    {"SheetOntoFolder", {"sheet", "$DIR/a.sti", "$DIR/folder.png"}, rc::kNotPlainFile, "Is a directory"},
    {"CreateOntoFolder", {"create", "$DIR/folder.sti", "--force", "$PICTURE"}, rc::kNotPlainFile, "Is a directory"},
    // A missing folder where a file is written.
    {"SheetIntoMissingFolder", {"sheet", "$DIR/a.sti", "$DIR/no/s.bmp"}, rc::kFileNotFound, "No such file"},
    {"SheetPngIntoMissingFolder", {"sheet", "$DIR/a.sti", "--png", "$DIR/no/s.png"}, rc::kFileNotFound, "No such"},
    {"CreateInMissingFolder", {"create", "$DIR/no/c.sti", "$PICTURE"}, rc::kFileNotFound, "No such file"},
    {"ConvertIntoMissingFolder", {"convert", "$PICTURE", "$DIR/no/c.bmp"}, rc::kFileNotFound, "No such file"},
    {"PaletteIntoMissingFolder", {"palette", "$DIR/a.sti", "-o", "$DIR/no/p.act"}, rc::kFileNotFound, "No such"},
    {"PackIntoMissingFolder", {"pack", "$DIR/no/l.slf", "$DIR/png"}, rc::kFileNotFound, "No such file"},
    // A full disk.
    {"SheetOntoFullDisk", {"sheet", "$DIR/a.sti", "/dev/full"}, rc::kDiskFull, "No space left on device"},
    {"SheetPngOntoFullDisk", {"sheet", "$DIR/a.sti", "--png", "/dev/full"}, rc::kDiskFull, "No space left"},
    {"CreateOntoFullDisk", {"create", "/dev/full", "--force", "$PICTURE"}, rc::kDiskFull, "No space left"},
    // No permission.
    {"ListUnreadable", {"list", "$DIR/secret.sti"}, rc::kPermissionDenied, "Permission denied", true},
    {"SheetIntoClosedFolder",
     {"sheet", "$DIR/a.sti", "$DIR/closed/s.bmp"},
     rc::kPermissionDenied,
     "Permission denied",
     true},
    {"CreateInClosedFolder",
     {"create", "$DIR/closed/c.sti", "$PICTURE"},
     rc::kPermissionDenied,
     "Permission denied",
     true},
    {"ExtractIntoClosedFolder",
     {"extract", "$DIR/a.sti", "-C", "$DIR/closed"},
     rc::kPermissionDenied,
     "Permission denied",
     true},
    {"PackIntoClosedFolder",
     {"pack", "$DIR/closed/l.slf", "$DIR/png"},
     rc::kPermissionDenied,
     "Permission denied",
     true},
};

// CauseScene is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class CommandCause : public CauseScene, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(CommandCause, ExitsWithTheStatusOfItsCauseAndSaysIt) {
    const CommandCase& c = GetParam();
    // The device is the last word for sheet but the second for create, where --force and the
    // picture follow it.
    if ((c.args.back() == "/dev/full" || c.args[1] == "/dev/full") && ::access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full here";
    std::vector<std::string> words = Words(c.args);
    fx::CliOutcome o;
    // An ordinary user is already bound by the modes, so those runs take the plain path below.
    if (c.otherUser && ::geteuid() == 0) {
        // The superuser reads and writes past every mode: the command runs
        // as a user without that right.
        if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to drop the superuser's rights";
        // The groups are cleared as well, so that none of the superuser's groups grants access.
        // Every word is quoted because the line goes through a shell.
        std::string line = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups " + fx::ShellQuote(VELMORA_CLI);
        for (const std::string& w : words) line += " " + fx::ShellQuote(w);
        // The shell opens err.txt before setpriv drops the rights, so the other user needs no
        // right to write in the scene's folder.
        line += " 2>" + fx::ShellQuote(dir / "err.txt") + " >/dev/null";
        const int st = std::system(line.c_str());
        // system returns a wait status, not an exit status. A run that did not exit normally
        // becomes -1, which matches no row's status.
        o.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        o.err = fx::ReadText(dir / "err.txt");
    } else {
        o = fx::RunCli(words);
    }
    EXPECT_EQ(o.Result(), c.code) << o.err;
    EXPECT_EQ(o.status, ExitStatusOf(c.code));
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    // Searching backwards from position 0 can match only at the very start, so the message must
    // begin with the program's name; an error from the shell or setpriv ahead of it fails here.
    EXPECT_EQ(o.err.rfind("velmora-cli: ", 0), 0u) << o.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandCause, ::testing::ValuesIn(kCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
