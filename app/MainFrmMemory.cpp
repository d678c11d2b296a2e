// The main window's memory across runs, both additions the user turns on:
// File > Recent Files (with Remember Recent Files on: the last ten files
// opened, newest first, in the settings key RecentFiles; a file that is gone
// when chosen leaves the list), and the window's place and size (with Free
// Window Size on: written at exit, taken again at the next start).
#include <QAction>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/HostNames.h"
#include "app/MainFrm.h"
#include "app/Ui.h"
#include "platform/Paths.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"

void TMainForm::RememberRecentClick(QObject*) {
    Guarded(this, [this] {
        Settings().RememberRecent = RememberRecent->isChecked();
        UpdateRecentMenu();
        ReportSettingsFailure(this, WriteSetting(viewkey::kRememberRecent));
    });
}

void TMainForm::UpdateRecentMenu() {
    if (!RecentMenu) {
        RecentMenu = new QMenu(QStringLiteral("&Recent Files"), File);
        RecentMenu->setObjectName(QStringLiteral("RecentMenu"));
        RecentMenu->menuAction()->setObjectName(QStringLiteral("RecentMenu"));
    }
    // The submenu stands in the File menu only while the addition is on.
    const bool inFile = File->actions().contains(RecentMenu->menuAction());
    if (Settings().RememberRecent && !inFile) File->insertMenu(N1, RecentMenu);
    if (!Settings().RememberRecent && inFile) File->removeAction(RecentMenu->menuAction());

    RecentMenu->clear();
    const std::vector<std::string> files = SplitRecentFiles(Settings().RecentFiles);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QString path = ToQt(files[i]);
        QAction* item = RecentMenu->addAction(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(path));
        item->setObjectName(QStringLiteral("Recent%1").arg(i));
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, path] { OpenRecent(ToHost(path)); });
    }
    RecentMenu->setEnabled(!files.empty());
}

void TMainForm::NoteRecent(const std::string& path) {
    if (!Settings().RememberRecent) return;
    std::error_code ec;
    const std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
    // A path the key cannot hold is not remembered.
    if (ec || full.empty() || full.find('|') != std::string::npos) return;
    std::vector<std::string> files = SplitRecentFiles(Settings().RecentFiles);
    files.erase(std::remove(files.begin(), files.end(), full), files.end());
    files.insert(files.begin(), full);
    if (int(files.size()) > kMaxRecentFiles) files.resize(kMaxRecentFiles);
    Settings().RecentFiles = JoinRecentFiles(files);
    UpdateRecentMenu();
    ReportSettingsFailure(this, WriteSetting(viewkey::kRecentFiles));
}

void TMainForm::OpenRecent(const std::string& path) {
    Guarded(this, [&] {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) {
            // Gone since: it leaves the list, and nothing else changes.
            std::vector<std::string> files = SplitRecentFiles(Settings().RecentFiles);
            files.erase(std::remove(files.begin(), files.end(), path), files.end());
            Settings().RecentFiles = JoinRecentFiles(files);
            UpdateRecentMenu();
            ReportSettingsFailure(this, WriteSetting(viewkey::kRecentFiles));
            return;
        }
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
