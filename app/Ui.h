// The seam between the windows and the modal pieces of the desktop: file
// dialogs, message boxes, showing a dialog modally and the clipboard. The
// program goes through Ui() for all of them; tests install their own TUi
// that answers without a user.
#pragma once

#include <QImage>
#include <QString>
#include <exception>

class QDialog;
class QWidget;

enum class TMessageKind { Error, Warning, Information };

class TUi {
public:
    virtual ~TUi() = default;
    // Modal file-open dialog; true and the chosen full path when a file was chosen.
    virtual bool OpenFile(QWidget* parent, const QString& initialDir, const QString& filter, QString& chosen);
    // Modal file-save dialog with a proposed name and a default extension
    // (appended when the user types a name without one).
    virtual bool SaveFile(QWidget* parent, const QString& initialDir, const QString& proposedName,
                          const QString& filter, const QString& defaultExt, QString& chosen);
    // The standard message box with one OK button.
    virtual void Message(QWidget* parent, TMessageKind kind, const QString& title, const QString& text);
    // Shows a dialog modally and returns its result.
    virtual int ShowModal(QDialog* dialog);
    // The system clipboard's picture.
    virtual bool ClipboardHasImage();
    virtual QImage ClipboardImage();
    virtual void SetClipboardImage(const QImage& image);
};

// The TUi in use (the real desktop unless a test set another). SetUi(nullptr)
// goes back to the desktop.
TUi& Ui();
void SetUi(TUi* ui);

// The application's title: the text of its task-bar entry and of its error
// boxes. UpdateCaption sets it.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The platform's default error report: an error box titled with the
// application's title and holding the error's message.
void ShowPlatformError(QWidget* parent, const std::exception& error);

// Runs an event handler's body; an EPlatformError (or any std::exception)
// that it raises ends the handler and is shown by ShowPlatformError.
template <typename Body>
void Guarded(QWidget* parent, Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        ShowPlatformError(parent, e);
    }
}
