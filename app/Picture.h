// The picture control of the main window.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "platform/Bitmap.h"

// The picture control: shows one picture (its bitmap), with the pixels of
// the transparent colour see-through while Transparent is on. It shows the
// picture enlarged by a whole factor or fitted into a box, every picture
// pixel a sharp block (nearest neighbour, never smoothed); at factor 1 it is
// the picture's own size.
//
// Painting converts only the part of the picture that is to be painted, so a
// picture of millions of pixels costs no more per step than the window shows.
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
    // The bitmap changed: repaint it and take its (zoomed) size. The
    // shadows go with the old picture.
    void Modified();
    // The whole bitmap as painted at factor 1, with transparency applied;
    // converted when asked for and kept until the bitmap or the transparency
    // changes. Painting does not use it.
    const QImage& Shown() const;

    // --- zoom
    // A whole factor (1 = the picture's own size); turns fitting off.
    void SetZoom(int factor);
    int Zoom() const { return zoom_; }
    // Fitting: the picture takes the largest size that fits the box, at any
    // factor, keeping its proportions.
    void SetFit(bool on);
    bool Fit() const { return fit_; }
    void SetFitBox(QSize box);
    // The factor in use: the whole factor, or the fitted one.
    double Scale() const;
    // The picture pixel under a point of the control (may lie outside the picture).
    QPoint PicturePixel(QPoint at) const;

    // A checkerboard shows behind see-through pixels instead of what lies
    // behind the control.
    void SetCheckerboard(bool on);
    bool Checkerboard() const { return checkerboard_; }

    // The shadow pixels of the picture, drawn as the game draws a shadow:
    // what lies behind (the checkerboard when it is on, else the colour
    // behind the control) darkened by ShadowOf. `mask` holds one byte a
    // pixel of the rectangle `where` of the bitmap, rows top first, not 0 for
    // a shadow. Set after Modified(); an empty mask, or one that does not
    // fit the rectangle, is none.
    void SetShadows(std::vector<std::uint8_t> mask, QRect where);
    bool HasShadows() const { return !shadows_.empty(); }

signals:
    // Modified() was called: the bitmap holds another picture.
    void Changed();
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The control's size for the bitmap at the zoom in use.
    QSize ZoomedSize() const;
    void Resize();

    TBitmap bitmap_;
    mutable QImage shown_;
    mutable bool shownStale_ = true;
    std::vector<std::uint32_t> strip_;  // the converted pixels of one paint
    std::vector<int> columns_;          // the picture column of every painted column
    bool hasPicture_ = false;
    bool transparent_ = false;
    std::uint32_t transparentColor_ = 0;
    int zoom_ = 1;
    bool fit_ = false;
    QSize fitBox_;
    bool checkerboard_ = false;
    std::vector<std::uint8_t> shadows_;
    QRect shadowsAt_;
};

// What the game makes of the colour (0xAARRGGBB) behind a shadow pixel: each
// of red, green and blue times 0.48, the fraction dropped; alpha stays.
std::uint32_t ShadowOf(std::uint32_t behind);
