// Small builders of STI and SLF files for tests, and a temporary folder.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/ResultPrint.h"

namespace fx {

// A test's input text as a parameterised case shows it: in quotes, with
// quotes, control characters and ';' (which ends a name in ctest's list of
// tests) written as escapes.
inline std::string Shown(std::string_view text) {
    std::string out = "\"";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == ';' || c < 0x20 || c == 0x7F) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

struct Page {
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::int16_t offsetX = 0;
    std::int16_t offsetY = 0;
    Bytes data;  // encoded rows
};

// An indexed STI: header, palette (entry i = (i, 255 - i, i / 2) unless
// given), page table and the pages' data back to back.
struct Sti {
    std::vector<Page> pages;
    Bytes palette{};                            // 768 bytes, or empty for the default
    std::uint32_t dataSizeMirror = 0xFFFFFFFF;  // 0xFFFFFFFF: the data size
    std::int16_t pageCount = -32768;            // -32768: the number of pages
    std::uint8_t formatFlags = 0x28;

    Bytes Build() const {
        Bytes b(64 + 768 + 16 * pages.size());
        std::memcpy(b.data(), "STCI", 4);
        std::uint32_t total = 0;
        for (const Page& p : pages) total += static_cast<std::uint32_t>(p.data.size());
        Put32(b, 4, dataSizeMirror == 0xFFFFFFFF ? total : dataSizeMirror);
        Put32(b, 8, total);
        b[16] = formatFlags;
        Put16(b, 28,
              static_cast<std::uint16_t>(pageCount == -32768 ? static_cast<std::int16_t>(pages.size()) : pageCount));
        for (int i = 0; i < 256; ++i) {
            if (palette.size() == 768) {
                b[64 + 3 * i] = palette[3 * i];
                b[65 + 3 * i] = palette[3 * i + 1];
                b[66 + 3 * i] = palette[3 * i + 2];
            } else {
                b[64 + 3 * i] = static_cast<std::uint8_t>(i);
                b[65 + 3 * i] = static_cast<std::uint8_t>(255 - i);
                b[66 + 3 * i] = static_cast<std::uint8_t>(i / 2);
            }
        }
        std::uint32_t offset = 0;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const Page& p = pages[i];
            std::size_t e = 832 + 16 * i;
            Put32(b, e, offset);
            Put32(b, e + 4, static_cast<std::uint32_t>(p.data.size()));
            Put16(b, e + 8, static_cast<std::uint16_t>(p.offsetX));
            Put16(b, e + 10, static_cast<std::uint16_t>(p.offsetY));
            Put16(b, e + 12, static_cast<std::uint16_t>(p.height));
            Put16(b, e + 14, static_cast<std::uint16_t>(p.width));
            offset += static_cast<std::uint32_t>(p.data.size());
        }
        for (const Page& p : pages) b.insert(b.end(), p.data.begin(), p.data.end());
        return b;
    }
};

// Colour of palette entry i in the default palette, as red + green*256 + blue*65536.
// An indexed STI (written raw, as the tests' own picture of the format)
// whose table of 32767 entries all point at the whole 9,000-byte data area:
// copies of the pages' data would need hundreds of times the file's size.
inline Bytes OverlappingPagesSti() {
    constexpr int kCount = 32767;
    constexpr std::uint32_t kData = 9000;
    Bytes b(832 + 16 * kCount + kData, 1);
    std::memcpy(b.data(), "STCI", 4);
    b[16] = 0x28;
    Put16(b, 28, kCount);
    for (int i = 0; i < kCount; ++i) {
        Put32(b, 832 + 16 * i, 0);
        Put32(b, 832 + 16 * i + 4, kData);
    }
    return b;
}

inline std::uint32_t DefaultPaletteColour(int i) {
    return static_cast<std::uint32_t>(i) | (static_cast<std::uint32_t>(255 - i) << 8) |
           (static_cast<std::uint32_t>(i / 2) << 16);
}

// A page of `width` x `height` whose every row is literal runs of `index`
// (one run while the width is at most 127, the longest run there is).
inline Page SolidPage(std::int16_t width, std::int16_t height, std::uint8_t index, std::int16_t ox = 0,
                      std::int16_t oy = 0) {
    Page p{width, height, ox, oy, {}};
    for (int y = 0; y < height; ++y) {
        for (int left = width; left > 0; left -= 127) {
            const int run = left < 127 ? left : 127;
            p.data.push_back(static_cast<std::uint8_t>(run));
            p.data.insert(p.data.end(), static_cast<std::size_t>(run), index);
        }
        p.data.push_back(0);
    }
    return p;
}

// A 16-bit STI of width x height words.
inline Bytes TrueColorSti(std::int16_t width, std::int16_t height, const std::vector<std::uint16_t>& words) {
    Bytes b(64);
    std::memcpy(b.data(), "STCI", 4);
    b[16] = 4;
    Put16(b, 20, static_cast<std::uint16_t>(height));
    Put16(b, 22, static_cast<std::uint16_t>(width));
    Put32(b, 4, static_cast<std::uint32_t>(words.size() * 2));
    Put32(b, 8, static_cast<std::uint32_t>(words.size() * 2));
    for (std::uint16_t w : words) {
        b.push_back(static_cast<std::uint8_t>(w));
        b.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return b;
}

struct SlfEntry {
    std::string name;
    Bytes data;
};

// An SLF library: 532-byte header, the entries' data, then the index.
inline Bytes Slf(const std::string& libraryPath, const std::vector<SlfEntry>& entries,
                 std::int32_t entryCount = INT32_MIN) {
    Bytes b(532);
    std::memcpy(b.data() + 256, libraryPath.data(), std::min<std::size_t>(libraryPath.size(), 256));
    Put32(b, 512,
          static_cast<std::uint32_t>(entryCount == INT32_MIN ? static_cast<std::int32_t>(entries.size()) : entryCount));
    std::vector<std::uint32_t> offsets;
    for (const SlfEntry& e : entries) {
        offsets.push_back(static_cast<std::uint32_t>(b.size()));
        b.insert(b.end(), e.data.begin(), e.data.end());
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Bytes rec(280);
        std::memcpy(rec.data(), entries[i].name.data(), std::min<std::size_t>(entries[i].name.size(), 256));
        Put32(rec, 256, offsets[i]);
        Put32(rec, 260, static_cast<std::uint32_t>(entries[i].data.size()));
        b.insert(b.end(), rec.begin(), rec.end());
    }
    return b;
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}
inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << text;
}
inline Bytes ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}
inline std::string ReadText(const std::string& path) {
    Bytes b = ReadFile(path);
    return std::string(b.begin(), b.end());
}

// A fresh folder under the system's temporary folder, removed with its
// content at the end of the test. Restores the current folder as well.
class TempDir {
public:
    TempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        path_ = mkdtemp(buf.data());
        saved_ = std::filesystem::current_path().string();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::current_path(saved_, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
    std::string saved_;
};

// The folder of real game files beside the project (or named by
// VELMORA_REALDATA), or "" when absent.
inline std::string RealDataDir() {
    const char* named = std::getenv("VELMORA_REALDATA");
    std::string dir = named && *named ? std::string(named) : std::string(VELMORA_SOURCE_DIR) + "/../shared/realdata";
    return std::filesystem::is_directory(dir) ? dir : std::string();
}

// The paths of the files in `dir`, sorted (the order pages take when the
// command line lists them).
inline std::vector<std::string> SortedFiles(const std::filesystem::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A command line: `head` followed by `tail`.
inline std::vector<std::string> Words(std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

}  // namespace fx
