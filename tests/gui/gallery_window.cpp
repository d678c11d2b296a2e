// The gallery in the main window: what it lists, finding by name, opening
// an item as stepping to it does, damaged files, the cell size remembered,
// the workers stopped with the window, and the window exactly as laid out
// while the gallery is never opened.
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMenu>
#include <QSlider>
#include <QStackedWidget>
#include <QWheelEvent>
#include <cstdlib>
#include <filesystem>

#include "app/GalleryView.h"
#include "formats/Results.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "tests/gui/mainform_fixture.h"

namespace {

using mf::MainFormTest;
using mf::PagesSti;

// sendEvent delivers the key at once to the given widget, so focus plays no part and the effect
// can be checked on the next line. No release event follows.
void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &event);
}
// The key code is 0, so a handler can recognise these presses by their text alone. "W?LL" arrives
// as four separate presses.
void Type(QWidget* target, const QString& text) {
    for (const QChar c : text) Press(target, 0, Qt::NoModifier, QString(c));
}

// Fixture that adds a private thumbnail cache and gallery helpers to the main window tests. A
// usual test writes files under dir, opens one by path, calls Open() and then sends keys or mouse
// events to the grid.
class GalleryTest : public MainFormTest {
protected:
    // Lies under the test's own directory and is not created here, so tests can take its existence
    // as a sign that something was cached on disk.
    std::string cacheHome;
    std::string oldCache;
    // Tells a variable that was unset from one set to an empty string, since TearDown must unset
    // the first and restore the second.
    bool hadCache = false;

    void SetUp() override {
        // Must run first: the lines below use dir and form.
        MainFormTest::SetUp();
        if (const char* old = std::getenv("XDG_CACHE_HOME")) {
            hadCache = true;
            // Copied into a string because the pointer from getenv may no longer be valid once
            // setenv has run below.
            oldCache = old;
        }
        cacheHome = dir / "cache";
        setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
        // A fixed size keeps the number of columns and rows from depending on the desktop. The
        // window is shown and its events run so that layout is done before a test asks what is in
        // view.
        form->resize(640, 480);
        form->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        // The environment is put back only after the base teardown, so whatever that still runs
        // sees the test's cache path and not the user's.
        MainFormTest::TearDown();
        if (hadCache)
            setenv("XDG_CACHE_HOME", oldCache.c_str(), 1);
        else
            unsetenv("XDG_CACHE_HOME");
    }
    // The gallery opened with G (Shift+G for pages), its cells in view made.
    TGalleryView* Open(bool pages = false) {
        // The key goes to the window, not to the grid, which may not exist yet. Both the modifier
        // and the text change for pages, as with a real Shift+G.
        Press(form.get(), Qt::Key_G, pages ? Qt::ShiftModifier : Qt::NoModifier, pages ? "G" : "g");
        TGalleryView* gallery = form->Gallery();
        // The gallery can be null here if the key did not open it, so callers check the result
        // with ASSERT_NE before using it.
        if (gallery) Fill(gallery);
        return gallery;
    }
    // Runs the event loop until the gallery's cells in view are made (or a
    // minute passes, which fails the test).
    void Fill(TGalleryView* gallery) {
        // Returns void because ASSERT_LT needs that. On a timeout the assertion marks the test
        // failed but leaves only this function, so the caller carries on.
        QElapsedTimer t;
        t.start();
        for (;;) {
            QApplication::processEvents();
            bool done = !gallery->Filling();
            // This starting pair is an empty range, so the loop below does nothing unless InView
            // reports cells.
            int first = 0, last = -1;
            gallery->Grid->InView(first, last);
            // InView gives positions on screen with last included, while Cell takes an item index.
            // Shown() maps one to the other, which matters once a filter hides items.
            for (int pos = first; done && pos <= last; ++pos) done = gallery->Cell(gallery->Shown()[pos]).made;
            if (done) return;
            // Checked only after the test for completion, so cells finished during the last pass
            // still count even if the minute is over.
            ASSERT_LT(t.elapsed(), 60000) << "the cells in view were not made";
        }
    }
    // Follows Shown(), so the names come in display order and leave out what the filter hides.
    std::vector<std::string> GalleryNames(TGalleryView* g) const {
        std::vector<std::string> names;
        for (int item : g->Shown()) names.push_back(g->Item(item).name.toStdString());
        return names;
    }
    bool ShowsGallery() const {
        return form->Gallery() &&
               form->findChild<QStackedWidget*>(QStringLiteral("Notebook"))->currentWidget() == form->Gallery();
    }
    // The caption and counter after stepping to item `index` from the first.
    std::pair<std::string, std::string> Stepped(const std::string& first, int index) {
        // EXPECT and not ASSERT, because this function returns a value.
        EXPECT_EQ(form->OpenPath(first), rc::kOk);
        // One click for each step, so `first` must be item 0 for the result to be item `index`.
        // The window stays on the item reached, and callers reopen the first path before trying
        // the gallery.
        for (int i = 0; i < index; ++i) form->Actions().Button(QStringLiteral("NextBtn"))->click();
        return {Caption(), Counter()};
    }
};

