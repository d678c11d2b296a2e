// The Qt image plugin for STI images (see StiImagePlugin.h); the reading
// and decoding are the core's, through TStiFrames.
#include "imageformats/StiImagePlugin.h"

#include <QIODevice>
#include <QImage>
#include <QVariant>
#include <QVector>
#include <cstring>
#include <new>
#include <vector>

#include "formats/Results.h"
#include "formats/StiLayout.h"
#include "imagecore/StiFrames.h"
#include "platform/PlatformError.h"

namespace {

// Qt reads a loop count of -1 as endless and 0 as no repeat.
constexpr int kLoopForever = -1;
const char kFormat[] = "sti";

// A new image of that size and format, within the reader's allocation limit
// where Qt has one; a null image when refused.
QImage NewImage(QSize size, QImage::Format format) {
    QImage image;
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    if (!QImageIOHandler::allocateImage(size, format, &image)) return QImage();
#else
    // The constructor yields a null image when memory is refused, so callers test isNull() under
    // either Qt version.
    image = QImage(size, format);
#endif
    return image;
}

// Rows of `width` bytes into the image's rows.
void CopyRows(const std::vector<std::uint8_t>& from, int width, QImage& image) {
    // Copied row by row because QImage pads each row to a multiple of four bytes: five indices sit
    // in a row of eight, and one copy of the whole would shift every row after the first.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), from.data() + std::size_t(y) * std::size_t(width), std::size_t(width));
}

}  // namespace

// Constructor and destructor are defined here, where TStiFrames is complete; the header only
// declares it, and unique_ptr needs the full type to delete it.
TStiImageHandler::TStiImageHandler() = default;
TStiImageHandler::~TStiImageHandler() = default;

bool TStiImageHandler::CanRead(QIODevice* device) {
    if (!device) return false;
    // Peeking leaves the bytes for Load to read. A device with fewer bytes left gives a shorter
    // array, which compares unequal.
    return device->peek(sti::kMagicSize) == QByteArray(sti::kMagic, sti::kMagicSize);
}

bool TStiImageHandler::canRead() const {
    // Once loaded, the device has been read to its end and can't be probed again, so the answer
    // comes from the position: false after the last image, which ends a caller's read loop.
    // usable_ is tested first because frames_ is null after a refusal.
    if (loaded_) return usable_ && current_ < frames_->Count();
    if (!CanRead(device())) return false;
    setFormat(kFormat);
    return true;
}

bool TStiImageHandler::Load() const {
    if (loaded_) return usable_;
    // Set before the attempt, so a failure is final: a second try would find the device already
    // consumed.
    loaded_ = true;
    if (!device()) return false;
    try {
        const QByteArray bytes = device()->readAll();
        auto frames = std::make_unique<TStiFrames>();
        const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                 std::size_t(bytes.size()));
        if (frames->Open(span) != rc::kOk) return false;
        // Stored only after Open succeeds, so usable_ being true means frames_ is set; the other
        // methods rely on that after Load().
        frames_ = std::move(frames);
        usable_ = true;
    } catch (const EPlatformError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

QSize TStiImageHandler::ImageSize(int index) const {
    // Every frame of an animation has the box's size, whatever its page's own. Needs a successful
    // Load() and an index in range.
    if (frames_->Animated()) return QSize(frames_->BoxWidth(), frames_->BoxHeight());
    return QSize(frames_->Page(index).width, frames_->Page(index).height);
}

bool TStiImageHandler::read(QImage* image) {
    if (!Load() || current_ < 0 || current_ >= frames_->Count()) return false;
    const int index = current_;
    const QSize size = ImageSize(index);
    // A page of no pixels, between others: an empty frame is still a frame,
    // a page to itself is nothing to show.
    if (size.isEmpty()) return false;
    try {
        QImage out;
        if (frames_->IsTrueColor()) {
            std::vector<std::uint8_t> rgb;
            if (frames_->TrueColorRgb(rgb) != rc::kOk) return false;
            out = NewImage(size, QImage::Format_RGB32);
            if (out.isNull()) return false;
            for (int y = 0; y < size.height(); ++y) {
                // The decoded rows are packed at three bytes a pixel: with a width of 10, row 2
                // starts at byte 60.
                const std::uint8_t* p = rgb.data() + std::size_t(y) * std::size_t(size.width()) * 3;
                auto* q = reinterpret_cast<QRgb*>(out.scanLine(y));
                for (int x = 0; x < size.width(); ++x, p += 3) q[x] = qRgb(p[0], p[1], p[2]);
            }
        } else {
            std::vector<std::uint8_t> indices;
            // Must make the same choice as ImageSize, since CopyRows takes size.width() as the
            // length of each decoded row.
            const rc r =
                frames_->Animated() ? frames_->FrameIndices(index, indices) : frames_->PageIndices(index, indices);
            if (r != rc::kOk) return false;
            out = NewImage(size, QImage::Format_Indexed8);
            if (out.isNull()) return false;
            // All 256 entries are filled, so any index byte has a colour. Entry 2 takes palette
            // bytes 6, 7 and 8.
            QVector<QRgb> colours(256);
            const auto& palette = frames_->Palette();
            for (int i = 0; i < 256; ++i)
                colours[i] = qRgba(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], i == 0 ? 0 : 255);
            out.setColorTable(colours);
            CopyRows(indices, size.width(), out);
        }
        out.setText(QStringLiteral("OffsetX"), QString::number(frames_->Page(index).offsetX));
        out.setText(QStringLiteral("OffsetY"), QString::number(frames_->Page(index).offsetY));
        *image = out;
    } catch (const EPlatformError&) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Moves on only after success; a failed read leaves the position where it was. After the last
    // image current_ equals Count(), which canRead() reports as the end.
    ++current_;
    return true;
}

