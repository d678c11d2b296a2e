// Inputs of the ratio benchmarks: generated fonts and libraries, written once
// per run into a temporary folder, and the real files when they are there.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/Fixtures.h"

namespace bench {

// The temporary folder of this run.
inline fx::TempDir& Scratch() {
    static fx::TempDir dir;
    return dir;
}

// A glyph-like page: 4 to 15 pixels wide, 8 to 12 high, each row a short
// transparent run, then literal runs of 2 to 6 pixels with single
// transparent pixels between them, as the game's fonts are drawn.
inline fx::Page Glyph(int i) {
    const std::int16_t width = static_cast<std::int16_t>(4 + i % 12);
    const std::int16_t height = static_cast<std::int16_t>(8 + i % 5);
    fx::Page p{width, height, 0, 0, {}};
    for (int y = 0; y < height; ++y) {
        int x = (y + i) % 3;
        if (x) p.data.push_back(static_cast<std::uint8_t>(0x80 + x));
        bool first = true;
        while (x < width) {
            if (!first) {
                p.data.push_back(0x81);
                if (++x >= width) break;
            }
            first = false;
            const int run = std::min(2 + (x + y + i) % 5, width - x);
            p.data.push_back(static_cast<std::uint8_t>(run));
            for (int k = 0; k < run; ++k) p.data.push_back(static_cast<std::uint8_t>(1 + (x + k + y) % 200));
            x += run;
        }
        p.data.push_back(0);
    }
    return p;
}

// A generated font of `pages` glyphs (written on first use).
inline std::string GeneratedFont(int pages) {
    const std::string path = Scratch() / ("font" + std::to_string(pages) + ".sti");
    if (fx::ReadFile(path).empty()) {
        fx::Sti file;
        for (int i = 0; i < pages; ++i) file.pages.push_back(Glyph(i));
        fx::WriteFile(path, file.Build());
    }
    return path;
}

// A generated library of `entries` entries with names as deep as the
// game's (written on first use).
inline std::string GeneratedLibrary(int entries) {
    const std::string path = Scratch() / ("lib" + std::to_string(entries) + ".slf");
    if (fx::ReadFile(path).empty()) {
        std::vector<fx::SlfEntry> list;
        list.reserve(static_cast<std::size_t>(entries));
        for (int i = 0; i < entries; ++i)
            list.push_back({"tilesets\\" + std::to_string(i % 50) + "\\tile" + std::to_string(i) + ".sti",
                            fx::Bytes(static_cast<std::size_t>(i % 16), 1)});
        fx::WriteFile(path, fx::Slf("data\\", list));
    }
    return path;
}

}  // namespace bench
