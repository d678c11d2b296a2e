// A BMP file built byte by byte, for tests of the reader.
#pragma once

#include <cstdint>
#include <vector>

#include "support/Fixtures.h"

namespace fx {

// Builds a BMP: file header, info header of the given size, the bit-field
// masks after a 40-byte header, the palette and the pixel data.
struct BmpFile {
    std::uint32_t headerSize = 40;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> palette;  // colour values, as Rgb() makes them
    std::vector<std::uint32_t> masks{};  // red, green, blue
    Bytes data;
    std::int64_t offBits = -1;  // -1: right after the palette

    Bytes Build() const {
        const bool core = headerSize == 12;
        const std::size_t masksSize = (headerSize == 40 && compression == 3) ? 12 : 0;
        const std::size_t entry = core ? 3 : 4;
        const std::size_t dataAt = 14 + headerSize + masksSize + entry * palette.size();
        Bytes b(dataAt, 0);
        b[0] = 'B';
        b[1] = 'M';
        fx::Put32(b, 2, static_cast<std::uint32_t>(dataAt + data.size()));
        fx::Put32(b, 10, static_cast<std::uint32_t>(offBits < 0 ? dataAt : offBits));
        fx::Put32(b, 14, headerSize);
        if (core) {
            fx::Put16(b, 18, static_cast<std::uint16_t>(width));
            fx::Put16(b, 20, static_cast<std::uint16_t>(height));
            fx::Put16(b, 22, 1);
            fx::Put16(b, 24, bits);
        } else {
            fx::Put32(b, 18, static_cast<std::uint32_t>(width));
            fx::Put32(b, 22, static_cast<std::uint32_t>(height));
            fx::Put16(b, 26, 1);
            fx::Put16(b, 28, bits);
            fx::Put32(b, 30, compression);
            fx::Put32(b, 34, static_cast<std::uint32_t>(data.size()));
            fx::Put32(b, 46, coloursUsed);
            for (std::size_t i = 0; i < masks.size(); ++i) fx::Put32(b, 54 + 4 * i, masks[i]);
        }
        for (std::size_t i = 0; i < palette.size(); ++i) {
            const std::size_t at = 14 + headerSize + masksSize + entry * i;
            b[at] = static_cast<std::uint8_t>(palette[i] >> 16);     // blue
            b[at + 1] = static_cast<std::uint8_t>(palette[i] >> 8);  // green
            b[at + 2] = static_cast<std::uint8_t>(palette[i]);       // red
        }
        b.insert(b.end(), data.begin(), data.end());
        return b;
    }
};

}  // namespace fx
