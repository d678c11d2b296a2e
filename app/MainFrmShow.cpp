// The main window's showing of what the browse model signals: a new list,
// an item read (its picture, or its first page drawn) or one that could not
// be read (the broken-picture mark), a page drawn, and the caption and
// counter that follow them.
#include <QLabel>

#include "app/Browser.h"
#include "app/HostNames.h"
#include "app/MainFrm.h"
#include "app/PaletteFrm.h"
#include "app/Playback.h"
#include "app/RecentFiles.h"
#include "app/SoldierColours.h"
#include "app/StatusBar.h"
#include "app/Ui.h"
#include "formats/Check.h"
#include "formats/Slf.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiDecode.h"
#include "platform/Paths.h"
#include "settings/Settings.h"

namespace {

const QString kNotSupported = QStringLiteral("The format is not supported !");
const QString kNoFiles = QStringLiteral("There are no files for show !");

// Qt takes "[*]" in a window title for its modified mark and hides it;
// doubled, it shows as written.
QString Escaped(QString caption) { return caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")); }

}  // namespace

rc TMainForm::OpenPath(const std::string& path) {
    StopAnimation();
    GalleryBack();  // a new list: the gallery of the old one goes
    openDialogDir_ = ToQt(ExtractFilePath(path, kHostDelims));
    const rc r = browser_->Open(path);
    if (r != rc::kOk) {
        NoteShown(r);
        return r;
    }
    recent_->Note(path);
    return rc::kOk;
}

rc TMainForm::ShowItem() {
    const rc r = browser_->Reload();
    return r == rc::kOk ? itemShown_ : r;
}

void TMainForm::OnListChanged() {
    StopAnimation();
    // The library as it is now is checked, not an index read before.
    status_->ForgetLibrary();
}

void TMainForm::OnItemChanged(rc result) {
    StopAnimation();
    const std::string name = browser_->ItemName();
    const int mode = browser_->Mode();
    // What check is to look at when the status bar shows (of the pictures,
    // the PCX ones, which the game reads).
    status_->SetChecked(mode == mode::kPictureFolder && !CheckKindOf(name) ? std::string() : name,
                        mode == mode::kLibrary ? browser_->Library().FileName : std::string());
    itemShown_ = result;
    if (result != rc::kOk) {
        ShowBrokenItem();
        NoteShown(result);
        return;
    }
    view_->HideBroken();
    rc r = rc::kOk;
    if (mode == mode::kPictureFolder) {
        image_->SetTransparent(false);
        image_->Bitmap() = browser_->TakePictureBitmap();
        image_->TakeBottomLeftTransparentColor();
        UpdateCaption(ExtractFileName(name, kHostDelims), image_->Bitmap().Width(), image_->Bitmap().Height());
        image_->SetHasPicture(true);
        image_->Modified();
        shownSti_ = false;
        shownPictureFile_ = true;
        shownPage_ = -1;
    } else {
        r = ShowPage();
    }
    // A new item starts at its top left (a page step keeps the place).
    if (r == rc::kOk) view_->ShowFromTopLeft();
    image_->repaint();
    itemShown_ = r;
    NoteShown(r);
}

void TMainForm::ShowBrokenItem() {
    const std::string listed = browser_->ItemName();
    const std::string name = browser_->Mode() == mode::kPictureFolder ? ExtractFileName(listed, kHostDelims) : listed;
    // The picture of the file before is not this one's.
    image_->Bitmap() = TBitmap();
    image_->SetHasPicture(false);
    image_->Modified();
    shownSti_ = false;
    shownPictureFile_ = false;
    shownPage_ = -1;
    const QString title = QString::fromLatin1(kProgramTitle);
    if (name.empty()) {
        // Nothing is left to show (a library that lost its images).
        UpdateCaption(std::string(), -1, -1);
        view_->ShowBroken(ToQt(browser_->Library().FileName) + QLatin1Char('\n') +
                          QString::fromStdString(browser_->ItemFailure()));
        return;
    }
    UpdateCaption(name, 0, 0);
    setWindowTitle(Escaped(title + QStringLiteral(" - ") + ToQt(name)));
    countShower_->setText(QString::number(browser_->Count()) + QLatin1Char('/') +
                          QString::number(browser_->Item() + 1));
    view_->ShowBroken(ToQt(name) + QLatin1Char('\n') + QString::fromStdString(browser_->ItemFailure()));
}

rc TMainForm::ShowPage() {
    if (!browser_->ShowsSti()) return rc::kNoItem;
    TSti& sti = browser_->Image();
    const int pageIndex = browser_->Page();
    const TSettings& settings = Settings();
    if (settings.Transparent) {
        image_->SetTransparentColor(ShownTransparentColor());
        image_->SetTransparent(true);
    } else {
        image_->SetTransparent(false);
    }
    if (sti.IsTrueColor()) {
        image_->SetTransparent(false);
        UpdateCaption(sti.FileName, sti.PictureWidth(), sti.PictureHeight());
    } else if (pageIndex >= 0 && pageIndex < sti.Pages().Count()) {
        const TStiRecord* page = sti.Page(pageIndex);
        UpdateCaption(sti.FileName, page->Width, page->Height);
    }
    rc r = rc::kOk;
    {
        const TDrawingPalette colours(sti, ShownPalette());
        r = settings.AllPagesinOne ? TStiDecoder(sti).RenderSheet(image_->Bitmap())
                                   : TStiDecoder(sti).RenderPage(pageIndex, image_->Bitmap(), 0, 0);
    }
    view_->HideBroken();
    image_->SetHasPicture(true);
    image_->Modified();
    shownSti_ = true;
    shownPictureFile_ = false;
    shownPage_ = settings.AllPagesinOne || sti.IsTrueColor() ? -1 : pageIndex;
    shownPageAt_ = QPoint(0, 0);
    pageResult_ = r;
    NoteShown(r);
    ApplyShadows();
    // A damaged page is not shown as a picture: the mark says why.
    if (r == rc::kOk && shownPage_ >= 0)
        if (const std::string why = stidecode::PageDamage(*sti.Page(shownPage_)); !why.empty())
            view_->ShowBroken(QStringLiteral("Page %1 is damaged: %2").arg(shownPage_ + 1).arg(ToQt(why)));
    return r;
}

void TMainForm::OnPageChanged() {
    if (playback_->Advancing()) {
        ShowFrame();
        return;
    }
    StopAnimation();
    ShowPage();
}

void TMainForm::UpdateCaption(const std::string& name, int width, int height) {
    const QString title = QString::fromLatin1(kProgramTitle);
    QString caption = title;
    SetApplicationTitle(title);
    QString counter;
    if (!name.empty()) {
        const std::string file = ExtractFileName(name, kNameDelims);
        saveDialogName_ = file.size() < 4 ? QString() : ToQt(file.substr(0, file.size() - 4));
        caption = title + QStringLiteral(" - ") + ToQt(name) + QStringLiteral(" (") + QString::number(width) +
                  QLatin1Char(',') + QString::number(height) + QLatin1Char(')');
        counter = QString::number(browser_->Count()) + QLatin1Char('/') + QString::number(browser_->Item() + 1);
        const TSti& sti = browser_->Image();
        if (browser_->Mode() != mode::kPictureFolder && sti.PageCount() > 1 && !sti.IsTrueColor())
            counter += QLatin1Char('/') + QString::number(sti.PageCount()) + QLatin1Char('/') +
                       QString::number(browser_->Page() + 1);
        SetApplicationTitle(ToQt(name));
    }
    setWindowTitle(Escaped(caption));
    countShower_->setText(counter);
}

void TMainForm::ReportResult(rc code) {
    if (code == rc::kUnsupported)
        Ui().Message(this, TMessageKind::Error, ApplicationTitle(), kNotSupported);
    else if (code == rc::kNoFilesToShow)
        Ui().Message(this, TMessageKind::Warning, ApplicationTitle(), kNoFiles);
}
