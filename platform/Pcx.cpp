// PCX pictures (see Pcx.h for what is read and written).
//
// Layout (all numbers little-endian):
//   Header, 128 bytes:
//     0  u8 manufacturer, 10
//     1  u8 version: 0, 2, 3 (no palette in the header), 4, 5 (a 256-colour
//        palette may follow the pixels)
//     2  u8 encoding: 1 run-length (0, stored, is read as well)
//     3  u8 bits per pixel in one plane: 1, 2, 4 or 8
//     4  u16 x-min, 6 u16 y-min, 8 u16 x-max, 10 u16 y-max (inclusive:
//        width = x-max - x-min + 1)
//     12 u16 horizontal dpi, 14 u16 vertical dpi
//     16 48 bytes: 16 palette entries of red, green, blue
//     64 u8 reserved, 0
//     65 u8 planes
//     66 u16 bytes per line of one plane (at least width x bits / 8; the
//        rest of a line is padding)
//     68 u16 palette type: 1 colour or black and white, 2 grey
//     70 u16 horizontal and 72 u16 vertical screen size (version 5), then
//        zeros up to byte 128
//   Pixel data at 128: for each line, top first, the bytes per line of each
//   plane in turn, as one run-length stream: a byte of 0xC0 or more repeats
//   the next byte (byte & 0x3F) times, any other byte stands for itself.
//   Some writers let a run go on into the next line; the reader allows it.
//   256-colour palette (8-bit pictures of one plane): the file's last 769
//   bytes, 0x0C and 256 entries of red, green, blue.
#include "platform/Pcx.h"

#include <algorithm>

#include "platform/Bytes.h"
#include "platform/WholeFile.h"

namespace {

// The fields of the layout above, for the reader and the writer.
constexpr std::size_t kManufacturerAt = 0;
constexpr std::size_t kVersionAt = 1;
constexpr std::size_t kEncodingAt = 2;
constexpr std::size_t kBitsPerPixelAt = 3;
constexpr std::size_t kXMinAt = 4;
constexpr std::size_t kYMinAt = 6;
constexpr std::size_t kXMaxAt = 8;
constexpr std::size_t kYMaxAt = 10;
constexpr std::size_t kHorizontalDpiAt = 12;
constexpr std::size_t kVerticalDpiAt = 14;
constexpr std::size_t kEgaPaletteAt = 16;
constexpr std::size_t kPlanesAt = 65;
constexpr std::size_t kBytesPerLineAt = 66;
constexpr std::size_t kPaletteTypeAt = 68;
constexpr std::uint8_t kManufacturer = 10;
constexpr std::uint8_t kVersionNoPalette = 3;
constexpr std::uint8_t kVersionWritten = 5;
constexpr std::uint8_t kEncodingStored = 0;
constexpr std::uint8_t kEncodingRle = 1;
constexpr std::uint16_t kPaletteTypeColour = 1;
constexpr std::uint16_t kDpiWritten = 72;
constexpr std::uint8_t kPaletteMarker = 0x0C;
constexpr std::size_t kPaletteSize = 768;
constexpr std::size_t kPaletteTail = 1 + kPaletteSize;  // 0x0C and the palette
constexpr std::uint8_t kRunFlag = 0xC0;
constexpr std::uint8_t kRunCountMask = 0x3F;
constexpr int kLongestRun = 63;

// The standard EGA colours, for a version 3 file whose header holds none.
constexpr std::uint8_t kEgaColours[48] = {0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00, 0xAA, 0xAA,
                                          0xAA, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0xAA, 0x55, 0x00, 0xAA, 0xAA, 0xAA,
                                          0x55, 0x55, 0x55, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0x55, 0xFF, 0xFF,
                                          0xFF, 0x55, 0x55, 0xFF, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF};

[[noreturn]] void Refuse(TPcxFault fault, const std::string& name, const std::string& reason) {
    throw EPcxError(fault, "Cannot read PCX file " + name + ": " + reason);
}

// How a picture of the header's depth is read.
enum class TLayout { kIndexed8, kMono, kPlanar, kNibbles, kRgb };

TLayout LayoutOf(const TPcxHeader& h, const std::string& name) {
    const int bits = h.BitsPerPixel, planes = h.Planes;
    if (bits == 8 && planes == 1) return TLayout::kIndexed8;
    if (bits == 8 && planes == 3) return TLayout::kRgb;
    if (bits == 1 && planes == 1) return TLayout::kMono;
    if (bits == 1 && planes >= 2 && planes <= 4) return TLayout::kPlanar;
    if (bits == 4 && planes == 1) return TLayout::kNibbles;
    if (bits == 2 && planes == 1)
        Refuse(TPcxFault::kUnsupported, name,
               "2-bit CGA pictures are not read (their colours are named through the CGA's own palettes)");
    Refuse(TPcxFault::kUnsupported, name,
           std::to_string(bits) + " bits per pixel in " + std::to_string(planes) +
               " planes is not a depth that is read (8 bits in 1 or 3 planes, 1 bit in 1 to 4, 4 bits in 1)");
}

// The bytes of one plane's line that hold pixels.
std::uint64_t LineBytesNeeded(const TPcxHeader& h, int width) {
    return (static_cast<std::uint64_t>(width) * h.BitsPerPixel + 7) / 8;
}

// Fills `out` from the run-length stream, going on from where the last call
// stopped (a run may reach into the next line). False when the stream ends
// first.
class TRunReader {
public:
    TRunReader(std::span<const std::uint8_t> data, bool stored) : data_(data), stored_(stored) {}

