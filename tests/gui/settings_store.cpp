// The settings store: its table's defaults are those of the record, a value
// of the wrong type or range reads as the default, and the store's layer
// holds nothing of the windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "settings/Settings.h"
#include "support/Fixtures.h"
#include "tests/gui/dialogs_fake_ui.h"

namespace {

// Runs the settings store on an ini file in a temporary folder. A TSettingsScope points the store
// at that file, a test changes the shared Settings() record, and LoadSettings or WriteSetting then
// moves values between record and file. The last test needs no store: it reads the sources of the
// settings folder.
TEST(SettingsStore, TheTablesDefaultsAreTheRecords) {
    fx::TempDir dir;
    dlg::TSettingsScope scope{dir / "velmora.ini"};
    // Two values are moved off their defaults first; otherwise the comparison could pass even if
    // loading reset nothing.
    Settings().Zoom = 7;
    Settings().JA2Path = "x";
    LoadSettings();  // no file: every key its default
    const TSettings loaded = Settings();
    const TSettings defaults;
    for (const TSettingKey& k : SettingKeys()) {
        SCOPED_TRACE(k.key);
        // A member pointer that is null is skipped, as reading the record through it would be
        // undefined.
        if (k.flag) {
            EXPECT_EQ(loaded.*k.flag, defaults.*k.flag);
        }
        if (k.number) {
            EXPECT_EQ(loaded.*k.number, defaults.*k.number);
        }
        if (k.string) {
            EXPECT_EQ(loaded.*k.string, defaults.*k.string);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "velmora.ini")) << "loading creates nothing";
}

TEST(SettingsStore, AWrittenKeyIsReadBackAndOnlyItIsWritten) {
    fx::TempDir dir;
    dlg::TSettingsScope scope{dir / "velmora.ini"};
    Settings().FrameRate = 30;
    Settings().Zoom = 4;
    ASSERT_TRUE(WriteSetting(viewkey::kFrameRate).Ok());
    EXPECT_EQ(fx::ReadText(dir / "velmora.ini"), "[Main]\nFrameRate=30\n");
    LoadSettings();
    EXPECT_EQ(Settings().FrameRate, 30);
    // Zoom was 4 in memory but never written, so loading puts its default back.
    EXPECT_EQ(Settings().Zoom, 1);
}

TEST(SettingsStore, AFailedWriteIsAResultWithThePlatformsWords) {
    fx::TempDir dir;
    // The folder "missing" is never made, so the file cannot be created.
    const std::string target = dir / "missing/velmora.ini";
    dlg::TSettingsScope scope{target};
    const TResult r = WriteSetting(viewkey::kZoom);
    EXPECT_EQ(r.code, rc::kCannotWrite);
    EXPECT_EQ(r.detail, "Unable to write to " + target);
}

TEST(SettingsStore, HoldsNothingOfTheWindows) {
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VELMORA_SOURCE_DIR) + "/settings")) {
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_EQ(text.str().find("#include \"app/"), std::string::npos) << entry.path();
    }
}

}  // namespace
