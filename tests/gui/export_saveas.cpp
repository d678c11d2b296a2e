// Save as: the BMP file, the disp file beside it, the current folder, and
// targets that cannot be written.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "platform/Paths.h"
#include "support/Child.h"
#include "tests/gui/dialogs_main_window.h"

namespace {

// Runs Save as from the main window against a temporary folder and inspects what lands on disk:
// the BMP, the disp text file beside it, and nothing else. The fake desktop supplies the chosen
// path, can move the current folder while the save dialog is open, and records error boxes. The
// disp file is expected only when Settings() has both AllPagesinOne and WriteDisp on and an STI
// has been opened. Failure tests provoke errors with folders, a full device, a file size limit and
// a read-only file, then check the message, the restored folder and the surviving files.
class ExportTest : public dlg::WindowFixture {};
namespace fs = std::filesystem;

// Four pages whose offsets cover the signed 16-bit range, and a header
// number of 2^31 and above, which is written negative.
fx::Sti OffsetSti() {
    fx::Sti sti;
    // The last two arguments of each page are its x and y offsets, which reappear in kOffsetDisp
    // in page order.
    sti.pages = {fx::SolidPage(3, 2, 1, 0, 0), fx::SolidPage(3, 2, 2, -12, 5), fx::SolidPage(3, 2, 3, 3, -40),
                 fx::SolidPage(3, 2, 4, -32768, 32767)};
    // Read as a signed 32-bit number this is 2147483649 - 4294967296 = -2147483647, the first line
    // of kOffsetDisp.
    sti.dataSizeMirror = 0x80000001u;
    return sti;
}
// The header number comes first, then one "x y" line per page; each line, the last included, ends
// in CR LF.
const char kOffsetDisp[] = "-2147483647\r\n0 0\r\n-12 5\r\n3 -40\r\n-32768 32767\r\n";

// Names of the entries directly in a folder.
std::set<std::string> EntriesOf(const std::string& folder) {
    // Directory iteration has no fixed order; a set lets callers compare the contents regardless
    // of it.
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// Searches subfolders as well, so a disp file put in the wrong folder is found too. The extension
// match is case-sensitive, and paths are returned relative to root.
std::vector<std::string> TextFilesUnder(const std::string& root) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().extension() == ".txt") found.push_back(fs::relative(e.path(), root).string());
    return found;
}

struct DispCase {
    // Used as the test's name suffix, so letters, digits and underscores only.
    const char* name;
    bool allPages;
    bool writeDisp;
    const char* chosen;  // relative to the save folder
    const char* disp;    // the disp file expected there, "" for none
};
// Makes GoogleTest describe a case by its name instead of dumping the struct's bytes.
void PrintTo(const DispCase& c, std::ostream* os) { *os << c.name; }

class DispFileTest : public dlg::WindowFixture, public ::testing::WithParamInterface<DispCase> {};

TEST_P(DispFileTest, WrittenBesideTheBmpWhenBothSwitchesAreOn) {
    const DispCase& c = GetParam();
    Open(WriteSti("tiles.sti", OffsetSti()));
    const std::string out = dir / "out";
    // Creates both out and the dotted subfolder that the DotInFolderOnly case saves into.
    fs::create_directories(out + "/v1.2");
    ui.saveChoice = QString::fromStdString(out + "/" + c.chosen);
    // These are process-wide settings; the fixture's TSettingsScope puts the defaults back after
    // the test.
    Settings().AllPagesinOne = c.allPages;
    Settings().WriteDisp = c.writeDisp;

    main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));

    // The streamed text is evaluated only when the check fails, so messages[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text.toStdString();
    const fx::Bytes bmp = fx::ReadFile(out + "/" + c.chosen);
    // 54 bytes are the 14-byte file header plus the 40-byte info header of a BMP. Being an ASSERT,
    // it also protects the two index reads that follow.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    if (*c.disp) {
        // Comparing the whole list proves both that the file has the right name and that no other
        // text file was written.
        EXPECT_EQ(TextFilesUnder(out), std::vector<std::string>{c.disp});
        EXPECT_EQ(fx::ReadText(out + "/" + c.disp), kOffsetDisp);
    } else {
        EXPECT_TRUE(TextFilesUnder(out).empty());
    }
}

