// The Picture menu's game drawing: Game Shadows draws palette entry 254 as
// the game draws a shadow, what lies behind darkened, on the page, the sheet
// and the playback frame; Soldier Colours draws the image with the game's
// colour sets of a ja2pal.dat (the test writes a small one) or a whole .col
// palette, on the page, the sheet, playback, the palette window and Save as.
// Off, the picture is drawn as laid out.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <functional>
#include <string>
#include <vector>

#include "app/PaletteFrm.h"
#include "app/Picture.h"
#include "app/SoldierColoursFrm.h"
#include "platform/IniFile.h"
#include "platform/Png.h"
#include "support/ColourSetsFile.h"
#include "tests/gui/mainform_fixture.h"

namespace {

using mf::MainFormTest;

// A page whose rows are each one literal run of the given palette entries.
fx::Page IndexPage(const std::vector<std::vector<std::uint8_t>>& rows, std::int16_t ox = 0, std::int16_t oy = 0) {
    // The width is taken from the first row, so the rows have to be equally long. With no rows the
    // page is 0 by 0 and rows[0] is not touched.
    fx::Page page{std::int16_t(rows.empty() ? 0 : rows[0].size()), std::int16_t(rows.size()), ox, oy, {}};
    for (const auto& row : rows) {
        // A row is stored as its count, its entries and a closing 0: {1, 254, 0} becomes 3, 1,
        // 254, 0, 0. A count byte with its high bit set stands for a see-through run instead, so a
        // row given here may hold at most 127 entries.
        page.data.push_back(std::uint8_t(row.size()));
        page.data.insert(page.data.end(), row.begin(), row.end());
        page.data.push_back(0);
    }
    return page;
}

QColor Entry(int i) {
    // The palette colour carries red in its low byte, then green, then blue. Entry 3, which
    // TurnOffAndCancel expects as QColor(3, 252, 1), is 0x01FC03 here.
    const std::uint32_t c = fx::DefaultPaletteColour(i);
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// --- the rule

struct ShadeCase {
    // The name becomes the test's suffix through the lambda at the instantiation, so it must be
    // unique in the table and made of letters, digits or underscores.
    std::string name;
    // Both colours hold alpha in the top byte and the three channels below it, unlike the palette
    // colours elsewhere in these tests, whose low byte is red.
    std::uint32_t behind;
    std::uint32_t shadow;
};
// GoogleTest finds this overload by its argument's type and prints the case's name when a test
// fails, in place of the struct's raw bytes.
void PrintTo(const ShadeCase& c, std::ostream* os) { *os << c.name; }

class ShadowRule : public ::testing::TestWithParam<ShadeCase> {};

TEST_P(ShadowRule, EachChannelTimes048WithoutTheFraction) { EXPECT_EQ(ShadowOf(GetParam().behind), GetParam().shadow); }

// The greys cannot tell one channel from another; ChannelsApart can, as each of its channels has
// its own result. AlphaKept has an alpha of 0x40 that must come through unscaled.
INSTANTIATE_TEST_SUITE_P(Table, ShadowRule,
                         ::testing::Values(ShadeCase{"WorkspaceGrey", 0xFF808080u, 0xFF3D3D3Du},  // 61.44
                                           ShadeCase{"White", 0xFFFFFFFFu, 0xFF7A7A7Au},          // 122.4
                                           ShadeCase{"CheckerGrey", 0xFFCCCCCCu, 0xFF616161u},    // 97.92
                                           ShadeCase{"Black", 0xFF000000u, 0xFF000000u},
                                           ShadeCase{"ChannelsApart", 0xFF0A6432u, 0xFF043018u},  // 4.8, 48, 24
                                           ShadeCase{"AlphaKept", 0x40FFFFFFu, 0x407A7A7Au}),
                         [](const auto& info) { return info.param.name; });

// --- in the window

struct ShadowCase {
    std::string name;
    // Runs before the window is shown and the image opened, for settings that have to be in place
    // when the image is first laid out, such as the sheet's.
    std::function<void(TMainForm&)> setUp = nullptr;  // before the image opens
    // Runs once the image is open and zoomed, for what acts on an open image: the workspace
    // colour, the checkerboard, playback. Either function may be left null.
    std::function<void(TMainForm&)> then = nullptr;   // after it has opened
    // The test presses ZoomIn zoom - 1 times and counts on each press adding one to the factor,
    // starting from 1.
    int zoom = 1;
    QPoint origin = QPoint(0, 0);  // where the page's top-left pixel stands in the picture
    // The default is an invalid colour that no painted pixel equals, so a case has to give both
    // this and seeThrough.
    QColor shadow = QColor();      // what its pixel (1, 0), entry 254, shows
    QColor seeThrough = QColor();  // what its pixel (2, 0), entry 0, shows
};
void PrintTo(const ShadowCase& c, std::ostream* os) { *os << c.name; }

// The window fixture supplies the window and its folder, the interface the table's parameter. The
// helpers here make the image and read back the painted result.
class GameShadows : public MainFormTest, public ::testing::WithParamInterface<ShadowCase> {
protected:
    // Page 0: entries 1, 254, 0 in its one row; page 1 the same one column
    // further right by its offsets.
    std::string Sprite() {
        // Both pages hold the same row, so a case can be checked with the same three pixels on
        // either page; the offset of page 1 just moves them right, which the playback case
        // accounts for with its origin of (1, 0).
        fx::Sti sti;
        sti.pages = {IndexPage({{1, 254, 0}}), IndexPage({{1, 254, 0}}, 1, 0)};
        const std::string path = Make("sprite.sti");
        fx::WriteFile(path, sti.Build());
        return path;
    }
    // The picture control as painted, at picture pixel (x, y).
    QColor Painted(int x, int y) {
        // The widget is grabbed because shadows exist in the painting alone: Bitmap() still has
        // the palette's colour, as the test below checks.
        const QImage shown = form->Picture().grab().toImage();
        const int zoom = form->Picture().Zoom();
        // Reads the top-left screen pixel of the zoomed picture pixel: at zoom 3, picture column 1
        // is read at widget column 3.
        return shown.pixelColor(x * zoom, y * zoom);
    }
};

// Each case goes off, on and off again on the same open image, so it shows both that the switch
// redraws the picture at once and that turning it off leaves no trace of the shadow.
TEST_P(GameShadows, EntryTwoFiftyFourDarkensWhatLiesBehind) {
    const ShadowCase& c = GetParam();
    if (c.setUp) c.setUp(*form);
    form->show();
    ASSERT_EQ(form->OpenPath(Sprite()), rc::kOk);
    for (int z = 1; z < c.zoom; ++z) form->Actions().Action(QStringLiteral("ZoomIn"))->trigger();
    if (c.then) c.then(*form);
    // Lets the pending layout and paint events run before the picture is grabbed.
    QApplication::processEvents();

    // Off: entry 254 is its palette colour, as the window is laid out.
    ASSERT_FALSE(form->Actions().Action(QStringLiteral("GameShadows"))->isChecked());
    // HasShadows tells whether pixels are marked as shadow, which is separate from the menu item's
    // check; the two are tested apart.
    EXPECT_FALSE(form->Picture().HasShadows());
    EXPECT_EQ(Painted(c.origin.x() + 1, c.origin.y()), Entry(254));

    // Triggering the item is what a click on the menu does: it flips the check and has the picture
    // drawn anew, without the image being opened again.
    form->Actions().Action(QStringLiteral("GameShadows"))->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(form->Picture().HasShadows());
    EXPECT_EQ(Painted(c.origin.x() + 1, c.origin.y()), c.shadow);
    EXPECT_EQ(Painted(c.origin.x(), c.origin.y()), Entry(1)) << "other entries keep their colours";
    // An entry 0 pixel shows the undarkened background. This is the reference for the shadow
    // beside it, which is the same background times 0.48.
    EXPECT_EQ(Painted(c.origin.x() + 2, c.origin.y()), c.seeThrough);
    // The bitmap (what Save as and Copy take) keeps the palette's colour.
    EXPECT_EQ(form->Picture().Bitmap().Pixel(c.origin.x() + 1, c.origin.y()), fx::DefaultPaletteColour(254));

    // The second trigger must bring entry 254 back in its palette colour.
    form->Actions().Action(QStringLiteral("GameShadows"))->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(form->Picture().HasShadows());
    EXPECT_EQ(Painted(c.origin.x() + 1, c.origin.y()), Entry(254));
}

// The workspace colour at the default settings, seen through entry 0 and darkened behind entry
// 254: 128 * 0.48 = 61.44, so 61 in each channel.
const QColor kGrey(128, 128, 128);
const QColor kGreyShadow(61, 61, 61);

// Every case names the background it expects and that background darkened. In RedWorkspace the
// argument 0x0000FF is red, since red is the low byte, and 255 * 0.48 = 122.4 gives 122 with the
// other channels at 0.
INSTANTIATE_TEST_SUITE_P(
    Table, GameShadows,
    ::testing::Values(ShadowCase{.name = "Page", .shadow = kGreyShadow, .seeThrough = kGrey},
                      ShadowCase{.name = "PageZoomed", .zoom = 3, .shadow = kGreyShadow, .seeThrough = kGrey},
                      ShadowCase{.name = "RedWorkspace",
                                 .then = [](TMainForm& w) { w.SetWorkspaceColor(0x0000FF); },
                                 .shadow = QColor(122, 0, 0),
                                 .seeThrough = QColor(255, 0, 0)},
                      // Picture pixel (1, 0) lies in the checkerboard's light square.
                      ShadowCase{
                          .name = "Checkerboard",
                          .then = [](TMainForm& w) { w.Actions().Action(QStringLiteral("Checkerboard"))->trigger(); },
                          .shadow = QColor(122, 122, 122),
                          .seeThrough = QColor(255, 255, 255)},
                      // The sheet: page 0 inside its line, at (1, 1).
                      ShadowCase{.name = "Sheet",
                                 .setUp = [](TMainForm&) { Settings().AllPagesinOne = true; },
                                 .origin = QPoint(1, 1),
                                 .shadow = kGreyShadow,
                                 .seeThrough = kGrey},
                      // Playback: the second frame, page 1 one column right in the box.
                      ShadowCase{.name = "PlaybackFrame",
                                 .then =
                                     [](TMainForm& w) {
                                         // One AnimationFrame after Play moves from page 0 to page
                                         // 1. Its offset puts the row at columns 1 to 3 of the
                                         // playback box, so entry 254 stands at column 2, the
                                         // origin's 1 plus 1.
                                         w.Actions().Action(QStringLiteral("Play"))->trigger();
                                         w.AnimationFrame();
                                     },
                                 .origin = QPoint(1, 0),
                                 .shadow = kGreyShadow,
                                 .seeThrough = kGrey}),
    [](const auto& info) { return info.param.name; });

// The two pages have entry 254 in opposite columns. If the marks of one frame were left for the
// next, the shadow would appear in the wrong column and entry 1 would be darkened.
TEST_F(MainFormTest, GameShadowsFollowThePlaybackFromFrameToFrame) {
    fx::Sti sti;
    sti.pages = {IndexPage({{254, 1}}), IndexPage({{1, 254}})};
    fx::WriteFile(Make("walk.sti"), sti.Build());
    form->show();
    ASSERT_EQ(form->OpenPath(dir / "walk.sti"), rc::kOk);
    form->Actions().Action(QStringLiteral("GameShadows"))->trigger();
    form->Actions().Action(QStringLiteral("Play"))->trigger();
    ASSERT_TRUE(form->Playing());
    // Three rounds cover the change from page 0 to page 1 and the next one after that. The frames
    // are advanced by hand, so the test does not wait for the playback's timing.
    for (int frame = 0; frame < 3; ++frame) {
        QApplication::processEvents();
        const QImage shown = form->Picture().grab().toImage();
        // The column follows the page the browser reports at this moment, not the round number:
        // page 0 is {254, 1}, so column 0; page 1 is {1, 254}, so column 1.
        const int shadowAt = form->Browser().Page() == 0 ? 0 : 1;
        EXPECT_EQ(shown.pixelColor(shadowAt, 0), QColor(61, 61, 61)) << "frame " << frame;
        EXPECT_EQ(shown.pixelColor(1 - shadowAt, 0), Entry(1)) << "frame " << frame;
        form->AnimationFrame();
    }
    // Ends the playback the test started before TearDown destroys the window.
    form->StopAnimation();
}

TEST_F(MainFormTest, GameShadowsLeaveOtherPicturesAlone) {
    // A 16-bit picture and a BMP have no palette entries: nothing is marked.
    fx::WriteFile(Make("true.sti"), fx::TrueColorSti(2, 1, {0xFFFF, 0x0000}));
    mf::WriteBmp(Make("pic.bmp"), 3, 2);
    // Set directly, without the menu item, before any image is opened, so the test covers the path
    // in which shadows are already on when a picture loads.
    Settings().GameShadows = true;
    ASSERT_EQ(form->OpenPath(dir / "true.sti"), rc::kOk);
    EXPECT_FALSE(form->Picture().HasShadows());
    ASSERT_EQ(form->OpenPath(dir / "pic.bmp"), rc::kOk);
    EXPECT_FALSE(form->Picture().HasShadows());
}

TEST_F(MainFormTest, GameShadowsMarkNothingWhereNoPixelIsEntryTwoFiftyFour) {
    // A run of 126 see-through pixels has the count byte 0xFE: a byte 254
    // that is no pixel.
    fx::Sti sti;
    // The row is 127 pixels wide: 0xFE is a see-through run of 126, then 1, 1 is a literal run of
    // one pixel of entry 1, then 0 ends the row. A search of the raw bytes for 254 would wrongly
    // find the count.
    fx::Page wide{127, 1, 0, 0, {0xFE, 1, 1, 0}};
    // Entries 253 and 255 are the neighbours of 254, so marking a range in place of the one entry
    // would show up here.
    sti.pages = {wide, IndexPage({{1, 253, 255}})};
    fx::WriteFile(Make("plain.sti"), sti.Build());
    Settings().GameShadows = true;
    ASSERT_EQ(form->OpenPath(dir / "plain.sti"), rc::kOk);
    EXPECT_FALSE(form->Picture().HasShadows());
    form->Step(TStepUnit::kPage, TStepTo::kNext);
    EXPECT_FALSE(form->Picture().HasShadows());
    // Changing the setting directly redraws nothing, so ShowPage has to be called for the sheet to
    // be laid out.
    Settings().AllPagesinOne = true;
    form->ShowPage();
    EXPECT_FALSE(form->Picture().HasShadows()) << "the sheet's lines are entry 255, its background entry 0";
}

// The window is made three times on one settings file: left untouched, changed, and restarted from
// what was written.
TEST_F(MainFormTest, GameShadowsAreRememberedOnceChanged) {
    const std::string ini = dir / "velmora.ini";
    fx::Sti sti;
    sti.pages = {IndexPage({{254}})};
    fx::WriteFile(Make("s.sti"), sti.Build());
    ASSERT_EQ(form->OpenPath(dir / "s.sti"), rc::kOk);
    // Destroying the window is the last chance for it to write its settings, so the file is looked
    // for only after this.
    form.reset();
    EXPECT_FALSE(std::filesystem::exists(ini)) << "nothing written before the user changes it";

    form = std::make_unique<TMainForm>();
    form->Actions().Action(QStringLiteral("GameShadows"))->trigger();
    // Read while the window is still alive: the change is written when the item is triggered, not
    // when the window closes. "none" is the fallback returned if the key is absent.
    EXPECT_EQ(TIniFile(ini).ReadString("Main", "GameShadows", "none"), "1");
    form.reset();
    // Back to the defaults in memory, so a setting found on after LoadSettings can have come from
    // the file alone. The new window is made after the load because it takes its check from the
    // settings.
    Settings() = TSettings{};
    LoadSettings();
    form = std::make_unique<TMainForm>();
    EXPECT_TRUE(form->Actions().Action(QStringLiteral("GameShadows"))->isChecked());
    ASSERT_EQ(form->OpenPath(dir / "s.sti"), rc::kOk);
    EXPECT_TRUE(form->Picture().HasShadows());
}

// --- Soldier Colours

using fx::ColourSetsFile;

// Range 0: entries 2 to 4; range 1: entries 10 and 11 (numbered as the file
// numbers them, from 0, as `velmora-cli palette` lists them).
const std::vector<std::pair<int, int>> kRanges = {{2, 4}, {10, 11}};
// Each set names its range, then gives red, green, blue for every entry of that range: nine
// numbers for entries 2 to 4, six for 10 and 11. The colours within a set differ from one another,
// so a set applied one entry too early or late would be noticed.
const std::vector<fx::ColourSet> kSets = {
    {0, "BLONDHEAD", {200, 180, 0, 201, 181, 1, 202, 182, 2}},
    {0, "BROWNHEAD", {100, 50, 0, 101, 51, 1, 102, 52, 2}},
    {1, "PINKSKIN", {250, 200, 200, 251, 201, 201}},
    {1, "DARKSKIN", {90, 60, 40, 91, 61, 41}},
};

// The row of entries the test image draws, and the column of each entry.
const std::vector<std::uint8_t> kRow = {1, 2, 3, 4, 10, 11, 12};

// Packs a colour as the picture's Pixel returns it, red in the low byte: Rgb(100, 50, 0) is
// 0x003264. The channels are not masked, so each must lie in 0 to 255.
std::uint32_t Rgb(int r, int g, int b) { return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16; }

// A desktop that plays the user of the Soldier Colours dialog: the Open
// dialog answers with the files queued, the dialog with `answer` after
// `play` has set its controls.
class TColoursUi : public mf::TRecordingUi {
public:
    // Each Open dialog takes one name from the front; with none left the dialog counts as
    // cancelled. The base's openChoice has no effect here.
    std::vector<QString> files;  // the Open dialog's answers, first first
    // Runs inside ShowModal, while the dialog is filled and before its answer is returned. When
    // null, the dialog is answered as it opened.
    std::function<void(TSoldierColoursForm&)> play;
    // Returned whatever play did, so OK can be answered even for a choice the dialog itself
    // complains about.
    int answer = QDialog::Accepted;
    int modals = 0;
    // This is separate from the base's member of the same name, which the override below leaves
    // empty; tests read the filter through the derived type.
    QString openFilter;
    bool OpenFile(QWidget*, const QString&, const QString& filter, QString& chosen) override {
        openFilter = filter;
        if (files.empty()) return false;
        chosen = files.front();
        files.erase(files.begin());
        return true;
    }
    int ShowModal(QDialog* dialog) override {
        ++modals;
        // Another kind of dialog gives null: the test then fails at the check below, and play is
        // skipped so that null is not dereferenced.
        auto* form = qobject_cast<TSoldierColoursForm*>(dialog);
        EXPECT_NE(form, nullptr);
        if (form && play) play(*form);
        return answer;
    }
};

// A range number is the index of its combo box. A failed ASSERT here leaves Pick alone, not the
// test that called it, which goes on with the set unpicked. A name the combo box does not list
// makes findText return -1 and fails the same way.
void Pick(TSoldierColoursForm& form, int range, const QString& name) {
    ASSERT_LT(std::size_t(range), form.RangeSets.size());
    QComboBox* combo = form.RangeSets[std::size_t(range)];
    const int at = combo->findText(name);
    ASSERT_GE(at, 0) << name.toStdString();
    combo->setCurrentIndex(at);
}

class SoldierColours : public MainFormTest {
protected:
    // Constructed after the base fixture's ui, so its SetUi call is the later one and the window's
    // dialogs and messages come here. Tests of this fixture must therefore look at
    // colours.messages, not ui.messages.
    TColoursUi colours;
    std::string dat, col;

    void SetUp() override {
        // The base goes first: it makes the window and points the settings at this test's folder.
        MainFormTest::SetUp();
        dat = Make("binarydata/ja2pal.dat");
        fx::WriteFile(dat, ColourSetsFile(kRanges, kSets));
        // The .col: 8 header bytes, then entry i = (255 - i, i, 7).
        col = Make("camo.col");
        // 256 entries of three bytes make 768, after the header. Entry 2 lies at bytes 14 to 16 as
        // 253, 2, 7, so the colour read back tells which entry it came from.
        fx::Bytes bytes(8 + 768);
        for (int i = 0; i < 256; ++i) {
            bytes[8 + 3 * i] = std::uint8_t(255 - i);
            bytes[9 + 3 * i] = std::uint8_t(i);
            bytes[10 + 3 * i] = 7;
        }
        fx::WriteFile(col, bytes);
        fx::Sti sti;
        // Both pages draw the same row; the second is one column further right, which shows in
        // playback.
        sti.pages = {IndexPage({kRow}), IndexPage({kRow}, 1, 0)};
        fx::WriteFile(Make("soldier.sti"), sti.Build());
    }
    // Picture > Soldier Colours... with the sets file chosen through its
    // "..." button and `picks` (range, name) chosen, then OK.
    void ChooseSets(const std::vector<std::pair<int, QString>>& picks) {
        colours.files = {QString::fromStdString(dat)};
        colours.answer = QDialog::Accepted;
        // The picks are captured by copy because play stays stored in colours after this method
        // has returned.
        colours.play = [picks](TSoldierColoursForm& form) {
            // The file has to be chosen before any Pick: RangeSets has no combo boxes until the
            // sets file is read.
            form.SetsBrowse->click();
            for (const auto& [range, name] : picks) Pick(form, range, name);
        };
        form->Actions().Action(QStringLiteral("SoldierColours"))->trigger();
    }
    void ChooseWhole(const std::string& file) {
        colours.files = {QString::fromStdString(file)};
        colours.answer = QDialog::Accepted;
        colours.play = [](TSoldierColoursForm& form) { form.WholeBrowse->click(); };
        form->Actions().Action(QStringLiteral("SoldierColours"))->trigger();
    }
    // Answers the dialog without touching a control: Rejected for Cancel, kTurnOff for the button
    // that ends the recolouring.
    void Answer(int answer) {
        colours.answer = answer;
        colours.play = nullptr;
        form->Actions().Action(QStringLiteral("SoldierColours"))->trigger();
    }
    // The colour drawn at column x of the picture's first row.
    std::uint32_t At(int x) const { return form->Picture().Bitmap().Pixel(x, 0); }
    // Reads the row's seven pixels starting at column `from`: 0 for a page shown alone, 1 for page
    // 1 in the playback box.
    std::vector<std::uint32_t> Row(int from = 0) const {
        std::vector<std::uint32_t> row;
        for (std::size_t i = 0; i < kRow.size(); ++i) row.push_back(At(from + int(i)));
        return row;
    }
    // The same row in the image's own palette, the expected result whenever the colours are off or
    // were refused.
    static std::vector<std::uint32_t> Designed() {
        std::vector<std::uint32_t> row;
        for (std::uint8_t i : kRow) row.push_back(fx::DefaultPaletteColour(i));
        return row;
    }
    std::string Ini() const { return dir / "velmora.ini"; }
};

// The table: which sets are chosen for the two ranges, and the colours the
// row 1, 2, 3, 4, 10, 11, 12 is drawn in.
struct SetsCase {
    std::string name;
    // A range without a pick stays at "(none)" and keeps the image's own colours.
    std::vector<std::pair<int, QString>> picks;
    std::vector<std::uint32_t> row;
};
void PrintTo(const SetsCase& c, std::ostream* os) { *os << c.name; }

class SoldierColourSets : public SoldierColours, public ::testing::WithParamInterface<SetsCase> {};

TEST_P(SoldierColourSets, EachRangeTakesItsSetEntryByEntry) {
    ASSERT_EQ(form->OpenPath(dir / "soldier.sti"), rc::kOk);
    ChooseSets(GetParam().picks);
    // The text is read only when the check fails, and then there is at least one message, so
    // messages[0] exists.
    ASSERT_TRUE(colours.messages.empty()) << colours.messages[0].text.toStdString();
    // Checked in every case, NoneChosen included: an accepted file turns the item on even if no
    // colour changes.
    EXPECT_TRUE(form->Actions().Action(QStringLiteral("SoldierColours"))->isChecked());
    EXPECT_EQ(Row(), GetParam().row);
    // The palette window shows the palette drawn.
    for (std::size_t i = 0; i < kRow.size(); ++i) {
        const std::uint32_t c = GetParam().row[i];
        EXPECT_EQ(form->PaletteWindow().Grid->Colour(kRow[i]),
                  QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)))
            << "entry " << int(kRow[i]);
    }
}

