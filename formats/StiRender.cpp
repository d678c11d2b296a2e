// STI images: the two page decoders and the sheet of all pages (the layout
// and the transparent-run encoding are described in StiLayout.h).
//
// A page is drawn by one of two decoders that give the same pixels. The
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

#include "formats/StiDecoder.h"
#include "formats/StiRuns.h"
#include "platform/Bytes.h"
#include "platform/WorkPool.h"

namespace {

constexpr int kBytesPerPixel = 3;
constexpr int kTrueColorBytesPerPixel = 2;
constexpr std::size_t kColourTableEntries = 65536;
constexpr int kLineEntry = 255;
constexpr int kBackgroundEntry = 0;

int NotNegative(int v) { return v < 0 ? 0 : v; }

// A colour as stored: 4 bytes whose first three are blue, green, red.
using TStored = std::uint32_t;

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

// n >= 1 pixels from p on: all but the last with one 4-byte store (its
// fourth byte lands on the next pixel of the run, stored right after), the
// last with three bytes, so nothing after the run is touched.
// Past the first kFillBlock pixels, a long run is copied from what it already
// holds, in steps that double.
constexpr int kFillBlock = 16;
inline void FillPixels(std::uint8_t* p, int n, TStored colour) {
    const int first = std::min(n, kFillBlock);
    std::uint8_t* q = p;
    for (int k = first; k > 1; --k, q += kBytesPerPixel) std::memcpy(q, &colour, 4);
    std::memcpy(q, &colour, 3);
    for (int done = first; done < n;) {
        const int k = std::min(done, n - done);
        std::memcpy(p + static_cast<std::ptrdiff_t>(done) * kBytesPerPixel, p,
                    static_cast<std::size_t>(k) * kBytesPerPixel);
        done += k;
    }
}
inline void CopyPixels(std::uint8_t* p, const std::uint8_t* indices, int n, const TStored* colours) {
    for (; n > 1; --n, p += kBytesPerPixel, ++indices) std::memcpy(p, colours + *indices, 4);
    std::memcpy(p, colours + *indices, 3);
}
inline void FillSpan(std::uint8_t* row, int from, int to, TStored colour) {
    if (from < to) FillPixels(row + static_cast<std::ptrdiff_t>(from) * kBytesPerPixel, to - from, colour);
}

// The unclipped decoder: draws the width x height page whose top-left pixel
// is at `origin`, rows `stride` bytes apart, all inside the bitmap. True when
// the runs covered every pixel of the page, each staying inside its row;
// false when it gave up (see above).
bool DecodeWhole(const std::uint8_t* data, std::size_t length, int width, int height, std::uint8_t* origin,
                 std::size_t stride, const TStored* colours) {
    if (width <= 0 || height <= 0) return true;  // nothing to draw, as the clipped decoder finds
    const std::uint8_t* p = data;
    const std::uint8_t* const end = data + length;
    std::uint8_t* row = origin;
    int c = 0;
    int r = 0;
    while (p < end) {
        const int b = *p++;
        if (b & sti::kTransparentRun) {
            const int n = b - sti::kTransparentRun;
            if (n > width - c) return false;
            if (n > 0) FillPixels(row + c * kBytesPerPixel, n, colours[0]);
            c += n;
            continue;
        }
        if (b > end - p || b > width - c) return false;
        if (b > 0) CopyPixels(row + c * kBytesPerPixel, p, b, colours);
        p += b;
        c += b;
        if (c == width) {
            if (++r == height) return true;  // what follows lies below the page
            row += stride;
            c = 0;
        }
    }
    return false;
}

// A small page drawn at the top-left corner of a bitmap sized to it, and a
// page of the sheet, are drawn in two passes. The runs first give the page's
// palette indices, rows one after another, in a buffer of this thread: each
// run is one copy of 16 bytes (of the data, or of zeros for a transparent
// run), and what a copy writes past its run is written again by the runs
// after it, or lies past the indices that count. The indices then become
// colours in one pass without a branch, a 4-byte store a pixel whose fourth
// byte lands on the next pixel. A page of the bitmap is put together in a
// buffer with room past its last row, and the bitmap then takes the
// buffer's memory as its pixels instead of keeping its old ones.
//
// When the runs do not cover the page, nothing is drawn: the clipped decoder
// draws the page, the runs before the one that stopped these passes at the
// same places.
constexpr int kCopy = 16;                          // bytes a run copies at once
constexpr std::size_t kIndexSlack = kCopy;         // what a run's copy writes past it
constexpr std::size_t kBufferSlack = 64;           // more than a colour store writes past a page
constexpr std::int64_t kBufferedPixels = 1 << 16;  // larger pages are drawn in the bitmap
constexpr std::size_t kBufferKept = 4 * (kBufferedPixels * kBytesPerPixel + kBufferSlack);

// The page's palette indices into `indices` (width * height + kIndexSlack
// bytes); true when the runs covered every pixel of the page, each staying
// inside its row (as DecodeWhole).
bool DecodeIndices(const std::uint8_t* data, std::size_t length, int width, int height, std::uint8_t* indices) {
    static constexpr std::uint8_t kZeros[kCopy] = {};
    const std::uint8_t* p = data;
    const std::uint8_t* const end = data + length;
    std::uint8_t* at = indices;
    int c = 0;
    int r = 0;
    while (p < end) {
        int b = *p++;
        if (b & sti::kTransparentRun) {
            // Mostly a transparent run and then a run of entries: taken as a
            // pair, the kind of the next run is rarely a surprise.
            const int n = b - sti::kTransparentRun;
            if (n > width - c) return false;
            if (n <= kCopy)
                std::memcpy(at, kZeros, kCopy);
            else
                std::memset(at, 0, static_cast<std::size_t>(n));
            at += n;
            c += n;
            if (p == end) return false;
            b = *p;
            if (b & sti::kTransparentRun) continue;
            ++p;
        }
        if (b > end - p || b > width - c) return false;
        if (b <= kCopy && end - p >= kCopy)
            std::memcpy(at, p, kCopy);
        else
            std::memcpy(at, p, static_cast<std::size_t>(b));
        at += b;
        c += b;
        p += b;
        // A run of entries that reaches the width ends the row.
        if (c == width) {
            if (++r == height) return true;  // what follows lies below the page
            c = 0;
        }
    }
    return false;
}

// 4 pixels of the palette entries `indices` from `out` on, and one byte past them.
inline void StoreBlock(std::uint8_t* out, const std::uint8_t* indices, const TStored* colours) {
    std::memcpy(out, colours + indices[0], 4);
    std::memcpy(out + 3, colours + indices[1], 4);
    std::memcpy(out + 6, colours + indices[2], 4);
    std::memcpy(out + 9, colours + indices[3], 4);
}

// n pixels of the palette entries `indices` from `out` on, and one byte past them.
void StoreColours(const std::uint8_t* indices, std::size_t n, std::uint8_t* out, const TStored* colours) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4, out += 4 * kBytesPerPixel) StoreBlock(out, indices + i, colours);
    for (; i < n; ++i, out += kBytesPerPixel) std::memcpy(out, colours + indices[i], 4);
}

