// The main window's status bar and palette window. The status bar names the
// pixel under the pointer (its place in the page, its palette index in an
// indexed page, its colour), the page's size and offsets and the zoom; after
// an open that failed, the result in words. The palette window shows the
// palette of the image on screen and outlines the entry under the pointer.
// At the status bar's right, the problems velmora-cli check finds in the
// file on screen, in its words (formats/Check.h).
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
#include "app/Ui.h"
#include "formats/Check.h"
#include "formats/Results.h"
#include "formats/Sti.h"
#include "formats/StiPixels.h"
#include "settings/Settings.h"

namespace {

const QString kSeparator = QStringLiteral("    ");

QString Percent(double scale) { return QString::number(int(scale * 100 + 0.5)) + QLatin1Char('%'); }

}  // namespace

void TMainForm::StatusBarClick(QObject*) {
    Guarded(this, [this] {
        Settings().StatusBar = ShowStatusBar->isChecked();
        StatusBar->setVisible(Settings().StatusBar);
        UpdateStatus();
        ReportSettingsFailure(this, WriteSetting(viewkey::kStatusBar));
    });
}

void TMainForm::PaletteClick(QObject*) {
    Guarded(this, [this] {
        if (ShowPalette->isChecked()) {
            if (!paletteShownOnce_) PlacePaletteBeside();
            paletteShownOnce_ = true;
            PaletteForm->show();
            PaletteForm->raise();
        } else {
            PaletteForm->hide();
        }
        UpdateStatus();
    });
}

void TMainForm::PlacePaletteBeside() {
    // Beside the main window's right edge, or its left one when the screen
    // has no room on the right; where the user moves it, it stays.
    PaletteForm->adjustSize();
    const QRect main = frameGeometry();
    const QSize size = PaletteForm->frameGeometry().size();
    constexpr int kGap = 8;
    QPoint at(main.right() + 1 + kGap, main.top());
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.x() + size.width() > area.right() + 1 && main.left() - kGap - size.width() >= area.left())
            at.setX(main.left() - kGap - size.width());
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - size.height())));
    }
    PaletteForm->move(at);
}

void TMainForm::NoteShown(rc result) {
    failedResult_ = result;
    if (result != rc::kOk) {
        // The picture on screen is no longer a page of the image that failed.
        shownSti_ = false;
        shownPage_ = -1;
    }
    const bool indexed = shownSti_ && StiImage && !StiImage->IsTrueColor();
    if (indexed)
        PaletteForm->SetPalette(&ShownPalette().Bytes());
    else
        PaletteForm->SetPalette(!shownSti_ && shownPicture_.Indexed ? &shownPicture_.Palette : nullptr);
    UpdateStatus();
}

QString TMainForm::StatusText() const {
    if (failedResult_ != rc::kOk)
        return QString::fromStdString(ResultMessage(failedResult_)) +
               QStringLiteral(" (%1)").arg(ExitStatus(failedResult_));
    const TBitmap& bitmap = Image->Bitmap();
    if (!Image->HasPicture() || bitmap.Empty()) return QString();

    QStringList parts;
    const TStiRecord* page =
        shownSti_ && shownPage_ >= 0 && shownPage_ < StiImage->Pages().Count() ? StiImage->Page(shownPage_) : nullptr;
    const QPoint at = ScrollBox->PointerPixel();
    if (at.x() >= 0 && at.y() >= 0 && at.x() < bitmap.Width() && at.y() < bitmap.Height()) {
        const std::uint32_t colour = bitmap.Pixel(at.x(), at.y());
        QString where;
        if (page) {
            const QPoint inPage = at - shownPageAt_;
            where = QStringLiteral("%1, %2").arg(inPage.x()).arg(inPage.y());
            const int index = PagePixelIndex(*StiImage, shownPage_, inPage.x(), inPage.y());
            if (index >= 0) where += QStringLiteral("  index %1").arg(index);
        } else {
            where = QStringLiteral("%1, %2").arg(at.x()).arg(at.y());
            // A palette PNG names its indices as a page does.
            const int index = shownSti_ ? -1 : shownPicture_.IndexAt(at.x(), at.y());
            if (index >= 0) where += QStringLiteral("  index %1").arg(index);
        }
        parts
            << where
            << QStringLiteral("RGB %1, %2, %3").arg(colour & 0xFF).arg((colour >> 8) & 0xFF).arg((colour >> 16) & 0xFF);
    }
    if (page && Playing() && direction_ >= 0 && direction_ < int(directions_.size())) {
        const TDirection& d = directions_[std::size_t(direction_)];
        parts << QStringLiteral("direction %1/%2, frame %3/%4")
                     .arg(direction_ + 1)
                     .arg(directions_.size())
                     .arg(shownPage_ - d.first + 1)
                     .arg(d.count);
    }
    if (page) {
        parts << QStringLiteral("page %1/%2: %3 x %4, offsets %5, %6")
                     .arg(shownPage_ + 1)
                     .arg(StiImage->Pages().Count())
                     .arg(SignedSide(page->Width))
                     .arg(SignedSide(page->Height))
                     .arg(page->OffsetX)
                     .arg(page->OffsetY);
    } else {
        parts << QStringLiteral("%1 x %2").arg(bitmap.Width()).arg(bitmap.Height());
    }
    parts << (Image->Fit() ? QStringLiteral("fit ") : QStringLiteral("zoom ")) + Percent(Image->Scale());
    return parts.join(kSeparator);
}

void TMainForm::UpdateStatus() {
    if (!StatusBar || !PaletteForm) return;
    // A zoom or a new picture moves the picture under a pointer that stood still.
    ScrollBox->UpdatePointer();
    const QPoint pointer = ScrollBox->PointerPixel();
    if (PaletteForm->isVisible()) {
        int index = -1;
        if (shownSti_ && shownPage_ >= 0 && StiImage && pointer.x() >= 0 && pointer.y() >= 0) {
            const QPoint inPage = pointer - shownPageAt_;
            index = PagePixelIndex(*StiImage, shownPage_, inPage.x(), inPage.y());
        } else if (!shownSti_) {
            index = shownPicture_.IndexAt(pointer.x(), pointer.y());
        }
        PaletteForm->SetMarked(index);
    }
    if (StatusBar->isVisibleTo(this)) {
        StatusLine->setText(StatusText());
        UpdateCheck();
    }
}

void TMainForm::UpdateCheck() {
    if (checked_ && checkedName_ == checkName_ && checkedLibrary_ == checkLibrary_) return;
    checked_ = true;
    checkedName_ = checkName_;
    checkedLibrary_ = checkLibrary_;
    TFindings findings;
    if (!checkName_.empty() && checkLibrary_.empty()) {
        findings = CheckPath(checkName_);
    } else if (!checkName_.empty()) {
        if (!libraryCheck_ || libraryCheck_->Library() != checkLibrary_)
            libraryCheck_ = std::make_unique<TLibraryCheck>(checkLibrary_);
        findings = libraryCheck_->Entry(checkName_);
    }
    QStringList lines;
    for (const TFinding& f : findings)
        lines << QString::fromLatin1(SeverityWord(f.severity)) + QStringLiteral(": ") + QString::fromStdString(f.text);
    StatusCheck->setText(lines.join(kSeparator));
    StatusCheck->setToolTip(lines.join(QLatin1Char('\n')));
    StatusCheck->setVisible(!lines.isEmpty());
}
