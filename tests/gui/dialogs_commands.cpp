// The main window's dialog commands: image information, About, Properties;
// and the settings dialog colouring the picture area at creation.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "tests/gui/dialogs_main_window.h"

namespace {

// Drives the main window's information, About and Properties commands by calling their click
// handlers directly, with dialogs shown through a fake desktop instead of a real modal loop. A
// test opens a picture, registers the form the command needs in the global Forms() registry, calls
// the handler and then reads the form's fields, the list of showings or the window state. Where a
// user is needed, the ui.whileModal callback plays one while the dialog counts as open. The last
// part loads INI texts and checks the workspace colour that results. Forms must be registered
// after the base SetUp, because that empties the registry.
class AboutCommandTest : public dlg::WindowFixture {};

class InfoCommandTest : public dlg::WindowFixture {
protected:
    TInfoForm info;
    void SetUp() override {
        dlg::WindowFixture::SetUp();
        // Comes after the base SetUp, which assigns a fresh TForms and would wipe this pointer.
        Forms().InfoForm = &info;
    }
    // The expected lists in the tests rely on this order: name, size, width/height, Edit3, page
    // count, then the x and y offsets.
    std::vector<QString> Fields() const {
        return {info.Name->text(),     info.Size->text(),  info.WH->text(),   info.Edit3->text(),
                info.NumPages->text(), info.DispX->text(), info.DispY->text()};
    }
};

TEST_F(InfoCommandTest, ShowsTheCurrentPageAndFollowsPageSteps) {
    Open(WriteSti("tiles.sti", dlg::ThreePages()));
    main->InfoBtnClick(main->Actions().Button(QStringLiteral("InfoBtn")));
    ASSERT_EQ(ui.shown, std::vector<QDialog*>{&info});
    const QString name = QString::fromStdString(main->Browser().Image().FileName);
    EXPECT_TRUE(name.endsWith(QStringLiteral("tiles.sti"))) << name.toStdString();
    // Page 0 comes from SolidPage(4, 3, 10, 1, 2), hence "4/3" and the offsets "1" and "2"; "3" is
    // the page count.
    EXPECT_EQ(Fields(), (std::vector<QString>{name, "?", "4/3", "?/?", "3", "1", "2"}));

    main->ShowAt(TStepUnit::kPage, 1);
    main->InfoBtnClick(main->Actions().Button(QStringLiteral("InfoBtn")));
    EXPECT_EQ(ui.shown.size(), 2u);
    EXPECT_EQ(Fields(), (std::vector<QString>{name, "?", "6/5", "?/?", "3", "-12", "-3"}));

    main->ShowAt(TStepUnit::kPage, 2);
    main->InfoBtnClick(main->Actions().Button(QStringLiteral("InfoBtn")));
    EXPECT_EQ(Fields(), (std::vector<QString>{name, "?", "2/7", "?/?", "3", "300", "-40"}));
}

TEST_F(InfoCommandTest, TypedOffsetsAreOverwrittenByTheNextShowing) {
    Open(WriteSti("tiles.sti", dlg::ThreePages()));
    // The user types into both offsets each time, then presses OK.
    std::vector<QString> seen;
    // The offsets are recorded before they are overtyped, so each entry in seen is what the
    // command itself filled in. The second showing gives "1 2" again although the first left "999"
    // and "abc" in the fields.
    ui.whileModal = [&](QDialog*) {
        seen.push_back(info.DispX->text() + QLatin1Char(' ') + info.DispY->text());
        info.DispX->setText(QStringLiteral("999"));
        info.DispY->setText(QStringLiteral("abc"));
        info.Button1->click();
        return info.result();
    };
    main->InfoBtnClick(main->Actions().Button(QStringLiteral("InfoBtn")));
    main->InfoBtnClick(main->Actions().Button(QStringLiteral("InfoBtn")));
    EXPECT_EQ(seen, (std::vector<QString>{"1 2", "1 2"}));
    EXPECT_EQ(main->Browser().Image().Page(0)->OffsetX, 1) << "what is typed is never read";
    EXPECT_FALSE(info.isVisible());
}

TEST_F(InfoCommandTest, LibraryEntryIsShownUnderTheEntrysName) {
    const std::string lib = dir / "gfx.slf";
    fx::WriteFile(lib, fx::Slf("tiles\\", {{"grass.sti", dlg::ThreePages().Build()}}));
    Open(lib);
    ASSERT_EQ(main->Browser().Mode(), 2);
    main->InfoBtnClick(main->Actions().Button(QStringLiteral("InfoBtn")));
    ASSERT_EQ(ui.shown, std::vector<QDialog*>{&info});
    EXPECT_EQ(Fields(), (std::vector<QString>{"tiles\\grass.sti", "?", "4/3", "?/?", "3", "1", "2"}));
}

TEST_F(InfoCommandTest, TrueColourImageIsNotShown) {
    fx::WriteFile(dir / "truecolour.sti", fx::TrueColorSti(2, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF}));
    Open(dir / "truecolour.sti");
    // A marker: finding "0" afterwards shows that the command writes the page count even though it
    // then shows no dialog.
    info.NumPages->setText(QStringLiteral("old"));
    main->InfoBtnClick(main->Actions().Button(QStringLiteral("InfoBtn")));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(info.NumPages->text(), QStringLiteral("0"));
}

