// The three dialogs as the user meets them: captions, sizes, borders,
// controls, focus, and OK as the only way out.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <memory>
#include <set>

#include "app/AboutFrm.h"
#include "app/Application.h"
#include "app/InfoFrm.h"
#include "settings/PropFrm.h"
#include "support/Fixtures.h"
#include "tests/gui/dialogs_fake_ui.h"

namespace {

// The caption or text a control shows.
QString TextOf(const QWidget* w) {
    // Check boxes, radio buttons and push buttons all derive from QAbstractButton, so one cast
    // serves them. A widget of any other class than these four gives an empty string.
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    return {};
}

// The expected state of one control. Left and top count from the parent widget, not from the
// dialog: WriteDisp at (16, 24) in GroupBox2 at (128, 16) in Panel1 at (8, 8) lies at (152, 48) in
// the dialog.
struct ControlCase {
    const char* name;
    const char* parent;
    int left, top, width, height;
    const char* text;  // nullptr: not checked
    bool enabled;
};

void ExpectControls(QDialog& dialog, const std::vector<ControlCase>& controls) {
    for (const ControlCase& c : controls) {
        SCOPED_TRACE(c.name);
        // The search goes through all levels of children, so a control in the wrong container
        // would still be found; the parent check below catches that.
        QWidget* w = dialog.findChild<QWidget*>(QString::fromLatin1(c.name));
        // A failed ASSERT leaves only this helper: the remaining rows are skipped, but the calling
        // test goes on.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget()->objectName(), QString::fromLatin1(c.parent));
        EXPECT_EQ(w->geometry(), QRect(c.left, c.top, c.width, c.height));
        // An empty string is still compared and demands an empty control; only nullptr skips the
        // check.
        if (c.text) {
            EXPECT_EQ(TextOf(w), QString::fromUtf8(c.text));
        }
        // Qt reports a child of a disabled parent as disabled, so the boxes inside the disabled
        // GroupBox1 are expected to be false too.
        EXPECT_EQ(w->isEnabled(), c.enabled);
    }
}

void ExpectFixedDialog(QDialog& dialog, const char* caption, int width, int height) {
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(caption));
    EXPECT_EQ(dialog.size(), QSize(width, height));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "the border is fixed";
    const Qt::WindowFlags flags = dialog.windowFlags();
    // This hint turns off Qt's default title bar buttons, so the ones tested below would be
    // present only if asked for by name.
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowContextHelpButtonHint));
}

