// Full screen and back. On the way in the window's place and size (and
// whether it was maximised) are kept; on the way out they are given back,
// after the size limits of the normal window are set again, so that the
// limits never act on the full-screen size and leave the window at the
// screen's corner.
#pragma once

#include <QObject>
#include <QRect>
#include <functional>

class QWidget;

class TFullScreen : public QObject {
public:
    explicit TFullScreen(QWidget& window);

    bool Active() const;
    // Keeps the place, then shows the window full screen.
    void Enter();
    // Back to the state and place kept; applyLimits sets the window's size
    // limits once it is out of full screen, before the place is given back.
    void Leave(const std::function<void()>& applyLimits);
    // The place kept (the normal geometry, frame excluded).
    QRect Place() const { return place_; }
    // Another place to go back to (the place before the gallery grew the
    // window, when the gallery ends in full screen).
    void SetPlace(const QRect& place) { place_ = place; }

private:
    QWidget& window_;
    QRect place_;
    bool maximized_ = false;
};
