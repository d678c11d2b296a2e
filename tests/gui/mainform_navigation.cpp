// Stepping through files and pages, the keys, dropped files and panning.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <filesystem>
#include <optional>

#include "platform/Paths.h"
#include "tests/gui/mainform_fixture.h"

namespace {

using mf::MainFormTest;
using mf::Names;

// Three STI files whose first pages are 1, 2 and 3 pixels wide, so the
// caption tells which one is shown.
class StepTest : public MainFormTest {
protected:
    // Page widths tell file and page apart: the units digit is the file and the tens digit the
    // page, so 22 is the third page of b.sti. Opening a.sti lists all three files of the folder
    // and leaves item 0, page 0 as the common starting point.
    void SetUp() override {
        MainFormTest::SetUp();
        Sti("a.sti", {{1, 1}, {11, 1}, {21, 1}});
        Sti("b.sti", {{2, 1}, {12, 1}, {22, 1}});
        Sti("c.sti", {{3, 1}, {13, 1}, {23, 1}});
        ASSERT_EQ(form->OpenPath(dir / "a.sti"), rc::kOk);
    }
    // Turns a name from a test table into the button or action it stands for; both are QObjects,
    // so mf::Click can take either. An unknown name marks the test as failed, but ADD_FAILURE does
    // not stop it and nullptr is returned.
    QObject* Sender(const std::string& name) const {
        if (name == "NextBtn") return form->Actions().Button(QStringLiteral("NextBtn"));
        if (name == "PrevBtn") return form->Actions().Button(QStringLiteral("PrevBtn"));
        if (name == "NextFile") return form->Actions().Action(QStringLiteral("NextFile"));
        if (name == "PrevFile") return form->Actions().Action(QStringLiteral("PrevFile"));
        if (name == "NextPageBtn") return form->Actions().Button(QStringLiteral("NextPageBtn"));
        if (name == "PrevPageBtn") return form->Actions().Button(QStringLiteral("PrevPageBtn"));
        if (name == "NextPage") return form->Actions().Action(QStringLiteral("NextPage"));
        if (name == "PrevPage") return form->Actions().Action(QStringLiteral("PrevPage"));
        ADD_FAILURE() << name;
        return nullptr;
    }
};

// One row of the file step table: start item, control to use, and the item and caption expected
// afterwards.
struct FileStep {
    int from;  // -1: after a cancelled Open dialog
    const char* sender;
    int to;
    const char* caption;
};

// Prints a row as, for example, "2 NextBtn -> 0" in GoogleTest output.
void PrintTo(const FileStep& s, std::ostream* os) { *os << s.from << " " << s.sender << " -> " << s.to; }

class FileStepTest : public StepTest, public ::testing::WithParamInterface<FileStep> {};

TEST_P(FileStepTest, StepsAndWraps) {
    const FileStep& s = GetParam();
    if (s.from < 0) {
        // Cancelling the dialog clears the selection but keeps the list, which is why a step can
        // still find a file afterwards.
        form->OpenClick(form->Actions().Button(QStringLiteral("OpenBtn")));  // cancelled
        ASSERT_EQ(form->Browser().Item(), -1);
    } else {
        // Goes to the start item directly, so the step under test is the one click below.
        form->ShowAt(TStepUnit::kFile, s.from);
    }
    mf::Click(Sender(s.sender));
    EXPECT_EQ(form->Browser().Item(), s.to);
    EXPECT_EQ(Caption(), s.caption);
    EXPECT_EQ(form->Browser().Page(), 0);
    EXPECT_TRUE(ui.messages.empty());
}

// With three files, next from 2 wraps to 0 and previous from 0 wraps to 2. From -1, next gives 0
// but previous must give 2, the last file; plain wrapping of -1 - 1 over three items would give 1.
INSTANTIATE_TEST_SUITE_P(Table, FileStepTest,
                         ::testing::Values(FileStep{0, "NextBtn", 1, "Velmora - b.sti (2,1)"},
                                           FileStep{2, "NextBtn", 0, "Velmora - a.sti (1,1)"},
                                           FileStep{2, "NextFile", 0, "Velmora - a.sti (1,1)"},
                                           FileStep{0, "PrevBtn", 2, "Velmora - c.sti (3,1)"},
                                           FileStep{2, "PrevFile", 1, "Velmora - b.sti (2,1)"},
                                           FileStep{-1, "NextBtn", 0, "Velmora - a.sti (1,1)"},
                                           FileStep{-1, "PrevFile", 2, "Velmora - c.sti (3,1)"}));

TEST_F(StepTest, FileStepResetsThePage) {
    form->Actions().Button(QStringLiteral("NextPageBtn"))->click();
    // Guards the check below: without a page other than 0 to leave, the reset would prove nothing.
    ASSERT_EQ(form->Browser().Page(), 1);
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    EXPECT_EQ(form->Browser().Page(), 0);
    // Three files, the second one current, three pages, the first one shown.
    EXPECT_EQ(Counter(), "3/2/3/1");
}

TEST_F(MainFormTest, OneItemDoesNotEvenReload) {
    const std::string only = Sti("only.sti", {{4, 4}});
    ASSERT_EQ(form->OpenPath(only), rc::kOk);
    // The file changes on disk while it is open. With a single item, a step would wrap back to the
    // same file, so an unchanged 4 x 4 picture shows that it was not read again.
    fx::WriteFile(only, mf::PagesSti({{9, 9}}));  // a reload would show 9 x 9
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    form->Actions().Action(QStringLiteral("PrevFile"))->trigger();
    EXPECT_EQ(Caption(), "Velmora - only.sti (4,4)");
    EXPECT_EQ(form->Picture().Bitmap().Width(), 4);
}

TEST_F(MainFormTest, AfterNotSupportedTheFolderBmpsAreStepped) {
    mf::WriteBmp(Make("a.bmp"), 3, 3);
    mf::WriteBmp(Make("b.bmp"), 5, 5);
    fx::WriteText(Make("notes.txt"), "x");
    // The text file is refused, yet its folder is listed for BMP files with nothing selected. That
    // gives the steps below something to find.
    EXPECT_EQ(form->OpenPath(dir / "notes.txt"), rc::kUnsupported);
    EXPECT_EQ(form->Browser().Item(), -1);
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    EXPECT_EQ(Caption(), "Velmora - a.bmp (3,3)");
    // Needed because, with two files, previous from item 0 would also wrap to b.bmp. Clearing the
    // selection makes this a step from no item to the last one.
    form->Browser().Unselect();
    form->Actions().Button(QStringLiteral("PrevBtn"))->click();
    EXPECT_EQ(Caption(), "Velmora - b.bmp (5,5)");
}

TEST_F(MainFormTest, RefusedItemInAStepShowsTheMarkUnderItsOwnName) {
    Sti("a.sti", {{2, 2}});
    // The text is long enough for a header to be read, so the refusal comes from its content and
    // not from a short file.
    fx::WriteText(Make("b.sti"), "garbage that is not an STI at all, long enough to be read as a header....");
    Sti("c.sti", {{3, 3}});
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), rc::kOk);
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    EXPECT_EQ(form->Browser().Item(), 1);
    EXPECT_EQ(Caption(), "Velmora - b.sti");
    // The refused file still counts as the second of three, but no page numbers are shown for it.
    EXPECT_EQ(Counter(), "3/2");
    EXPECT_EQ(form->View().BrokenText().toStdString(), "b.sti\n" + ResultMessage(rc::kNotSti));
    EXPECT_FALSE(form->Picture().HasPicture()) << "a.sti's picture is not shown as b.sti's";
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    EXPECT_EQ(Caption(), "Velmora - c.sti (3,3)");
    // The mark has to go when a good picture follows, or c.sti would appear under the error text
    // of b.sti.
    EXPECT_TRUE(form->View().BrokenText().isEmpty());
    EXPECT_TRUE(form->Picture().HasPicture());
    EXPECT_TRUE(ui.messages.empty());
}

