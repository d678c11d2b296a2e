// Palette PNGs (pages and sheets): written here, not through libpng, so
// that a large picture (a sheet) can be deflated by libdeflate, which at
// equal size takes a fraction of zlib's time, on several threads; a page
// stays with zlib (see Deflate).
//
// What the file holds is what libpng would write for the same picture:
// IHDR (8-bit palette), PLTE of all 256 entries, tRNS making entry 0
// see-through, grAb when an offset is given, pgRc when a page record is,
// then the pixels, every row
// unfiltered (indices do not gain from the row filters), as one zlib
// stream in IDAT, and IEND.
//
// The level and the use of threads were chosen by measuring the real font's
// sheet (643 x 1614, four distinct indices) against `optipng -o2` of the
// same picture (157,023 bytes), on a machine loaded 7 to 8:
//   zlib level 6 (libpng's default, before): 1.091 times, 72 ms;
//   zlib levels 1 to 3, Z_RLE: 1.31 to 1.43 times, 10 to 21 ms;
//   zlib level 9: 1.002 times, 0.7 s;
//   libdeflate level 4: 1.092 times; 5 and 6: 1.071 times (5 in 27 ms, 6 in
//   45 ms); 7: 1.052 times, 72 to 89 ms; 8: 1.007 times, 217 ms.
// Level 5 is the smallest file that keeps the sheet's PNG within twice the
// time of its BMP: in 8 stripes it deflates in 6 to 9 ms (level 7 takes 12
// to 21 ms, with 1.055 times the size). No row filter helps: every filter
// (libpng's adaptive choice) makes the file 14 to 27 % larger. Measured
// again side by side against the BMP at load 7 and 12: 15 stripes at level
// 6, 7, 8 or 9 give 1.074, 1.060, 1.022, 1.010 times optipng's size in
// 1.83 to 4.50 times the BMP's time, and a quarter to a third of the
// stripes at level 8 (the rest at 7) 1.047 to 1.050 in 2.5 to 3.0 times,
// against level 5's 1.7 to 1.9: nothing holds both the size and twice the
// BMP's time while other work shares the cores, so level 5 stays.
//
// A sheet (EncodeSheetPng) is one picture a run, so it is deflated harder,
// measured on the same sheet against `optipng -o2 -nb -nc -np` (157,023
// bytes; optipng -o7 finds no smaller file): libdeflate level 8 in 15
// stripes 1.021 times, level 7 1.053; every other stripe at 8, the rest at
// 7, 1.040 in 0.72 of level 8's time, which is the default. Row filters
// were tried once more for sheets, by choosing Up for a row where it
// leaves fewer non-zero bytes or where the row repeats the one above:
// 1.00 to 1.61 times the file of no filter, so every row stays unfiltered.
// `--smallest`: level 11 in stripes of 64 KB (and 12 as well for a stripe
// under 32 KB, the smaller kept): 0.927 times optipng -o7's file, in 0.05
// of optipng -o2's time.
//
// A picture of many rows is cut into stripes of whole rows, each deflated
// on its own thread as a raw stream. A page's stripe holds at most
// kLargestPageStripe bytes of rows, so that a huge page can be written a
// stripe at a time as its rows are made (SavePalettePngRows), into the
// same file as the whole picture's encoding gives. Every stripe but the last then has its
// final-block flag cleared and ends with an empty stored block (as zlib's
// sync flush ends a piece), so that the pieces, byte-aligned, make one
// stream. Where the final block of a stripe begins is found by inflating
// it block by block (zlib's Z_BLOCK).
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Files.h"
#include "platform/PlatformError.h"
#include "platform/Png.h"
#include "platform/PngWriting.h"
#include "platform/WorkPool.h"

