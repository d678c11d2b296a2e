// Palette files, read and written by hand: no Debian-packaged library reads
// or writes these small palette formats (image libraries read palettes only
// inside pictures).
//
// .act (the palette of paint programs' "colour table" files):
//   bytes 0..767     256 × (red, green, blue), entry 0 first
//   bytes 768..769   (only in a 772-byte file) ActCount: big-endian 16-bit
//                    number of entries that count (1 to 256; else all 256)
//   bytes 770..771   (only in a 772-byte file) big-endian 16-bit index of
//                    the see-through entry, 0xFFFF for none (not used here)
//   Written as 768 bytes.
//
// .col (the game's substitute palettes, the colour file of the animation
// program its art was drawn with; the game itself skips the header):
//   bytes 0..3       ColFileSize: little-endian 32-bit size of the file, 776
//   bytes 4..5       ColMagic: little-endian 16-bit 0xB123
//   bytes 6..7       ColVersion: little-endian 16-bit 0
//   bytes 8..775     256 × (red, green, blue)
//   Read from any file of 776 bytes or more, as the game reads it (the
//   header is not checked, bytes past 776 are not read); written with the
//   header above.
//
// .gpl (GIMP), text, lines ending in LF (CR LF is read too):
//   "GIMP Palette"
//   "Name: NAME"            (optional when read)
//   "Columns: 16"           (optional when read)
//   "#"                     (lines beginning with # are comments)
//   "R G B NAME"            one line an entry, R, G, B from 0 to 255 with
//                           spaces or tabs between, NAME optional
//   Empty lines are skipped when read. Written as "%3d %3d %3d\tIndex N".
//
// .pal (JASC-PAL), text, lines ending in CR LF (LF is read too):
//   "JASC-PAL"
//   "0100"                  the version
//   "COUNT"                 number of entries, 1 to 256
//   "R G B"                 COUNT lines, R, G, B from 0 to 255
#include "formats/PaletteFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "formats/FileIo.h"
#include "platform/Bytes.h"
#include "platform/Paths.h"
#include "platform/Text.h"

namespace {

constexpr std::size_t kActSize = 768;
constexpr std::size_t kActCountedSize = 772;
constexpr std::size_t kActCount = 768;

constexpr std::size_t kColSize = 776;
constexpr std::size_t kColFileSize = 0;
constexpr std::size_t kColMagic = 4;
constexpr std::size_t kColVersion = 6;
constexpr std::size_t kColEntries = 8;
constexpr std::uint16_t kColMagicValue = 0xB123;

constexpr std::string_view kGplFirstLine = "GIMP Palette";
constexpr std::string_view kPalFirstLine = "JASC-PAL";
constexpr std::string_view kPalVersion = "0100";

// The text split into lines without their line ends.
std::vector<std::string_view> Lines(std::span<const std::uint8_t> bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A whole number from 0 to `most` at the start of `s` (after blanks), taken
// off `s`; false when none is there or it is larger.
bool TakeNumber(std::string_view& s, int most, int& value) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    std::size_t digits = 0;
    long v = 0;
    while (digits < s.size() && std::isdigit(static_cast<unsigned char>(s[digits]))) {
        v = v * 10 + (s[digits] - '0');
        if (v > most) return false;
        ++digits;
    }
    if (digits == 0) return false;
    if (digits < s.size() && !IsBlank(s[digits])) return false;
    s.remove_prefix(digits);
    value = static_cast<int>(v);
    return true;
}

// "R G B" and, when `nameAllowed`, anything after a blank; false otherwise.
bool TakeColour(std::string_view line, bool nameAllowed, std::uint8_t* entry) {
    for (int c = 0; c < 3; ++c) {
        int v = 0;
        if (!TakeNumber(line, 255, v)) return false;
        entry[c] = static_cast<std::uint8_t>(v);
    }
    return nameAllowed || Trimmed(line).empty();
}

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

rc ReadGpl(std::span<const std::uint8_t> bytes, TPaletteBytes& palette, int& entries) {
    std::vector<std::string_view> lines = Lines(bytes);
    if (lines.empty() || Trimmed(lines[0]) != kGplFirstLine) return rc::kBadPaletteFile;
    int count = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view line = Trimmed(lines[i]);
        if (line.empty() || line.front() == '#') continue;
        if (StartsWith(line, "Name:") || StartsWith(line, "Columns:")) continue;
        if (count == kPaletteEntries) return rc::kBadPaletteFile;
        if (!TakeColour(line, true, palette.data() + 3 * count)) return rc::kBadPaletteFile;
        ++count;
    }
    if (count == 0) return rc::kBadPaletteFile;
    entries = count;
    return rc::kOk;
}

rc ReadPal(std::span<const std::uint8_t> bytes, TPaletteBytes& palette, int& entries) {
    std::vector<std::string_view> lines = Lines(bytes);
    if (lines.size() < 3 || Trimmed(lines[0]) != kPalFirstLine || Trimmed(lines[1]) != kPalVersion)
        return rc::kBadPaletteFile;
    std::string_view countLine = lines[2];
    int count = 0;
    if (!TakeNumber(countLine, kPaletteEntries, count) || count == 0 || !Trimmed(countLine).empty())
        return rc::kBadPaletteFile;
    if (lines.size() - 3 < static_cast<std::size_t>(count)) return rc::kBadPaletteFile;
    for (int i = 0; i < count; ++i)
        if (!TakeColour(lines[3 + i], false, palette.data() + 3 * i)) return rc::kBadPaletteFile;
    for (std::size_t i = 3 + count; i < lines.size(); ++i)
        if (!Trimmed(lines[i]).empty()) return rc::kBadPaletteFile;
    entries = count;
    return rc::kOk;
}