// One row of the page step table; the file stays a.sti throughout, so the counter is needed as
// well as the caption.
struct PageStep {
    int from;
    const char* sender;
    int to;
    const char* caption;
    const char* counter;
};

void PrintTo(const PageStep& s, std::ostream* os) { *os << s.from << " " << s.sender << " -> " << s.to; }

class PageStepTest : public StepTest, public ::testing::WithParamInterface<PageStep> {};

TEST_P(PageStepTest, StepsAndWraps) {
    const PageStep& s = GetParam();
    // Selects the start page without using a control; the item stays the one opened in SetUp.
    form->ShowAt(TStepUnit::kPage, s.from);
    mf::Click(Sender(s.sender));
    EXPECT_EQ(form->Browser().Page(), s.to);
    EXPECT_EQ(Caption(), s.caption);
    EXPECT_EQ(Counter(), s.counter);
    EXPECT_EQ(form->Browser().Item(), 0);
}

// Pages are numbered from 0 in the browser and from 1 in the counter, so page 2 reads "3/1/3/3".
// Next from page 2 wraps to 0, and previous from 0 wraps to 2.
INSTANTIATE_TEST_SUITE_P(Table, PageStepTest,
                         ::testing::Values(PageStep{0, "NextPageBtn", 1, "Velmora - a.sti (11,1)", "3/1/3/2"},
                                           PageStep{2, "NextPage", 0, "Velmora - a.sti (1,1)", "3/1/3/1"},
                                           PageStep{0, "PrevPageBtn", 2, "Velmora - a.sti (21,1)", "3/1/3/3"},
                                           PageStep{2, "PrevPage", 1, "Velmora - a.sti (11,1)", "3/1/3/2"}));