namespace {

constexpr int kLevel = 5;
// A sheet: one picture a run, so stronger levels pay (see the top).
constexpr int kSheetLevel = 8;
constexpr int kSmallestLevels[] = {11, 12};
constexpr std::size_t kBothLevelsBelow = std::size_t(32) << 10;

// How hard a picture is deflated: a page (one of thousands), a sheet, or
// a sheet as small as it can be made here.
enum class TEffort { kPage, kSheet, kSmallest };
// Pictures of up to kSmallPicture bytes of rows: zlib, as below.
constexpr std::size_t kSmallPicture = 16 * 1024;
constexpr int kSmallLevel = 6;
constexpr int kSmallMemLevel = 1;
// Rows are cut into stripes of at least this many bytes, on at most
// kMaxThreads threads.
constexpr std::size_t kStripeBytes = std::size_t(128) << 10;
constexpr unsigned kMaxThreads = 8;
// 16 MB: a page of 16,000 x 16,000 pixels is written holding one stripe.
constexpr std::size_t kLargestPageStripe = std::size_t(16) << 20;
constexpr std::size_t kSheetStripeBytes = std::size_t(64) << 10;
constexpr unsigned kMaxSheetThreads = 16;
constexpr int kPaletteEntries = 256;
constexpr std::size_t kMaxChunk = std::size_t(1) << 30;
using pngwrite::kSignature;
using pngwrite::PutBe32;
using pngwrite::PutChunk;
// zlib's header for a 32 KB window, "default" compression (the check bits
// make 0x789C a multiple of 31).
constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x9C};
// An empty stored block after the three header bits: length 0 and its
// complement.
constexpr std::uint8_t kEmptyStored[4] = {0x00, 0x00, 0xFF, 0xFF};

// The compressor of this thread for pages (PngWriting.h).
libdeflate_compressor* Compressor() { return pngwrite::ThreadCompressor(kLevel); }

// Raw deflate of `raw`; empty when memory runs out. A small picture (a
// page) goes through zlib at level 6 with its smallest hash table, kept
// for the thread and reset for each picture: libdeflate clears tables of
// tens of kilobytes for every call, which costs more than a page's
// deflating (7,108 pages of the real font: 11 us a page against 4), while
// on a page's few hundred bytes it saves next to nothing.
std::vector<std::uint8_t> Deflate(const std::uint8_t* raw, std::size_t size) {
    if (size <= kSmallPicture) {
        struct TStream {
            z_stream z{};
            bool ready = deflateInit2(&z, kSmallLevel, Z_DEFLATED, -15, kSmallMemLevel, Z_DEFAULT_STRATEGY) == Z_OK;
            ~TStream() {
                if (ready) deflateEnd(&z);
            }
        };
        thread_local TStream stream;
        if (!stream.ready || deflateReset(&stream.z) != Z_OK) return {};
        std::vector<std::uint8_t> out(deflateBound(&stream.z, static_cast<uLong>(size)) + 8);
        stream.z.next_in = const_cast<Bytef*>(raw);
        stream.z.avail_in = static_cast<uInt>(size);
        stream.z.next_out = out.data();
        stream.z.avail_out = static_cast<uInt>(out.size());
        if (deflate(&stream.z, Z_FINISH) != Z_STREAM_END) return {};
        out.resize(stream.z.total_out);
        return out;
    }
    libdeflate_compressor* compressor = Compressor();
    if (!compressor) return {};
    std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(compressor, size) + 8);
    const std::size_t n = libdeflate_deflate_compress(compressor, raw, size, out.data(), out.size());
    out.resize(n);
    return out;
}

// Raw deflate of `raw` at `level` by a compressor made for the call;
// empty when memory runs out.
std::vector<std::uint8_t> DeflateAt(const std::uint8_t* raw, std::size_t size, int level) {
    struct TFree {
        void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    };
    const std::unique_ptr<libdeflate_compressor, TFree> compressor(libdeflate_alloc_compressor(level));
    if (!compressor) return {};
    std::vector<std::uint8_t> out(libdeflate_deflate_compress_bound(compressor.get(), size) + 8);
    out.resize(libdeflate_deflate_compress(compressor.get(), raw, size, out.data(), out.size()));
    return out;
}

// One stripe (number `stripe`) deflated with the effort asked for: a
// sheet's at kSheetLevel, every other stripe one level less; with
// kSmallest, level 11,
// and for a small stripe also 12, the smaller kept (on the real font's
// stripes of 64 KB level 11 is as small as 12 in 0.83 of its time; on a
// small sheet, 12 is up to 10 % smaller).
std::vector<std::uint8_t> DeflatePiece(const std::uint8_t* raw, std::size_t size, TEffort effort, int stripe) {
    if (effort == TEffort::kPage) return Deflate(raw, size);
    if (effort == TEffort::kSheet) return DeflateAt(raw, size, stripe % 2 ? kSheetLevel - 1 : kSheetLevel);
    if (size >= kBothLevelsBelow) return DeflateAt(raw, size, kSmallestLevels[0]);
    std::vector<std::uint8_t> best;
    for (const int level : kSmallestLevels) {
        std::vector<std::uint8_t> piece = DeflateAt(raw, size, level);
        if (piece.empty()) return {};
        if (best.empty() || piece.size() < best.size()) best = std::move(piece);
    }
    return best;
}