    bool Fill(std::uint8_t* out, std::size_t length) {
        std::size_t done = 0;
        while (done < length) {
            if (left_ > 0) {
                const std::size_t n = left_ < length - done ? left_ : length - done;
                std::fill(out + done, out + done + n, value_);
                done += n;
                left_ -= n;
                continue;
            }
            if (at_ >= data_.size()) return false;
            const std::uint8_t b = data_[at_++];
            if (stored_ || b < kRunFlag) {
                out[done++] = b;
                continue;
            }
            if (at_ >= data_.size()) return false;
            value_ = data_[at_++];
            left_ = b & kRunCountMask;
        }
        return true;
    }

private:
    std::span<const std::uint8_t> data_;
    bool stored_;
    std::size_t at_ = 0;
    std::size_t left_ = 0;
    std::uint8_t value_ = 0;
};

// How many of `wanted` pixels the game decodes from `stream` before it runs
// out: its reader takes runs across lines and stops at the picture's last
// pixel, cutting a run that goes past it.
std::uint64_t GameStreamPixels(const TByteReader& stream, std::uint64_t wanted) {
    std::uint64_t got = 0;
    std::uint64_t at = 0;
    std::uint8_t b = 0, value = 0;
    while (got < wanted && stream.U8(at, b)) {
        if (b < kRunFlag) {
            ++got, ++at;
            continue;
        }
        if (!stream.U8(at + 1, value)) break;
        got += std::min<std::uint64_t>(b & kRunCountMask, wanted - got);
        at += 2;
    }
    return got;
}

std::string Sides(const TPcxHeader& h) {
    return "x " + std::to_string(h.XMin) + " to " + std::to_string(h.XMax) + ", y " + std::to_string(h.YMin) + " to " +
           std::to_string(h.YMax);
}

}  // namespace

bool IsPcxSignature(std::span<const std::uint8_t> bytes) {
    TByteReader r(bytes);
    std::uint8_t manufacturer = 0, version = 0, encoding = 0, bits = 0;
    if (!r.Has(0, kPcxHeaderSize) || !r.U8(kManufacturerAt, manufacturer) || !r.U8(kVersionAt, version) ||
        !r.U8(kEncodingAt, encoding) || !r.U8(kBitsPerPixelAt, bits))
        return false;
    const bool knownVersion = version == 0 || (version >= 2 && version <= 5);
    const bool knownBits = bits == 1 || bits == 2 || bits == 4 || bits == 8;
    return manufacturer == kManufacturer && knownVersion && (encoding == kEncodingStored || encoding == kEncodingRle) &&
           knownBits;
}

TPcxHeader ReadPcxHeader(std::span<const std::uint8_t> bytes, const std::string& name) {
    if (bytes.size() < kPcxHeaderSize) Refuse(TPcxFault::kNotPcx, name, "the file is shorter than a PCX header");
    if (!IsPcxSignature(bytes))
        Refuse(TPcxFault::kNotPcx, name, "not a PCX file (it does not begin with a PCX header)");
    TByteReader r(bytes);
    TPcxHeader h;
    r.U8(kManufacturerAt, h.Manufacturer);
    r.U8(kVersionAt, h.Version);
    r.U8(kEncodingAt, h.Encoding);
    r.U8(kBitsPerPixelAt, h.BitsPerPixel);
    r.U16(kXMinAt, h.XMin);
    r.U16(kYMinAt, h.YMin);
    r.U16(kXMaxAt, h.XMax);
    r.U16(kYMaxAt, h.YMax);
    r.U16(kHorizontalDpiAt, h.HorizontalDpi);
    r.U16(kVerticalDpiAt, h.VerticalDpi);
    r.Read(kEgaPaletteAt, h.EgaPalette.data(), h.EgaPalette.size());
    r.U8(kPlanesAt, h.Planes);
    r.U16(kBytesPerLineAt, h.BytesPerLine);
    r.U16(kPaletteTypeAt, h.PaletteType);
    return h;
}

