// The main window's opening and showing of items: a path becomes the browse
// list (the BMP or STI files of its folder, or the STI images inside a
// library), an item is loaded and a page drawn, and the caption and counter
// follow.
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <cstring>

#include "app/HostNames.h"
#include "app/MainFrm.h"
#include "app/Ui.h"
#include "formats/Slf.h"
#include "formats/Sti.h"
#include "platform/Bmp.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Text.h"
#include "settings/Settings.h"

namespace {

const QString kNotSupported = QStringLiteral("The format is not supported !");
const QString kNoFiles = QStringLiteral("There are no files for show !");

// A picture above this many pixels (64 MB at 4 bytes a pixel) must pass the
// platform's reader before Qt decodes it.
constexpr std::int64_t kLargePicturePixels = std::int64_t(16) << 20;
// The largest bitmap decoded at 4 bytes a pixel, in megabytes, rounded up.
constexpr int kPictureAllocationLimitMB = int((TBitmap::kMaxPixels * 4 + (1 << 20) - 1) >> 20);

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

int TMainForm::OpenPath(const std::string& path) {
    StopAnimation();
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
        // A file whose index or entries lie outside the file is no library:
        // shown as a file that cannot be read, with nothing listed from it.
        std::string why;
        if (SlfLibrary->Open(path, 0) == rc::kOk && SlfLibrary->CheckLayout(why) != rc::kOk) {
            SlfLibrary->ClearEntries();
            NoteShown(rc::kUnsupported);
            return rc::kUnsupported;
        }
        for (int i = 0; i < SlfLibrary->Entries.Count(); ++i) {
            const std::string& name = SlfLibrary->Entries[i];
            if (SameText(ExtractFileExt(name, kNameDelims), ".sti")) Items->Add(name, SlfLibrary->Entries.Objects(i));
        }
        Mode = mode::kLibrary;
        ItemIndex = 0;
        if (Items->Empty()) {
            NoteShown(rc::kNoFilesToShow);
            return rc::kNoFilesToShow;
        }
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
    return rc::kOk;
}

void TMainForm::LoadPicture(const std::string& name) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(name));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError("Cannot open file \"" + name + "\". " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    file.close();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    // A picture larger than a bitmap may be is refused before it is decoded.
    const QSize size = reader.size();
    const std::int64_t claimed = size.isValid() ? std::int64_t(size.width()) * size.height() : 0;
    if (claimed > TBitmap::kMaxPixels) throw EOutOfResources();
    // The platform's reader refuses a file whose pixel data cannot hold the
    // picture its header claims. Such a file, or one of a kind only Qt knows,
    // is left to Qt only while it is small; a large one is refused as the
    // platform refuses it, before anything is allocated for it.
    if (claimed > kLargePicturePixels) {
        try {
            (void)ReadBmpInfo(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                        static_cast<std::size_t>(bytes.size())));
        } catch (const EPlatformError&) {
            throw EInvalidImage("Bitmap image is not valid: " + name);
        }
    }
    // Qt's reader refuses pictures above its own allocation limit (256 MB,
    // an 8192 x 8192 picture at 4 bytes a pixel); every picture a bitmap can
    // hold must get through.
    QImageReader::setAllocationLimit(kPictureAllocationLimitMB);
    QImage picture = reader.read();
    if (picture.isNull()) throw EInvalidImage("Bitmap image is not valid: " + name);
    if (std::int64_t(picture.width()) * picture.height() > TBitmap::kMaxPixels) throw EOutOfResources();
    picture = picture.convertToFormat(QImage::Format_BGR888);
    if (picture.isNull()) throw EOutOfResources();

    TBitmap bitmap;
    bitmap.SetSize(picture.width(), picture.height());
    for (int y = 0; y < bitmap.Height(); ++y)
        std::memcpy(bitmap.ScanLine(y), picture.constScanLine(y), bitmap.RowBytes());
    // The format the file claims; Qt read the picture, so a header the
    // platform's reader does not take counts as 24 bits.
    TPixelFormat format = TPixelFormat::pf24bit;
    try {
        format = ReadBmpPixelFormat(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                              static_cast<std::size_t>(bytes.size())));
    } catch (const EPlatformError&) {}
    bitmap.SetPixelFormat(format);
    Image->Bitmap() = std::move(bitmap);
}

int TMainForm::ShowItem() {
    PageIndex = 0;
    if (ItemIndex < 0 || ItemIndex >= Items->Count()) return rc::kNoItem;
    const std::string name = Items->Strings(ItemIndex);
    int r = rc::kOk;
    if (Mode == mode::kPictureFolder) {
        Image->SetTransparent(false);
        LoadPicture(name);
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
    Image->repaint();
    NoteShown(r);
    return r;
}

// An image whose claims its data cannot back (formats/Limits.h) is refused
// with a message that says which claim and limit; the picture shown before
// stays.
void TMainForm::ReportRefusal(int result, const std::string& name) {
    if (result != rc::kNotSti || StiImage->Refusal.empty()) return;
    Ui().Message(this, TMessageKind::Error, ApplicationTitle(),
                 QString::fromStdString(name + ": " + StiImage->Refusal));
}

int TMainForm::ShowPage() {
    const TSettings& settings = Settings();
    if (settings.Transparent) {
        Image->SetTransparentColor(StiImage->TransparentColor);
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
    const int r = settings.AllPagesinOne ? StiImage->RenderSheet(Image->Bitmap())
                                         : StiImage->RenderPage(PageIndex, Image->Bitmap(), 0, 0);
    Image->SetHasPicture(true);
    Image->Modified();
    shownSti_ = true;
    shownPage_ = settings.AllPagesinOne || StiImage->IsTrueColor() ? -1 : PageIndex;
    shownPageAt_ = QPoint(0, 0);
    NoteShown(r);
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

void TMainForm::ReportResult(int code) {
    if (code == rc::kUnsupported)
        Ui().Message(this, TMessageKind::Error, ApplicationTitle(), kNotSupported);
    else if (code == rc::kNoFilesToShow)
        Ui().Message(this, TMessageKind::Warning, ApplicationTitle(), kNoFiles);
}