TEST_F(GalleryTest, NeverOpenedTheWindowIsAsLaidOut) {
    const std::string a = Sti("f/a.sti", {{3, 2}});
    Sti("f/b.sti", {{4, 4}, {1, 1}});
    ASSERT_EQ(form->OpenPath(a), rc::kOk);
    form->Actions().Button(QStringLiteral("NextBtn"))->click();
    Press(form.get(), Qt::Key_Space);
    EXPECT_EQ(form->Gallery(), nullptr);
    EXPECT_TRUE(form->findChildren<TGalleryView*>().isEmpty()) << "nothing of the gallery is made";
    // ShowsGallery() finds the gallery as a page of this notebook, so a count still at 3 shows
    // that no page was added for it.
    EXPECT_EQ(form->findChild<QStackedWidget*>(QStringLiteral("Notebook"))->count(), 3);
    EXPECT_EQ(form->findChild<QStackedWidget*>(QStringLiteral("Notebook"))->currentIndex(), 0);
    EXPECT_FALSE(std::filesystem::exists(cacheHome)) << "no thumbnail is made";
    // The fallback "none" comes back only if the key is absent, so this shows that no cell size
    // was written.
    EXPECT_EQ(TIniFile(dir / "velmora.ini").ReadString("Main", "GalleryCellSize", "none"), "none");
    // The View menu: its four items first, as laid out, then the gallery's.
    std::vector<std::string> items;
    for (QAction* a : form->Actions().Menu(QStringLiteral("View"))->actions())
        items.push_back(a->objectName().toStdString());
    // Must be fatal: the next check forms begin() + 4, which is invalid for a shorter list.
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 4),
              (std::vector<std::string>{"NextFile", "PrevFile", "NextPage", "PrevPage"}));
    EXPECT_TRUE(form->Actions().Action(QStringLiteral("ShowGallery"))->shortcut().isEmpty())
        << "the window serves the key itself";
    // Escape still ends the window.
    Press(form.get(), Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(GalleryTest, ListsWhatSteppingStepsThroughInItsOrder) {
    // The mixed case is deliberate. Plain byte order would put B.sti before a.sti, while the
    // expected order ignores case. The text file must not be listed.
    const std::string first = Sti("f/B.sti", {{3, 2}});
    Sti("f/a.sti", {{2, 2}});
    Sti("f/c.STI", {{5, 1}, {1, 1}});
    fx::WriteText(Make("f/notes.txt"), "x");
    ASSERT_EQ(form->OpenPath(first), rc::kOk);
    // The names that stepping shows, by the index it shows them at (it
    // starts at B.sti and wraps round).
    std::vector<std::string> stepped(std::size_t(form->Browser().Items().Count()));
    for (int i = 0; i < form->Browser().Items().Count(); ++i) {
        // Stored by the browser's index and not by the loop counter: starting on B.sti the slots
        // fill as 1, 2, 0. The last click returns to B.sti, so the gallery opens with item 1
        // selected.
        stepped[std::size_t(form->Browser().Item())] = ExtractFileName(form->Browser().Image().FileName, kHostDelims);
        form->Actions().Button(QStringLiteral("NextBtn"))->click();
    }
    ASSERT_EQ(stepped, (std::vector<std::string>{"a.sti", "B.sti", "c.STI"}));
    TGalleryView* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(ShowsGallery());
    EXPECT_EQ(GalleryNames(g), stepped);
    EXPECT_EQ(g->Current(), form->Browser().Item()) << "the item on show is selected";
    EXPECT_EQ(g->CounterText(), "3 of 3");
    for (int item : g->Shown()) {
        EXPECT_TRUE(g->Cell(item).made);
        EXPECT_EQ(g->Cell(item).result, rc::kOk);
        EXPECT_NE(g->Thumbnail(item), nullptr);
    }
    const int c = 2;  // c.STI: 5 x 1, two pages
    EXPECT_EQ(g->Cell(c).width, 5);
    EXPECT_EQ(g->Cell(c).height, 1);
    EXPECT_EQ(g->Cell(c).pages, 2);
    // 128 / 5 is 25.6, cut to the whole factor 25, which gives 5 x 25 = 125 by 1 x 25 = 25.
    EXPECT_EQ(g->Thumbnail(c)->size(), QSize(125, 25)) << "the cell of 128 holds 25 times the page";
}

TEST_F(GalleryTest, ListsTheLibrarysImagesAndPicturesOfAFolder) {
    const std::string lib = Make("lib.slf");
    // b.sti is stored before a.sti, and the gallery is expected to keep that order instead of
    // sorting. The text entry is left out and the walls folder is dropped from the name.
    fx::WriteFile(lib, fx::Slf("gfx\\", {{"walls\\b.sti", PagesSti({{7, 3}})},
                                         {"readme.txt", fx::Bytes(5, 1)},
                                         {"a.sti", PagesSti({{5, 2}})}}));
    ASSERT_EQ(form->OpenPath(lib), rc::kOk);
    TGalleryView* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GalleryNames(g), (std::vector<std::string>{"b.sti", "a.sti"}));
    EXPECT_EQ(g->Cell(0).width, 7);
    EXPECT_EQ(g->Cell(1).width, 5);
    EXPECT_FALSE(std::filesystem::exists(cacheHome)) << "entries of a library are kept in memory only";
    Press(g->Grid, Qt::Key_Escape);
    EXPECT_FALSE(ShowsGallery());

    mf::WriteBmp(Make("pics/one.bmp"), 3, 2);
    mf::WriteBmp(Make("pics/two.bmp"), 40, 20);
    // Opened on the second picture so that a selection of 1 can't be mistaken for a default of 0.
    ASSERT_EQ(form->OpenPath(dir / "pics/two.bmp"), rc::kOk);
    g = Open();
    EXPECT_EQ(GalleryNames(g), (std::vector<std::string>{"one.bmp", "two.bmp"}));
    EXPECT_EQ(g->Current(), 1);
    EXPECT_EQ(g->Cell(1).width, 40);
    EXPECT_EQ(g->Cell(1).pages, 1);
}