std::string GplText(const TPaletteBytes& palette, std::string_view name) {
    std::string text = std::string(kGplFirstLine) + "\nName: " + std::string(name) + "\nColumns: 16\n#\n";
    char line[64];
    for (int i = 0; i < kPaletteEntries; ++i) {
        std::snprintf(line, sizeof line, "%3d %3d %3d\tIndex %d\n", palette[3 * i], palette[3 * i + 1],
                      palette[3 * i + 2], i);
        text += line;
    }
    return text;
}

std::string PalText(const TPaletteBytes& palette) {
    std::string text = std::string(kPalFirstLine) + "\r\n" + std::string(kPalVersion) + "\r\n256\r\n";
    char line[32];
    for (int i = 0; i < kPaletteEntries; ++i) {
        std::snprintf(line, sizeof line, "%d %d %d\r\n", palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
        text += line;
    }
    return text;
}

}  // namespace

bool PaletteFileByExtension(std::string_view path, EPaletteFile& kind) {
    static constexpr std::pair<const char*, EPaletteFile> kExtensions[] = {{".act", EPaletteFile::kAct},
                                                                           {".gpl", EPaletteFile::kGpl},
                                                                           {".pal", EPaletteFile::kPal},
                                                                           {".col", EPaletteFile::kCol}};
    const std::string ext = ExtractFileExt(path);
    for (const auto& [name, k] : kExtensions)
        if (SameText(ext, name)) {
            kind = k;
            return true;
        }
    return false;
}

bool PaletteFileByContent(std::span<const std::uint8_t> bytes, EPaletteFile& kind) {
    std::vector<std::string_view> first = Lines(bytes.first(std::min<std::size_t>(bytes.size(), 64)));
    std::string_view line = first.empty() ? std::string_view() : Trimmed(first[0]);
    TByteReader reader(bytes);
    std::uint16_t magic = 0;
    if (line == kGplFirstLine)
        kind = EPaletteFile::kGpl;
    else if (line == kPalFirstLine)
        kind = EPaletteFile::kPal;
    else if (bytes.size() == kColSize && reader.U16(kColMagic, magic) && magic == kColMagicValue)
        kind = EPaletteFile::kCol;
    else if (bytes.size() == kActSize || bytes.size() == kActCountedSize)
        kind = EPaletteFile::kAct;
    else
        return false;
    return true;
}

std::vector<std::uint8_t> WritePaletteFile(EPaletteFile kind, const TPaletteBytes& palette, std::string_view name) {
    switch (kind) {
        case EPaletteFile::kAct:
            return std::vector<std::uint8_t>(palette.begin(), palette.end());
        case EPaletteFile::kCol: {
            std::vector<std::uint8_t> bytes(kColSize);
            PutU32(bytes.data() + kColFileSize, static_cast<std::uint32_t>(kColSize));
            PutU16(bytes.data() + kColMagic, kColMagicValue);
            PutU16(bytes.data() + kColVersion, 0);
            std::copy(palette.begin(), palette.end(), bytes.begin() + kColEntries);
            return bytes;
        }
        case EPaletteFile::kGpl: {
            std::string text = GplText(palette, name);
            return std::vector<std::uint8_t>(text.begin(), text.end());
        }
        case EPaletteFile::kPal: {
            std::string text = PalText(palette);
            return std::vector<std::uint8_t>(text.begin(), text.end());
        }
    }
    return {};
}

rc ReadPaletteFile(std::span<const std::uint8_t> bytes, EPaletteFile kind, TPaletteBytes& palette, int& entries) {
    TPaletteBytes read{};
    int count = kPaletteEntries;
    TByteReader reader(bytes);
    switch (kind) {
        case EPaletteFile::kAct: {
            if (bytes.size() != kActSize && bytes.size() != kActCountedSize) return rc::kBadPaletteFile;
            reader.Read(0, read.data(), read.size());
            std::uint8_t be[2];
            if (reader.Read(kActCount, be, 2)) {
                int n = be[0] << 8 | be[1];
                if (n >= 1 && n <= kPaletteEntries) count = n;
            }
            std::fill(read.begin() + 3 * count, read.end(), 0);
            break;
        }
        case EPaletteFile::kCol:
            if (!reader.Read(kColEntries, read.data(), read.size())) return rc::kBadPaletteFile;
            break;
        case EPaletteFile::kGpl:
            if (rc r = ReadGpl(bytes, read, count); r != rc::kOk) return r;
            break;
        case EPaletteFile::kPal:
            if (rc r = ReadPal(bytes, read, count); r != rc::kOk) return r;
            break;
    }
    palette = read;
    entries = count;
    return rc::kOk;
}

rc ReadSmallFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
    TInFile file;
    if (!file.Open(path)) return rc::kCannotOpenSti;
    if (file.Size() > kMaxPaletteFileBytes) return rc::kBadPaletteFile;
    std::vector<std::uint8_t> read = file.ReadAt(0, file.Size());
    if (file.Failed()) return rc::kCannotOpenSti;
    bytes = std::move(read);
    return rc::kOk;
}
