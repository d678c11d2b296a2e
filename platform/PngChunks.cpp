// The chunk layout of a PNG file (PngChunks.h).
#include "platform/PngChunks.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/Bytes.h"

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t kSignatureSize = sizeof kSignature;
// Each chunk: length, type, the data, CRC.
constexpr std::uint64_t kChunkLength = 0;
constexpr std::uint64_t kChunkType = 4;
// The length, type and CRC fields at 4 bytes each; a chunk with 13 data bytes takes 25 in all.
constexpr std::uint64_t kChunkFraming = 12;
constexpr std::uint32_t kMaxChunkLength = 0x7fffffffu;

std::uint32_t BigEndian(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | std::uint32_t(p[3]);
}

}  // namespace

// Steps from chunk to chunk by the length fields alone: CRCs and chunk order are not checked, and
// bytes after IEND are ignored.
bool PngChunksFit(std::span<const std::uint8_t> bytes) {
    const TByteReader file(bytes);
    std::uint8_t signature[kSignatureSize];
    if (!file.Read(0, signature, kSignatureSize) || std::memcmp(signature, kSignature, kSignatureSize) != 0)
        return false;
    std::uint64_t at = kSignatureSize;
    for (;;) {
        std::uint8_t field[4], type[4];
        if (!file.Read(at + kChunkLength, field, 4) || !file.Read(at + kChunkType, type, 4)) return false;
        const std::uint32_t length = BigEndian(field);
        // The sum is made in 64 bits, so the largest length plus 12 cannot wrap round to a small
        // number.
        if (length > kMaxChunkLength || !file.Has(at, kChunkFraming + length)) return false;
        // Tested after the bounds check, so IEND's own CRC must lie inside the bytes too.
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        // Moves on by at least 12 even for an empty chunk, so the loop ends.
        at += kChunkFraming + length;
    }
}

bool PngFileChunksFit(const std::string& path, std::uint64_t maxBytes) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) return false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, f.get())) > 0) {
        // Checked before the block is added; a file of exactly maxBytes passes.
        if (bytes.size() + got > maxBytes) return false;
        bytes.insert(bytes.end(), block, block + got);
    }
    // fread gives 0 at the end and on an error alike; ferror tells them apart.
    return !std::ferror(f.get()) && PngChunksFit(bytes);
}
