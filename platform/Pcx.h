// PCX pictures, read and written by hand: the format is a 128-byte header,
// a byte-oriented run-length stream and a palette, too small to want a
// library (Debian packages none that reads and writes it without a whole
// toolkit).
//
// Reading follows the PCX definition: each line is `BytesPerLine` bytes for
// each plane in turn, and the bytes past a line's pixels are padding that is
// dropped. It reads
//   - 8 bits in one plane: indices into the 256-colour palette after the
//     0x0C byte at the file's end;
//   - 1 bit in one plane: black and white;
//   - 1 bit in 2, 3 or 4 planes (plane k gives bit k of the index) and
//     4 bits in one plane (two pixels a byte, the high nibble first): indices
//     into the 16 colours of the header (the standard EGA colours for a
//     version 3 file, which has none);
//   - 8 bits in 3 planes (red, green, blue lines): true colour.
// Anything else (2-bit CGA pictures, whose colours the header names only
// through the CGA's own palettes; 4 planes of 8 bits; other depths) is refused
// with the reason, as is a file that is damaged: a header that is no PCX
// header, x-max below x-min, more pixels than a bitmap holds, lines shorter
// than their pixels, pixel data the file's bytes cannot hold, a stream that
// ends before the picture does, an 8-bit picture without its palette. Every
// check happens before the pixels' memory is taken: a claim of 65535 x 65535
// in a small file is refused on its header.
//
// Writing makes the one kind of PCX the game reads straight: version 5,
// 8 bits, one plane, bytes per line equal to the width, each line run-length
// coded on its own, then 0x0C and the 768-byte palette.
//
// Errors are EPcxError (an EInvalidImage, so an EPlatformError): "Cannot
// read PCX file <name>: <reason>", with Kind() telling a file that is no PCX
// from a damaged one and from a depth that is not read. Memory the system
// will not give raises EOutOfResources, a file that cannot be read or written
// EFileError.
//
// Example:
//   TPcxImage pcx = LoadPcxFile("b_map.pcx");
//   if (!pcx.TrueColour) { ... pcx.Indices[y * pcx.Width + x] indexes pcx.Palette ... }
//   SavePcxFile("copy.pcx", EncodePcx(w, h, indices, palette768));
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Files.h"
#include "platform/PlatformError.h"

// The header's fields as stored.
struct TPcxHeader {
    std::uint8_t Manufacturer = 0;  // 10 in every PCX file
    std::uint8_t Version = 0;       // 0, 2, 3, 4 or 5
    std::uint8_t Encoding = 0;      // 1: run-length
    std::uint8_t BitsPerPixel = 0;  // bits of one pixel in one plane
    std::uint16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    std::uint16_t HorizontalDpi = 0, VerticalDpi = 0;
    std::array<std::uint8_t, 48> EgaPalette{};  // 16 entries of red, green, blue
    std::uint8_t Planes = 0;
    std::uint16_t BytesPerLine = 0;  // of one plane's line
    std::uint16_t PaletteType = 0;   // 1 colour or black and white, 2 grey

    // The picture's sides (x-max - x-min + 1); 0 when x-max lies below x-min.
    int Width() const { return XMax < XMin ? 0 : XMax - XMin + 1; }
    int Height() const { return YMax < YMin ? 0 : YMax - YMin + 1; }
};

struct TPcxImage {
    TPcxHeader Header;
    int Width = 0;
    int Height = 0;

    // An indexed picture: Width x Height indices, rows top first, into
    // Palette (256 entries of red, green, blue; PaletteCount of them are the
    // file's own: 2, 16 or 256, the rest black).
    bool TrueColour = false;
    std::vector<std::uint8_t> Indices;
    std::array<std::uint8_t, 768> Palette{};
    int PaletteCount = 0;

    // A true-colour picture: Width x Height pixels of red, green, blue.
    std::vector<std::uint8_t> Rgb;
};

// What kind of PCX a file is not.
enum class TPcxFault {
    kNotPcx,       // no PCX header
    kDamaged,      // a PCX header, but the file cannot hold what it claims
    kUnsupported,  // a depth or plane count that is not read
};

class EPcxError : public EInvalidImage {
public:
    EPcxError(TPcxFault fault, const std::string& message) : EInvalidImage(message), fault_(fault) {}
    TPcxFault Kind() const { return fault_; }

private:
    TPcxFault fault_;
};

// The size of the header, where the pixel data begins.
inline constexpr std::size_t kPcxHeaderSize = 128;
// The largest side a PCX written by EncodePcx may have (bytes per line is
// 16 bits).
inline constexpr int kMaxPcxSide = 65535;

// True when the bytes begin as a PCX header does: manufacturer 10, a known
// version, encoding 0 or 1, 1, 2, 4 or 8 bits per pixel.
bool IsPcxSignature(std::span<const std::uint8_t> bytes);
// The header of a PCX held in memory; raises EPcxError (kNotPcx) when the
// bytes are shorter than the header or do not begin as IsPcxSignature says.
// `name` is the file named in errors.
TPcxHeader ReadPcxHeader(std::span<const std::uint8_t> bytes, const std::string& name);
// Parses a PCX held in memory; raises EPcxError as described above and
// EOutOfResources.
TPcxImage DecodePcx(std::span<const std::uint8_t> bytes, const std::string& name);
// Reads a whole file; raises EFileError "Cannot open file <path>" or "Cannot
// read file <path>", else as DecodePcx.
TPcxImage LoadPcxFile(const std::string& path);
// The bytes of a file that is read as a PCX (or TGA): raises EFileError as
// LoadPcxFile does, and EPcxError (kDamaged) for a file larger than any
// picture a bitmap holds could need.
std::vector<std::uint8_t> ReadPictureFileBytes(const std::string& path);

// Any decoded PCX as a 24-bit bitmap (PixelFormat pf8bit, pf4bit or pf1bit
// for an indexed picture, pf24bit for true colour).
void PcxToBitmap(const TPcxImage& pcx, TBitmap& bitmap);

// The PCX of an 8-bit picture as the game reads it: `indices` holds
// width x height bytes, rows top first; `palette` the 256 entries. Raises
// EPlatformError when a side is below 1 or above kMaxPcxSide or `indices`
// is too short.
std::vector<std::uint8_t> EncodePcx(int width, int height, std::span<const std::uint8_t> indices,
                                    const std::array<std::uint8_t, 768>& palette);
// Writes encoded bytes through ReplaceFileContents (platform/Files.h).
// Raises EFileError "Cannot create file <path>" or "Cannot write file <path>".
void SavePcxFile(const std::string& path, std::span<const std::uint8_t> bytes,
                 TDurability durability = TDurability::kKept);

// A problem the game has with a PCX file, in the words the user sees.
struct TPcxProblem {
    bool Error = false;  // the game refuses the file; otherwise it reads it wrongly
    std::string Text;
};
// The problems the game's reader has with the file's bytes: it refuses a
// file whose manufacturer is not 10 or whose encoding is not 1 (and one too
// short for the header); it reads a picture skewed whose bytes per line are
// not its width, or that has more than one plane or other than 8 bits; it
// takes the last 768 bytes as the palette whether or not 0x0C stands before
// them; it decodes width x height pixels from the bytes between the header
// and those 768 (runs going on across lines) and reads on past them when
// they end first, which is an error. Empty for a file the game reads as it
// is meant. Never raises.
std::vector<TPcxProblem> PcxGameProblems(std::span<const std::uint8_t> bytes);