// The indices of a page of at most kBufferedPixels pixels, in the buffer of
// this thread; null when the runs do not cover the page.
const std::uint8_t* PageIndices(const std::uint8_t* data, std::size_t length, int width, int height) {
    thread_local std::vector<std::uint8_t> buffer;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (buffer.size() < pixels + kIndexSlack) buffer.resize(pixels + kIndexSlack);
    return DecodeIndices(data, length, width, height, buffer.data()) ? buffer.data() : nullptr;
}

// The two passes into a buffer of width x height pixels (at most
// kBufferedPixels) and one byte more. False, with nothing drawn, when the
// runs do not cover the page.
bool DecodeTwoPass(const std::uint8_t* data, std::size_t length, int width, int height, std::uint8_t* out,
                   const TStored* colours) {
    const std::uint8_t* const indices = PageIndices(data, length, width, height);
    if (indices)
        StoreColours(indices, static_cast<std::size_t>(width) * static_cast<std::size_t>(height), out, colours);
    return indices != nullptr;
}

// A page of the sheet (at most kBufferedPixels) in the two passes, at `out`
// with rows `stride` bytes apart, each row followed by the line colour in
// the column right of it. With kBlockRoom pixels or more right of the page
// in its rows (`room`), each row is stored in whole blocks of 4 pixels: what
// a block writes past the row is the line, stored right after it, and what
// lies right of that (the next page or the band's end), drawn later. False,
// with nothing drawn, when the runs do not cover the page.
constexpr int kBlockRoom = 4;
bool DrawSheetPage(const std::uint8_t* data, std::size_t length, int width, int height, std::uint8_t* out,
                   std::size_t stride, const TStored* colours, TStored line, int room) {
    const std::uint8_t* indices = PageIndices(data, length, width, height);
    if (!indices) return false;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t lineAt = w * kBytesPerPixel;
    for (int k = 0; k < height; ++k, out += stride, indices += w) {
        if (room >= kBlockRoom) {
            // The indices past a row are those of the next, or the buffer's slack.
            std::size_t i = 0;
            do StoreBlock(out + i * kBytesPerPixel, indices + i, colours);
            while ((i += 4) < w);
        } else {
            StoreColours(indices, w, out, colours);
        }
        std::memcpy(out + lineAt, &line, kBytesPerPixel);
    }
    return true;
}

