// The main window's additions: zoom, free window size, checkerboard,
// playback, status bar, palette window, first and last file and page, the
// icon; that with all of them off the window is as laid out; and that they
// survive a restart through the settings file.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <filesystem>

#include "app/PaletteFrm.h"
#include "formats/Check.h"
#include "formats/Results.h"
#include "platform/IniFile.h"
#include "tests/gui/mainform_fixture.h"

namespace {

using mf::MainFormTest;

// sendEvent runs the handler before it returns, so a test can check the result on the next line
// and the event can live on the stack. The target gets the key directly, whatever widget has the
// focus.
void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &event);
}

// The turn goes into the angle delta, where 120 is one notch of a common wheel; the pixel delta
// stays empty. The point is in the target's own coordinates, and the global position is worked out
// from it so that the two agree.
void Wheel(QWidget* target, QPoint at, int delta, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// Adds to the main window fixture a restart, the path of the settings file, a file to play and a
// look at single pixels of the bitmap on show.
class AdditionsTest : public MainFormTest {
protected:
    // The form made anew, as at the next start of the program.
    void Restart() {
        // The old form has to go first: the assignment below would build the new form while the
        // old one still lived, and anything the old one wrote on its way out would come after the
        // settings had been read.
        form.reset();
        LoadSettings();
        form = std::make_unique<TMainForm>();
    }
    // The file need not exist: one test checks that it is absent, another writes it before a
    // restart.
    std::string Ini() const { return dir / "velmora.ini"; }
    // Three pages with different sizes and offsets: 2 x 2 of entry 1 at
    // (0, 0), 1 x 1 of entry 2 at (3, 1), 2 x 1 of entry 3 at (-1, 2).
    // The box of all of them: columns -1 to 3, rows 0 to 2.
    std::string Walker() {
        // The arguments of SolidPage are width, height, palette entry, then the column and row
        // offsets. Negative and positive offsets are mixed so that the common box does not begin
        // at column 0 and is wider than any single page.
        fx::Sti sti;
        sti.pages = {fx::SolidPage(2, 2, 1, 0, 0), fx::SolidPage(1, 1, 2, 3, 1), fx::SolidPage(2, 1, 3, -1, 2)};
        const std::string path = Make("walker.sti");
        fx::WriteFile(path, sti.Build());
        return path;
    }
    // Column and row count within the bitmap. During playback the bitmap is the box of all pages,
    // so a page's pixel is found at its offset less the box's left and top edge.
    std::uint32_t Pixel(int x, int y) const { return form->Picture().Bitmap().Pixel(x, y); }
};

// --- with every addition off

TEST_F(AdditionsTest, AllOffTheWindowIsAsLaidOut) {
    form->show();
    QApplication::processEvents();
    // The menu bar's height depends on style and font, so it is taken from the live form and added
    // to the fixed part: at least 442 x 230 and at most 643 x 509, each plus the menu bar's
    // height.
    const int menu = form->menuBar()->height();
    EXPECT_EQ(form->minimumSize(), QSize(450 - 8, 276 - 46 + menu));
    EXPECT_EQ(form->maximumSize(), QSize(651 - 8, 555 - 46 + menu));
    EXPECT_EQ(form->findChild<QToolBar*>(QStringLiteral("ToolBar"))->height() +
                  form->findChild<QStackedWidget*>(QStringLiteral("Notebook"))->height(),
              230)
        << "no status bar takes room";
    // The form is on screen here, so a false isVisible speaks of the bar itself and not of a
    // hidden parent.
    EXPECT_FALSE(form->statusBar()->isVisible());
    EXPECT_FALSE(form->PaletteWindow().isVisible());
    EXPECT_FALSE(form->Playing());
    EXPECT_EQ(form->Picture().Zoom(), 1);
    EXPECT_FALSE(form->Picture().Fit());
    EXPECT_FALSE(form->Picture().Checkerboard());
    for (QAction* a :
         {form->Actions().Action(QStringLiteral("FitToWindow")), form->Actions().Action(QStringLiteral("Checkerboard")),
          form->Actions().Action(QStringLiteral("FreeWindowSize")),
          form->Actions().Action(QStringLiteral("ShowStatusBar")),
          form->Actions().Action(QStringLiteral("ShowPalette")), form->Actions().Action(QStringLiteral("Play"))})
        EXPECT_FALSE(a->isChecked()) << a->objectName().toStdString();
    for (QAction* a : form->Actions().Menu(QStringLiteral("PictureMenu"))->actions())
        EXPECT_TRUE(a->shortcut().isEmpty()) << "the window serves the keys: " << a->objectName().toStdString();

    // A picture is shown at its own size, and the standard keys still step.
    Sti("a.sti", {{4, 3}});
    // The second file has two pages, so that Space can be seen to step to the next file and
    // Ctrl+Space to the next page.
    Sti("b.sti", {{5, 2}, {6, 1}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), rc::kOk);
    EXPECT_EQ(form->Picture().size(), QSize(4, 3));
    Press(form.get(), Qt::Key_Space);
    EXPECT_EQ(Caption(), "Velmora - b.sti (5,2)");
    Press(form.get(), Qt::Key_Space, Qt::ControlModifier);
    // The counter reads files / file / pages / page, the positions counted from 1: the second of
    // two files, at the second of its two pages.
    EXPECT_EQ(Counter(), "2/2/2/2");
}

TEST_F(AdditionsTest, NothingIsWrittenUntilTheUserChangesAnAddition) {
    Sti("a.sti", {{4, 3}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), rc::kOk);
    Press(form.get(), Qt::Key_Space);
    // Destroying the form before looking covers a write made at closing as well as one made while
    // stepping.
    form.reset();
    EXPECT_FALSE(std::filesystem::exists(Ini()));
}

// --- zoom

struct KeyCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits.
    std::string name;
    int startZoom = 1;
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // Not looked at when fit is true, since the fitted factor depends on the size of the window.
    int zoom = 1;      // the factor afterwards
    bool fit = false;  // fitted afterwards
};

