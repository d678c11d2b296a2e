// The main window's tests: a desktop without a user (records message boxes,
// answers the Open dialog), a fresh main window per test with the settings at
// their defaults, and builders of the files the window opens.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Application.h"
#include "app/Glyphs.h"
#include "app/MainFrm.h"
#include "app/Ui.h"
#include "formats/Sti.h"
#include "platform/NameList.h"
#include "settings/Settings.h"
#include "support/Fixtures.h"

namespace mf {

struct TSeenMessage {
    TMessageKind kind;
    QString title;
    QString text;
};

class TRecordingUi : public TUi {
public:
    TRecordingUi() { SetUi(this); }
    ~TRecordingUi() override { SetUi(nullptr); }
    TRecordingUi(const TRecordingUi&) = delete;
    TRecordingUi& operator=(const TRecordingUi&) = delete;

    // The Open dialog: chooses openChoice, or cancels when it is empty.
    QString openChoice;
    int openCalls = 0;
    QString openInitialDir, openFilter;
    std::function<void()> whileOpenDialog;
    bool OpenFile(QWidget*, const QString& initialDir, const QString& filter, QString& chosen) override {
        ++openCalls;
        openInitialDir = initialDir;
        openFilter = filter;
        if (whileOpenDialog) whileOpenDialog();
        if (openChoice.isEmpty()) return false;
        chosen = openChoice;
        return true;
    }
    // The Save dialog: chooses saveChoice, or cancels when it is empty.
    QString saveChoice;
    bool SaveFile(QWidget*, const QString&, const QString&, const QString&, const QString&, QString& chosen) override {
        if (saveChoice.isEmpty()) return false;
        chosen = saveChoice;
        return true;
    }

    std::vector<TSeenMessage> messages;
    void Message(QWidget*, TMessageKind kind, const QString& title, const QString& text) override {
        messages.push_back({kind, title, text});
    }
    int ShowModal(QDialog*) override { return 0; }
    bool ClipboardHasImage() override { return false; }
    QImage ClipboardImage() override { return {}; }
    QImage clipboard;  // the last picture copied
    void SetClipboardImage(const QImage& image) override { clipboard = image; }
};

// An indexed STI whose pages have the given sizes, each filled with one
// palette entry (1, 2, 3, ...).
inline fx::Bytes PagesSti(const std::vector<std::pair<int, int>>& sizes) {
    fx::Sti sti;
    std::uint8_t index = 1;
    for (auto [w, h] : sizes) sti.pages.push_back(fx::SolidPage(std::int16_t(w), std::int16_t(h), index++));
    return sti.Build();
}

// A 24-bit BMP of one colour, written by Qt.
inline void WriteBmp(const std::string& path, int width, int height, QColor colour = QColor(10, 20, 30)) {
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(colour);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP")) << path;
}

// A click of a tool button or a menu item.
inline void Click(QObject* sender) {
    if (auto* button = qobject_cast<QToolButton*>(sender))
        button->click();
    else if (auto* action = qobject_cast<QAction*>(sender))
        action->trigger();
    else
        ADD_FAILURE() << "neither a button nor a menu item";
}

inline std::vector<std::string> Names(const TNameList& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list[i]);
    return names;
}

// A fresh main window (without the other three windows) on the recording
// desktop, in a temporary folder with its own settings file.
class MainFormTest : public ::testing::Test {
protected:
    fx::TempDir dir;
    TRecordingUi ui;
    std::unique_ptr<TMainForm> form;

    void SetUp() override {
        Settings() = TSettings{};
        OverrideSettingsFilePath(dir / "velmora.ini");
        SetCommandLineArguments({});
        SetApplicationTitle(QStringLiteral("Velmora"));
        Forms() = TForms{};
        form = std::make_unique<TMainForm>();
    }
    void TearDown() override {
        form.reset();
        Settings() = TSettings{};
        OverrideSettingsFilePath({});
    }

    std::string Make(const std::string& relative) {
        std::filesystem::create_directories(std::filesystem::path(dir / relative).parent_path());
        return dir / relative;
    }
    std::string Sti(const std::string& relative, const std::vector<std::pair<int, int>>& sizes) {
        const std::string path = Make(relative);
        fx::WriteFile(path, PagesSti(sizes));
        return path;
    }
    std::string Caption() const { return form->windowTitle().toStdString(); }
    std::string Counter() const {
        return form->findChild<QLabel*>(QStringLiteral("CountShower"))->text().toStdString();
    }
    std::string SaveName() const { return form->SaveDialogName().toStdString(); }
};

// The program's windows made by the start-up code (CreateForms, StartForms)
// on a settings file of the test's own, and destroyed after each test.
class FormsTest : public ::testing::Test {
protected:
    fx::TempDir dir;
    TRecordingUi ui;
    void SetUp() override {
        Settings() = TSettings{};
        OverrideSettingsFilePath(dir / "velmora.ini");
        SetApplicationTitle("Velmora");
        Forms() = TForms{};
    }
    void TearDown() override {
        DestroyForms();
        SetCommandLineArguments({});
        OverrideSettingsFilePath({});
        Settings() = TSettings{};
    }
};

}  // namespace mf