// The extension starts at the last dot of the file name itself: "a.b.bmp" gives "a.b.txt", while
// the dot in "v1.2/shot" belongs to the folder and leads to "v1.2/shot.txt".
INSTANTIATE_TEST_SUITE_P(Disp, DispFileTest,
                         ::testing::Values(DispCase{"BothOn", true, true, "tiles.bmp", "tiles.txt"},
                                           DispCase{"WriteDispOnly", false, true, "tiles.bmp", ""},
                                           DispCase{"AllPagesOnly", true, false, "tiles.bmp", ""},
                                           DispCase{"BothOff", false, false, "tiles.bmp", ""},
                                           DispCase{"NameWithoutExtension", true, true, "name", "name.txt"},
                                           DispCase{"OtherExtension", true, true, "picture.dat", "picture.txt"},
                                           DispCase{"TwoDots", true, true, "a.b.bmp", "a.b.txt"},
                                           DispCase{"DotInFolderOnly", true, true, "v1.2/shot", "v1.2/shot.txt"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportTest, SaveAsWritesThePictureOnScreen) {
    Open(WriteSti("tiles.sti", dlg::ThreePages()));
    ui.saveChoice = QString::fromStdString(dir / "copy.bmp");
    // Passes the menu action where other tests pass the tool button; the handler takes either as
    // its sender.
    main->SaveAsBtnClick(main->Actions().Action(QStringLiteral("SaveAs")));

    // The first proposal is the opened file's name without folder or extension.
    EXPECT_EQ(ui.proposedName, QStringLiteral("tiles"));
    EXPECT_EQ(ui.saveFilter, QStringLiteral("*.bmp|*.bmp|*.png|*.png"));
    EXPECT_EQ(ui.saveDefaultExt, QStringLiteral("bmp"));
    TBitmap written;
    LoadBmpFile(dir / "copy.bmp", written);
    EXPECT_TRUE(dlg::SamePixels(written, main->Picture().Bitmap()));
    EXPECT_EQ(written.Width(), 4);
    EXPECT_EQ(written.Height(), 3);

    main->SaveAsBtnClick(main->Actions().Action(QStringLiteral("SaveAs")));
    EXPECT_EQ(ui.proposedName, QString::fromStdString(dir / "copy.bmp")) << "the last save's choice is offered";
}

TEST_F(ExportTest, NothingOnScreenWritesNoFile) {
    // Both switches are on, so a missing text file is due to the lack of a picture and not to the
    // settings.
    Settings().AllPagesinOne = Settings().WriteDisp = true;
    ui.saveChoice = QString::fromStdString(dir / "empty.bmp");
    main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));
    EXPECT_FALSE(fs::exists(dir / "empty.bmp"));
    EXPECT_FALSE(fs::exists(dir / "empty.txt"));
    EXPECT_TRUE(ui.messages.empty());
}

// With no STI ever opened there are no pages to list, so only the picture is saved even with both
// switches on.
TEST_F(ExportTest, BmpPictureWithoutAnyStiGivesNoDispFile) {
    Open(WriteBmp("pic.bmp", 5, 4));
    Settings().AllPagesinOne = Settings().WriteDisp = true;
    ui.saveChoice = QString::fromStdString(dir / "saved.bmp");
    main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));
    TBitmap written;
    LoadBmpFile(dir / "saved.bmp", written);
    EXPECT_EQ(written.Width(), 5);
    EXPECT_EQ(written.Height(), 4);
    EXPECT_FALSE(fs::exists(dir / "saved.txt"));
}