// Makes a complete raw stream the non-final piece of a longer one: the bit
// that marks its last block is cleared, and an empty stored block ends it
// on a byte boundary. False when the stream does not inflate (which only a
// fault here could cause).
bool MakeNonFinal(std::vector<std::uint8_t>& piece) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    std::vector<std::uint8_t> sink(std::size_t(1) << 16);
    z.next_in = piece.data();
    z.avail_in = static_cast<uInt>(piece.size());
    // Z_BLOCK stops at every block boundary, also right after the final
    // block (before the padding to the byte is dropped): data_type then
    // gives the bits of the last byte taken that are not yet used, +64 once
    // the final block has begun, +128 at a boundary.
    std::uint64_t blockStart = 0;  // the bit at which the current block's header begins
    std::uint64_t finalStart = 0, end = 0;
    bool inFinal = false, ended = false;
    int r = Z_OK;
    while (!ended) {
        z.next_out = sink.data();
        z.avail_out = static_cast<uInt>(sink.size());
        r = inflate(&z, Z_BLOCK);
        if (r != Z_OK) break;
        const std::uint64_t at = std::uint64_t(z.total_in) * 8 - static_cast<std::uint64_t>(z.data_type & 63);
        if ((z.data_type & 64) && !inFinal) {
            inFinal = true;
            finalStart = blockStart;
        }
        if (z.data_type & 128) {
            blockStart = at;
            if (inFinal) {
                end = at;
                ended = true;
            }
        }
    }
    inflateEnd(&z);
    if (!ended) return false;
    piece[static_cast<std::size_t>(finalStart >> 3)] &= static_cast<std::uint8_t>(~(1u << (finalStart & 7)));
    // Bits past the end are cleared; three zero bits (not final, stored)
    // follow the end, then the padding to the byte.
    piece.resize(static_cast<std::size_t>((end + 3 + 7) / 8), 0);
    if (end & 7) piece[static_cast<std::size_t>(end >> 3)] &= static_cast<std::uint8_t>((1u << (end & 7)) - 1);
    piece.insert(piece.end(), kEmptyStored, kEmptyStored + sizeof kEmptyStored);
    return true;
}

// The threads that deflate `rawSize` bytes of rows with `effort`.
std::size_t StripeThreads(std::size_t rawSize, int height, TEffort effort) {
    const unsigned cores = TWorkPool::Cores();
    // A sheet's stronger levels are spread more thinly, over every core.
    const bool sheet = effort != TEffort::kPage;
    const std::size_t byBytes = rawSize / (sheet ? kSheetStripeBytes : kStripeBytes);
    const std::size_t most = std::min(cores, sheet ? kMaxSheetThreads : kMaxThreads);
    return std::clamp<std::size_t>(std::min<std::size_t>(byBytes, most), 1, static_cast<std::size_t>(height));
}

// The stripes `rawSize` bytes of rows are deflated in: one a thread, and
// for a page, as many more as keep each within kLargestPageStripe.
int StripeCount(std::size_t rawSize, int height, TEffort effort) {
    std::size_t stripes = StripeThreads(rawSize, height, effort);
    if (effort == TEffort::kPage)
        stripes = std::max(stripes, std::min<std::size_t>((rawSize + kLargestPageStripe - 1) / kLargestPageStripe,
                                                          static_cast<std::size_t>(height)));
    return static_cast<int>(stripes);
}

// The first row of stripe s of `stripes`.
int StripeRow(int height, int s, int stripes) { return static_cast<int>(std::int64_t(height) * s / stripes); }

