// The main window's layout, its start-up with the other windows, and the
// picture: transparency and the workspace colour.
#include <QAction>
#include <QActionGroup>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <map>

#include "app/AboutFrm.h"
#include "app/InfoFrm.h"
#include "platform/Paths.h"
#include "settings/PropFrm.h"
#include "tests/gui/mainform_fixture.h"

namespace {

using mf::MainFormTest;

// Compares the built window with literal tables and numbers, finding widgets by object name, which
// makes those names part of what is tested. The picture tests write small images, open them
// through the window and compare three stages: the bitmap, the image made from it and the pixels
// on screen. Bitmap and workspace colours are integers with red in the lowest byte, so 0x0000FF is
// red, while image pixels use Qt's order. The start-up tests create all four windows together;
// arguments and settings must be in place before that, and the tests watch the order of
// destruction.
struct ButtonCase {
    const char* name;
    const char* hint;
    int glyph;
    bool shown;
    bool enabled;
};

// The glyph numbers do not follow the order of the buttons, but 0 to 10 occur once each, so two
// buttons with exchanged pictures would be noticed.
const ButtonCase kButtons[] = {
    {"OpenBtn", "Open", 0, true, true},
    {"SaveAsBtn", "Save as", 1, true, true},
    {"CopyBtn", "Copy", 8, true, true},
    {"PasteBtn", "Paste", 9, true, true},
    {"AddBtn", "Add into STI", 6, false, false},
    {"DelBut", "Delete from STI", 10, false, false},
    {"InfoBtn", "Image information", 7, true, true},
    {"PrevBtn", "Previous file in directory", 2, true, true},
    {"NextBtn", "Next file in directory", 3, true, true},
    {"PrevPageBtn", "Previous page", 4, true, true},
    {"NextPageBtn", "Next page", 5, true, true},
};

TEST_F(MainFormTest, ToolBarButtons) {
    for (const ButtonCase& b : kButtons) {
        SCOPED_TRACE(b.name);
        auto* button = form->findChild<QToolButton*>(b.name);
        // ASSERT ends the test at a missing button, because the lines after it dereference the
        // pointer. The trace above adds the button's name to the message.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->parentWidget(), form->findChild<QToolBar*>(QStringLiteral("ToolBar")));
        EXPECT_EQ(button->toolTip(), b.hint);
        EXPECT_EQ(button->property("ImageIndex").toInt(), b.glyph);
        // Compares rendered pixels, since two icons made from the same picture are still separate
        // objects.
        EXPECT_EQ(button->icon().pixmap(16, 16).toImage(), ToolGlyph(b.glyph).toImage());
        EXPECT_EQ(button->size(), QSize(23, 22));
        EXPECT_EQ(button->isEnabled(), b.enabled);
        // A button that took the focus on a click would receive the next key, and Space would
        // press it again instead of reaching the window.
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    EXPECT_EQ(form->Actions().Button(QStringLiteral("OpenBtn"))->objectName(), "OpenBtn");
    EXPECT_EQ(form->Actions().Button(QStringLiteral("DelBut"))->objectName(), "DelBut");
}

TEST_F(MainFormTest, ToolBarOrderAndVisibility) {
    // A widget reports itself visible only when its window is shown, so the comparison of widgets
    // with their actions below needs this.
    form->show();
    QApplication::processEvents();
    std::vector<std::string> order;
    std::vector<std::string> visible;
    for (QAction* action : form->findChild<QToolBar*>(QStringLiteral("ToolBar"))->actions()) {
        QWidget* widget = form->findChild<QToolBar*>(QStringLiteral("ToolBar"))->widgetForAction(action);
        // A separator carries its name on the action, the other entries on their widget.
        const QString name = action->isSeparator() ? action->objectName() : widget->objectName();
        order.push_back(name.toStdString());
        if (action->isVisible()) visible.push_back(name.toStdString());
        if (widget) {
            EXPECT_EQ(widget->isVisible(), action->isVisible()) << name.toStdString();
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"OpenBtn", "SaveAsBtn", "ToolButton3", "CopyBtn", "PasteBtn", "AddBtn",
                                               "DelBut", "ToolButton10", "InfoBtn", "PrevBtn", "NextBtn", "PrevPageBtn",
                                               "NextPageBtn", "CountShower", "SpeedButton1"}));
    // Twelve of the fifteen entries remain: AddBtn, DelBut and SpeedButton1 are on the bar but
    // hidden.
    EXPECT_EQ(visible,
              (std::vector<std::string>{"OpenBtn", "SaveAsBtn", "ToolButton3", "CopyBtn", "PasteBtn", "ToolButton10",
                                        "InfoBtn", "PrevBtn", "NextBtn", "PrevPageBtn", "NextPageBtn", "CountShower"}));
    EXPECT_TRUE(form->findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->isHidden());
    EXPECT_EQ(form->findChild<QToolButton*>(QStringLiteral("SpeedButton1"))->size(), QSize(23, 22));
    EXPECT_EQ(form->findChild<QToolBar*>(QStringLiteral("ToolBar"))->height(), 29);
    EXPECT_FALSE(form->findChild<QToolBar*>(QStringLiteral("ToolBar"))->isMovable());
    // Buttons 23 wide, separators 8, the hidden buttons taking no room.
    const int left = form->Actions().Button(QStringLiteral("OpenBtn"))->x();
    // Offsets are taken from the first button, so the margin of the bar does not matter. CopyBtn
    // stands at 23 + 23 + 8 = 54, after two buttons and a separator. InfoBtn stands at 77 + 23 + 8
    // = 108, which leaves no room for the hidden AddBtn and DelBut before it.
    const std::pair<QWidget*, int> places[] = {{form->Actions().Button(QStringLiteral("SaveAsBtn")), 23},
                                               {form->Actions().Button(QStringLiteral("CopyBtn")), 54},
                                               {form->Actions().Button(QStringLiteral("PasteBtn")), 77},
                                               {form->Actions().Button(QStringLiteral("InfoBtn")), 108},
                                               {form->Actions().Button(QStringLiteral("PrevBtn")), 131},
                                               {form->Actions().Button(QStringLiteral("NextBtn")), 154},
                                               {form->Actions().Button(QStringLiteral("PrevPageBtn")), 177},
                                               {form->Actions().Button(QStringLiteral("NextPageBtn")), 200},
                                               {form->findChild<QLabel*>(QStringLiteral("CountShower")), 223}};
    for (const auto& [widget, x] : places) {
        EXPECT_EQ(widget->x() - left, x) << widget->objectName().toStdString();
        EXPECT_EQ(widget->y(), form->Actions().Button(QStringLiteral("OpenBtn"))->y());
    }
}

TEST_F(MainFormTest, CounterPanel) {
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("CountShower"))->objectName(), "CountShower");
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("CountShower"))->toolTip(), "Current directory index");
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("CountShower"))->size(), QSize(148, 22));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("CountShower"))->frameShadow(), QFrame::Sunken);
    // The alignment is a set of flags that may also hold a vertical part, so the one flag is
    // tested instead of the whole value.
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("CountShower"))->alignment() & Qt::AlignLeft);
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("CountShower"))->text().isEmpty());
}

