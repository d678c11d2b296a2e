// What an STI file holds, read back through TSti: each page drawn, each
// page's palette indices, the palette. For tests that check what a command
// wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/PaletteFiles.h"
#include "formats/Sti.h"
#include "formats/StiDecoder.h"

namespace fx {

inline std::vector<TBitmap> RenderAll(const std::string& path) {
    TSti sti;
    EXPECT_EQ(sti.Open(path, 0), rc::kOk);
    std::vector<TBitmap> out;
    for (int i = 0; i < sti.Pages().Count(); ++i) {
        TBitmap b;
        TStiDecoder(sti).RenderPage(i, b, 0, 0);
        out.push_back(b);
    }
    return out;
}

inline std::vector<std::vector<std::uint8_t>> AllIndices(const std::string& path) {
    TSti sti;
    EXPECT_EQ(sti.Open(path, 0), rc::kOk);
    std::vector<std::vector<std::uint8_t>> out(static_cast<std::size_t>(sti.Pages().Count()));
    for (int i = 0; i < sti.Pages().Count(); ++i) TStiDecoder(sti).PageIndices(i, out[static_cast<std::size_t>(i)]);
    return out;
}

inline TPaletteBytes PaletteOf(const std::string& path) {
    TSti sti;
    EXPECT_EQ(sti.Open(path, 0), rc::kOk);
    return sti.Palette;
}

}  // namespace fx
