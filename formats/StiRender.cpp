// STI images: the two page decoders and the sheet of all pages (the layout
// and the transparent-run encoding are described in StiLayout.h).
//
// A page is drawn by one of two decoders that give the same pixels (their
// loops are in StiDecode.cpp). The
// unclipped one draws a page whose rectangle lies wholly inside the bitmap:
// every run is checked once against the room left in its row, and the pixels
// are stored with the palette held as 4-byte colours, one store a pixel. It
// gives up at the first run that would leave its row, or when the data end
// before the last row; what it drew by then is what the clipped decoder draws
// at the same places, and the clipped decoder then draws the page again with
// a clip test per run. Fonts and sprites take the unclipped path throughout.
//
// The sheet is laid out before anything is drawn, so the bitmap takes its
// final size once; the pixels are those of growing it band by band. A page
// wider than a band can hold gets a band of its own and is cut at the
// sheet's right edge: its columns 0 to 640 fill sheet columns 1 to 641 and
// its right line stands in column 642. Nothing on the sheet is filled only
// to be drawn over: a page the unclipped decoder draws completely covers its
// rectangle (a small page its right line too), and only the rest of the band
// (lines, the space below shorter pages, the band's right end) is filled; a
// page it does not draw completely has its rectangle filled with the
// background first and is drawn clipped.
#include <algorithm>
#include <cstring>
#include <vector>

#include "formats/Sti.h"
#include "formats/StiDecode.h"
#include "formats/StiDecoder.h"
#include "formats/StiRuns.h"
#include "platform/Bytes.h"
#include "platform/WorkPool.h"

using namespace stidecode;

namespace {

constexpr int kTrueColorBytesPerPixel = 2;
constexpr std::size_t kColourTableEntries = 65536;
constexpr int kLineEntry = 255;
constexpr int kBackgroundEntry = 0;

int NotNegative(int v) { return v < 0 ? 0 : v; }

void Blacken(TBitmap& bitmap) {
    // A bitmap of no columns has no rows to clear (and no row to point at).
    if (bitmap.RowBytes() == 0) return;
    for (int y = 0; y < bitmap.Height(); ++y) std::memset(bitmap.ScanLine(y), 0, bitmap.RowBytes());
}

TStored Stored(std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
    const std::uint8_t bytes[4] = {blue, green, red, 0};
    TStored v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}
TStored StoredEntry(const std::array<std::uint8_t, kStiPaletteSize>& palette, int i) {
    const std::uint8_t* e = palette.data() + 3 * i;
    return Stored(e[2], e[1], e[0]);
}

}  // namespace

const TStiPalette::TBytes& TStiDecoder::Palette() const {
    static const TStiPalette::TBytes greys = [] {
        TStiPalette::TBytes bytes{};
        for (int i = 0; i < 256; ++i) std::fill_n(bytes.begin() + 3 * i, 3, static_cast<std::uint8_t>(i));
        return bytes;
    }();
    return greys_ ? greys : sti_.Palette.Bytes();
}

const std::uint32_t* TStiDecoder::StoredColours() const {
    if (!coloursValid_ || coloursOf_ != sti_.Palette.Changes()) {
        for (int i = 0; i < 256; ++i) colours_[static_cast<std::size_t>(i)] = StoredEntry(Palette(), i);
        coloursOf_ = sti_.Palette.Changes();
        coloursValid_ = true;
    }
    return colours_.data();
}