TEST_F(MainFormTest, NotebookAndScrollBox) {
    ASSERT_EQ(form->findChild<QStackedWidget*>(QStringLiteral("Notebook"))->count(), 3);
    EXPECT_EQ(form->findChild<QStackedWidget*>(QStringLiteral("Notebook"))->widget(0)->objectName(), "Graphics");
    EXPECT_EQ(form->findChild<QStackedWidget*>(QStringLiteral("Notebook"))->widget(1)->objectName(), "Text");
    EXPECT_EQ(form->findChild<QStackedWidget*>(QStringLiteral("Notebook"))->widget(2)->objectName(), "Convert");
    EXPECT_EQ(form->findChild<QStackedWidget*>(QStringLiteral("Notebook"))->currentIndex(), 0);
    EXPECT_EQ(form->findChild<QStackedWidget*>(QStringLiteral("Notebook"))->objectName(), "Notebook");
    EXPECT_EQ(form->centralWidget(), form->findChild<QStackedWidget*>(QStringLiteral("Notebook")));
    EXPECT_EQ(form->View().objectName(), "ScrollBox");
    EXPECT_EQ(form->View().frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(form->findChild<QStackedWidget*>(QStringLiteral("Notebook"))->widget(0)->isAncestorOf(&form->View()));
    EXPECT_EQ(form->View().widget(), &form->Picture());
    EXPECT_EQ(form->Picture().objectName(), "Image");
    // The three bytes of this grey are equal, so the check does not depend on the byte order of
    // the colour.
    EXPECT_EQ(form->WorkspaceColor(), 0x808080u);
    QWidget* viewport = form->View().viewport();
    EXPECT_EQ(viewport->palette().color(viewport->backgroundRole()), QColor(128, 128, 128));
    // The pair belongs together: the viewport paints the workspace colour and the picture paints
    // no background of its own, which lets that colour show through transparent pixels.
    EXPECT_TRUE(viewport->autoFillBackground());
    EXPECT_FALSE(form->Picture().autoFillBackground());
}

TEST_F(MainFormTest, WindowSizeAndPlace) {
    EXPECT_EQ(form->objectName(), "MainForm");
    EXPECT_EQ(form->windowTitle(), "Velmora");
    form->show();
    QApplication::processEvents();
    // The client area below the menu: tool bar and notebook.
    EXPECT_EQ(form->findChild<QStackedWidget*>(QStringLiteral("Notebook"))->width(), 442);
    EXPECT_EQ(form->findChild<QToolBar*>(QStringLiteral("ToolBar"))->height() +
                  form->findChild<QStackedWidget*>(QStringLiteral("Notebook"))->height(),
              230);
    const int menu = form->menuBar()->height();
    // The height of the menu bar depends on style and font, so it is measured and added. That
    // gives 442 x (230 + menu) as the least size and 643 x (509 + menu) as the greatest.
    EXPECT_EQ(form->minimumSize(), QSize(450 - 8, 276 - 46 + menu));
    EXPECT_EQ(form->maximumSize(), QSize(651 - 8, 555 - 46 + menu));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Centres are whole numbers and sizes may be odd, so a difference of up to two pixels is
    // allowed.
    EXPECT_LE(std::abs(form->frameGeometry().center().x() - screen.center().x()), 2);
    EXPECT_LE(std::abs(form->frameGeometry().center().y() - screen.center().y()), 2);
}

TEST_F(MainFormTest, NoControlTakesTheKeys) {
    for (QWidget* child : form->findChildren<QWidget*>()) {
        if (qobject_cast<QMenu*>(child)) continue;  // pop-up menus are windows of their own
        EXPECT_EQ(child->focusPolicy(), Qt::NoFocus)
            << child->metaObject()->className() << " " << child->objectName().toStdString();
    }
    // The window itself must be able to take the focus, otherwise no widget would be left to
    // receive the keys.
    EXPECT_NE(form->focusPolicy(), Qt::NoFocus);
}

// Captions of the menu items: the text, then a run of spaces, then the key.
QString MenuCaption(const char* text, int spaces, const char* key) {
    // MenuCaption("&Open", 19, "O") gives 5 + 19 + 1 = 25 characters. The key is ordinary text
    // after spaces, not after a tab, so Qt does not set it apart as a shortcut column; the number
    // of spaces is part of the expected caption.
    return QString::fromLatin1(text) + QString(spaces, QLatin1Char(' ')) + QString::fromLatin1(key);
}

TEST_F(MainFormTest, Menus) {
    const QList<QAction*> menus = form->menuBar()->actions();
    // The four menus as laid out, with the additions' menu between View and "?".
    ASSERT_EQ(menus.size(), 5);
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menus[1]->text(), "&Options");
    EXPECT_EQ(menus[2]->text(), "&View");
    EXPECT_EQ(menus[3]->menu(), form->Actions().Menu(QStringLiteral("PictureMenu")));
    EXPECT_EQ(menus[4]->text(), "&?");
    EXPECT_EQ(menus[0]->menu(), form->Actions().Menu(QStringLiteral("File")));
    EXPECT_EQ(form->Actions().Menu(QStringLiteral("File"))->objectName(), "File");
    EXPECT_EQ(form->Actions().Menu(QStringLiteral("Help"))->objectName(), "Help");

    // One expected menu entry, looked up by object name within the given menu, so an entry that
    // was moved to another menu is reported as missing.
    struct Item {
        QMenu* menu;
        const char* name;
        QString caption;
        bool visible;
        bool enabled;
        bool checked;
    };
    // The hidden entries are listed too, with their checked states, because they must still exist
    // with their captions although the user does not see them.
    const Item items[] = {
        {form->Actions().Menu(QStringLiteral("File")), "Open", MenuCaption("&Open", 19, "O"), true, true, false},
        {form->Actions().Menu(QStringLiteral("File")), "SaveAs", MenuCaption("&Save as ...", 10, "S"), true, true,
         false},
        {form->Actions().Menu(QStringLiteral("File")), "Exit", MenuCaption("E&xit", 22, "X"), true, true, false},
        {form->Actions().Menu(QStringLiteral("Options")), "Properties", MenuCaption("&Properties", 8, "P"), true, true,
         false},
        {form->Actions().Menu(QStringLiteral("Options")), "TransparentOld", MenuCaption("&Transparent", 15, "T"), false,
         true, true},
        {form->Actions().Menu(QStringLiteral("Options")), "AllPagesinOneOld", MenuCaption("&All Pages in One", 8, "A"),
         false, true, false},
        {form->Actions().Menu(QStringLiteral("Options")), "WriteDispOld", "Write Disp", false, true, true},
        {form->Actions().Menu(QStringLiteral("Options")), "WorkspaceColorOld", "Workspace &Color", false, true, false},
        {form->Actions().Menu(QStringLiteral("Options")), "Associate1", "Associate with &STI", false, false, false},
        {form->Actions().Menu(QStringLiteral("View")), "NextFile", MenuCaption("&Next File in Directory", 15, "Space"),
         true, true, false},
        {form->Actions().Menu(QStringLiteral("View")), "PrevFile",
         MenuCaption("&Previous File in Directory", 9, "Backspace"), true, true, false},
        {form->Actions().Menu(QStringLiteral("View")), "NextPage", MenuCaption("N&ext Page in File", 21, "Ctrl+Space"),
         true, true, false},
        {form->Actions().Menu(QStringLiteral("View")), "PrevPage",
         MenuCaption("P&revious Page in File", 15, "Ctrl+Backspace"), true, true, false},
        {form->Actions().Menu(QStringLiteral("Help")), "About", MenuCaption("&About", 9, "A"), true, true, false},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        QAction* found = nullptr;
        for (QAction* a : item.menu->actions())
            if (a->objectName() == item.name) found = a;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->text(), item.caption);
        EXPECT_EQ(found->isVisible(), item.visible);
        // Qt reports a hidden action as disabled, whatever it was set to.
        if (item.visible) {
            EXPECT_EQ(found->isEnabled(), item.enabled);
        }
        EXPECT_EQ(found->isChecked(), item.checked);
        // The letters in the captions are only text here. A shortcut bound to an action as well
        // would make the same key be served in two places.
        EXPECT_TRUE(found->shortcut().isEmpty()) << "no shortcut key is bound";
    }
    std::vector<std::string> file;
    for (QAction* a : form->Actions().Menu(QStringLiteral("File"))->actions())
        file.push_back(a->objectName().toStdString());
    // The exact list also shows that the File menu has no Recent Files entry until the user
    // switches it on.
    EXPECT_EQ(file, (std::vector<std::string>{"Open", "SaveAs", "N1", "Exit"}));
    EXPECT_TRUE(form->Actions().Action(QStringLiteral("N1"))->isSeparator());
    EXPECT_EQ(form->Actions().Action(QStringLiteral("Open"))->objectName(), "Open");
    EXPECT_EQ(form->Actions().Action(QStringLiteral("PrevPage"))->objectName(), "PrevPage");
}

