// The picture control: the bitmap converted for painting, with the pixels of
// the transparent colour see-through, nearest-neighbour zoom, the
// checkerboard, and its mouse events.
//
// A paint converts only the rectangle Qt asks for: each painted pixel takes
// the colour of the picture pixel under it, and a painted row that shows the
// same picture row as the one above is copied from it. The cost of a paint
// is thus that of the painted area, whatever the picture's size and zoom.
//
// Shadows: a sprite's palette entry 254 is no colour in the game. Its
// blitter for shadowed sprites writes every other entry's colour, and for
// 254 replaces the screen pixel beneath with that pixel's entry in its shade
// table, which holds every colour with red, green and blue each multiplied
// by 0.48 in single precision and the fraction dropped. ShadowOf is that
// rule. The game's screen holds 5 or 6 bits a channel, so its shadows are
// these values cut to them; the viewer keeps 8 bits, as for every colour.
#include "app/Picture.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The checkerboard: squares of 8 screen pixels, light and lighter grey.
constexpr int kCheckerShift = 3;
constexpr std::uint32_t kCheckerLight = 0xFFFFFFFFu;
constexpr std::uint32_t kCheckerDark = 0xFFCCCCCCu;

// The largest paint buffer kept between paints: a 4K screen.
constexpr std::size_t kKeptStripPixels = std::size_t(3840) * 2160;

// The widget size Qt allows.
constexpr std::int64_t kLargestSide = QWIDGETSIZE_MAX;

// A colour value (red + green*256 + blue*65536) as 0xRRGGBB.
std::uint32_t RgbKey(std::uint32_t colour) {
    return ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

std::uint32_t PixelRgb(const std::uint8_t* bgr) {
    return (std::uint32_t(bgr[2]) << 16) | (std::uint32_t(bgr[1]) << 8) | bgr[0];
}

// The game's shade factor.
constexpr float kShadeFactor = 0.48f;

}  // namespace

std::uint32_t ShadowOf(std::uint32_t behind) {
    auto shade = [](std::uint32_t channel) { return std::uint32_t(float(channel) * kShadeFactor); };
    return (behind & 0xFF000000u) | (shade((behind >> 16) & 0xFFu) << 16) | (shade((behind >> 8) & 0xFFu) << 8) |
           shade(behind & 0xFFu);
}

TImage::TImage(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);  // moves without a button end the panning
    setAutoFillBackground(false);
    setAttribute(Qt::WA_OpaquePaintEvent);  // every paint covers its whole area
    resize(0, 0);
}

void TImage::SetTransparent(bool on) {
    if (transparent_ == on) return;
    transparent_ = on;
    shownStale_ = true;
    update();
}

void TImage::SetTransparentColor(std::uint32_t colour) {
    if (transparentColor_ == colour) return;
    transparentColor_ = colour;
    shownStale_ = true;
    update();
}

void TImage::TakeBottomLeftTransparentColor() {
    SetTransparentColor(bitmap_.Empty() ? 0 : bitmap_.Pixel(0, bitmap_.Height() - 1));
}

void TImage::SetCheckerboard(bool on) {
    if (checkerboard_ == on) return;
    checkerboard_ = on;
    update();
}

const QImage& TImage::Shown() const {
    if (!shownStale_) return shown_;
    shownStale_ = false;
    const int width = bitmap_.Width();
    const int height = bitmap_.Height();
    if (width <= 0 || height <= 0) {
        shown_ = QImage();
        return shown_;
    }
    // Opaque pictures as RGB32; with transparency the pixels of the
    // transparent colour become fully transparent (premultiplied zero).
    const QImage::Format format = transparent_ ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (shown_.size() != QSize(width, height) || shown_.format() != format) {
        shown_ = QImage();  // free the old buffer before taking a new one
        shown_ = QImage(width, height, format);
    }
    if (shown_.isNull()) return shown_;  // too big for memory: nothing rather than a failure
    const std::uint32_t key = RgbKey(transparentColor_);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* src = bitmap_.ScanLine(y);
        auto* dst = reinterpret_cast<QRgb*>(shown_.scanLine(y));
        for (int x = 0; x < width; ++x, src += 3) {
            const std::uint32_t rgb = PixelRgb(src);
            dst[x] = (transparent_ && rgb == key) ? 0u : (0xFF000000u | rgb);
        }
    }
    return shown_;
}