// Entry 1 stands just before the first range and 12 just after the second, so a range stretched by
// one at those ends would change a colour that must stay.
const std::uint32_t kE1 = fx::DefaultPaletteColour(1), kE2 = fx::DefaultPaletteColour(2),
                    kE3 = fx::DefaultPaletteColour(3), kE4 = fx::DefaultPaletteColour(4),
                    kE10 = fx::DefaultPaletteColour(10), kE11 = fx::DefaultPaletteColour(11),
                    kE12 = fx::DefaultPaletteColour(12);

// In BothRanges, BROWNHEAD's three colours go to entries 2, 3 and 4 in order and PINKSKIN's two to
// 10 and 11; 1 and 12 stay. The two single-range cases show that a range is recoloured without
// help from the other.
INSTANTIATE_TEST_SUITE_P(Table, SoldierColourSets,
                         ::testing::Values(SetsCase{"BothRanges",
                                                    {{0, "BROWNHEAD"}, {1, "PINKSKIN"}},
                                                    {kE1, Rgb(100, 50, 0), Rgb(101, 51, 1), Rgb(102, 52, 2),
                                                     Rgb(250, 200, 200), Rgb(251, 201, 201), kE12}},
                                           SetsCase{"FirstRangeOnly",
                                                    {{0, "BLONDHEAD"}},
                                                    {kE1, Rgb(200, 180, 0), Rgb(201, 181, 1), Rgb(202, 182, 2), kE10,
                                                     kE11, kE12}},
                                           SetsCase{"SecondRangeOnly",
                                                    {{1, "DARKSKIN"}},
                                                    {kE1, kE2, kE3, kE4, Rgb(90, 60, 40), Rgb(91, 61, 41), kE12}},
                                           SetsCase{"NoneChosen", {}, {kE1, kE2, kE3, kE4, kE10, kE11, kE12}}),
                         [](const auto& info) { return info.param.name; });

