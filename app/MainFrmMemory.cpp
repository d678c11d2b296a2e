// The main window's memory across runs, both additions the user turns on:
// File > Recent Files (RecentFiles.h: the list and its submenu; the window
// opens the file chosen), and the window's place and size (with Free Window
// Size on: written at exit, taken again at the next start).
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

#include "app/HostNames.h"
#include "app/MainFrm.h"
#include "app/RecentFiles.h"
#include "app/Ui.h"
#include "platform/Paths.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"

void TMainForm::RememberRecentClick(QObject*) {
    Guarded(this, [this] {
        Settings().RememberRecent = Action("RememberRecent")->isChecked();
        recent_->Update();
        ReportSettingsFailure(this, WriteSetting(viewkey::kRememberRecent));
    });
}

void TMainForm::OpenRecent(const std::string& path) {
    Guarded(this, [&] {
        // Gone since: it leaves the list, and nothing else changes.
        if (!recent_->Take(path)) return;
        // As the Open dialog: the file's folder becomes the current one.
        const std::string folder = ExtractFileDir(path, kHostDelims);
        if (!folder.empty()) SetCurrentDir(folder);
        const rc r = OpenPath(path);
        if (r != rc::kOk) ReportResult(r);
    });
}

void TMainForm::RestoreGeometry() {
    if (!Settings().FreeWindowSize) return;
    const QStringList parts = ToQt(Settings().WindowGeometry).split(QLatin1Char(','));
    if (parts.size() != 4) return;
    int v[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toInt(&ok);
        if (!ok) return;
    }
    const QRect place(v[0], v[1], v[2], v[3]);
    if (place.width() < 1 || place.height() < 1) return;
    // Only onto a screen that is there now.
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(place)) {
            setGeometry(place);
            return;
        }
    }
}

void TMainForm::SaveGeometry() {
    if (!Settings().FreeWindowSize || !shown_) return;
    const QRect place = (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? normalGeometry() : geometry();
    const std::string text = QStringLiteral("%1,%2,%3,%4")
                                 .arg(place.x())
                                 .arg(place.y())
                                 .arg(place.width())
                                 .arg(place.height())
                                 .toStdString();
    if (text == Settings().WindowGeometry) return;
    Settings().WindowGeometry = text;
    ReportSettingsFailure(nullptr, WriteSetting(viewkey::kWindowGeometry));
}
