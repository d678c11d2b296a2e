// STI pages as PNG pictures and back: the palette index of every pixel of a
// page, export of pages as palette PNGs with their offsets, the sheet as
// indices and its page rectangles, and adding PNG pictures as pages.
//
// The index decoder walks the runs as the bitmap decoder draws them
// (StiRuns.h), writing indices instead of colours, so that a page's PNG
// shows exactly what its BMP shows. The sheet's
// indices come from RenderSheet itself, drawn with a palette whose entry i
// is the grey i.
//
// A page replaced by a picture of the same indices, size and offsets keeps
// its stored bytes: files hold run encodings that the encoder would write
// differently, and a page that did not change must not change in the file.
#include <algorithm>
#include <limits>
#include <memory>
#include <unordered_set>

#include "formats/Sti.h"
#include "formats/StiDecoder.h"
#include "formats/StiEditor.h"
#include "formats/StiExporter.h"
#include "formats/StiDecode.h"
#include "formats/StiLayout.h"
#include "formats/StiStreamed.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/Png.h"

namespace {

constexpr int kBytesPerPixel = 3;
// RenderSheet's layout (StiRender.cpp): pages side by side from column 1
// with one column of line between them; a band ends before a page would
// reach the sheet's last column; a page wider than a band stands alone and
// is cut to the sheet's width less 2.

int NotNegative(int v) { return v < 0 ? 0 : v; }

// The colour see-through pixels take on the way to the colour matching of a
// first page: `wanted` unless an opaque pixel has that colour, then the
// first colour no opaque pixel has.
std::uint32_t FreeColour(const TBitmap& bitmap, const std::vector<std::uint8_t>& alpha, std::uint32_t wanted) {
    std::unordered_set<std::uint32_t> opaque;
    for (int y = 0, i = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < bitmap.Width(); ++x, ++i, p += kBytesPerPixel)
            if (alpha[i] != 0) opaque.insert(PixelColour(p));
    }
    if (!opaque.contains(wanted)) return wanted;
    constexpr std::uint32_t kMagenta = 0xFF00FF;
    if (!opaque.contains(kMagenta)) return kMagenta;
    std::uint32_t c = 0;
    while (opaque.contains(c)) ++c;  // at most one step more than there are pixels
    return c;
}

// The 16-bit picture's words as RGB565 (red bits 11-15, green 5-10, blue
// 0-4), each channel widened to 8 bits by repeating its top bits, so that
// every word comes back exactly from the top bits of its colour. Words the
// file does not hold are black.
void Rgb565Picture(const TStiRecord& picture, int width, int height, TBitmap& bitmap) {
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(width, height);
    const std::size_t available = picture.Data.size() / 2;
    std::size_t w = 0;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* p = bitmap.ScanLine(y);
        for (int x = 0; x < width; ++x, ++w, p += kBytesPerPixel) {
            if (w >= available) {
                p[0] = p[1] = p[2] = 0;
                continue;
            }
            const unsigned v = unsigned(picture.Data[2 * w]) | unsigned(picture.Data[2 * w + 1]) << 8;
            const unsigned r5 = v >> 11, g6 = (v >> 5) & 63, b5 = v & 31;
            p[0] = static_cast<std::uint8_t>(b5 << 3 | b5 >> 2);
            p[1] = static_cast<std::uint8_t>(g6 << 2 | g6 >> 4);
            p[2] = static_cast<std::uint8_t>(r5 << 3 | r5 >> 2);
        }
    }
}

bool FitsInt16(std::int32_t v) {
    return v >= std::numeric_limits<std::int16_t>::min() && v <= std::numeric_limits<std::int16_t>::max();
}

}  // namespace

rc TStiDecoder::PageIndices(int index, std::vector<std::uint8_t>& indices) const {
    if (sti_.IsTrueColor()) return rc::kTrueColor;
    if (index < 0 || index >= sti_.Pages().Count()) return rc::kBadPageIndex;
    const TStiRecord& page = *sti_.Page(index);
    const std::int64_t width = NotNegative(page.Width);
    const std::int64_t height = NotNegative(page.Height);
    // A sound page in blocks (into room for the blocks' slack); any other
    // clipped to the page's rectangle, 0 where its runs do not reach.
    const std::size_t pixels = static_cast<std::size_t>(width * height);
    const std::size_t length = std::min<std::size_t>(page.DataLength, page.Data.size());
    indices.resize(pixels + stidecode::kIndexSlack);
    const bool sound = pixels > 0 && stidecode::DecodeIndices(page.Data.data(), length, static_cast<int>(width),
                                                              static_cast<int>(height), indices.data());
    indices.resize(pixels);
    if (!sound) {
        std::fill(indices.begin(), indices.end(), std::uint8_t{0});
        stidecode::DecodeIndicesClipped(page.Data.data(), length, width, height, indices.data());
    }
    return rc::kOk;
}

