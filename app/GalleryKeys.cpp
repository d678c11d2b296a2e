// The window's keys while the gallery shows (GalleryKeys.h).
#include "app/GalleryKeys.h"

#include <QAction>
#include <QKeyEvent>
#include <array>

#include "app/MainActions.h"

namespace {

// The key actions of the window's table that the gallery serves.
constexpr std::array<const char*, 3> kServed = {"FullScreenKey", "OpenKey", "QuitKey"};

}  // namespace

// The grid becomes the parent, so the filter is deleted together with the widget it watches.
TGalleryKeys::TGalleryKeys(QObject* grid, const TKeyTable& keys) : QObject(grid), keys_(keys) {
    grid->installEventFilter(this);
}

bool TGalleryKeys::ServedInGallery(const QString& keyAction) {
    for (const char* name : kServed)
        if (keyAction == QLatin1String(name)) return true;
    return false;
}

QAction* TGalleryKeys::Served(const QKeyEvent& event) const {
    // The table finds the action for the key; its object name then decides, so a key bound to
    // anything outside kServed gives null.
    QAction* action = keys_.Find(event);
    return action && ServedInGallery(action->objectName()) ? action : nullptr;
}

bool TGalleryKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (QAction* action = Served(*static_cast<QKeyEvent*>(event))) {
            action->trigger();
            // Consumes the key, so the grid doesn't act on it too, even when the action is
            // disabled and trigger does nothing.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