// No image is opened here: the dialog works from the sets file alone.
TEST_F(SoldierColours, TheDialogListsEachRangeWithItsOwnSets) {
    colours.files = {QString::fromStdString(dat)};
    std::vector<QString> labels;
    std::vector<QStringList> items;
    colours.answer = QDialog::Rejected;
    colours.play = [&](TSoldierColoursForm& form) {
        EXPECT_TRUE(form.RangeSets.empty()) << "no file chosen yet";
        form.SetsBrowse->click();
        // The texts are copied while the dialog is being played and compared once it has closed.
        // Each combo box starts with "(none)", then lists its own range's sets in the file's
        // order.
        for (QLabel* label : form.RangeLabels) labels.push_back(label->text());
        for (QComboBox* combo : form.RangeSets) {
            QStringList names;
            for (int i = 0; i < combo->count(); ++i) names << combo->itemText(i);
            items.push_back(names);
        }
    };
    form->Actions().Action(QStringLiteral("SoldierColours"))->trigger();
    EXPECT_EQ(labels, (std::vector<QString>{"Range 0 (entries 2 to 4):", "Range 1 (entries 10 to 11):"}));
    EXPECT_EQ(items,
              (std::vector<QStringList>{{"(none)", "BLONDHEAD", "BROWNHEAD"}, {"(none)", "PINKSKIN", "DARKSKIN"}}));
    EXPECT_TRUE(colours.openFilter.contains("*.dat"));
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("SoldierColours"))->isChecked())
        << "Cancel leaves the colours off";
}