// The Picture menu's mnemonics (a letter after "&") each reach one item, so
// that Alt+P and one letter act at once. Every letter of "Soldier Colours"
// is another item's already, and those keep theirs, so it has none.
TEST_F(MainFormTest, PictureMenuMnemonicsAreTheirItemsOwn) {
    // Maps each letter, in lower case, to the caption that uses it, so that a clash can name the
    // other item.
    std::map<QChar, QString> taken;
    for (QAction* a : form->Actions().Menu(QStringLiteral("PictureMenu"))->actions()) {
        if (a->isSeparator()) continue;
        const QString text = a->text().section(QLatin1Char('\t'), 0, 0);
        SCOPED_TRACE(text.toStdString());
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        if (a == form->Actions().Action(QStringLiteral("SoldierColours"))) {
            EXPECT_EQ(at, -1);
            continue;
        }
        ASSERT_GE(at, 0) << "no mnemonic";
        ASSERT_LT(at + 1, text.size());
        // A second ampersand would make it unclear which letter is meant, so the search goes on
        // behind the first one.
        EXPECT_EQ(text.indexOf(QLatin1Char('&'), at + 1), -1) << "one mnemonic";
        const QChar key = text[at + 1].toLower();
        EXPECT_TRUE(key.isLetter());
        // emplace does not overwrite. If the letter is taken, fresh is false and clash points at
        // the earlier entry, whose caption goes into the message.
        const auto [clash, fresh] = taken.emplace(key, text);
        EXPECT_TRUE(fresh) << "the same letter as " << clash->second.toStdString();
    }
    // These two captions are fixed because their letters were divided between them: "Game Shadows"
    // uses h, which leaves s for "Free Window Size".
    EXPECT_EQ(form->Actions().Action(QStringLiteral("GameShadows"))->text(), "Game S&hadows");
    EXPECT_EQ(form->Actions().Action(QStringLiteral("FreeWindowSize"))->text(), "Free Window &Size");
}

