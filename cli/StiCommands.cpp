// velmora-cli's STI commands: list, extract and sheet.
//
// extract writes each page as the BMP file of the page's name into DIR (the
// current folder when none is given; a missing DIR is created with its
// parents). Page names come from the STI file's own name and never hold a
// folder, so nothing is written outside DIR. The exit status is Open's code
// when the image cannot be opened, else that of the last page named
// (rc::kNoSuchPage when no page has that name), as the container's export
// reports it.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "cli/ExitStatuses.h"
#include "formats/Limits.h"
#include "formats/SheetJson.h"
#include "formats/StiDecoder.h"
#include "formats/StiExporter.h"
#include "formats/StiDecode.h"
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

// The refusal, naming the file and the limit, when `pixels` are more than
// an image of `bytes` may write (formats/Limits.h); success otherwise.
TResult WithinOutputLimit(const std::string& source, const std::string& what, std::uint64_t pixels,
                          std::uint64_t bytes) {
    const std::uint64_t limit = limits::OutputPixelLimit(bytes);
    if (NoLimits() || pixels <= limit) return {};
    return Failure(rc::kNotSti, source,
                   "the " + what + " would take " + std::to_string(pixels) + " pixels, more than the limit of " +
                       std::to_string(limit) + " pixels for an image of " + std::to_string(bytes) +
                       " bytes (127 a byte, at least 16777216); nothing was written (--no-limits lifts the limit)");
}

// Makes the palette change to the open image: success, or rc::kTrueColor
// saying so.
TResult ChangePalette(const std::string& source, const TPaletteChange* change, TSti& sti) {
    if (!change) return {};
    const rc r = change->ApplyTo(sti);
    if (r != rc::kOk)
        return Failure(r, source, ResultMessage(r) + ": --recolour and --with-palette are for images of a palette");
    return {};
}

// A line when the header claims more pages than the file holds entries of
// (the pages it holds are `done`).
void NamePageClaim(const std::string& source, const TSti& sti, const std::string& done) {
    if (sti.IsTrueColor() || sti.PageCount() <= sti.Pages().Count()) return;
    Complain(source, "the header claims " + std::to_string(sti.PageCount()) +
                         " pages, but the file holds the entries of " + std::to_string(sti.Pages().Count()) +
                         "; those are " + done);
}

}  // namespace

TResult ListSti(const std::string& source) {
    TSti sti;
    if (TResult opened = OpenSti(source, sti); !opened.Ok()) return opened;
    NamePageClaim(source, sti, "listed");
    TStiExporter(sti).List();
    return {};
}

TResult ExtractSti(const std::string& source, const std::string& dir, const std::vector<std::string>& pages, bool png,
                   const TPaletteChange* change) {
    TSti sti;
    std::uint64_t bytes = 0;
    if (TResult opened = OpenSti(source, sti, &bytes); !opened.Ok()) return opened;
    if (TResult changed = ChangePalette(source, change, sti); !changed.Ok()) return changed;

    TNameList names;
    if (pages.empty()) {
        for (int i = 0; i < sti.Pages().Count(); ++i) names.Add(sti.Pages()[i]);
    } else {
        const TNameIndex index(sti.Pages());
        for (const std::string& page : pages) {
            if (index.IndexOfText(page) < 0) Complain(source, "no page named '" + page + "'");
            names.Add(page);
        }
    }

    if (TResult within = WithinOutputLimit(source, "pages named", sti.ClaimedPixels(names), bytes); !within.Ok())
        return within;
    NamePageClaim(source, sti, "extracted");

    // A damaged page is named and gets no file; the sound ones are written,
    // and the result then says that one was left out.
    TNameList sound;
    bool damaged = false;
    if (!sti.IsTrueColor()) {
        const TNameIndex index(sti.Pages());
        for (int i = 0; i < names.Count(); ++i) {
            const int page = index.IndexOfText(names[i]);
            const std::string why = page < 0 ? std::string() : stidecode::PageDamage(*sti.Page(page));
            if (why.empty()) {
                sound.Add(names[i]);
                continue;
            }
            Complain(source, "page " + names[i] + " is damaged: " + why + "; no file was written for it");
            damaged = true;
        }
        names = std::move(sound);
    }

    auto extract = [&]() -> TResult {
        const TResult result = png ? TStiExporter(sti).ExtractPng(names) : TStiExporter(sti).Extract(names);
        if (png && result == rc::kEmptyPage) return Failure(result, source, ResultMessage(result));
        // A file that cannot be written: the cause's code with the
        // platform's message, as every platform error ends a command.
        if (damaged && result == rc::kOk) return rc::kDamagedPage;
        return result;
    };
    if (dir.empty()) return extract();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) {
        // A folder that cannot be made: the cause says which status.
        return Failure(ec ? ResultOfSystemError(ec.value(), rc::kCannotCreateOutput) : rc::kCannotCreateOutput, dir,
                       ec ? "cannot create the folder: " + ec.message() : std::string("not a folder"));
    }
    TFolderVisit visit(dir);
    return extract();
}