TPcxImage DecodePcx(std::span<const std::uint8_t> bytes, const std::string& name) {
    TPcxImage pcx;
    pcx.Header = ReadPcxHeader(bytes, name);
    const TPcxHeader& h = pcx.Header;
    if (h.XMax < h.XMin) Refuse(TPcxFault::kDamaged, name, "x-max lies below x-min (" + Sides(h) + ")");
    if (h.YMax < h.YMin) Refuse(TPcxFault::kDamaged, name, "y-max lies below y-min (" + Sides(h) + ")");
    const TLayout layout = LayoutOf(h, name);
    const int width = h.Width(), height = h.Height();
    if (static_cast<std::int64_t>(width) * height > TBitmap::kMaxPixels)
        Refuse(TPcxFault::kDamaged, name,
               std::to_string(width) + " x " + std::to_string(height) + " is more pixels than a picture may hold");
    if (h.BytesPerLine < LineBytesNeeded(h, width))
        Refuse(TPcxFault::kDamaged, name,
               std::to_string(h.BytesPerLine) + " bytes per line cannot hold a line " + std::to_string(width) +
                   " pixels wide");

    // The pixel data lies between the header and, for 8 bits, the palette.
    std::size_t dataEnd = bytes.size();
    if (layout == TLayout::kIndexed8) {
        if (bytes.size() < kPcxHeaderSize + kPaletteTail || bytes[bytes.size() - kPaletteTail] != kPaletteMarker)
            Refuse(TPcxFault::kDamaged, name,
                   "the 256-colour palette is missing (the file does not end in 0x0C and 768 bytes; cut short?)");
        dataEnd = bytes.size() - kPaletteTail;
    }
    const std::span<const std::uint8_t> data = bytes.subspan(kPcxHeaderSize, dataEnd - kPcxHeaderSize);
    const bool stored = h.Encoding == kEncodingStored;
    const std::uint64_t lineBytes = static_cast<std::uint64_t>(h.BytesPerLine) * h.Planes;
    const std::uint64_t wanted = lineBytes * static_cast<std::uint64_t>(height);
    // Two bytes of the stream make at most 63; stored data makes one a byte.
    const std::uint64_t most = stored ? data.size() : (data.size() / 2 + 1) * kLongestRun;
    if (wanted > most)
        Refuse(TPcxFault::kDamaged, name,
               "the file is cut short: " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels need more data than its " + std::to_string(data.size()) + " bytes can hold");

    pcx.Width = width;
    pcx.Height = height;
    pcx.TrueColour = layout == TLayout::kRgb;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    try {
        if (pcx.TrueColour)
            pcx.Rgb.resize(pixels * 3);
        else
            pcx.Indices.resize(pixels);
    } catch (const std::bad_alloc&) {
        throw EOutOfResources();
    }
    std::vector<std::uint8_t> line(static_cast<std::size_t>(lineBytes));
    TRunReader runs(data, stored);
    const std::size_t bpl = h.BytesPerLine;
    for (int y = 0; y < height; ++y) {
        if (!runs.Fill(line.data(), line.size()))
            Refuse(TPcxFault::kDamaged, name,
                   "the file is cut short: its pixel data ends in line " + std::to_string(y + 1) + " of " +
                       std::to_string(height));
        const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        switch (layout) {
            case TLayout::kIndexed8:
                std::copy(line.begin(), line.begin() + width, pcx.Indices.begin() + static_cast<std::ptrdiff_t>(row));
                break;
            case TLayout::kRgb:
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 3; ++c) pcx.Rgb[(row + x) * 3 + c] = line[c * bpl + x];
                break;
            case TLayout::kMono:
            case TLayout::kPlanar:
                for (int x = 0; x < width; ++x) {
                    std::uint8_t index = 0;
                    for (int p = 0; p < h.Planes; ++p)
                        index |= static_cast<std::uint8_t>(((line[p * bpl + x / 8] >> (7 - x % 8)) & 1) << p);
                    pcx.Indices[row + x] = index;
                }
                break;
            case TLayout::kNibbles:
                for (int x = 0; x < width; ++x)
                    pcx.Indices[row + x] = static_cast<std::uint8_t>(x % 2 ? line[x / 2] & 0x0F : line[x / 2] >> 4);
                break;
        }
    }

    switch (layout) {
        case TLayout::kIndexed8:
            std::copy(bytes.end() - kPaletteSize, bytes.end(), pcx.Palette.begin());
            pcx.PaletteCount = 256;
            break;
        case TLayout::kMono:
            std::fill(pcx.Palette.begin() + 3, pcx.Palette.begin() + 6, 0xFF);
            pcx.PaletteCount = 2;
            break;
        case TLayout::kPlanar:
        case TLayout::kNibbles:
            if (h.Version == kVersionNoPalette)
                std::copy(std::begin(kEgaColours), std::end(kEgaColours), pcx.Palette.begin());
            else
                std::copy(h.EgaPalette.begin(), h.EgaPalette.end(), pcx.Palette.begin());
            pcx.PaletteCount = 16;
            break;
        case TLayout::kRgb:
            break;
    }
    return pcx;
}