// The user need not press the radio button first: working on either kind's controls selects that
// kind.
TEST_F(SoldierColours, TypingAFileOrPickingASetChoosesItsKind) {
    colours.files = {QString::fromStdString(dat)};
    bool whole = false, sets = false;
    colours.answer = QDialog::Rejected;
    colours.play = [&](TSoldierColoursForm& f) {
        f.SetsBrowse->click();
        ASSERT_TRUE(f.SetsButton->isChecked());
        // A real key event is sent because QLineEdit emits textEdited for typing but not for
        // setText.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(f.WholeFile, &key);
        whole = f.WholeButton->isChecked() && f.WholeFile->text() == "a";
        ASSERT_EQ(f.RangeSets.size(), 2u);
        f.RangeSets[1]->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the user,
        // so the test emits it itself.
        emit f.RangeSets[1]->activated(2);
        sets = f.SetsButton->isChecked();
    };
    form->Actions().Action(QStringLiteral("SoldierColours"))->trigger();
    EXPECT_TRUE(whole);
    EXPECT_TRUE(sets);
}

TEST_F(SoldierColours, AWholeColPaletteTakesThePlaceOfTheImages) {
    ASSERT_EQ(form->OpenPath(dir / "soldier.sti"), rc::kOk);
    ChooseWhole(col);
    ASSERT_TRUE(colours.messages.empty()) << colours.messages[0].text.toStdString();
    // Entry i of the .col is (255 - i, i, 7), so column 1, entry 2, must be (253, 2, 7). No range
    // limits a whole palette: entries 1 and 12 change too.
    for (std::size_t i = 0; i < kRow.size(); ++i) EXPECT_EQ(At(int(i)), Rgb(255 - kRow[i], kRow[i], 7)) << i;
    // Entry 0's new colour is the see-through one.
    EXPECT_EQ(form->Picture().TransparentColor(), Rgb(255, 0, 7));
    // Entry 200 occurs nowhere in the image, yet the palette window shows its new colour, 255 -
    // 200 = 55.
    EXPECT_EQ(form->PaletteWindow().Grid->Colour(200), QColor(55, 200, 7));
}

