// velmora-cli's STI commands: list, extract and sheet.
//
// extract writes each page as the BMP file of the page's name into DIR (the
// current folder when none is given; a missing DIR is created with its
// parents). Page names come from the STI file's own name and never hold a
// folder, so nothing is written outside DIR. The exit status is Open's code
// when the image cannot be opened, else that of the last page named
// (rc::kNoSuchPage when no page has that name), as the container's export
// reports it.
#include <filesystem>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "formats/Limits.h"
#include "formats/SheetJson.h"
#include "platform/Bmp.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Png.h"

namespace {

// Enters a folder for the lifetime of the object and returns to the old one.
class TFolderVisit {
public:
    explicit TFolderVisit(const std::string& dir) : saved_(GetCurrentDir()) { SetCurrentDir(dir); }
    ~TFolderVisit() {
        try {
            SetCurrentDir(saved_);
        } catch (...) {
            // The old folder has gone; there is nothing to go back to.
        }
    }
    TFolderVisit(const TFolderVisit&) = delete;
    TFolderVisit& operator=(const TFolderVisit&) = delete;

private:
    std::string saved_;
};

// False, with a complaint naming the file and the limit, when `pixels` are
// more than an image of `bytes` may write (formats/Limits.h).
bool WithinOutputLimit(const std::string& source, const std::string& what, std::uint64_t pixels, std::uint64_t bytes) {
    const std::uint64_t limit = limits::OutputPixelLimit(bytes);
    if (NoLimits() || pixels <= limit) return true;
    Complain(source, "the " + what + " would take " + std::to_string(pixels) + " pixels, more than the limit of " +
                         std::to_string(limit) + " pixels for an image of " + std::to_string(bytes) +
                         " bytes (127 a byte, at least 16777216); nothing was written (--no-limits lifts the limit)");
    return false;
}

// Makes the palette change to the open image: rc::kOk, or rc::kTrueColor
// with a complaint.
rc ChangePalette(const std::string& source, const TPaletteChange* change, TSti& sti) {
    if (!change) return rc::kOk;
    const rc r = change->ApplyTo(sti);
    if (r != rc::kOk)
        Complain(source, ResultMessage(r) + ": --recolour and --with-palette are for images of a palette");
    return r;
}

}  // namespace

rc ListSti(const std::string& source) {
    TSti sti;
    const rc r = OpenStiSource(source, sti);
    if (r != rc::kOk) return r;
    sti.List();
    return rc::kOk;
}

rc ExtractSti(const std::string& source, const std::string& dir, const std::vector<std::string>& pages, bool png,
              const TPaletteChange* change) {
    TSti sti;
    std::uint64_t bytes = 0;
    const rc r = OpenStiSource(source, sti, &bytes);
    if (r != rc::kOk) return r;
    if (const rc changed = ChangePalette(source, change, sti); changed != rc::kOk) return changed;

    TNameList names;
    if (pages.empty()) {
        for (int i = 0; i < sti.Pages.Count(); ++i) names.Add(sti.Pages[i]);
    } else {
        const TNameIndex index(sti.Pages);
        for (const std::string& page : pages) {
            if (index.IndexOfText(page) < 0) Complain(source, "no page named '" + page + "'");
            names.Add(page);
        }
    }

    auto extract = [&] {
        const rc result = png ? sti.ExtractPng(names) : sti.Extract(names);
        if (png && result == rc::kEmptyPage) Complain(source, ResultMessage(result));
        return result;
    };
    if (!WithinOutputLimit(source, "pages named", sti.ClaimedPixels(names), bytes)) return rc::kNotSti;
    if (dir.empty()) return extract();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) {
        Complain(dir, ec ? "cannot create the folder: " + ec.message() : std::string("not a folder"));
        return rc::kCannotCreateOutput;
    }
    TFolderVisit visit(dir);
    return extract();
}

rc SheetSti(const std::string& source, const std::string& output, const TPaletteChange* change) {
    TSti sti;
    std::uint64_t bytes = 0;
    rc r = OpenStiSource(source, sti, &bytes);
    if (r != rc::kOk) return r;
    if (const rc changed = ChangePalette(source, change, sti); changed != rc::kOk) return changed;
    if (!WithinOutputLimit(source, "sheet", sti.SheetPixelsAtMost(), bytes)) return rc::kNotSti;
    if (!sti.IsTrueColor()) {
        // Drawn and written a band at a time: the sheet is never held whole.
        // A sheet is made again from its image (TDurability::kRemade).
        TSheetRows rows(sti);
        SaveBmpRows(
            output, rows.Width(), rows.Height(), [&](int y) { return rows.Row(y); }, TDurability::kRemade);
        return rc::kOk;
    }
    TBitmap sheet;
    r = sti.RenderSheet(sheet);
    if (r != rc::kOk) {
        Complain(source, ResultMessage(r));
        return r;
    }
    SaveBmpFile(output, sheet, TDurability::kRemade);
    return rc::kOk;
}

rc SheetStiPng(const std::string& source, const std::string& png, const std::string& json, const TPaletteChange* change,
               bool smallest) {
    TSti sti;
    std::uint64_t fileBytes = 0;
    rc r = OpenStiSource(source, sti, &fileBytes);
    if (r != rc::kOk) return r;
    if (const rc changed = ChangePalette(source, change, sti); changed != rc::kOk) return changed;
    // As wide as the widest page needs, so that every page is whole in it
    // (the BMP sheet stays 643 wide).
    const int sheetWidth = sti.IsTrueColor() ? kSheetWidth : sti.WholePagesSheetWidth();
    const std::uint64_t most =
        sti.IsTrueColor() ? sti.SheetPixelsAtMost() : sti.SheetPixelsAtMost() / kSheetWidth * std::uint64_t(sheetWidth);
    if (!WithinOutputLimit(source, "sheet", most, fileBytes)) return rc::kNotSti;
    std::vector<std::uint8_t> bytes;
    int width = 0, height = 0;
    std::uint32_t crc = 0;
    if (sti.IsTrueColor()) {
        TBitmap sheet;
        r = sti.RenderSheet(sheet);
        width = sheet.Width();
        height = sheet.Height();
        if (r == rc::kOk && sheet.Empty()) r = rc::kEmptyPage;
        if (r == rc::kOk) {
            bytes = EncodeRgbPng(sheet);
            crc = RgbPixelsCrc(sheet);
        }
    } else {
        std::vector<std::uint8_t> indices;
        r = sti.RenderSheetIndices(indices, width, height, sheetWidth);
        if (r == rc::kOk) {
            bytes = EncodeSheetPng(width, height, indices, sti.Palette, smallest);
            crc = PalettePixelsCrc(indices);
        }
    }
    if (r != rc::kOk) {
        Complain(source, ResultMessage(r));
        return r;
    }
    // The PNG and its JSON both new, or both old.
    SaveSheetFiles(sti, png, bytes, json, width, height, crc);
    return rc::kOk;
}
