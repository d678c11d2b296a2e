// The program's start: the main window is shown and painted first; the three
// dialogs and the window's icon follow, the same as those of CreateForms.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>

#include "app/AboutFrm.h"
#include "app/Application.h"
#include "app/InfoFrm.h"
#include "app/MainFrm.h"
#include "app/ProgramIcon.h"
#include "app/ProgramStyle.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"
#include "tests/gui/mainform_fixture.h"

namespace {

// The windows of the run without asking Forms(), which would make the
// waiting dialogs.
template <typename T>
T* TopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w)) return t;
    return nullptr;
}

class StartFormsTest : public mf::FormsTest {};

TEST_F(StartFormsTest, TheDialogsAndTheIconFollowTheFirstPaintInTheirOrder) {
    StartForms();
    TMainForm* main = TopLevel<TMainForm>();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(TopLevel<TAboutForm>(), nullptr) << "made before the window was painted";
    EXPECT_EQ(TopLevel<TPropertiesForm>(), nullptr);

    const QDeadlineTimer deadline(5000);
    while (!TopLevel<TPropertiesForm>() && !deadline.hasExpired()) QApplication::processEvents();

    const TForms forms = Forms();
    ASSERT_EQ(forms.MainForm, main);
    ASSERT_NE(forms.AboutForm, nullptr);
    ASSERT_NE(forms.InfoForm, nullptr);
    ASSERT_NE(forms.PropertiesForm, nullptr);
    const QObjectList children = main->children();
    EXPECT_LT(children.indexOf(forms.AboutForm), children.indexOf(forms.InfoForm));
    EXPECT_LT(children.indexOf(forms.InfoForm), children.indexOf(forms.PropertiesForm));
    const QList<QSize> sizes = main->windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(256, 256)));
}

TEST_F(StartFormsTest, ADialogAskedForBeforeThePaintIsMadeThen) {
    StartForms();
    const TForms forms = Forms();
    ASSERT_NE(forms.AboutForm, nullptr);
    ASSERT_NE(forms.InfoForm, nullptr);
    ASSERT_NE(forms.PropertiesForm, nullptr);
    EXPECT_FALSE(forms.MainForm->windowIcon().isNull());
    // The paint that follows makes nothing a second time.
    QApplication::processEvents();
    EXPECT_EQ(Forms().AboutForm, forms.AboutForm);
    EXPECT_EQ(forms.MainForm->findChildren<TAboutForm*>().size(), 1);
}

TEST_F(StartFormsTest, AnEndBeforeThePaintStillWritesTheRememberedFolder) {
    StartForms();
    DestroyForms();
    EXPECT_EQ(TopLevel<TMainForm>(), nullptr);
    EXPECT_NE(fx::ReadText(dir / "velmora.ini").find("Path="), std::string::npos);
    QApplication::processEvents();  // a paint still waiting finds nothing to do
    EXPECT_EQ(TopLevel<TAboutForm>(), nullptr);
}

// The icon reads its files on first use: each size's picture is that of an
// icon of the files read at once, also between the sizes.
TEST(ProgramIconTest, EachSizeIsItsFile) {
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    QIcon files;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QString path = QStringLiteral(":/icons/velmora-%1.png").arg(size);
        ASSERT_FALSE(QImage(path).isNull());
        files.addFile(path, QSize(size, size));
    }
    // Before a file is read, as after.
    EXPECT_EQ(ProgramIcon().availableSizes(), files.availableSizes());
    EXPECT_TRUE(ProgramIcon().availableSizes(QIcon::Disabled).isEmpty());
    for (int size : {16, 20, 22, 24, 32, 40, 48, 64, 100, 128, 256, 300}) {
        SCOPED_TRACE(size);
        EXPECT_EQ(icon.pixmap(QSize(size, size)).toImage(), files.pixmap(QSize(size, size)).toImage());
        EXPECT_EQ(icon.actualSize(QSize(size, size)), files.actualSize(QSize(size, size)));
    }
    EXPECT_EQ(icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage(),
              files.pixmap(QSize(32, 32), QIcon::Disabled).toImage());
    EXPECT_EQ(icon.availableSizes(), files.availableSizes());
}

// The program's style answers as the style below it; the extension
// buttons' icons, made only when drawn, are the same pictures.
QImage Picture(const QIcon& icon, int size) { return icon.pixmap(QSize(size, size)).toImage(); }

TEST(ProgramStyleTest, TheExtensionButtonsShowTheStylesOwnIcons) {
    InstallProgramStyle();
    InstallProgramStyle();  // once only: the second call wraps nothing more
    auto* style = dynamic_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);
    QStyle* base = style->baseStyle();
    ASSERT_EQ(dynamic_cast<QProxyStyle*>(base), nullptr);

    QStyleOption rightToLeft;
    rightToLeft.direction = Qt::RightToLeft;
    const struct {
        const char* name;
        QStyle::StandardPixmap which;
        const QStyleOption* option;
    } cases[] = {
        {"Horizontal", QStyle::SP_ToolBarHorizontalExtensionButton, nullptr},
        {"HorizontalRightToLeft", QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft},
        {"Vertical", QStyle::SP_ToolBarVerticalExtensionButton, nullptr},
        {"OtherIconsAsTheyAre", QStyle::SP_MessageBoxWarning, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QIcon ours = style->standardIcon(c.which, c.option);
        const QIcon theirs = base->standardIcon(c.which, c.option);
        ASSERT_FALSE(theirs.isNull());
        EXPECT_FALSE(ours.isNull());
        EXPECT_EQ(ours.availableSizes(), theirs.availableSizes());
        for (int size : {8, 16, 32}) EXPECT_EQ(Picture(ours, size), Picture(theirs, size)) << size;
        // A copy made before the first picture draws the same.
        const QIcon later = style->standardIcon(c.which, c.option);
        const QIcon copy = later;
        EXPECT_EQ(Picture(copy, 16), Picture(theirs, 16));
    }
    // The direction given reaches the style below.
    const QImage leftToRight = Picture(base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton), 16);
    if (leftToRight != Picture(base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft), 16)) {
        EXPECT_NE(Picture(style->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft), 16),
                  leftToRight);
    }

    // The buttons of a menu bar and a tool bar made now.
    QMenuBar bar;
    QToolBar tools;
    const QImage expected = Picture(base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton), 16);
    int buttons = 0;
    for (QToolButton* b : bar.findChildren<QToolButton*>() + tools.findChildren<QToolButton*>()) {
        if (b->icon().isNull()) continue;
        ++buttons;
        EXPECT_EQ(Picture(b->icon(), 16), expected) << b->objectName().toStdString();
    }
    EXPECT_EQ(buttons, 2);
}

}  // namespace