TEST_F(SoldierColours, TurnOffAndCancel) {
    ASSERT_EQ(form->OpenPath(dir / "soldier.sti"), rc::kOk);
    ChooseSets({{0, "BROWNHEAD"}});
    const std::vector<std::uint32_t> recoloured = Row();
    // Without this check the later comparisons could pass with no recolouring at all.
    ASSERT_NE(recoloured, Designed());

    // Cancel: the colours stay on, and so does the item's check.
    Answer(QDialog::Rejected);
    // Triggering a checkable action flips its check before the dialog is answered, so the window
    // has to put it back after a Cancel.
    EXPECT_TRUE(form->Actions().Action(QStringLiteral("SoldierColours"))->isChecked());
    EXPECT_EQ(Row(), recoloured);

    // The dialog opens with the choice in use.
    bool sawChoice = false;
    colours.answer = QDialog::Rejected;
    colours.play = [&](TSoldierColoursForm& f) {
        // The file, the picked set, "(none)" at index 0 for the unpicked range and an enabled Turn
        // Off button together mean the dialog was filled from the choice in use, not from
        // defaults.
        sawChoice = f.SetsButton->isChecked() && f.SetsFile->text() == QString::fromStdString(dat) &&
                    f.RangeSets.size() == 2 && f.RangeSets[0]->currentText() == "BROWNHEAD" &&
                    f.RangeSets[1]->currentIndex() == 0 && f.TurnOffButton->isEnabled();
    };
    form->Actions().Action(QStringLiteral("SoldierColours"))->trigger();
    EXPECT_TRUE(sawChoice);

    Answer(TSoldierColoursForm::kTurnOff);
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("SoldierColours"))->isChecked());
    EXPECT_EQ(Row(), Designed());
    // Entry 3 was (101, 51, 1) under BROWNHEAD; the palette window must go back along with the
    // picture.
    EXPECT_EQ(form->PaletteWindow().Grid->Colour(3), QColor(3, 252, 1));
}