// Escape and the window manager's close request leave the dialog open; its
// OK button closes it.
// Shows the dialog: OK has the focus, and only OK closes it.
void ExpectOnlyOkCloses(QDialog& dialog, QPushButton* ok) {
    dialog.show();
    QCoreApplication::processEvents();
    // focusWidget() gives the dialog's own focus child even when the window is not the active one,
    // so the check does not depend on the desktop activating it.
    EXPECT_EQ(dialog.focusWidget(), ok);
    // Sent straight to the dialog, where a plain QDialog would answer Escape with reject() and
    // hide.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&dialog, &escape);
    EXPECT_TRUE(dialog.isVisible()) << "Escape closed the dialog";
    dialog.close();
    EXPECT_TRUE(dialog.isVisible()) << "a close request closed the dialog";
    // click() runs the connected slots before it returns, so visibility and result can be checked
    // without processing events. The dialog is hidden afterwards, so callers run this helper last.
    ok->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Names of the focusable controls in tab order, starting at `first`.
std::vector<QString> TabOrder(QWidget* first) {
    std::vector<QString> names;
    std::set<QWidget*> seen;
    // Qt's focus chain is a ring, so the walk ends when insert() meets a widget for the second
    // time.
    for (QWidget* w = first; w && seen.insert(w).second; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus) names.push_back(w->objectName());
    return names;
}

class DialogLayoutTest : public ::testing::Test {
protected:
    // Declared in order of need: scope takes its path from dir, and since members are destroyed in
    // reverse, the settings are reset before the folder is removed.
    fx::TempDir dir;
    dlg::TSettingsScope scope{dir / "velmora.ini"};
    dlg::TFakeUi ui;
    void SetUp() override { Forms() = TForms{}; }
};

TEST_F(DialogLayoutTest, PropertiesDialog) {
    TPropertiesForm form;
    ExpectFixedDialog(form, "Velmora properties", 362, 281);
    // GroupBox1 belongs to the form and not to Panel1, although its rectangle lies within the
    // panel's area, so its position counts from the dialog's corner.
    ExpectControls(
        form, {
                  {"Panel1", "PropertiesForm", 8, 8, 345, 225, nullptr, true},
                  {"Transparent", "Panel1", 24, 16, 89, 17, "Transparent", true},
                  {"WorkspaceColor", "Panel1", 16, 40, 97, 137, "Workspace color", true},
                  {"GroupBox2", "Panel1", 128, 16, 201, 97, "Export", true},
                  {"WriteDisp", "GroupBox2", 16, 24, 177, 17, "Generate txt file with disp", true},
                  {"AllPagesinOne", "GroupBox2", 16, 48, 177, 17, "All pages in one", true},
                  {"CheckBox1", "GroupBox2", 16, 72, 177, 17, "Change transparent color", false},
                  {"Label1", "Panel1", 24, 200, 42, 13, "JA2 path", true},
                  {"JA2Path", "Panel1", 88, 192, 241, 21, "", true},
                  {"GroupBox1", "PropertiesForm", 136, 136, 201, 49, "Associate file extention with Velmora", false},
                  {"CheckBox2", "GroupBox1", 16, 24, 49, 17, "STI", false},
                  {"CheckBox3", "GroupBox1", 80, 24, 49, 17, "SLF", false},
                  {"CheckBox4", "GroupBox1", 144, 24, 49, 17, "EDT", false},
                  {"OkBut", "PropertiesForm", 280, 248, 75, 25, "OK", true},
                  {"CanselBut", "PropertiesForm", 192, 248, 75, 25, "Cancel", false},
              });
    const char* items[] = {"Gray", "Black", "White", "Red", "Green", "Blue"};
    auto buttons = form.WorkspaceColor->findChildren<QRadioButton*>();
    // Guards the loop below and also fails when an item is added without a matching caption here.
    ASSERT_EQ(buttons.size(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(form.WorkspaceColorItem[i]->text(), QString::fromLatin1(items[i]));
        // Clicking each item in turn ties its position in the array to the index the form reports,
        // which is the number kept in the settings.
        form.WorkspaceColorItem[i]->click();
        EXPECT_EQ(form.WorkspaceColorIndex(), i);
    }

    // OK first, then the panel's controls: Transparent, the radio group's
    // items, the "Export" group's boxes, the JA2 path.
    const std::vector<QString> order = TabOrder(form.OkBut);
    const std::vector<QString> panel = {"OkBut", "Transparent", "Gray",      "Black",         "White",     "Red",
                                        "Green", "Blue",        "WriteDisp", "AllPagesinOne", "CheckBox1", "JA2Path"};
    // Keeps the range below valid: begin() plus the panel's 12 names would run past the end of a
    // shorter list.
    ASSERT_GE(order.size(), panel.size());
    // Only the first 12 names are compared; what follows them in the chain is left open.
    EXPECT_EQ(std::vector<QString>(order.begin(), order.begin() + static_cast<long>(panel.size())), panel);
    ExpectOnlyOkCloses(form, form.OkBut);
}

TEST_F(DialogLayoutTest, InformationDialog) {
    TInfoForm form;
    ExpectFixedDialog(form, "Velmora - Image information", 296, 311);
    ExpectControls(form, {
                             {"Panel1", "InfoForm", 8, 8, 281, 249, nullptr, true},
                             {"Name", "Panel1", 120, 16, 145, 21, "", false},
                             {"Size", "Panel1", 120, 48, 145, 21, "?", false},
                             {"WH", "Panel1", 120, 80, 145, 21, "", false},
                             {"Edit3", "Panel1", 120, 112, 145, 21, "?/?", false},
                             {"NumPages", "Panel1", 120, 144, 145, 21, "", false},
                             {"DispX", "Panel1", 120, 176, 145, 21, "", true},
                             {"DispY", "Panel1", 120, 208, 145, 21, "", true},
                             {"Button1", "InfoForm", 216, 272, 75, 25, "OK", true},
                             {"Button2", "InfoForm", 128, 272, 75, 25, "Change", false},
                         });
    const char* labels[] = {
        "Name :", "Size :", "Width/Height :", "Max/Used Colors :", "Pages :", "Page Disp X :", "Page Disp Y :"};
    for (int i = 0; i < 7; ++i) {
        // Labels are numbered from 1 and the loop from 0, so i = 6 looks up Label7.
        auto* label = form.findChild<QLabel*>(QStringLiteral("Label%1").arg(i + 1));
        ASSERT_NE(label, nullptr) << i;
        EXPECT_EQ(label->text(), QString::fromLatin1(labels[i]));
        // Rows are 32 pixels apart: Label1 sits at y = 20 and Label7 at 20 + 32 * 6 = 212, each 4
        // pixels below the top of its edit field.
        EXPECT_EQ(label->pos(), QPoint(16, 20 + 32 * i));
    }
    // The described values are read-only, while the two offsets checked next accept typing.
    for (QLineEdit* e : {form.Name, form.Size, form.WH, form.Edit3, form.NumPages}) EXPECT_TRUE(e->isReadOnly());
    EXPECT_FALSE(form.DispX->isReadOnly());
    EXPECT_FALSE(form.DispY->isReadOnly());

    // The whole order is compared here, including the disabled fields and Button2, which a user
    // pressing Tab would skip.
    EXPECT_EQ(TabOrder(form.Button1), (std::vector<QString>{"Button1", "Name", "Size", "WH", "Edit3", "NumPages",
                                                            "DispX", "DispY", "Button2"}));
    ExpectOnlyOkCloses(form, form.Button1);
}

TEST_F(DialogLayoutTest, AboutDialog) {
    TAboutForm form;
    ExpectFixedDialog(form, "About Velmora", 249, 218);
    ExpectControls(form, {
                             {"Panel1", "AboutForm", 8, 16, 97, 97, nullptr, true},
                             {"Image", "Panel1", 9, 9, 76, 76, nullptr, true},
                             {"Bevel1", "AboutForm", 112, 16, 129, 97, nullptr, true},
                             {"Label4", "AboutForm", 130, 32, 89, 20, "Velmora", true},
                             {"Label5", "AboutForm", 136, 56, 78, 16, "Version 0.3", true},
                             {"Button", "AboutForm", 88, 184, 75, 25, "OK", true},
                         });
    EXPECT_TRUE(form.Label4->font().bold());
    EXPECT_EQ(form.Label4->font().pixelSize(), 16);
    EXPECT_TRUE(form.Label5->font().bold());
    EXPECT_EQ(form.Label5->font().pixelSize(), 13);
    EXPECT_EQ(form.font().pixelSize(), 11);
    // A plain widget paints its palette's window colour only with this flag set, so the black
    // below needs both.
    EXPECT_TRUE(form.Panel1->autoFillBackground());
    EXPECT_EQ(form.Panel1->palette().color(QPalette::Window), QColor(Qt::black));

    const QImage picture = AboutPicture();
    EXPECT_EQ(picture.size(), QSize(76, 76));
    EXPECT_EQ(picture.format(), QImage::Format_RGB888);
    std::set<QRgb> colours;
    // Every third pixel from 0 to 75 gives 26 steps each way, 676 samples, enough to tell a
    // drawing from a flat fill without reading each pixel.
    for (int y = 0; y < picture.height(); y += 3)
        for (int x = 0; x < picture.width(); x += 3) colours.insert(picture.pixel(x, y));
    EXPECT_GT(colours.size(), 20u) << "the picture is drawn, not blank";
    EXPECT_EQ(form.Image->pixmap().size(), QSize(76, 76));

    ExpectOnlyOkCloses(form, form.Button);
}

}  // namespace
