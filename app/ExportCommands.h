// The commands that move the picture on screen out and back in: Save as (a
// BMP with its disp file, or a PNG with the sheet's JSON), Copy and Paste.
// The window says what is on screen; the byte layouts are the exporter's.
#pragma once

#include <QString>

class QWidget;
class TBitmap;
class TImage;
class TSti;
class TStiPalette;

class TExportCommands {
public:
    // The window is the parent of the dialogs and messages.
    explicit TExportCommands(QWidget* window);

    // Save as: asks for a name (proposing `proposedName`, which becomes the
    // chosen one) and writes the picture. `sti` is the image opened last,
    // whose disp file or JSON the sheet of all pages writes; with
    // `stiOnScreen` the picture is its page `page` (or its sheet) drawn with
    // `palette`, and a PNG keeps the indices.
    void SaveAs(const TImage& picture, TSti& sti, bool stiOnScreen, const TStiPalette& palette, int page,
                QString& proposedName);
    // The picture to the clipboard, at its own size.
    void Copy(const TImage& picture);
    // The clipboard's picture, into a fresh bitmap (so that a failure leaves
    // the picture on screen as it was); false when there is none.
    bool Paste(TBitmap& pasted);

private:
    QWidget* window_ = nullptr;
};
