// PNG files, read and written through libpng.
//
// Reading keeps a palette image as it is stored: a palette PNG (any bit
// depth) gives one 8-bit index per pixel, the palette entries as stored and
// the tRNS alpha of the first entries. Every other colour type (grey, grey +
// alpha, RGB, RGBA, 16-bit channels, interlaced) is converted to the 24-bit
// bitmap plus one alpha byte per pixel. The grAb chunk (x then y, signed
// 32-bit big-endian) gives a picture's offsets; the private pgRc chunk (16
// bytes, ancillary and safe to copy) carries an STI page's record of the
// block of per-page records (a pgRc of another size is dropped).
//
// Writing makes three kinds of file: an 8-bit palette PNG with all 256
// entries, a tRNS chunk that makes entry 0 see-through and an optional grAb
// chunk and an optional pgRc chunk; a 24-bit RGB PNG (also with an optional
// grAb); and a 32-bit RGBA
// PNG (thumbnails).
//
// A file that is not a PNG or is damaged (bad CRC in any chunk, bad zlib
// data, truncated, a chunk longer than the file or an ancillary chunk over
// 1 MB, sides larger than kMaxPngSide, more pixels than a bitmap holds or
// than the file's compressed data could possibly unpack to) raises
// EInvalidImage "Cannot read PNG file <name>: <reason>". Nothing is
// allocated for the pixels before the header has passed those checks; memory
// the system will not give raises EOutOfResources, a file that cannot be
// opened, created or written EFileError (all of them EPlatformError).
//
// Example:
//   TPngImage png = LoadPngFile("page.png");
//   if (png.Indexed) { ... png.Indices[y * png.Width + x] indexes png.Palette ... }
//   TBitmap rgb; std::vector<std::uint8_t> alpha;
//   PngToBitmap(png, rgb, alpha);   // any PNG as 24 bits + alpha
//   SavePngFile("copy.png", EncodePalettePng(w, h, indices, palette768, &offset));
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Files.h"

// The largest width or height a PNG may claim to be read.
inline constexpr std::int32_t kMaxPngSide = 1 << 20;

// A picture's offsets as the grAb chunk holds them.
struct TPngOffset {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    bool operator==(const TPngOffset&) const = default;
};

// The 16 bytes of a pgRc chunk.
using TPngPageRecord = std::array<std::uint8_t, 16>;

struct TPngImage {
    int Width = 0;
    int Height = 0;

    // A palette PNG: Indices holds Width x Height indices, rows top first;
    // Palette holds 3 bytes (red, green, blue) for each of the file's 1 to
    // 256 entries; PaletteAlpha the tRNS alpha of the first entries (entries
    // past its end are opaque). An index may point past the palette's end
    // when the file says so; PngToBitmap shows such a pixel black.
    bool Indexed = false;
    std::vector<std::uint8_t> Indices;
    std::vector<std::uint8_t> Palette;
    std::vector<std::uint8_t> PaletteAlpha;

    // Any other PNG: the pixels (PixelFormat pf24bit) and Width x Height
    // alpha bytes (255 where the file has no alpha).
    TBitmap Bitmap;
    std::vector<std::uint8_t> Alpha;

    // The grAb chunk, when the file has one.
    bool HasOffset = false;
    TPngOffset Offset;

    // The pgRc chunk, when the file has one.
    bool HasPageRecord = false;
    TPngPageRecord PageRecord{};

    // The number of palette entries.
    int PaletteCount() const { return static_cast<int>(Palette.size() / 3); }
    // The alpha of palette entry i (255 when tRNS does not reach it).
    std::uint8_t EntryAlpha(int i) const { return i < static_cast<int>(PaletteAlpha.size()) ? PaletteAlpha[i] : 255; }
};

// True when the bytes begin with the PNG signature.
bool IsPngSignature(std::span<const std::uint8_t> bytes);
// True when the file can be opened and begins with the PNG signature.
bool IsPngFile(const std::string& path);
// The sides a PNG file's header claims and the file's size, read without
// decoding anything; false when the file cannot be read or is no PNG.
bool ReadPngHeader(const std::string& path, std::uint32_t& width, std::uint32_t& height, std::uint64_t& fileBytes);
// Parses a PNG held in memory; `name` is the file named in errors. Raises
// EPlatformError as described above.
TPngImage DecodePng(std::span<const std::uint8_t> bytes, const std::string& name);
// Reads a whole file; raises EPlatformError "Cannot open file <path>" when it
// cannot be opened, else as DecodePng.
TPngImage LoadPngFile(const std::string& path);