TEST_F(StepTest, PageStepsDoNothingForBmpSheetOrOnePage) {
    // Mode 0: the STI opened before still has three pages.
    mf::WriteBmp(Make("p/pic.bmp"), 7, 7);
    ASSERT_EQ(form->OpenPath(dir / "p/pic.bmp"), rc::kOk);
    // The page step must go by the current mode, not by the pages left over from a.sti; otherwise
    // this would move to page 1.
    form->Actions().Button(QStringLiteral("NextPageBtn"))->click();
    EXPECT_EQ(form->Browser().Page(), 0);
    EXPECT_EQ(Caption(), "Velmora - pic.bmp (7,7)");

    // The sheet shows every page.
    ASSERT_EQ(form->OpenPath(dir / "a.sti"), rc::kOk);
    // Set after the file is open, so the step has to look at the setting at the time of the click.
    Settings().AllPagesinOne = true;
    form->Actions().Button(QStringLiteral("NextPageBtn"))->click();
    form->Actions().Action(QStringLiteral("PrevPage"))->trigger();
    EXPECT_EQ(form->Browser().Page(), 0);
    // Turned off again before the next part; left on, the sheet alone could explain why the
    // one-page files do not step.
    Settings().AllPagesinOne = false;

    // One page, and the one picture of a 16-bit STI.
    Sti("o/one.sti", {{5, 5}});
    fx::WriteFile(Make("o/true.sti"), fx::TrueColorSti(2, 2, {1, 2, 3, 4}));
    ASSERT_EQ(form->OpenPath(dir / "o/one.sti"), rc::kOk);
    form->Actions().Button(QStringLiteral("NextPageBtn"))->click();
    EXPECT_EQ(form->Browser().Page(), 0);
    ASSERT_EQ(form->OpenPath(dir / "o/true.sti"), rc::kOk);
    form->Actions().Button(QStringLiteral("PrevPageBtn"))->click();
    EXPECT_EQ(form->Browser().Page(), 0);
}

// Keys as the window receives them.
struct KeyCase {
    const char* test;
    // Key and modifiers are sent as one press from item 0, page 0; item and page below are where
    // that single press must lead.
    int key;
    Qt::KeyboardModifiers modifiers;
    int item;
    int page;
};

void PrintTo(const KeyCase& k, std::ostream* os) { *os << k.test; }