TResult SheetSti(const std::string& source, const std::string& output, const TPaletteChange* change) {
    TSti sti;
    std::uint64_t bytes = 0;
    if (TResult opened = OpenSti(source, sti, &bytes); !opened.Ok()) return opened;
    if (TResult changed = ChangePalette(source, change, sti); !changed.Ok()) return changed;
    if (TResult within = WithinOutputLimit(source, "sheet", sti.SheetPixelsAtMost(), bytes); !within.Ok())
        return within;
    if (!sti.IsTrueColor()) {
        // Drawn and written a band at a time: the sheet is never held whole.
        // A sheet is made again from its image (TDurability::kRemade).
        TSheetRows rows(sti);
        SaveBmpRows(
            output, rows.Width(), rows.Height(), [&](int y) { return rows.Row(y); }, TDurability::kRemade);
        return {};
    }
    TBitmap sheet;
    if (const rc r = TStiDecoder(sti).RenderSheet(sheet); r != rc::kOk) return Failure(r, source, ResultMessage(r));
    SaveBmpFile(output, sheet, TDurability::kRemade);
    return {};
}

TResult SheetStiPng(const std::string& source, const std::string& png, const std::string& json,
                    const TPaletteChange* change, bool smallest) {
    TSti sti;
    std::uint64_t fileBytes = 0;
    if (TResult opened = OpenSti(source, sti, &fileBytes); !opened.Ok()) return opened;
    if (TResult changed = ChangePalette(source, change, sti); !changed.Ok()) return changed;
    // As wide as the widest page needs, so that every page is whole in it
    // (the BMP sheet stays 643 wide).
    const int sheetWidth = sti.IsTrueColor() ? kSheetWidth : TStiDecoder(sti).WholePagesSheetWidth();
    const std::uint64_t most =
        sti.IsTrueColor() ? sti.SheetPixelsAtMost() : sti.SheetPixelsAtMost() / kSheetWidth * std::uint64_t(sheetWidth);
    if (TResult within = WithinOutputLimit(source, "sheet", most, fileBytes); !within.Ok()) return within;
    std::vector<std::uint8_t> bytes;
    int width = 0, height = 0;
    rc r = rc::kOk;
    std::uint32_t crc = 0;
    if (sti.IsTrueColor()) {
        TBitmap sheet;
        r = TStiDecoder(sti).RenderSheet(sheet);
        width = sheet.Width();
        height = sheet.Height();
        if (r == rc::kOk && sheet.Empty()) r = rc::kEmptyPage;
        if (r == rc::kOk) {
            bytes = EncodeRgbPng(sheet);
            crc = RgbPixelsCrc(sheet);
        }
    } else {
        std::vector<std::uint8_t> indices;
        r = TStiDecoder(sti).RenderSheetIndices(indices, width, height, sheetWidth);
        if (r == rc::kOk) {
            bytes = EncodeSheetPng(width, height, indices, sti.Palette, smallest);
            crc = PalettePixelsCrc(indices);
        }
    }
    if (r != rc::kOk) return Failure(r, source, ResultMessage(r));
    // The PNG and its JSON both new, or both old.
    SaveSheetFiles(sti, png, bytes, json, width, height, crc);
    return {};
}
