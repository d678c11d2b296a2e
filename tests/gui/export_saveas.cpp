// Save as: the BMP file, the disp file beside it, the current folder, and
// targets that cannot be written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/Paths.h"
#include "tests/gui/dialogs_main_window.h"

namespace {

class ExportTest : public dlg::WindowFixture {};
namespace fs = std::filesystem;

// Four pages whose offsets cover the signed 16-bit range, and a header
// number of 2^31 and above, which is written negative.
fx::Sti OffsetSti() {
    fx::Sti sti;
    sti.pages = {fx::SolidPage(3, 2, 1, 0, 0), fx::SolidPage(3, 2, 2, -12, 5), fx::SolidPage(3, 2, 3, 3, -40),
                 fx::SolidPage(3, 2, 4, -32768, 32767)};
    sti.dataSizeMirror = 0x80000001u;
    return sti;
}
const char kOffsetDisp[] = "-2147483647\r\n0 0\r\n-12 5\r\n3 -40\r\n-32768 32767\r\n";

std::vector<std::string> TextFilesUnder(const std::string& root) {
    std::vector<std::string> found;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.path().extension() == ".txt") found.push_back(fs::relative(e.path(), root).string());
    return found;
}

struct DispCase {
    const char* name;
    bool allPages;
    bool writeDisp;
    const char* chosen;  // relative to the save folder
    const char* disp;    // the disp file expected there, "" for none
};
void PrintTo(const DispCase& c, std::ostream* os) { *os << c.name; }

class DispFileTest : public dlg::WindowFixture, public ::testing::WithParamInterface<DispCase> {};

