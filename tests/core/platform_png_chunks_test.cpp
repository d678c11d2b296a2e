// The walk over a PNG file's chunks that guards readers trusting a chunk's
// length: a sound file passes; a chunk that claims more than the file holds
// (the cached thumbnail of 803 bytes whose tEXt claimed 1.8 GB), a file cut
// inside a chunk, one without IEND or without the signature does not.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/Png.h"
#include "platform/PngChunks.h"
#include "support/Fixtures.h"

namespace {

using fx::Bytes;

Bytes Sound() {
    const Bytes rgba(4 * 3 * 2, 0x80);
    return EncodeRgbaPng(3, 2, rgba);
}

// The position of the chunk of `type` in a PNG file (its length field).
std::size_t ChunkAt(const Bytes& file, const char* type) {
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::uint32_t length = std::uint32_t(file[at]) << 24 | std::uint32_t(file[at + 1]) << 16 |
                                     std::uint32_t(file[at + 2]) << 8 | file[at + 3];
        if (std::equal(type, type + 4, file.begin() + std::ptrdiff_t(at + 4))) return at;
        at += 12 + length;
    }
    return file.size();
}

// A tEXt chunk put before IDAT, its length field set to `claimed`.
Bytes WithText(std::uint32_t claimed) {
    Bytes file = Sound();
    const Bytes chunk = {0, 0, 0, 5, 't', 'E', 'X', 't', 'k', 0, 'v', 'v', 'v', 1, 2, 3, 4};
    const std::size_t at = ChunkAt(file, "IDAT");
    file.insert(file.begin() + std::ptrdiff_t(at), chunk.begin(), chunk.end());
    for (int i = 0; i < 4; ++i) file[at + i] = std::uint8_t(claimed >> (24 - 8 * i));
    return file;
}

struct TCase {
    const char* name;
    std::function<Bytes()> build;
    bool fits;
};

const TCase kCases[] = {
    {"Sound", [] { return Sound(); }, true},
    {"TextChunkOfItsLength", [] { return WithText(5); }, true},
    {"TextChunkClaimsGigabytes", [] { return WithText(1795162134u); }, false},
    {"LengthAboveTheLargestAllowed", [] { return WithText(0x80000005u); }, false},
    {"CutInsideTheImageData",
     [] {
         Bytes b = Sound();
         b.resize(ChunkAt(b, "IDAT") + 10);
         return b;
     },
     false},
    {"NoIend",
     [] {
         Bytes b = Sound();
         b.resize(ChunkAt(b, "IEND"));
         return b;
     },
     false},
    {"NoSignature",
     [] {
         Bytes b = Sound();
         b[1] = 'Q';
         return b;
     },
     false},
    {"Empty", [] { return Bytes{}; }, false},
};

class PngChunks : public ::testing::TestWithParam<TCase> {};

TEST_P(PngChunks, EveryChunkLiesInsideTheFile) {
    const TCase& c = GetParam();
    const Bytes bytes = c.build();
    EXPECT_EQ(PngChunksFit(bytes), c.fits);
    fx::TempDir dir;
    fx::WriteFile(dir / "entry.png", bytes);
    EXPECT_EQ(PngFileChunksFit(dir / "entry.png", 1 << 20), c.fits);
}

INSTANTIATE_TEST_SUITE_P(Cases, PngChunks, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngChunks, FileLargerThanAllowedOrMissingIsRefused) {
    fx::TempDir dir;
    fx::WriteFile(dir / "entry.png", Sound());
    const std::uint64_t size = Sound().size();
    EXPECT_TRUE(PngFileChunksFit(dir / "entry.png", size));
    EXPECT_FALSE(PngFileChunksFit(dir / "entry.png", size - 1));
    EXPECT_FALSE(PngFileChunksFit(dir / "missing.png", 1 << 20));
}

}  // namespace
