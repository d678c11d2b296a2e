// File > Recent Files: with Remember Recent Files on, the last ten files
// opened, newest first, in the settings key RecentFiles; a file that is gone
// when chosen leaves the list. It owns the submenu, which stands in the File
// menu only while the addition is on; a file chosen there is signalled for
// the window to open.
#pragma once

#include <QObject>
#include <string>

class QAction;
class QMenu;
class QWidget;

class TRecentFiles : public QObject {
    Q_OBJECT
public:
    // The submenu goes into `file`, before `before`; the window is the
    // parent of messages about the settings file.
    TRecentFiles(QWidget* window, QMenu& file, QAction* before);

    // The submenu as the settings say: in the File menu or not, and its items.
    void Update();
    // A file opened is noted (while the addition is on).
    void Note(const std::string& path);
    // A file chosen: true when it is there to open; one that is gone leaves
    // the list, and nothing else changes.
    bool Take(const std::string& path);

signals:
    void Chosen(const std::string& path);

private:
    void Write();
    QWidget* window_ = nullptr;
    QMenu& file_;
    QAction* before_ = nullptr;
    QMenu* menu_ = nullptr;
};
