// The PNG files the program writes, read by Qt's own PNG reader, and files
// Qt writes, read by the program: the two must agree on palette, indices,
// transparency and colours.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "platform/Png.h"

namespace {

// Only the PNG reader is tried, and data it can't read gives a null image, so callers assert on
// isNull() before they look at pixels.
QImage FromBytes(const std::vector<std::uint8_t>& bytes) {
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG");
    return image;
}

// The buffer writes straight into data, and the bytes are then copied out, so the result doesn't
// depend on either local.
std::vector<std::uint8_t> ToBytes(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<std::uint8_t>(data.begin(), data.end());
}

TEST(PngQtTest, QtReadsThePaletteFileIndexForIndex) {
    std::array<std::uint8_t, 768> palette{};
    for (int i = 0; i < 256; ++i) {
        // The casts keep the low byte: entry 100 gets green 300 - 256 = 44.
        palette[3 * i] = static_cast<std::uint8_t>(i);
        palette[3 * i + 1] = static_cast<std::uint8_t>(3 * i);
        palette[3 * i + 2] = static_cast<std::uint8_t>(255 - i);
    }
    // With two equal colours, a pixel matched by colour instead of by index could come back as 6
    // where 7 was written.
    for (int c = 0; c < 3; ++c) palette[3 * 7 + c] = palette[3 * 6 + c];  // entries 6 and 7 equal
    std::vector<std::uint8_t> indices(5 * 3);
    // Odd positions hold 7, the later of the equal entries; even ones spread over the palette up
    // to 14 * 17 = 238, so no index wraps.
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i % 2 ? 7 : i * 17);
    const TPngOffset offset{4, -9};

    const QImage image = FromBytes(EncodePalettePng(5, 3, indices, palette, &offset));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    ASSERT_EQ(image.colorCount(), 256);
    // Entry 0 is expected see-through and the others opaque, though the palette passed in holds
    // colours only.
    EXPECT_EQ(qAlpha(image.color(0)), 0);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(qRed(image.color(i)), palette[3 * i]) << i;
        EXPECT_EQ(qGreen(image.color(i)), palette[3 * i + 1]) << i;
        EXPECT_EQ(qBlue(image.color(i)), palette[3 * i + 2]) << i;
        if (i > 0) {
            EXPECT_EQ(qAlpha(image.color(i)), 255) << i;
        }
    }
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(image.pixelIndex(x, y), indices[y * 5 + x]) << x << "," << y;
}

TEST(PngQtTest, QtReadsTheRgbFile) {
    TBitmap bitmap;
    bitmap.SetSize(3, 2);
    bitmap.SetPixel(0, 0, 0x030201);  // red 1, green 2, blue 3
    bitmap.SetPixel(2, 1, 0xC0B0A0);
    const QImage image = FromBytes(EncodeRgbPng(bitmap));
    ASSERT_FALSE(image.isNull());
    EXPECT_FALSE(image.hasAlphaChannel());
    EXPECT_EQ(image.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(image.pixel(2, 1), qRgb(0xA0, 0xB0, 0xC0));
    // This pixel was never set, so it must read as the black left by SetSize.
    EXPECT_EQ(image.pixel(1, 0), qRgb(0, 0, 0));
}

TEST(PngQtTest, ReadsWhatQtWrites) {
    QImage argb(4, 2, QImage::Format_ARGB32);
    // Column 1 alone is fully transparent.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) argb.setPixel(x, y, qRgba(40 * x, 100 * y, 7, x == 1 ? 0 : 255));
    TPngImage png = DecodePng(ToBytes(argb), "qt-argb.png");
    ASSERT_FALSE(png.Indexed);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint8_t a = png.Alpha[y * 4 + x];
            EXPECT_EQ(a, qAlpha(argb.pixel(x, y))) << x << "," << y;
            // The colour under a fully transparent pixel isn't compared, only its alpha.
            if (a != 0) {
                // Red is the low byte: at (3, 1) the parts 120, 100 and 7 make 0x076478.
                EXPECT_EQ(png.Bitmap.Pixel(x, y), std::uint32_t(40 * x) | (100u * y) << 8 | 7u << 16);
            }
        }

    QImage indexed(3, 1, QImage::Format_Indexed8);
    // Entries 1 and 2 are equal, so the indices 2, 1, 0 below survive only if neither side merges
    // or reorders entries.
    indexed.setColorTable({qRgba(1, 2, 3, 0), qRgb(9, 9, 9), qRgb(9, 9, 9)});
    indexed.setPixel(0, 0, 2);
    indexed.setPixel(1, 0, 1);
    indexed.setPixel(2, 0, 0);
    png = DecodePng(ToBytes(indexed), "qt-indexed.png");
    ASSERT_TRUE(png.Indexed);
    EXPECT_EQ(png.Indices, (std::vector<std::uint8_t>{2, 1, 0}));
    EXPECT_EQ(png.PaletteCount(), 3);
    EXPECT_EQ(png.EntryAlpha(0), 0);
    EXPECT_EQ(png.EntryAlpha(2), 255);
}

}  // namespace
