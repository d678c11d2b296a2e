// PCX files for tests, built and taken apart with raw offsets: a builder of
// any header and pixel stream, and a reader of the 8-bit one-plane files the
// game reads, written from the layout alone (128-byte header; manufacturer
// at 0, version 1, encoding 2, bits 3, x-min/y-min/x-max/y-max at 4-11,
// planes 65, bytes per line 66, palette type 68; pixels as a run-length
// stream where a byte of 0xC0 or more repeats the next byte (byte & 0x3F)
// times; 0x0C and 768 bytes of palette last). The reader decodes each line
// on its own, so it also proves that no run crosses a line.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/Fixtures.h"

namespace fx {

struct PcxHeaderFields {
    std::uint8_t manufacturer = 10;
    std::uint8_t version = 5;
    std::uint8_t encoding = 1;
    std::uint8_t bits = 8;
    std::uint16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    std::uint8_t planes = 1;
    std::uint16_t bytesPerLine = 1;
    std::uint16_t paletteType = 1;
    Bytes ega = {};  // up to 48 bytes at 16
};

// Header, then `stream` as it stands, then (when `palette` is 768 bytes)
// 0x0C and the palette.
inline Bytes PcxBytes(const PcxHeaderFields& f, const Bytes& stream, const Bytes& palette = {}) {
    Bytes b(128, 0);
    b[0] = f.manufacturer;
    b[1] = f.version;
    b[2] = f.encoding;
    b[3] = f.bits;
    Put16(b, 4, f.xMin);
    Put16(b, 6, f.yMin);
    Put16(b, 8, f.xMax);
    Put16(b, 10, f.yMax);
    std::copy(f.ega.begin(), f.ega.end(), b.begin() + 16);
    b[65] = f.planes;
    Put16(b, 66, f.bytesPerLine);
    Put16(b, 68, f.paletteType);
    b.insert(b.end(), stream.begin(), stream.end());
    if (palette.size() == 768) {
        b.push_back(0x0C);
        b.insert(b.end(), palette.begin(), palette.end());
    }
    return b;
}

// Raw bytes as a stream of literal pixels and runs of one (for bytes of
// 0xC0 and more).
inline Bytes LiteralStream(const Bytes& raw) {
    Bytes s;
    for (std::uint8_t v : raw) {
        if (v >= 0xC0) s.push_back(0xC1);
        s.push_back(v);
    }
    return s;
}

// A palette whose entry i is (i, 255 - i, i * 7 mod 256).
inline Bytes RampPalette() {
    Bytes p(768);
    for (int i = 0; i < 256; ++i) {
        p[3 * i] = static_cast<std::uint8_t>(i);
        p[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
        p[3 * i + 2] = static_cast<std::uint8_t>(i * 7);
    }
    return p;
}

struct PcxRead {
    bool ok = false;
    std::string why;
    int width = 0, height = 0;
    int version = 0, bits = 0, planes = 0, bytesPerLine = 0;
    Bytes indices;  // width x height, rows top first
    Bytes palette;  // 768
};

// Reads an 8-bit, one-plane PCX as the layout above gives it, each line's
// runs ending inside the line.
inline PcxRead ReadGamePcx(const Bytes& b) {
    PcxRead r;
    auto u16 = [&](std::size_t at) { return static_cast<int>(b[at] | (b[at + 1] << 8)); };
    if (b.size() < 128 + 769) return r.why = "too short", r;
    if (b[0] != 10 || b[2] != 1) return r.why = "manufacturer or encoding", r;
    r.version = b[1];
    r.bits = b[3];
    r.planes = b[65];
    r.bytesPerLine = u16(66);
    r.width = u16(8) - u16(4) + 1;
    r.height = u16(10) - u16(6) + 1;
    if (b[b.size() - 769] != 0x0C) return r.why = "no 0x0C before the palette", r;
    r.palette.assign(b.end() - 768, b.end());
    std::size_t at = 128;
    const std::size_t end = b.size() - 769;
    for (int y = 0; y < r.height; ++y) {
        Bytes line;
        while (static_cast<int>(line.size()) < r.bytesPerLine) {
            if (at >= end) return r.why = "stream ends in line " + std::to_string(y), r;
            const std::uint8_t c = b[at++];
            if (c >= 0xC0) {
                if (at >= end) return r.why = "run without its value", r;
                line.insert(line.end(), c & 0x3F, b[at++]);
            } else {
                line.push_back(c);
            }
        }
        if (static_cast<int>(line.size()) != r.bytesPerLine)
            return r.why = "a run crosses line " + std::to_string(y), r;
        r.indices.insert(r.indices.end(), line.begin(), line.begin() + std::min(r.width, r.bytesPerLine));
    }
    if (at != end) return r.why = "bytes left between the pixels and the palette", r;
    r.ok = true;
    return r;
}

}  // namespace fx