rc TStiDecoder::RenderPage(int index, TBitmap& bitmap, int x, int y) {
    if (sti_.IsTrueColor()) return RenderTrueColor(bitmap);
    if (index < 0 || index >= sti_.Pages().Count()) return rc::kBadPageIndex;
    const TStiRecord& page = *sti_.Page(index);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    // Both sides at once: a tall page after a wide one must not pass through
    // a size of the old width and the new height, which may be beyond what a
    // bitmap can hold although the page itself is not.
    const int width = NotNegative(int(page.Width)), height = NotNegative(int(page.Height));
    const std::size_t length = std::min<std::size_t>(page.DataLength, page.Data.size());
    if (x == 0 && y == 0 && width > 0 && height > 0 && std::int64_t(width) * height <= kBufferedPixels) {
        thread_local std::vector<std::uint8_t> buffer;
        const std::size_t rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
        const std::size_t bytes = rowBytes * static_cast<std::size_t>(height);
        if (buffer.size() < bytes + kBufferSlack) buffer.resize(bytes + kBufferSlack);
        if (DecodeTwoPass(page.Data.data(), length, width, height, buffer.data(), StoredColours())) {
            bitmap.Assign(width, height, buffer);
            // The bitmap's old memory is the buffer now; a large one is let go.
            if (buffer.capacity() > kBufferKept) std::vector<std::uint8_t>().swap(buffer);
            return rc::kOk;
        }
        // A damaged page: black where its runs do not reach, not what the
        // bitmap held before.
        bitmap.SetSize(width, height);
        Blacken(bitmap);
        DecodePage(page, bitmap, x, y, bitmap.Width());
        return rc::kOk;
    }
    if (x == 0 && y == 0) bitmap.SetSize(width, height);
    const bool inside =
        x >= 0 && y >= 0 && std::int64_t(x) + width <= bitmap.Width() && std::int64_t(y) + height <= bitmap.Height();
    if (inside && width > 0 && height > 0 &&
        DecodeWhole(page.Data.data(), std::min<std::size_t>(page.DataLength, page.Data.size()), width, height,
                    bitmap.ScanLine(y) + static_cast<std::size_t>(x) * kBytesPerPixel, bitmap.RowBytes(),
                    StoredColours()))
        return rc::kOk;
    if (x == 0 && y == 0) Blacken(bitmap);
    DecodePage(page, bitmap, x, y, bitmap.Width());
    return rc::kOk;
}

void TStiDecoder::DecodePage(const TStiRecord& page, TBitmap& bitmap, int x, int y, int clipRight) const {
    DecodeClipped(page.Data.data(), std::min<std::size_t>(page.DataLength, page.Data.size()), page.Width, page.Height,
                  bitmap, x, y, clipRight, StoredColours());
}

rc TStiDecoder::RenderTrueColor(TBitmap& bitmap) {
    if (sti_.Pages().Empty()) return rc::kBadPageIndex;
    const TStiRecord& picture = *sti_.Page(0);
    const std::uint8_t* words = picture.Data.data();
    const int width = NotNegative(sti_.PictureWidth());
    const int height = NotNegative(sti_.PictureHeight());
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(width, height);  // at once, as for a page

    // Blue, green, red of every 16-bit word; each channel's five bits times 8.
    std::vector<std::uint8_t> table(kColourTableEntries * kBytesPerPixel);
    for (std::size_t v = 0; v < kColourTableEntries; ++v) {
        std::uint8_t* e = table.data() + v * kBytesPerPixel;
        e[0] = static_cast<std::uint8_t>((v & 31) * 8);
        e[1] = static_cast<std::uint8_t>(((v >> 6) & 31) * 8);
        e[2] = static_cast<std::uint8_t>((v >> 11) * 8);
    }

    const std::size_t available = picture.Data.size() / kTrueColorBytesPerPixel;
    std::size_t w = 0;
    for (int j = 0; j < height; ++j) {
        std::uint8_t* p = bitmap.ScanLine(j);
        for (int k = 0; k < width; ++k, ++w, p += kBytesPerPixel) {
            if (w >= available) {
                // The file ends inside the picture: the rest is black.
                std::memset(p, 0, static_cast<std::size_t>(width - k) * kBytesPerPixel);
                break;
            }
            const std::size_t v = LoadU16(words + 2 * w);
            std::memcpy(p, table.data() + v * kBytesPerPixel, kBytesPerPixel);
        }
    }
    return rc::kOk;
}