// GoogleTest finds this overload by the argument's type and prints the case's name in a failure
// instead of its raw bytes.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class ZoomKeys : public MainFormTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ZoomKeys, StepTheZoom) {
    const KeyCase& c = GetParam();
    Sti("a.sti", {{10, 8}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), rc::kOk);
    // Sets the factor the key starts from. The keys move along a ladder of factors, not by one
    // each time: from 4 up is 6, from 12 down is 8, and the ends are 1 and 16.
    form->ZoomAbout(c.startZoom, QPoint());
    Press(form.get(), c.key, c.modifiers);
    EXPECT_EQ(form->Picture().Fit(), c.fit);
    if (!c.fit) {
        EXPECT_EQ(form->Picture().Zoom(), c.zoom);
        EXPECT_EQ(form->Picture().size(), QSize(10 * c.zoom, 8 * c.zoom));
    }
}

// A case that leaves out a field takes the default from KeyCase. CtrlPlusIsNotZoom thus starts at
// 1 and expects 1: with Ctrl held, the key must leave the factor alone.
INSTANTIATE_TEST_SUITE_P(
    Table, ZoomKeys,
    ::testing::Values(KeyCase{.name = "PlusFromOne", .key = Qt::Key_Plus, .zoom = 2},
                      KeyCase{.name = "EqualsLikePlus", .key = Qt::Key_Equal, .zoom = 2},
                      KeyCase{.name = "ShiftedPlus", .key = Qt::Key_Plus, .modifiers = Qt::ShiftModifier, .zoom = 2},
                      KeyCase{.name = "PlusFromFourIsSix", .startZoom = 4, .key = Qt::Key_Plus, .zoom = 6},
                      KeyCase{.name = "PlusStopsAtSixteen", .startZoom = 16, .key = Qt::Key_Plus, .zoom = 16},
                      KeyCase{.name = "MinusFromTwelve", .startZoom = 12, .key = Qt::Key_Minus, .zoom = 8},
                      KeyCase{.name = "MinusStopsAtOne", .key = Qt::Key_Minus, .zoom = 1},
                      KeyCase{.name = "ZeroIsActualSize", .startZoom = 8, .key = Qt::Key_0, .zoom = 1},
                      KeyCase{.name = "FFits", .startZoom = 3, .key = Qt::Key_F, .fit = true},
                      KeyCase{.name = "CtrlPlusIsNotZoom", .key = Qt::Key_Plus, .modifiers = Qt::ControlModifier}),
    [](const auto& info) { return info.param.name; });

TEST_F(AdditionsTest, ZoomStaysAcrossPagesAndFilesAndCopyTakesTheOwnSize) {
    Sti("a.sti", {{4, 3}, {2, 5}});
    Sti("b.sti", {{7, 1}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), rc::kOk);
    // Two presses take the factor from 1 through 2 to 3. The sizes below are therefore three times
    // the picture's: page 2 of 2 x 5 gives 6 x 15, and b.sti of 7 x 1 gives 21 x 3.
    Press(form.get(), Qt::Key_Plus);
    Press(form.get(), Qt::Key_Plus);
    ASSERT_EQ(form->Picture().Zoom(), 3);
    form->Actions().Button(QStringLiteral("NextPageBtn"))->click();
    EXPECT_EQ(form->Picture().size(), QSize(6, 15));
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    EXPECT_EQ(form->Picture().size(), QSize(21, 3));
    EXPECT_EQ(Caption(), "Velmora - b.sti (7,1)") << "the caption gives the picture's own size";

    form->CopyBtnClick(form->Actions().Button(QStringLiteral("CopyBtn")));
    EXPECT_EQ(ui.clipboard.size(), QSize(7, 1));
    // Set before the click, because the handler takes the file name from here. The file is then
    // read back to measure what was really written.
    ui.saveChoice = QString::fromStdString(dir / "saved.bmp");
    form->SaveAsBtnClick(form->Actions().Button(QStringLiteral("SaveAsBtn")));
    EXPECT_EQ(QImage(ui.saveChoice).size(), QSize(7, 1)) << "Save as writes the picture at its own size";
}

