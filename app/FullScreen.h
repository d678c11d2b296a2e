// Full screen and back. On the way in the window's place and size (and
// whether it was maximised) are kept; on the way out they are given back,
// also when the window manager answers the change of state later and puts
// its own idea of the size in between.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void GiveBackPlace();
    QWidget& window_;
    QRect place_;
    bool maximized_ = false;
    // Leaving: the window manager's own moves are undone until it has
    // taken the window out of full screen and the place holds.
    int restoring_ = 0;
};
