// A 32-bit RGBA PNG made in one call, deflated by libdeflate at its fastest
// level: for pictures written often and read seldom, where the time to
// write counts more than the last bytes (the desktop's thumbnail cache).
// libpng deflates through zlib only, which at its fastest level takes
// several times as long for the same pictures, so the few chunks are put
// together here: the signature, IHDR (8 bits a channel, colour type 6, no
// interlace), one tEXt chunk a key (Latin-1 text), one IDAT (every row
// with filter 0), IEND.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// `rgba`: `height` rows of `width` pixels, red, green, blue and alpha
// (not premultiplied), `stride` bytes from one row to the next. Empty when
// memory runs out or a side is not in 1 .. 2^31 - 1.
std::vector<std::uint8_t> EncodeRgbaPngFast(int width, int height, const std::uint8_t* rgba, std::size_t stride,
                                            const std::vector<std::pair<std::string, std::string>>& texts);
