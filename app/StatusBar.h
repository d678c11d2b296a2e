// The main window's status bar: the pixel under the pointer (its place in
// the page, its palette index in an indexed page, its colour), the page's
// size and offsets and the zoom; after an item that failed, the result in
// words. At its right, the problems velmora-cli check finds in the file on
// screen, in its words (formats/Check.h), looked for only while the bar
// shows. It owns its widgets and the check of the library being stepped
// through; what it names is the window's to say (TStatusFacts).
#pragma once

#include <QPoint>
#include <QString>
#include <memory>
#include <string>

#include "formats/Results.h"

class QLabel;
class QMainWindow;
class QStatusBar;
class TImage;
class TLibraryCheck;
class TSti;
struct TPictureFile;

// What is on screen, as the status bar names it.
struct TStatusFacts {
    rc failed = rc::kOk;              // the result of the last failed item; kOk after a success
    const TImage* picture = nullptr;  // the picture control
    const TSti* sti = nullptr;        // the image whose page `page` is on screen; null for none
    int page = -1;
    QPoint pageAt;                       // where the page's top-left lies in the bitmap
    const TPictureFile* file = nullptr;  // the picture file on screen (its indices); null for none
    QPoint pointer{-1, -1};              // the picture pixel under the pointer
    QString direction;                   // playback's direction and frame
};

class TStatusBar {
public:
    // Made hidden, as the window's status bar.
    explicit TStatusBar(QMainWindow& window);
    ~TStatusBar();
    TStatusBar(const TStatusBar&) = delete;
    TStatusBar& operator=(const TStatusBar&) = delete;

    void SetVisible(bool on);
    // Shown, or to be shown with the window.
    bool Visible() const;
    // The status line's text for what is on screen.
    static QString Text(const TStatusFacts& facts);
    // Shows the text, and check's findings of the file on screen.
    void Show(const QString& text);
    // The file on screen that check looks at: a file's name, or an entry's
    // name inside `library`; an empty name for none.
    void SetChecked(const std::string& name, const std::string& library);
    // A library opened again: its index is read again for the checks.
    void ForgetLibrary();

private:
    void UpdateCheck();
    QMainWindow& window_;
    QStatusBar* bar_ = nullptr;
    QLabel* line_ = nullptr;
    QLabel* check_ = nullptr;
    std::string checkName_, checkLibrary_;
    std::string checkedName_, checkedLibrary_;
    bool checked_ = false;
    std::unique_ptr<TLibraryCheck> libraryCheck_;
};
