// The picture control: nearest-neighbour zoom, fitting, painting a part of
// the control, the checkerboard and the mapping from the control to picture
// pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <functional>
#include <string>
#include <vector>

#include "app/Picture.h"

namespace {

constexpr std::uint32_t kRed = 0x0000FF;  // colour values: red + green*256 + blue*65536
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0xFF0000;

QRgb Rgb(std::uint32_t colour) { return qRgb(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF); }

// The pixels of the control painted for `region` (the whole control when
// empty), on an opaque black background.
QImage Painted(TImage& image, QRegion region = {}) {
    QImage out(image.size(), QImage::Format_RGB32);
    out.fill(Qt::black);
    const QRegion part = region.isEmpty() ? QRegion(image.rect()) : region;
    // render() puts the part's top-left corner at the offset given.
    image.render(&out, part.boundingRect().topLeft(), part, QWidget::DrawChildren);
    return out;
}

void Fill(TImage& image, int width, int height, const std::function<std::uint32_t(int, int)>& colour) {
    image.Bitmap().SetSize(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.Bitmap().SetPixel(x, y, colour(x, y));
}

struct ZoomCase {
    std::string name;
    int width = 2, height = 1;
    std::function<std::uint32_t(int, int)> colour = [](int x, int) { return x == 0 ? kRed : kBlue; };
    int zoom = 1;
    QSize fitBox = QSize();  // fit into this box when valid
    QSize size = QSize();    // the control's size
    // Expected colours at control points.
    std::vector<std::pair<QPoint, std::uint32_t>> at;
};

void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

class PictureZoom : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(PictureZoom, EveryPixelIsASharpBlock) {
    const ZoomCase& c = GetParam();
    TImage image;
    Fill(image, c.width, c.height, c.colour);
    if (c.fitBox.isValid()) {
        image.SetFitBox(c.fitBox);
        image.SetFit(true);
    } else {
        image.SetZoom(c.zoom);
    }
    image.Modified();
    ASSERT_EQ(image.size(), c.size);
    const QImage shown = Painted(image);
    for (const auto& [point, colour] : c.at)
        EXPECT_EQ(shown.pixel(point), Rgb(colour)) << point.x() << "," << point.y();
    // Never smoothed: every painted pixel is one of the picture's colours.
    std::vector<QRgb> colours;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) colours.push_back(Rgb(c.colour(x, y)));
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ASSERT_NE(std::find(colours.begin(), colours.end(), shown.pixel(x, y)), colours.end()) << x << "," << y;
}

const auto kCheckRows = [](int x, int y) { return (x + y) % 2 ? kGreen : kRed; };

INSTANTIATE_TEST_SUITE_P(
    Table, PictureZoom,
    ::testing::Values(
        ZoomCase{.name = "OwnSize", .size = {2, 1}, .at = {{{0, 0}, kRed}, {{1, 0}, kBlue}}},
        ZoomCase{.name = "TimesThree",
                 .zoom = 3,
                 .size = {6, 3},
                 .at = {{{0, 0}, kRed}, {{2, 2}, kRed}, {{3, 0}, kBlue}, {{5, 2}, kBlue}}},
        ZoomCase{
            .name = "TimesSixteenChecker",
            .width = 3,
            .height = 2,
            .colour = kCheckRows,
            .zoom = 16,
            .size = {48, 32},
            .at = {{{15, 15}, kRed}, {{16, 15}, kGreen}, {{15, 16}, kGreen}, {{47, 31}, kGreen}, {{47, 15}, kRed}}},
        // Fitting a 2 x 1 picture into 5 x 5: the width limits.
        ZoomCase{.name = "FitEnlarges",
                 .fitBox = {5, 5},
                 .size = {5, 2},
                 .at = {{{0, 0}, kRed}, {{0, 1}, kRed}, {{4, 0}, kBlue}, {{4, 1}, kBlue}}},
        // Fitting 4 x 4 into 2 x 3: every other picture pixel, height cut in proportion.
        ZoomCase{.name = "FitShrinks",
                 .width = 4,
                 .height = 4,
                 .colour = [](int x, int y) { return std::uint32_t(0x10 * (x + 1) + 0x1000 * (y + 1)); },
                 .fitBox = {2, 3},
                 .size = {2, 2},
                 .at = {{{0, 0}, 0x1010}, {{1, 0}, 0x1030}, {{0, 1}, 0x3010}, {{1, 1}, 0x3030}}}),
    [](const auto& info) { return info.param.name; });

TEST(PictureControl, APaintOfAPartShowsThatPart) {
    // Columns red, green, blue at factor 4: a paint of the rectangle that
    // starts inside the second column must not show the first.
    TImage image;
    Fill(image, 3, 2, [](int x, int) { return x == 0 ? kRed : x == 1 ? kGreen : kBlue; });
    image.SetZoom(4);
    image.Modified();
    const QImage shown = Painted(image, QRegion(QRect(5, 3, 6, 4)));
    EXPECT_EQ(shown.pixel(4, 3), qRgb(0, 0, 0)) << "outside the painted part";
    EXPECT_EQ(shown.pixel(5, 3), Rgb(kGreen));
    EXPECT_EQ(shown.pixel(7, 6), Rgb(kGreen));
    EXPECT_EQ(shown.pixel(8, 3), Rgb(kBlue));
    EXPECT_EQ(shown.pixel(10, 6), Rgb(kBlue));
    EXPECT_EQ(shown.pixel(11, 6), qRgb(0, 0, 0));
}

TEST(PictureControl, CheckerboardOnlyBehindSeeThroughPixels) {
    TImage image;
    Fill(image, 2, 1, [](int x, int) { return x == 0 ? kGreen : kBlue; });
    image.SetTransparentColor(kGreen);
    image.SetTransparent(true);
    image.SetCheckerboard(true);
    image.SetZoom(16);
    image.Modified();
    const QImage shown = Painted(image);
    const QRgb light = shown.pixel(0, 0);
    const QRgb dark = shown.pixel(8, 0);
    EXPECT_NE(light, dark);
    EXPECT_NE(light, Rgb(kGreen));
    EXPECT_NE(dark, Rgb(kGreen));
    EXPECT_EQ(shown.pixel(0, 8), dark);
    EXPECT_EQ(shown.pixel(8, 8), light);
    EXPECT_EQ(shown.pixel(16, 0), Rgb(kBlue)) << "an opaque pixel stays as it is";
    EXPECT_EQ(shown.pixel(24, 8), Rgb(kBlue));

    // With transparency off nothing is see-through, so no checkerboard.
    image.SetTransparent(false);
    EXPECT_EQ(Painted(image).pixel(8, 0), Rgb(kGreen));
    // Without the checkerboard, see-through pixels show the background
    // behind the control (the workspace colour in the window).
    image.SetTransparent(true);
    image.SetCheckerboard(false);
    QPalette behind = image.palette();
    behind.setColor(QPalette::Window, QColor(1, 2, 3));
    image.setPalette(behind);
    EXPECT_EQ(Painted(image).pixel(8, 0), qRgb(1, 2, 3));
    EXPECT_EQ(Painted(image).pixel(16, 0), Rgb(kBlue));
}

TEST(PictureControl, PointsMapToPicturePixels) {
    TImage image;
    Fill(image, 10, 5, [](int, int) { return kRed; });
    image.SetZoom(3);
    image.Modified();
    EXPECT_EQ(image.PicturePixel({0, 0}), QPoint(0, 0));
    EXPECT_EQ(image.PicturePixel({5, 2}), QPoint(1, 0));
    EXPECT_EQ(image.PicturePixel({29, 14}), QPoint(9, 4));
    EXPECT_EQ(image.PicturePixel({-1, 3}), QPoint(-1, 1)) << "left of the control is outside the picture";
    EXPECT_DOUBLE_EQ(image.Scale(), 3.0);
    image.SetZoom(1);
    EXPECT_EQ(image.size(), QSize(10, 5));
    EXPECT_EQ(image.PicturePixel({7, 4}), QPoint(7, 4));
}

TEST(PictureControl, AFactorBeyondWhatQtAllowsIsCut) {
    TImage image;
    image.Bitmap().SetSize(2'000'000, 1);
    image.SetZoom(16);
    image.Modified();
    EXPECT_LE(image.width(), QWIDGETSIZE_MAX);
    EXPECT_EQ(image.width() % 2'000'000, 0) << "still a whole factor";
    EXPECT_GE(image.width(), 2'000'000 * 8);
    EXPECT_EQ(image.height(), image.width() / 2'000'000);
}

}  // namespace
