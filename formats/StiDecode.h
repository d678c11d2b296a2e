// The page decoder's inner loops: free functions over one indexed page's
// bytes (the transparent-run encoding of StiLayout.h) and its size. They
// decode into palette indices, into rows of blue, green, red in a bitmap
// (whole, or clipped), one row at a time, and reduced on the fly; and they
// tell a damaged page from a sound one. TSti draws through them
// (StiRender.cpp, StiPng.cpp); the thumbnailer and the GdkPixbuf loader
// decode huge pages a row at a time through them.
//
// A page is sound when its runs fill every one of its rows exactly, top to
// bottom, as the encoder writes them: each row ends with the literal run
// that reaches its width, no run reaches past it, and the data do not end
// before the last row (bytes after the last row are ignored). A page of no
// pixels is sound whatever its data. A page whose entry claims data the file
// does not hold is damaged even when its runs happen to be whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Bitmap.h"

struct TStiRecord;

namespace stidecode {

// A colour as the BGR decoders store it: 4 bytes whose first three are
// blue, green, red (one 4-byte store a pixel, its fourth byte landing on
// the next pixel).
using TStored = std::uint32_t;

inline constexpr int kBytesPerPixel = 3;

// The stored colours of a palette of 256 x (red, green, blue).
void StoredPalette(const std::uint8_t* palette, TStored (&colours)[256]);
// The bytes a run's block copy may write past the run: an index buffer
// given to DecodeIndices holds width * height + kIndexSlack bytes.
inline constexpr std::size_t kIndexSlack = 16;
// More than a colour store writes past a page of BGR pixels.
inline constexpr std::size_t kBufferSlack = 64;
// Pages of at most this many pixels are drawn in two passes through a
// buffer of the thread (DecodeTwoPass, DrawSheetPage); larger ones straight
// into their bitmap.
inline constexpr std::int64_t kBufferedPixels = 1 << 16;
inline constexpr std::size_t kBufferKept = 4 * (kBufferedPixels * kBytesPerPixel + kBufferSlack);

// --- damage
// Why the runs of a width x height page do not fill it as a sound page's do
// (above), in words ("its runs end in row 3 of 22"), or "" for a sound page.
std::string RunsDamage(const std::uint8_t* data, std::size_t length, std::uint32_t width, std::uint32_t height);
// RunsDamage of a page read from a file, and first whether the file holds
// all the data its entry claims.
std::string PageDamage(const TStiRecord& page);

// --- palette indices
// The page's indices, rows top first, into `indices` (width * height +
// kIndexSlack bytes), each run copied as a block. True when the page is
// sound; false as soon as a run does not fit (what was written by then is
// what DecodeIndicesClipped writes there).
bool DecodeIndices(const std::uint8_t* data, std::size_t length, int width, int height, std::uint8_t* indices);
// Any page, sound or not, into `indices` (width * height bytes, which the
// caller has filled with 0): runs are clipped to the page's rectangle, as
// the bitmap decoder clips them.
void DecodeIndicesClipped(const std::uint8_t* data, std::size_t length, std::int64_t width, std::int64_t height,
                          std::uint8_t* indices);

// --- blue, green, red
// n >= 1 pixels of one colour from p on; nothing after them is touched.
void FillPixels(std::uint8_t* p, int n, TStored colour);
// Columns [from, to) of a row of BGR pixels in one colour.
void FillSpan(std::uint8_t* row, int from, int to, TStored colour);
// The indices' colours, n pixels from `out` on, and one byte past them.
void StoreColours(const std::uint8_t* indices, std::size_t n, std::uint8_t* out, const TStored* colours);
// The page drawn with its top-left pixel at `origin`, rows `stride` bytes
// apart, all inside the bitmap. True when the page is sound; false when it
// gave up at the first run that does not fit (the clipped decoder then
// draws the same pixels there, and the rest).
bool DecodeWhole(const std::uint8_t* data, std::size_t length, int width, int height, std::uint8_t* origin,
                 std::size_t stride, const TStored* colours);
// A page of at most kBufferedPixels pixels in two passes (indices, then
// colours without a branch) into `out`, width * height pixels and
// kBufferSlack bytes more. False, with nothing drawn, unless the page is
// sound.
bool DecodeTwoPass(const std::uint8_t* data, std::size_t length, int width, int height, std::uint8_t* out,
                   const TStored* colours);
// A page of the sheet (at most kBufferedPixels) in the two passes, at `out`
// with rows `stride` bytes apart, each row followed by `line` in the column
// right of it; `room` pixels lie right of the page in its rows. False, with
// nothing drawn, unless the page is sound.
bool DrawSheetPage(const std::uint8_t* data, std::size_t length, int width, int height, std::uint8_t* out,
                   std::size_t stride, const TStored* colours, TStored line, int room);
// Any page drawn with its top-left corner at (x, y) of `bitmap`, writing
// only inside the page's rectangle, the bitmap and the columns left of
// clipRight.
void DecodeClipped(const std::uint8_t* data, std::size_t length, std::int64_t width, std::int64_t height,
                   TBitmap& bitmap, int x, int y, int clipRight, const TStored* colours);

// --- one row at a time
// The rows of one page, in any order, without the whole page held: one walk
// over the runs notes where each row begins (8 bytes a row), and a row is
// decoded when asked for. Rows the data do not reach hold entry 0 (indices)
// or black (colours), as the clipped decoders leave them. The page's bytes
// must stay valid.
class TPageRows {
public:
    TPageRows(const std::uint8_t* data, std::size_t length, int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Row y's palette indices (Width() bytes), valid until the next call.
    const std::uint8_t* Indices(int y);
    // Row y as blue, green, red (Width() pixels), valid until the next call.
    const std::uint8_t* Bgr(int y, const TStored* colours);

private:
    const std::uint8_t* data_;
    std::size_t length_;
    int width_, height_;
    std::vector<std::size_t> starts_;  // where each row's runs begin; length_ for rows the data do not reach
    std::vector<std::uint8_t> indices_;
    std::vector<std::uint8_t> bgr_;
};

// --- reduced on the fly
// The page reduced to outWidth x outHeight (no larger than the page) as
// red, green, blue, alpha (not premultiplied), rows `stride` bytes apart:
// each output pixel is the average of the page's box it covers, taken over
// premultiplied alpha; `rgba` gives each palette entry's colour and alpha.
// Holds one decoded row and one row of sums at a time.
void DecodeReducedRgba(const std::uint8_t* data, std::size_t length, int width, int height,
                       const std::uint8_t (&rgba)[256 * 4], int outWidth, int outHeight, std::uint8_t* out,
                       std::size_t stride);

}  // namespace stidecode