TEST_F(InfoCommandTest, BmpPictureIsNotShownButTheLastStiIsDescribed) {
    Open(WriteSti("tiles.sti", dlg::ThreePages()));
    Open(WriteBmp("pic.bmp", 3, 3));
    ASSERT_EQ(main->Browser().Mode(), 0);
    main->InfoBtnClick(main->Actions().Button(QStringLiteral("InfoBtn")));
    EXPECT_TRUE(ui.shown.empty());
    // Opening the BMP leaves the earlier STI in the browser's image, so the fields describe its
    // three pages and its 4 by 3 first page.
    EXPECT_EQ(info.NumPages->text(), QStringLiteral("3"));
    EXPECT_EQ(info.WH->text(), QStringLiteral("4/3"));
}

TEST_F(InfoCommandTest, ImageWithoutPagesSetsOnlyThePageCount) {
    Open(WriteSti("empty.sti", fx::Sti{}));
    // Fields that still read "old" afterwards were not written by the command. DispY is left out
    // here, which is why its expected text is empty.
    for (QLineEdit* e : {info.NumPages, info.WH, info.DispX, info.Name}) e->setText(QStringLiteral("old"));
    main->InfoBtnClick(main->Actions().Button(QStringLiteral("InfoBtn")));
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_EQ(Fields(), (std::vector<QString>{"old", "?", "old", "?/?", "0", "old", ""}));
}

TEST_F(AboutCommandTest, AboutShowsTheAboutDialog) {
    TAboutForm about;
    Forms().AboutForm = &about;
    main->AboutClick(main->Actions().Action(QStringLiteral("About")));
    EXPECT_EQ(ui.shown, std::vector<QDialog*>{&about});
}

// The form is held by pointer so that it is built after the main window and destroyed before it.
class PropertiesCommandTest : public dlg::WindowFixture {
protected:
    std::unique_ptr<TPropertiesForm> properties;
    void SetUp() override {
        dlg::WindowFixture::SetUp();
        properties = std::make_unique<TPropertiesForm>();
        Forms().PropertiesForm = properties.get();
        // The user: transparency off, "Green", OK.
        ui.whileModal = [this](QDialog*) {
            properties->Transparent->setChecked(false);
            properties->WorkspaceColorItem[4]->click();
            properties->OkBut->click();
            return properties->result();
        };
    }
    void TearDown() override {
        // The registry entry is cleared before the form dies, so it never points at a destroyed
        // form while the main window still exists.
        Forms().PropertiesForm = nullptr;
        properties.reset();
        dlg::WindowFixture::TearDown();
    }
};

