// The window's keys from its table of actions: no key served twice, and the
// standard keys of image viewers that the window as laid out leaves free.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>

#include "tests/gui/mainform_fixture.h"

namespace {

using mf::MainFormTest;

void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
}

TEST_F(MainFormTest, EveryKeyIsServedByOneAction) {
    EXPECT_TRUE(form->Keys().Clashes().isEmpty()) << form->Keys().Clashes().first().toString().toStdString();
    for (QAction* action : form->Keys().Actions())
        EXPECT_TRUE(action->associatedObjects().isEmpty())
            << "a key action in a menu would show its keys there: " << action->objectName().toStdString();
}

struct StandardKey {
    std::string name;
    int key = 0;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int item = 0;  // afterwards, from item 0, page 0 of three images of three pages
    int page = 0;
    int zoom = 1;
    int openCalls = 0;
};

void PrintTo(const StandardKey& k, std::ostream* os) { *os << k.name; }

class StandardKeys : public MainFormTest, public ::testing::WithParamInterface<StandardKey> {};

TEST_P(StandardKeys, DoWhatImageViewersDo) {
    const StandardKey& k = GetParam();
    Sti("a.sti", {{1, 1}, {11, 1}, {21, 1}});
    Sti("b.sti", {{2, 1}});
    Sti("c.sti", {{3, 1}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), 0);
    Press(form.get(), k.key, k.modifiers);
    EXPECT_EQ(form->ItemIndex, k.item);
    EXPECT_EQ(form->PageIndex, k.page);
    EXPECT_EQ(form->Image->Zoom(), k.zoom);
    EXPECT_EQ(ui.openCalls, k.openCalls);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StandardKeys,
    ::testing::Values(StandardKey{.name = "PageDownNextFile", .key = Qt::Key_PageDown, .item = 1},
                      StandardKey{.name = "PageUpPreviousFile", .key = Qt::Key_PageUp, .item = 2},
                      StandardKey{.name = "CtrlPageDownNextPage", .key = Qt::Key_PageDown,
                                  .modifiers = Qt::ControlModifier, .page = 1},
                      StandardKey{.name = "ShiftPageUpPreviousPage", .key = Qt::Key_PageUp,
                                  .modifiers = Qt::ShiftModifier, .page = 2},
                      StandardKey{.name = "CtrlEqualsZoomsIn", .key = Qt::Key_Equal,
                                  .modifiers = Qt::ControlModifier, .zoom = 2},
                      StandardKey{.name = "CtrlShiftPlusZoomsIn", .key = Qt::Key_Plus,
                                  .modifiers = Qt::ControlModifier | Qt::ShiftModifier, .zoom = 2},
                      StandardKey{.name = "CtrlOOpens", .key = Qt::Key_O, .modifiers = Qt::ControlModifier,
                                  .item = -1, .openCalls = 1},
                      StandardKey{.name = "PlainODoesNothing", .key = Qt::Key_O}),
    [](const auto& info) { return info.param.name; });

TEST_F(MainFormTest, CtrlMinusAndCtrlZeroZoom) {
    Sti("a.sti", {{4, 4}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), 0);
    Press(form.get(), Qt::Key_Plus);
    Press(form.get(), Qt::Key_Plus);
    ASSERT_EQ(form->Image->Zoom(), 3);
    Press(form.get(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(form->Image->Zoom(), 2);
    Press(form.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(form->Image->Zoom(), 1);
}

TEST_F(MainFormTest, CtrlCCopiesAndCtrlQQuits) {
    Sti("a.sti", {{4, 3}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), 0);
    Press(form.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(ui.clipboard.size(), QSize(4, 3));
    form->show();
    QApplication::processEvents();
    Press(form.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainFormTest, F11IsFullScreenFreeOfTheSizeLimits) {
    form->show();
    QApplication::processEvents();
    const QSize limit = form->maximumSize();
    Press(form.get(), Qt::Key_F11);
    EXPECT_TRUE(form->FullScreen->isChecked());
    EXPECT_TRUE(form->windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(form->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    Press(form.get(), Qt::Key_F11);
    EXPECT_FALSE(form->windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(form->maximumSize(), limit) << "the limits come back";
}

}  // namespace
