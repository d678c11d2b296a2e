// The main window's opening and showing of items: a path becomes the browse
// list (the BMP, PNG, PCX or STI files of its folder, or the STI images
// inside a library), an item is loaded and a page drawn, and the caption and counter
// follow.
#include <QFile>
#include <QImage>
#include <QLabel>
#include <cstring>

#include "app/HostNames.h"
#include "app/MainFrm.h"
#include "app/PictureFile.h"
#include "app/SoldierColours.h"
#include "app/Ui.h"
#include "formats/Check.h"
#include "formats/Slf.h"
#include "formats/Sti.h"
#include "formats/StiDecode.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Text.h"
#include "settings/Settings.h"

namespace {

const QString kNotSupported = QStringLiteral("The format is not supported !");
const QString kNoFiles = QStringLiteral("There are no files for show !");

// The index of the path's own file in a folder listing. Names are matched
// ignoring letter case, but this file system keeps "a.sti" and "A.sti" apart
// and the listing holds both: the file of exactly that name wins, so the file
// the user opened is the one shown.
int IndexOfListed(const TNameList& listing, const std::string& fileName) {
    for (int i = 0; i < listing.Count(); ++i)
        if (listing[i] == fileName) return i;
    return listing.IndexOfText(fileName);
}

}  // namespace

rc TMainForm::OpenPath(const std::string& path) {
    StopAnimation();
    GalleryBack();  // a new list: the gallery of the old one goes
    OpenDialogInitialDir = ToQt(ExtractFilePath(path, kHostDelims));
    const std::string ext = ExtractFileExt(path, kHostDelims);
    const std::string fileName = ExtractFileName(path, kHostDelims);
    const std::string folder = ExtractFileDir(path, kHostDelims);
    ItemIndex = -1;

    auto list = [&](const char* mask) {
        FileListBox.SetMask(mask);
        FileListBox.SetDirectory(folder);
        FileListBox.Refresh();
        Items->Clear();
        Items->Reserve(FileListBox.Items().size());
        for (const std::string& name : FileListBox.Items()) Items->Add(name);
    };

    if (SameText(ext, ".sti")) {
        list("*.sti");
        Mode = mode::kStiFolder;
        ItemIndex = IndexOfListed(*Items, fileName);
    } else if (SameText(ext, ".slf")) {
        // The library's records die with its next Open, so the list that
        // points at them is emptied first: even an Open that fails half-way
        // (out of memory) leaves no name pointing at a freed record.
        Items->Clear();
        // The library as it is now is checked, not an index read before.
        libraryCheck_.reset();
        // A file whose index or entries lie outside the file is no library:
        // shown as a file that cannot be read, with nothing listed from it.
        std::string why;
        if (SlfLibrary->Open(path, 0) == rc::kOk && SlfLibrary->CheckLayout(why) != rc::kOk) {
            SlfLibrary->ClearEntries();
            NoteShown(rc::kUnsupported);
            return rc::kUnsupported;
        }
        // Of two current entries of one name the game reads the later: the
        // earlier is not listed.
        std::vector<bool> hidden(static_cast<std::size_t>(SlfLibrary->Entries.Count()), false);
        {
            std::vector<bool> game(hidden.size(), false);
            for (int i : SlfLibrary->GameEntries()) game[static_cast<std::size_t>(i)] = true;
            for (int i = 0; i < SlfLibrary->Entries.Count(); ++i)
                hidden[static_cast<std::size_t>(i)] =
                    SlfLibrary->Entry(i)->EntryState() == kSlfCurrent && !game[static_cast<std::size_t>(i)];
        }
        for (int i = 0; i < SlfLibrary->Entries.Count(); ++i) {
            const std::string& name = SlfLibrary->Entries[i];
            if (!hidden[static_cast<std::size_t>(i)] && SameText(ExtractFileExt(name, kNameDelims), ".sti"))
                Items->Add(name, SlfLibrary->Entries.Objects(i));
        }
        Mode = mode::kLibrary;
        ItemIndex = 0;
        if (Items->Empty()) {
            NoteShown(rc::kNoFilesToShow);
            return rc::kNoFilesToShow;
        }
    }

    // A PNG path lists the PNG pictures of its folder, and a PCX path its
    // PCX pictures, as a BMP path its BMP pictures.
    if (ItemIndex == -1 && (SameText(ext, ".png") || SameText(ext, ".pcx"))) {
        list(SameText(ext, ".png") ? "*.png" : "*.pcx");
        Mode = mode::kPictureFolder;
        ItemIndex = IndexOfListed(*Items, fileName);
    }
    if (ItemIndex == -1) {
        list("*.bmp");
        Mode = mode::kPictureFolder;
        ItemIndex = IndexOfListed(*Items, fileName);
    }
    if (ItemIndex == -1) {
        NoteShown(rc::kUnsupported);
        return rc::kUnsupported;
    }
    ShowItem();
    NoteRecent(path);
    return rc::kOk;
}