TEST_F(AdditionsTest, CtrlWheelZoomsAboutThePointer) {
    Sti("big.sti", {{300, 300}});
    ASSERT_EQ(form->OpenPath(dir / "big.sti"), rc::kOk);
    // The scroll bars get their range from the layout, so the form has to be shown and its events
    // handled before a zoom can scroll to the point under the pointer.
    form->show();
    QApplication::processEvents();
    // The wheel is sent to the viewport, the widget that lies under the pointer in a scroll area,
    // and the points are in its coordinates.
    QWidget* viewport = form->View().viewport();
    // Without Ctrl the wheel does not zoom.
    Wheel(viewport, QPoint(30, 20), 120, Qt::NoModifier);
    EXPECT_EQ(form->Picture().Zoom(), 1);
    // The picture point (30, 20) under the pointer stays under it: at
    // factor 2 it lies at (60, 40) in the control, scrolled by (30, 20).
    Wheel(viewport, QPoint(30, 20), 120, Qt::ControlModifier);
    ASSERT_EQ(form->Picture().Zoom(), 2);
    EXPECT_EQ(form->View().horizontalScrollBar()->value(), 30);
    EXPECT_EQ(form->View().verticalScrollBar()->value(), 20);
    // A wheel of finer steps zooms once its turns add up to a notch.
    Wheel(viewport, QPoint(30, 20), 60, Qt::ControlModifier);
    // Half a notch, 60 of 120, changes nothing yet. It has to be kept, since the next 60 completes
    // the notch and moves the factor to 3.
    EXPECT_EQ(form->Picture().Zoom(), 2);
    Wheel(viewport, QPoint(30, 20), 60, Qt::ControlModifier);
    EXPECT_EQ(form->Picture().Zoom(), 3);
    // Still picture point (30, 20) under the pointer: at factor 3 it lies
    // at (90, 60), scrolled by (60, 40).
    EXPECT_EQ(form->View().horizontalScrollBar()->value(), 60);
    EXPECT_EQ(form->View().verticalScrollBar()->value(), 40);
    // A full notch the other way steps back at once; no remainder of the earlier turns may be left
    // to hold it up.
    Wheel(viewport, QPoint(30, 20), -120, Qt::ControlModifier);
    EXPECT_EQ(form->Picture().Zoom(), 2);
}

TEST_F(AdditionsTest, PanningWorksAtEveryZoom) {
    // Large enough to leave at least 10 columns and 5 rows to scroll even at factor 1, the
    // smallest of the three.
    Sti("big.sti", {{500, 500}});
    ASSERT_EQ(form->OpenPath(dir / "big.sti"), rc::kOk);
    form->show();
    QApplication::processEvents();
    for (int zoom : {1, 3, 16}) {
        SCOPED_TRACE(zoom);
        form->ZoomAbout(zoom, QPoint());
        QScrollBar* across = form->View().horizontalScrollBar();
        QScrollBar* down = form->View().verticalScrollBar();
        // Back to the top left corner, so that the values after the drag are the distance dragged,
        // whatever the zoom did to the bars.
        across->setValue(0);
        down->setValue(0);
        // The picture follows the pointer: dragging from (50, 50) to (40, 45) moves it 10 left and
        // 5 up, which raises the bars by 10 and 5. The distance is in screen pixels, so it is the
        // same at each factor.
        form->View().MouseDown(Qt::RightButton, Qt::NoModifier, 50, 50);
        form->View().MouseMove(Qt::RightButton, Qt::NoModifier, 40, 45);
        EXPECT_EQ(across->value(), 10);
        EXPECT_EQ(down->value(), 5);
        // Ends the drag, so that the next factor starts with a fresh press.
        form->View().MouseUp(Qt::RightButton, Qt::NoModifier, 40, 45);
    }
}

TEST_F(AdditionsTest, FitFollowsTheWindow) {
    form->show();
    QApplication::processEvents();
    Sti("wide.sti", {{20, 10}});
    ASSERT_EQ(form->OpenPath(dir / "wide.sti"), rc::kOk);
    Press(form.get(), Qt::Key_F);
    ASSERT_TRUE(form->Picture().Fit());
    // The room the viewport has when no scroll bars are shown. A fitted picture keeps its
    // proportions, so it touches this box on at least one side and passes it on neither.
    const QSize box = form->View().maximumViewportSize();
    const QSize fitted = form->Picture().size();
    EXPECT_TRUE(fitted.width() == box.width() || fitted.height() == box.height()) << fitted.width();
    EXPECT_LE(fitted.width(), box.width());
    EXPECT_LE(fitted.height(), box.height());
    // A key zooms from the fitted factor on and ends the fitting.
    Press(form.get(), Qt::Key_0);
    EXPECT_FALSE(form->Picture().Fit());
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("FitToWindow"))->isChecked());
    EXPECT_EQ(form->Picture().size(), QSize(20, 10));
}

// --- free window size