void TImage::SetShadows(std::vector<std::uint8_t> mask, QRect where) {
    const bool fits = !where.isEmpty() && std::size_t(where.width()) * std::size_t(where.height()) == mask.size();
    if (!fits) mask.clear();
    if (mask.empty() && shadows_.empty()) return;
    shadows_ = std::move(mask);
    shadowsAt_ = fits ? where : QRect();
    update();
}

void TImage::Modified() {
    shadows_.clear();
    shadowsAt_ = QRect();
    shownStale_ = true;
    Resize();
    update();
    emit Changed();
}

// --- zoom --------------------------------------------------------------------------

void TImage::SetZoom(int factor) {
    factor = std::max(1, factor);
    if (zoom_ == factor && !fit_) return;
    zoom_ = factor;
    fit_ = false;
    Resize();
    update();
}

void TImage::SetFit(bool on) {
    if (fit_ == on) return;
    fit_ = on;
    Resize();
    update();
}

void TImage::SetFitBox(QSize box) {
    if (fitBox_ == box) return;
    fitBox_ = box;
    if (fit_) {
        Resize();
        update();
    }
}

QSize TImage::ZoomedSize() const {
    const std::int64_t w = std::max(0, bitmap_.Width());
    const std::int64_t h = std::max(0, bitmap_.Height());
    if (w == 0 || h == 0) return QSize(0, 0);
    if (fit_) {
        const std::int64_t bw = std::max(1, fitBox_.width());
        const std::int64_t bh = std::max(1, fitBox_.height());
        // The side that limits keeps the box's length; the other is cut
        // down in proportion, to at least one pixel.
        if (bw * h <= bh * w) return QSize(int(bw), int(std::max<std::int64_t>(1, h * bw / w)));
        return QSize(int(std::max<std::int64_t>(1, w * bh / h)), int(bh));
    }
    // A factor that would make the control larger than Qt allows is cut to
    // the largest that fits.
    const std::int64_t factor = std::max<std::int64_t>(1, std::min<std::int64_t>(zoom_, kLargestSide / std::max(w, h)));
    return QSize(int(std::min(w * factor, kLargestSide)), int(std::min(h * factor, kLargestSide)));
}

double TImage::Scale() const {
    if (bitmap_.Width() <= 0) return fit_ ? 1.0 : zoom_;
    return double(ZoomedSize().width()) / bitmap_.Width();
}

void TImage::Resize() {
    const QSize size = ZoomedSize();
    if (size != this->size() || minimumSize() != size || maximumSize() != size) setFixedSize(size);
}

QPoint TImage::PicturePixel(QPoint at) const {
    const QSize shown = size();
    if (shown.width() <= 0 || shown.height() <= 0) return QPoint(-1, -1);
    // Floor division, so that points left of or above the control lie outside too.
    auto map = [](std::int64_t v, std::int64_t picture, std::int64_t control) {
        const std::int64_t n = v * picture;
        return int(n >= 0 ? n / control : -((-n + control - 1) / control));
    };
    return QPoint(map(at.x(), bitmap_.Width(), shown.width()), map(at.y(), bitmap_.Height(), shown.height()));
}

// --- painting ----------------------------------------------------------------------