TEST_F(SoldierColours, TheSheetAndPlaybackAreRecolouredToo) {
    Settings().AllPagesinOne = true;
    ASSERT_EQ(form->OpenPath(dir / "soldier.sti"), rc::kOk);
    ChooseSets({{0, "BLONDHEAD"}, {1, "PINKSKIN"}});
    // The sheet: page 0 inside its line at (1, 1); the lines are entry 255's.
    for (std::size_t i = 0; i < kRow.size(); ++i)
        EXPECT_EQ(form->Picture().Bitmap().Pixel(1 + int(i), 1),
                  (std::vector<std::uint32_t>{kE1, Rgb(200, 180, 0), Rgb(201, 181, 1), Rgb(202, 182, 2),
                                              Rgb(250, 200, 200), Rgb(251, 201, 201), kE12})[i]);
    // Entry 255 is in neither range, so the sheet's lines keep their colour.
    EXPECT_EQ(form->Picture().Bitmap().Pixel(0, 0), fx::DefaultPaletteColour(255));

    Settings().AllPagesinOne = false;
    // The setting was changed directly, so the single page has to be laid out by hand before
    // playback starts.
    form->ShowPage();
    form->Actions().Action(QStringLiteral("Play"))->trigger();
    ASSERT_TRUE(form->Playing());
    form->AnimationFrame();  // page 1, one column right in the box
    ASSERT_EQ(form->Browser().Page(), 1);
    EXPECT_EQ(At(0), fx::DefaultPaletteColour(0)) << "the box around the page";
    // Row(1) starts at the page's left edge in the box, so index 2 is entry 3, BLONDHEAD's second
    // colour, and index 5 is entry 11, PINKSKIN's second.
    EXPECT_EQ(Row(1)[2], Rgb(201, 181, 1));
    EXPECT_EQ(Row(1)[5], Rgb(251, 201, 201));
    // Turned off while playing, the next frame is drawn as laid out.
    Answer(TSoldierColoursForm::kTurnOff);
    EXPECT_EQ(Row(1), Designed());
    form->StopAnimation();
}

TEST_F(SoldierColours, SaveAsWritesTheColoursDrawn) {
    ASSERT_EQ(form->OpenPath(dir / "soldier.sti"), rc::kOk);
    ChooseSets({{0, "BROWNHEAD"}, {1, "DARKSKIN"}});
    colours.saveChoice = QString::fromStdString(dir / "page.png");
    form->SaveAsBtnClick(form->Actions().Action(QStringLiteral("SaveAs")));
    // The indices must equal the row as stored, so the new colours are in the file's palette and
    // the pixels still name the same entries.
    const TPngImage png = LoadPngFile(dir / "page.png");
    ASSERT_TRUE(png.Indexed) << "the page's indices, with the palette drawn";
    EXPECT_EQ(png.Indices, kRow);
    ASSERT_EQ(png.PaletteCount(), 256);
    // The palette is a flat run of red, green, blue: entry 4 is at bytes 12 to 14.
    auto entry = [&](int i) { return Rgb(png.Palette[3 * i], png.Palette[3 * i + 1], png.Palette[3 * i + 2]); };
    EXPECT_EQ(entry(2), Rgb(100, 50, 0));
    EXPECT_EQ(entry(4), Rgb(102, 52, 2));
    EXPECT_EQ(entry(11), Rgb(91, 61, 41));
    EXPECT_EQ(entry(12), kE12);

    colours.saveChoice = QString::fromStdString(dir / "page.bmp");
    form->SaveAsBtnClick(form->Actions().Action(QStringLiteral("SaveAs")));
    const QImage bmp(QString::fromStdString(dir / "page.bmp"));
    ASSERT_EQ(bmp.size(), QSize(7, 1));
    // The BMP is checked by colour: column 3 is entry 4, BROWNHEAD's last, and column 4 is entry
    // 10, DARKSKIN's first.
    EXPECT_EQ(bmp.pixelColor(3, 0), QColor(102, 52, 2));
    EXPECT_EQ(bmp.pixelColor(4, 0), QColor(90, 60, 40));
}