TEST_F(PropertiesCommandTest, AppliesTheSettingsAndRedrawsAnStiPage) {
    Open(WriteSti("tiles.sti", dlg::ThreePages()));
    // Starts as the opposite of what the simulated user picks, so the change to false can be seen.
    main->Picture().SetTransparent(true);
    main->Picture().Bitmap().SetSize(1, 1);  // so that a redraw shows

    main->PropertiesClick(main->Actions().Action(QStringLiteral("Properties")));

    EXPECT_EQ(ui.shown, std::vector<QDialog*>{properties.get()});
    EXPECT_FALSE(main->Picture().Transparent());
    EXPECT_EQ(main->WorkspaceColor(), 0x008000u);
    EXPECT_EQ(main->Picture().Bitmap().Width(), 4) << "page 0 drawn again";
    EXPECT_EQ(main->Picture().Bitmap().Height(), 3);
    // The store holds the index of the clicked colour item, 4, and not the colour value 0x008000.
    EXPECT_EQ(dlg::ValueOf(fx::ReadText(dir / "velmora.ini"), "WorkspaceColor"), "4");
}

TEST_F(PropertiesCommandTest, DoesNotRedrawABmpPicture) {
    Open(WriteBmp("pic.bmp", 5, 4));
    const QString caption = main->windowTitle();
    // The 1 by 1 size acts as a marker: a redraw would bring back 5 by 4. The colour and
    // transparency settings are still expected to apply.
    main->Picture().Bitmap().SetSize(1, 1);

    main->PropertiesClick(main->Actions().Action(QStringLiteral("Properties")));

    EXPECT_EQ(main->Picture().Bitmap().Width(), 1) << "mode 0 is not redrawn";
    EXPECT_EQ(main->windowTitle(), caption);
    EXPECT_EQ(main->WorkspaceColor(), 0x008000u);
    EXPECT_FALSE(main->Picture().Transparent());
}

TEST_F(PropertiesCommandTest, SheetSwitchRedrawsAsASheet) {
    Open(WriteSti("tiles.sti", dlg::ThreePages()));
    // Replaces the callback from SetUp, so this user changes only the sheet switch and presses OK.
    ui.whileModal = [this](QDialog*) {
        properties->AllPagesinOne->setChecked(true);
        properties->OkBut->click();
        return properties->result();
    };
    main->PropertiesClick(main->Actions().Action(QStringLiteral("Properties")));
    EXPECT_TRUE(Settings().AllPagesinOne);
    EXPECT_EQ(main->Picture().Bitmap().Width(), kSheetWidth);
}

struct AreaCase {
    // The text of the INI file, not a path.
    const char* file;
    std::uint32_t before;
    std::uint32_t after;
};
// Lets GoogleTest print the INI text of a failing case instead of the raw bytes of the struct.
void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.file; }

class WorkspaceAreaTest : public dlg::WindowFixture, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(WorkspaceAreaTest, SettingsDialogColoursThePictureAreaAtCreation) {
    fx::WriteText(dir / "velmora.ini", GetParam().file);
    // Each case starts from a colour other than the expected one, so a pass proves that the
    // setting was applied.
    main->SetWorkspaceColor(GetParam().before);
    // The store read at start, then the dialog made and its settings applied.
    LoadSettings();
    TPropertiesForm properties;
    main->ApplyDialogSettings();
    EXPECT_EQ(main->WorkspaceColor(), GetParam().after);
}

// Index 7, index -1 and an empty file all end at 0x808080, while 4 gives 0x008000 and 1 gives
// black.
INSTANTIATE_TEST_SUITE_P(IniFiles, WorkspaceAreaTest,
                         ::testing::Values(AreaCase{"[Main]\nWorkspaceColor=7\n", 0x000000, 0x808080},
                                           AreaCase{"[Main]\nWorkspaceColor=-1\n", 0x000000, 0x808080},
                                           AreaCase{"", 0x000000, 0x808080},
                                           AreaCase{"[Main]\nWorkspaceColor=4\n", 0x808080, 0x008000},
                                           AreaCase{"[Main]\nWorkspaceColor=1\n", 0xFFFFFF, 0x000000}));

}  // namespace