// The STI stays loaded behind the BMP, so the disp file lists its four pages although the picture
// saved is the 5 by 4 BMP.
TEST_F(ExportTest, BmpPictureAfterAnStiListsThatStisPages) {
    Open(WriteSti("tiles.sti", OffsetSti()));
    Open(WriteBmp("pic.bmp", 5, 4));
    Settings().AllPagesinOne = Settings().WriteDisp = true;
    ui.saveChoice = QString::fromStdString(dir / "saved.bmp");
    main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));
    EXPECT_EQ(fx::ReadText(dir / "saved.txt"), kOffsetDisp);
}

TEST_F(ExportTest, SavingOverAnExistingDispFileReplacesIt) {
    Open(WriteSti("tiles.sti", OffsetSti()));
    Settings().AllPagesinOne = Settings().WriteDisp = true;
    // The old content is far longer than the 46 bytes that replace it, so a file overwritten
    // without being shortened would show leftover x's.
    fx::WriteText(dir / "old.txt", std::string(4000, 'x'));
    ui.saveChoice = QString::fromStdString(dir / "old.bmp");
    main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));
    EXPECT_EQ(fx::ReadText(dir / "old.txt"), kOffsetDisp);
}

TEST_F(ExportTest, CurrentFolderComesBackAfterSavingElsewhere) {
    fs::create_directory(dir / "browse");
    fs::create_directory(dir / "elsewhere");
    Open(WriteSti("browse/tiles.sti", dlg::ThreePages()));
    // Opening a file makes its folder the current one; the next line pins that down, as the checks
    // below depend on it.
    const std::string browsed = GetCurrentDir();
    ASSERT_EQ(browsed, dir / "browse");
    // The desktop's save dialog moves the current folder to where the user went.
    ui.whileSaveDialogOpen = [&] { SetCurrentDir(dir / "elsewhere"); };
    ui.saveChoice = QString::fromStdString(dir / "elsewhere/out.bmp");

    main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));
    EXPECT_TRUE(fs::exists(dir / "elsewhere/out.bmp"));
    EXPECT_EQ(GetCurrentDir(), browsed);

    // The callback that moves the current folder is still installed and runs before the fake
    // dialog reports the cancel, so this path has something to undo as well.
    ui.saveAccepts = false;  // and after a cancel
    main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));
    EXPECT_EQ(GetCurrentDir(), browsed);
    EXPECT_TRUE(ui.messages.empty());

    // The remembered folder written at exit is the browsed one.
    WriteSettingsAtExit();
    EXPECT_EQ(dlg::ValueOf(fx::ReadText(dir / "velmora.ini"), "Path"), browsed);
}

