// BMP files.
//
// Layout (all numbers little-endian):
//   File header, 14 bytes:
//     0  "BM"
//     2  u32 file size (not relied upon)
//     6  u32 reserved
//     10 u32 offset of the pixel data from the start of the file
//   Info header at 14; its first u32 is its own size:
//     12 (OS/2 core): u16 width, u16 height, u16 planes, u16 bit count;
//        palette entries of 3 bytes (blue, green, red), 2^bits of them.
//     40 (info), 52 (v2), 56 (v3), 108 (v4), 124 (v5):
//        4  i32 width
//        8  i32 height (negative: rows top first)
//        12 u16 planes, 14 u16 bit count
//        16 u32 compression: 0 none, 1 RLE8, 2 RLE4, 3 bit fields
//        20 u32 image size, 24 i32/28 i32 resolution
//        32 u32 colours used (0: 2^bits for bits <= 8), 36 u32 important
//        40 u32 red, 44 green, 48 blue mask (52 and larger; the 40-byte
//        header with bit fields keeps them in 12 bytes right after it),
//        52 u32 alpha mask (56 and larger); v4/v5 colour space data follows.
//        Palette entries of 4 bytes (blue, green, red, 0).
//   Pixel rows bottom row first (unless the height is negative), each padded
//   to a multiple of 4 bytes. 1/4/8-bit pixels index the palette, high bits
//   first; 16-bit pixels are 5-5-5 unless bit fields say otherwise; 24-bit
//   pixels are blue, green, red; 32-bit pixels are blue, green, red, unused.
//   RLE8/RLE4 data is a stream of byte pairs (count, value): count > 0 repeats
//   the value (RLE4: its two nibbles alternately) count times; count 0 is an
//   escape: 0 end of line, 1 end of bitmap, 2 delta (two more bytes: right,
//   down), n >= 3 an absolute run of n pixels padded to a 2-byte boundary.
//
// Writing makes the 54-byte header (file header + 40-byte info header) and
// 24-bit rows bottom-up.
#include "platform/Bmp.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "platform/Bytes.h"
#include "platform/Files.h"
#include "platform/PlatformError.h"
#include "platform/WholeFile.h"