TEST_F(AdditionsTest, FreeWindowSizeLiftsTheLimitsAndEnterFillsTheScreen) {
    form->show();
    QApplication::processEvents();
    // Taken before the switch, as the value that must come back when the free size is switched off
    // again.
    const QSize standardMax = form->maximumSize();
    form->Actions().Action(QStringLiteral("FreeWindowSize"))->trigger();
    // QWIDGETSIZE_MAX is Qt's value for a widget without an upper limit. The 900 x 700 that
    // follows lies beyond the standard maximum width of 643, so it would be cut down if the limit
    // still held.
    EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    form->resize(900, 700);
    EXPECT_EQ(form->size(), QSize(900, 700));
    Press(form.get(), Qt::Key_Return);
    // A change of window state arrives through events, so they are handled before the state is
    // asked for.
    QApplication::processEvents();
    EXPECT_TRUE(form->isMaximized());
    Press(form.get(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_FALSE(form->isMaximized());
    form->Actions().Action(QStringLiteral("FreeWindowSize"))->trigger();
    EXPECT_EQ(form->maximumSize(), standardMax);
    // Bringing the limit back must also shrink the window, which was 900 wide before it was
    // maximised.
    EXPECT_LE(form->width(), standardMax.width());
}

// --- settings survive a restart

TEST_F(AdditionsTest, ZoomAndCheckedItemsSurviveARestart) {
    // No file is open: the zoom is a state of the window and can be changed and kept without a
    // picture.
    Press(form.get(), Qt::Key_Plus);
    Press(form.get(), Qt::Key_Plus);
    form->Actions().Action(QStringLiteral("Checkerboard"))->trigger();
    form->Actions().Action(QStringLiteral("FreeWindowSize"))->trigger();
    form->Actions().Action(QStringLiteral("ShowStatusBar"))->trigger();
    form->Actions().Menu(QStringLiteral("FrameRateMenu"))->findChild<QAction*>("FrameRate30")->trigger();
    Restart();
    EXPECT_EQ(form->Picture().Zoom(), 3);
    EXPECT_TRUE(form->Actions().Action(QStringLiteral("Checkerboard"))->isChecked());
    EXPECT_TRUE(form->Picture().Checkerboard());
    EXPECT_TRUE(form->Actions().Action(QStringLiteral("FreeWindowSize"))->isChecked());
    EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_TRUE(form->Actions().Action(QStringLiteral("ShowStatusBar"))->isChecked());
    // The restarted form is not shown, so isVisible would be false for any of its children.
    // isHidden tells whether the bar itself has been switched off.
    EXPECT_FALSE(form->statusBar()->isHidden());
    EXPECT_EQ(Settings().FrameRate, 30);
    EXPECT_TRUE(form->Actions().Menu(QStringLiteral("FrameRateMenu"))->findChild<QAction*>("FrameRate30")->isChecked());

    // In section Main, beside what the settings dialog writes.
    const TIniFile ini(Ini());
    // The fallbacks of 0 and false differ from the expected values, so a key missing from the file
    // makes the check fail.
    EXPECT_EQ(ini.ReadInteger("Main", "Zoom", 0), 3);
    EXPECT_TRUE(ini.ReadBool("Main", "Checkerboard", false));
    EXPECT_TRUE(ini.ReadBool("Main", "FreeWindowSize", false));
    EXPECT_TRUE(ini.ReadBool("Main", "StatusBar", false));
    EXPECT_EQ(ini.ReadInteger("Main", "FrameRate", 0), 30);

    // Fitting too, and switching off again.
    Press(form.get(), Qt::Key_F);
    // The second trigger clears the mark set before the first restart. This shows that an off
    // state is stored too and that the old true does not stay in the file.
    form->Actions().Action(QStringLiteral("Checkerboard"))->trigger();
    Restart();
    EXPECT_TRUE(form->Picture().Fit());
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("Checkerboard"))->isChecked());
}

TEST_F(AdditionsTest, ValuesOutOfRangeReadAsTheDefaults) {
    // Written before Restart, which is where the settings are read. 99 lies above the highest
    // factor of 16, a rate of 0 gives no frame interval, and x is no truth value; each falls back
    // by itself to 1, 15 and off.
    fx::WriteText(Ini(), "[Main]\r\nZoom=99\r\nFrameRate=0\r\nCheckerboard=x\r\n");
    Restart();
    EXPECT_EQ(form->Picture().Zoom(), 1);
    EXPECT_EQ(Settings().FrameRate, 15);
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("Checkerboard"))->isChecked());
}

// --- playback

