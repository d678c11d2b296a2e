// Full screen and back (FullScreen.h).
#include "app/FullScreen.h"

#include <QWidget>

TFullScreen::TFullScreen(QWidget& window) : QObject(&window), window_(window) {}

bool TFullScreen::Active() const { return (window_.windowState() & Qt::WindowFullScreen) != 0; }

void TFullScreen::Enter() {
    if (Active()) return;
    maximized_ = (window_.windowState() & Qt::WindowMaximized) != 0;
    place_ = maximized_ ? window_.normalGeometry() : window_.geometry();
    window_.showFullScreen();
}

void TFullScreen::Leave(const std::function<void()>& applyLimits) {
    // Through the normal place first, also on the way to maximised: the
    // window manager then restores a maximised window to that place.
    window_.showNormal();
    if (applyLimits) applyLimits();
    if (place_.isValid()) window_.setGeometry(place_);
    if (maximized_) window_.showMaximized();
}
