// The window's keys from its table of actions: no key served twice, and the
// standard keys of image viewers that the window as laid out leaves free.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QMenu>
#include <QMenuBar>
#include <QMap>
#include <filesystem>

#include "app/Glyphs.h"
#include "app/PaletteFrm.h"

#include "tests/gui/mainform_fixture.h"

namespace {

using mf::MainFormTest;

void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
}

TEST_F(MainFormTest, EveryKeyIsServedByOneAction) {
    // The streamed text is evaluated only when the expectation fails, so first() is not called on
    // an empty list.
    EXPECT_TRUE(form->Keys().Clashes().isEmpty()) << form->Keys().Clashes().first().toString().toStdString();
    for (QAction* action : form->Keys().Actions())
        EXPECT_TRUE(action->associatedObjects().isEmpty())
            << "a key action in a menu would show its keys there: " << action->objectName().toStdString();
}

// The defaults describe the state right after opening, so a table row names only what its key
// changes and the other values are checked as unchanged. The rows use designated initialisers,
// which must keep the order of these fields.
struct StandardKey {
    std::string name;
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int item = 0;  // afterwards, from item 0, page 0 of three images of three pages
    int page = 0;
    int zoom = 1;
    int openCalls = 0;
};

// GoogleTest finds this by argument lookup and prints the row's name in a failure instead of its
// raw bytes.
void PrintTo(const StandardKey& k, std::ostream* os) { *os << k.name; }

class StandardKeys : public MainFormTest, public ::testing::WithParamInterface<StandardKey> {};

TEST_P(StandardKeys, DoWhatImageViewersDo) {
    const StandardKey& k = GetParam();
    // Three pages here and three files in the folder tell the two directions of a step apart. From
    // 0, a step forward gives 1 and a step back wraps round to 2; with two entries both would give
    // 1.
    Sti("a.sti", {{1, 1}, {11, 1}, {21, 1}});
    Sti("b.sti", {{2, 1}});
    Sti("c.sti", {{3, 1}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), rc::kOk);
    Press(form.get(), k.key, k.modifiers);
    EXPECT_EQ(form->Browser().Item(), k.item);
    EXPECT_EQ(form->Browser().Page(), k.page);
    EXPECT_EQ(form->Picture().Zoom(), k.zoom);
    EXPECT_EQ(ui.openCalls, k.openCalls);
}

// PageUp and Shift+PageUp expect 2 because a step back from 0 wraps to the last of three. Ctrl+O
// expects one call of the open dialog and item -1 afterwards, so no item is current then. The
// plain O row changes nothing from the defaults, which makes it a check that the key has no
// effect.
INSTANTIATE_TEST_SUITE_P(
    Table, StandardKeys,
    ::testing::Values(
        StandardKey{.name = "PageDownNextFile", .key = Qt::Key_PageDown, .item = 1},
        StandardKey{.name = "PageUpPreviousFile", .key = Qt::Key_PageUp, .item = 2},
        StandardKey{
            .name = "CtrlPageDownNextPage", .key = Qt::Key_PageDown, .modifiers = Qt::ControlModifier, .page = 1},
        StandardKey{
            .name = "ShiftPageUpPreviousPage", .key = Qt::Key_PageUp, .modifiers = Qt::ShiftModifier, .page = 2},
        StandardKey{.name = "CtrlEqualsZoomsIn", .key = Qt::Key_Equal, .modifiers = Qt::ControlModifier, .zoom = 2},
        StandardKey{.name = "CtrlShiftPlusZoomsIn",
                    .key = Qt::Key_Plus,
                    .modifiers = Qt::ControlModifier | Qt::ShiftModifier,
                    .zoom = 2},
        StandardKey{
            .name = "CtrlOOpens", .key = Qt::Key_O, .modifiers = Qt::ControlModifier, .item = -1, .openCalls = 1},
        StandardKey{.name = "PlainODoesNothing", .key = Qt::Key_O}),
    [](const auto& info) { return info.param.name; });