TEST_F(AdditionsTest, PlaybackDrawsEveryPageAtItsOffsetsInOneBox) {
    ASSERT_EQ(form->OpenPath(Walker()), rc::kOk);
    Press(form.get(), Qt::Key_P);
    ASSERT_TRUE(form->Playing());
    EXPECT_TRUE(form->Actions().Action(QStringLiteral("Play"))->isChecked());
    // Whole milliseconds, rounded down: 1000 / 15 is 66.
    EXPECT_EQ(form->FrameInterval(), 1000 / 15);
    // Entry 0 fills whatever part of the box the current page does not cover.
    const std::uint32_t clear = fx::DefaultPaletteColour(0);
    // Page 1 first (the page on screen), at column 0 - (-1) = 1.
    ASSERT_EQ(form->Picture().Bitmap().Width(), 5);
    // Columns -1 to 3 make a width of 5 and rows 0 to 2 a height of 3. The bitmap keeps this size
    // from frame to frame, so the figure moves within it instead of the picture changing size.
    ASSERT_EQ(form->Picture().Bitmap().Height(), 3);
    EXPECT_EQ(Pixel(1, 0), fx::DefaultPaletteColour(1));
    EXPECT_EQ(Pixel(2, 1), fx::DefaultPaletteColour(1));
    EXPECT_EQ(Pixel(0, 0), clear);
    EXPECT_EQ(Counter(), "1/1/3/1");

    // Called directly to step one frame at a time. The test does not run the event loop in
    // between, so the timer cannot add frames of its own.
    form->AnimationFrame();
    EXPECT_EQ(Counter(), "1/1/3/2") << "the counter follows the page";
    EXPECT_EQ(Caption(), "Velmora - walker.sti (1,1)");
    // Page 2 has offsets (3, 1): column 3 - (-1) = 4, row 1.
    EXPECT_EQ(Pixel(4, 1), fx::DefaultPaletteColour(2));
    EXPECT_EQ(Pixel(1, 0), clear) << "the previous page is gone";

    form->AnimationFrame();
    // Page 3 has offsets (-1, 2) and is two wide: columns 0 and 1 of row 2.
    EXPECT_EQ(Pixel(0, 2), fx::DefaultPaletteColour(3));
    EXPECT_EQ(Pixel(1, 2), fx::DefaultPaletteColour(3));
    EXPECT_EQ(Pixel(4, 1), clear);
    form->AnimationFrame();
    EXPECT_EQ(Counter(), "1/1/3/1") << "playback loops";

    // P again stops and shows the page as a step would.
    Press(form.get(), Qt::Key_P);
    EXPECT_FALSE(form->Playing());
    // Outside playback the bitmap is the page alone, 2 x 2 for page 1, without the box around it.
    EXPECT_EQ(form->Picture().Bitmap().Width(), 2);
    EXPECT_EQ(form->Picture().Bitmap().Height(), 2);
}

TEST_F(AdditionsTest, TheTimerPlaysOnTheEventLoop) {
    ASSERT_EQ(form->OpenPath(Walker()), rc::kOk);
    // The highest rate used here keeps the wait short: a frame is due after 1000 / 60 = 16 ms.
    form->Actions().Menu(QStringLiteral("FrameRateMenu"))->findChild<QAction*>("FrameRate60")->trigger();
    Press(form.get(), Qt::Key_P);
    ASSERT_TRUE(form->Playing());
    EXPECT_EQ(form->FrameInterval(), 1000 / 60);
    // Leaves as soon as the page changes. The 200 rounds, each sleeping at least 2 ms, give over
    // 400 ms for one frame of 16 ms, so a slow machine has time and a dead timer still ends the
    // test.
    for (int i = 0; i < 200 && Counter() == "1/1/3/1"; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    EXPECT_NE(Counter(), "1/1/3/1");
}

struct StopCase {
    std::string name;
    // The directory is passed in because the actions in the table are plain lambdas without access
    // to the fixture.
    std::function<void(TMainForm&, const std::string& dir)> act;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class PlaybackStops : public AdditionsTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(PlaybackStops, ByEveryWayOn) {
    // A second file in the directory gives the file steps somewhere to go and the Open case
    // something to open.
    Sti("other.sti", {{3, 3}});
    ASSERT_EQ(form->OpenPath(Walker()), rc::kOk);
    Press(form.get(), Qt::Key_P);
    ASSERT_TRUE(form->Playing());
    GetParam().act(*form, dir.path());
    EXPECT_FALSE(form->Playing());
    // The menu's check mark has to follow playback, or the next use of the item would start from
    // the wrong state.
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("Play"))->isChecked());
}

// Each case is one way for the user to move on while playing. Drop names an x.bmp that the test
// does not create: playback has to end even though there is no such file to show.
INSTANTIATE_TEST_SUITE_P(
    Table, PlaybackStops,
    ::testing::Values(
        StopCase{"FileStep", [](TMainForm& f, const std::string&) { Press(&f, Qt::Key_Space); }},
        StopCase{"PageStep", [](TMainForm& f, const std::string&) { Press(&f, Qt::Key_Right, Qt::ControlModifier); }},
        StopCase{"ToolButton",
                 [](TMainForm& f, const std::string&) { f.Actions().Button(QStringLiteral("NextPageBtn"))->click(); }},
        StopCase{"Home", [](TMainForm& f, const std::string&) { Press(&f, Qt::Key_Home); }},
        StopCase{"Open", [](TMainForm& f, const std::string& d) { f.OpenPath(d + "/other.sti"); }},
        StopCase{"Drop",
                 [](TMainForm& f, const std::string& d) { f.DropFiles({QString::fromStdString(d + "/x.bmp")}); }}),
    [](const auto& info) { return info.param.name; });