struct FailureCase {
    const char* name;
    const char* chosen;   // relative to the save folder
    const char* prepare;  // "dir:<p>" makes a folder, "full:<p>" a link to /dev/full, "" nothing
    const char* message;  // the expected error, with the failing path relative to the save folder
    // The path named in the error; it differs from chosen when the disp file is what fails.
    const char* failing;
    // Whether the picture itself is expected on disk despite the error.
    bool bmpWritten;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SaveFailureTest : public dlg::WindowFixture, public ::testing::WithParamInterface<FailureCase> {};

// Sets up one obstacle in the save folder, saves with both switches on, and expects a single error
// box, the browsed folder restored and no stray files.
TEST_P(SaveFailureTest, IsReportedAndTheFolderRestored) {
    const FailureCase& c = GetParam();
    const std::string prep = c.prepare;
    // rfind with position 0 tests for a prefix. Only the case that needs /dev/full is skipped
    // where that device does not exist.
    if (prep.rfind("full:", 0) == 0 && !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_directory(dir / "browse");
    Open(WriteSti("browse/tiles.sti", OffsetSti()));
    const std::string browsed = GetCurrentDir();
    const std::string out = dir / "out";
    fs::create_directory(out);
    if (prep.rfind("dir:", 0) == 0) fs::create_directory(out + "/" + prep.substr(4));
    // The link can be opened, but writing to /dev/full reports a full disk, so this case fails at
    // the write and not at the creation. substr(5) drops "full:", just as substr(4) above drops
    // "dir:".
    if (prep.rfind("full:", 0) == 0) fs::create_symlink("/dev/full", out + "/" + prep.substr(5));
    Settings().AllPagesinOne = Settings().WriteDisp = true;
    ui.whileSaveDialogOpen = [&] { SetCurrentDir(out); };
    ui.saveChoice = QString::fromStdString(out + "/" + c.chosen);

    main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::Error);
    EXPECT_EQ(ui.messages[0].title, ApplicationTitle());
    // For BmpInMissingFolder this reads "Cannot create file", a space, and the full path ending in
    // out/missing/x.bmp.
    EXPECT_EQ(ui.messages[0].text, QString::fromStdString(std::string(c.message) + " " + out + "/" + c.failing));
    EXPECT_EQ(GetCurrentDir(), browsed);
    // A disp failure does not take back the picture: the BMP was written first and has to stay
    // complete.
    if (c.bmpWritten) {
        TBitmap written;
        LoadBmpFile(out + "/" + c.chosen, written);
        EXPECT_TRUE(dlg::SamePixels(written, main->Picture().Bitmap()));
    } else {
        // The disp file is not written after a failed BMP.
        const std::string disp = ChangeFileExt(out + "/" + c.chosen, ".txt");
        EXPECT_FALSE(fs::exists(disp));
    }
    // Nothing is left behind but what was there and the picture written.
    std::set<std::string> expected;
    // Takes the name after the colon, so "dir:x.txt" adds "x.txt". For BmpInMissingFolder the set
    // stays empty, which also shows that saving does not create the missing folder.
    if (!prep.empty()) expected.insert(prep.substr(prep.find(':') + 1));
    if (c.bmpWritten) expected.insert(c.chosen);
    EXPECT_EQ(EntriesOf(out), expected);
}

// The first three cases stop at the BMP, on creation or on writing; the last gets past it and
// fails on the disp file.
INSTANTIATE_TEST_SUITE_P(
    SaveFailures, SaveFailureTest,
    ::testing::Values(FailureCase{"BmpInMissingFolder", "missing/x.bmp", "", "Cannot create file", "missing/x.bmp",
                                  false},
                      FailureCase{"BmpPathIsAFolder", "x.bmp", "dir:x.bmp", "Cannot create file", "x.bmp", false},
                      FailureCase{"BmpOnFullDevice", "x.bmp", "full:x.bmp", "Cannot write file", "x.bmp", false},
                      FailureCase{"DispPathIsAFolder", "x.bmp", "dir:x.txt", "Cannot create file", "x.txt", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Limits the size of the files this process writes, for the scope; a write
// beyond the limit fails instead of raising SIGXFSZ.
class TFileSizeLimit {
public:
    // The signal is ignored before the limit is lowered, since the default action of SIGXFSZ ends
    // the process. The old limit and handler are kept for the destructor.
    explicit TFileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        handler_ = std::signal(SIGXFSZ, SIG_IGN);
        // Copying the old limits keeps the hard limit unchanged, so the soft limit can be raised
        // again without privileges.
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        // A request above the hard limit is not attempted and leaves the object inactive.
        active_ = bytes <= old_.rlim_max && setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    // Undoes the constructor in reverse: the limit is lifted while the signal is still ignored,
    // and only then does the old handler return.
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, handler_);
    }
    // Callers must check this before relying on write failures, because the constructor does not
    // report that the limit could not be set.
    bool Active() const { return active_; }
    // A copy would restore the limit and the handler a second time, possibly after they had been
    // changed again.
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*handler_)(int) = SIG_DFL;
    bool active_ = false;
};

TEST_F(ExportTest, DispFileThatFailsPartWayLeavesTheOldFileWhole) {
    // 300 pages make a disp file of some 4.5 KB; the picture of page 0 takes 78 bytes.
    fx::Sti sti;
    // Each page line "-32768 -32768" plus CR LF is 15 bytes, so 300 pages take 4500. The 3 by 2
    // picture takes 54 header bytes and two rows padded to 12 bytes, 78 in all.
    for (int i = 0; i < 300; ++i) sti.pages.push_back(fx::SolidPage(3, 2, 1, -32768, -32768));
    Open(WriteSti("many.sti", sti));
    Settings().AllPagesinOne = Settings().WriteDisp = true;
    const std::string out = dir / "out";
    fs::create_directory(out);
    const std::string old = "the disp file of an earlier save\r\n";
    fx::WriteText(out + "/x.txt", old);
    ui.saveChoice = QString::fromStdString(out + "/x.bmp");
    {
        // 1000 bytes lie between the two sizes, so the BMP fits and the disp file breaks off part
        // way. The enclosing block ends the limit before the results are examined.
        TFileSizeLimit limit(1000);
        if (!limit.Active()) GTEST_SKIP() << "cannot limit the file size";
        main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::Error);
    EXPECT_EQ(ui.messages[0].text, QString::fromStdString("Cannot write file " + out + "/x.txt"));
    EXPECT_EQ(fx::ReadText(out + "/x.txt"), old) << "the old disp file must stay whole";
    // The full listing would reveal a partly written file left under another name.
    EXPECT_EQ(EntriesOf(out), (std::set<std::string>{"x.bmp", "x.txt"})) << "no temporary file is left";
    TBitmap written;
    LoadBmpFile(out + "/x.bmp", written);
    EXPECT_TRUE(dlg::SamePixels(written, main->Picture().Bitmap()));

    // Without the limit the same save goes through.
    ui.messages.clear();
    main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));
    EXPECT_TRUE(ui.messages.empty());
    std::string pages;
    for (int i = 0; i < 300; ++i) pages += "-32768 -32768\r\n";
    const std::string disp = fx::ReadText(out + "/x.txt");
    // This STI does not set its header number, so the first line is only located and skipped; the
    // comparison covers the page lines after it.
    const std::size_t firstLineEnd = disp.find("\r\n");
    ASSERT_NE(firstLineEnd, std::string::npos);
    EXPECT_EQ(disp.substr(firstLineEnd + 2), pages);
}