std::vector<std::uint8_t> ReadPictureFileBytes(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeFile(path, kLargestPictureFile, bytes))
        throw EPcxError(TPcxFault::kDamaged, "Cannot read file " + path + ": the file is too large");
    return bytes;
}

TPcxImage LoadPcxFile(const std::string& path) { return DecodePcx(ReadPictureFileBytes(path), path); }

void PcxToBitmap(const TPcxImage& pcx, TBitmap& bitmap) {
    TBitmap out;
    out.SetSize(pcx.Width, pcx.Height);
    for (int y = 0; y < pcx.Height; ++y) {
        std::uint8_t* row = out.ScanLine(y);
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(pcx.Width);
        for (int x = 0; x < pcx.Width; ++x) {
            const std::uint8_t* rgb = pcx.TrueColour ? &pcx.Rgb[(at + x) * 3] : &pcx.Palette[pcx.Indices[at + x] * 3u];
            row[x * 3] = rgb[2];
            row[x * 3 + 1] = rgb[1];
            row[x * 3 + 2] = rgb[0];
        }
    }
    if (pcx.TrueColour)
        out.SetPixelFormat(TPixelFormat::pf24bit);
    else if (pcx.PaletteCount == 2)
        out.SetPixelFormat(TPixelFormat::pf1bit);
    else if (pcx.PaletteCount == 16)
        out.SetPixelFormat(TPixelFormat::pf4bit);
    else
        out.SetPixelFormat(TPixelFormat::pf8bit);
    bitmap = std::move(out);
}

std::vector<std::uint8_t> EncodePcx(int width, int height, std::span<const std::uint8_t> indices,
                                    const std::array<std::uint8_t, 768>& palette) {
    if (width < 1 || height < 1 || width > kMaxPcxSide || height > kMaxPcxSide)
        throw EPlatformError("A PCX picture's sides must lie between 1 and " + std::to_string(kMaxPcxSide));
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (indices.size() < pixels) throw EPlatformError("The picture holds fewer pixels than its sides need");

    std::vector<std::uint8_t> out(kPcxHeaderSize, 0);
    std::uint8_t* h = out.data();
    h[kManufacturerAt] = kManufacturer;
    h[kVersionAt] = kVersionWritten;
    h[kEncodingAt] = kEncodingRle;
    h[kBitsPerPixelAt] = 8;
    PutU16(h + kXMinAt, 0);
    PutU16(h + kYMinAt, 0);
    PutU16(h + kXMaxAt, static_cast<std::uint16_t>(width - 1));
    PutU16(h + kYMaxAt, static_cast<std::uint16_t>(height - 1));
    PutU16(h + kHorizontalDpiAt, kDpiWritten);
    PutU16(h + kVerticalDpiAt, kDpiWritten);
    h[kPlanesAt] = 1;
    PutU16(h + kBytesPerLineAt, static_cast<std::uint16_t>(width));
    PutU16(h + kPaletteTypeAt, kPaletteTypeColour);

    // Each line is coded on its own; a byte that looks like a run's count
    // is written as a run of one.
    out.reserve(kPcxHeaderSize + pixels + pixels / 8 + kPaletteTail);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = indices.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width;) {
            const std::uint8_t v = row[x];
            int n = 1;
            while (x + n < width && n < kLongestRun && row[x + n] == v) ++n;
            if (n > 1 || v >= kRunFlag) out.push_back(static_cast<std::uint8_t>(kRunFlag | n));
            out.push_back(v);
            x += n;
        }
    }
    out.push_back(kPaletteMarker);
    out.insert(out.end(), palette.begin(), palette.end());
    return out;
}