TEST_F(MainFormTest, CtrlMinusAndCtrlZeroZoom) {
    Sti("a.sti", {{4, 4}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), rc::kOk);
    // Two steps up leave room for both keys under test: zoom goes 1, 2, 3, then Ctrl+Minus gives 2
    // and Ctrl+0 still has a step to undo back to 1.
    Press(form.get(), Qt::Key_Plus);
    Press(form.get(), Qt::Key_Plus);
    ASSERT_EQ(form->Picture().Zoom(), 3);
    Press(form.get(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(form->Picture().Zoom(), 2);
    Press(form.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(form->Picture().Zoom(), 1);
}

TEST_F(MainFormTest, CtrlCCopiesAndCtrlQQuits) {
    Sti("a.sti", {{4, 3}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), rc::kOk);
    Press(form.get(), Qt::Key_C, Qt::ControlModifier);
    // The sides differ, so a copy with width and height exchanged would fail here.
    EXPECT_EQ(ui.clipboard.size(), QSize(4, 3));
    // The window must be visible before Ctrl+Q, or the check that it is hidden afterwards would
    // hold without the key doing anything.
    form->show();
    QApplication::processEvents();
    Press(form.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainFormTest, F11IsFullScreenFreeOfTheSizeLimits) {
    form->show();
    QApplication::processEvents();
    // Read before the key press, so that the second F11 can be checked against the limits that
    // were really in force rather than against fixed numbers.
    const QSize limit = form->maximumSize();
    Press(form.get(), Qt::Key_F11);
    EXPECT_TRUE(form->Actions().Action(QStringLiteral("FullScreen"))->isChecked());
    EXPECT_TRUE(form->windowState() & Qt::WindowFullScreen);
    // QWIDGETSIZE_MAX is Qt's own default maximum and means no limit. With the laid-out maximum
    // still set, the window could not cover a larger screen.
    EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    Press(form.get(), Qt::Key_F11);
    EXPECT_FALSE(form->windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(form->maximumSize(), limit) << "the limits come back";
}

}  // namespace

namespace {

// A picture smaller than the view, and one larger.
class PlacementTest : public mf::MainFormTest {
protected:
    // The base set-up comes first because the window is used on the next line. Showing it and
    // processing events gives the view its real size, without which the positions and scroll
    // ranges below would mean nothing.
    void SetUp() override {
        MainFormTest::SetUp();
        form->show();
        QApplication::processEvents();
    }
    // Its value is the number of picture pixels scrolled off at the left when the zoom is 1, so 0
    // means the picture's left edge is in view.
    QScrollBar* Across() const { return form->View().horizontalScrollBar(); }
};

TEST_F(PlacementTest, AtItsOwnSizeASmallPictureStandsTopLeftZoomedOrFittedCentred) {
    Sti("a.sti", {{10, 8}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), rc::kOk);
    QApplication::processEvents();
    EXPECT_EQ(form->Picture().pos(), QPoint(0, 0)) << "as laid out";
    // Centred to the pixel: the two sides' margins differ by one at most.
    const auto centred = [&] {
        // QRect's right() is left + width - 1, hence the extra -1 for the far margins. A picture
        // 20 wide at 211 in a view 442 wide ends at 230, leaving 442 - 230 - 1 = 211 on the right.
        // An odd remainder gives margins such as 211 and 212, which pass. The sum left + top must
        // be above 0 so that a picture standing in the corner does not count as centred; one
        // margin may still be 0, as when a fitted picture fills the width.
        const QRect picture = form->Picture().geometry();
        const QSize view = form->View().viewport()->size();
        const int left = picture.left(), right = view.width() - picture.right() - 1;
        const int top = picture.top(), bottom = view.height() - picture.bottom() - 1;
        return left + top > 0 && std::abs(left - right) <= 1 && std::abs(top - bottom) <= 1;
    };
    // At zoom 2 the picture is 20 x 16, still smaller than the view, so there is free room to
    // centre it in.
    form->ZoomAbout(2, QPoint());
    QApplication::processEvents();
    EXPECT_TRUE(centred()) << "zoomed";
    form->Actions().Action(QStringLiteral("FitToWindow"))->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(centred()) << "fitted";
}

TEST_F(PlacementTest, FitFollowsTheWindowsSize) {
    // Must precede the resizes. As laid out the window is at most 643 wide, and Qt holds a resize
    // to the maximum size, so 800 x 800 could not be reached.
    form->Actions().Action(QStringLiteral("FreeWindowSize"))->trigger();
    Sti("a.sti", {{10, 10}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), rc::kOk);
    form->Actions().Action(QStringLiteral("FitToWindow"))->trigger();
    form->resize(500, 500);
    QApplication::processEvents();
    const int before = form->Picture().width();
    form->resize(800, 800);
    QApplication::processEvents();
    EXPECT_GT(form->Picture().width(), before);
    // A square page must stay square although the tool bar and menu make the view itself wider
    // than it is high.
    EXPECT_EQ(form->Picture().width(), form->Picture().height());
}

TEST_F(PlacementTest, ANewFileStartsAtItsTopLeftAPageStepKeepsThePlace) {
    // The pages must overflow the view for scrolling to exist. The window is at most 643 wide
    // here, so a picture 1000 wide leaves a range of at least 357, and the value 300 set below is
    // not clamped. Both pages share one size, so the same place exists on each.
    Sti("a.sti", {{1000, 900}, {1000, 900}});
    Sti("b.sti", {{1000, 900}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), rc::kOk);
    QApplication::processEvents();
    Across()->setValue(300);
    form->Actions().Button(QStringLiteral("NextPageBtn"))->click();
    EXPECT_EQ(Across()->value(), 300);
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    // The new file has the same size as the old one, so 300 would have been a valid position here
    // too; the 0 comes from the change of file and not from a shorter scroll range.
    EXPECT_EQ(Across()->value(), 0);
}

TEST_F(PlacementTest, TheLeftButtonPansOnceSwitchedOn) {
    mf::WriteBmp(Make("big.bmp"), 1000, 800);
    ASSERT_EQ(form->OpenPath(dir / "big.bmp"), rc::kOk);
    QApplication::processEvents();
    form->Actions().Action(QStringLiteral("LeftButtonPans"))->trigger();
    form->View().MouseDown(Qt::LeftButton, Qt::NoModifier, 100, 100);
    EXPECT_TRUE(form->View().Panning());
    EXPECT_EQ(ScreenCursor(), cursor::kHand);
    // The pointer moves 10 to the left, from 100 to 90, and the scroll value rises by 10: the
    // picture follows the hand.
    form->View().MouseMove(Qt::LeftButton, Qt::NoModifier, 90, 80);
    EXPECT_EQ(Across()->value(), 10);
    form->View().MouseUp(Qt::LeftButton, Qt::NoModifier, 90, 80);
    EXPECT_FALSE(form->View().Panning());
    EXPECT_EQ(ScreenCursor(), cursor::kArrow);
    // Remembered for the next start.
    form.reset();
    // The old window is destroyed before the settings are read, and the new one is built after
    // them, as when the program is started again.
    LoadSettings();
    form = std::make_unique<TMainForm>();
    EXPECT_TRUE(form->Actions().Action(QStringLiteral("LeftButtonPans"))->isChecked());
}

}  // namespace

namespace {

// File > Recent Files and the window's place, both switched on by the user.
class MemoryTest : public mf::MainFormTest {
protected:
    // Pointers to menus, actions or widgets of the old window dangle after this call, so tests
    // must fetch them again from the new one. The fixture's folder and its files stay.
    void Restart() {
        form.reset();
        LoadSettings();
        form = std::make_unique<TMainForm>();
    }
    QStringList RecentItems() const {
        // The paths come from the data of the actions and not from their texts, so the form of the
        // captions does not matter. Without the menu the list is empty.
        QStringList items;
        if (!form->findChild<QMenu*>(QStringLiteral("RecentMenu"))) return items;
        for (QAction* a : form->findChild<QMenu*>(QStringLiteral("RecentMenu"))->actions())
            items << a->data().toString();
        return items;
    }
    bool RecentInFile() const {
        // The test for the menu comes first, so a window without it gives false instead of a null
        // dereference. A submenu appears among its parent's actions as its menuAction.
        return form->findChild<QMenu*>(QStringLiteral("RecentMenu")) &&
               form->Actions()
                   .Menu(QStringLiteral("File"))
                   ->actions()
                   .contains(form->findChild<QMenu*>(QStringLiteral("RecentMenu"))->menuAction());
    }
};

TEST_F(MemoryTest, RecentFilesAreTheLastTenNewestFirstAndComeBack) {
    EXPECT_FALSE(RecentInFile()) << "off: the File menu as laid out";
    form->Actions().Action(QStringLiteral("RememberRecent"))->trigger();
    EXPECT_TRUE(RecentInFile());
    for (int i = 0; i < 12; ++i) Sti("f" + std::to_string(i) + ".sti", {{1, 1}});
    // Opening f0 to f11 pushes the two oldest out and leaves f11 down to f2. Opening f5 again
    // moves it to the front without dropping another: f5, f11, f10 and so on down to f2, with f5
    // missing from its old place.
    for (int i = 0; i < 12; ++i) ASSERT_EQ(form->OpenPath(dir / ("f" + std::to_string(i) + ".sti")), rc::kOk);
    ASSERT_EQ(form->OpenPath(dir / "f5.sti"), rc::kOk);  // again: to the front, once
    QStringList items = RecentItems();
    ASSERT_EQ(items.size(), kMaxRecentFiles);
    EXPECT_EQ(items.first(), QString::fromStdString(dir / "f5.sti"));
    EXPECT_EQ(items[1], QString::fromStdString(dir / "f11.sti"));
    EXPECT_EQ(items.count(QString::fromStdString(dir / "f5.sti")), 1);
    EXPECT_FALSE(items.contains(QString::fromStdString(dir / "f0.sti")));

    Restart();
    EXPECT_TRUE(RecentInFile());
    EXPECT_EQ(RecentItems(), items);
    // Choosing one opens it.
    form->findChild<QMenu*>(QStringLiteral("RecentMenu"))->actions()[1]->trigger();
    // Index 1 is f11, as checked above; f5 at index 0 was the last file opened before the restart
    // and would prove less.
    EXPECT_EQ(Caption(), "Velmora - f11.sti (1,1)");
}

TEST_F(MemoryTest, AMissingRecentFileLeavesTheListWhenChosen) {
    form->Actions().Action(QStringLiteral("RememberRecent"))->trigger();
    Sti("a.sti", {{2, 2}});
    Sti("b.sti", {{3, 3}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), rc::kOk);
    ASSERT_EQ(form->OpenPath(dir / "b.sti"), rc::kOk);
    // Removed only after both files were opened, so the list is b, a and the entry at index 1
    // leads to a missing file.
    std::filesystem::remove(dir / "a.sti");
    const std::string caption = Caption();
    form->findChild<QMenu*>(QStringLiteral("RecentMenu"))->actions()[1]->trigger();
    EXPECT_EQ(RecentItems(), QStringList{QString::fromStdString(dir / "b.sti")});
    // The failed choice leaves b.sti open, so the caption must not change.
    EXPECT_EQ(Caption(), caption);
    Restart();
    EXPECT_EQ(RecentItems(), QStringList{QString::fromStdString(dir / "b.sti")}) << "the file says so too";
}

TEST_F(MemoryTest, WithFreeWindowSizeTheWindowsPlaceComesBack) {
    form->Actions().Action(QStringLiteral("FreeWindowSize"))->trigger();
    form->show();
    QApplication::processEvents();
    form->setGeometry(QRect(40, 50, 700, 600));
    QApplication::processEvents();
    // Read back instead of taken as 40, 50, 700, 600, because the window system may adjust a
    // requested place.
    const QRect place = form->geometry();
    Restart();
    // The new window has not been shown yet, so its geometry is already restored when it is built.
    EXPECT_EQ(form->geometry(), place);
}

}  // namespace

namespace {

class MannersTest : public mf::MainFormTest {
protected:
    void SetUp() override {
        MainFormTest::SetUp();
        form->show();
        QApplication::processEvents();
    }
};

TEST_F(MannersTest, ThePaletteWindowOpensBesideTheMainWindow) {
    Sti("p.sti", {{4, 4}});
    ASSERT_EQ(form->OpenPath(dir / "p.sti"), rc::kOk);
    form->Actions().Action(QStringLiteral("ShowPalette"))->trigger();
    QApplication::processEvents();
    ASSERT_TRUE(form->PaletteWindow().isVisible());
    // Frames are compared, not client areas, so borders and title bars may not overlap either;
    // windows that merely touch pass.
    EXPECT_FALSE(form->frameGeometry().intersects(form->PaletteWindow().frameGeometry()))
        << "main " << form->frameGeometry().x() << "," << form->frameGeometry().width() << " palette "
        << form->PaletteWindow().frameGeometry().x();
}

TEST_F(MannersTest, TheStatusBarNeverWidensTheWindow) {
    form->Actions().Action(QStringLiteral("FreeWindowSize"))->trigger();
    form->Actions().Action(QStringLiteral("ShowStatusBar"))->trigger();
    form->resize(460, 300);
    QApplication::processEvents();
    const int width = form->width();
    // A label's size hint grows with its text, and 2000 letters are far wider than 460 pixels. If
    // the layout took up that hint, the window would be pushed wider.
    form->findChild<QLabel*>(QStringLiteral("StatusLine"))->setText(QString(2000, QLatin1Char('x')));
    QApplication::processEvents();
    EXPECT_EQ(form->width(), width);
    // Checks the hint as well as the present width, since a larger hint could still widen the
    // window at a later layout.
    EXPECT_LE(form->minimumSizeHint().width(), width);
}

}  // namespace

namespace {

// An animation of two directions: pages 0-1 and 2-4, each direction's first
// page counting its frames in its record.
class DirectionsTest : public mf::MainFormTest {
protected:
    // Page n is n + 1 pixels square. With records, five blocks of 16 bytes follow the image data,
    // each holding a frame count in byte 8. The counts 2, 0, 3, 0, 0 start one direction at page 0
    // and another at page 2; a 0 marks a page that belongs to the direction before it.
    std::string Animation(bool records) {
        fx::Bytes sti = mf::PagesSti({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}});
        if (records) {
            const int frames[] = {2, 0, 3, 0, 0};
            for (int f : frames) {
                std::array<std::uint8_t, 16> record{};
                record[8] = std::uint8_t(f);
                sti.insert(sti.end(), record.begin(), record.end());
            }
            // The header must state the length of the appended records, 16 * 5 = 80 bytes.
            fx::Put32(sti, 48, 16 * 5);
        }
        const std::string path = Make(records ? "walk.sti" : "plain.sti");
        fx::WriteFile(path, sti);
        return path;
    }
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(form.get(), &event);
    }
    // Steps playback by hand instead of waiting for time to pass, and notes the page after each
    // step. The page shown at the call is therefore not in the result.
    std::vector<int> Frames(int n) {
        std::vector<int> pages;
        for (int i = 0; i < n; ++i) {
            form->AnimationFrame();
            pages.push_back(form->Browser().Page());
        }
        return pages;
    }
};

TEST_F(DirectionsTest, ADirectionPlaysItsOwnFramesAndThePageKeysPickTheDirection) {
    ASSERT_EQ(form->OpenPath(Animation(true)), rc::kOk);
    form->Actions().Action(QStringLiteral("ShowStatusBar"))->trigger();
    Press(Qt::Key_P);
    ASSERT_TRUE(form->Playing());
    EXPECT_EQ(form->Browser().Page(), 0);
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().contains("direction 1/2, frame 1/2"))
        << form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().toStdString();
    // From page 0 the two frames alternate as 1, 0, 1, without running on to page 2.
    EXPECT_EQ(Frames(3), (std::vector<int>{1, 0, 1}));

    Press(Qt::Key_Right, Qt::ControlModifier);  // the next direction, still playing
    ASSERT_TRUE(form->Playing());
    EXPECT_EQ(form->Browser().Page(), 2);
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().contains("direction 2/2, frame 1/3"))
        << form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().toStdString();
    // Starting at page 2, the steps run 3, 4, wrap to 2 and end on 3, which is the second of three
    // frames, as the status line must say.
    EXPECT_EQ(Frames(4), (std::vector<int>{3, 4, 2, 3}));
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().contains("frame 2/3"))
        << form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().toStdString();

    // The step starts from page 3. A plain page step would give 4; going to 0 shows that whole
    // directions are stepped.
    form->Actions().Button(QStringLiteral("NextPageBtn"))->click();  // wraps to the first direction
    EXPECT_EQ(form->Browser().Page(), 0);
    Press(Qt::Key_End, Qt::ControlModifier);
    // Page 2 opens the last direction; the last page of the file would be 4.
    EXPECT_EQ(form->Browser().Page(), 2);

    // P again ends playback, and the status bar names no direction.
    Press(Qt::Key_P);
    EXPECT_FALSE(form->Playing());
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("StatusLine"))->text().indexOf("direction"), -1);
}