class KeyTest : public StepTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, StepsFilesOrPages) {
    const KeyCase& k = GetParam();
    // Sent straight to the form, so the result does not depend on which child has the focus.
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
    QApplication::sendEvent(form.get(), &press);
    EXPECT_EQ(form->Browser().Item(), k.item);
    EXPECT_EQ(form->Browser().Page(), k.page);
    // A QKeyEvent starts out accepted, so this holds when the event has been ignored on its way
    // through the window.
    EXPECT_FALSE(press.isAccepted()) << "the window does not consume the key";
}

// Typed as KeyboardModifiers rather than as single enum values, so they fit the table's field
// directly and combine with |.
const Qt::KeyboardModifiers kNone = Qt::NoModifier;
const Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
const Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

// Space and Right go forward, Backspace and Left go back. Ctrl or Shift turns the file step into a
// page step, and both together still make one page step. Going back from the first file or page
// wraps to index 2 of three.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyTest,
    ::testing::Values(KeyCase{"Space", Qt::Key_Space, kNone, 1, 0}, KeyCase{"Right", Qt::Key_Right, kNone, 1, 0},
                      KeyCase{"Backspace", Qt::Key_Backspace, kNone, 2, 0}, KeyCase{"Left", Qt::Key_Left, kNone, 2, 0},
                      KeyCase{"CtrlSpace", Qt::Key_Space, kCtrl, 0, 1},
                      KeyCase{"ShiftSpace", Qt::Key_Space, kShift, 0, 1},
                      KeyCase{"CtrlRight", Qt::Key_Right, kCtrl, 0, 1},
                      KeyCase{"ShiftRight", Qt::Key_Right, kShift, 0, 1},
                      KeyCase{"CtrlShiftSpace", Qt::Key_Space, kCtrl | kShift, 0, 1},
                      KeyCase{"CtrlBackspace", Qt::Key_Backspace, kCtrl, 0, 2},
                      KeyCase{"ShiftBackspace", Qt::Key_Backspace, kShift, 0, 2},
                      KeyCase{"CtrlLeft", Qt::Key_Left, kCtrl, 0, 2}, KeyCase{"ShiftLeft", Qt::Key_Left, kShift, 0, 2},
                      KeyCase{"AltIsNotLookedAt", Qt::Key_Space, Qt::AltModifier, 1, 0},
                      KeyCase{"OtherKey", Qt::Key_Down, kNone, 0, 0}, KeyCase{"Letter", Qt::Key_N, kNone, 0, 0}),
    [](const auto& info) { return std::string(info.param.test); });

// The tool buttons and menu items reach their handlers with themselves as the
// sender, so each steps its own way.
struct WiringCase {
    // The Qt object name of the button or action, which also serves as the test name.
    const char* control;
    int item;
    int page;
};

void PrintTo(const WiringCase& w, std::ostream* os) { *os << w.control; }

class WiringTest : public StepTest, public ::testing::WithParamInterface<WiringCase> {};

TEST_P(WiringTest, ControlStepsItsWay) {
    const WiringCase& w = GetParam();
    // Looks the control up in the form's object tree, where Sender goes through Actions(). A name
    // that is not a tool button is then tried as an action.
    if (auto* button = form->findChild<QToolButton*>(w.control)) {
        button->click();
    } else {
        auto* action = form->findChild<QAction*>(w.control);
        // Stops the test before the null pointer would be used in trigger.
        ASSERT_NE(action, nullptr) << w.control;
        action->trigger();
    }
    EXPECT_EQ(form->Browser().Item(), w.item);
    EXPECT_EQ(form->Browser().Page(), w.page);
}

// Each row starts from item 0, page 0 of three files with three pages. Forward therefore ends at 1
// and backward at 2, and the index that stays 0 shows that the control did not step the other
// unit.
INSTANTIATE_TEST_SUITE_P(Table, WiringTest,
                         ::testing::Values(WiringCase{"NextBtn", 1, 0}, WiringCase{"PrevBtn", 2, 0},
                                           WiringCase{"NextFile", 1, 0}, WiringCase{"PrevFile", 2, 0},
                                           WiringCase{"NextPageBtn", 0, 1}, WiringCase{"PrevPageBtn", 0, 2},
                                           WiringCase{"NextPage", 0, 1}, WiringCase{"PrevPage", 0, 2}),
                         [](const auto& info) { return std::string(info.param.control); });

