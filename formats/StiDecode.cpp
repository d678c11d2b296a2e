// The page decoder's inner loops (StiDecode.h says what each gives).
//
// Written by hand: the run encoding is the game's own, and no library
// decodes it. Sound pages, the common case, take loops that check each run
// once against the room left in its row and copy it as a block: a literal
// run's indices with one 16-byte copy (what it writes past the run is
// written again by the runs after it, or lies in the buffer's slack), a
// transparent run's zeros the same way, and colours with one 4-byte store a
// pixel whose fourth byte lands on the next pixel. There is no test a pixel.
// The first run that does not fit sends the page to the clipped decoders,
// which walk the runs (StiRuns.h) with a clip test a run.
#include "formats/StiDecode.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "formats/Sti.h"
#include "formats/StiLayout.h"
#include "formats/StiRuns.h"

namespace stidecode {

// n >= 1 pixels from p on: all but the last with one 4-byte store (its
// fourth byte lands on the next pixel of the run, stored right after), the
// last with three bytes, so nothing after the run is touched.
// Past the first kFillBlock pixels, a long run is copied from what it already
// holds, in steps that double.
constexpr int kFillBlock = 16;
void FillPixels(std::uint8_t* p, int n, TStored colour) {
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
namespace {

void CopyPixels(std::uint8_t* p, const std::uint8_t* indices, int n, const TStored* colours) {
    for (; n > 1; --n, p += kBytesPerPixel, ++indices) std::memcpy(p, colours + *indices, 4);
    std::memcpy(p, colours + *indices, 3);
}
}  // namespace

void FillSpan(std::uint8_t* row, int from, int to, TStored colour) {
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
constexpr int kCopy = static_cast<int>(kIndexSlack);  // bytes a run copies at once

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
        // A run of entries that reaches the width ends the row (without a
        // branch: where rows end follows no pattern a predictor learns).
        const int ended = c == width;
        r += ended;
        c &= ended - 1;
        if (r == height) return true;  // what follows lies below the page
    }
    return false;
}

namespace {

// 4 pixels of the palette entries `indices` from `out` on, and one byte past them.
inline void StoreBlock(std::uint8_t* out, const std::uint8_t* indices, const TStored* colours) {
    std::memcpy(out, colours + indices[0], 4);
    std::memcpy(out + 3, colours + indices[1], 4);
    std::memcpy(out + 6, colours + indices[2], 4);
    std::memcpy(out + 9, colours + indices[3], 4);
}

}  // namespace

// n pixels of the palette entries `indices` from `out` on, and one byte past them.
void StoreColours(const std::uint8_t* indices, std::size_t n, std::uint8_t* out, const TStored* colours) {
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4, out += 4 * kBytesPerPixel) StoreBlock(out, indices + i, colours);
    for (; i < n; ++i, out += kBytesPerPixel) std::memcpy(out, colours + indices[i], 4);
}

namespace {

// The indices of a page of at most kBufferedPixels pixels, in the buffer of
// this thread; null when the runs do not cover the page.
const std::uint8_t* ThreadIndices(const std::uint8_t* data, std::size_t length, int width, int height) {
    thread_local std::vector<std::uint8_t> buffer;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (buffer.size() < pixels + kIndexSlack) buffer.resize(pixels + kIndexSlack);
    return DecodeIndices(data, length, width, height, buffer.data()) ? buffer.data() : nullptr;
}

}  // namespace