namespace {

// The fields of the layout above, for the reader and the writer.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kFileSizeAt = 2;
constexpr std::size_t kPixelDataAt = 10;
// Info header fields, from the start of the info header.
constexpr std::size_t kHeaderSizeAt = 0;
constexpr std::size_t kCoreWidthAt = 4;  // OS/2 core header
constexpr std::size_t kCoreHeightAt = 6;
constexpr std::size_t kCoreBitCountAt = 10;
constexpr std::size_t kWidthAt = 4;  // 40-byte and larger headers
constexpr std::size_t kHeightAt = 8;
constexpr std::size_t kPlanesAt = 12;
constexpr std::size_t kBitCountAt = 14;
constexpr std::size_t kCompressionAt = 16;
constexpr std::size_t kImageSizeAt = 20;
constexpr std::size_t kColoursUsedAt = 32;
constexpr std::size_t kMasksAt = 40;  // 52 and larger
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
constexpr std::uint32_t kMasksSize = 12;  // red, green, blue masks after a 40-byte header
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
// An RLE stream repeats a value at most 255 times per 2 bytes, so it cannot
// honestly describe more than about 128 pixels per byte; allow twice that
// (end-of-line and delta escapes skip pixels) plus a small picture's worth.
constexpr std::int64_t kRlePixelsPerByte = 256;
constexpr std::int64_t kRleMinPixels = 65536;
constexpr std::size_t kWrittenHeaderSize = kFileHeaderSize + kInfoHeaderSize;

[[noreturn]] void Invalid() { throw EInvalidImage("Bitmap image is not valid"); }

// A header field; a file too short to hold it is not valid.
std::uint16_t U16(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint16_t v;
    if (!TByteReader(b).U16(at, v)) Invalid();
    return v;
}

std::uint32_t U32(std::span<const std::uint8_t> b, std::size_t at) {
    std::uint32_t v;
    if (!TByteReader(b).U32(at, v)) Invalid();
    return v;
}

struct TBmpLayout {
    TBmpInfo info;
    std::size_t dataOffset = 0;
    std::vector<std::uint32_t> palette;  // blue | green << 8 | red << 16 (the bitmap's byte order)
    std::size_t paletteCount = 0;        // the entries the file gives (the rest are black)
    std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
};

TBmpLayout Parse(std::span<const std::uint8_t> bytes) {
    TBmpLayout l;
    TBmpInfo& info = l.info;
    if (bytes.size() < kFileHeaderSize + 4 || bytes[0] != 'B' || bytes[1] != 'M') Invalid();
    const std::uint32_t offBits = U32(bytes, kPixelDataAt);
    const std::size_t h = kFileHeaderSize;
    info.headerSize = U32(bytes, h + kHeaderSizeAt);
    std::uint32_t coloursUsed = 0;
    std::size_t paletteEntrySize = 4;

    if (info.headerSize == kCoreHeaderSize) {
        info.width = U16(bytes, h + kCoreWidthAt);
        info.height = U16(bytes, h + kCoreHeightAt);
        info.bitCount = U16(bytes, h + kCoreBitCountAt);
        info.compression = kBiRgb;
        paletteEntrySize = 3;
    } else if (info.headerSize == 40 || info.headerSize == 52 || info.headerSize == 56 || info.headerSize == 108 ||
               info.headerSize == 124) {
        if (bytes.size() - h < info.headerSize) Invalid();
        info.width = static_cast<std::int32_t>(U32(bytes, h + kWidthAt));
        const std::int32_t height = static_cast<std::int32_t>(U32(bytes, h + kHeightAt));
        info.bitCount = U16(bytes, h + kBitCountAt);
        info.compression = U32(bytes, h + kCompressionAt);
        coloursUsed = U32(bytes, h + kColoursUsedAt);
        if (height == std::numeric_limits<std::int32_t>::min() || info.width < 0) Invalid();
        info.topDown = height < 0;
        info.height = height < 0 ? -height : height;
    } else {
        Invalid();
    }

    const std::uint16_t bits = info.bitCount;
    switch (info.compression) {
        case kBiRgb:
            if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) Invalid();
            break;
        case kBiRle8:
            if (bits != 8 || info.topDown) Invalid();
            break;
        case kBiRle4:
            if (bits != 4 || info.topDown) Invalid();
            break;
        case kBiBitfields:
            if (bits != 16 && bits != 32) Invalid();
            break;
        default:
            Invalid();
    }

    std::size_t paletteAt = h + info.headerSize;
    if (bits == 16) {
        l.masks[0] = 0x7C00;
        l.masks[1] = 0x03E0;
        l.masks[2] = 0x001F;
    } else if (bits == 32) {
        l.masks[0] = 0x00FF0000;
        l.masks[1] = 0x0000FF00;
        l.masks[2] = 0x000000FF;
    }
    if (info.compression == kBiBitfields) {
        const std::size_t at = info.headerSize == kInfoHeaderSize ? paletteAt : h + kMasksAt;
        for (int i = 0; i < 3; ++i) l.masks[i] = U32(bytes, at + 4 * static_cast<std::size_t>(i));
        if (info.headerSize == kInfoHeaderSize) paletteAt += kMasksSize;
    }

    if (offBits < paletteAt || offBits > bytes.size()) Invalid();
    l.dataOffset = offBits;

