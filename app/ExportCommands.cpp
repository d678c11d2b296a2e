// The commands that move the picture on screen out and back in: Save as,
// Copy and Paste.
//
// The disp file written beside a saved BMP is plain 8-bit text, every line
// ending in CR LF: line 1 the STI header's DataSizeMirror as a signed 32-bit
// decimal number, then one line "OffsetX OffsetY" per page of the STI image
// opened last, page 0 first, each a signed 16-bit decimal number. An image
// without pages gets no disp file at all. The file is written under a
// temporary name beside it and takes its own name only once complete, so a
// failed write never leaves a half-written disp file behind.
//
// A name ending in ".png" saves a PNG instead: the page on screen, when it is
// the current page of an indexed image as drawn, as a palette PNG of its
// indices with the image's palette, entry 0 see-through and the page's
// offsets (grAb); the sheet of an indexed image likewise without offsets;
// any other picture as an RGB PNG. Where a BMP gets its disp file, a PNG gets
// the sheet's JSON description (formats/SheetJson.h) under the name with
// ".json".
#include <sys/stat.h>

#include <QImage>
#include <QLineEdit>
#include <QString>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/ExportCommands.h"
#include "app/Picture.h"
#include "app/SoldierColours.h"
#include "app/Ui.h"
#include "formats/SheetJson.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "platform/Bmp.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Png.h"
#include "platform/Text.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"

namespace {

// Puts the process's current folder back when the command ends, whichever
// way it ends: the save dialog may have moved it, and the browse list's names
// are relative to it.
class TCurrentDirKeeper {
public:
    TCurrentDirKeeper() : saved_(GetCurrentDir()) {}
    ~TCurrentDirKeeper() {
        if (saved_.empty()) return;
        try {
            SetCurrentDir(saved_);
        } catch (const EPlatformError&) {
            // The folder vanished meanwhile: there is nothing to go back to.
        }
    }
    TCurrentDirKeeper(const TCurrentDirKeeper&) = delete;
    TCurrentDirKeeper& operator=(const TCurrentDirKeeper&) = delete;

private:
    std::string saved_;
};

// The whole disp file; empty when the image has no pages.
std::string DispFileText(const TSti& sti) {
    if (sti.Pages().Empty()) return {};
    std::string text = IntToStr(static_cast<std::int32_t>(sti.DataSizeMirror()));
    text += "\r\n";
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        const TStiRecord* page = sti.Page(i);
        text += IntToStr(page->OffsetX);
        text += ' ';
        text += IntToStr(page->OffsetY);
        text += "\r\n";
    }
    return text;
}

// True when the two paths name one directory entry: the same text, or, on a
// file system that ignores letter case, the same file ("a.TXT", "a.txt").
bool SameEntry(const std::string& a, const std::string& b) {
    if (a == b) return true;
    struct stat sa {
    }, sb{};
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

QImage ToQImage(const TBitmap& bitmap) {
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_BGR888);
    for (int y = 0; y < bitmap.Height(); ++y) std::memcpy(image.scanLine(y), bitmap.ScanLine(y), bitmap.RowBytes());
    return image;
}

// The picture as a 24-bit bitmap; false when it cannot be converted.
bool FromQImage(const QImage& image, TBitmap& bitmap) {
    const QImage bgr = image.convertToFormat(QImage::Format_BGR888);
    if (bgr.isNull()) return false;
    bitmap.SetSize(bgr.width(), bgr.height());  // raises for a picture too large
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    for (int y = 0; y < bgr.height(); ++y) std::memcpy(bitmap.ScanLine(y), bgr.constScanLine(y), bitmap.RowBytes());
    return true;
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        if (std::memcmp(a.ScanLine(y), b.ScanLine(y), a.RowBytes()) != 0) return false;
    return true;
}

