// The user's settings for the run, held by the settings dialog and read by the
// other windows at the moment they need a value.
#pragma once

#include <cstdint>
#include <string>

struct TSettings {
    bool Transparent = true;
    bool AllPagesinOne = false;
    bool WriteDisp = false;
    std::string JA2Path;
    int WorkspaceColor = 0;
};

// The one instance of the run.
TSettings& Settings();

// The number of items of the workspace colour table.
inline constexpr int kWorkspaceColorCount = 6;

// The workspace colour table: index 0..5 -> colour value (red + green*256 +
// blue*65536). An index outside 0..5 gives grey.
std::uint32_t WorkspaceColorValue(int index);

// The settings file: beside the executable, named after it with ".ini"; when
// that folder cannot be written, or the executable is an installed copy,
// $XDG_CONFIG_HOME (default ~/.config)/velmora/velmora.ini.
std::string SettingsFilePath();
// The same path, after creating the folder of the per-user settings file when
// that is the one in use. Called before every write.
std::string SettingsFilePathForWriting();
// The rule above for a given executable path. With createFolder, the folder
// of the per-user file is made when that is the file chosen.
std::string SettingsFilePathFor(const std::string& executable, bool createFolder = false);
// The marker file of an installed tree, below its data folder.
inline constexpr char kInstalledMarker[] = "velmora/installed";
// True when the executable belongs to an installed tree: the marker file
// lies at the data folder relative to the executable's folder.
bool IsInstalledExecutable(const std::string& executable);
// Names the settings file outright (tests); an empty path goes back to the rule above.
void OverrideSettingsFilePath(std::string path);
