// What the program's own PNG writers share (PngPalette.cpp, PngFast.cpp):
// the signature, big-endian numbers, a chunk with its CRC, and a libdeflate
// compressor kept per thread and level. Internal to platform/.
#pragma once

#include <libdeflate.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace pngwrite {

inline constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

inline void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * i)));
}

// The chunk: its length, type, data and the CRC of type and data.
inline void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t length) {
    PutBe32(out, static_cast<std::uint32_t>(length));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (length) out.insert(out.end(), data, data + length);
    PutBe32(out, libdeflate_crc32(0, out.data() + start, out.size() - start));
}

// The compressor of `level` (0 to 12) for this thread, made once: making one
// costs more than deflating a small picture (its tables are large), and a
// program writes thousands of them. Null when memory runs out.
inline libdeflate_compressor* ThreadCompressor(int level) {
    struct TFree {
        void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
    };
    thread_local std::array<std::unique_ptr<libdeflate_compressor, TFree>, 13> compressors;
    auto& compressor = compressors[static_cast<std::size_t>(level)];
    if (!compressor) compressor.reset(libdeflate_alloc_compressor(level));
    return compressor.get();
}

}  // namespace pngwrite