    if (bits <= 8) {
        std::size_t count = std::size_t(1) << bits;
        if (coloursUsed != 0 && coloursUsed < count) count = coloursUsed;
        // The palette lies between the header and the pixels; a short one
        // leaves the missing colours black.
        const std::size_t room = (offBits - paletteAt) / paletteEntrySize;
        if (count > room) count = room;
        l.paletteCount = count;
        l.palette.resize(std::size_t(1) << bits, 0);
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = paletteAt + i * paletteEntrySize;
            l.palette[i] = static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
                           (static_cast<std::uint32_t>(bytes[at + 2]) << 16);
        }
    }

    // What the pixel data can justify, before anything is allocated.
    const std::uint64_t pixels = static_cast<std::uint64_t>(info.width) * static_cast<std::uint64_t>(info.height);
    const std::uint64_t available = bytes.size() - l.dataOffset;
    if (info.compression == kBiRle8 || info.compression == kBiRle4) {
        if (pixels > static_cast<std::uint64_t>(kRleMinPixels) &&
            pixels / static_cast<std::uint64_t>(kRlePixelsPerByte) > available)
            Invalid();
    } else {
        const std::uint64_t stride = (static_cast<std::uint64_t>(info.width) * bits + 31) / 32 * 4;
        if (info.height != 0 && stride > available / static_cast<std::uint64_t>(info.height)) Invalid();
    }
    return l;
}

struct TChannel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint64_t max = 0;
};

TChannel Channel(std::uint32_t mask) {
    TChannel c;
    c.mask = mask;
    if (mask != 0) {
        c.shift = std::countr_zero(mask);
        c.max = mask >> c.shift;
    }
    return c;
}

std::uint8_t Scale(const TChannel& c, std::uint32_t pixel) {
    if (c.max == 0) return 0;
    const std::uint64_t v = (pixel & c.mask) >> c.shift;
    return static_cast<std::uint8_t>((v * 255 + c.max / 2) / c.max);
}

void PutPaletted(std::uint8_t* p, const std::vector<std::uint32_t>& palette, unsigned index) {
    const std::uint32_t c = index < palette.size() ? palette[index] : 0;
    p[0] = static_cast<std::uint8_t>(c);
    p[1] = static_cast<std::uint8_t>(c >> 8);
    p[2] = static_cast<std::uint8_t>(c >> 16);
}

void DecodeUncompressed(std::span<const std::uint8_t> bytes, const TBmpLayout& l, TBitmap& bitmap) {
    const TBmpInfo& info = l.info;
    const std::size_t stride = (static_cast<std::size_t>(info.width) * info.bitCount + 31) / 32 * 4;
    const TChannel red = Channel(l.masks[0]);
    const TChannel green = Channel(l.masks[1]);
    const TChannel blue = Channel(l.masks[2]);
    const bool plain32 = info.bitCount == 32 && info.compression == kBiRgb;
    if (info.width == 0 || info.height == 0) return;  // no rows to read (see DecodeBmpIndexed)
    for (int r = 0; r < info.height; ++r) {
        const std::uint8_t* src = bytes.data() + l.dataOffset + stride * static_cast<std::size_t>(r);
        std::uint8_t* dst = bitmap.ScanLine(info.topDown ? r : info.height - 1 - r);
        const int w = info.width;
        switch (info.bitCount) {
            case 1:
                for (int x = 0; x < w; ++x) PutPaletted(dst + 3 * x, l.palette, (src[x >> 3] >> (7 - (x & 7))) & 1);
                break;
            case 4:
                for (int x = 0; x < w; ++x)
                    PutPaletted(dst + 3 * x, l.palette, (x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4));
                break;
            case 8:
                for (int x = 0; x < w; ++x) PutPaletted(dst + 3 * x, l.palette, src[x]);
                break;
            case 16:
                for (int x = 0; x < w; ++x) {
                    const std::uint32_t px = LoadU16(src + 2 * x);
                    dst[3 * x] = Scale(blue, px);
                    dst[3 * x + 1] = Scale(green, px);
                    dst[3 * x + 2] = Scale(red, px);
                }
                break;
            case 24:
                std::memcpy(dst, src, static_cast<std::size_t>(w) * 3);
                break;
            case 32:
                for (int x = 0; x < w; ++x) {
                    const std::uint8_t* s = src + 4 * x;
                    if (plain32) {
                        dst[3 * x] = s[0];
                        dst[3 * x + 1] = s[1];
                        dst[3 * x + 2] = s[2];
                    } else {
                        const std::uint32_t px = LoadU32(s);
                        dst[3 * x] = Scale(blue, px);
                        dst[3 * x + 1] = Scale(green, px);
                        dst[3 * x + 2] = Scale(red, px);
                    }
                }
                break;
        }
    }
}

