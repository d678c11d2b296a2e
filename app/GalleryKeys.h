// The window's keys while the gallery shows. The gallery keeps the keys it
// has a use for (moving the selection, opening, going back, the filter and
// what is typed into it); of the window's other keys, those that mean
// something without the picture in view are served as in the picture:
// full screen, Open and Quit. The page and zoom keys, Save as, Copy and
// Paste are about the picture, which the gallery hides, and stay unserved.
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QKeyEvent;
class TKeyTable;

class TGalleryKeys : public QObject {
public:
    // Watches `grid` (the gallery's widget that has the focus) for the
    // keys of `keys`, the window's table, which outlives it.
    TGalleryKeys(QObject* grid, const TKeyTable& keys);

    // The window's key action that serves the event in the gallery, or null.
    QAction* Served(const QKeyEvent& event) const;
    // True for the key actions (by object name) that the gallery serves.
    static bool ServedInGallery(const QString& keyAction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TKeyTable& keys_;
};
