// PNG files built chunk by chunk with zlib, and a chunk parser, for tests of
// the PNG reader and writer that do not go through libpng.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/Fixtures.h"

namespace fx {

inline void PutBe32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
inline std::uint32_t GetBe32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

inline Bytes Deflate(const Bytes& raw) {
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9);
    out.resize(size);
    return out;
}

inline Bytes Inflate(const Bytes& packed, std::size_t expected) {
    Bytes out(expected + 1);
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, packed.data(), static_cast<uLong>(packed.size())) != Z_OK) return {};
    out.resize(size);
    return out;
}

struct PngChunk {
    std::string type;
    Bytes data;
    bool badCrc = false;
};

// Signature, then each chunk as length, type, data, CRC.
inline Bytes PngFromChunks(const std::vector<PngChunk>& chunks) {
    Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const PngChunk& c : chunks) {
        PutBe32(b, static_cast<std::uint32_t>(c.data.size()));
        const std::size_t typeAt = b.size();
        b.insert(b.end(), c.type.begin(), c.type.end());
        b.insert(b.end(), c.data.begin(), c.data.end());
        uLong crc = crc32(0, b.data() + typeAt, static_cast<uInt>(4 + c.data.size()));
        if (c.badCrc) crc ^= 1;
        PutBe32(b, static_cast<std::uint32_t>(crc));
    }
    return b;
}

inline Bytes Ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType,
                  std::uint8_t interlace = 0) {
    Bytes d;
    PutBe32(d, width);
    PutBe32(d, height);
    d.insert(d.end(), {depth, colourType, 0, 0, interlace});
    return d;
}

inline Bytes Grab(std::int32_t x, std::int32_t y) {
    Bytes d;
    PutBe32(d, static_cast<std::uint32_t>(x));
    PutBe32(d, static_cast<std::uint32_t>(y));
    return d;
}

// A whole non-interlaced PNG: IHDR, the extra chunks, one IDAT of the raw
// rows (each already led by its filter byte), IEND.
inline Bytes SimplePng(const Bytes& ihdr, const std::vector<PngChunk>& extra, const Bytes& rawRows) {
    std::vector<PngChunk> chunks = {{"IHDR", ihdr}};
    chunks.insert(chunks.end(), extra.begin(), extra.end());
    chunks.push_back({"IDAT", Deflate(rawRows)});
    chunks.push_back({"IEND", {}});
    return PngFromChunks(chunks);
}

// The chunks of a PNG file; empty when the signature, a length or a CRC is
// wrong.
inline std::vector<PngChunk> ParsePngChunks(const Bytes& file) {
    std::vector<PngChunk> chunks;
    if (file.size() < 8 || std::memcmp(file.data(), "\x89PNG\r\n\x1a\n", 8) != 0) return {};
    std::size_t at = 8;
    while (at + 12 <= file.size()) {
        const std::uint32_t length = GetBe32(file.data() + at);
        if (length > file.size() - at - 12) return {};
        PngChunk c;
        c.type.assign(reinterpret_cast<const char*>(file.data() + at + 4), 4);
        c.data.assign(file.begin() + static_cast<std::ptrdiff_t>(at + 8),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
        const uLong crc = crc32(0, file.data() + at + 4, 4 + length);
        if (crc != GetBe32(file.data() + at + 8 + length)) return {};
        chunks.push_back(std::move(c));
        at += 12 + length;
    }
    if (at != file.size()) return {};
    return chunks;
}

}  // namespace fx