TEST_F(GalleryTest, TypingFiltersAndEnterOpensAsSteppingDoes) {
    const std::string first = Sti("f/grass1.sti", {{3, 2}});
    Sti("f/grass2.sti", {{4, 2}, {1, 1}});
    Sti("f/wall1.sti", {{5, 2}});
    Sti("f/wall2.sti", {{6, 2}, {2, 2}, {1, 1}});
    Sti("f/water.sti", {{7, 2}});
    // Taken by stepping first, then the first file is reopened, so the later match can only come
    // from opening the item through the gallery.
    const auto expected = Stepped(first, 3);  // wall2.sti
    ASSERT_EQ(form->OpenPath(first), rc::kOk);
    TGalleryView* g = Open();
    ASSERT_NE(g, nullptr);
    // Sent to the grid, not the filter field. The match ignores case, ? stands for one character,
    // and the pattern need not cover the whole name.
    Type(g->Grid, "W?LL");
    EXPECT_TRUE(g->FilterField->isVisible());
    EXPECT_EQ(g->Filter(), "W?LL");
    EXPECT_EQ(GalleryNames(g), (std::vector<std::string>{"wall1.sti", "wall2.sti"}));
    EXPECT_EQ(g->CounterText(), "2 of 5");
    EXPECT_EQ(g->Counter->text(), "2 of 5");
    Press(g->Grid, Qt::Key_End);
    // Current() is the index in the full list, not the position among the filtered cells:
    // wall1.sti is item 2 and wall2.sti is item 3. End and Home therefore give 3 and 2, not 1 and
    // 0.
    EXPECT_EQ(g->Current(), 3);
    Press(g->Grid, Qt::Key_Home);
    EXPECT_EQ(g->Current(), 2);
    Press(g->Grid, Qt::Key_Right);
    Press(g->Grid, Qt::Key_Return);
    EXPECT_FALSE(ShowsGallery());
    EXPECT_EQ(form->Browser().Item(), 3);
    EXPECT_EQ(std::make_pair(Caption(), Counter()), expected);
    // Five files, the fourth of them on show, three pages in it, the first page on show.
    EXPECT_EQ(Counter(), "5/4/3/1");

    // Backspace edits the filter; Escape clears it, then goes back.
    g = Open();
    EXPECT_EQ(g->Filter(), "") << "a new opening starts unfiltered";
    Type(g->Grid, "wat");
    Press(g->Grid, Qt::Key_Backspace);
    EXPECT_EQ(g->Filter(), "wa");
    EXPECT_EQ(GalleryNames(g), (std::vector<std::string>{"wall1.sti", "wall2.sti", "water.sti"}));
    Press(g->Grid, Qt::Key_Escape);
    EXPECT_EQ(g->Filter(), "");
    EXPECT_FALSE(g->FilterField->isVisible());
    EXPECT_TRUE(ShowsGallery());
    Press(g->Grid, Qt::Key_Escape);
    EXPECT_FALSE(ShowsGallery());
    EXPECT_TRUE(form->isVisible()) << "Escape in the gallery does not end the window";
    EXPECT_EQ(std::make_pair(Caption(), Counter()), expected) << "going back changes nothing";
}

