// What the program's dialogs share: a caption, a fixed client size, no
// title-bar buttons, the program's small dialog font, a place in the middle of
// the screen, and OK as the only way out (Escape and the window manager's
// close request are ignored).
#pragma once

#include <QCloseEvent>
#include <QDialog>
#include <QFont>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QShowEvent>
#include <QString>
#include <QStringList>

// The font of every window: "MS Sans Serif" 8 point, i.e. 11-pixel characters.
// Where that face is missing, a sans-serif of similar width stands in, so that
// the texts fit the controls laid out for it.
inline QFont DialogFont(int pixelSize = 11, bool bold = false) {
    static const bool substitutesInstalled = [] {
        QFont::insertSubstitutions(
            QStringLiteral("MS Sans Serif"),
            {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
             QStringLiteral("Arial"), QStringLiteral("Helvetica"), QStringLiteral("DejaVu Sans Condensed")});
        return true;
    }();
    (void)substitutesInstalled;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

class TFixedDialog : public QDialog {
public:
    TFixedDialog(QWidget* parent, const QString& caption, int clientWidth, int clientHeight)
        : QDialog(parent,
                  Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint) {
        setWindowTitle(caption);
        setFont(DialogFont());
        setFixedSize(clientWidth, clientHeight);
        setSizeGripEnabled(false);
    }

protected:
    // The control that has the focus whenever the dialog opens.
    void SetInitialFocus(QWidget* widget) { initialFocus_ = widget; }

    void showEvent(QShowEvent* event) override {
        QDialog::showEvent(event);
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen) {
            QRect frame = frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            move(frame.topLeft());
        }
        if (initialFocus_) initialFocus_->setFocus(Qt::OtherFocusReason);
    }
    // Escape would reject the dialog: the dialogs close only through OK.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override { event->ignore(); }

private:
    QWidget* initialFocus_ = nullptr;
};