TEST_F(ExportTest, PictureSavedUnderATxtNameIsNotOverwrittenByItsDispFile) {
    fs::create_directory(dir / "browse");
    Open(WriteSti("browse/tiles.sti", OffsetSti()));
    const std::string browsed = GetCurrentDir();
    Settings().AllPagesinOne = Settings().WriteDisp = true;
    // Swapping the extension for ".txt" gives this same path, so the disp file would land on the
    // picture just saved.
    const std::string chosen = dir / "shot.txt";
    ui.saveChoice = QString::fromStdString(chosen);

    main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));

    TBitmap written;
    LoadBmpFile(chosen, written);  // still the picture
    EXPECT_TRUE(dlg::SamePixels(written, main->Picture().Bitmap()));
    // The clash must be reported as an error naming the path, not silently dropped.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::Error);
    EXPECT_EQ(ui.messages[0].title, ApplicationTitle());
    EXPECT_TRUE(ui.messages[0].text.contains(QString::fromStdString(chosen))) << ui.messages[0].text.toStdString();
    EXPECT_EQ(GetCurrentDir(), browsed);
}

TEST_F(ExportTest, UpperCaseTxtNameIsAFileOfItsOwn) {
    Open(WriteSti("tiles.sti", OffsetSti()));
    // Finds out how the file system treats letter case: if "probe.txt" exists once "probe.TXT" is
    // written, the two names mean one file and the test makes no sense there.
    fx::WriteText(dir / "probe.TXT", "");
    if (fs::exists(dir / "probe.txt")) GTEST_SKIP() << "this file system ignores letter case";
    Settings().AllPagesinOne = Settings().WriteDisp = true;
    ui.saveChoice = QString::fromStdString(dir / "shot.TXT");
    main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));
    EXPECT_TRUE(ui.messages.empty());
    // The derived extension is lower case, so "shot.TXT" and "shot.txt" are two files and both
    // must be complete.
    EXPECT_EQ(fx::ReadText(dir / "shot.txt"), kOffsetDisp);
    TBitmap written;
    LoadBmpFile(dir / "shot.TXT", written);
    EXPECT_TRUE(dlg::SamePixels(written, main->Picture().Bitmap()));
}

