// File > Recent Files: the submenu and the settings key it shows.
#include "app/RecentFiles.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/HostNames.h"
#include "settings/PropFrm.h"
#include "settings/Settings.h"

// Keeps a submenu of opened files in step with a list that the settings hold as one string. Note
// and Take split that string, change the list, join it again and call Write, which rebuilds the
// submenu through Update before it saves the key. Choosing an item just signals its path; no file
// is opened here.
TRecentFiles::TRecentFiles(QWidget* window, QMenu& file, QAction* before)
    : QObject(&file), window_(window), file_(file), before_(before) {
    menu_ = new QMenu(QStringLiteral("&Recent Files"), &file);
    menu_->setObjectName(QStringLiteral("RecentMenu"));
    menu_->menuAction()->setObjectName(QStringLiteral("RecentMenu"));
}

void TRecentFiles::Update() {
    // The submenu stands in the File menu only while the addition is on.
    const bool inFile = file_.actions().contains(menu_->menuAction());
    if (Settings().RememberRecent && !inFile) file_.insertMenu(before_, menu_);
    if (!Settings().RememberRecent && inFile) file_.removeAction(menu_->menuAction());

    // Clearing deletes the items the menu owns, and their connections with them, so the loop below
    // starts from nothing.
    menu_->clear();
    const std::vector<std::string> files = SplitRecentFiles(Settings().RecentFiles);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QString path = ToQt(files[i]);
        // The digit is the item's shortcut key: 1 for the first item and, by the remainder, 0 for
        // the tenth.
        QAction* item = menu_->addAction(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(path));
        item->setObjectName(QStringLiteral("Recent%1").arg(i));
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, path] { emit Chosen(ToHost(path)); });
    }
    menu_->setEnabled(!files.empty());
}

void TRecentFiles::Write() {
    Update();
    ReportSettingsFailure(window_, WriteSetting(viewkey::kRecentFiles));
}

void TRecentFiles::Note(const std::string& path) {
    if (!Settings().RememberRecent) return;
    std::error_code ec;
    // One spelling for one file, so that the comparison below finds it again: /a/b/../c is kept as
    // /a/c.
    const std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
    // A path the key cannot hold is not remembered.
    if (ec || full.empty() || full.find('|') != std::string::npos) return;
    std::vector<std::string> files = SplitRecentFiles(Settings().RecentFiles);
    // Taken out before it goes in front, a path stays in the list once: A, B, C becomes C, A, B
    // when C is opened.
    files.erase(std::remove(files.begin(), files.end(), full), files.end());
    files.insert(files.begin(), full);
    if (int(files.size()) > kMaxRecentFiles) files.resize(kMaxRecentFiles);
    Settings().RecentFiles = JoinRecentFiles(files);
    Write();
}

bool TRecentFiles::Take(const std::string& path) {
    std::error_code ec;
    // An error while asking gives false as well, so such a file also leaves the list.
    if (std::filesystem::exists(path, ec)) return true;
    std::vector<std::string> files = SplitRecentFiles(Settings().RecentFiles);
    files.erase(std::remove(files.begin(), files.end(), path), files.end());
    Settings().RecentFiles = JoinRecentFiles(files);
    Write();
    return false;
}