// Any decoded PNG as a 24-bit bitmap (PixelFormat pf8bit for a palette
// image, pf24bit otherwise) and one alpha byte per pixel.
void PngToBitmap(const TPngImage& png, TBitmap& bitmap, std::vector<std::uint8_t>& alpha);

// Whether a palette PNG marks entry 0 see-through: an STI page's pixels of
// entry 0 are not drawn; a PCX or another opaque picture has none such.
enum class TPngEntry0 { kSeeThrough, kOpaque };
// An 8-bit palette PNG: `indices` holds width x height bytes, rows top
// first; `palette` all 256 entries as red, green, blue; entry 0 is written
// see-through (tRNS) unless `entry0` is kOpaque, every other entry opaque.
// A grAb chunk is written when `offset` is given, a pgRc chunk when
// `record` is. Raises EPlatformError when the sizes do not fit.
std::vector<std::uint8_t> EncodePalettePng(int width, int height, std::span<const std::uint8_t> indices,
                                           const std::array<std::uint8_t, 768>& palette,
                                           const TPngOffset* offset = nullptr, const TPngPageRecord* record = nullptr,
                                           TPngEntry0 entry0 = TPngEntry0::kSeeThrough);
// The rows of a palette picture, top first: row y's indices, valid until
// the next call.
using TPngIndexRows = std::function<const std::uint8_t*(int y)>;
// Writes the file that SavePngFile(path, EncodePalettePng(width, height,
// ...)) writes, byte for byte, taking the rows one at a time from `row`
// instead of holding the picture: a huge page's file is written holding one
// stripe of its rows. Raises as EncodePalettePng and SavePngFile.
void SavePalettePngRows(const std::string& path, int width, int height, const TPngIndexRows& row,
                        const std::array<std::uint8_t, 768>& palette, const TPngOffset* offset = nullptr,
                        const TPngPageRecord* record = nullptr, TPngEntry0 entry0 = TPngEntry0::kSeeThrough,
                        TDurability durability = TDurability::kKept);
// A sheet of all pages as an 8-bit palette PNG, as EncodePalettePng writes
// it (entry 0 see-through, no grAb or pgRc), deflated harder: by default
// at a level that keeps the file within a few per cent of what the PNG
// optimisers make of it at their usual effort, and with `smallest` at
// libdeflate's strongest levels (several times the time, still a small
// part of an optimiser's). The same indices and palette come back.
std::vector<std::uint8_t> EncodeSheetPng(int width, int height, std::span<const std::uint8_t> indices,
                                         const std::array<std::uint8_t, 768>& palette, bool smallest = false);
// The CRC-32 of a picture's pixels as its PNG holds them, rows top first:
// one index a pixel for a palette picture, red, green and blue for any
// other (a sheet's JSON records its sheet's so). PngPixelsCrc gives the
// same for the decoded file.
std::uint32_t PalettePixelsCrc(std::span<const std::uint8_t> indices);
std::uint32_t RgbPixelsCrc(const TBitmap& bitmap);
std::uint32_t PngPixelsCrc(const TPngImage& png);
// A 24-bit RGB PNG of the bitmap, with grAb when `offset` is given.
std::vector<std::uint8_t> EncodeRgbPng(const TBitmap& bitmap, const TPngOffset* offset = nullptr);
// A 32-bit RGBA PNG: `rgba` holds width x height pixels of red, green, blue
// and alpha (not premultiplied), rows top first. Raises EPlatformError when
// the sizes do not fit.
std::vector<std::uint8_t> EncodeRgbaPng(int width, int height, std::span<const std::uint8_t> rgba);

// Writes encoded bytes to a file through ReplaceFileContents (platform/
// Files.h): a failure never leaves a half-written file. Raises EFileError
// "Cannot create file <path>" or "Cannot write file <path>".
void SavePngFile(const std::string& path, std::span<const std::uint8_t> bytes,
                 TDurability durability = TDurability::kKept);
