// Helpers of the STI tests: pages drawn from rows of palette indices, files
// written and opened in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "formats/Sti.h"
#include "support/Fixtures.h"

namespace stitest {

// Encodes rows of palette indices the way the game's files are: 0 as
// transparent runs, everything else as literal runs, runs of at most 127,
// every row ended by a zero byte.
inline fx::Bytes EncodeRows(const std::vector<std::vector<std::uint8_t>>& rows) {
    fx::Bytes out;
    for (const auto& row : rows) {
        std::size_t i = 0;
        while (i < row.size()) {
            std::size_t j = i;
            const bool clear = row[i] == 0;
            while (j < row.size() && (row[j] == 0) == clear && j - i < 127) ++j;
            if (clear) {
                out.push_back(static_cast<std::uint8_t>(0x80 + (j - i)));
            } else {
                out.push_back(static_cast<std::uint8_t>(j - i));
                out.insert(out.end(), row.begin() + static_cast<std::ptrdiff_t>(i),
                           row.begin() + static_cast<std::ptrdiff_t>(j));
            }
            i = j;
        }
        out.push_back(0);
    }
    return out;
}

// A page of any width filled with one index (0 gives a transparent page).
inline fx::Page FilledPage(std::int16_t width, std::int16_t height, std::uint8_t index, std::int16_t ox = 0,
                           std::int16_t oy = 0) {
    std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(height),
                                                std::vector<std::uint8_t>(static_cast<std::size_t>(width), index));
    return fx::Page{width, height, ox, oy, EncodeRows(rows)};
}

// A page whose pixel (x, y) has index 1 + (x + 3y) % 250, with the corners
// transparent: every pixel tells where it came from.
inline fx::Page PatternPage(std::int16_t width, std::int16_t height, std::int16_t ox = 0, std::int16_t oy = 0) {
    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < height; ++y) {
        std::vector<std::uint8_t> row;
        for (int x = 0; x < width; ++x) {
            const bool corner = (x == 0 || x == width - 1) && (y == 0 || y == height - 1);
            row.push_back(corner ? 0 : static_cast<std::uint8_t>(1 + (x + 3 * y) % 250));
        }
        rows.push_back(row);
    }
    return fx::Page{width, height, ox, oy, EncodeRows(rows)};
}

inline std::uint8_t PatternIndex(int x, int y, int width, int height) {
    const bool corner = (x == 0 || x == width - 1) && (y == 0 || y == height - 1);
    return corner ? 0 : static_cast<std::uint8_t>(1 + (x + 3 * y) % 250);
}

// The bytes of an indexed STI of these pages and the default palette.
inline fx::Bytes Build(std::vector<fx::Page> pages) {
    fx::Sti file;
    file.pages = std::move(pages);
    return file.Build();
}

// Writes `bytes` as `name` in `dir` and opens it; fails the test when Open
// does not return `expected`. `detail`, when given, gets Open's detail.
inline void OpenBytes(TSti& sti, const fx::TempDir& dir, const std::string& name, const fx::Bytes& bytes,
                      rc expected = rc::kOk, std::string* detail = nullptr) {
    fx::WriteFile(dir / name, bytes);
    const TResult opened = sti.Open(dir / name, 0);
    if (detail) *detail = opened.detail;
    ASSERT_EQ(opened, expected) << name;
}

// Two pages, 3 x 2 of index 5 and 4 x 2 of index 6: the smallest image in
// which a damaged page-table entry has a whole neighbour.
inline fx::Bytes TwoPages() { return Build({fx::SolidPage(3, 2, 5), fx::SolidPage(4, 2, 6)}); }

// Sets byte `field` of page-table entry `page` (the table starts at 832, 16
// bytes an entry; written raw, as the tests' own picture of the format).
inline void PutEntry16(fx::Bytes& b, int page, int field, std::uint16_t v) {
    fx::Put16(b, 832 + 16 * static_cast<std::size_t>(page) + static_cast<std::size_t>(field), v);
}
inline void PutEntry32(fx::Bytes& b, int page, int field, std::uint32_t v) {
    fx::Put32(b, 832 + 16 * static_cast<std::size_t>(page) + static_cast<std::size_t>(field), v);
}

// TwoPages with one entry field set, `width` 2 or 4 bytes wide.
inline fx::Bytes TwoPagesWith(int page, int field, std::uint32_t value, int width) {
    fx::Bytes b = TwoPages();
    if (width == 2)
        PutEntry16(b, page, field, static_cast<std::uint16_t>(value));
    else
        PutEntry32(b, page, field, value);
    return b;
}

// One page's record of the block of per-page records: the fields the game
// reads at bytes 0, 1, 2-3, 7, 8 and 9, and `spare` in an unused byte (10)
// so that a writer that rebuilt records from their fields alone shows.
inline std::array<std::uint8_t, 16> Record(std::uint8_t frames, std::uint8_t flags = 0, std::uint16_t tile = 0,
                                           std::uint8_t wall = 0, std::uint8_t spare = 0) {
    std::array<std::uint8_t, 16> r{};
    r[0] = wall;
    r[1] = static_cast<std::uint8_t>(tile != 0);
    r[2] = static_cast<std::uint8_t>(tile);
    r[3] = static_cast<std::uint8_t>(tile >> 8);
    r[7] = 0;
    r[8] = frames;
    r[9] = flags;
    r[10] = spare;
    return r;
}

// An indexed STI (as Build makes it) with the block of per-page records
// appended after the page data and its size in header bytes 48-51
// (`claimed` instead of the block's size when given).
inline fx::Bytes WithRecords(fx::Bytes sti, const std::vector<std::array<std::uint8_t, 16>>& records,
                             std::int64_t claimed = -1) {
    for (const auto& r : records) sti.insert(sti.end(), r.begin(), r.end());
    fx::Put32(sti, 48, static_cast<std::uint32_t>(claimed >= 0 ? claimed : std::int64_t(16 * records.size())));
    return sti;
}

// An animation of two directions of two frames each, pages of different
// sizes and offsets, every record different.
inline fx::Bytes Animation() {
    return WithRecords(
        Build({PatternPage(3, 2, 1, -1), PatternPage(4, 3, 2, -2), PatternPage(5, 2, -3, 3), PatternPage(2, 4, 4, 4)}),
        {Record(2, 1, 0, 0, 0xA1), Record(0, 2, 0, 0, 0xA2), Record(2, 3, 0x1234, 5, 0xA3), Record(0, 4, 0, 6, 0xA4)});
}

inline std::uint32_t Colour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return std::uint32_t(red) | std::uint32_t(green) << 8 | std::uint32_t(blue) << 16;
}

// The default test palette with entry 2 equal to entry 1 and entry 9 equal
// to entry 0: indices that colours alone cannot tell apart.
inline fx::Bytes DuplicatePalette() {
    fx::Bytes p(768);
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t c = fx::DefaultPaletteColour(i);
        p[3 * i] = static_cast<std::uint8_t>(c);
        p[3 * i + 1] = static_cast<std::uint8_t>(c >> 8);
        p[3 * i + 2] = static_cast<std::uint8_t>(c >> 16);
    }
    std::copy_n(p.begin() + 3, 3, p.begin() + 6);
    std::copy_n(p.begin(), 3, p.begin() + 27);
    return p;
}

}  // namespace stitest
