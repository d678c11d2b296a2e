// A main window for the dialog and export tests, with the four windows'
// registry pointing at it, a fake desktop and settings in a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QToolButton>
#include <memory>
#include <string>

#include "app/AboutFrm.h"
#include "app/Application.h"
#include "app/InfoFrm.h"
#include "app/MainFrm.h"
#include "formats/Sti.h"
#include "platform/Bitmap.h"
#include "platform/Bmp.h"
#include "settings/PropFrm.h"
#include "support/Fixtures.h"
#include "tests/gui/dialogs_fake_ui.h"

namespace dlg {

class WindowFixture : public ::testing::Test {
protected:
    fx::TempDir dir;
    TSettingsScope scope{dir / "velmora.ini"};
    TFakeUi ui;
    std::unique_ptr<TMainForm> main;

    void SetUp() override {
        Forms() = TForms{};
        main = std::make_unique<TMainForm>();
        Forms().MainForm = main.get();
    }
    void TearDown() override {
        Forms() = TForms{};
        main.reset();
    }

    // Writes an STI into the temporary folder (or a sub-folder) and returns its path.
    std::string WriteSti(const std::string& name, const fx::Sti& sti) {
        const std::string path = dir / name;
        fx::WriteFile(path, sti.Build());
        return path;
    }
    // Writes a small BMP picture whose pixels differ from one another.
    std::string WriteBmp(const std::string& name, int width, int height) {
        TBitmap bitmap;
        bitmap.SetSize(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap.SetPixel(x, y, static_cast<std::uint32_t>(x * 40 + (y * 30 << 8) + (0x90 << 16)));
        const std::string path = dir / name;
        SaveBmpFile(path, bitmap);
        return path;
    }
    // Opens a path the way the Open dialog would and expects it to be shown.
    void Open(const std::string& path) { ASSERT_EQ(main->OpenPath(path), rc::kOk) << path; }
};

// Three pages with distinct sizes and offsets, some negative.
inline fx::Sti ThreePages() {
    fx::Sti sti;
    sti.pages = {fx::SolidPage(4, 3, 10, 1, 2), fx::SolidPage(6, 5, 20, -12, -3), fx::SolidPage(2, 7, 30, 300, -40)};
    return sti;
}

inline bool SamePixels(const TBitmap& a, const TBitmap& b) {
    if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    return true;
}

}  // namespace dlg
