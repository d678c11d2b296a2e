// A desktop without a user for the dialog and export tests: answers the save
// dialog, records message boxes and modal showings, and keeps its own
// clipboard. Installed for the lifetime of the object.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "app/Ui.h"
#include "settings/Settings.h"

namespace dlg {

struct TMessageSeen {
    TMessageKind kind;
    QString title;
    QString text;
};

class TFakeUi : public TUi {
public:
    TFakeUi() { SetUi(this); }
    ~TFakeUi() override { SetUi(nullptr); }
    TFakeUi(const TFakeUi&) = delete;
    TFakeUi& operator=(const TFakeUi&) = delete;

    // --- the save dialog
    bool saveAccepts = true;
    QString saveChoice;                         // the full path the user "chooses"
    std::function<void()> whileSaveDialogOpen;  // e.g. the dialog moving the current folder
    int saveCalls = 0;
    QString proposedName, saveFilter, saveDefaultExt, saveInitialDir;

    bool SaveFile(QWidget*, const QString& initialDir, const QString& proposed, const QString& filter,
                  const QString& defaultExt, QString& chosen) override {
        ++saveCalls;
        saveInitialDir = initialDir;
        proposedName = proposed;
        saveFilter = filter;
        saveDefaultExt = defaultExt;
        if (whileSaveDialogOpen) whileSaveDialogOpen();
        if (!saveAccepts) return false;
        chosen = saveChoice;
        return true;
    }

    // --- message boxes
    std::vector<TMessageSeen> messages;
    void Message(QWidget*, TMessageKind kind, const QString& title, const QString& text) override {
        messages.push_back({kind, title, text});
    }

    // --- modal showings: the callback plays the user; without one the dialog
    // is just recorded.
    std::vector<QDialog*> shown;
    std::function<int(QDialog*)> whileModal;
    int ShowModal(QDialog* dialog) override {
        shown.push_back(dialog);
        return whileModal ? whileModal(dialog) : QDialog::Accepted;
    }

    // --- the clipboard
    bool clipboardHasImage = false;
    QImage clipboard;
    int clipboardWrites = 0;
    bool ClipboardHasImage() override { return clipboardHasImage; }
    QImage ClipboardImage() override { return clipboard; }
    void SetClipboardImage(const QImage& image) override {
        ++clipboardWrites;
        clipboard = image;
        clipboardHasImage = true;
    }
};

// Settings back to their defaults and the settings file where the test says.
class TSettingsScope {
public:
    explicit TSettingsScope(std::string iniPath) {
        Settings() = TSettings{};
        OverrideSettingsFilePath(std::move(iniPath));
    }
    ~TSettingsScope() {
        Settings() = TSettings{};
        OverrideSettingsFilePath({});
    }
    TSettingsScope(const TSettingsScope&) = delete;
    TSettingsScope& operator=(const TSettingsScope&) = delete;
};

// The keys of section-less "key=value" lines in the order they appear.
inline std::vector<std::string> KeysInOrder(const std::string& text) {
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos && !line.empty() && line[0] != ';' && line[0] != '[')
            keys.push_back(line.substr(0, eq));
        start = end + 1;
    }
    return keys;
}

// The value of `key` (exact spelling) in an INI text, or "<absent>".
inline std::string ValueOf(const std::string& text, const std::string& key) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        start = end + 1;
    }
    return "<absent>";
}

}  // namespace dlg