// RLE data runs until the end-of-bitmap escape; data that ends early leaves
// the remaining pixels as they were (black), and pixels beyond the right edge
// or the top are dropped. put(x, row, index) takes each pixel inside the
// picture, row counted from the top.
template <typename TPut>
void WalkRle(std::span<const std::uint8_t> bytes, const TBmpLayout& l, const TPut& putPixel) {
    const TBmpInfo& info = l.info;
    const bool four = info.compression == kBiRle4;
    const std::size_t end = bytes.size();
    std::size_t pos = l.dataOffset;
    std::int64_t x = 0;
    std::int64_t y = 0;  // counted from the bottom row
    auto put = [&](unsigned index) {
        if (x < info.width && y < info.height)
            putPixel(static_cast<int>(x), static_cast<int>(info.height - 1 - y), index);
        ++x;
    };
    while (y < info.height && end - pos >= 2) {
        const unsigned count = bytes[pos];
        const unsigned value = bytes[pos + 1];
        pos += 2;
        if (count > 0) {
            // The part of a run beyond the right edge falls off the row.
            for (unsigned i = 0; i < count && x < info.width; ++i)
                put(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (end - pos < 2) break;
            x += bytes[pos];
            y += bytes[pos + 1];
            pos += 2;
        } else {
            const std::size_t dataBytes = four ? (value + 3) / 4 * 2 : (value + 1) / 2 * 2;
            if (end - pos < dataBytes) break;
            for (unsigned i = 0; i < value; ++i) {
                const unsigned index =
                    four ? ((i & 1) ? (bytes[pos + i / 2] & 0x0F) : (bytes[pos + i / 2] >> 4)) : bytes[pos + i];
                put(index);
            }
            pos += dataBytes;
        }
    }
}

void DecodeRle(std::span<const std::uint8_t> bytes, const TBmpLayout& l, TBitmap& bitmap) {
    WalkRle(bytes, l,
            [&](int x, int row, unsigned index) { PutPaletted(bitmap.ScanLine(row) + 3 * x, l.palette, index); });
}

TPixelFormat FormatOf(const TBmpLayout& l) {
    switch (l.info.bitCount) {
        case 1:
            return TPixelFormat::pf1bit;
        case 4:
            return TPixelFormat::pf4bit;
        case 8:
            return TPixelFormat::pf8bit;
        case 16:
            return (l.masks[0] == 0x7C00 && l.masks[1] == 0x03E0 && l.masks[2] == 0x001F) ? TPixelFormat::pf15bit
                                                                                          : TPixelFormat::pf16bit;
        case 32:
            return TPixelFormat::pf32bit;
        default:
            return TPixelFormat::pf24bit;
    }
}

}  // namespace

TBmpInfo ReadBmpInfo(std::span<const std::uint8_t> bytes) { return Parse(bytes).info; }

TPixelFormat ReadBmpPixelFormat(std::span<const std::uint8_t> bytes) { return FormatOf(Parse(bytes)); }

