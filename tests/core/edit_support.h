// Helpers of the editing tests: pictures, palettes and images held in memory.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/Sti.h"
#include "formats/StiEditor.h"
#include "platform/Bitmap.h"
#include "support/Fixtures.h"

namespace edit {

// Colour value red + green*256 + blue*65536.
constexpr std::uint32_t Rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}

// A 24-bit bitmap of `width` x `height` with the colours given row by row.
inline TBitmap Picture(int width, int height, const std::vector<std::uint32_t>& colours) {
    TBitmap bmp;
    bmp.SetPixelFormat(TPixelFormat::pf24bit);
    bmp.SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) bmp.SetPixel(x, y, colours[static_cast<std::size_t>(y) * width + x]);
    return bmp;
}

inline void SetEntry(TSti& sti, int i, std::uint32_t colour) {
    sti.Palette[3 * i] = static_cast<std::uint8_t>(colour);
    sti.Palette[3 * i + 1] = static_cast<std::uint8_t>(colour >> 8);
    sti.Palette[3 * i + 2] = static_cast<std::uint8_t>(colour >> 16);
}
inline std::uint32_t Entry(const TSti& sti, int i) {
    return Rgb(sti.Palette[3 * i], sti.Palette[3 * i + 1], sti.Palette[3 * i + 2]);
}

// The name Open gives page i of `count` pages of the file base.sti.
inline std::string PageName(const std::string& base, int i, int count) {
    if (count == 1) return base + ".bmp";
    std::string n = std::to_string(i);
    while (n.size() < 3) n = "0" + n;
    return base + n + ".bmp";
}

// Puts the image `image` describes into `sti` the way opening the file
// `fileName` (base name `base`) leaves it, without touching the disk.
inline void Hold(TSti& sti, const fx::Sti& image, const std::string& fileName, const std::string& base = "img") {
    const fx::Bytes b = image.Build();
    std::copy_n(b.begin(), kStiHeaderSize, sti.Header.begin());
    std::copy_n(b.begin() + kStiPaletteOffset, kStiPaletteSize, sti.Palette.begin());
    sti.PaletteUsed = 256;
    sti.FileName = fileName;
    sti.BaseOffset = 0;
    sti.TransparentColor = Entry(sti, 0);
    sti.ClearPages();
    std::uint32_t offset = 0;
    const int count = static_cast<int>(image.pages.size());
    for (int i = 0; i < count; ++i) {
        const fx::Page& p = image.pages[i];
        TStiRecord page;
        page.DataOffset = offset;
        page.DataLength = static_cast<std::uint32_t>(p.data.size());
        page.OffsetX = p.offsetX;
        page.OffsetY = p.offsetY;
        page.Height = p.height;
        page.Width = p.width;
        page.Data = p.data;
        offset += page.DataLength;
        TStiEditor(sti).AppendPage(PageName(base, i, count), std::move(page));
    }
}

// An uncompressed 8-bit BMP of width x height, every pixel palette entry 1.
inline fx::Bytes EightBitBmp(int width, int height) {
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) + 3) / 4 * 4;
    const std::uint32_t paletteBytes = 256 * 4;
    const std::uint32_t dataAt = 14 + 40 + paletteBytes;
    fx::Bytes b(dataAt + stride * height, 0);
    b[0] = 'B';
    b[1] = 'M';
    fx::Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    fx::Put32(b, 10, dataAt);
    fx::Put32(b, 14, 40);
    fx::Put32(b, 18, static_cast<std::uint32_t>(width));
    fx::Put32(b, 22, static_cast<std::uint32_t>(height));
    fx::Put16(b, 26, 1);
    fx::Put16(b, 28, 8);
    for (int i = 0; i < 256; ++i) {  // grey ramp
        b[54 + 4 * i] = b[55 + 4 * i] = b[56 + 4 * i] = static_cast<std::uint8_t>(i);
    }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) b[dataAt + stride * y + x] = 1;
    return b;
}

}  // namespace edit
