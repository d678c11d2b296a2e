// Full screen and back (FullScreen.h).
#include "app/FullScreen.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

// How many of the window manager's moves and resizes after leaving full
// screen are answered with the place kept; it sends one or two of them.
constexpr int kRestoreAnswers = 4;
// How long after leaving they are looked for.
constexpr int kRestoreWindowMs = 1000;

}  // namespace

TFullScreen::TFullScreen(QWidget& window) : QObject(&window), window_(window) { window_.installEventFilter(this); }

bool TFullScreen::Active() const { return (window_.windowState() & Qt::WindowFullScreen) != 0; }

void TFullScreen::Enter() {
    if (Active()) return;
    restoring_ = 0;
    maximized_ = (window_.windowState() & Qt::WindowMaximized) != 0;
    place_ = maximized_ ? window_.normalGeometry() : window_.geometry();
    window_.showFullScreen();
}

void TFullScreen::Leave(const std::function<void()>& applyLimits) {
    if (maximized_) {
        window_.showMaximized();
        if (applyLimits) applyLimits();
        return;
    }
    window_.showNormal();
    if (applyLimits) applyLimits();
    GiveBackPlace();
    if (!window_.isVisible() || !place_.isValid()) return;
    restoring_ = kRestoreAnswers;
    QTimer::singleShot(kRestoreWindowMs, this, [this] { restoring_ = 0; });
}

void TFullScreen::GiveBackPlace() {
    if (place_.isValid()) window_.setGeometry(place_);
}

bool TFullScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && restoring_ > 0 && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        if (Active() || (window_.windowState() & Qt::WindowMaximized)) {
            restoring_ = 0;
        } else if (window_.geometry() != place_) {
            --restoring_;
            // Answered from the event loop: the move being handled ends first.
            QTimer::singleShot(0, this, [this] {
                if (!Active() && !(window_.windowState() & Qt::WindowMaximized)) GiveBackPlace();
            });
        }
    }
    return QObject::eventFilter(watched, event);
}