void DecodeBmp(std::span<const std::uint8_t> bytes, TBitmap& bitmap) {
    const TBmpLayout l = Parse(bytes);
    // Decode into a fresh bitmap so that a failure leaves the caller's intact.
    TBitmap result;
    result.SetSize(l.info.width, l.info.height);
    // A header without pixels gives an empty bitmap.
    if (!result.Empty()) {
        if (l.info.compression == kBiRle8 || l.info.compression == kBiRle4)
            DecodeRle(bytes, l, result);
        else
            DecodeUncompressed(bytes, l, result);
    }
    result.SetPixelFormat(FormatOf(l));
    bitmap = std::move(result);
}

namespace {

std::vector<std::uint8_t> ReadBmpBytes(const std::string& path) {
    // No BMP the bitmap can hold is larger than its pixels at 32 bits plus
    // headers and palette.
    constexpr std::size_t kLargestFile = 4 * static_cast<std::size_t>(TBitmap::kMaxPixels) + 65536;
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, kLargestFile, bytes)) throw EInvalidImage("Bitmap image is not valid: " + path);
    return bytes;
}

}  // namespace

bool DecodeBmpIndexed(std::span<const std::uint8_t> bytes, TBmpIndexed& picture) {
    const TBmpLayout l = Parse(bytes);
    if (l.info.bitCount != 8) return false;
    TBmpIndexed result;
    result.width = l.info.width;
    result.height = l.info.height;
    // Parse checked the pixels against the file, and a TBitmap's limit.
    const std::uint64_t pixels = std::uint64_t(l.info.width) * std::uint64_t(l.info.height);
    if (pixels > std::uint64_t(TBitmap::kMaxPixels)) throw EOutOfResources();
    result.indices.assign(static_cast<std::size_t>(pixels), 0);
    result.paletteCount = static_cast<int>(l.paletteCount);
    result.palette.assign(3 * std::size_t(256), 0);
    for (std::size_t i = 0; i < l.palette.size() && i < 256; ++i) {
        result.palette[3 * i] = static_cast<std::uint8_t>(l.palette[i] >> 16);
        result.palette[3 * i + 1] = static_cast<std::uint8_t>(l.palette[i] >> 8);
        result.palette[3 * i + 2] = static_cast<std::uint8_t>(l.palette[i]);
    }
    const std::size_t width = static_cast<std::size_t>(l.info.width);
    // A picture of no pixels has no rows to copy (its height alone may
    // count a billion of them in a file of 78 bytes).
    if (pixels == 0) {
        picture = std::move(result);
        return true;
    }
    if (l.info.compression == kBiRle8) {
        WalkRle(bytes, l, [&](int x, int row, unsigned index) {
            result.indices[static_cast<std::size_t>(row) * width + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(index);
        });
    } else {
        const std::size_t stride = (width * 8 + 31) / 32 * 4;
        for (int r = 0; r < l.info.height; ++r) {
            const std::uint8_t* src = bytes.data() + l.dataOffset + stride * static_cast<std::size_t>(r);
            const int row = l.info.topDown ? r : l.info.height - 1 - r;
            std::copy_n(src, width, result.indices.begin() + static_cast<std::ptrdiff_t>(row * width));
        }
    }
    picture = std::move(result);
    return true;
}

bool LoadBmpIndexedFile(const std::string& path, TBmpIndexed& picture) {
    const std::vector<std::uint8_t> bytes = ReadBmpBytes(path);
    try {
        return DecodeBmpIndexed(bytes, picture);
    } catch (const EInvalidImage&) {
        throw EInvalidImage("Bitmap image is not valid: " + path);
    }
}

void LoadBmpFile(const std::string& path, TBitmap& bitmap) {
    const std::vector<std::uint8_t> bytes = ReadBmpBytes(path);
    try {
        DecodeBmp(bytes, bitmap);
    } catch (const EInvalidImage&) {
        // Say which file: the caller may be loading many.
        throw EInvalidImage("Bitmap image is not valid: " + path);
    }
}

namespace {

// Rows of a written file are padded to 4 bytes.
std::size_t WrittenStride(int width) { return (static_cast<std::size_t>(std::max(width, 0)) * 3 + 3) / 4 * 4; }

// The 54 bytes before the pixels of a written file.
void PutWrittenHeader(std::uint8_t* out, int width, int height) {
    const std::size_t imageSize = WrittenStride(width) * static_cast<std::size_t>(std::max(height, 0));
    std::memset(out, 0, kWrittenHeaderSize);
    out[0] = 'B';
    out[1] = 'M';
    PutU32(out + kFileSizeAt, static_cast<std::uint32_t>(kWrittenHeaderSize + imageSize));
    PutU32(out + kPixelDataAt, static_cast<std::uint32_t>(kWrittenHeaderSize));
    std::uint8_t* info = out + kFileHeaderSize;
    PutU32(info + kHeaderSizeAt, kInfoHeaderSize);
    PutU32(info + kWidthAt, static_cast<std::uint32_t>(width));
    PutU32(info + kHeightAt, static_cast<std::uint32_t>(height));
    PutU16(info + kPlanesAt, 1);
    PutU16(info + kBitCountAt, 24);
    PutU32(info + kCompressionAt, kBiRgb);
    PutU32(info + kImageSizeAt, static_cast<std::uint32_t>(imageSize));
    // Resolution, colours used and important colours stay 0.
}

// Rows are written in pieces of about this many bytes.
constexpr std::size_t kWriteChunk = std::size_t(1) << 18;

}  // namespace

std::vector<std::uint8_t> EncodeBmp24(const TBitmap& bitmap) {
    const int width = bitmap.Width();
    const int height = bitmap.Height();
    const std::size_t stride = WrittenStride(width);
    std::vector<std::uint8_t> out(kWrittenHeaderSize + stride * static_cast<std::size_t>(height), 0);
    PutWrittenHeader(out.data(), width, height);
    for (int y = 0; y < height && width > 0; ++y)
        std::memcpy(out.data() + kWrittenHeaderSize + stride * static_cast<std::size_t>(height - 1 - y),
                    bitmap.ScanLine(y), bitmap.RowBytes());
    return out;
}

void SaveBmpFile(const std::string& path, const TBitmap& bitmap, TDurability durability) {
    SaveBmpRows(
        path, bitmap.Width(), bitmap.Height(), [&](int y) { return bitmap.ScanLine(y); }, durability);
}

void SaveBmpBytes(const std::string& path, std::span<const std::uint8_t> bytes, TDurability durability) {
    ReplaceFileContents(path, bytes, durability);
}

void SaveBmpRows(const std::string& path, int width, int height, const TBmpRows& row, TDurability durability) {
    const std::size_t stride = WrittenStride(width);
    const std::size_t rowBytes = static_cast<std::size_t>(std::max(width, 0)) * 3;
    ReplaceFile(
        path,
        [&](int fd) {
            try {
                std::vector<std::uint8_t> chunk(kWrittenHeaderSize);
                chunk.reserve(
                    std::min(kWriteChunk, kWrittenHeaderSize + stride * static_cast<std::size_t>(std::max(height, 0))) +
                    stride);
                PutWrittenHeader(chunk.data(), width, height);
                for (int y = height - 1; y >= 0 && width > 0; --y) {
                    const std::uint8_t* pixels = row(y);
                    chunk.insert(chunk.end(), pixels, pixels + rowBytes);
                    chunk.resize(chunk.size() + stride - rowBytes, 0);
                    if (chunk.size() >= kWriteChunk) {
                        if (!WriteAll(fd, std::span<const std::uint8_t>(chunk))) return false;
                        chunk.clear();
                    }
                }
                return WriteAll(fd, std::span<const std::uint8_t>(chunk));
            } catch (const std::bad_alloc&) {
                return false;  // the rows could not be made: a write that did not complete
            } catch (const EOutOfResources&) {
                return false;
            }
        },
        durability);
}