TEST_F(ExportTest, LinkInTheDispFilesPlaceIsWrittenThrough) {
    // A save changes the file the name stands for: the link stays a link.
    Open(WriteSti("tiles.sti", OffsetSti()));
    Settings().AllPagesinOne = Settings().WriteDisp = true;
    fx::WriteText(dir / "elsewhere.txt", "to be replaced");
    // The first argument is the target and the second the link, so x.txt, the disp file's name,
    // leads to elsewhere.txt.
    fs::create_symlink(dir / "elsewhere.txt", dir / "x.txt");
    ui.saveChoice = QString::fromStdString(dir / "x.bmp");
    main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(fs::is_symlink(dir / "x.txt"));
    EXPECT_EQ(fx::ReadText(dir / "elsewhere.txt"), kOffsetDisp);
}

// File modes do not stop a privileged user such as root, so the save runs in an unprivileged
// child, and the test is skipped where there can be none.
TEST_F(ExportTest, ReadOnlyDispFileIsRefusedAsTheBmpIs) {
    const std::string why = fx::WhyNoUnprivilegedChild();
    if (!why.empty()) GTEST_SKIP() << why;
    Open(WriteSti("tiles.sti", OffsetSti()));
    Settings().AllPagesinOne = Settings().WriteDisp = true;
    const std::string disp = dir / "x.txt";
    fx::WriteText(disp, "read-only");
    // The folder is handed over along with the files, so the child can create x.bmp there and only
    // the 0444 mode set next stands in the way of the disp file.
    for (const std::string& p : {dir.path(), dir / "tiles.sti", disp}) fx::GiveToChild(p);
    ::chmod(disp.c_str(), 0444);
    ui.saveChoice = QString::fromStdString(dir / "x.bmp");
    // The message box is checked inside the callback, where the save runs; afterwards only the
    // files on disk are examined.
    fx::ExpectInUnprivilegedChild([&] {
        main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, QString::fromStdString("Cannot create file " + disp));
    });
    EXPECT_EQ(fx::ReadText(disp), "read-only");
    EXPECT_TRUE(fs::exists(dir / "x.bmp"));
}

TEST_F(ExportTest, DispFilePermissionsAreThoseOfANewFileOrTheOldOne) {
    Open(WriteSti("tiles.sti", OffsetSti()));
    Settings().AllPagesinOne = Settings().WriteDisp = true;
    // With this mask a new file asked for with mode 0666 gets 0644, whatever mask the tests were
    // started with. The previous mask is kept to be put back.
    const mode_t mask = umask(022);
    ui.saveChoice = QString::fromStdString(dir / "new.bmp");
    main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));
    fx::WriteText(dir / "old.txt", "old");
    // Mode 0640 differs from the 0644 of a new file, so the check below can tell kept permissions
    // from fresh ones.
    fs::permissions(dir / "old.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ui.saveChoice = QString::fromStdString(dir / "old.bmp");
    main->SaveAsBtnClick(main->Actions().Button(QStringLiteral("SaveAsBtn")));
    // Restored before the checks, because the mask belongs to the whole process and would affect
    // files made by later tests.
    umask(mask);

    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(fs::status(dir / "new.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(fs::status(dir / "old.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(fx::ReadText(dir / "old.txt"), kOffsetDisp);
}

}  // namespace
