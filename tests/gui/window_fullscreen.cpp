// The window's full screen, Escape, the window's keys while the gallery
// shows, the window grown for the gallery and given back its size, and the
// Open dialog: its first filter and its columns.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStatusBar>
#include <QTreeView>
#include <QAbstractItemDelegate>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app/FileDialogFit.h"
#include "app/GalleryFit.h"
#include "app/GalleryKeys.h"
#include "app/GalleryView.h"
#include "support/PcxFile.h"
#include "tests/gui/mainform_fixture.h"

namespace {

using mf::MainFormTest;

// Drives the main window with key presses and menu actions, then checks its place, size limits,
// menu ticks and gallery. Press delivers a key straight to a widget and returns once it is
// handled; Settle then runs the event loop, so that changes of window state and layout are done
// before a geometry is read. Tests usually note the geometry first, go through full screen or the
// gallery, and compare on the way back. GrownPlace and GalleryGrowth are checked as plain
// arithmetic, without a window. The last tests cover the Open dialog's filter and its column
// widths.
void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &event);
}

// Handling one event can post others, such as a layout after a resize, so a single pass may leave
// the geometry half changed.
void Settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

class WindowTest : public MainFormTest {
protected:
    std::string cacheHome;
    void SetUp() override {
        MainFormTest::SetUp();
        cacheHome = dir / "cache";
        // Set before the window is shown, so that a cache folder looked up from here on lies in
        // the test's own temporary folder and not in the user's.
        setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
        form->show();
        Settle();
    }
    void TearDown() override {
        // The base class cleans up first, while the variable still names the test's folder; it is
        // unset only afterwards.
        MainFormTest::TearDown();
        unsetenv("XDG_CACHE_HOME");
    }
    // The gallery pointer can be null, so it is tested first. Existing is not enough either: the
    // gallery must also be the current page of the stack.
    bool GalleryShown() const {
        return form->Gallery() &&
               form->findChild<QStackedWidget*>(QStringLiteral("Notebook"))->currentWidget() == form->Gallery();
    }
    // The area without the desktop's panels, on the screen the window is on now. It need not begin
    // at 0,0, which is why tests place windows relative to it.
    QRect Area() const { return form->screen()->availableGeometry(); }
};

// --- full screen and back

struct TPlaceCase {
    const char* name;
    QRect place;             // where the window is put before full screen
    bool freeSize = false;   // Free Window Size on (no limits)
    bool maximized = false;  // maximised before full screen
};

class FullScreenBack : public WindowTest, public ::testing::WithParamInterface<TPlaceCase> {};

TEST_P(FullScreenBack, GivesBackThePlaceAndSize) {
    const TPlaceCase& c = GetParam();
    // The limits must go before the geometry is set: setGeometry cuts a size to the widget's
    // maximum, so the 700 by 560 case would otherwise never be reached.
    if (c.freeSize) form->Actions().Action(QStringLiteral("FreeWindowSize"))->trigger();
    form->setGeometry(c.place);
    if (c.maximized) form->showMaximized();
    Settle();
    // The reference is the geometry the window settled at, not c.place: a maximised window, for
    // one, has a different one. The limit is noted too, because full screen has to lift it for a
    // time.
    const QRect before = form->geometry();
    const QSize limit = form->maximumSize();

    Press(form.get(), Qt::Key_F11);
    Settle();
    ASSERT_TRUE(form->isFullScreen());
    Press(form.get(), Qt::Key_F11);
    Settle();

    EXPECT_FALSE(form->isFullScreen());
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("FullScreen"))->isChecked());
    EXPECT_EQ(form->geometry(), before);
    // Geometry alone would not show a lost state: a window could cover the same rectangle without
    // being maximised.
    EXPECT_EQ(bool(form->windowState() & Qt::WindowMaximized), c.maximized);
    EXPECT_EQ(form->maximumSize(), limit) << "the window's own limits come back";
}