rc TMainForm::ShowItem() {
    PageIndex = 0;
    if (ItemIndex < 0 || ItemIndex >= Items->Count()) return rc::kNoItem;
    const std::string name = Items->Strings(ItemIndex);
    rc r = rc::kOk;
    // What check is to look at when the status bar shows (of the pictures,
    // the PCX ones, which the game reads).
    checkName_ = Mode == mode::kPictureFolder && !CheckKindOf(name) ? std::string() : name;
    checkLibrary_ = Mode == mode::kLibrary ? SlfLibrary->FileName : std::string();
    if (Mode == mode::kPictureFolder) {
        Image->SetTransparent(false);
        TPictureFile picture;
        const TResult read = ReadPictureFile(name, picture);
        if (!read.Ok()) {
            // The picture shown before stays, and the message says why.
            Ui().Message(this, TMessageKind::Error, ApplicationTitle(), QString::fromStdString(read.detail));
            NoteShown(read.code);
            return read.code;
        }
        Image->Bitmap() = std::move(picture.Bitmap);
        picture.Bitmap = TBitmap();
        shownPicture_ = std::move(picture);
        Image->TakeBottomLeftTransparentColor();
        UpdateCaption(ExtractFileName(name, kHostDelims), Image->Bitmap().Width(), Image->Bitmap().Height());
        Image->SetHasPicture(true);
        Image->Modified();
        shownSti_ = false;
        shownPage_ = -1;
    } else if (Mode == mode::kStiFolder) {
        r = StiImage->Open(name, 0);
        if (r == rc::kOk) r = ShowPage();
        ReportRefusal(r, name);
    } else {
        const auto* record = dynamic_cast<const TSlfRecord*>(Items->Objects(ItemIndex));
        if (!record) return rc::kNoItem;
        r = StiImage->Open(SlfLibrary->FileName, static_cast<std::int32_t>(record->EntryOffset()));
        StiImage->FileName = name;
        if (r == rc::kOk) r = ShowPage();
        ReportRefusal(r, name);
    }
    // A new item starts at its top left (a page step keeps the place).
    if (r == rc::kOk) ScrollBox->ShowFromTopLeft();
    Image->repaint();
    NoteShown(r);
    return r;
}

// An image whose claims its data cannot back (formats/Limits.h) is refused
// with a message that says which claim and limit; the picture shown before
// stays.
void TMainForm::ReportRefusal(rc result, const std::string& name) {
    if (result != rc::kNotSti || StiImage->Refusal.empty()) return;
    Ui().Message(this, TMessageKind::Error, ApplicationTitle(),
                 QString::fromStdString(name + ": " + StiImage->Refusal));
}

rc TMainForm::ShowPage() {
    const TSettings& settings = Settings();
    if (settings.Transparent) {
        Image->SetTransparentColor(ShownTransparentColor());
        Image->SetTransparent(true);
    } else {
        Image->SetTransparent(false);
    }
    if (StiImage->IsTrueColor()) {
        Image->SetTransparent(false);
        UpdateCaption(StiImage->FileName, StiImage->PictureWidth(), StiImage->PictureHeight());
    } else if (PageIndex >= 0 && PageIndex < StiImage->Pages.Count()) {
        const TStiRecord* page = StiImage->Page(PageIndex);
        UpdateCaption(StiImage->FileName, page->Width, page->Height);
    }
    rc r = rc::kOk;
    {
        const TDrawingPalette colours(*StiImage, ShownPalette());
        r = settings.AllPagesinOne ? StiImage->RenderSheet(Image->Bitmap())
                                   : StiImage->RenderPage(PageIndex, Image->Bitmap(), 0, 0);
    }
    Image->SetHasPicture(true);
    Image->Modified();
    shownSti_ = true;
    shownPicture_ = TPictureFile{};
    shownPage_ = settings.AllPagesinOne || StiImage->IsTrueColor() ? -1 : PageIndex;
    shownPageAt_ = QPoint(0, 0);
    NoteShown(r);
    ApplyShadows();
    // A damaged page is not shown as a picture: the mark says why.
    if (r == rc::kOk && shownPage_ >= 0)
        if (const std::string why = stidecode::PageDamage(*StiImage->Page(shownPage_)); !why.empty())
            ScrollBox->ShowBroken(QStringLiteral("Page %1 is damaged: %2").arg(shownPage_).arg(ToQt(why)));
    return r;
}

void TMainForm::UpdateCaption(const std::string& name, int width, int height) {
    const QString title = QString::fromLatin1(kProgramTitle);
    QString caption = title;
    SetApplicationTitle(title);
    QString counter;
    if (!name.empty()) {
        const std::string file = ExtractFileName(name, kNameDelims);
        SaveDialogFileName = file.size() < 4 ? QString() : ToQt(file.substr(0, file.size() - 4));
        caption = title + QStringLiteral(" - ") + ToQt(name) + QStringLiteral(" (") + QString::number(width) +
                  QLatin1Char(',') + QString::number(height) + QLatin1Char(')');
        counter = QString::number(Items->Count()) + QLatin1Char('/') + QString::number(ItemIndex + 1);
        if (Mode != mode::kPictureFolder && StiImage->PageCount() > 1 && !StiImage->IsTrueColor())
            counter += QLatin1Char('/') + QString::number(StiImage->PageCount()) + QLatin1Char('/') +
                       QString::number(PageIndex + 1);
        SetApplicationTitle(ToQt(name));
    }
    // Qt takes "[*]" in a window title for its modified mark and hides it;
    // doubled, it shows as written.
    setWindowTitle(caption.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
    CountShower->setText(counter);
}

void TMainForm::ReportResult(rc code) {
    if (code == rc::kUnsupported)
        Ui().Message(this, TMessageKind::Error, ApplicationTitle(), kNotSupported);
    else if (code == rc::kNoFilesToShow)
        Ui().Message(this, TMessageKind::Warning, ApplicationTitle(), kNoFiles);
}