TEST_F(MainFormTest, WorkspaceColourSubmenu) {
    const QList<QAction*> colours = form->Actions().Menu(QStringLiteral("WorkspaceColorOld"))->actions();
    std::vector<std::string> names;
    for (QAction* a : colours) {
        names.push_back(a->objectName().toStdString());
        EXPECT_EQ(a->text(), a->objectName());
        EXPECT_TRUE(a->isCheckable());
        ASSERT_NE(a->actionGroup(), nullptr);
        EXPECT_TRUE(a->actionGroup()->isExclusive());
        // Being exclusive is not enough: six separate groups would each be exclusive and still
        // allow six marks. Sharing the group of the first entry is what links them.
        EXPECT_EQ(a->actionGroup(), colours[0]->actionGroup());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Gray", "Black", "White", "Red", "Green", "Blue"}));
    EXPECT_TRUE(form->Actions().Action(QStringLiteral("Gray"))->isChecked());
    // Triggering one entry must clear the mark on Gray through the shared group, yet leave the
    // real workspace colour alone, as the last check shows.
    form->Actions().Action(QStringLiteral("Red"))->trigger();
    EXPECT_TRUE(form->Actions().Action(QStringLiteral("Red"))->isChecked());
    EXPECT_FALSE(form->Actions().Action(QStringLiteral("Gray"))->isChecked());
    EXPECT_EQ(form->WorkspaceColor(), 0x808080u) << "the old items do nothing";
}

TEST(MainFormGlyphs, ElevenDistinctGlyphsAndTwoCursors) {
    QSet<qint64> seen;
    std::vector<QImage> glyphs;
    for (int i = 0; i < kGlyphCount; ++i) {
        const QImage glyph = ToolGlyph(i).toImage();
        EXPECT_EQ(glyph.size(), QSize(16, 16)) << i;
        int painted = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) painted += qAlpha(glyph.pixel(x, y)) > 0;
        // Counts the pixels that are not fully transparent among the 256 of a glyph, so a glyph
        // whose drawing failed does not pass on its size alone.
        EXPECT_GT(painted, 20) << "glyph " << i << " is nearly empty";
        // Each glyph is compared with those before it, which covers every pair once; eleven glyphs
        // take 55 comparisons.
        for (const QImage& other : glyphs) EXPECT_NE(glyph, other) << i;
        glyphs.push_back(glyph);
    }
    const QCursor arrow = CustomCursor(1);
    const QCursor hand = CustomCursor(2);
    EXPECT_EQ(arrow.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(hand.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(arrow.hotSpot(), QPoint(0, 0));
    EXPECT_EQ(hand.hotSpot(), QPoint(0, 0));
    // Both cursors share size and hot spot, so only their pixels can show that the two numbers
    // give different cursors.
    EXPECT_NE(arrow.pixmap().toImage(), hand.pixmap().toImage());
    EXPECT_GT(qAlpha(arrow.pixmap().toImage().pixel(0, 0)), 0) << "the arrow's tip is its hot spot";
}

// --- the picture

// A page 4 x 2: two transparent pixels, then two of palette entry 5, on each row.
fx::Bytes HalfTransparentSti() {
    fx::Sti sti;
    // Each row is encoded in five bytes. 0x82 has the top bit set and a count of 2 in the rest,
    // for two transparent pixels; 2 announces two literal pixels, 5 and 5; 0 ends the row. A
    // change of width needs new counts, as each row must add up to 4 pixels.
    fx::Page page{4, 2, 0, 0, {0x82, 2, 5, 5, 0, 0x82, 2, 5, 5, 0}};
    sti.pages.push_back(page);
    return sti.Build();
}

TEST_F(MainFormTest, TransparentPixelsAreSeeThrough) {
    fx::WriteFile(Make("half.sti"), HalfTransparentSti());
    ASSERT_EQ(form->OpenPath(dir / "half.sti"), rc::kOk);
    EXPECT_TRUE(form->Picture().Transparent());
    // Transparent pixels carry the colour of palette entry 0, and the picture is told to treat
    // that colour as clear.
    EXPECT_EQ(form->Picture().TransparentColor(), fx::DefaultPaletteColour(0));
    const QImage& shown = form->Picture().Shown();
    ASSERT_EQ(shown.size(), QSize(4, 2));
    for (int y = 0; y < 2; ++y) {
        // Only the alpha is compared for clear pixels, while the opaque ones must match entry 5 of
        // the palette, which is 5, 250, 2.
        EXPECT_EQ(qAlpha(shown.pixel(0, y)), 0);
        EXPECT_EQ(qAlpha(shown.pixel(1, y)), 0);
        EXPECT_EQ(shown.pixel(2, y), qRgb(5, 250, 2));
        EXPECT_EQ(shown.pixel(3, y), qRgb(5, 250, 2));
    }
    // The bitmap itself keeps the colour of palette entry 0.
    EXPECT_EQ(form->Picture().Bitmap().Pixel(0, 0), fx::DefaultPaletteColour(0));

    // On screen the workspace colour shows through.
    form->show();
    QApplication::processEvents();
    // The picture stands at the view's top left at zoom 1, so the grabbed coordinates equal
    // picture coordinates: (0, 0) is a clear pixel and (3, 1) an opaque one.
    QImage screen = form->View().viewport()->grab().toImage();
    EXPECT_EQ(screen.pixelColor(0, 0), QColor(128, 128, 128));
    EXPECT_EQ(screen.pixelColor(3, 1), QColor(5, 250, 2));
    // The low byte is red. The new colour must appear without opening the file again, both through
    // the clear pixel (1, 0) and at (10, 10), which lies outside the 4 x 2 picture.
    form->SetWorkspaceColor(0x0000FF);  // red
    screen = form->View().viewport()->grab().toImage();
    EXPECT_EQ(screen.pixelColor(1, 0), QColor(255, 0, 0));
    EXPECT_EQ(screen.pixelColor(10, 10), QColor(255, 0, 0));
}

TEST_F(MainFormTest, TransparencyOffShowsEveryPixel) {
    // Set before the file is opened, so that the picture is built with the setting already off.
    Settings().Transparent = false;
    fx::WriteFile(Make("half.sti"), HalfTransparentSti());
    ASSERT_EQ(form->OpenPath(dir / "half.sti"), rc::kOk);
    EXPECT_FALSE(form->Picture().Transparent());
    const QImage& shown = form->Picture().Shown();
    // With transparency off, a pixel encoded as transparent appears as palette entry 0, an opaque
    // green.
    EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 255, 0));
    EXPECT_EQ(shown.pixel(2, 1), qRgb(5, 250, 2));
}

