// TGA pictures (see Tga.h).
//
// Layout (all numbers little-endian):
//   0  u8 length of the image id that follows the header
//   1  u8 colour map type (0: none)
//   2  u8 image type (2: uncompressed true colour)
//   3  u16 first colour map entry, 5 u16 colour map length, 7 u8 entry bits
//   8  u16 x origin, 10 u16 y origin
//   12 u16 width, 14 u16 height
//   16 u8 bits a pixel: 16 (little-endian words, bits 10-14 red, 5-9 green,
//      0-4 blue) or 24 (blue, green, red)
//   17 u8 descriptor: bits 0-3 attribute bits, bit 4 right to left, bit 5
//      rows top down
//   18 the image id, then the colour map, then the rows (bottom row first
//   unless bit 5 is set), each width x bytes a pixel, nothing between them.
#include "platform/Tga.h"

#include "platform/Bytes.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"
#include "platform/WholeFile.h"
#include "platform/Text.h"

namespace {

constexpr std::size_t kHeaderSize = 18;
constexpr std::size_t kIdLengthAt = 0;
constexpr std::size_t kColourMapTypeAt = 1;
constexpr std::size_t kImageTypeAt = 2;
constexpr std::size_t kColourMapLengthAt = 5;
constexpr std::size_t kColourMapBitsAt = 7;
constexpr std::size_t kWidthAt = 12;
constexpr std::size_t kHeightAt = 14;
constexpr std::size_t kPixelBitsAt = 16;
constexpr std::size_t kDescriptorAt = 17;
constexpr std::uint8_t kTrueColour = 2;
constexpr std::uint8_t kTopDown = 0x20;
constexpr std::uint8_t kRightToLeft = 0x10;

[[noreturn]] void Refuse(const std::string& name, const std::string& reason) {
    throw EInvalidImage("Cannot read TGA file " + name + ": " + reason);
}

// A 5-bit channel widened to 8 bits by repeating its top bits.
std::uint8_t Widen5(unsigned v) { return static_cast<std::uint8_t>((v << 3) | (v >> 2)); }

}  // namespace

bool IsTgaName(const std::string& path) { return SameText(ExtractFileExt(path), ".tga"); }

void DecodeTga(std::span<const std::uint8_t> bytes, const std::string& name, TBitmap& bitmap) {
    TByteReader r(bytes);
    std::uint8_t idLength = 0, mapType = 0, type = 0, mapBits = 0, bits = 0, descriptor = 0;
    std::uint16_t mapLength = 0, width = 0, height = 0;
    if (!r.Has(0, kHeaderSize)) Refuse(name, "the file is shorter than a TGA header");
    r.U8(kIdLengthAt, idLength);
    r.U8(kColourMapTypeAt, mapType);
    r.U8(kImageTypeAt, type);
    r.U16(kColourMapLengthAt, mapLength);
    r.U8(kColourMapBitsAt, mapBits);
    r.U16(kWidthAt, width);
    r.U16(kHeightAt, height);
    r.U8(kPixelBitsAt, bits);
    r.U8(kDescriptorAt, descriptor);
    if (type != kTrueColour)
        Refuse(name, "image type " + std::to_string(type) + " is not read (only 2, uncompressed true colour)");
    if (bits != 16 && bits != 24) Refuse(name, std::to_string(bits) + " bits a pixel is not read (only 16 and 24)");
    if (descriptor & kRightToLeft) Refuse(name, "rows stored right to left are not read");
    if (width == 0 || height == 0) Refuse(name, "the picture has no pixels");
    if (static_cast<std::int64_t>(width) * height > TBitmap::kMaxPixels)
        Refuse(name,
               std::to_string(width) + " x " + std::to_string(height) + " pixels are more than a picture may hold");
    // A colour map of a true-colour file is skipped, as the id is.
    const std::uint64_t mapBytes = mapType ? static_cast<std::uint64_t>(mapLength) * ((mapBits + 7u) / 8u) : 0;
    const std::uint64_t start = kHeaderSize + idLength + mapBytes;
    const std::size_t pixelBytes = bits / 8u;
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * pixelBytes;
    if (!r.Has(start, rowBytes * height))
        Refuse(name, "the file is cut short: " + std::to_string(width) + " x " + std::to_string(height) +
                         " pixels need " + std::to_string(start + rowBytes * height) + " bytes, the file holds " +
                         std::to_string(bytes.size()));
    TBitmap out;
    out.SetSize(width, height);
    const bool topDown = descriptor & kTopDown;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src =
            bytes.data() + start + static_cast<std::uint64_t>(topDown ? y : height - 1 - y) * rowBytes;
        std::uint8_t* dst = out.ScanLine(y);
        for (int x = 0; x < width; ++x, src += pixelBytes, dst += 3) {
            if (bits == 24) {
                dst[0] = src[0];
                dst[1] = src[1];
                dst[2] = src[2];
            } else {
                const unsigned w = LoadU16(src);
                dst[0] = Widen5(w & 0x1F);
                dst[1] = Widen5((w >> 5) & 0x1F);
                dst[2] = Widen5((w >> 10) & 0x1F);
            }
        }
    }
    out.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap = std::move(out);
}

void LoadTgaFile(const std::string& path, TBitmap& bitmap) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, kLargestPictureFile, bytes)) Refuse(path, "the file is too large");
    DecodeTga(bytes, path, bitmap);
}