TEST_F(DirectionsTest, WithoutRecordsEveryPagePlaysInTurn) {
    ASSERT_EQ(form->OpenPath(Animation(false)), rc::kOk);
    Press(Qt::Key_P);
    ASSERT_TRUE(form->Playing());
    // With no frame counts the five pages form one loop, so page 4 is followed by page 0.
    EXPECT_EQ(Frames(5), (std::vector<int>{1, 2, 3, 4, 0}));
    Press(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_FALSE(form->Playing()) << "a page step ends playback";
}

}  // namespace

namespace {

// Opening an item or a page at an index, as the gallery does: as a step to it.
using ShowAtTest = mf::MainFormTest;

TEST_F(ShowAtTest, OpensAnItemOrAPageAsAStepToItDoes) {
    Sti("a.sti", {{1, 1}, {11, 1}, {21, 1}});
    Sti("b.sti", {{2, 1}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), rc::kOk);
    EXPECT_EQ(form->ShowAt(TStepUnit::kPage, 2), rc::kOk);
    // The counter counts from 1 and ShowAt from 0: two files with the first shown, three pages
    // with the third shown.
    EXPECT_EQ(Counter(), "2/1/3/3");
    EXPECT_EQ(form->ShowAt(TStepUnit::kFile, 1), rc::kOk);
    EXPECT_EQ(Caption(), "Velmora - b.sti (2,1)");
    EXPECT_EQ(form->Browser().Page(), 0);
    // Index 2 is one past the end of two files. The refusal must leave b.sti as the current item,
    // which is checked below.
    EXPECT_EQ(form->ShowAt(TStepUnit::kFile, 2), rc::kNoItem);
    EXPECT_EQ(form->ShowAt(TStepUnit::kPage, 1), rc::kNoItem) << "b.sti has one page";
    EXPECT_EQ(form->Browser().Item(), 1);
    mf::WriteBmp(Make("p/pic.bmp"), 3, 3);
    ASSERT_EQ(form->OpenPath(dir / "p/pic.bmp"), rc::kOk);
    EXPECT_EQ(form->ShowAt(TStepUnit::kPage, 0), rc::kNoItem) << "no pages in a BMP";
}

}  // namespace

