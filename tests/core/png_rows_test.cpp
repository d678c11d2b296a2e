// A palette PNG written from a source of rows is the file the whole
// picture's encoding gives, byte for byte: the small picture's zlib path,
// pictures deflated in stripes (also stripes capped in size), and every
// optional chunk.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/PlatformError.h"
#include "platform/Png.h"
#include "support/Fixtures.h"

namespace {

// The name becomes the last part of the test's name, where GoogleTest allows only letters, digits
// and underscores. The three flags choose which optional parts the PNG carries.
struct TCase {
    const char* name;
    int width, height;
    bool offset, record, opaque;
};

class PalettePngRows : public ::testing::TestWithParam<TCase> {};

TEST_P(PalettePngRows, AreTheWholeEncodingsBytes) {
    const TCase& c = GetParam();
    // Indices that differ from row to row and compress in part.
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(c.width) * c.height);
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        // Of every 35 indices the first 7 are noise and the other 28 repeat 0, 1, 2. The noise is
        // the top byte of the generator, whose low bits repeat after a few steps. The fixed seed
        // gives the same picture on every run.
        indices[i] = (i / 7) % 5 == 0 ? static_cast<std::uint8_t>(seed >> 24) : static_cast<std::uint8_t>(i % 3);
    }
    std::array<std::uint8_t, 768> palette{};
    // The cast keeps the low eight bits: byte 37 is 259 - 256 = 3.
    for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
    // One offset is negative and the other, 1048576, needs more than sixteen bits.
    const TPngOffset offset{-5, 1 << 20};
    TPngPageRecord record{};
    for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::uint8_t>(i + 1);
    // A null pointer leaves the chunk out of the file.
    const TPngOffset* o = c.offset ? &offset : nullptr;
    const TPngPageRecord* r = c.record ? &record : nullptr;
    const TPngEntry0 entry0 = c.opaque ? TPngEntry0::kOpaque : TPngEntry0::kSeeThrough;

    fx::TempDir dir;
    int asked = 0;  // rows must be asked for top first, each once a write
    bool inOrder = true;
    SavePalettePngRows(
        dir / "rows.png", c.width, c.height,
        [&](int y) {
            // The modulo lets the writer go over the picture more than once, as long as every pass
            // starts at the top: 0, 1, 0, 1 is in order for two rows, but 0, 0 is not.
            inOrder = inOrder && y == asked % c.height;
            ++asked;
            return indices.data() + static_cast<std::size_t>(c.width) * y;
        },
        palette, o, r, entry0, TDurability::kRemadePage);
    EXPECT_TRUE(inOrder);
    // The last pass must have reached the bottom row.
    EXPECT_EQ(asked % c.height, 0);
    const std::vector<std::uint8_t> whole = EncodePalettePng(c.width, c.height, indices, palette, o, r, entry0);
    EXPECT_TRUE(fx::ReadFile(dir / "rows.png") == whole) << c.name;
    // Reading the file back guards against both ways of writing being wrong alike.
    const TPngImage back = LoadPngFile(dir / "rows.png");
    EXPECT_TRUE(back.Indices == indices);
    EXPECT_EQ(back.HasOffset, c.offset);
    EXPECT_EQ(back.HasPageRecord, c.record);
}

// The pictures grow from 6 indices to 18,000,000. The two in the middle hold 1,050,000 and
// 1,048,576.
INSTANTIATE_TEST_SUITE_P(Pictures, PalettePngRows,
                         ::testing::Values(TCase{"Tiny", 3, 2, false, false, false},
                                           TCase{"SmallWithChunks", 90, 100, true, true, false},
                                           TCase{"Stripes", 1500, 700, true, false, false},
                                           TCase{"OpaqueStripes", 2048, 512, false, true, true},
                                           TCase{"CappedStripes", 4500, 4000, true, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PalettePngRows, RefusesSidesThatCannotBeStored) {
    fx::TempDir dir;
    std::array<std::uint8_t, 768> palette{};
    const std::uint8_t row[1] = {0};
    // The cases are a width of zero, a negative height and a side one past the limit. The refusal
    // must come before a file is created.
    for (const auto& [w, h] : {std::pair{0, 5}, {5, -1}, {kMaxPngSide + 1, 1}}) {
        EXPECT_THROW(SavePalettePngRows(
                         dir / "no.png", w, h, [&](int) { return row; }, palette),
                     EPlatformError)
            << w << " x " << h;
        EXPECT_FALSE(std::filesystem::exists(dir / "no.png"));
    }
}

}  // namespace
