// Thumbnails of STI images. The image is read and decoded by TSti; scaling
// is Qt's (QImage): repeating pixels to enlarge and its area-averaging
// smooth scaling to reduce, on premultiplied alpha so that see-through
// pixels do not darken their neighbours. The PNG is written by the
// platform's codec.
#include "thumbnailer/Thumbnail.h"

#include <QImage>
#include <algorithm>
#include <cstring>

#include "formats/Results.h"
#include "formats/Sti.h"
#include "platform/Bitmap.h"
#include "platform/Png.h"
#include "platform/PlatformError.h"

namespace {

// The most pixels one byte of page data can describe: a transparent run of
// 127 pixels.
constexpr std::uint64_t kMaxPixelsPerDataByte = 127;
constexpr std::uint64_t kBytesPerTrueColorPixel = 2;

// The decoded picture as premultiplied ARGB; `transparent` is the colour
// value (red + green*256 + blue*65536) that becomes see-through, or none.
QImage ToImage(const TBitmap& bitmap, bool seeThrough, std::uint32_t transparent) {
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) throw EOutOfResources();
    for (int y = 0; y < bitmap.Height(); ++y) {
        const std::uint8_t* p = bitmap.ScanLine(y);
        auto* q = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < bitmap.Width(); ++x, p += 3) {
            const std::uint32_t colour = std::uint32_t(p[2]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[0]) << 16;
            q[x] = seeThrough && colour == transparent ? 0 : qRgb(p[2], p[1], p[0]);
        }
    }
    return image;
}

}  // namespace

void ThumbnailSize(int width, int height, int size, int& outWidth, int& outHeight) {
    const int longer = std::max(width, height);
    if (longer <= size) {
        const int factor = size / longer;
        outWidth = width * factor;
        outHeight = height * factor;
        return;
    }
    const auto scaled = [&](int side) {
        const std::int64_t v = (std::int64_t(side) * size + longer / 2) / longer;
        return static_cast<int>(std::clamp<std::int64_t>(v, 1, size));
    };
    outWidth = scaled(width);
    outHeight = scaled(height);
}

int MakeThumbnail(const std::string& path, int size, TThumbnail& thumbnail) {
    thumbnail = TThumbnail{};
    TSti sti;
    if (const int r = sti.Open(path, 0, 1); r != rc::kOk) return r;
    if (sti.Pages.Empty()) return rc::kBadPageIndex;

    const TStiRecord& page = *sti.Page(0);
    const int width = sti.IsTrueColor() ? sti.PictureWidth() : page.Width;
    const int height = sti.IsTrueColor() ? sti.PictureHeight() : page.Height;
    if (width <= 0 || height <= 0) return rc::kBadPageIndex;
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    const std::uint64_t data = std::min<std::uint64_t>(page.DataLength, page.Data.size());
    const bool complete = sti.IsTrueColor() ? page.Data.size() / kBytesPerTrueColorPixel >= pixels
                                            : data * kMaxPixelsPerDataByte >= pixels;
    if (!complete) return rc::kIncompleteImage;

    TBitmap bitmap;
    const int r = sti.RenderPage(0, bitmap, 0, 0);
    if (r != rc::kOk) return r;
    QImage image = ToImage(bitmap, !sti.IsTrueColor(), sti.TransparentColor);
    bitmap = TBitmap{};

    int w, h;
    ThumbnailSize(width, height, size, w, h);
    if (w != width || h != height)
        image =
            image.scaled(w, h, Qt::IgnoreAspectRatio, w > width ? Qt::FastTransformation : Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull() || image.width() != w || image.height() != h) throw EOutOfResources();

    thumbnail.Width = w;
    thumbnail.Height = h;
    thumbnail.Rgba.resize(std::size_t(w) * std::size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        std::memcpy(thumbnail.Rgba.data() + std::size_t(y) * w * 4, image.constScanLine(y), std::size_t(w) * 4);
    return rc::kOk;
}

int WriteThumbnail(const std::string& path, int size, const std::string& output) {
    TThumbnail thumbnail;
    if (const int r = MakeThumbnail(path, size, thumbnail); r != rc::kOk) return r;
    SavePngFile(output, EncodeRgbaPng(thumbnail.Width, thumbnail.Height, thumbnail.Rgba));
    return rc::kOk;
}