void SavePcxFile(const std::string& path, std::span<const std::uint8_t> bytes, TDurability durability) {
    ReplaceFileContents(path, bytes, durability);
}

std::vector<TPcxProblem> PcxGameProblems(std::span<const std::uint8_t> bytes) {
    std::vector<TPcxProblem> problems;
    TByteReader r(bytes);
    if (!r.Has(0, kPcxHeaderSize)) {
        problems.push_back({true, "the file is shorter than the 128-byte PCX header: the game refuses it"});
        return problems;
    }
    std::uint8_t manufacturer = 0, encoding = 0, bits = 0, planes = 0;
    std::uint16_t xMin = 0, xMax = 0, yMin = 0, yMax = 0, bytesPerLine = 0;
    r.U8(kManufacturerAt, manufacturer);
    r.U8(kEncodingAt, encoding);
    r.U8(kBitsPerPixelAt, bits);
    r.U8(kPlanesAt, planes);
    r.U16(kXMinAt, xMin);
    r.U16(kXMaxAt, xMax);
    r.U16(kYMinAt, yMin);
    r.U16(kYMaxAt, yMax);
    r.U16(kBytesPerLineAt, bytesPerLine);
    if (manufacturer != kManufacturer)
        problems.push_back(
            {true, "the manufacturer byte is " + std::to_string(manufacturer) + ", not 10: the game refuses the file"});
    if (encoding != kEncodingRle)
        problems.push_back({true, "the encoding byte is " + std::to_string(encoding) +
                                      ", not 1 (run-length): the game refuses the file"});
    if (xMax < xMin)
        problems.push_back({true, "x-max (" + std::to_string(xMax) + ") lies below x-min (" + std::to_string(xMin) +
                                      "): the game cannot size the picture"});
    if (yMax < yMin)
        problems.push_back({true, "y-max (" + std::to_string(yMax) + ") lies below y-min (" + std::to_string(yMin) +
                                      "): the game cannot size the picture"});
    if (bytes.size() < kPcxHeaderSize + kPaletteSize)
        problems.push_back({true, "the file is shorter than the header and the 768-byte palette the game reads"});
    else if (bytes.size() < kPcxHeaderSize + kPaletteTail || bytes[bytes.size() - kPaletteTail] != kPaletteMarker)
        problems.push_back({false,
                            "the file does not end in 0x0C and a 256-colour palette: the game takes its "
                            "last 768 bytes as the palette"});
    if (bytes.size() >= kPcxHeaderSize + kPaletteSize && xMax >= xMin && yMax >= yMin) {
        // The game's pixel data: every byte between the header and the last 768.
        const std::uint64_t width = xMax - xMin + 1, height = yMax - yMin + 1;
        const std::uint64_t got =
            GameStreamPixels(r.Sub(kPcxHeaderSize, bytes.size() - kPcxHeaderSize - kPaletteSize), width * height);
        if (got < width * height)
            problems.push_back({true, "the pixel data ends after " + std::to_string(got) + " of the " +
                                          std::to_string(width) + " x " + std::to_string(height) +
                                          " pixels: the game reads on past it"});
    }
    if (bits != 8)
        problems.push_back({false, std::to_string(bits) + (bits == 1 ? " bit" : " bits") +
                                       " per pixel, not 8: the game reads the picture as 8-bit indices, skewed"});
    if (planes != 1)
        problems.push_back({false, std::to_string(planes) + (planes == 1 ? " colour plane" : " colour planes") +
                                       ", not 1: the game reads the picture as one plane, skewed"});
    const int width = xMax < xMin ? 0 : xMax - xMin + 1;
    if (xMax >= xMin && bytesPerLine != width)
        problems.push_back({false, std::to_string(bytesPerLine) + " bytes per line for a picture " +
                                       std::to_string(width) + " pixels wide: the game takes every line as " +
                                       std::to_string(width) + " bytes and reads the picture skewed"});
    return problems;
}