TEST_P(DispFileTest, WrittenBesideTheBmpWhenBothSwitchesAreOn) {
    const DispCase& c = GetParam();
    Open(WriteSti("tiles.sti", OffsetSti()));
    const std::string out = dir / "out";
    fs::create_directories(out + "/v1.2");
    ui.saveChoice = QString::fromStdString(out + "/" + c.chosen);
    Settings().AllPagesinOne = c.allPages;
    Settings().WriteDisp = c.writeDisp;

    main->SaveAsBtnClick(main->SaveAsBtn);

    EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text.toStdString();
    const fx::Bytes bmp = fx::ReadFile(out + "/" + c.chosen);
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    if (*c.disp) {
        EXPECT_EQ(TextFilesUnder(out), std::vector<std::string>{c.disp});
        EXPECT_EQ(fx::ReadText(out + "/" + c.disp), kOffsetDisp);
    } else {
        EXPECT_TRUE(TextFilesUnder(out).empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Disp, DispFileTest,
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
    main->SaveAsBtnClick(main->SaveAs);

    EXPECT_EQ(ui.proposedName, QStringLiteral("tiles"));
    EXPECT_EQ(ui.saveFilter, QStringLiteral("*.bmp|*.bmp"));
    EXPECT_EQ(ui.saveDefaultExt, QStringLiteral("bmp"));
    TBitmap written;
    LoadBmpFile(dir / "copy.bmp", written);
    EXPECT_TRUE(dlg::SamePixels(written, main->Image->Bitmap()));
    EXPECT_EQ(written.Width(), 4);
    EXPECT_EQ(written.Height(), 3);

    main->SaveAsBtnClick(main->SaveAs);
    EXPECT_EQ(ui.proposedName, QString::fromStdString(dir / "copy.bmp")) << "the last save's choice is offered";
}

TEST_F(ExportTest, NothingOnScreenWritesNoFile) {
    Settings().AllPagesinOne = Settings().WriteDisp = true;
    ui.saveChoice = QString::fromStdString(dir / "empty.bmp");
    main->SaveAsBtnClick(main->SaveAsBtn);
    EXPECT_FALSE(fs::exists(dir / "empty.bmp"));
    EXPECT_FALSE(fs::exists(dir / "empty.txt"));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(ExportTest, BmpPictureWithoutAnyStiGivesNoDispFile) {
    Open(WriteBmp("pic.bmp", 5, 4));
    Settings().AllPagesinOne = Settings().WriteDisp = true;
    ui.saveChoice = QString::fromStdString(dir / "saved.bmp");
    main->SaveAsBtnClick(main->SaveAsBtn);
    TBitmap written;
    LoadBmpFile(dir / "saved.bmp", written);
    EXPECT_EQ(written.Width(), 5);
    EXPECT_EQ(written.Height(), 4);
    EXPECT_FALSE(fs::exists(dir / "saved.txt"));
}

TEST_F(ExportTest, BmpPictureAfterAnStiListsThatStisPages) {
    Open(WriteSti("tiles.sti", OffsetSti()));
    Open(WriteBmp("pic.bmp", 5, 4));
    Settings().AllPagesinOne = Settings().WriteDisp = true;
    ui.saveChoice = QString::fromStdString(dir / "saved.bmp");
    main->SaveAsBtnClick(main->SaveAsBtn);
    EXPECT_EQ(fx::ReadText(dir / "saved.txt"), kOffsetDisp);
}

TEST_F(ExportTest, SavingOverAnExistingDispFileReplacesIt) {
    Open(WriteSti("tiles.sti", OffsetSti()));
    Settings().AllPagesinOne = Settings().WriteDisp = true;
    fx::WriteText(dir / "old.txt", std::string(4000, 'x'));
    ui.saveChoice = QString::fromStdString(dir / "old.bmp");
    main->SaveAsBtnClick(main->SaveAsBtn);
    EXPECT_EQ(fx::ReadText(dir / "old.txt"), kOffsetDisp);
}

TEST_F(ExportTest, CurrentFolderComesBackAfterSavingElsewhere) {
    fs::create_directory(dir / "browse");
    fs::create_directory(dir / "elsewhere");
    Open(WriteSti("browse/tiles.sti", dlg::ThreePages()));
    const std::string browsed = GetCurrentDir();
    ASSERT_EQ(browsed, dir / "browse");
    // The desktop's save dialog moves the current folder to where the user went.
    ui.whileSaveDialogOpen = [&] { SetCurrentDir(dir / "elsewhere"); };
    ui.saveChoice = QString::fromStdString(dir / "elsewhere/out.bmp");

    main->SaveAsBtnClick(main->SaveAsBtn);
    EXPECT_TRUE(fs::exists(dir / "elsewhere/out.bmp"));
    EXPECT_EQ(GetCurrentDir(), browsed);

    ui.saveAccepts = false;  // and after a cancel
    main->SaveAsBtnClick(main->SaveAsBtn);
    EXPECT_EQ(GetCurrentDir(), browsed);
    EXPECT_TRUE(ui.messages.empty());

    // The remembered folder written at exit is the browsed one.
    { TPropertiesForm settingsDialog; }
    EXPECT_EQ(dlg::ValueOf(fx::ReadText(dir / "velmora.ini"), "Path"), browsed);
}

struct FailureCase {
    const char* name;
    const char* chosen;   // relative to the save folder
    const char* prepare;  // "dir:<p>" makes a folder, "full:<p>" a link to /dev/full, "" nothing
    const char* message;  // the expected error, with the failing path relative to the save folder
    const char* failing;
    bool bmpWritten;
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class SaveFailureTest : public dlg::WindowFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(SaveFailureTest, IsReportedAndTheFolderRestored) {
    const FailureCase& c = GetParam();
    const std::string prep = c.prepare;
    if (prep.rfind("full:", 0) == 0 && !fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fs::create_directory(dir / "browse");
    Open(WriteSti("browse/tiles.sti", OffsetSti()));
    const std::string browsed = GetCurrentDir();
    const std::string out = dir / "out";
    fs::create_directory(out);
    if (prep.rfind("dir:", 0) == 0) fs::create_directory(out + "/" + prep.substr(4));
    if (prep.rfind("full:", 0) == 0) fs::create_symlink("/dev/full", out + "/" + prep.substr(5));
    Settings().AllPagesinOne = Settings().WriteDisp = true;
    ui.whileSaveDialogOpen = [&] { SetCurrentDir(out); };
    ui.saveChoice = QString::fromStdString(out + "/" + c.chosen);

    main->SaveAsBtnClick(main->SaveAsBtn);

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::Error);
    EXPECT_EQ(ui.messages[0].title, ApplicationTitle());
    EXPECT_EQ(ui.messages[0].text, QString::fromStdString(std::string(c.message) + " " + out + "/" + c.failing));
    EXPECT_EQ(GetCurrentDir(), browsed);
    if (c.bmpWritten) {
        TBitmap written;
        LoadBmpFile(out + "/" + c.chosen, written);
        EXPECT_TRUE(dlg::SamePixels(written, main->Image->Bitmap()));
    } else {
        // The disp file is not written after a failed BMP.
        const std::string disp = ChangeFileExt(out + "/" + c.chosen, ".txt");
        EXPECT_FALSE(fs::exists(disp));
    }
}

INSTANTIATE_TEST_SUITE_P(
    SaveFailures, SaveFailureTest,
    ::testing::Values(
        FailureCase{"BmpInMissingFolder", "missing/x.bmp", "", "Cannot create file", "missing/x.bmp", false},
        FailureCase{"BmpPathIsAFolder", "x.bmp", "dir:x.bmp", "Cannot create file", "x.bmp", false},
        FailureCase{"BmpOnFullDevice", "x.bmp", "full:x.bmp", "Cannot write file", "x.bmp", false},
        FailureCase{"DispPathIsAFolder", "x.bmp", "dir:x.txt", "Cannot create file", "x.txt", true},
        FailureCase{"DispOnFullDevice", "x.bmp", "full:x.txt", "Cannot write file", "x.txt", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