TEST_F(GalleryTest, ArrowsAndPagesMoveTheSelection) {
    // Numbers from 100 to 139 all have three digits, so name order equals number order and
    // p100.sti is item 0.
    for (int i = 0; i < 40; ++i) Sti("f/p" + std::to_string(100 + i) + ".sti", {{2, 2}});
    ASSERT_EQ(form->OpenPath(dir / "f/p100.sti"), rc::kOk);
    TGalleryView* g = Open();
    ASSERT_NE(g, nullptr);
    const int columns = g->Grid->Columns();
    const int page = columns * g->Grid->RowsInView();
    // With a single column, Down followed by Left would end on item 0, and the Up check after it
    // would prove nothing.
    ASSERT_GT(columns, 1);
    Press(g->Grid, Qt::Key_Down);
    EXPECT_EQ(g->Current(), columns);
    Press(g->Grid, Qt::Key_Left);
    EXPECT_EQ(g->Current(), columns - 1);
    Press(g->Grid, Qt::Key_Up);
    // With four columns the moves run 0, 4, 3, then Up would give -1 and is held at 0.
    EXPECT_EQ(g->Current(), 0) << "stops at the first row";
    Press(g->Grid, Qt::Key_Up);
    EXPECT_EQ(g->Current(), 0);
    Press(g->Grid, Qt::Key_PageDown);
    // Page Down moves by a screenful of cells, held to the last of the 40 items.
    EXPECT_EQ(g->Current(), std::min(page, 39));
    Press(g->Grid, Qt::Key_End);
    EXPECT_EQ(g->Current(), 39);
    // End scrolls to cells that Open() never waited for, so they must be filled before the last
    // one is checked.
    Fill(g);
    int first = 0, last = -1;
    g->Grid->InView(first, last);
    EXPECT_LE(first, 39);
    EXPECT_GE(last, 39) << "the selection is scrolled into view";
    EXPECT_TRUE(g->Cell(39).made);
}