TEST_F(StepTest, OpenAndExitAreWired) {
    // The window has to be visible first, or the last check would hold even if Exit did nothing.
    form->show();
    QApplication::processEvents();
    form->Actions().Button(QStringLiteral("OpenBtn"))->click();
    EXPECT_EQ(ui.openCalls, 1);
    form->Actions().Action(QStringLiteral("Open"))->trigger();
    // The count rises by one for each control, so button and menu item are each shown to open the
    // dialog once.
    EXPECT_EQ(ui.openCalls, 2);
    EXPECT_EQ(form->Browser().Item(), -1) << "both cancelled";
    form->Actions().Action(QStringLiteral("Exit"))->trigger();
    EXPECT_FALSE(form->isVisible());
}

TEST_F(StepTest, EnterMaximisesAndRestores) {
    form->show();
    QApplication::processEvents();
    // Makes sure the first key press has a change to bring about; Enter switches between the two
    // states.
    ASSERT_FALSE(form->windowState() & Qt::WindowMaximized);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    // The key on the number pad has its own key code and carries KeypadModifier. It must act like
    // Return in spite of that modifier.
    QKeyEvent keypadEnter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::sendEvent(form.get(), &keypadEnter);
    EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form->Browser().Item(), 0);
}

TEST_F(StepTest, EscapeClosesWithoutLoading) {
    form->show();
    QApplication::processEvents();
    const std::string caption = Caption();
    // Item and caption are compared after closing to show that Escape does not also count as a
    // step.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->Browser().Item(), 0);
    EXPECT_EQ(Caption(), caption);
}

// Runs several keys in a row on one form, so each press starts from where the previous one ended,
// unlike the table above where each case starts afresh.
TEST_F(StepTest, KeyHandlerTakesTheWindowsKeys) {
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(form.get(), &event);
    };
    press(Qt::Key_Space, Qt::NoModifier);
    EXPECT_EQ(form->Browser().Item(), 1);
    press(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(form->Browser().Page(), 1);
    // Leaves item 1 while its page 1 is showing and goes back to item 0.
    press(Qt::Key_Backspace, Qt::NoModifier);
    EXPECT_EQ(form->Browser().Item(), 0);
    press(Qt::Key_Up, Qt::NoModifier);  // up arrow: nothing
    EXPECT_EQ(form->Browser().Item(), 0);
}

// --- dropped files

// The files a drop may carry; "missing/x.sti" is in a folder that does not exist.
class DropTest : public MainFormTest {
protected:
    // Each kind of file has a folder of its own, so the current folder after a drop tells which
    // file was opened last. One library has no entries and the other has a sound alone; neither
    // offers anything to show.
    void SetUp() override {
        MainFormTest::SetUp();
        fx::WriteText(Make("t/one.txt"), "x");
        fx::WriteText(Make("t/two.doc"), "x");
        Sti("s/first.sti", {{8, 2}});
        Sti("u/second.sti", {{9, 2}});
        fx::WriteFile(Make("l/empty.slf"), fx::Slf("", {}));
        fx::WriteFile(Make("l/sounds.slf"), fx::Slf("", {{"sound.wav", fx::Bytes(10, 1)}}));
    }
};

// One drop: the files in the order they are handed over, and what the user sees afterwards.
struct DropCase {
    const char* test;
    // Paths relative to the test folder; the test puts the folder in front.
    std::vector<const char*> files;
    // The one message expected (nullptr: none); its text holds `text`.
    std::optional<TMessageKind> kind;
    const char* text;
    const char* caption;
    const char* currentDir;  // relative to the test folder; nullptr: not looked at
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.test; }

