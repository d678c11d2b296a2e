// The Qt image plugin's fuzz target (see ReaderHarness.h).
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QVariant>
#include <cstdlib>
#include <memory>

#include "fuzz/ReaderHarness.h"
#include "imageformats/StiImagePlugin.h"

namespace fuzz {
namespace {

// Images past this count are not read, but the jump checks after the loop still use the full
// count.
constexpr int kReadImages = 64;
// Larger images are left out: reading them only fills memory (what they
// may claim is checked when the image is opened). No more than these pixels
// are read from one input in all, the first image that fits always: 64
// pages of 4 M pixels that share one block of data (a file of 40 KB) took
// seconds a file; past the budget the images are jumped over.
constexpr qint64 kReadPixels = qint64(1) << 22;

void Require(bool promise) {
    if (!promise) std::abort();
}

}  // namespace

void QtImage(TInput data) {
    const QByteArray bytes(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    TStiImagePlugin plugin;
    const bool claimed = plugin.capabilities(&device, QByteArray()) & QImageIOPlugin::CanRead;
    Require(claimed == bytes.startsWith("STCI"));
    Require(device.pos() == 0);
    if (!claimed) return;

    std::unique_ptr<QImageIOHandler> handler(plugin.create(&device, "sti"));
    if (!handler->canRead()) return;
    const int count = handler->imageCount();
    const bool animated = handler->option(QImageIOHandler::Animation).toBool();
    const QSize first = handler->option(QImageIOHandler::Size).toSize();
    qint64 budget = kReadPixels;
    for (int i = 0; i < count && i < kReadImages; ++i) {
        Require(handler->currentImageNumber() == i);
        const QSize size = handler->option(QImageIOHandler::Size).toSize();
        if (animated) Require(size == first);
        const qint64 pixels = qint64(size.width()) * size.height();
        if (pixels > kReadPixels || (i > 0 && pixels > budget)) {
            Require(handler->jumpToNextImage() == (i + 1 < count));
            continue;
        }
        budget -= pixels;
        QImage image;
        if (!handler->read(&image)) break;
        Require(image.size() == size);
        const auto format = QImage::Format(handler->option(QImageIOHandler::ImageFormat).toInt());
        Require(image.format() == format);
        if (format == QImage::Format_Indexed8) Require(image.colorCount() == 256 && qAlpha(image.color(0)) == 0);
        Require(!image.text(QStringLiteral("OffsetX")).isEmpty());
    }
    if (count > 0) {
        Require(handler->jumpToImage(0));
        Require(handler->currentImageNumber() == 0);
    }
    Require(!handler->jumpToImage(count));
}

}  // namespace fuzz