TEST_F(GalleryTest, PagesOfTheImageWithShiftG) {
    const std::string path = Sti("f/walk.sti", {{3, 2}, {4, 5}, {6, 1}});
    Sti("f/x.sti", {{1, 1}});
    ASSERT_EQ(form->OpenPath(path), rc::kOk);
    form->Actions().Button(QStringLiteral("NextPageBtn"))->click();
    form->Actions().Button(QStringLiteral("NextPageBtn"))->click();
    const std::pair<std::string, std::string> atPage2{Caption(), Counter()};
    form->Actions().Button(QStringLiteral("NextPageBtn"))->click();  // back to page 0
    TGalleryView* g = Open(true);
    ASSERT_NE(g, nullptr);
    // Each page is named from the image's name and its page number padded to three digits,
    // counting from 0.
    EXPECT_EQ(GalleryNames(g), (std::vector<std::string>{"walk000.bmp", "walk001.bmp", "walk002.bmp"}));
    EXPECT_EQ(g->Cell(1).width, 4);
    EXPECT_EQ(g->Cell(1).height, 5);
    // Width and height belong to the single page, but the page count is that of the whole image.
    EXPECT_EQ(g->Cell(2).pages, 3);
    Press(g->Grid, Qt::Key_End);
    Press(g->Grid, Qt::Key_Enter);
    EXPECT_EQ(form->Browser().Page(), 2);
    EXPECT_EQ(std::make_pair(Caption(), Counter()), atPage2);
}

TEST_F(GalleryTest, DoubleClickOpensTheCellUnderThePointer) {
    const std::string first = Sti("f/a.sti", {{3, 2}});
    Sti("f/b.sti", {{4, 2}});
    Sti("f/c.sti", {{5, 2}});
    const auto expected = Stepped(first, 2);
    ASSERT_EQ(form->OpenPath(first), rc::kOk);
    TGalleryView* g = Open();
    ASSERT_NE(g, nullptr);
    // CellRect is used in viewport coordinates, so the events go to the viewport. Nothing is
    // filtered, so cell 2 is also item 2.
    const QPoint at = g->Grid->CellRect(2).center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), QPointF(g->Grid->viewport()->mapToGlobal(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g->Grid->viewport(), &press);
    EXPECT_EQ(g->Current(), 2);
    EXPECT_TRUE(ShowsGallery()) << "one click selects";
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(at), QPointF(g->Grid->viewport()->mapToGlobal(at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(g->Grid->viewport(), &twice);
    EXPECT_FALSE(ShowsGallery());
    EXPECT_EQ(std::make_pair(Caption(), Counter()), expected);
}

TEST_F(GalleryTest, OpeningAnotherPathLeavesTheGalleryOfTheOldList) {
    const std::string a = Sti("f/a.sti", {{3, 2}});
    const std::string b = Sti("g/b.sti", {{4, 2}});
    ASSERT_EQ(form->OpenPath(a), rc::kOk);
    ASSERT_NE(Open(), nullptr);
    ASSERT_TRUE(ShowsGallery());
    ASSERT_EQ(form->OpenPath(b), rc::kOk);
    EXPECT_FALSE(ShowsGallery());
    EXPECT_EQ(Caption(), "Velmora - b.sti (4,2)");
}

TEST_F(GalleryTest, DamagedFileGetsABrokenCellWithTheResultInWords) {
    const std::string good = Sti("f/a.sti", {{3, 2}});
    fx::WriteText(Make("f/b.sti"), "not an image at all");
    fx::Sti overclaim;
    // Claims 30000 x 30000, or 900 million pixels, with only three bytes of data behind it. The
    // header is well formed, unlike the plain text in b.sti, yet both must end in the same result.
    overclaim.pages.push_back({30000, 30000, 0, 0, {0x81, 0, 0}});
    fx::WriteFile(Make("f/c.sti"), overclaim.Build());
    ASSERT_EQ(form->OpenPath(good), rc::kOk);
    TGalleryView* g = Open();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->Count(), 3);
    EXPECT_EQ(g->Cell(0).result, rc::kOk);
    for (int item : {1, 2}) {
        SCOPED_TRACE(item);
        EXPECT_TRUE(g->Cell(item).made);
        EXPECT_EQ(g->Cell(item).result, rc::kNotSti);
        EXPECT_EQ(g->Thumbnail(item), nullptr);
        EXPECT_TRUE(g->ToolTipOf(item).startsWith(QString::fromStdString(ResultMessage(rc::kNotSti))))
            << g->ToolTipOf(item).toStdString();
    }
    EXPECT_TRUE(g->ToolTipOf(2).contains(QStringLiteral("30000"))) << "the refusal says which claim";
    g->Grid->grab();  // the broken cells paint
}

TEST_F(GalleryTest, CellSizeFromWheelAndSliderIsRemembered) {
    const std::string path = Sti("f/a.sti", {{3, 2}});
    ASSERT_EQ(form->OpenPath(path), rc::kOk);
    TGalleryView* g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->CellSize(), 128);
    // The largest whole factor for 3 x 2 in 128 is 42, giving 126 by 84.
    EXPECT_EQ(g->Thumbnail(0)->size(), QSize(126, 84));
    const QPoint at(10, 10);
    // A wheel notch is 120 units, so -240 is two notches down. With Ctrl held that takes the cell
    // from 128 to 96, or 16 a notch.
    QWheelEvent wheel(QPointF(at), QPointF(g->Grid->viewport()->mapToGlobal(at)), QPoint(), QPoint(0, -240),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g->Grid->viewport(), &wheel);
    EXPECT_EQ(g->CellSize(), 96);
    EXPECT_EQ(g->SizeSlider->value(), 96);
    Fill(g);
    // At 96 the factor is exactly 32, giving 96 by 64.
    EXPECT_EQ(g->Thumbnail(0)->size(), QSize(96, 64)) << "made again at the new size";
    g->SizeSlider->setValue(20);
    EXPECT_EQ(g->CellSize(), 64) << "no smaller than 64";
    g->SizeSlider->setValue(250);
    // Read while the window is still open, so the size must be saved on the change itself and not
    // on closing.
    EXPECT_EQ(TIniFile(dir / "velmora.ini").ReadInteger("Main", "GalleryCellSize", 0), 250);

    // The old window is destroyed before the new one is built. Assigning directly would build the
    // second while the first still lived. g dangles from here until it is set again below.
    form.reset();
    form = std::make_unique<TMainForm>();
    form->show();
    ASSERT_EQ(form->OpenPath(path), rc::kOk);
    g = Open();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->CellSize(), 250);
}

