// The fast RGBA PNG (PngFast.h).
#include "platform/PngFast.h"

#include "platform/PngWriting.h"

#include <libdeflate.h>

#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int kLevel = 1;  // libdeflate's fastest
constexpr std::uint8_t kColourRgba = 6;
constexpr std::uint8_t kFilterNone = 0;

using pngwrite::kSignature;
using pngwrite::PutBe32;
using pngwrite::PutChunk;

libdeflate_compressor* Compressor() { return pngwrite::ThreadCompressor(kLevel); }

}  // namespace

// Packs the rows into one buffer, deflates it whole, then puts the chunks round the result.
// Callers must test for an empty vector, as failed allocations are not thrown on.
std::vector<std::uint8_t> EncodeRgbaPngFast(int width, int height, const std::uint8_t* rgba, std::size_t stride,
                                            const std::vector<std::pair<std::string, std::string>>& texts) {
    if (width <= 0 || height <= 0 || !rgba) return {};
    libdeflate_compressor* compressor = Compressor();
    if (!compressor) return {};
    try {
        // Widened before multiplying, since width * 4 would overflow an int from 2^29 pixels on.
        const std::size_t rowBytes = std::size_t(width) * 4;
        // One more byte a row for its filter type: 2 x 3 pixels take (8 + 1) * 3 = 27 bytes.
        std::vector<std::uint8_t> raw((rowBytes + 1) * std::size_t(height));
        for (int y = 0; y < height; ++y) {
            std::uint8_t* row = raw.data() + (rowBytes + 1) * std::size_t(y);
            row[0] = kFilterNone;
            // Only rowBytes are copied, so padding between rows when stride is larger stays out of
            // the file.
            std::memcpy(row + 1, rgba + stride * std::size_t(y), rowBytes);
        }
        std::vector<std::uint8_t> zlib(libdeflate_zlib_compress_bound(compressor, raw.size()));
        const std::size_t packed =
            libdeflate_zlib_compress(compressor, raw.data(), raw.size(), zlib.data(), zlib.size());
        if (packed == 0) return {};

        std::vector<std::uint8_t> out(kSignature, kSignature + sizeof kSignature);
        out.reserve(packed + 256);
        std::vector<std::uint8_t> ihdr;
        PutBe32(ihdr, std::uint32_t(width));
        PutBe32(ihdr, std::uint32_t(height));
        // Bit depth and colour type, then compression, filter method and interlace; with the two
        // sides this makes IHDR's 13 bytes.
        ihdr.insert(ihdr.end(), {8, kColourRgba, 0, 0, 0});
        PutChunk(out, "IHDR", ihdr.data(), ihdr.size());
        for (const auto& [key, value] : texts) {
            std::vector<std::uint8_t> text(key.begin(), key.end());
            // The zero byte parts key from value, so a key must hold none itself.
            text.push_back(0);
            text.insert(text.end(), value.begin(), value.end());
            PutChunk(out, "tEXt", text.data(), text.size());
        }
        // The buffer has the worst-case size; only its first packed bytes are the stream.
        PutChunk(out, "IDAT", zlib.data(), packed);
        PutChunk(out, "IEND", nullptr, 0);
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}