TEST_F(SoldierColours, ANewImageIsDrawnWithTheSameSets) {
    fx::Sti other;
    // Every entry of this palette is (9, 9, 9), so any other colour in the row comes from the set.
    other.palette.assign(768, 9);
    other.pages = {IndexPage({kRow})};
    fx::WriteFile(Make("other.sti"), other.Build());
    ASSERT_EQ(form->OpenPath(dir / "soldier.sti"), rc::kOk);
    ChooseSets({{1, "PINKSKIN"}});
    // The choice belongs to the window, not to the image: moving to the next file applies the same
    // set on top of that file's own palette.
    form->Actions().Action(QStringLiteral("NextFile"))->trigger();
    ASSERT_EQ(Caption(), "Velmora - other.sti (7,1)");
    EXPECT_EQ(Row(), (std::vector<std::uint32_t>{Rgb(9, 9, 9), Rgb(9, 9, 9), Rgb(9, 9, 9), Rgb(9, 9, 9),
                                                 Rgb(250, 200, 200), Rgb(251, 201, 201), Rgb(9, 9, 9)}));
}

TEST_F(SoldierColours, AFileThatCannotBeReadChangesNothing) {
    ASSERT_EQ(form->OpenPath(dir / "soldier.sti"), rc::kOk);
    const std::string cut = Make("cut.dat");
    fx::Bytes bytes = ColourSetsFile(kRanges, kSets);
    bytes.resize(bytes.size() - 2);  // the last set's colours end early
    fx::WriteFile(cut, bytes);

    // The dialog says so beside the file and lists no ranges.
    bool said = false;
    colours.files = {QString::fromStdString(cut)};
    // OK is answered although the dialog shows a problem, so the window's own refusal is tested as
    // well as the dialog's.
    colours.answer = QDialog::Accepted;
    colours.play = [&](TSoldierColoursForm& f) {
        f.SetsBrowse->click();
        said = !f.SetsProblem->isHidden() && f.SetsProblem->text().contains("cut.dat") && f.RangeSets.empty();
    };
    form->Actions().Action(QStringLiteral("SoldierColours"))->trigger();
    EXPECT_TRUE(said);
    ASSERT_EQ(colours.messages.size(), 1u);
    // The message is the file's path, the result's text and the exit status in brackets.
    EXPECT_EQ(colours.messages[0].text.toStdString(), cut + ": " + ResultMessage(rc::kBadPaletteFile) + " (" +
                                                          std::to_string(ExitStatus(rc::kBadPaletteFile)) + ")");
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("SoldierColours"))->isChecked());
    // The refusal must leave the picture as it was, with no set partly applied.
    EXPECT_EQ(Row(), Designed());
    EXPECT_EQ(TIniFile(Ini()).ReadString("Main", "SoldierPalettes", "none"), "none") << "only a file used is kept";

    // No file named at all, likewise.
    colours.messages.clear();
    // The messages are cleared so that the count of one below belongs to this attempt.
    colours.files.clear();
    // Selects the whole-palette kind and leaves its file name empty.
    colours.play = [](TSoldierColoursForm& f) { f.WholeButton->setChecked(true); };
    form->Actions().Action(QStringLiteral("SoldierColours"))->trigger();
    ASSERT_EQ(colours.messages.size(), 1u);
    EXPECT_EQ(colours.messages[0].text, "No palette file is chosen.");
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("SoldierColours"))->isChecked());

    // A .col that is missing, likewise.
    colours.messages.clear();
    ChooseWhole(dir / "missing.col");
    ASSERT_EQ(colours.messages.size(), 1u);
    EXPECT_NE(colours.messages[0].text.indexOf("missing.col"), -1);
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("SoldierColours"))->isChecked());
}

TEST_F(SoldierColours, ASetNameTheFileNoLongerHasIsRefusedByName) {
    ASSERT_EQ(form->OpenPath(dir / "soldier.sti"), rc::kOk);
    colours.files = {QString::fromStdString(dat)};
    // The file is rewritten after BLONDHEAD is picked and before OK. It then has BROWNHEAD for
    // range 0 and PINKSKIN for range 1, so the pick no longer exists when the window applies the
    // choice.
    colours.play = [&](TSoldierColoursForm& f) {
        f.SetsBrowse->click();
        Pick(f, 0, "BLONDHEAD");
        // Meanwhile the file changes: its range 1 has only BROWNHEAD now.
        fx::WriteFile(dat, ColourSetsFile(kRanges, {kSets[1], kSets[2]}));
    };
    form->Actions().Action(QStringLiteral("SoldierColours"))->trigger();
    ASSERT_EQ(colours.messages.size(), 1u);
    // The message has to name the missing set, and the colours stay off instead of falling back to
    // another set.
    EXPECT_NE(colours.messages[0].text.indexOf("BLONDHEAD"), -1);
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("SoldierColours"))->isChecked());
    EXPECT_EQ(Row(), Designed());
}