class DropTableTest : public DropTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTableTest, OpensInOrderAndReportsTheLastFailure) {
    const DropCase& c = GetParam();
    // All files go over in a single call, since the order of tries and the single report belong to
    // that one call.
    QStringList paths;
    for (const char* file : c.files) paths << QString::fromStdString(dir / file);
    form->DropFiles(paths);
    if (c.kind) {
        // One box at most, however many files failed. The assertion also protects the access to
        // the first message.
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].kind, *c.kind);
        // Compares a part of the text, because the missing folder case gives just one word of a
        // longer system message.
        EXPECT_TRUE(ui.messages[0].text.contains(QString::fromLatin1(c.text))) << ui.messages[0].text.toStdString();
    } else {
        EXPECT_TRUE(ui.messages.empty());
    }
    // A bare program name means that no picture was opened.
    EXPECT_EQ(Caption(), c.caption);
    if (c.currentDir) {
        EXPECT_EQ(GetCurrentDir(), dir / c.currentDir);
    }
}

const char* const kNotSupported = "The format is not supported !";
const char* const kNoFiles = "There are no files for show !";

// Files are tried in order until one opens, and a success drops the failures before it. When all
// fail, the last one is reported: t/one.txt followed by an empty library gives the library's
// warning, not the format error. The current folder is still t in that case, because a library
// does not change it.
INSTANTIATE_TEST_SUITE_P(
    Table, DropTableTest,
    ::testing::Values(
        DropCase{
            "UnsupportedThenStiShowsTheSti", {"t/one.txt", "s/first.sti"}, {}, "", "Velmora - first.sti (8,2)", "s"},
        DropCase{"StopsAtTheFirstThatOpens", {"s/first.sti", "u/second.sti"}, {}, "", "Velmora - first.sti (8,2)", "s"},
        DropCase{"OnlyUnsupportedShowsOneErrorBox",
                 {"t/one.txt", "t/two.doc"},
                 TMessageKind::Error,
                 kNotSupported,
                 "Velmora",
                 "t"},
        DropCase{
            "LibraryWithoutStiShowsTheWarning", {"l/sounds.slf"}, TMessageKind::Warning, kNoFiles, "Velmora", nullptr},
        DropCase{"OnlyTheLastFailureIsReported",
                 {"t/one.txt", "l/empty.slf"},
                 TMessageKind::Warning,
                 kNoFiles,
                 "Velmora",
                 "t"},
        // The missing folder's error ends the handler: the later path is not tried.
        DropCase{"AnExceptionEndsTheHandler",
                 {"missing/x.sti", "s/first.sti"},
                 TMessageKind::Error,
                 "missing",
                 "Velmora",
                 nullptr}),
    [](const auto& info) { return std::string(info.param.test); });

// The refused text file comes first and would leave its own folder listed without a selection. The
// STI that follows must replace that listing with its own.
TEST_F(DropTest, AStiAfterAFailureKeepsTheStisFolderListing) {
    form->DropFiles({QString::fromStdString(dir / "t/one.txt"), QString::fromStdString(dir / "s/first.sti")});
    EXPECT_EQ(form->Browser().Mode(), 1);
    EXPECT_EQ(Names(form->Browser().Items()), (std::vector<std::string>{"first.sti"}));
}

TEST_F(MainFormTest, DropOpensALongPathWhole) {
    // Each added part is 41 characters with its slash, so every single folder name stays short
    // while the whole path passes 300.
    std::string folder = "f";
    while ((dir / folder).size() < 300) folder += "/" + std::string(40, 'd');
    const std::string path = Sti(folder + "/long.sti", {{6, 1}});
    // Confirms that the path really is longer than 254 characters, so a cut at that length would
    // show.
    ASSERT_GT(path.size(), 254u);
    form->DropFiles({QString::fromStdString(path)});
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Caption(), "Velmora - long.sti (6,1)");
    // The change of folder must take the long path whole as well, not just the opening of the
    // file.
    EXPECT_EQ(GetCurrentDir(), dir / folder);
}