// The PNG of the picture on screen: palette indices when it is the sheet or
// the page `pageIndex` of the indexed image exactly as drawn with `palette`
// (the image's own, or its soldier colours), else RGB.
std::vector<std::uint8_t> PictureAsPng(TSti* sti, const TStiPalette* palette, bool sheet, int pageIndex,
                                       const TBitmap& shown) {
    if (sti && palette && !sti->IsTrueColor() && !sti->Pages().Empty()) {
        TBitmap drawn;
        std::vector<std::uint8_t> indices;
        const TStiPalette colours = *palette;
        bool same = false;
        if (sheet) {
            int width = 0, height = 0;
            {
                const TDrawingPalette drawing(*sti, colours);
                same = TStiDecoder(*sti).RenderSheet(drawn) == rc::kOk && SamePixels(drawn, shown);
            }
            if (same && TStiDecoder(*sti).RenderSheetIndices(indices, width, height) == rc::kOk)
                return EncodePalettePng(width, height, indices, colours);
        } else if (pageIndex >= 0 && pageIndex < sti->Pages().Count()) {
            const TStiRecord& page = *sti->Page(pageIndex);
            const TPngOffset offset{page.OffsetX, page.OffsetY};
            {
                const TDrawingPalette drawing(*sti, colours);
                same = TStiDecoder(*sti).RenderPage(pageIndex, drawn, 0, 0) == rc::kOk && SamePixels(drawn, shown);
            }
            if (same && TStiDecoder(*sti).PageIndices(pageIndex, indices) == rc::kOk)
                return EncodePalettePng(drawn.Width(), drawn.Height(), indices, colours, &offset);
        }
    }
    return EncodeRgbPng(shown);
}

}  // namespace

TExportCommands::TExportCommands(QWidget* window) : window_(window) {}

void TExportCommands::SaveAs(const TImage& picture, TSti& sti, bool stiOnScreen, const TStiPalette& palette, int page,
                             QString& proposedName) {
    const TCurrentDirKeeper keepFolder;
    QString chosen;
    if (!Ui().SaveFile(window_, QString::fromStdString(GetCurrentDir()), proposedName,
                       QStringLiteral("*.bmp|*.bmp|*.png|*.png"), QStringLiteral("bmp"), chosen))
        return;
    const std::string path = chosen.toStdString();
    // The dialog offers the chosen file the next time, until a new item is shown.
    proposedName = chosen;

    const bool png = SameText(ExtractFileExt(path), ".png");
    const bool pictureWritten = picture.HasPicture();
    if (pictureWritten && png)
        SavePngFile(path, PictureAsPng(stiOnScreen ? &sti : nullptr, stiOnScreen ? &palette : nullptr,
                                       Settings().AllPagesinOne, page, picture.Bitmap()));
    else if (pictureWritten)
        SaveBmpFile(path, picture.Bitmap());

    if (Settings().AllPagesinOne && Settings().WriteDisp) {
        std::string text;
        if (png) {
            TBitmap sheet;
            if (!sti.Pages().Empty() && TStiDecoder(sti).RenderSheet(sheet) == rc::kOk)
                text = SheetJson(sti, ExtractFileName(path), sheet.Width(), sheet.Height());
        } else {
            text = DispFileText(sti);
        }
        if (text.empty()) return;
        const std::string dispPath = ChangeFileExt(path, png ? ".json" : ".txt");
        // A picture saved under a ".txt" name would be overwritten by its
        // own disp file: the picture is kept and the disp file left out.
        if (pictureWritten && SameEntry(dispPath, path)) {
            Ui().Message(window_, TMessageKind::Error, ApplicationTitle(),
                         QString::fromStdString("The disp file was not written: its name " + dispPath +
                                                " is that of the picture just saved"));
            return;
        }
        ReplaceFileContents(dispPath, text);
    }
}

void TExportCommands::Copy(const TImage& picture) {
    const TBitmap& bitmap = picture.Bitmap();
    if (!picture.HasPicture() || bitmap.Empty()) return;
    Ui().SetClipboardImage(ToQImage(bitmap));
}

bool TExportCommands::Paste(TBitmap& pasted) {
    if (!Ui().ClipboardHasImage()) return false;
    const QImage image = Ui().ClipboardImage();
    if (image.isNull()) return false;
    return FromQImage(image, pasted);
}