TEST_F(MainFormTest, TrueColourIsNeverTransparent) {
    // Pure green in 5-6-5 would match palette entry 0's colour of an earlier STI.
    fx::WriteFile(Make("half.sti"), HalfTransparentSti());
    // 0x07E0 has the six green bits set and no others, and 0xF800 the five red bits, so the two
    // pixels are pure green and pure red.
    fx::WriteFile(Make("true.sti"), fx::TrueColorSti(2, 1, {0x07E0, 0xF800}));
    // The order matters: the first file leaves a green transparent colour behind. If that state
    // were carried over, the green pixel of the second file would become clear.
    ASSERT_EQ(form->OpenPath(dir / "half.sti"), rc::kOk);
    ASSERT_EQ(form->OpenPath(dir / "true.sti"), rc::kOk);
    EXPECT_FALSE(form->Picture().Transparent());
    const QImage& shown = form->Picture().Shown();
    ASSERT_EQ(shown.size(), QSize(2, 1));
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(shown.pixel(1, 0)), 255);
}

TEST(MainFormPicture, RebuildsOnModifiedAndOnTransparencyChange) {
    TImage image;
    image.Bitmap().SetSize(3, 1);
    image.Bitmap().SetPixel(0, 0, 0x00FF00);
    // Three different bytes reveal the order of the channels: the lowest, 0x56, is red, 0x34 is
    // green and 0x12 is blue. The green used for the other pixels reads the same in either order.
    image.Bitmap().SetPixel(1, 0, 0x123456);
    image.Bitmap().SetPixel(2, 0, 0x00FF00);
    image.SetTransparentColor(0x00FF00);
    image.SetTransparent(true);
    // Direct changes to the bitmap are followed by this call before Shown or the widget's size is
    // read; code that edits pixels must do the same.
    image.Modified();
    EXPECT_EQ(image.size(), QSize(3, 1));
    // The whole value is 0, so a clear pixel keeps none of its former green, not just an alpha of
    // 0.
    EXPECT_EQ(image.Shown().pixel(0, 0), 0u);
    EXPECT_EQ(image.Shown().pixel(1, 0), qRgb(0x56, 0x34, 0x12));
    EXPECT_EQ(image.Shown().pixel(2, 0), 0u);

    image.Bitmap().SetSize(0, 0);
    // An empty bitmap is a valid state: the shown image becomes null and the widget shrinks to 0 x
    // 0 instead of keeping the old picture.
    image.Modified();
    EXPECT_TRUE(image.Shown().isNull());
    EXPECT_EQ(image.size(), QSize(0, 0));
}