INSTANTIATE_TEST_SUITE_P(
    Table, FullScreenBack,
    ::testing::Values(TPlaceCase{.name = "DesignedSizeAwayFromTheCorner", .place = {150, 120, 442, 249}},
                      TPlaceCase{.name = "LargestDesignedSizeAtTheRight", .place = {300, 40, 643, 528}},
                      TPlaceCase{.name = "FreeSizeLargerThanTheLimits", .place = {20, 30, 700, 560}, .freeSize = true},
                      TPlaceCase{.name = "Maximized", .place = {150, 120, 442, 249}, .maximized = true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Escape

TEST_F(WindowTest, EscapeLeavesFullScreenFirstThenEndsTheWindow) {
    form->setGeometry(140, 110, 442, 249);
    Settle();
    const QRect before = form->geometry();
    // Full screen is entered through the action here and left by Escape, so the tick checked below
    // has to follow a change that did not come from the action itself.
    form->Actions().Action(QStringLiteral("FullScreen"))->trigger();
    Settle();
    ASSERT_TRUE(form->isFullScreen());

    Press(form.get(), Qt::Key_Escape);
    Settle();
    EXPECT_TRUE(form->isVisible()) << "Escape in full screen ended the window";
    EXPECT_FALSE(form->isFullScreen());
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("FullScreen"))->isChecked()) << "the menu item follows";
    EXPECT_EQ(form->geometry(), before);

    // The same key now takes its other meaning. No Settle is needed, since the event is handled
    // before Press returns.
    Press(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible()) << "out of full screen, Escape ends the window";
}

// Enter depends on the state: in full screen it leaves, restoring place and limits, and outside it
// maximises. If it maximised straight from full screen, the place kept would be lost and the
// geometry check would fail.
TEST_F(WindowTest, EnterInFullScreenLeavesItAtThePlaceKept) {
    form->setGeometry(140, 110, 442, 249);
    Settle();
    const QRect before = form->geometry();
    const QSize limit = form->maximumSize();
    form->Actions().Action(QStringLiteral("FullScreen"))->trigger();
    Settle();
    Press(form.get(), Qt::Key_Return);
    Settle();
    EXPECT_FALSE(form->isFullScreen());
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("FullScreen"))->isChecked());
    EXPECT_EQ(form->geometry(), before);
    EXPECT_EQ(form->maximumSize(), limit);
    // Out of full screen, Enter maximises as before.
    Press(form.get(), Qt::Key_Return);
    EXPECT_TRUE(form->isMaximized());
}

