// The picture control: the bitmap converted for painting, with the pixels of
// the transparent colour see-through, and its mouse events.
#include "app/Picture.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

TImage::TImage(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);  // moves without a button end the panning
    setAutoFillBackground(false);
    resize(0, 0);
}

void TImage::SetTransparent(bool on) {
    if (transparent_ == on) return;
    transparent_ = on;
    stale_ = true;
    update();
}

void TImage::SetTransparentColor(std::uint32_t colour) {
    if (transparentColor_ == colour) return;
    transparentColor_ = colour;
    stale_ = true;
    update();
}

void TImage::TakeBottomLeftTransparentColor() {
    SetTransparentColor(bitmap_.Empty() ? 0 : bitmap_.Pixel(0, bitmap_.Height() - 1));
}

void TImage::Rebuild() {
    stale_ = false;
    const int width = bitmap_.Width();
    const int height = bitmap_.Height();
    if (width <= 0 || height <= 0) {
        shown_ = QImage();
        return;
    }
    // Opaque pictures paint fastest as RGB32; with transparency the pixels of
    // the transparent colour become fully transparent (premultiplied zero).
    const QImage::Format format = transparent_ ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // A picture of the same size and kind reuses the buffer (page steps,
    // a new sheet of the same height): no new allocation to fault in.
    QImage image;
    if (shown_.size() == QSize(width, height) && shown_.format() == format) {
        image = std::move(shown_);
        shown_ = QImage();
    } else {
        shown_ = QImage();  // free the old buffer before taking a new one
        image = QImage(width, height, format);
    }
    if (image.isNull()) return;  // too big for memory: show nothing rather than fail painting
    // The colour value is red + green*256 + blue*65536; as a 0xRRGGBB key:
    const std::uint32_t key =
        ((transparentColor_ & 0xFFu) << 16) | (transparentColor_ & 0xFF00u) | ((transparentColor_ >> 16) & 0xFFu);
    const bool transparent = transparent_;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = bitmap_.ScanLine(y);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, src += 3) {
            const std::uint32_t rgb = (std::uint32_t(src[2]) << 16) | (std::uint32_t(src[1]) << 8) | src[0];
            dst[x] = (transparent && rgb == key) ? 0u : (0xFF000000u | rgb);
        }
    }
    shown_ = std::move(image);
}

void TImage::Modified() {
    Rebuild();
    setFixedSize(qMax(0, bitmap_.Width()), qMax(0, bitmap_.Height()));
    update();
}

void TImage::paintEvent(QPaintEvent* event) {
    if (stale_) Rebuild();
    if (shown_.isNull()) return;
    QPainter painter(this);
    const QRect area = event->rect().intersected(shown_.rect());
    if (area.isEmpty()) return;
    painter.drawImage(area.topLeft(), shown_, area);
}

void TImage::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    emit MouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

void TImage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    emit MouseMove(event->buttons(), event->modifiers(), at.x(), at.y());
}

void TImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    emit MouseUp(event->button(), event->modifiers(), at.x(), at.y());
}