// The two passes into a buffer of width x height pixels (at most
// kBufferedPixels) and one byte more. False, with nothing drawn, when the
// runs do not cover the page.
bool DecodeTwoPass(const std::uint8_t* data, std::size_t length, int width, int height, std::uint8_t* out,
                   const TStored* colours) {
    const std::uint8_t* const indices = ThreadIndices(data, length, width, height);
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
    const std::uint8_t* indices = ThreadIndices(data, length, width, height);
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

namespace {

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

void DecodeClipped(const std::uint8_t* data, std::size_t length, std::int64_t width, std::int64_t height,
                   TBitmap& bitmap, int x, int y, int clipRight, const TStored* colours) {
    if (width <= 0 || height <= 0) return;
    const int left = static_cast<int>(std::max<std::int64_t>(x, 0));
    const int top = static_cast<int>(std::max<std::int64_t>(y, 0));
    const int right = static_cast<int>(std::min<std::int64_t>({std::int64_t(x) + width, bitmap.Width(), clipRight}));
    const int bottom = static_cast<int>(std::min<std::int64_t>(std::int64_t(y) + height, bitmap.Height()));
    if (left >= right || top >= bottom) return;
    TPagePainter paint(bitmap, colours, left, top, right, bottom);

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
    WalkPageRuns(data, length, width, atOrigin);
}

void DecodeIndicesClipped(const std::uint8_t* data, std::size_t length, std::int64_t width, std::int64_t height,
                          std::uint8_t* indices) {
    if (width <= 0 || height <= 0) return;
    // Columns past the width and rows past the height are dropped, as the
    // bitmap decoder drops them. Transparent runs leave entry 0, which the
    // buffer already holds.
    struct TIndexWriter {
        std::uint8_t* indices;
        const std::int64_t width, height;
        bool Transparent(std::int64_t r, std::int64_t, std::int64_t) { return r < height; }
        bool Literal(std::int64_t r, std::int64_t c, const std::uint8_t* from, std::int64_t count) {
            if (r >= height) return false;
            if (c >= width) return true;
            const std::int64_t n = std::min(count, width - c);
            if (n > 0) std::memcpy(indices + r * width + c, from, static_cast<std::size_t>(n));
            return true;
        }
    } writer{indices, width, height};
    WalkPageRuns(data, length, width, writer);
}

std::string RunsDamage(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) return {};
    const auto rows = [&](std::uint64_t r) {
        return "its data end in row " + std::to_string(r) + ", with " + std::to_string(r) + " of its " +
               std::to_string(height) + " rows filled";
    };
    const auto past = [&](std::uint64_t r, std::uint64_t reach) {
        return "the runs of row " + std::to_string(r) + " reach " + std::to_string(reach) +
               " pixels, past the page's width of " + std::to_string(width);
    };
    std::size_t p = 0;
    std::uint64_t r = 0, c = 0;
    while (p < length) {
        const unsigned b = data[p++];
        if (b & sti::kTransparentRun) {
            const unsigned n = b - sti::kTransparentRun;
            if (n > width - c) return past(r, c + n);
            c += n;
            continue;
        }
        if (b > length - p) return rows(r);
        if (b > width - c) return past(r, c + b);
        p += b;
        c += b;
        if (c == width) {
            if (++r == height) return {};
            c = 0;
        }
    }
    return rows(r);
}

std::string PageDamage(const TStiRecord& page) {
    if (page.MissingLength != 0) {
        const std::uint64_t claimed = std::uint64_t(page.DataLength) + page.MissingLength;
        return "its " + std::to_string(claimed) + " bytes of data at byte " + std::to_string(page.DataOffset) +
               " of the data area reach past the end of the file, which holds " + std::to_string(page.DataLength) +
               " of them";
    }
    return RunsDamage(page.Data.data(), std::min<std::size_t>(page.DataLength, page.Data.size()), page.Width,
                      page.Height);
}

void StoredPalette(const std::uint8_t* palette, TStored (&colours)[256]) {
    for (int i = 0; i < 256; ++i) {
        const std::uint8_t bytes[4] = {palette[3 * i + 2], palette[3 * i + 1], palette[3 * i], 0};
        std::memcpy(&colours[i], bytes, sizeof colours[i]);
    }
}

// --- one row at a time

TPageRows::TPageRows(const std::uint8_t* data, std::size_t length, int width, int height)
    : data_(data), length_(length), width_(std::max(width, 0)), height_(std::max(height, 0)) {
    starts_.assign(static_cast<std::size_t>(height_), length_);
    indices_.resize(static_cast<std::size_t>(width_));
    bgr_.resize(static_cast<std::size_t>(width_) * kBytesPerPixel + kBufferSlack);
    if (height_ == 0) return;
    // The same steps as WalkPageRuns: a row ends after the literal run that
    // reaches the width.
    starts_[0] = 0;
    std::size_t p = 0;
    std::int64_t r = 0, c = 0;
    while (p < length_) {
        const std::uint8_t b = data_[p];
        std::size_t n;
        if (b & sti::kTransparentRun) {
            c += b - sti::kTransparentRun;
            if (++p >= length_) break;
            if (data_[p] & sti::kTransparentRun) continue;
            n = data_[p++];
        } else {
            n = b;
            ++p;
        }
        n = std::min(n, length_ - p);
        c += static_cast<std::int64_t>(n);
        p += n;
        if (c >= width_) {
            c = 0;
            if (++r >= height_) break;
            starts_[static_cast<std::size_t>(r)] = p;
        }
    }
}

const std::uint8_t* TPageRows::Indices(int y) {
    std::fill(indices_.begin(), indices_.end(), std::uint8_t{0});
    if (y < 0 || y >= height_) return indices_.data();
    const std::size_t at = starts_[static_cast<std::size_t>(y)];
    // The walk from the row's start: its row 0 is row y.
    struct TRowWriter {
        std::uint8_t* out;
        const std::int64_t width;
        bool Transparent(std::int64_t r, std::int64_t, std::int64_t) { return r == 0; }
        bool Literal(std::int64_t r, std::int64_t c, const std::uint8_t* from, std::int64_t count) {
            if (r != 0) return false;
            if (c < width) std::memcpy(out + c, from, static_cast<std::size_t>(std::min(count, width - c)));
            return true;
        }
    } writer{indices_.data(), width_};
    WalkPageRuns(data_ + at, length_ - at, width_, writer);
    return indices_.data();
}

const std::uint8_t* TPageRows::Bgr(int y, const TStored* colours) {
    std::fill(bgr_.begin(), bgr_.end(), std::uint8_t{0});
    if (y < 0 || y >= height_ || width_ == 0) return bgr_.data();
    const std::size_t at = starts_[static_cast<std::size_t>(y)];
    struct TRowPainter {
        std::uint8_t* out;
        const std::int64_t width;
        const TStored* colours;
        bool Transparent(std::int64_t r, std::int64_t c, std::int64_t count) {
            if (r != 0) return false;
            const std::int64_t n = std::min(count, width - c);
            if (n > 0) FillPixels(out + c * kBytesPerPixel, static_cast<int>(n), colours[0]);
            return true;
        }
        bool Literal(std::int64_t r, std::int64_t c, const std::uint8_t* from, std::int64_t count) {
            if (r != 0) return false;
            const std::int64_t n = std::min(count, width - c);
            if (n > 0) CopyPixels(out + c * kBytesPerPixel, from, static_cast<int>(n), colours);
            return true;
        }
    } painter{bgr_.data(), width_, colours};
    WalkPageRuns(data_ + at, length_ - at, width_, painter);
    return bgr_.data();
}

// --- reduced on the fly

void DecodeReducedRgba(const std::uint8_t* data, std::size_t length, int width, int height,
                       const std::uint8_t (&rgba)[256 * 4], int outWidth, int outHeight, std::uint8_t* out,
                       std::size_t stride) {
    if (width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0) return;
    outWidth = std::min(outWidth, width);
    outHeight = std::min(outHeight, height);
    TPageRows rows(data, length, width, height);
    // Column x of the page falls in the box of output column x * outWidth / width.
    std::vector<std::uint32_t> column(static_cast<std::size_t>(width));
    std::vector<std::uint32_t> across(static_cast<std::size_t>(outWidth), 0);
    for (int x = 0; x < width; ++x) {
        column[static_cast<std::size_t>(x)] = static_cast<std::uint32_t>(std::int64_t(x) * outWidth / width) * 4;
        ++across[column[static_cast<std::size_t>(x)] / 4];
    }
    // Each entry's colour premultiplied by its alpha, and the alpha.
    std::uint32_t weighted[256 * 4];
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 4; ++k)
            weighted[i * 4 + k] = k == 3 ? rgba[i * 4 + 3] : std::uint32_t(rgba[i * 4 + k]) * rgba[i * 4 + 3];
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(outWidth) * 4);
    for (int j = 0; j < outHeight; ++j) {
        const int from = static_cast<int>(std::int64_t(j) * height / outHeight);
        const int to = static_cast<int>(std::int64_t(j + 1) * height / outHeight);
        std::fill(sums.begin(), sums.end(), 0);
        for (int y = from; y < to; ++y) {
            const std::uint8_t* indices = rows.Indices(y);
            for (int x = 0; x < width; ++x) {
                const std::uint32_t* w = weighted + indices[x] * 4;
                std::uint64_t* s = sums.data() + column[static_cast<std::size_t>(x)];
                s[0] += w[0];
                s[1] += w[1];
                s[2] += w[2];
                s[3] += w[3];
            }
        }
        std::uint8_t* q = out + static_cast<std::size_t>(j) * stride;
        for (int i = 0; i < outWidth; ++i, q += 4) {
            const std::uint64_t* s = sums.data() + static_cast<std::size_t>(i) * 4;
            const std::uint64_t area = std::uint64_t(across[static_cast<std::size_t>(i)]) * std::uint64_t(to - from);
            q[3] = static_cast<std::uint8_t>(s[3] / area);
            for (int k = 0; k < 3; ++k) q[k] = static_cast<std::uint8_t>(s[3] ? s[k] / s[3] : 0);
        }
    }
}

}  // namespace stidecode