// The clipped decoder's painter: writes the runs of one page into the
// bitmap, within the clip rectangle [left, right) x [top, bottom) (already
// inside the bitmap).
class TPagePainter {
public:
    TPagePainter(TBitmap& bitmap, const TStored* colours, int left, int top, int right, int bottom)
        : bitmap_(bitmap), colours_(colours), left_(left), top_(top), right_(right), bottom_(bottom) {}

    // Paints `count` pixels of palette entry 0 at column c of row r.
    void Transparent(std::int64_t r, std::int64_t c, std::int64_t count) {
        std::uint8_t* row;
        std::int64_t from, to;
        if (!Span(r, c, count, row, from, to)) return;
        FillPixels(row + from * kBytesPerPixel, static_cast<int>(to - from), colours_[0]);
    }
    // Paints the palette entries `indices` from column c of row r on.
    void Literal(std::int64_t r, std::int64_t c, const std::uint8_t* indices, std::int64_t count) {
        std::uint8_t* row;
        std::int64_t from, to;
        if (!Span(r, c, count, row, from, to)) return;
        CopyPixels(row + from * kBytesPerPixel, indices + (from - c), static_cast<int>(to - from), colours_);
    }

private:
    // The visible columns [from, to) of a run and its row's address.
    bool Span(std::int64_t r, std::int64_t c, std::int64_t count, std::uint8_t*& row, std::int64_t& from,
              std::int64_t& to) {
        if (r < top_ || r >= bottom_) return false;
        from = std::max<std::int64_t>(c, left_);
        to = std::min<std::int64_t>(c + count, right_);
        if (from >= to) return false;
        if (r != rowIndex_) {
            rowIndex_ = r;
            rowAddress_ = bitmap_.ScanLine(static_cast<int>(r));
        }
        row = rowAddress_;
        return true;
    }

    TBitmap& bitmap_;
    const TStored* colours_;
    const int left_, top_, right_, bottom_;
    std::int64_t rowIndex_ = -1;
    std::uint8_t* rowAddress_ = nullptr;
};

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
    const int width = NotNegative(SignedSide(page.Width)), height = NotNegative(SignedSide(page.Height));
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
        bitmap.SetSize(width, height);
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
    DecodePage(page, bitmap, x, y, bitmap.Width());
    return rc::kOk;
}

void TStiDecoder::DecodePage(const TStiRecord& page, TBitmap& bitmap, int x, int y, int clipRight) const {
    const std::int64_t width = NotNegative(SignedSide(page.Width));
    const std::int64_t height = NotNegative(SignedSide(page.Height));
    const int left = static_cast<int>(std::max<std::int64_t>(x, 0));
    const int top = static_cast<int>(std::max<std::int64_t>(y, 0));
    const int right = static_cast<int>(std::min<std::int64_t>({std::int64_t(x) + width, bitmap.Width(), clipRight}));
    const int bottom = static_cast<int>(std::min<std::int64_t>(std::int64_t(y) + height, bitmap.Height()));
    if (left >= right || top >= bottom) return;
    TPagePainter paint(bitmap, StoredColours(), left, top, right, bottom);

    // The walk gives page rows and columns; the page's top-left pixel lies at (x, y).
    struct TAtOrigin {
        TPagePainter& paint;
        const std::int64_t x, y;
        bool Transparent(std::int64_t r, std::int64_t c, std::int64_t count) {
            paint.Transparent(r + y, c + x, count);
            return true;
        }
        bool Literal(std::int64_t r, std::int64_t c, const std::uint8_t* indices, std::int64_t count) {
            paint.Literal(r + y, c + x, indices, count);
            return true;
        }
    } atOrigin{paint, x, y};
    WalkPageRuns(page.Data.data(), std::min<std::size_t>(page.DataLength, page.Data.size()), width, atOrigin);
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
            const int w = NotNegative(SignedSide(page.Width));
            if (x + w + 1 >= sheetWidth_) break;
            x += w + 1;
            band.height = std::max(band.height, NotNegative(SignedSide(page.Height)));
            ++next;
        }
        if (next == band.first) {
            // Too wide for any band: alone in one.
            band.height = NotNegative(SignedSide(sti_.Page(next)->Height));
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
        const int w = std::min(NotNegative(SignedSide(page.Width)), sheetWidth_ - 2);
        const int h = NotNegative(SignedSide(page.Height));
        const std::uint8_t* const data = page.Data.data();
        const std::size_t length = std::min<std::size_t>(page.DataLength, page.Data.size());
        std::uint8_t* const at = base + static_cast<std::size_t>(x) * kBytesPerPixel;
        const bool cut = w != NotNegative(SignedSide(page.Width));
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
    const std::size_t threads = static_cast<std::size_t>(std::clamp<std::int64_t>(
        pixels / kSheetPixelsAThread, 1, std::min<std::int64_t>({cores, kMostSheetThreads, std::int64_t(bands.size())})));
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
    bitmap.SetSize(sheetWidth_, height);  // refused when the bitmap cannot hold it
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