TEST_F(AdditionsTest, NothingToPlayInOnePageOrAPicture) {
    Sti("one.sti", {{3, 3}});
    ASSERT_EQ(form->OpenPath(dir / "one.sti"), rc::kOk);
    Press(form.get(), Qt::Key_P);
    EXPECT_FALSE(form->Playing());
    mf::WriteBmp(Make("p.bmp"), 4, 4);
    ASSERT_EQ(form->OpenPath(dir / "p.bmp"), rc::kOk);
    Press(form.get(), Qt::Key_P);
    EXPECT_FALSE(form->Playing());
    // Playing was refused, so the item must not be left checked by the attempt.
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("Play"))->isChecked());
}

// --- status bar and palette window

TEST_F(AdditionsTest, StatusBarNamesThePixelThePageAndTheZoom) {
    form->Actions().Action(QStringLiteral("ShowStatusBar"))->trigger();
    fx::Sti sti;
    // Size 4 x 2, offsets 3 and -4, then the packed rows. A byte of 0x80 plus n stands for n
    // see-through pixels, a smaller one for that many entries which follow, and 0 ends the row.
    // The rows are 0 0 5 6 and 0 0 7 8, so pixel (3, 1) is entry 8.
    sti.pages = {fx::Page{4, 2, 3, -4, {0x82, 2, 5, 6, 0, 0x82, 2, 7, 8, 0}}};
    fx::WriteFile(Make("half.sti"), sti.Build());
    ASSERT_EQ(form->OpenPath(dir / "half.sti"), rc::kOk);
    form->ZoomAbout(2, QPoint());
    // The signal carries a point of the zoomed control: at factor 2, (6, 3) divides down to pixel
    // (3, 1).
    emit form->Picture().MouseMove(Qt::NoButton, Qt::NoModifier, 6, 3);  // picture pixel (3, 1)
    const std::uint32_t c = fx::DefaultPaletteColour(8);
    const QString text = form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text();
    EXPECT_TRUE(text.contains("3, 1  index 8")) << text.toStdString();
    // Colours are packed with red in the low byte, then green, then blue.
    EXPECT_TRUE(text.contains(QString("RGB %1, %2, %3").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg(c >> 16)))
        << text.toStdString();
    EXPECT_TRUE(text.contains("page 1/1: 4 x 2, offsets 3, -4")) << text.toStdString();
    EXPECT_TRUE(text.contains("zoom 200%")) << text.toStdString();
    // The first pixel belongs to a see-through run and is reported as index 0, not as missing.
    emit form->Picture().MouseMove(Qt::NoButton, Qt::NoModifier, 0, 0);
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().contains("0, 0  index 0"))
        << form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().toStdString();
}

TEST_F(AdditionsTest, StatusBarOverATrueColourPictureHasNoIndex) {
    form->Actions().Action(QStringLiteral("ShowStatusBar"))->trigger();
    // The pixels are 16-bit values with red in the top five bits. 0xF800 is full red, 31, which
    // becomes 31 * 8 = 248 in eight bits; it is the second pixel, so it is read at (1, 0).
    fx::WriteFile(Make("true.sti"), fx::TrueColorSti(2, 1, {0x07E0, 0xF800}));
    ASSERT_EQ(form->OpenPath(dir / "true.sti"), rc::kOk);
    emit form->Picture().MouseMove(Qt::NoButton, Qt::NoModifier, 1, 0);
    const QString text = form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text();
    EXPECT_TRUE(text.startsWith("1, 0    RGB 248, 0, 0")) << text.toStdString();
    EXPECT_FALSE(text.contains("index")) << text.toStdString();
}

TEST_F(AdditionsTest, StatusBarSaysWhyAnOpenFailed) {
    form->Actions().Action(QStringLiteral("ShowStatusBar"))->trigger();
    fx::WriteText(Make("broken.sti"), "not an image at all");
    form->OpenPath(dir / "broken.sti");
    // The bar shows the message for the result, followed by the exit status of the same result in
    // brackets. The check for (7) below pins the number itself, which this expression alone would
    // not.
    const QString expected =
        QString::fromStdString(ResultMessage(rc::kNotSti)) + QString(" (%1)").arg(ExitStatus(rc::kNotSti));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text(), expected);
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().endsWith("(7)"));
    // The next image that opens replaces the words.
    Sti("good.sti", {{2, 2}});
    ASSERT_EQ(form->OpenPath(dir / "good.sti"), rc::kOk);
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().contains("2 x 2"))
        << form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().toStdString();
    // A step onto the damaged file says so too.
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text(), expected);
}

