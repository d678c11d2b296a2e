// The main window's status bar (StatusBar.h) and palette window: what is on
// screen, told to both. The palette window shows the palette of the image on
// screen and outlines the entry under the pointer.
#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QStatusBar>
#include <QStringList>
#include <QScreen>
#include <algorithm>

#include "app/MainFrm.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"
#include "app/PaletteFrm.h"
#include "app/StatusBar.h"
#include "app/Ui.h"
#include "app/Playback.h"
#include "formats/Results.h"
#include "formats/Sti.h"
#include "formats/StiPixels.h"
#include "settings/Settings.h"

void TMainForm::StatusBarClick(QObject*) {
    Guarded(this, [this] {
        Settings().StatusBar = Action("ShowStatusBar")->isChecked();
        status_->SetVisible(Settings().StatusBar);
        UpdateStatus();
        ReportSettingsFailure(this, WriteSetting(viewkey::kStatusBar));
    });
}

void TMainForm::PaletteClick(QObject*) {
    Guarded(this, [this] {
        if (Action("ShowPalette")->isChecked()) {
            if (!paletteShownOnce_) PlacePaletteBeside();
            paletteShownOnce_ = true;
            paletteForm_->show();
            paletteForm_->raise();
        } else {
            paletteForm_->hide();
        }
        UpdateStatus();
    });
}

void TMainForm::PlacePaletteBeside() {
    // Beside the main window's right edge, or its left one when the screen
    // has no room on the right; where the user moves it, it stays.
    paletteForm_->adjustSize();
    const QRect main = frameGeometry();
    const QSize size = paletteForm_->frameGeometry().size();
    constexpr int kGap = 8;
    QPoint at(main.right() + 1 + kGap, main.top());
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.x() + size.width() > area.right() + 1 && main.left() - kGap - size.width() >= area.left())
            at.setX(main.left() - kGap - size.width());
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    }
    paletteForm_->move(at);
}

void TMainForm::NoteShown(rc result) {
    failedResult_ = result;
    if (result != rc::kOk) {
        // The picture on screen is no longer a page of the image that failed.
        shownSti_ = false;
        shownPage_ = -1;
    }
    const TSti& sti = browser_->Image();
    const bool indexed = shownSti_ && !sti.IsTrueColor();
    const TPictureFile& file = browser_->Picture();
    if (indexed)
        paletteForm_->SetPalette(&ShownPalette().Bytes());
    else
        paletteForm_->SetPalette(!shownSti_ && shownPictureFile_ && file.Indexed ? &file.Palette : nullptr);
    UpdateStatus();
}

QString TMainForm::StatusText() const {
    TStatusFacts facts;
    facts.failed = failedResult_;
    facts.picture = image_;
    if (shownSti_ && shownPage_ >= 0) {
        facts.sti = &browser_->Image();
        facts.page = shownPage_;
        facts.pageAt = shownPageAt_;
        facts.direction = playback_->DirectionText(shownPage_);
    }
    if (!shownSti_ && shownPictureFile_) facts.file = &browser_->Picture();
    facts.pointer = view_->PointerPixel();
    return TStatusBar::Text(facts);
}

void TMainForm::UpdateStatus() {
    if (!status_ || !paletteForm_) return;
    // A zoom or a new picture moves the picture under a pointer that stood still.
    view_->UpdatePointer();
    const QPoint pointer = view_->PointerPixel();
    if (paletteForm_->isVisible()) {
        int index = -1;
        if (shownSti_ && shownPage_ >= 0 && pointer.x() >= 0 && pointer.y() >= 0) {
            const QPoint inPage = pointer - shownPageAt_;
            index = PagePixelIndex(browser_->Image(), shownPage_, inPage.x(), inPage.y());
        } else if (!shownSti_ && shownPictureFile_) {
            index = browser_->Picture().IndexAt(pointer.x(), pointer.y());
        }
        paletteForm_->SetMarked(index);
    }
    if (status_->Visible()) status_->Show(StatusText());
}