rc TStiDecoder::RenderPageByName(const std::string& name, TBitmap& bitmap, int x, int y) {
    const int index = sti_.Pages().IndexOfText(name);
    if (index < 0) return rc::kNoSuchPage;
    return RenderPage(index, bitmap, x, y);
}

std::vector<TStiDecoder::TSheetBand> TStiDecoder::SheetBands(int& sheetHeight) const {
    const int count = sti_.Pages().Count();
    std::vector<TSheetBand> bands;
    std::int64_t height = 1;
    for (int next = 0; next < count;) {
        TSheetBand band{next, next, static_cast<int>(height), 0};
        int x = 1;
        while (next < count) {
            const TStiRecord& page = *sti_.Page(next);
            const int w = NotNegative(int(page.Width));
            if (x + w + 1 >= sheetWidth_) break;
            x += w + 1;
            band.height = std::max(band.height, NotNegative(int(page.Height)));
            ++next;
        }
        if (next == band.first) {
            // Too wide for any band: alone in one.
            band.height = NotNegative(int(sti_.Page(next)->Height));
            ++next;
        }
        band.last = next;
        bands.push_back(band);
        height += band.height + 1;
    }
    // At most 32767 bands of 32768 rows: the height fits an int.
    sheetHeight = static_cast<int>(height);
    return bands;
}

// Rows band.top .. band.top + band.height of the sheet (the last one the
// band's bottom line), into the bitmap's rows from band.top - origin on.
void TStiDecoder::PaintSheetBand(const TSheetBand& band, TBitmap& bitmap, int origin) const {
    const TStored* colours = StoredColours();
    const TStored line = colours[kLineEntry];
    const TStored background = colours[kBackgroundEntry];
    const std::size_t stride = bitmap.RowBytes();
    const int first = band.top - origin;
    std::uint8_t* const base = bitmap.ScanLine(first);
    auto row = [&](int r) { return base + static_cast<std::size_t>(r) * stride; };

    for (int r = 0; r < band.height; ++r) FillSpan(row(r), 0, 1, line);
    int x = 1;
    for (int k = band.first; k < band.last; ++k) {
        const TStiRecord& page = *sti_.Page(k);
        const int w = std::min(NotNegative(int(page.Width)), sheetWidth_ - 2);
        const int h = NotNegative(int(page.Height));
        const std::uint8_t* const data = page.Data.data();
        const std::size_t length = std::min<std::size_t>(page.DataLength, page.Data.size());
        std::uint8_t* const at = base + static_cast<std::size_t>(x) * kBytesPerPixel;
        const bool cut = w != NotNegative(int(page.Width));
        const bool small = w > 0 && h > 0 && std::int64_t(w) * h <= kBufferedPixels;
        // A small page is drawn with its right line; a page drawn otherwise
        // gets the line after it.
        const bool lined =
            !cut && small && DrawSheetPage(data, length, w, h, at, stride, colours, line, sheetWidth_ - (x + w));
        if (!lined && (cut || small || !DecodeWhole(data, length, w, h, at, stride, colours))) {
            for (int r = 0; r < h; ++r) FillSpan(row(r), x, x + w, background);
            DecodePage(page, bitmap, x, first, x + w);
        }
        // Below the page, and its right line.
        for (int r = h; r < band.height; ++r) FillSpan(row(r), x, x + w + 1, line);
        if (!lined)
            for (int r = 0; r < h; ++r) FillSpan(row(r), x + w, x + w + 1, line);
        x += w + 1;
    }
    for (int r = 0; r < band.height; ++r) FillSpan(row(r), x, sheetWidth_, background);
    FillSpan(row(band.height), 0, sheetWidth_, line);
}