// The problems check finds in the file on screen, in its words, at the
// status bar's right; nothing there for a file without problems.
TEST_F(AdditionsTest, StatusBarShowsWhatCheckFinds) {
    form->Actions().Action(QStringLiteral("ShowStatusBar"))->trigger();
    fx::Sti sti;
    sti.pages = {fx::SolidPage(2, 2, 5), fx::SolidPage(2, 2, 6)};
    sti.formatFlags = 0x38;  // the zlib flag
    fx::Bytes bad = sti.Build();
    // These two patches are carried over into b-good.sti, which is copied from this file further
    // down. The two images then differ in the flag byte at 16 alone.
    fx::Put32(bad, 24, 256);
    bad[44] = 8;
    fx::WriteFile(Make("a-bad.sti"), bad);
    fx::Bytes jsd(16);
    std::memcpy(jsd.data(), "J2SD", 4);
    // The count of 3 stands against the two pages of the image, which is the second problem
    // expected. The file has the image's base name, which ties the two together; b-good.sti has no
    // such companion.
    fx::Put16(jsd, 4, 3);
    fx::WriteFile(Make("a-bad.jsd"), jsd);
    fx::Bytes good = bad;
    good[16] = 0x28;
    fx::WriteFile(Make("b-good.sti"), good);
    ASSERT_EQ(form->OpenPath(dir / "a-bad.sti"), rc::kOk);
    // The expected text comes from running the check itself, so the bar has to show the same words
    // in the same order. The size is asserted before the two entries are read.
    const TFindings found = CheckPath(dir / "a-bad.sti");
    ASSERT_EQ(found.size(), 2u);
    // Each problem is led by its severity, and four spaces separate one from the next.
    const QString expected = QString("error: ") + QString::fromStdString(found[0].text) +
                             "    error: " + QString::fromStdString(found[1].text);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("StatusCheck"))->text(), expected);
    EXPECT_TRUE(expected.contains("zlib flag")) << expected.toStdString();
    EXPECT_TRUE(expected.contains("a-bad.jsd counts 3 structures")) << expected.toStdString();
    // The form is not shown in this test, so the question is whether the label would be visible if
    // the form were.
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusCheck"))->isVisibleTo(form.get()));
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("StatusCheck"))->text(), "");
    EXPECT_FALSE(form->findChild<QLabel*>(QStringLiteral("StatusCheck"))->isVisibleTo(form.get()));
}

// Stepping through a library, each entry shows its own problems: the
// library's index read once serves every step.
TEST_F(AdditionsTest, StatusBarShowsWhatCheckFindsInALibrary) {
    form->Actions().Action(QStringLiteral("ShowStatusBar"))->trigger();
    fx::Sti sti;
    sti.pages = {fx::SolidPage(2, 2, 5)};
    sti.formatFlags = 0x28;
    fx::Bytes good = sti.Build();
    fx::Put32(good, 24, 256);
    good[44] = 8;
    // Copied after the patches, so the flag set below is all that sets the bad entry apart from
    // the good ones.
    fx::Bytes bad = good;
    bad[16] = 0x38;  // the zlib flag
    fx::WriteFile(Make("lib.slf"), fx::Slf("", {{"a-good.sti", good}, {"b-bad.sti", bad}, {"c-good.sti", good}}));
    ASSERT_EQ(form->OpenPath(dir / "lib.slf"), rc::kOk);
    std::vector<std::string> shown;
    // The text is read before each step, so the three readings belong to the three entries in
    // order; the click after the last reading has no check. The bad entry sits in the middle to
    // show that its problem appears and is cleared again.
    for (int i = 0; i < 3; ++i) {
        shown.push_back(form->findChild<QLabel*>(QStringLiteral("StatusCheck"))->text().toStdString());
        form->Actions().Button(QStringLiteral("NextBtn"))->click();
    }
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], "");
    EXPECT_NE(shown[1].find("zlib flag"), std::string::npos) << shown[1];
    EXPECT_EQ(shown[2], "");
}

// Check's problems beside the status line take only the room its text
// leaves: the page and the zoom are never cut short by them.
TEST_F(AdditionsTest, CheckProblemsLeaveTheStatusLineWhole) {
    form->Actions().Action(QStringLiteral("FreeWindowSize"))->trigger();
    form->Actions().Action(QStringLiteral("ShowStatusBar"))->trigger();
    form->show();
    // Narrow enough that the status line and the problem text compete for room.
    form->resize(460, 300);
    fx::Sti sti;
    sti.pages = {fx::SolidPage(2, 2, 5), fx::SolidPage(2, 2, 6)};
    fx::WriteFile(Make("tiles.sti"), sti.Build());
    fx::Bytes jsd(16);
    std::memcpy(jsd.data(), "J2SD", 4);
    fx::Put16(jsd, 4, 3);
    fx::WriteFile(Make("tiles.jsd"), jsd);
    ASSERT_EQ(form->OpenPath(dir / "tiles.sti"), rc::kOk);
    // The labels get their widths from the layout, which has to run before they are measured.
    QApplication::processEvents();
    ASSERT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusCheck"))->isVisibleTo(form.get()));
    const QString line = form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text();
    ASSERT_TRUE(line.contains("zoom")) << line.toStdString();
    // The width in pixels the text takes in the label's own font; the label has to offer at least
    // this much inside its margins.
    const int needed = form->findChild<QLabel*>(QStringLiteral("StatusLine"))->fontMetrics().horizontalAdvance(line);
    // Guards the test itself: for a bar as wide as the 460 pixel window the limit is 330. With a
    // wider font the line might not fit at all, and the checks below would then say nothing about
    // sharing the room.
    ASSERT_LT(needed, form->statusBar()->width() / 2 + 100) << "the fixture's line must fit the window";
    EXPECT_GE(form->findChild<QLabel*>(QStringLiteral("StatusLine"))->contentsRect().width(), needed);
    EXPECT_GT(form->findChild<QLabel*>(QStringLiteral("StatusCheck"))->width(), 0);
    // Both labels together stay within the bar, so neither is pushed past its edge.
    EXPECT_LE(form->findChild<QLabel*>(QStringLiteral("StatusLine"))->width() +
                  form->findChild<QLabel*>(QStringLiteral("StatusCheck"))->width(),
              form->statusBar()->width());
    // Long problem text must not widen the window by raising its minimum width.
    EXPECT_EQ(form->width(), 460);
}