void TImage::paintEvent(QPaintEvent* event) {
    const int width = bitmap_.Width();
    const int height = bitmap_.Height();
    const QSize shown = size();
    if (width <= 0 || height <= 0 || shown.isEmpty()) return;
    const QRect area = event->rect().intersected(rect());
    if (area.isEmpty()) return;

    const int across = area.width();
    columns_.resize(static_cast<std::size_t>(across));
    for (int i = 0; i < across; ++i)
        columns_[static_cast<std::size_t>(i)] = int(std::int64_t(area.left() + i) * width / shown.width());
    strip_.resize(static_cast<std::size_t>(across) * static_cast<std::size_t>(area.height()));

    // See-through pixels show the checkerboard or the colour behind the
    // control (its parent's background, which it inherits as its own), so
    // the strip is opaque and Qt paints nothing beneath it.
    const bool seeThrough = transparent_;
    const bool checker = seeThrough && checkerboard_;
    const std::uint32_t key = RgbKey(transparentColor_);
    const std::uint32_t backdrop = 0xFF000000u | palette().color(QPalette::Window).rgb();
    const bool sameColumns = shown.width() == width;
    const std::uint32_t shadeBackdrop = ShadowOf(backdrop);
    const std::uint32_t shadeLight = ShadowOf(kCheckerLight);
    const std::uint32_t shadeDark = ShadowOf(kCheckerDark);
    // Shadow pixels show the checkerboard whenever it is on.
    const bool checkered = checker || (!shadows_.empty() && checkerboard_);
    int lastRow = -1;
    int lastChecker = -1;
    for (int j = 0; j < area.height(); ++j) {
        const int dy = area.top() + j;
        const int row = int(std::int64_t(dy) * height / shown.height());
        const int checkerRow = (dy >> kCheckerShift) & 1;
        std::uint32_t* dst = strip_.data() + std::size_t(j) * std::size_t(across);
        if (row == lastRow && (!checkered || checkerRow == lastChecker)) {
            std::memcpy(dst, dst - across, std::size_t(across) * sizeof(std::uint32_t));
            continue;
        }
        lastRow = row;
        lastChecker = checkerRow;
        const std::uint8_t* src = bitmap_.ScanLine(row);
        if (sameColumns) {
            const std::uint8_t* p = src + 3 * std::size_t(area.left());
            for (int i = 0; i < across; ++i, p += 3) dst[i] = 0xFF000000u | PixelRgb(p);
        } else {
            for (int i = 0; i < across; ++i)
                dst[i] = 0xFF000000u | PixelRgb(src + 3 * columns_[static_cast<std::size_t>(i)]);
        }
        if (seeThrough) {
            for (int i = 0; i < across; ++i) {
                if ((dst[i] & 0xFFFFFFu) != key) continue;
                if (checker) {
                    const int square = (((area.left() + i) >> kCheckerShift) & 1) ^ checkerRow;
                    dst[i] = square ? kCheckerDark : kCheckerLight;
                } else {
                    dst[i] = backdrop;
                }
            }
        }
        if (shadows_.empty() || row < shadowsAt_.top() || row > shadowsAt_.bottom()) continue;
        const std::uint8_t* shadowRow =
            shadows_.data() + std::size_t(row - shadowsAt_.top()) * std::size_t(shadowsAt_.width());
        for (int i = 0; i < across; ++i) {
            const int column = sameColumns ? area.left() + i : columns_[static_cast<std::size_t>(i)];
            if (column < shadowsAt_.left() || column > shadowsAt_.right() || !shadowRow[column - shadowsAt_.left()])
                continue;
            if (checkerboard_) {
                const int square = (((area.left() + i) >> kCheckerShift) & 1) ^ checkerRow;
                dst[i] = square ? shadeDark : shadeLight;
            } else {
                dst[i] = shadeBackdrop;
            }
        }
    }
    const QImage strip(reinterpret_cast<const uchar*>(strip_.data()), across, area.height(),
                       across * int(sizeof(std::uint32_t)), QImage::Format_RGB32);
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(area.topLeft(), strip);
    painter.end();
    // A paint of the whole control (a grab of a tall sheet) leaves no large
    // buffer behind; the window's own paints stay well below this.
    if (strip_.size() > kKeptStripPixels) {
        strip_.clear();
        strip_.shrink_to_fit();
    }
}

// --- mouse -------------------------------------------------------------------------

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