// The zlib stream of the rows (each led by its filter byte).
std::vector<std::uint8_t> ZlibStream(const std::vector<std::uint8_t>& raw, std::size_t rowBytes, int height,
                                     TEffort effort) {
    const int stripes = StripeCount(raw.size(), height, effort);
    std::vector<std::vector<std::uint8_t>> pieces(static_cast<std::size_t>(stripes));
    std::vector<char> ok(static_cast<std::size_t>(stripes), 0);
    auto work = [&](int s) {
        const std::size_t first = rowBytes * static_cast<std::size_t>(StripeRow(height, s, stripes));
        const std::size_t last = rowBytes * static_cast<std::size_t>(StripeRow(height, s + 1, stripes));
        try {
            pieces[static_cast<std::size_t>(s)] = DeflatePiece(raw.data() + first, last - first, effort, s);
            ok[static_cast<std::size_t>(s)] = !pieces[static_cast<std::size_t>(s)].empty() &&
                                              (s == stripes - 1 || MakeNonFinal(pieces[static_cast<std::size_t>(s)]));
        } catch (const std::bad_alloc&) {
            ok[static_cast<std::size_t>(s)] = 0;
        }
    };
    TWorkPool::Shared().ForEach(std::size_t(stripes), StripeThreads(raw.size(), height, effort),
                                [&](std::size_t s) { work(int(s)); });
    for (std::size_t s = 0; s < pieces.size(); ++s)
        if (!ok[s]) throw EOutOfResources();

    std::size_t total = sizeof kZlibHeader + 4;
    for (const auto& p : pieces) total += p.size();
    std::vector<std::uint8_t> stream;
    stream.reserve(total);
    stream.insert(stream.end(), kZlibHeader, kZlibHeader + sizeof kZlibHeader);
    for (const auto& p : pieces) stream.insert(stream.end(), p.begin(), p.end());
    PutBe32(stream, libdeflate_adler32(1, raw.data(), raw.size()));
    return stream;
}

void CheckSides(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxPngSide || height > kMaxPngSide)
        throw EPlatformError("Cannot write PNG: a picture of " + std::to_string(width) + " x " +
                             std::to_string(height) + " pixels cannot be stored");
}

// The file's bytes before its pixels: the signature, IHDR, PLTE, tRNS,
// grAb and pgRc as asked for. `out` is added to.
void PutHead(std::vector<std::uint8_t>& out, int width, int height, const std::array<std::uint8_t, 768>& palette,
             const TPngOffset* offset, const TPngPageRecord* record, TPngEntry0 entry0) {
    out.insert(out.end(), kSignature, kSignature + sizeof kSignature);
    std::uint8_t header[13] = {};
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(width) >> (24 - 8 * i));
        header[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(height) >> (24 - 8 * i));
    }
    header[8] = 8;  // bit depth
    header[9] = 3;  // palette
    PutChunk(out, "IHDR", header, sizeof header);
    PutChunk(out, "PLTE", palette.data(), 3 * kPaletteEntries);
    if (entry0 == TPngEntry0::kSeeThrough) {
        const std::uint8_t seeThrough = 0;
        PutChunk(out, "tRNS", &seeThrough, 1);
    }
    if (offset) {
        std::uint8_t grab[8];
        for (int i = 0; i < 4; ++i) {
            grab[i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(offset->X) >> (24 - 8 * i));
            grab[4 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(offset->Y) >> (24 - 8 * i));
        }
        PutChunk(out, "grAb", grab, sizeof grab);
    }
    if (record) PutChunk(out, "pgRc", record->data(), record->size());
}