TEST_F(AdditionsTest, PaletteWindowOutlinesTheEntryUnderThePointer) {
    fx::Sti sti;
    // One row: 0x81 is one see-through pixel, then three entries, 9, 10 and 11. Column 2 is
    // therefore entry 10, and column 0 counts as entry 0.
    sti.pages = {fx::Page{4, 1, 0, 0, {0x81, 3, 9, 10, 11, 0}}};
    fx::WriteFile(Make("p.sti"), sti.Build());
    ASSERT_EQ(form->OpenPath(dir / "p.sti"), rc::kOk);
    Press(form.get(), Qt::Key_L);
    ASSERT_TRUE(form->PaletteWindow().isVisible());
    EXPECT_TRUE(form->Actions().Action(QStringLiteral("ShowPalette"))->isChecked());
    TPaletteGrid* grid = form->PaletteWindow().Grid;
    EXPECT_TRUE(grid->HasPalette());
    // The test palette gives entry i the colour i, 255 - i, i / 2: 200, 55, 100 here, and 10, 245,
    // 5 for entry 10 below.
    EXPECT_EQ(grid->Colour(200), QColor(200, 55, 100));
    emit form->Picture().MouseMove(Qt::NoButton, Qt::NoModifier, 2, 0);
    EXPECT_EQ(grid->Marked(), 10);
    EXPECT_TRUE(form->PaletteWindow().EntryLine->text().startsWith("index 10: 10, 245, 5"))
        << form->PaletteWindow().EntryLine->text().toStdString();
    emit form->Picture().MouseMove(Qt::NoButton, Qt::NoModifier, 0, 0);
    EXPECT_EQ(grid->Marked(), 0);
    EXPECT_TRUE(form->PaletteWindow().EntryText(0).contains("see-through"));
    // The grid: 16 entries a row, 16 pixels a cell.
    EXPECT_EQ(TPaletteGrid::EntryAt(QPoint(3 * 16 + 1, 2 * 16 + 1)), 35);
    EXPECT_EQ(TPaletteGrid::EntryAt(QPoint(16 * 16 + 1, 0)), -1);

    // The palette window hands its keys to the main window.
    Press(&form->PaletteWindow(), Qt::Key_Plus);
    EXPECT_EQ(form->Picture().Zoom(), 2);

    // A BMP has no palette to show.
    mf::WriteBmp(Make("p.bmp"), 4, 4);
    ASSERT_EQ(form->OpenPath(dir / "p.bmp"), rc::kOk);
    // The palette window is still open at this point, so opening the BMP has to empty the grid and
    // not leave the old file's colours there.
    EXPECT_FALSE(grid->HasPalette());
    Press(form.get(), Qt::Key_L);
    EXPECT_FALSE(form->PaletteWindow().isVisible());
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("ShowPalette"))->isChecked());
}

// --- first and last

TEST_F(AdditionsTest, HomeAndEndGoToTheFirstAndLastFileAndPage) {
    Sti("a.sti", {{1, 1}, {2, 2}, {3, 3}});
    Sti("b.sti", {{4, 4}});
    Sti("c.sti", {{5, 5}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), rc::kOk);
    // Ctrl turns End and Home from files to pages: the counter's last number goes to 3 and back to
    // 1 while the file stays the first of three.
    Press(form.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(Counter(), "3/1/3/3");
    Press(form.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(Counter(), "3/1/3/1");
    Press(form.get(), Qt::Key_End);
    EXPECT_EQ(Caption(), "Velmora - c.sti (5,5)");
    Press(form.get(), Qt::Key_Home);
    EXPECT_EQ(Caption(), "Velmora - a.sti (1,1)");
    // The sheet shows every page: no page to go to.
    Settings().AllPagesinOne = true;
    // Changing the setting does not by itself redraw anything here; ShowPage puts the sheet on
    // screen before the key is pressed.
    form->ShowPage();
    Press(form.get(), Qt::Key_End, Qt::ControlModifier);
    // Page counts from 0, unlike the counter. The file was opened anew by the step back to it, so
    // it stands at its first page and has to stay there.
    EXPECT_EQ(form->Browser().Page(), 0);
}

TEST_F(AdditionsTest, TheWindowHasTheProgramsIcon) {
    const QIcon icon = form->windowIcon();
    ASSERT_FALSE(icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    // A small and a large size are both asked for, so an icon holding a single image to be scaled
    // would not pass.
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(256, 256)));
}

}  // namespace