// Asking for the count reads the whole device if nothing has yet; a refused image counts 0.
int TStiImageHandler::imageCount() const { return Load() ? frames_->Count() : 0; }

bool TStiImageHandler::jumpToImage(int imageNumber) {
    if (!Load() || imageNumber < 0 || imageNumber >= frames_->Count()) return false;
    current_ = imageNumber;
    return true;
}

// At the last image the range check in jumpToImage refuses and the position stays.
bool TStiImageHandler::jumpToNextImage() { return jumpToImage(current_ + 1); }

int TStiImageHandler::currentImageNumber() const { return current_; }

QRect TStiImageHandler::currentImageRect() const {
    if (!Load() || current_ >= frames_->Count()) return QRect();
    return QRect(QPoint(0, 0), ImageSize(current_));
}

int TStiImageHandler::nextImageDelay() const { return Load() && frames_->Animated() ? frames::kFrameDelayMs : 0; }

int TStiImageHandler::loopCount() const { return Load() && frames_->Animated() ? kLoopForever : 0; }

bool TStiImageHandler::supportsOption(ImageOption option) const {
    return option == Size || option == ImageFormat || option == Animation || option == Description;
}

QVariant TStiImageHandler::option(ImageOption option) const {
    if (!Load()) return QVariant();
    // After the last read current_ is past the end, so page 0 answers instead; Open refuses an
    // image without pages, so it exists.
    const int index = current_ < frames_->Count() ? current_ : 0;
    switch (option) {
        case Size:
            return ImageSize(index);
        case ImageFormat:
            // Must name the same formats that read() creates.
            return int(frames_->IsTrueColor() ? QImage::Format_RGB32 : QImage::Format_Indexed8);
        case Animation:
            return frames_->Animated();
        case Description:
            // QImageReader splits a description into keys and values at the colons and blank
            // lines, so this layout lets it offer the offsets before any image is read.
            return QStringLiteral("OffsetX: %1\n\nOffsetY: %2")
                .arg(frames_->Page(index).offsetX)
                .arg(frames_->Page(index).offsetY);
        default:
            return QVariant();
    }
}

QImageIOPlugin::Capabilities TStiImagePlugin::capabilities(QIODevice* device, const QByteArray& format) const {
    // A named format decides alone, without touching the device; any other name is refused even if
    // the bytes are STI. Only an empty name leads to a look at the device, which must be open.
    if (format == kFormat) return CanRead;
    if (!format.isEmpty() || !device || !device->isOpen()) return {};
    return TStiImageHandler::CanRead(device) ? CanRead : Capabilities();
}

// The caller owns the handler. Nothing is read here; the device is consumed at the first call that
// needs Load().
QImageIOHandler* TStiImagePlugin::create(QIODevice* device, const QByteArray& format) const {
    auto* handler = new TStiImageHandler;
    handler->setDevice(device);
    handler->setFormat(format.isEmpty() ? QByteArray(kFormat) : format);
    return handler;
}