rc TStiDecoder::RenderTrueColorExact(TBitmap& bitmap) {
    if (sti_.Pages().Empty()) return rc::kBadPageIndex;
    Rgb565Picture(*sti_.Page(0), NotNegative(sti_.PictureWidth()), NotNegative(sti_.PictureHeight()), bitmap);
    return bitmap.Empty() ? rc::kEmptyPage : rc::kOk;
}

TResult TStiExporter::ExtractPng(const TNameList& names) {
    return CaughtAtTheEdge([&] {
        return ExportPages(
            names, ".png", [this](int index, std::vector<std::uint8_t>& bytes) { return EncodePagePng(index, bytes); },
            [](const std::string& file, std::span<const std::uint8_t> bytes) {
                SavePngFile(file, bytes, TDurability::kRemadePage);
            },
            [this](int index, const std::string& file) { return WritePagePng(index, file); });
    });
}

rc TStiExporter::EncodePagePng(int index, std::vector<std::uint8_t>& bytes) const {
    if (sti_.IsTrueColor()) {
        TBitmap bitmap;
        Rgb565Picture(*sti_.Page(index), NotNegative(sti_.PictureWidth()), NotNegative(sti_.PictureHeight()), bitmap);
        if (bitmap.Empty()) return rc::kEmptyPage;
        bytes = EncodeRgbPng(bitmap);
        return rc::kOk;
    }
    std::vector<std::uint8_t> indices;
    const rc result = TStiDecoder(sti_).PageIndices(index, indices);
    if (result != rc::kOk) return result;
    const TStiRecord& page = *sti_.Page(index);
    if (int(page.Width) <= 0 || int(page.Height) <= 0) return rc::kEmptyPage;
    const TPngOffset offset{page.OffsetX, page.OffsetY};
    // The page's record of the per-page block goes with it (pgRc).
    bytes = EncodePalettePng(page.Width, page.Height, indices, sti_.Palette, &offset,
                             sti_.HasPageRecords() ? &page.RecordBytes : nullptr);
    return rc::kOk;
}

TResult TStiExporter::ExtractPagePng(int index, const std::string& file) {
    return CaughtAtTheEdge([&] { return WritePagePng(index, file); });
}

rc TStiExporter::WritePagePng(int index, const std::string& file) {
    if (IsStreamedPage(sti_, index)) {
        // A large page is written a stripe of rows at a time as its rows are
        // decoded, into the file EncodePagePng gives.
        const TStiRecord& page = *sti_.Page(index);
        stidecode::TPageRows rows(page.Data.data(), std::min<std::size_t>(page.DataLength, page.Data.size()),
                                  page.Width, page.Height);
        const TPngOffset offset{page.OffsetX, page.OffsetY};
        SavePalettePngRows(
            file, page.Width, page.Height, [&](int y) { return rows.Indices(y); }, sti_.Palette, &offset,
            sti_.HasPageRecords() ? &page.RecordBytes : nullptr, TPngEntry0::kSeeThrough, TDurability::kRemadePage);
        return rc::kOk;
    }
    std::vector<std::uint8_t> bytes;
    const rc result = EncodePagePng(index, bytes);
    if (result == rc::kOk) SavePngFile(file, bytes, TDurability::kRemadePage);
    return result;
}

