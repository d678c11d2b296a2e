// The picture view: the scroll box that holds the picture control. It owns
// what concerns the picture on screen: the workspace colour behind it, the
// zoom and fitting, panning with the mouse, the wheel, where the picture
// stands in the box and the pixel under the pointer. The window tells it
// what to do and asks it what it shows; the picture's content is the
// picture control's (Picture.h).
#pragma once

#include <QPoint>
#include <QScrollArea>
#include <QString>
#include <cstdint>

#include "app/Picture.h"

class TPictureView : public QScrollArea {
    Q_OBJECT
public:
    explicit TPictureView(QWidget* parent = nullptr);

    // The picture control inside.
    TImage* Picture() const { return image_; }

    // The workspace colour, red + green*256 + blue*65536.
    void SetWorkspaceColor(std::uint32_t colour);
    std::uint32_t WorkspaceColor() const { return workspaceColor_; }

    // --- zoom
    // A whole factor, keeping the picture point at `anchor` (in the viewport)
    // where it is; ends fitting.
    void ZoomAbout(int factor, QPoint anchor);
    // Fitting on: the picture fills the viewport and follows its size.
    // Off: the whole factor.
    void SetFit(bool on, int factor);
    void SetCheckerboard(bool on);
    // A new item: scrolled back to the top left.
    void ShowFromTopLeft();

    // --- a picture that cannot be shown: the broken-picture mark with the
    // text (the file's name and the reason) stands in the picture's place
    // until the next picture is shown (HideBroken).
    void ShowBroken(const QString& text);
    void HideBroken();
    bool ShowsBroken() const { return broken_; }
    // The text under the mark; empty while a picture shows.
    const QString& BrokenText() const { return brokenText_; }

    // --- panning: a drag with the right button (and with the left one when
    // that is switched on) moves the picture with the pointer. The handlers
    // take the picture control's mouse events, in its coordinates.
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void MouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y);
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    bool Panning() const { return panning_; }
    QPoint PanStart() const { return panStart_; }
    void SetLeftButtonPans(bool on) { leftButtonPans_ = on; }

    // The pixel of the picture under the pointer; (-1, -1) when the pointer
    // is not over the picture.
    QPoint PointerPixel() const { return pointer_; }
    // Takes the pointer's place anew (the picture moved under a still pointer).
    void UpdatePointer();

signals:
    // Ctrl and the wheel ask for a zoom step (direction +1 or -1) about `at`.
    void WheelZoom(int direction, QPoint at);
    // The pixel under the pointer changed.
    void PointerMoved();
    // The viewport changed its size.
    void Resized();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The picture stands centred where the view is zoomed or fitted, at the
    // top left at its own size.
    void Place();
    bool PanButton(Qt::MouseButtons buttons) const;
    void PaintBroken();

    TImage* image_ = nullptr;
    std::uint32_t workspaceColor_ = 0x808080;
    bool panning_ = false;
    QPoint panStart_;
    bool leftButtonPans_ = false;
    QPoint pointer_{-1, -1};
    bool broken_ = false;
    QString brokenText_;
    int wheelSteps_ = 0;  // wheel turn not yet made a zoom step, in 1/120 of a notch
};