TEST_F(SoldierColours, TheSetsFileIsRememberedOnceUsedAndTheColoursStartOff) {
    ASSERT_EQ(form->OpenPath(dir / "soldier.sti"), rc::kOk);
    EXPECT_EQ(form->SoldierColoursDialog(), nullptr) << "nothing made before it is chosen";
    // Opening an image and closing the window must not create a settings file.
    form.reset();
    EXPECT_FALSE(std::filesystem::exists(Ini()));

    form = std::make_unique<TMainForm>();
    ASSERT_EQ(form->OpenPath(dir / "soldier.sti"), rc::kOk);
    ChooseSets({{0, "BLONDHEAD"}});
    EXPECT_EQ(TIniFile(Ini()).ReadString("Main", "SoldierPalettes", "none"), dat);
    // Comparing the whole text shows that neither the picked sets nor the on state is stored, just
    // the file's path.
    EXPECT_EQ(fx::ReadText(Ini()), "[Main]\nSoldierPalettes=" + dat + "\n") << "no other key";

    form.reset();
    // As after a restart: the defaults first, then what the file holds, then a new window.
    Settings() = TSettings{};
    LoadSettings();
    form = std::make_unique<TMainForm>();
    ASSERT_EQ(form->OpenPath(dir / "soldier.sti"), rc::kOk);
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("SoldierColours"))->isChecked());
    EXPECT_EQ(Row(), Designed());
    // The dialog offers the file with its ranges listed.
    std::size_t ranges = 0;
    QString file;
    colours.answer = QDialog::Rejected;
    // Nothing is browsed here, so the name and both ranges come from the remembered path.
    colours.play = [&](TSoldierColoursForm& f) {
        file = f.SetsFile->text();
        ranges = f.RangeSets.size();
    };
    form->Actions().Action(QStringLiteral("SoldierColours"))->trigger();
    EXPECT_EQ(file.toStdString(), dat);
    EXPECT_EQ(ranges, 2u);
}

TEST_F(SoldierColours, WithShadowsTheRecolouredSpriteKeepsItsShadow) {
    fx::Sti sti;
    sti.pages = {IndexPage({{2, 254}})};
    fx::WriteFile(Make("shadowed.sti"), sti.Build());
    form->show();
    ASSERT_EQ(form->OpenPath(dir / "shadowed.sti"), rc::kOk);
    // The .col gives entry 254 the colour (1, 254, 7), which must not be seen: with shadows on,
    // that pixel shows the grey workspace darkened to 61 while entry 2 becomes (253, 2, 7).
    ChooseWhole(col);
    form->Actions().Action(QStringLiteral("GameShadows"))->trigger();
    QApplication::processEvents();
    const QImage shown = form->Picture().grab().toImage();
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(253, 2, 7));
    EXPECT_EQ(shown.pixelColor(1, 0), QColor(61, 61, 61));
}

}  // namespace

namespace {

// A ja2pal.dat of `count` ranges of one entry each, one set a range.
std::vector<std::uint8_t> ManyRanges(int count) {
    // The count is written low byte first in four bytes: 256 is 0, 1, 0, 0. Entry numbers are
    // single bytes, so count may be at most 256.
    std::vector<std::uint8_t> b = {std::uint8_t(count), std::uint8_t(count >> 8), 0, 0};
    b.insert(b.end(), std::size_t(count), 1);
    // First and last entry are the same, so range i covers entry i alone.
    for (int i = 0; i < count; ++i) b.push_back(std::uint8_t(i)), b.push_back(std::uint8_t(i));
    b.insert(b.end(), {std::uint8_t(count), std::uint8_t(count >> 8), 0, 0});
    for (int i = 0; i < count; ++i) {
        std::string name = "SET" + std::to_string(i);
        // Names take a fixed 30 bytes, padded with zeros. A set is thus 1 + 30 + 1 + 3 = 35 bytes,
        // and a file of two ranges is 4 + 2 + 4 + 4 + 70 = 84 bytes.
        name.resize(30, '\0');
        b.push_back(std::uint8_t(i));
        b.insert(b.end(), name.begin(), name.end());
        b.insert(b.end(), {1, 255, 0, 0});
    }
    return b;
}

// A file of many ranges scrolls them: the dialog stays as tall as a dozen
// rows make it, so its buttons stay on the screen; one of few ranges shows
// them all without a scroll bar. (A file of 256 ranges once made the dialog
// taller than the screen, its OK button out of reach.)
TEST_F(MainFormTest, SoldierColoursScrollsTheRangesOfAManyRangedFile) {
    // The order matters: the case of 12 ranges records the height that the scrolling cases after
    // it are measured against.
    const struct {
        const char* name;
        int ranges;
        bool scrolls;
    } cases[] = {{"Two", 2, false}, {"ADozen", 12, false}, {"Forty", 40, true}, {"EveryEntry", 256, true}};
    int dozenHeight = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dat = Make(std::string(c.name) + ".dat");
        fx::WriteFile(dat, ManyRanges(c.ranges));
        TSoldierColoursForm dialog;
        TColourChoice choice;
        choice.setsFile = dat;
        // Show fills the dialog from the choice and reads the sets file; Qt's own show, further
        // down, puts it on the screen. No modal loop is run, so its layout can be measured.
        dialog.Show(choice, false);
        ASSERT_EQ(dialog.RangeSets.size(), std::size_t(c.ranges));
        dialog.show();
        QApplication::processEvents();
        const QScrollBar* bar = dialog.RangesView->verticalScrollBar();
        // A scroll bar's maximum is above 0 just when the contents are taller than the view, which
        // is known once the layout events have run.
        EXPECT_EQ(bar->maximum() > 0, c.scrolls);
        if (c.ranges == 12) dozenHeight = dialog.height();
        if (c.scrolls) {
            // Fails if the cases are reordered so that a scrolling one comes before the dozen.
            ASSERT_GT(dozenHeight, 0);
            // Two pixels of slack are allowed over the dozen's height.
            EXPECT_LE(dialog.height(), dozenHeight + 2);
            // The last range is reached by scrolling.
            dialog.RangesView->ensureWidgetVisible(dialog.RangeSets.back());
            QApplication::processEvents();
            // Showing the last combo box must take the bar to its very end, so nothing lies below
            // the last range.
            EXPECT_EQ(bar->value(), bar->maximum());
        } else {
            EXPECT_TRUE(dialog.RangeSets.back()->isVisibleTo(&dialog));
        }
        EXPECT_TRUE(dialog.OkButton->isVisibleTo(&dialog));
    }
}

}  // namespace