namespace {

// The letter after "&" of every item shown in a menu (or of the menu bar's
// menus): no two items of one menu share it.
using AcceleratorTest = mf::MainFormTest;

TEST_F(AcceleratorTest, NoTwoItemsOfAMenuShareOne) {
    // The menus are listed here, but their actions are read only in the last loop, after Recent
    // Files has been switched on, so that item takes part in the check.
    QList<QMenu*> menus = form->findChildren<QMenu*>();
    const auto check = [](const QString& where, const QList<QAction*>& actions) {
        // A new map for each call, because a letter may be used again in another menu.
        QMap<QChar, QString> seen;
        for (QAction* a : actions) {
            if (!a->isVisible() || a->isSeparator()) continue;
            // The key text after a tab is not part of the caption and is cut off. Letters are
            // compared in lower case, since Alt with a letter ignores case.
            const QString text = a->text().section(QLatin1Char('\t'), 0, 0);
            const qsizetype amp = text.indexOf(QLatin1Char('&'));
            if (amp < 0 || amp + 1 >= text.size()) continue;
            const QChar letter = text[amp + 1].toLower();
            EXPECT_FALSE(seen.contains(letter)) << where.toStdString() << ": '" << text.toStdString() << "' and '"
                                                << seen.value(letter).toStdString() << "'";
            seen.insert(letter, text);
        }
    };
    check(QStringLiteral("menu bar"), form->menuBar()->actions());
    form->Actions().Action(QStringLiteral("RememberRecent"))->trigger();  // the File menu with Recent Files
    for (QMenu* menu : menus) check(menu->objectName(), menu->actions());
}

}  // namespace