TEST_F(GalleryTest, FilesThumbnailsGoToTheDesktopsCache) {
    const std::string path = Sti("f/a.sti", {{3, 2}});
    ASSERT_EQ(form->OpenPath(path), rc::kOk);
    TGalleryView* g = Open();
    ASSERT_NE(g, nullptr);
    std::size_t entries = 0;
    // "normal" is the folder for thumbnails up to 128 pixels in the desktop thumbnail standard,
    // matching the default cell size. If the folder is missing the iterator throws, which also
    // fails the test.
    for (const auto& e : std::filesystem::directory_iterator(cacheHome + "/thumbnails/normal"))
        entries += e.path().extension() == ".png";
    EXPECT_EQ(entries, 1u);
}

TEST_F(GalleryTest, ClosingTheWindowWhileFillingStopsTheWorkers) {
    // Many cells, the window closed at once: the workers end with it (the
    // sanitizer build sees any leak or late use).
    for (int i = 0; i < 200; ++i) Sti("f/p" + std::to_string(1000 + i) + ".sti", {{120, 90}, {2, 2}});
    ASSERT_EQ(form->OpenPath(dir / "f/p1000.sti"), rc::kOk);
    // Open() is not used because it would wait for the cells, and the window has to close while
    // they are still being made.
    Press(form.get(), Qt::Key_G, Qt::NoModifier, "g");
    ASSERT_NE(form->Gallery(), nullptr);
    // A few passes of the event loop let the filling get under way without waiting for it to end.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    form->close();
    form.reset();
    QApplication::processEvents();  // results posted to the gone gallery are dropped
    // Leaves the fixture holding a window again when TearDown runs.
    form = std::make_unique<TMainForm>();
}

}  // namespace