rc TStiEditor::AddIndexedPage(std::span<const std::uint8_t> indices, int width, int height, const std::string& name,
                              std::int16_t offsetX, std::int16_t offsetY, const TStiPageRecord* record) {
    if (sti_.IsTrueColor()) return rc::kTrueColor;
    const int replace = name.empty() ? -1 : sti_.Pages().IndexOfText(name);
    if (replace < 0 && sti_.Pages().Count() >= kMaxStiPages) return rc::kTooManyPages;
    if (width > kMaxStiPageSide || height > kMaxStiPageSide) return rc::kPictureTooLarge;
    width = NotNegative(width);
    height = NotNegative(height);
    if (indices.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return rc::kPictureTooLarge;

    if (replace >= 0) {
        const TStiRecord& old = *sti_.Page(replace);
        if (old.Width == width && old.Height == height && old.OffsetX == offsetX && old.OffsetY == offsetY) {
            std::vector<std::uint8_t> current;
            if (TStiDecoder(sti_).PageIndices(replace, current) == rc::kOk && std::ranges::equal(current, indices)) {
                if (record) SetPageRecord(replace, *record);
                return rc::kOk;
            }
        }
    }

    TStiRecord page;
    page.Data = EncodeIndices(indices, width, height, page.DataLength);
    page.Width = static_cast<std::uint16_t>(width);
    page.Height = static_cast<std::uint16_t>(height);
    page.OffsetX = offsetX;
    page.OffsetY = offsetY;
    StorePage(std::move(page), replace);
    if (record) SetPageRecord(replace >= 0 ? replace : sti_.Pages().Count() - 1, *record);
    return rc::kOk;
}

rc TStiEditor::AddPngPage(const TPngImage& png, const std::string& name, const TAddOptions& options) {
    if (sti_.IsTrueColor()) return rc::kTrueColor;
    const int replace = name.empty() ? -1 : sti_.Pages().IndexOfText(name);
    if (replace < 0 && sti_.Pages().Count() >= kMaxStiPages) return rc::kTooManyPages;
    if (png.Width > kMaxStiPageSide || png.Height > kMaxStiPageSide) return rc::kPictureTooLarge;

    std::int16_t offsetX = options.offsetX, offsetY = options.offsetY;
    if (!options.haveOffset && png.HasOffset) {
        if (!FitsInt16(png.Offset.X) || !FitsInt16(png.Offset.Y)) return rc::kOffsetOutOfRange;
        offsetX = static_cast<std::int16_t>(png.Offset.X);
        offsetY = static_cast<std::int16_t>(png.Offset.Y);
    } else if (!options.haveOffset && replace >= 0) {
        // Paint programs mostly drop grAb: the page keeps the offsets it has.
        offsetX = sti_.Page(replace)->OffsetX;
        offsetY = sti_.Page(replace)->OffsetY;
    }
    TStiPageRecord taken;
    const TStiPageRecord* record = nullptr;
    if (png.HasPageRecord && (sti_.HasPageRecords() || options.makeRecords)) {
        taken = TStiPageRecord::FromBytes(png.PageRecord);
        record = &taken;
    }

    // Index for index: the palette's entries are the image's own (a paint
    // program may leave out unused entries at the end) and no index points
    // past them. An empty image has no palette of its own unless it was given.
    const bool ownPalette = !sti_.Pages().Empty() || options.keepPalette;
    if (ownPalette && png.Indexed && png.PaletteCount() > 0 &&
        std::equal(png.Palette.begin(), png.Palette.end(), sti_.Palette.begin()) &&
        std::ranges::all_of(png.Indices, [&](std::uint8_t v) { return v < png.PaletteCount(); }))
        return AddIndexedPage(png.Indices, png.Width, png.Height, name, offsetX, offsetY, record);

    // Through the colour matching, as a 24-bit picture. See-through pixels
    // take a colour that matches entry 0 and are set to entry 0 afterwards.
    TBitmap bitmap;
    std::vector<std::uint8_t> alpha;
    PngToBitmap(png, bitmap, alpha);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    int red = options.red, green = options.green, blue = options.blue;
    const bool haveTransparent = red != -1 && green != -1 && blue != -1;
    const bool fresh = sti_.Pages().Empty() && !options.keepPalette;  // the palette is built anew
    const auto clear = std::ranges::find(alpha, 0);
    if (clear != alpha.end()) {
        const std::size_t first = static_cast<std::size_t>(clear - alpha.begin());
        std::uint32_t colour = EntryColour(sti_.Palette, 0);
        if (fresh) {
            colour = haveTransparent
                         ? std::uint32_t(red & 255) | std::uint32_t(green & 255) << 8 | std::uint32_t(blue & 255) << 16
                         : FreeColour(bitmap, alpha,
                                      PixelColour(bitmap.ScanLine(static_cast<int>(first / png.Width)) +
                                                  kBytesPerPixel * (first % png.Width)));
            red = static_cast<int>(colour & 255);
            green = static_cast<int>(colour >> 8 & 255);
            blue = static_cast<int>(colour >> 16 & 255);
        }
        for (int y = 0, i = 0; y < bitmap.Height(); ++y) {
            std::uint8_t* p = bitmap.ScanLine(y);
            for (int x = 0; x < bitmap.Width(); ++x, ++i, p += kBytesPerPixel)
                if (alpha[i] == 0) PutPixelColour(p, colour);
        }
    }
    if (fresh) sti_.PaletteUsed = 0;
    if (sti_.NearestMatch == 0 && !options.keepPalette) BuildPalette(bitmap, red, green, blue);
    std::vector<std::uint8_t> indices;
    MatchPixels(bitmap, indices);
    if (sti_.NearestMatch == 0) lastUnmatched_ = CountUnmatched(bitmap, &alpha);
    for (std::size_t i = 0; i < indices.size(); ++i)
        if (alpha[i] == 0) indices[i] = 0;
    return AddIndexedPage(indices, png.Width, png.Height, name, offsetX, offsetY, record);
}

std::vector<TSheetFrame> TStiDecoder::SheetFrames(int sheetWidth) const {
    sheetWidth = std::max(sheetWidth, kSheetWidth);
    std::vector<TSheetFrame> frames;
    if (sti_.IsTrueColor()) {
        frames.push_back({0, 0, NotNegative(sti_.PictureWidth()), NotNegative(sti_.PictureHeight())});
        return frames;
    }
    const int count = sti_.Pages().Count();
    frames.reserve(static_cast<std::size_t>(count));
    int top = 1;
    for (int next = 0; next < count;) {
        const int first = next;
        int height = 0;
        int x = 1;
        while (next < count) {
            const int w = NotNegative(int(sti_.Page(next)->Width));
            if (x + w + 1 >= sheetWidth) break;
            x += w + 1;
            height = std::max(height, NotNegative(int(sti_.Page(next)->Height)));
            ++next;
        }
        if (next == first) {
            height = NotNegative(int(sti_.Page(next)->Height));
            ++next;
        }
        x = 1;
        for (int k = first; k < next; ++k) {
            const int w = std::min(NotNegative(int(sti_.Page(k)->Width)), sheetWidth - 2);
            frames.push_back({x, top, w, NotNegative(int(sti_.Page(k)->Height))});
            x += w + 1;
        }
        top += height + 1;
    }
    return frames;
}

int TStiDecoder::WholePagesSheetWidth() const {
    int widest = 0;
    for (int i = 0; i < sti_.Pages().Count(); ++i) widest = std::max(widest, NotNegative(int(sti_.Page(i)->Width)));
    // A page of up to kSheetWidth - 2 stands whole on the 643-wide sheet
    // (alone in its band, between the lines either side).
    return widest <= kSheetWidth - 2 ? kSheetWidth : widest + 3;
}

rc TStiDecoder::RenderSheetIndices(std::vector<std::uint8_t>& indices, int& width, int& height, int sheetWidth) {
    if (sti_.IsTrueColor()) return rc::kTrueColor;
    // The bands are drawn `sheetWidth` wide for this one call.
    struct TWidth {
        int& width;
        ~TWidth() { width = kSheetWidth; }
    } wide{sheetWidth_};
    sheetWidth_ = std::max(sheetWidth, kSheetWidth);
    // Entry i drawn as the grey i: every sheet pixel's red byte is its index.
    struct TGreys {
        TStiDecoder& decoder;
        ~TGreys() {
            decoder.greys_ = false;
            decoder.coloursValid_ = false;
        }
    } greys{*this};
    greys_ = true;
    coloursValid_ = false;
    TBitmap sheet;
    const rc result = RenderSheet(sheet);
    if (result != rc::kOk) return result;
    width = sheet.Width();
    height = sheet.Height();
    indices.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* p = sheet.ScanLine(y);
        std::uint8_t* q = indices.data() + static_cast<std::size_t>(y) * width;
        for (int x = 0; x < width; ++x, p += kBytesPerPixel) q[x] = p[2];
    }
    return rc::kOk;
}
