// The settings store: the user's settings for the run, one table of their
// keys in the settings file, and where that file lives. The store is loaded
// once at start; the settings dialog edits it, the windows read it at the
// moment they need a value, and each key is written at its own moment:
// the dialog's five keys on OK, the remembered folder at exit, a key of the
// Picture menu when the user changes it (so a settings file of a user who
// never touched an addition holds none of them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "formats/Results.h"

// The Picture menu's keys, section "Main".
namespace viewkey {
inline constexpr char kZoom[] = "Zoom";                        // whole factor 1..16, default 1
inline constexpr char kFitToWindow[] = "FitToWindow";          // bool, default 0
inline constexpr char kFreeWindowSize[] = "FreeWindowSize";    // bool, default 0
inline constexpr char kCheckerboard[] = "Checkerboard";        // bool, default 0
inline constexpr char kFrameRate[] = "FrameRate";              // frames a second 1..60, default 15
inline constexpr char kStatusBar[] = "StatusBar";              // bool, default 0
inline constexpr char kLeftButtonPans[] = "LeftButtonPans";    // bool, default 0
inline constexpr char kRememberRecent[] = "RememberRecent";    // bool, default 0
inline constexpr char kRecentFiles[] = "RecentFiles";          // paths joined by "|", newest first
inline constexpr char kWindowGeometry[] = "WindowGeometry";    // "left,top,width,height"
inline constexpr char kGalleryCellSize[] = "GalleryCellSize";  // pixels 64..256, default 128
inline constexpr char kGameShadows[] = "GameShadows";          // bool, default 0
inline constexpr char kSoldierPalettes[] = "SoldierPalettes";  // path of the ja2pal.dat last chosen
}  // namespace viewkey

// The most files File > Recent Files remembers.
inline constexpr int kMaxRecentFiles = 10;
// The list of recent files as the key holds it, and back.
std::vector<std::string> SplitRecentFiles(const std::string& text);
std::string JoinRecentFiles(const std::vector<std::string>& files);

struct TSettings {
    // The settings dialog's five.
    bool Transparent = true;
    bool AllPagesinOne = false;
    bool WriteDisp = false;
    std::string JA2Path;
    int WorkspaceColor = 0;
    // The Picture menu's.
    int Zoom = 1;
    bool FitToWindow = false;
    bool FreeWindowSize = false;
    bool Checkerboard = false;
    int FrameRate = 15;
    bool StatusBar = false;
    bool LeftButtonPans = false;
    bool RememberRecent = false;
    std::string RecentFiles;
    std::string WindowGeometry;
    // The gallery's.
    int GalleryCellSize = 128;
    // The game's drawing: shadows, and the file of the soldiers' colour sets.
    bool GameShadows = false;
    std::string SoldierPalettes;
};

// The one instance of the run.
TSettings& Settings();

enum class TSettingType { kBool, kInteger, kString };

// A key of the settings file: its name and section, its type, its default
// and (integers) its range, and the member of TSettings that holds it. A
// value outside the range, or one that is not of the type, reads as the
// default.
struct TSettingKey {
    const char* key;
    const char* section;
    TSettingType type;
    int fallback = 0;       // kBool, kInteger
    const char* text = "";  // kString
    int low = 0, high = 0;  // kInteger
    bool TSettings::*flag = nullptr;
    int TSettings::*number = nullptr;
    std::string TSettings::*string = nullptr;
};

// Every key that the store loads, in the order the dialog writes its five.
const std::vector<TSettingKey>& SettingKeys();
// The key of that name, or null.
const TSettingKey* FindSettingKey(const std::string& key);

// Reads every key of the table from the settings file into Settings(). A
// missing file gives the defaults, and reading creates nothing.
void LoadSettings();
// Writes one key's value from Settings() into the file (creating it);
// rc::kCannotWrite with the platform's message when it cannot be written.
TResult WriteSetting(const char* key);
// The dialog's five keys, in their order.
TResult WriteDialogSettings();
// The remembered folder: key "Path" of section "Main", the current folder as
// default; read when it is needed, written at exit.
std::string ReadRememberedFolder();
TResult WriteRememberedFolder();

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