TEST_F(MainFormTest, DropEventsCarryLocalFiles) {
    Sti("s/dropped.sti", {{4, 3}});
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "s/dropped.sti"))});
    // A drop has to be announced by a drag enter; accepting it is what allows Qt to deliver a drop
    // in real use.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());

    QMimeData text;
    text.setText("just text");
    QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    // Sets the event to ignored beforehand, so it would end up accepted only if the window itself
    // agreed to plain text.
    refused.ignore();
    QApplication::sendEvent(form.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());

    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The drop is answered before the files are opened.
    EXPECT_EQ(Caption(), "Velmora");
    // Runs the work that the drop handler put off; the picture appears in this call.
    QApplication::processEvents();
    EXPECT_EQ(Caption(), "Velmora - dropped.sti (4,3)");
}

TEST_F(MainFormTest, DroppedFileThatFailsIsReportedAfterTheDrop) {
    fx::WriteText(Make("t/one.txt"), "x");
    QMimeData files;
    // A local file and a web address in one drag: the drag is still accepted, and the pair leads
    // to a single message.
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir / "t/one.txt")), QUrl("https://example.org/a.sti")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &drop);
    // A message box runs its own event loop, which would hold up the program the files were
    // dragged from until the user closed it.
    EXPECT_TRUE(ui.messages.empty()) << "no message box while the drag is still being answered";
    QApplication::processEvents();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "The format is not supported !");
}

// --- panning

class PanTest : public MainFormTest {
protected:
    // The scroll ranges depend on the laid-out window, so events are processed after showing it
    // and again after opening the picture. Both ranges must exceed 100, so the drags of up to 40
    // pixels below are not cut off at the end.
    void SetUp() override {
        MainFormTest::SetUp();
        mf::WriteBmp(Make("big.bmp"), 1000, 800);
        form->show();
        QApplication::processEvents();
        ASSERT_EQ(form->OpenPath(dir / "big.bmp"), rc::kOk);
        QApplication::processEvents();
        ASSERT_GT(Across()->maximum(), 100);
        ASSERT_GT(Down()->maximum(), 100);
    }
    QScrollBar* Across() const { return form->View().horizontalScrollBar(); }
    QScrollBar* Down() const { return form->View().verticalScrollBar(); }
    // Cursors are compared by their pixels, since QImage has an equality operator and QPixmap does
    // not.
    static QImage CursorImage(const QCursor& c) { return c.pixmap().toImage(); }
    // Tells whether the application-wide override cursor looks like the numbered custom cursor;
    // with no override set the answer is false.
    bool ScreenShows(int number) const {
        const QCursor* shown = QGuiApplication::overrideCursor();
        return shown && CursorImage(*shown) == CursorImage(CustomCursor(number));
    }
};

TEST_F(PanTest, RightDragScrollsAndChangesTheCursor) {
    EXPECT_TRUE(ScreenShows(1));
    // The press fixes the start point and switches to cursor 2, but does not scroll yet.
    form->View().MouseDown(Qt::RightButton, Qt::NoModifier, 100, 100);
    EXPECT_TRUE(form->View().Panning());
    EXPECT_EQ(form->View().PanStart().x(), 100);
    EXPECT_EQ(form->View().PanStart().y(), 100);
    EXPECT_EQ(ScreenCursor(), 2);
    EXPECT_TRUE(ScreenShows(2));

    // Scroll position plus start point minus pointer: 0 + 100 - 90 = 10 across and 0 + 100 - 80 =
    // 20 down. Dragging left and up moves the view right and down.
    form->View().MouseMove(Qt::RightButton, Qt::NoModifier, 90, 80);
    EXPECT_EQ(Across()->value(), 10);
    EXPECT_EQ(Down()->value(), 20);
    // The picture moved with the scroll: the pointer is over the start point again.
    form->View().MouseMove(Qt::RightButton, Qt::NoModifier, 100, 100);
    EXPECT_EQ(Across()->value(), 10);
    // Counted from the position already reached: 10 + 100 - 105 = 5 across and 20 + 100 - 97 = 23
    // down.
    form->View().MouseMove(Qt::RightButton, Qt::NoModifier, 105, 97);
    EXPECT_EQ(Across()->value(), 5);
    EXPECT_EQ(Down()->value(), 23);
    EXPECT_EQ(form->View().PanStart().x(), 100) << "the start point never moves";

    form->View().MouseUp(Qt::RightButton, Qt::NoModifier, 105, 97);
    EXPECT_FALSE(form->View().Panning());
    EXPECT_EQ(ScreenCursor(), 1);
    EXPECT_TRUE(ScreenShows(1));
}

