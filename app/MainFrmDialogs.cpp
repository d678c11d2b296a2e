// The main window's commands that show the dialogs (image information,
// About, the settings) and those handed to the export commands (Save as,
// Copy, Paste: ExportCommands.h).
#include <QLineEdit>
#include <QString>

#include "app/AboutFrm.h"
#include "app/ExportCommands.h"
#include "app/Application.h"
#include "app/InfoFrm.h"
#include "app/MainFrm.h"
#include "app/Ui.h"
#include "app/ViewOptions.h"
#include "formats/Sti.h"
#include "platform/Text.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"

namespace {

QString Number(long long value) { return QString::fromStdString(IntToStr(value)); }

}  // namespace

void TMainForm::SaveAsBtnClick(QObject*) {
    Guarded(this, [this] {
        // The flag is true for an STI folder and for a library, false only for a picture folder.
        export_->SaveAs(*image_, browser_->Image(), browser_->Mode() != mode::kPictureFolder, ShownPalette(),
                        browser_->Page(), saveDialogName_);
    });
}

void TMainForm::CopyBtnClick(QObject*) {
    Guarded(this, [this] { export_->Copy(*image_); });
}

void TMainForm::PasteBtnClick(QObject*) {
    Guarded(this, [this] {
        // Pasting goes into a local bitmap first, so a paste that fails leaves the picture on
        // screen and any playback as they were.
        TBitmap pasted;
        if (!export_->Paste(pasted)) return;
        // Playback draws its frames into this same bitmap, so it has to end before the bitmap is
        // replaced.
        StopAnimation();
        image_->Bitmap() = std::move(pasted);
        image_->TakeBottomLeftTransparentColor();
        image_->SetHasPicture(true);
        image_->Modified();
        view_->HideBroken();
        // The picture now comes from neither an STI nor a file. With shownSti_ false, Play Pages
        // does not start, and NoteShown comes last so that its followers find the new state.
        shownSti_ = false;
        shownPictureFile_ = false;
        shownPage_ = -1;
        NoteShown(rc::kOk);
    });
}

void TMainForm::InfoBtnClick(QObject*) {
    Guarded(this, [this] {
        TInfoForm* info = Forms().InfoForm;
        const TSti& sti = browser_->Image();
        if (!info) return;
        // Set even for an image without pages, where the handler then returns without showing the
        // dialog.
        info->NumPages->setText(Number(sti.PageCount()));
        if (sti.Pages().Empty()) return;
        const TStiRecord* page = sti.Page(browser_->Page());
        if (!page) return;
        info->DispX->setText(Number(page->OffsetX));
        info->DispY->setText(Number(page->OffsetY));
        info->WH->setText(Number(page->Width) + QLatin1Char('/') + Number(page->Height));
        info->Name->setText(QString::fromStdString(sti.FileName));
        // The fields are filled in every mode, but the dialog appears only for an STI that is not
        // true colour.
        if (browser_->Mode() != mode::kPictureFolder && !sti.IsTrueColor()) Ui().ShowModal(info);
    });
}

void TMainForm::AboutClick(QObject*) {
    Guarded(this, [] {
        if (TAboutForm* about = Forms().AboutForm) Ui().ShowModal(about);
    });
}

void TMainForm::PropertiesClick(QObject*) {
    Guarded(this, [this] {
        if (TPropertiesForm* properties = Forms().PropertiesForm) Ui().ShowModal(properties);
        // The result of ShowModal is not looked at, so the settings are applied however the dialog
        // ended.
        ApplyDialogSettings();
    });
}

void TMainForm::ApplyDialogSettings() {
    Guarded(this, [this] {
        image_->SetTransparent(Settings().Transparent);
        const int colour = Settings().WorkspaceColor;
        // An index outside the colour table keeps the present colour.
        if (colour >= 0 && colour < kWorkspaceColorCount) SetWorkspaceColor(WorkspaceColorValue(colour));
        // An STI page is drawn with the settings, so it must be drawn again; a folder picture only
        // needs the switch above.
        if (browser_->Mode() != mode::kPictureFolder) ShowPage();
    });
}