// Three Escapes undo one layer each: the gallery, then full screen, then the window. The first
// goes to the grid, which has the say while the gallery shows; the other two go to the window. If
// the first press also reached the window, full screen would end one step early.
TEST_F(WindowTest, EscapeInTheGalleryInFullScreenGoesBackThenLeavesThenEnds) {
    Sti("f/a.sti", {{3, 2}});
    ASSERT_EQ(form->OpenPath(Sti("f/b.sti", {{4, 4}})), rc::kOk);
    form->Actions().Action(QStringLiteral("FullScreen"))->trigger();
    form->Actions().Action(QStringLiteral("ShowGallery"))->trigger();
    Settle();
    ASSERT_TRUE(GalleryShown());

    Press(form->Gallery()->Grid, Qt::Key_Escape);
    EXPECT_FALSE(GalleryShown());
    EXPECT_TRUE(form->isFullScreen()) << "the gallery's Escape is the gallery's";
    Press(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isFullScreen());
    EXPECT_TRUE(form->isVisible());
    Press(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

// --- the window's keys in the gallery

struct TGalleryKeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QString text = {};
    bool fullScreen = false;  // the window is full screen afterwards
    int openCalls = 0;        // the Open dialog was asked for
    bool closed = false;      // the window ended
    QString filter = {};      // the gallery's filter afterwards
    int pageIndex = 0;        // the page of the image on show afterwards
};

// The defaults of a case mean that nothing happened, so an entry names just what its key changes,
// and each test still checks the rest. ShiftF11IsNoKey sets no outcome at all and so demands that
// the key has no effect.
class GalleryKeys : public WindowTest, public ::testing::WithParamInterface<TGalleryKeyCase> {};

TEST_P(GalleryKeys, ServedAsInThePictureWhenTheyMeanSomethingThere) {
    const TGalleryKeyCase& c = GetParam();
    Sti("f/a.sti", {{3, 2}});
    // The opened file has three images, so a page step would be possible. With a single one, the
    // page would stay 0 whatever Ctrl+Space did, and that case would prove nothing.
    ASSERT_EQ(form->OpenPath(Sti("f/b.sti", {{4, 4}, {2, 2}, {1, 1}})), rc::kOk);
    form->Actions().Action(QStringLiteral("ShowGallery"))->trigger();
    Settle();
    ASSERT_TRUE(GalleryShown());

    // Sent to the grid and not to the window, so the key has to find its way from the gallery to
    // the window's actions. The text travels beside the key code, as it does for a real key: "l"
    // for the L key.
    Press(form->Gallery()->Grid, c.key, c.modifiers, c.text);
    Settle();

    EXPECT_EQ(form->isFullScreen(), c.fullScreen);
    EXPECT_EQ(form->Actions().Action(QStringLiteral("FullScreen"))->isChecked(), c.fullScreen);
    EXPECT_EQ(ui.openCalls, c.openCalls);
    EXPECT_EQ(!form->isVisible(), c.closed);
    EXPECT_EQ(form->Gallery()->Filter(), c.filter);
    EXPECT_EQ(form->Browser().Page(), c.pageIndex);
    // Left out for a closed window, which shows no page, and for the case that asks for the Open
    // dialog; there only the call is counted.
    if (!c.closed && c.openCalls == 0) {
        EXPECT_TRUE(GalleryShown()) << "the gallery stays";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GalleryKeys,
    ::testing::Values(
        TGalleryKeyCase{.name = "F11FullScreen", .key = Qt::Key_F11, .fullScreen = true},
        TGalleryKeyCase{.name = "CtrlOOpens", .key = Qt::Key_O, .modifiers = Qt::ControlModifier, .openCalls = 1},
        TGalleryKeyCase{.name = "CtrlQQuits", .key = Qt::Key_Q, .modifiers = Qt::ControlModifier, .closed = true},
        // Letters are typed into the filter, not taken as the
        // picture's keys (L for the palette, F to fit).
        TGalleryKeyCase{.name = "LettersFilter", .key = Qt::Key_L, .text = "l", .filter = "l"},
        TGalleryKeyCase{.name = "ShiftF11IsNoKey", .key = Qt::Key_F11, .modifiers = Qt::ShiftModifier},
        // Page steps are about the picture, which the gallery hides.
        TGalleryKeyCase{
            .name = "CtrlSpaceStepsNoPage", .key = Qt::Key_Space, .modifiers = Qt::ControlModifier, .text = " "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, F11TwiceInTheGalleryComesBackToTheGrownGallery) {
    Sti("f/a.sti", {{3, 2}});
    ASSERT_EQ(form->OpenPath(Sti("f/b.sti", {{4, 4}})), rc::kOk);
    const QRect designed = form->geometry();
    form->Actions().Action(QStringLiteral("ShowGallery"))->trigger();
    Settle();
    const QRect grown = form->geometry();
    // Without this the test could pass emptily: if the gallery had not grown the window, the grown
    // and the designed geometry would be the same and the checks below could not tell them apart.
    ASSERT_NE(grown, designed);

    Press(form->Gallery()->Grid, Qt::Key_F11);
    Settle();
    ASSERT_TRUE(form->isFullScreen());
    Press(form->Gallery()->Grid, Qt::Key_F11);
    Settle();
    EXPECT_EQ(form->geometry(), grown);
    EXPECT_GE(form->Gallery()->Grid->Columns(), kGalleryFitColumns);

    Press(form->Gallery()->Grid, Qt::Key_Escape);
    // Two places are kept at once: the grown one, for leaving full screen, and the designed one,
    // for leaving the gallery. The trip through full screen must not overwrite the second with the
    // first.
    EXPECT_EQ(form->geometry(), designed) << "leaving the gallery gives the size back";
}

// Full screen is entered from the grown window, but the gallery is gone by the time it ends. The
// grown place is then out of date, so F11 has to restore the designed geometry and limits instead.
TEST_F(WindowTest, GalleryLeftInFullScreenReturnsToThePlaceBeforeItGrew) {
    Sti("f/a.sti", {{3, 2}});
    ASSERT_EQ(form->OpenPath(Sti("f/b.sti", {{4, 4}})), rc::kOk);
    const QRect designed = form->geometry();
    const QSize limit = form->maximumSize();
    form->Actions().Action(QStringLiteral("ShowGallery"))->trigger();
    Press(form->Gallery()->Grid, Qt::Key_F11);
    Settle();
    // An item opened from the gallery in full screen.
    Press(form->Gallery()->Grid, Qt::Key_Return);
    ASSERT_FALSE(GalleryShown());
    EXPECT_TRUE(form->isFullScreen());
    EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) << "full screen keeps no limits";
    Press(form.get(), Qt::Key_F11);
    Settle();
    EXPECT_EQ(form->geometry(), designed);
    EXPECT_EQ(form->maximumSize(), limit);
}

// The reverse order: the gallery opens while the window is full screen, where there is nothing to
// grow. The growth has to be made up on leaving full screen, and the later Escape must still find
// the place from before both.
TEST_F(WindowTest, GalleryOpenedInFullScreenGrowsTheWindowOnTheWayBack) {
    Sti("f/a.sti", {{3, 2}});
    ASSERT_EQ(form->OpenPath(Sti("f/b.sti", {{4, 4}})), rc::kOk);
    const QRect designed = form->geometry();
    form->Actions().Action(QStringLiteral("FullScreen"))->trigger();
    form->Actions().Action(QStringLiteral("ShowGallery"))->trigger();
    Settle();
    Press(form->Gallery()->Grid, Qt::Key_F11);
    Settle();
    EXPECT_GE(form->Gallery()->Grid->Columns(), kGalleryFitColumns);
    Press(form->Gallery()->Grid, Qt::Key_Escape);
    EXPECT_EQ(form->geometry(), designed);
}

// --- the window grown for the gallery

// The gallery shows at least four columns and one whole row of cells with
// their lines, and the status bar's text whole; the window stays inside the
// screen's available area; leaving the gallery gives everything back.
struct TGrowCase {
    const char* name;
    int cellSize = kDefaultGalleryCell;
    bool statusBar = false;
    int zoom = 1;
};

class GalleryGrows : public WindowTest, public ::testing::WithParamInterface<TGrowCase> {};

TEST_P(GalleryGrows, ToFourColumnsWithinTheScreenAndBack) {
    const TGrowCase& c = GetParam();
    // Set before the gallery is opened, so that the first growth is already worked out for this
    // cell size.
    Settings().GalleryCellSize = c.cellSize;
    if (c.statusBar) form->Actions().Action(QStringLiteral("ShowStatusBar"))->trigger();
    // Writes a.sti to e.sti, one file more than the four columns wanted, so the cells do not fit
    // in a single row of four.
    for (int i = 0; i < 5; ++i) Sti("f/" + std::string(1, char('a' + i)) + ".sti", {{30, 20}});
    ASSERT_EQ(form->OpenPath(dir / "f/a.sti"), rc::kOk);
    // Counting starts at 1, the zoom already in force: a case of 3 triggers ZoomIn twice, and a
    // case of 1 not at all.
    for (int z = 1; z < c.zoom; ++z) form->Actions().Action(QStringLiteral("ZoomIn"))->trigger();
    // Away from the corner, so that a window moved to make room for its growth has a position to
    // get back as well as a size.
    form->move(Area().topLeft() + QPoint(60, 50));
    Settle();
    const QRect designed = form->geometry();
    const QSize limit = form->maximumSize();

    form->Actions().Action(QStringLiteral("ShowGallery"))->trigger();
    Settle();
    TGalleryGrid* grid = form->Gallery()->Grid;
    const QRect frame = form->frameGeometry();
    EXPECT_TRUE(Area().contains(frame)) << "the window stays on the screen's available area";
    const QSize box = grid->CellBox();
    // The width needed is four cells, the scroll bar, and whatever lies between the grid's
    // contents and the window's outer edge. With cells of 140, a bar of 15 and 20 around the grid
    // that is 560 + 15 + 20 = 595. Large cells on a small screen may not fit, so the expectation
    // depends on the screen the test runs on.
    const bool roomForFour = kGalleryFitColumns * box.width() + grid->verticalScrollBar()->sizeHint().width() +
                                 (frame.width() - grid->contentsRect().width()) <=
                             Area().width();
    if (roomForFour) {
        EXPECT_GE(grid->Columns(), kGalleryFitColumns);
    } else {
        // When four columns cannot fit, the window must still use the full width and not give up
        // growing.
        EXPECT_EQ(frame.width(), Area().width()) << "as wide as the screen allows";
    }
    EXPECT_GE(grid->viewport()->height(), box.height()) << "a whole row with its lines";
    if (c.statusBar) {
        // A label narrower than its size hint would cut its text, so comparing the two tells
        // whether the line can be read whole.
        EXPECT_GE(form->findChild<QLabel*>(QStringLiteral("StatusLine"))->width(),
                  form->findChild<QLabel*>(QStringLiteral("StatusLine"))->sizeHint().width())
            << form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().toStdString();
        // Makes sure the longer text was really on show when the width was measured: a zoom of 3
        // must read "zoom 300%".
        if (c.zoom > 1) {
            EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusLine"))
                            ->text()
                            .contains(QStringLiteral("zoom %1%").arg(c.zoom * 100)));
        }
    }

    Press(grid, Qt::Key_Escape);
    EXPECT_EQ(form->geometry(), designed);
    EXPECT_EQ(form->maximumSize(), limit);
}

INSTANTIATE_TEST_SUITE_P(Table, GalleryGrows,
                         ::testing::Values(TGrowCase{.name = "DefaultCells"},
                                           TGrowCase{.name = "SmallestCells", .cellSize = kMinGalleryCell},
                                           TGrowCase{.name = "LargestCells", .cellSize = kMaxGalleryCell},
                                           TGrowCase{.name = "StatusBarAtZoom300", .statusBar = true, .zoom = 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, LargerCellsInTheGalleryGrowTheWindowAgain) {
    for (int i = 0; i < 6; ++i) Sti("f/" + std::string(1, char('a' + i)) + ".sti", {{30, 20}});
    ASSERT_EQ(form->OpenPath(dir / "f/a.sti"), rc::kOk);
    // At the top left corner of the area, the window has the most room to grow to the right and
    // downwards, for both growths.
    form->move(Area().topLeft());
    Settle();
    const QRect designed = form->geometry();
    form->Actions().Action(QStringLiteral("ShowGallery"))->trigger();
    Settle();
    // Changed while the gallery is on show, so the growth must be worked out anew from a window
    // that has already grown once. Escape below still has to return to the place before the first
    // growth, not to the one between the two.
    form->Gallery()->SetCellSize(kDefaultGalleryCell + 32);
    Settle();
    TGalleryGrid* grid = form->Gallery()->Grid;
    EXPECT_GE(grid->Columns(), kGalleryFitColumns);
    EXPECT_GE(grid->viewport()->height(), grid->CellBox().height());
    Press(grid, Qt::Key_Escape);
    EXPECT_EQ(form->geometry(), designed);
}

// Closing while the gallery shows skips the usual way back. The place to remember is still the one
// from before the growth; storing the grown one would make the window start too large next time.
TEST_F(WindowTest, ClosedInTheGalleryTheWindowsOwnPlaceIsRemembered) {
    form->Actions().Action(QStringLiteral("FreeWindowSize"))->trigger();
    for (int i = 0; i < 5; ++i) Sti("f/" + std::string(1, char('a' + i)) + ".sti", {{30, 20}});
    ASSERT_EQ(form->OpenPath(dir / "f/a.sti"), rc::kOk);
    form->setGeometry(Area().left() + 70, Area().top() + 60, 442, 249);
    Settle();
    const QRect own = form->geometry();
    form->Actions().Action(QStringLiteral("ShowGallery"))->trigger();
    Settle();
    ASSERT_NE(form->geometry(), own);
    // Destroying the window is what stores its geometry in the settings, here with the gallery
    // still open.
    form.reset();
    // The form is x,y,width,height: a window at 70,60 of 442 by 249 is kept as "70,60,442,249".
    EXPECT_EQ(Settings().WindowGeometry,
              QStringLiteral("%1,%2,%3,%4").arg(own.x()).arg(own.y()).arg(own.width()).arg(own.height()).toStdString());
}

// GrownPlace: the growth, cut to the area, the window moved back into it.
struct TGrownCase {
    const char* name;
    QRect place;
    QSize grow;
    // Margins outside the place on the left, top, right and bottom. The place itself is the window
    // without them, yet the two together must fit in the area.
    QMargins frame = {};
    QRect expected;
};

class GrownPlaceTable : public ::testing::TestWithParam<TGrownCase> {};

// The area is fixed at 1000 by 700 from 0,0, so the results do not depend on the screen.
TEST_P(GrownPlaceTable, KeepsTheFramedWindowInTheArea) {
    const TGrownCase& c = GetParam();
    EXPECT_EQ(GrownPlace(c.place, c.grow, c.frame, QRect(0, 0, 1000, 700)), c.expected);
}

// Size first, then position. CutToTheAreaWithItsFrame asks for 400 + 900 = 1300, but with 4 of
// frame on either side 1000 leaves 992. FrameCountedAtTheRight ends at 600 + 400 + 5 = 1005, so it
// moves 5 left to 595. MovesUpAtTheBottom ends at 500 + 250 = 750 and moves up by 50. A place
// already wider than the area, 1200 from -50, is left as it is.
INSTANTIATE_TEST_SUITE_P(Table, GrownPlaceTable,
                         ::testing::Values(TGrownCase{.name = "RoomEnough",
                                                      .place = {100, 100, 400, 200},
                                                      .grow = {150, 50},
                                                      .expected = {100, 100, 550, 250}},
                                           TGrownCase{.name = "MovesLeftAtTheRightEdge",
                                                      .place = {700, 100, 250, 200},
                                                      .grow = {200, 0},
                                                      .expected = {550, 100, 450, 200}},
                                           TGrownCase{.name = "MovesUpAtTheBottom",
                                                      .place = {10, 500, 400, 150},
                                                      .grow = {0, 100},
                                                      .expected = {10, 450, 400, 250}},
                                           TGrownCase{.name = "CutToTheAreaWithItsFrame",
                                                      .place = {4, 30, 400, 200},
                                                      .grow = {900, 0},
                                                      .frame = {4, 30, 4, 4},
                                                      .expected = {4, 30, 992, 200}},
                                           TGrownCase{.name = "FrameCountedAtTheRight",
                                                      .place = {600, 100, 300, 200},
                                                      .grow = {100, 0},
                                                      .frame = {5, 25, 5, 5},
                                                      .expected = {595, 100, 400, 200}},
                                           TGrownCase{.name = "NeverShrinksOrMovesRight",
                                                      .place = {-50, 20, 1200, 200},
                                                      .grow = {10, 0},
                                                      .expected = {-50, 20, 1200, 200}},
                                           TGrownCase{.name = "NothingToGrow",
                                                      .place = {100, 100, 400, 200},
                                                      .grow = {0, 0},
                                                      .expected = {100, 100, 400, 200}}),
                         [](const auto& info) { return std::string(info.param.name); });

// GalleryGrowth: what the grid and the status bar lack.
struct TGrowthCase {
    const char* name;
    // The box of one cell with its lines, and the room the grid has for cells now.
    QSize cell, have;
    int scrollBar = 0, textWanted = 0, textHave = 0;
    QSize expected;
};

class GalleryGrowthTable : public ::testing::TestWithParam<TGrowthCase> {};

TEST_P(GalleryGrowthTable, WhatTheWindowLacks) {
    const TGrowthCase& c = GetParam();
    EXPECT_EQ(GalleryGrowth(c.cell, c.have, c.scrollBar, c.textWanted, c.textHave), c.expected);
}

// The width wanted is four cells and the scroll bar. In the first case 4 * 140 + 15 = 575, less
// 440 is 135, and the height lacks 200 - 120 = 80. Where there is room to spare the result is 0,
// never negative. The status bar's lack, 520 - 442 = 78, counts when the grid needs nothing. When
// both lack width, the larger is taken and not the sum: 135 against 18 gives 135.
INSTANTIATE_TEST_SUITE_P(Table, GalleryGrowthTable,
                         ::testing::Values(TGrowthCase{.name = "ThreeColumnsAndHalfARow",
                                                       .cell = {140, 200},
                                                       .have = {440, 120},
                                                       .scrollBar = 15,
                                                       .expected = {135, 80}},
                                           TGrowthCase{.name = "EnoughAlready",
                                                       .cell = {140, 200},
                                                       .have = {600, 400},
                                                       .scrollBar = 15,
                                                       .expected = {0, 0}},
                                           TGrowthCase{.name = "TheStatusBarWantsMore",
                                                       .cell = {76, 130},
                                                       .have = {440, 200},
                                                       .scrollBar = 15,
                                                       .textWanted = 520,
                                                       .textHave = 442,
                                                       .expected = {78, 0}},
                                           TGrowthCase{.name = "TheGridWantsMoreThanTheText",
                                                       .cell = {140, 200},
                                                       .have = {440, 200},
                                                       .scrollBar = 15,
                                                       .textWanted = 460,
                                                       .textHave = 442,
                                                       .expected = {135, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the Open dialog

// The first filter's patterns, as the window hands them to the dialog.
QStringList FirstPatterns(const QString& filter) {
    QStringList patterns;
    // Names and patterns alternate between the bars, so part 1 holds the first entry's patterns:
    // "A|*.x; *.y|B|*.z" gives *.x and *.y. A filter without a bar has no part 1; value then
    // yields an empty string and the list stays empty.
    for (const QString& p : filter.split(QLatin1Char('|')).value(1).split(QLatin1Char(';')))
        if (!p.trimmed().isEmpty()) patterns << p.trimmed();
    return patterns;
}

bool Matches(const QStringList& patterns, const std::string& path) {
    // Patterns are about file names, so the folder is taken off first. QDir::match needs just one
    // pattern to fit and ignores case, which lets A.STI match *.sti.
    return QDir::match(patterns, QString::fromStdString(std::filesystem::path(path).filename().string()));
}

class OpenFilter : public WindowTest {
public:
    std::string Write(const std::string& relative, const fx::Bytes& bytes) {
        const std::string path = Make(relative);
        fx::WriteFile(path, bytes);
        return path;
    }
    using WindowTest::Sti;
};

TEST_F(OpenFilter, FirstEntryNamesEveryKindTheViewerOpens) {
    form->OpenClick(form->Actions().Action(QStringLiteral("Open")));
    ASSERT_EQ(ui.openCalls, 1);
    const QStringList patterns = FirstPatterns(ui.openFilter);
    ASSERT_FALSE(patterns.isEmpty());

    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Each entry writes its file when called in the loop, not when the list is built. A new kind
    // of file needs an entry here to be held against the filter.
    const std::vector<std::pair<std::string, std::function<std::string()>>> kinds = {
        {"Sti",
         [&] {
             return Sti("k/a.sti", {{2, 2}});
         }},
        {"StiCapitals",
         [&] {
             // The folder of its own keeps this file apart from a.sti on file systems that ignore
             // case.
             return Sti("k2/A.STI", {{2, 2}});
         }},
        {"Slf",
         [&] {
             return Write("k/lib.slf", fx::Slf("lib\\", {{"one.sti", mf::PagesSti({{2, 2}})}}));
         }},
        {"Bmp",
         [&] {
             const std::string path = Make("k/b.bmp");
             mf::WriteBmp(path, 3, 3);
             return path;
         }},
        {"Png",
         [&] {
             const std::string path = Make("k/c.png");
             picture.save(QString::fromStdString(path), "PNG");
             return path;
         }},
        {"Pcx",
         [&] {
             // Columns 0 to 1 and row 0 make a picture of two pixels by one; three planes of two
             // bytes take the six values given.
             return Write("k/d.pcx", fx::PcxBytes({.xMax = 1, .yMax = 0, .planes = 3, .bytesPerLine = 2},
                                                  fx::LiteralStream({10, 250, 20, 240, 30, 230})));
         }},
    };
    // Opening and filtering are checked on the same file: a kind that opens but matches no pattern
    // would be hidden from the user in the dialog.
    for (const auto& [name, write] : kinds) {
        SCOPED_TRACE(name);
        const std::string path = write();
        ASSERT_EQ(form->OpenPath(path), rc::kOk) << "the viewer opens it";
        EXPECT_TRUE(Matches(patterns, path)) << patterns.join(' ').toStdString();
    }
    // What the viewer does not open is not offered.
    EXPECT_FALSE(Matches(patterns, "notes.txt"));
    EXPECT_NE(form->OpenPath(Make("k/notes.txt")), rc::kOk);
}

// The width the view's delegate needs for an item's text and icon.
int ContentWidth(const QTreeView& tree, const QModelIndex& index) {
    // Rebuilds the options the view would pass to its delegate, with the same font and icon size;
    // with others the width would not be comparable to the column's.
    QStyleOptionViewItem option;
    option.initFrom(tree.viewport());
    option.font = tree.font();
    const int icon = tree.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &tree);
    // A view whose icon size was never set reports an invalid one, and the style's small icon size
    // stands in: 16 becomes 16 by 16.
    option.decorationSize = tree.iconSize().isValid() ? tree.iconSize() : QSize(icon, icon);
    return tree.itemDelegateForIndex(index)->sizeHint(option, index).width();
}

// Qt's own dialog, fitted, on a folder of long names: every column as wide
// as what it shows, all of them inside the view, the dialog on its screen.
TEST(OpenDialogColumns, NoColumnIsCut) {
    fx::TempDir dir;
    for (const char* name : {"a-rather-long-name-of-an-interface-image.sti", "b.sti", "tiles-of-the-desert-map-02.slf"})
        fx::WriteText(dir / name, std::string(100000, 'x'));
    QFileDialog dialog(nullptr, QString(), QString::fromStdString(dir.path()));
    // A native dialog has no treeView child to find or measure. The option must come before the
    // fitting, which works on those widgets.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setViewMode(QFileDialog::Detail);
    // Fitted before the dialog is shown, while the folder's rows may still be on their way: Qt's
    // file system model gathers them in the background. The columns therefore have to suit rows
    // that arrive later.
    FitFileDialogColumns(dialog);
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(tree, nullptr);
    const QSize before = dialog.size();
    dialog.show();
    QElapsedTimer clock;
    clock.start();
    while (tree->model()->rowCount(tree->rootIndex()) < 3 && clock.elapsed() < 5000) QApplication::processEvents();
    // The last row has only just arrived; these passes let the resizing it sets off take place
    // before anything is measured.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    ASSERT_EQ(tree->model()->rowCount(tree->rootIndex()), 3);

    QHeaderView* header = tree->header();
    for (int column = 0; column < header->count(); ++column) {
        // A hidden section has size 0 and would fail every comparison below.
        if (tree->isColumnHidden(column)) continue;
        SCOPED_TRACE(column);
        for (int row = 0; row < 3; ++row) {
            const QModelIndex index = tree->model()->index(row, column, tree->rootIndex());
            EXPECT_GE(header->sectionSize(column), ContentWidth(*tree, index))
                << tree->model()->data(index).toString().toStdString();
        }
        EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column)) << "the column's title";
    }
    // Wide columns alone are not enough: together they must fit in the view, or the last ones
    // would need scrolling.
    EXPECT_LE(header->length(), tree->viewport()->width());
    // Fitting may widen the dialog but not make it narrower, and the frame, not just the contents,
    // has to stay within the screen's width.
    EXPECT_GE(dialog.width(), before.width());
    EXPECT_LE(dialog.frameGeometry().width(), dialog.screen()->availableGeometry().width());
}

}  // namespace