std::vector<std::uint8_t> EncodeIndexed(int width, int height, std::span<const std::uint8_t> indices,
                                        const std::array<std::uint8_t, 768>& palette, const TPngOffset* offset,
                                        const TPngPageRecord* record, TPngEntry0 entry0, TEffort effort) {
    CheckSides(width, height);
    if (indices.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        throw EPlatformError("Cannot write PNG: the indices do not fill the picture");
    try {
        const std::size_t rowBytes = static_cast<std::size_t>(width) + 1;
        std::vector<std::uint8_t> raw(rowBytes * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(raw.data() + rowBytes * y + 1, indices.data() + static_cast<std::size_t>(width) * y,
                        static_cast<std::size_t>(width));  // filter byte 0: none
        const std::vector<std::uint8_t> stream = ZlibStream(raw, rowBytes, height, effort);
        raw = {};

        std::vector<std::uint8_t> out;
        out.reserve(stream.size() + 1024);
        PutHead(out, width, height, palette, offset, record, entry0);
        for (std::size_t at = 0; at < stream.size(); at += kMaxChunk)
            PutChunk(out, "IDAT", stream.data() + at, std::min(kMaxChunk, stream.size() - at));
        PutChunk(out, "IEND", nullptr, 0);
        return out;
    } catch (const std::bad_alloc&) {
        throw EOutOfResources();
    }
}

}  // namespace

std::vector<std::uint8_t> EncodePalettePng(int width, int height, std::span<const std::uint8_t> indices,
                                           const std::array<std::uint8_t, 768>& palette, const TPngOffset* offset,
                                           const TPngPageRecord* record, TPngEntry0 entry0) {
    return EncodeIndexed(width, height, indices, palette, offset, record, entry0, TEffort::kPage);
}

std::vector<std::uint8_t> EncodeSheetPng(int width, int height, std::span<const std::uint8_t> indices,
                                         const std::array<std::uint8_t, 768>& palette, bool smallest) {
    return EncodeIndexed(width, height, indices, palette, nullptr, nullptr, TPngEntry0::kSeeThrough,
                         smallest ? TEffort::kSmallest : TEffort::kSheet);
}

void SavePalettePngRows(const std::string& path, int width, int height, const TPngIndexRows& row,
                        const std::array<std::uint8_t, 768>& palette, const TPngOffset* offset,
                        const TPngPageRecord* record, TPngEntry0 entry0, TDurability durability) {
    CheckSides(width, height);
    const std::size_t rowBytes = static_cast<std::size_t>(width) + 1;
    const std::size_t rawSize = rowBytes * static_cast<std::size_t>(height);
    const int stripes = StripeCount(rawSize, height, TEffort::kPage);
    ReplaceFile(
        path,
        [&](int fd) {
            try {
                // The stripes one after another, each deflated as EncodePalettePng
                // deflates it; only the deflated stream is kept until IDAT's
                // length is known.
                std::vector<std::uint8_t> stream(kZlibHeader, kZlibHeader + sizeof kZlibHeader);
                std::vector<std::uint8_t> raw;
                std::uint32_t adler = 1;
                for (int s = 0; s < stripes; ++s) {
                    const int first = StripeRow(height, s, stripes), last = StripeRow(height, s + 1, stripes);
                    raw.resize(rowBytes * static_cast<std::size_t>(last - first));
                    for (int y = first; y < last; ++y) {
                        std::uint8_t* q = raw.data() + rowBytes * static_cast<std::size_t>(y - first);
                        q[0] = 0;  // filter byte 0: none
                        std::memcpy(q + 1, row(y), static_cast<std::size_t>(width));
                    }
                    adler = libdeflate_adler32(adler, raw.data(), raw.size());
                    std::vector<std::uint8_t> piece = DeflatePiece(raw.data(), raw.size(), TEffort::kPage, s);
                    if (piece.empty() || (s < stripes - 1 && !MakeNonFinal(piece))) return false;
                    stream.insert(stream.end(), piece.begin(), piece.end());
                }
                raw = {};
                PutBe32(stream, adler);
                std::vector<std::uint8_t> out;
                PutHead(out, width, height, palette, offset, record, entry0);
                if (!WriteAll(fd, std::span<const std::uint8_t>(out))) return false;
                for (std::size_t at = 0; at < stream.size(); at += kMaxChunk) {
                    const std::size_t length = std::min(kMaxChunk, stream.size() - at);
                    out.clear();
                    PutBe32(out, static_cast<std::uint32_t>(length));
                    out.insert(out.end(), {'I', 'D', 'A', 'T'});
                    std::uint32_t crc = libdeflate_crc32(0, out.data() + 4, 4);
                    crc = libdeflate_crc32(crc, stream.data() + at, length);
                    if (!WriteAll(fd, std::span<const std::uint8_t>(out)) ||
                        !WriteAll(fd, std::span<const std::uint8_t>(stream.data() + at, length)))
                        return false;
                    out.clear();
                    PutBe32(out, crc);
                    if (!WriteAll(fd, std::span<const std::uint8_t>(out))) return false;
                }
                out.clear();
                PutChunk(out, "IEND", nullptr, 0);
                return WriteAll(fd, std::span<const std::uint8_t>(out));
            } catch (const std::bad_alloc&) {
                return false;  // the rows could not be made: a write that did not complete
            } catch (const EOutOfResources&) {
                return false;
            }
        },
        durability);
}

std::uint32_t PalettePixelsCrc(std::span<const std::uint8_t> indices) {
    return libdeflate_crc32(0, indices.data(), indices.size());
}

std::uint32_t RgbPixelsCrc(const TBitmap& bitmap) {
    std::uint32_t crc = 0;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(std::max(bitmap.Width(), 0)) * 3);
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* p = bitmap.ScanLine(y);
        for (std::size_t x = 0; x < row.size(); x += 3) {
            row[x] = p[x + 2];
            row[x + 1] = p[x + 1];
            row[x + 2] = p[x];
        }
        crc = libdeflate_crc32(crc, row.data(), row.size());
    }
    return crc;
}

std::uint32_t PngPixelsCrc(const TPngImage& png) {
    return png.Indexed ? PalettePixelsCrc(png.Indices) : RgbPixelsCrc(png.Bitmap);
}
