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
    if (maximized_)
        window_.showMaximized();
    else
        window_.showNormal();
    if (applyLimits) applyLimits();
    if (!maximized_ && place_.isValid()) window_.setGeometry(place_);
}