// The bands of a large sheet are painted on several threads: each band
// owns its rows, and a page's indices go through a buffer of the painting
// thread. A sheet's rows are far more memory to write than its pages hold,
// so a second core pays for itself from a few hundred thousand pixels on.
constexpr std::int64_t kSheetPixelsAThread = std::int64_t(1) << 17;
constexpr unsigned kMostSheetThreads = 8;

void TStiDecoder::PaintSheetBands(const std::vector<TSheetBand>& bands, TBitmap& bitmap) const {
    const unsigned cores = TWorkPool::Cores();
    const std::int64_t pixels = std::int64_t(bitmap.Width()) * bitmap.Height();
    const std::size_t threads = static_cast<std::size_t>(
        std::clamp<std::int64_t>(pixels / kSheetPixelsAThread, 1,
                                 std::min<std::int64_t>({cores, kMostSheetThreads, std::int64_t(bands.size())})));
    if (threads <= 1) {
        for (const TSheetBand& band : bands) PaintSheetBand(band, bitmap, 0);
        return;
    }
    // Runs of whole bands of about the same number of rows.
    std::vector<std::size_t> starts{0};
    const std::int64_t rows = bitmap.Height();
    for (std::size_t i = 0; i < bands.size() && starts.size() < threads; ++i)
        if (std::int64_t(bands[i].top) * std::int64_t(threads) >= rows * std::int64_t(starts.size())) {
            if (i > starts.back()) starts.push_back(i);
        }
    starts.push_back(bands.size());
    TWorkPool::Shared().ForEach(starts.size() - 1, starts.size() - 1, [&](std::size_t part) {
        for (std::size_t i = starts[part]; i < starts[part + 1]; ++i) PaintSheetBand(bands[i], bitmap, 0);
    });
}

rc TStiDecoder::RenderSheet(TBitmap& bitmap) {
    if (sti_.IsTrueColor()) return RenderTrueColor(bitmap);
    int height = 0;
    const std::vector<TSheetBand> bands = SheetBands(height);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(sheetWidth_, height);               // refused when the bitmap cannot hold it
    const TStored line = StoredColours()[kLineEntry];  // the colours are made here, before any thread reads them
    FillSpan(bitmap.ScanLine(0), 0, sheetWidth_, line);
    PaintSheetBands(bands, bitmap);
    // The drawing surface is left as drawing the sheet with pen and brush
    // leaves it.
    bitmap.SetPenColor(EntryColour(Palette(), kLineEntry));
    if (!bands.empty()) bitmap.SetBrushColor(EntryColour(Palette(), kLineEntry));
    bitmap.MoveTo(sheetWidth_, height - 1);
    return rc::kOk;
}

TSheetRows::TSheetRows(const TSti& sti) : decoder_(sti) {
    bands_ = decoder_.SheetBands(height_);
    TBitmap::CheckSize(kSheetWidth, height_);  // refused as RenderSheet's bitmap would be
    line_.SetSize(kSheetWidth, 1);
    FillSpan(line_.ScanLine(0), 0, kSheetWidth, decoder_.StoredColours()[kLineEntry]);
}

int TSheetRows::Width() const { return kSheetWidth; }

const std::uint8_t* TSheetRows::Row(int y) {
    if (y <= 0) return line_.ScanLine(0);
    if (current_ < 0 || y < bands_[current_].top || y > bands_[current_].top + bands_[current_].height) {
        // The band holding row y: the last one starting at or above it.
        const auto it = std::upper_bound(bands_.begin(), bands_.end(), y,
                                         [](int row, const TStiDecoder::TSheetBand& b) { return row < b.top; });
        current_ = static_cast<int>(it - bands_.begin()) - 1;
        const TStiDecoder::TSheetBand& band = bands_[static_cast<std::size_t>(current_)];
        band_.SetSize(kSheetWidth, band.height + 1);
        decoder_.PaintSheetBand(band, band_, band.top);
    }
    return band_.ScanLine(y - bands_[static_cast<std::size_t>(current_)].top);
}
