// Palettes made for true-colour pictures that become 8-bit ones (a PCX, an
// indexed STI page): every colour kept when the picture has 256 or fewer,
// else a palette built from the picture's colours (median cut, then a few
// rounds that move each entry to the mean of the colours nearest it) and
// every pixel given its nearest entry. Written here because the Debian
// library that does this (libimagequant) comes under a licence the program
// cannot take.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

struct TMadePalette {
    std::array<std::uint8_t, 768> Palette{};  // red, green, blue; unused entries black
    std::vector<std::uint8_t> Indices;        // width x height, rows top first
    int Colours = 0;                          // distinct colours of the picture (see-through ones as one)
    bool Exact = false;                       // every pixel keeps its colour
};

// `alpha`, when given, holds width x height bytes. With `zeroSeeThrough`
// (an STI page, whose entry 0 the game does not draw): pixels of alpha 0 take
// entry 0, which holds the first such pixel's colour; a picture of 256
// colours or fewer otherwise puts its colours in scan order from entry 0 on,
// as create builds a palette (the first pixel's colour is entry 0), and a
// picture of more gets the built palette in entries 1 to 255, so that no
// drawn pixel becomes see-through. Without it, alpha is ignored and all 256
// entries are the picture's. Raises EOutOfResources when memory runs out.
TMadePalette MakePalette(const TBitmap& picture, const std::vector<std::uint8_t>* alpha, bool zeroSeeThrough);

// The entry of `palette` nearest `colour` (red + green×256 + blue×65536)
// among entries `first` to 255: squared distance, the lowest index among
// equals.
int NearestEntry(std::uint32_t colour, const std::array<std::uint8_t, 768>& palette, int first);

// The picture's pixels on a given palette: each the nearest entry (squared
// distance, the lowest index among equals), skipping entry 0 with
// `zeroSeeThrough`, where pixels of alpha 0 take it.
std::vector<std::uint8_t> NearestIndices(const TBitmap& picture, const std::array<std::uint8_t, 768>& palette,
                                         const std::vector<std::uint8_t>* alpha, bool zeroSeeThrough);