TEST(MainFormPicture, BigSheetIsShownToItsLastPixel) {
    TImage image;
    image.Bitmap().SetSize(kSheetWidth, 60000);
    // Row 59999 is the last of 60000 and lies above 32767, so a row number squeezed into a signed
    // 16-bit value would not reach it. A red pixel there must survive the conversion.
    image.Bitmap().SetPixel(642, 59999, 0x0000FF);
    image.SetTransparent(true);
    image.Modified();
    EXPECT_EQ(image.size(), QSize(kSheetWidth, 60000));
    EXPECT_EQ(image.Shown().pixel(642, 59999), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(image.Shown().pixel(0, 0)), 0) << "black is the transparent colour here";
}

// --- start-up with all four windows

class StartUpTest : public mf::FormsTest {
protected:
    // Tests set the command line and write the settings file before calling this. Events are
    // processed after the window is shown, so work queued during start-up has run before the first
    // check.
    void Start() {
        CreateForms();
        Forms().MainForm->show();
        QApplication::processEvents();
    }
};

TEST_F(StartUpTest, WithoutArgumentTheOpenDialogStartsInTheRememberedFolder) {
    std::filesystem::create_directories(dir / "remembered");
    // The file must exist before the windows are created, since the remembered folder is expected
    // as soon as they have started.
    fx::WriteText(dir / "velmora.ini", "[Main]\r\nPath=" + (dir / "remembered") + "\r\n");
    SetCommandLineArguments({});
    Start();
    TMainForm* main = Forms().MainForm;
    EXPECT_EQ(main->windowTitle(), "Velmora");
    EXPECT_TRUE(main->findChild<QLabel*>(QStringLiteral("CountShower"))->text().isEmpty());
    EXPECT_EQ(ApplicationTitle(), "Velmora");
    // Checked twice: here as the window's own state, and below as the folder that really reaches
    // the dialog when the button's handler runs.
    EXPECT_EQ(main->OpenDialogFolder().toStdString(), dir / "remembered");
    ui.openChoice.clear();
    main->OpenClick(main->Actions().Button(QStringLiteral("OpenBtn")));
    EXPECT_EQ(ui.openInitialDir.toStdString(), dir / "remembered");
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(StartUpTest, TheFirstArgumentIsOpened) {
    std::filesystem::create_directories(dir / "s");
    fx::WriteFile(dir / "s/first.sti", mf::PagesSti({{6, 7}}));
    // The second path does not exist. An attempt to open it would be expected to change the
    // caption or leave a message, and both are checked.
    SetCommandLineArguments({QString::fromStdString(dir / "s/first.sti"), QStringLiteral("/ignored/second.sti")});
    Start();
    EXPECT_EQ(Forms().MainForm->windowTitle(), "Velmora - first.sti (6,7)");
    EXPECT_EQ(Forms().MainForm->OpenDialogFolder().toStdString(), dir / "s/");
    EXPECT_TRUE(ui.messages.empty());
    // A second show does not open it again.
    Forms().MainForm->hide();
    // An empty name returns the title to plain "Velmora". If the next show opened the argument
    // again, the title would turn back into the one with first.sti, so the reset makes a second
    // opening visible.
    Forms().MainForm->UpdateCaption("", -1, -1);
    Forms().MainForm->show();
    QApplication::processEvents();
    EXPECT_EQ(Forms().MainForm->windowTitle(), "Velmora");
}

TEST_F(StartUpTest, AnUnsupportedArgumentIsReported) {
    fx::WriteText(dir / "notes.txt", "x");
    SetCommandLineArguments({QString::fromStdString(dir / "notes.txt")});
    Start();
    // ASSERT guards the indexing below, which would read past the end if no message had been
    // shown.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::Error);
    EXPECT_EQ(ui.messages[0].text, "The format is not supported !");
}

TEST_F(StartUpTest, WindowsAreCreatedInOrderAndDestroyedInReverse) {
    Start();
    // Taken while the windows exist, and used for comparing and watching them. After DestroyForms
    // its pointers dangle, so the later checks ask Forms() again.
    TForms forms = Forms();
    ASSERT_NE(forms.MainForm, nullptr);
    ASSERT_NE(forms.AboutForm, nullptr);
    ASSERT_NE(forms.InfoForm, nullptr);
    ASSERT_NE(forms.PropertiesForm, nullptr);
    // Created in order: each later window is a later child of the main window.
    const QObjectList children = forms.MainForm->children();
    // Qt keeps children in the order in which they were added, so a smaller index means an earlier
    // window.
    const auto at = [&](QObject* o) { return children.indexOf(o); };
    EXPECT_LT(at(forms.AboutForm), at(forms.InfoForm));
    EXPECT_LT(at(forms.InfoForm), at(forms.PropertiesForm));

    std::vector<std::string> destroyed;
    const auto watch = [&](QObject* o, const char* name) {
        // The name is captured by value because it is a parameter of watch and is gone when the
        // signal fires. The vector is captured by reference and outlives DestroyForms, which runs
        // in this same scope.
        QObject::connect(o, &QObject::destroyed, [&destroyed, name] { destroyed.push_back(name); });
    };
    watch(forms.MainForm, "main");
    watch(forms.AboutForm, "about");
    watch(forms.InfoForm, "info");
    watch(forms.PropertiesForm, "properties");
    DestroyForms();
    // The settings dialog goes first and the main window last, so the later windows can still rely
    // on the main window while they are closing.
    EXPECT_EQ(destroyed, (std::vector<std::string>{"properties", "info", "about", "main"}));
    EXPECT_EQ(Forms().MainForm, nullptr);
    EXPECT_EQ(Forms().PropertiesForm, nullptr);
    // The settings dialog wrote the remembered folder on its way out.
    EXPECT_NE(fx::ReadText(dir / "velmora.ini").find("Path=" + GetCurrentDir()), std::string::npos);
}

TEST_F(StartUpTest, ASettingsFileThatCannotBeWrittenAtExitDoesNotStopTheEnd) {
    Start();
    const std::string target = dir / "gone/velmora.ini";
    // Changed after the start, so that start-up uses the usual file and the failure comes at the
    // end. The folder "gone" is not created, which is why the write cannot succeed.
    OverrideSettingsFilePath(target);
    bool mainDestroyed = false;
    QObject::connect(Forms().MainForm, &QObject::destroyed, [&] { mainDestroyed = true; });

    DestroyForms();

    // One message and no more: the failure is reported once, and destroying the other windows adds
    // nothing to it.
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].kind, TMessageKind::Error);
    EXPECT_EQ(ui.messages[0].text, QString::fromStdString("Unable to write to " + target));
    EXPECT_TRUE(mainDestroyed) << "the windows after the settings dialog are still destroyed";
    // The global pointers must be cleared after the failed write as well, or later code would find
    // windows that no longer exist.
    EXPECT_EQ(Forms().MainForm, nullptr);
    EXPECT_EQ(Forms().AboutForm, nullptr);
    EXPECT_EQ(Forms().InfoForm, nullptr);
}

}  // namespace
