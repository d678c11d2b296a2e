// Whole PNG files built from a fuzzer's input, so that every input reaches
// the PNG reader's decoding and the importer behind it: mutated PNG files
// mostly fail their CRCs or their zlib stream at the first changed byte.
//
// The input's layout (each field taken modulo its range; missing bytes are
// 0):
//   0   colour type: 0 grey, 1 RGB, 2 palette, 3 grey + alpha, 4 RGBA
//   1   bit depth, among those the colour type allows (grey 1, 2, 4, 8, 16;
//       palette 1, 2, 4, 8; the others 8, 16)
//   2   width - 1 (1 to 64);  3  height - 1 (1 to 64)
//   4   flags: 1 Adam7 interlacing, 2 a tRNS chunk, 4 a grAb chunk, 8 a pgRc
//       chunk, 16 a palette of half the entries given (fewer than an index
//       may point at)
//   5   palette entries - 1 (1 to 256)
//   6.. the palette (3 bytes an entry), tRNS (an entry's alpha, or a grey
//       or RGB colour key of 16-bit samples), grAb (8 bytes), pgRc (16
//       bytes), then the rows: each row's filter type (modulo 5) and its
//       bytes, repeated from the input's last bytes as far as needed.
// The rows follow the passes of Adam7 when interlaced. The file has valid
// CRCs and a valid zlib stream; what its filtered rows decode to is the
// input's.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fuzz {

// The PNG file that the input describes.
std::vector<std::uint8_t> BuildPng(std::span<const std::uint8_t> input);

}  // namespace fuzz