TEST_F(PanTest, PositionsStayWithinTheRange) {
    form->View().MouseDown(Qt::RightButton, Qt::NoModifier, 10, 10);
    // 10 - 5000 is far below zero and ends at 0; the opposite move asks for 5010, more than the
    // picture's 1000 pixels, and ends at the maximum.
    form->View().MouseMove(Qt::RightButton, Qt::NoModifier, 5000, 5000);
    EXPECT_EQ(Across()->value(), 0);
    EXPECT_EQ(Down()->value(), 0);
    form->View().MouseMove(Qt::RightButton, Qt::NoModifier, -5000, -5000);
    EXPECT_EQ(Across()->value(), Across()->maximum());
    EXPECT_EQ(Down()->value(), Down()->maximum());
}

TEST_F(PanTest, LeftButtonDoesNothing) {
    form->View().MouseDown(Qt::LeftButton, Qt::NoModifier, 100, 100);
    EXPECT_FALSE(form->View().Panning());
    EXPECT_EQ(ScreenCursor(), 1);
    // Without a right-button press there is no start point to measure from, so the move leaves
    // both bars alone.
    form->View().MouseMove(Qt::LeftButton, Qt::NoModifier, 50, 50);
    EXPECT_EQ(Across()->value(), 0);
    EXPECT_EQ(Down()->value(), 0);
}

TEST_F(PanTest, ReleaseOfAnyButtonEndsPanning) {
    form->View().MouseDown(Qt::RightButton, Qt::NoModifier, 100, 100);
    // The left button is released while the right one started the drag; panning stops and the
    // normal cursor returns all the same.
    form->View().MouseUp(Qt::LeftButton, Qt::NoModifier, 100, 100);
    EXPECT_FALSE(form->View().Panning());
    EXPECT_EQ(ScreenCursor(), 1);
    EXPECT_TRUE(ScreenShows(1));
}

TEST_F(PanTest, MoveWithoutTheRightButtonEndsPanning) {
    form->View().MouseDown(Qt::RightButton, Qt::NoModifier, 100, 100);
    // Stands for a release that the view did not get to see: the move reports no button held, so
    // it ends the drag and does not scroll.
    form->View().MouseMove(Qt::NoButton, Qt::NoModifier, 50, 50);
    EXPECT_FALSE(form->View().Panning());
    EXPECT_EQ(ScreenCursor(), 1);
    EXPECT_EQ(Across()->value(), 0);
    // A right-button move after that does not pan.
    form->View().MouseMove(Qt::RightButton, Qt::NoModifier, 10, 10);
    EXPECT_EQ(Across()->value(), 0);
}

// Goes through real Qt events on the picture widget, where the tests above call the view's
// handlers directly.
TEST_F(PanTest, MouseEventsOfThePictureReachTheHandlers) {
    const auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        // The position is local to the picture; the global one is worked out from it, so both
        // describe the same point.
        QMouseEvent event(type, at, form->Picture().mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&form->Picture(), &event);
    };
    send(QEvent::MouseButtonPress, QPointF(200, 150), Qt::RightButton, Qt::RightButton);
    EXPECT_TRUE(form->View().Panning());
    // Qt reports NoButton as the cause of a move and lists the held buttons separately, so the
    // handler has to get the held ones. The drag gives 200 - 170 = 30 and 150 - 110 = 40.
    send(QEvent::MouseMove, QPointF(170, 110), Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(Across()->value(), 30);
    EXPECT_EQ(Down()->value(), 40);
    send(QEvent::MouseButtonRelease, QPointF(200, 150), Qt::RightButton, Qt::NoButton);
    EXPECT_FALSE(form->View().Panning());
    EXPECT_EQ(ScreenCursor(), 1);
}

}  // namespace
