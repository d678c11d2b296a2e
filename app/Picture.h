// The picture control of the main window.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>

#include "platform/Bitmap.h"

// The picture control: shows one picture (its bitmap) at its own size, with
// the pixels of the transparent colour see-through while Transparent is on.
class TImage : public QWidget {
    Q_OBJECT
public:
    explicit TImage(QWidget* parent = nullptr);

    // The picture's bitmap; ShowPage draws into it.
    TBitmap& Bitmap() { return bitmap_; }
    const TBitmap& Bitmap() const { return bitmap_; }
    // True once the picture holds something (a page, a BMP, a pasted image).
    bool HasPicture() const { return hasPicture_; }
    void SetHasPicture(bool has) { hasPicture_ = has; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    std::uint32_t TransparentColor() const { return transparentColor_; }
    void SetTransparentColor(std::uint32_t colour);
    // A picture without a transparent colour of its own (a BMP, a pasted
    // picture) takes that of its bottom-left pixel.
    void TakeBottomLeftTransparentColor();
    // The bitmap changed: rebuild what is painted and take the bitmap's size.
    void Modified();
    // What the control paints (the bitmap with transparency applied).
    const QImage& Shown() const { return shown_; }

signals:
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Converts the bitmap into what is painted.
    void Rebuild();

    TBitmap bitmap_;
    QImage shown_;
    bool stale_ = false;  // the transparency changed since the last Rebuild
    bool hasPicture_ = false;
    bool transparent_ = false;
    std::uint32_t transparentColor_ = 0;
};
