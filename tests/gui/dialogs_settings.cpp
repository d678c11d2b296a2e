// The settings dialog and its file: reading, writing on OK and at exit,
// values the file may hold, and failures to write.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <memory>
#include <cstdlib>

#include "app/Application.h"
#include "platform/Paths.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"
#include "support/Fixtures.h"
#include "tests/gui/dialogs_fake_ui.h"

namespace {

// Replays runs of the program against a settings file in a temporary folder: LoadSettings fills
// the Settings() record, a properties form built after it shows those values, OK stores five keys
// and WriteSettingsAtExit stores the current folder. The order matters, because the form's
// controls start from what has been loaded. The fixture redirects the file and resets the shared
// record around each test, and ui collects the error boxes of failed writes. The path tests at the
// end work without the fixture and restore the override and environment themselves.
class SettingsFileTest : public ::testing::Test {
protected:
    // The order of these members matters: ini is built from dir, and scope from ini.
    fx::TempDir dir;
    std::string ini = dir / "velmora.ini";
    dlg::TSettingsScope scope{ini};
    dlg::TFakeUi ui;

    void SetUp() override { Forms() = TForms{}; }
    std::string IniText() const { return fx::ReadText(ini); }
};

TEST_F(SettingsFileTest, NoFileGivesTheDefaultsAndCreatesNothing) {
    // Values unlike the defaults, so that the checks below prove LoadSettings puts the defaults
    // back and does not merely leave the scope's clean record alone.
    Settings().Transparent = false;  // whatever the record held before
    Settings().WorkspaceColor = 3;
    LoadSettings();  // start of the program
    auto form = std::make_unique<TPropertiesForm>();

    EXPECT_TRUE(form->Transparent->isChecked());
    EXPECT_FALSE(form->AllPagesinOne->isChecked());
    EXPECT_FALSE(form->WriteDisp->isChecked());
    EXPECT_TRUE(form->JA2Path->text().isEmpty());
    EXPECT_EQ(form->WorkspaceColorIndex(), 0);
    EXPECT_TRUE(Settings().Transparent);
    EXPECT_FALSE(Settings().AllPagesinOne);
    EXPECT_FALSE(Settings().WriteDisp);
    EXPECT_EQ(Settings().JA2Path, "");
    EXPECT_EQ(Settings().WorkspaceColor, 0);
    // Must come before the exit call, which creates the file.
    EXPECT_FALSE(std::filesystem::exists(ini)) << "reading must not create the file";
    WriteSettingsAtExit();  // program exit
    form.reset();
    EXPECT_TRUE(ui.messages.empty());
}

// One file text and the values expected from it. The name also becomes part of the test's name, so
// it must be unique and hold only letters, digits or underscores.
struct ReadCase {
    const char* name;
    const char* file;
    bool transparent;
    bool allPages;
    bool writeDisp;
    int colour;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SettingsReadTest : public SettingsFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(SettingsReadTest, ValuesReadAsTheFileSays) {
    const ReadCase& c = GetParam();
    fx::WriteText(ini, c.file);
    LoadSettings();  // start of the program
    TPropertiesForm form;
    EXPECT_EQ(form.Transparent->isChecked(), c.transparent);
    EXPECT_EQ(form.AllPagesinOne->isChecked(), c.allPages);
    EXPECT_EQ(form.WriteDisp->isChecked(), c.writeDisp);
    EXPECT_EQ(form.WorkspaceColorIndex(), c.colour);
    // The same four values are checked in the record as in the controls, so that neither can be
    // right while the other is stale.
    EXPECT_EQ(Settings().Transparent, c.transparent);
    EXPECT_EQ(Settings().AllPagesinOne, c.allPages);
    EXPECT_EQ(Settings().WriteDisp, c.writeDisp);
    EXPECT_EQ(Settings().WorkspaceColor, c.colour);
}

// A missing key gives its default: transparency on, the other switches off, colour 0. Colours 7,
// -1 and "blue" also end as 0. Transparent=2 reads as true, since it is not zero, while "no" and
// "yes" are not numbers and leave the defaults. The prefixes $, 0x and 0X are accepted, so $4
// gives 4, and section and key names match in either case.
INSTANTIATE_TEST_SUITE_P(
    IniValues, SettingsReadTest,
    ::testing::Values(
        ReadCase{"ColourSeven", "[Main]\nWorkspaceColor=7\n", true, false, false, 0},
        ReadCase{"ColourMinusOne", "[Main]\nWorkspaceColor=-1\n", true, false, false, 0},
        ReadCase{"ColourFive", "[Main]\nWorkspaceColor=5\n", true, false, false, 5},
        ReadCase{"ColourWord", "[Main]\nWorkspaceColor=blue\n", true, false, false, 0},
        ReadCase{"TransparentZero", "[Main]\nTransparent=0\n", false, false, false, 0},
        ReadCase{"TransparentTwo", "[Main]\nTransparent=2\n", true, false, false, 0},
        ReadCase{"WordsKeepDefaults", "[Main]\nTransparent=no\nAllPagesinOne=yes\n", true, false, false, 0},
        ReadCase{"HexDollar", "[Main]\nAllPagesinOne=$1\nWorkspaceColor=$4\n", true, true, false, 4},
        ReadCase{"HexZeroX", "[Main]\nWriteDisp=0x1\nWorkspaceColor=0X3\nTransparent=0x0\n", false, false, true, 3},
        ReadCase{"OtherSectionIgnored", "[Other]\nTransparent=0\nWorkspaceColor=2\n", true, false, false, 0},
        ReadCase{"CaseOfNamesIgnored", "[mAIN]\nallpagesinone=1\nWORKSPACECOLOR=1\n", true, true, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, OkWritesTheFiveKeysInOrderThenExitAddsPath) {
    const std::string cwd = dir.path();
    // The exit step stores the current folder under Path, so it is set to a known one first.
    SetCurrentDir(cwd);
    LoadSettings();  // start of the program
    auto form = std::make_unique<TPropertiesForm>();
    form->Transparent->setChecked(false);
    form->WriteDisp->setChecked(true);
    form->JA2Path->setText(QStringLiteral("C:\\Games\\JA2 Gold"));
    form->WorkspaceColorItem[4]->setChecked(true);  // Green
    form->OkBut->click();

    EXPECT_EQ(form->result(), QDialog::Accepted);
    // Read before the exit step, so the five keys can be told apart from the Path key added later.
    const std::string afterOk = IniText();
    EXPECT_EQ(dlg::KeysInOrder(afterOk),
              (std::vector<std::string>{"Transparent", "AllPagesinOne", "WriteDisp", "JA2Path", "WorkspaceColor"}));
    EXPECT_EQ(dlg::ValueOf(afterOk, "Transparent"), "0");
    EXPECT_EQ(dlg::ValueOf(afterOk, "AllPagesinOne"), "0");
    EXPECT_EQ(dlg::ValueOf(afterOk, "WriteDisp"), "1");
    EXPECT_EQ(dlg::ValueOf(afterOk, "JA2Path"), "C:\\Games\\JA2 Gold");
    EXPECT_EQ(dlg::ValueOf(afterOk, "WorkspaceColor"), "4");

    WriteSettingsAtExit();  // program exit
    form.reset();
    const std::string atExit = IniText();
    // The five keys keep their places and Path comes after them, so the exit step adds to the file
    // and does not rebuild it.
    EXPECT_EQ(dlg::KeysInOrder(atExit), (std::vector<std::string>{"Transparent", "AllPagesinOne", "WriteDisp",
                                                                  "JA2Path", "WorkspaceColor", "Path"}));
    EXPECT_EQ(dlg::ValueOf(atExit, "Path"), cwd);

    // The next run starts with what was stored.
    LoadSettings();  // start of the program
    // A second form in the same process stands for the next start. The first one is gone by now,
    // and LoadSettings has read the record from the file again.
    TPropertiesForm next;
    EXPECT_FALSE(next.Transparent->isChecked());
    EXPECT_TRUE(next.WriteDisp->isChecked());
    EXPECT_EQ(next.JA2Path->text(), QStringLiteral("C:\\Games\\JA2 Gold"));
    EXPECT_EQ(next.WorkspaceColorIndex(), 4);
}

TEST_F(SettingsFileTest, ExitWithoutOkWritesPathAlone) {
    SetCurrentDir(dir.path());
    {
        LoadSettings();
        TPropertiesForm form;
        // Called while the form is still alive and without OK, so the form's five settings must
        // not reach the file.
        WriteSettingsAtExit();
    }
    const std::string text = IniText();
    EXPECT_EQ(dlg::KeysInOrder(text), std::vector<std::string>{"Path"});
    EXPECT_EQ(dlg::ValueOf(text, "Path"), dir.path());
    // KeysInOrder passes over section lines, so the header of the newly created file needs its own
    // check.
    EXPECT_NE(text.find("[Main]"), std::string::npos) << text;
}

TEST_F(SettingsFileTest, OkRewritesAnOutOfRangeColourAsZero) {
    fx::WriteText(ini, "[Main]\nWorkspaceColor=7\n");
    LoadSettings();  // start of the program
    TPropertiesForm form;
    form.OkBut->click();
    // The 7 is already replaced by 0 when it is loaded, so OK stores the colour in use and the old
    // number is gone from the file.
    EXPECT_EQ(dlg::ValueOf(IniText(), "WorkspaceColor"), "0");
}

TEST_F(SettingsFileTest, HandWrittenFileIsReadAndItsForeignLinesSurviveOk) {
    // Mixes a comment, a foreign section, an unknown key, odd letter case and both hexadecimal
    // prefixes. WriteDisp is missing, so it starts as false and is the one key OK has to add.
    fx::WriteText(ini,
                  "; written by hand\n"
                  "[Window]\n"
                  "Left=10\n"
                  "\n"
                  "[MAIN]\n"
                  "transparent=0\n"
                  "ALLPAGESINONE=$1\n"
                  "Ja2Path=D:\\ja2\n"
                  "workspacecolor=0x2\n"
                  "Favourite=tiles.sti\n");
    LoadSettings();  // start of the program
    auto form = std::make_unique<TPropertiesForm>();
    EXPECT_FALSE(form->Transparent->isChecked());
    EXPECT_TRUE(form->AllPagesinOne->isChecked());
    EXPECT_FALSE(form->WriteDisp->isChecked());
    EXPECT_EQ(form->JA2Path->text(), QStringLiteral("D:\\ja2"));
    EXPECT_EQ(form->WorkspaceColorIndex(), 2);

    form->WriteDisp->setChecked(true);
    form->OkBut->click();
    WriteSettingsAtExit();  // program exit
    form.reset();
    const std::string text = IniText();
    // Only the presence of these lines is checked after both writes, not their positions.
    for (const char* kept : {"; written by hand", "[Window]", "Left=10", "Favourite=tiles.sti"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept << " lost from:\n" << text;

    LoadSettings();  // start of the program
    TPropertiesForm next;
    EXPECT_FALSE(next.Transparent->isChecked());
    EXPECT_TRUE(next.AllPagesinOne->isChecked());
    // Together with the three checks around it this shows that the new key and the rewritten ones
    // are found again, whatever spelling the file now uses for their names.
    EXPECT_TRUE(next.WriteDisp->isChecked());
    EXPECT_EQ(next.WorkspaceColorIndex(), 2);
}

TEST_F(SettingsFileTest, ControlsUpdateTheSettingsAsTheyChange) {
    LoadSettings();  // start of the program
    TPropertiesForm form;
    form.WriteDisp->setChecked(true);
    form.AllPagesinOne->setChecked(true);
    form.Transparent->setChecked(false);
    form.WorkspaceColorItem[5]->click();
    form.JA2Path->setText(QStringLiteral("/games/ja2"));
    // The record follows each control at once, without OK, so code reading Settings() sees a
    // change while the dialog is still open.
    EXPECT_TRUE(Settings().WriteDisp);
    EXPECT_TRUE(Settings().AllPagesinOne);
    EXPECT_FALSE(Settings().Transparent);
    EXPECT_EQ(Settings().WorkspaceColor, 5);
    EXPECT_EQ(Settings().JA2Path, "/games/ja2");
    EXPECT_FALSE(std::filesystem::exists(ini)) << "only OK writes";
}

// OK is the dialog's only way out: after the error box it closes all the
// same, and what the user chose stays in effect for the run.
TEST_F(SettingsFileTest, UnwritableFileShowsTheErrorThenClosesTheDialog) {
    // The folder does not exist yet, so opening the file for writing fails. Unlike a permission
    // bit, this also holds for root.
    const std::string folder = dir / "not-yet";
    const std::string target = folder + "/velmora.ini";
    OverrideSettingsFilePath(target);
    LoadSettings();  // start of the program
    auto form = std::make_unique<TPropertiesForm>();
    // The form must be visible first, or the later isVisible() check would pass without OK having
    // closed anything.
    form->show();
    form->WriteDisp->setChecked(true);
    form->WorkspaceColorItem[3]->click();
    form->OkBut->click();

    // An ASSERT, because the lines below index the first message.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::Error);
    EXPECT_EQ(ui.messages[0].title, ApplicationTitle());
    EXPECT_EQ(ui.messages[0].text, QString::fromStdString("Unable to write to " + target));
    EXPECT_FALSE(form->isVisible()) << "the dialog must not trap the user after a failed write";
    EXPECT_TRUE(Settings().WriteDisp);
    EXPECT_EQ(Settings().WorkspaceColor, 3);

    // Once the folder is there, OK writes the file.
    std::filesystem::create_directory(folder);
    // The same form is shown again, and colour 3 in the file proves that the choice survived the
    // failed write.
    form->show();
    form->OkBut->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(dlg::ValueOf(fx::ReadText(target), "WorkspaceColor"), "3");
    // Still the one message from the first attempt, so the successful write reported nothing.
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(SettingsFileTest, UnwritableFileAtExitIsReportedAndTheEndGoesOn) {
    // The folder "missing" is never created, so the write at exit fails and must end in one
    // message box, without an exception leaving the call.
    const std::string target = dir / "missing/velmora.ini";
    OverrideSettingsFilePath(target);
    LoadSettings();  // start of the program
    auto form = std::make_unique<TPropertiesForm>();
    WriteSettingsAtExit();  // program exit
    form.reset();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, QString::fromStdString("Unable to write to " + target));
}

// A stored path is returned as it stands, even when the folder does not exist or the value is
// empty. Only a missing file or a missing key gives the current folder.
TEST_F(SettingsFileTest, RememberedFolderIsPathOrTheCurrentFolder) {
    SetCurrentDir(dir.path());
    EXPECT_EQ(ReadRememberedFolder(), dir.path()) << "no file";
    fx::WriteText(ini, "[Main]\nPath=/no/such/folder/any/more\n");
    EXPECT_EQ(ReadRememberedFolder(), "/no/such/folder/any/more");
    fx::WriteText(ini, "[Main]\nPath=\n");
    EXPECT_EQ(ReadRememberedFolder(), "");
    fx::WriteText(ini, "[Main]\nTransparent=1\n");
    EXPECT_EQ(ReadRememberedFolder(), dir.path()) << "key missing";
}

// Sets an environment variable for the scope (nullptr: unset), then puts it back.
class TEnvScope {
public:
    TEnvScope(const char* name, const char* value) : name_(name) {
        // The old value is copied at once, because the pointer from getenv may become invalid when
        // the variable is changed. had_ tells a variable that was unset from one that was set but
        // empty.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // A variable that was unset before is removed again and not left empty.
    ~TEnvScope() {
        if (had_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }
    // A copy would put the old value back a second time, possibly over a later change.
    TEnvScope(const TEnvScope&) = delete;
    TEnvScope& operator=(const TEnvScope&) = delete;

private:
    std::string name_, old_;
    bool had_ = false;
};

TEST(SettingsPath, BesideTheExecutableWhenItsFolderIsWritable) {
    fx::TempDir dir;
    // An extension on the program's name is replaced, and a name without one gets .ini added.
    EXPECT_EQ(SettingsFilePathFor(dir / "velmora.bin"), dir / "velmora.ini");
    EXPECT_EQ(SettingsFilePathFor(dir / "velmora"), dir / "velmora.ini");
    std::filesystem::create_directory(dir / "v1.2");
    // The dot in the folder name must not be taken for an extension: cutting at the last dot of
    // the whole path would give "v1.ini".
    EXPECT_EQ(SettingsFilePathFor(dir / "v1.2/velmora"), dir / "v1.2/velmora.ini");

    // An empty path removes the override, so SettingsFilePath() works from the running executable
    // again.
    OverrideSettingsFilePath({});
    const std::string exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(SettingsFilePath(), SettingsFilePathFor(exe));
    OverrideSettingsFilePath("/somewhere/else.ini");
    EXPECT_EQ(SettingsFilePath(), "/somewhere/else.ini");
    // No TSettingsScope is at work here, so the override is removed by hand, or it would carry
    // over into later tests.
    OverrideSettingsFilePath({});
}

TEST(SettingsPath, UserConfigFolderWhenTheExecutablesFolderCannotBeWritten) {
    fx::TempDir dir;
    const std::string exe = "/no/such/folder/velmora";  // cannot be written, not even by root
    {
        TEnvScope xdg("XDG_CONFIG_HOME", (dir / "cfg").c_str());
        EXPECT_EQ(SettingsFilePathFor(exe), dir / "cfg/velmora/velmora.ini");
        EXPECT_FALSE(std::filesystem::exists(dir / "cfg")) << "reading makes no folder";
        // With true as the second argument the same path is returned, but its folder is created as
        // well, as a caller about to write needs.
        EXPECT_EQ(SettingsFilePathFor(exe, true), dir / "cfg/velmora/velmora.ini");
        EXPECT_TRUE(std::filesystem::is_directory(dir / "cfg/velmora"));
    }
    TEnvScope home("HOME", dir.path().c_str());
    // Unset, empty and relative values are all passed over in favour of .config under HOME. The
    // cast gives the list one element type, since a bare nullptr beside string literals could not
    // be deduced.
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/cfg"}) {
        // Made anew in each turn, so the variable is back to its former value before the next case
        // is set.
        TEnvScope scope("XDG_CONFIG_HOME", xdg);
        EXPECT_EQ(SettingsFilePathFor(exe), dir / ".config/velmora/velmora.ini") << (xdg ? xdg : "unset");
    }
}

// An installed tree: PREFIX/bin/velmora with the marker below PREFIX's data
// folder. Such a copy keeps its settings in the user's folder even where it
// may write beside itself (a prefix in the user's home); a copy without the
// marker (the build folder, a program copied elsewhere) keeps them beside it.
TEST(SettingsPath, InstalledCopyUsesTheUserConfigFolderEvenWhenItsFolderIsWritable) {
    fx::TempDir dir;
    const std::filesystem::path bin = dir / "prefix/bin";
    std::filesystem::create_directories(bin);
    const std::string exe = bin / "velmora";
    // The marker is looked for relative to the program's own folder, so the tree can stand under
    // any prefix, here a temporary one.
    const std::filesystem::path marker = bin / VELMORA_DATA_FROM_BIN / kInstalledMarker;
    TEnvScope xdg("XDG_CONFIG_HOME", (dir / "cfg").c_str());

    struct TCase {
        const char* name;
        bool file = false;    // the marker is there as a file
        bool folder = false;  // something else stands at its path
        std::string expected;
    };
    // Fields not named in a row keep their defaults, so the first case has neither a file nor a
    // folder at the marker's path.
    const TCase cases[] = {
        {.name = "NoMarker", .expected = bin / "velmora.ini"},
        {.name = "MarkerIsAFolder", .folder = true, .expected = bin / "velmora.ini"},
        {.name = "Marker", .file = true, .expected = dir / "cfg/velmora/velmora.ini"},
    };
    for (const TCase& c : cases) {
        // Removes what the previous case left, then rebuilds the marker's parent folder, so the
        // cases differ only in what stands at the marker's path.
        std::filesystem::remove_all(dir / "prefix/share");
        std::filesystem::create_directories(marker.parent_path());
        if (c.file) fx::WriteText(marker, "installed\n");
        if (c.folder) std::filesystem::create_directory(marker);
        // Only a file counts as the marker; a folder of that name leaves the copy treated as not
        // installed.
        EXPECT_EQ(IsInstalledExecutable(exe), c.file) << c.name;
        EXPECT_EQ(SettingsFilePathFor(exe), c.expected) << c.name;
        // Asking on behalf of a writer must give the same place as asking for a reader, or
        // settings would be saved where the next start does not look.
        EXPECT_EQ(SettingsFilePathFor(exe, true), c.expected) << c.name;
        EXPECT_FALSE(std::filesystem::exists(bin / "velmora.ini")) << c.name << ": nothing is written by asking";
    }
}

TEST(WorkspaceColors, TableOfNamedColours) {
    // In the order of the dialog's radio buttons. Red is in the lowest byte, so Red is 0x0000FF
    // and Blue is 0xFF0000.
    const std::uint32_t expected[] = {0x808080, 0x000000, 0xFFFFFF, 0x0000FF, 0x008000, 0xFF0000};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(WorkspaceColorValue(i), expected[i]) << i;
    // The first number past the table and the one before it both give gray, the same as item 0.
    EXPECT_EQ(WorkspaceColorValue(6), 0x808080u);
    EXPECT_EQ(WorkspaceColorValue(-1), 0x808080u);
}

}  // namespace
