// The settings store: the record, the table of its keys, reading and
// writing them, the workspace colours and where the settings file lives.
//
// An installed copy is told apart from one run where it was built by the
// marker file that installing puts at <datadir>/velmora/installed; the build
// passes the path from the program's folder to <datadir> as
// VELMORA_DATA_FROM_BIN ("../share" for the usual layout), so the rule holds
// for any prefix the tree is installed under.
#include "settings/Settings.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/PlatformError.h"

namespace {

// Named colours of the radio group's items, as red + green*256 + blue*65536.
constexpr std::array<std::uint32_t, kWorkspaceColorCount> kWorkspaceColors = {
    0x808080,  // Gray
    0x000000,  // Black
    0xFFFFFF,  // White
    0x0000FF,  // Red
    0x008000,  // Green (half intensity)
    0xFF0000,  // Blue
};

// The section that holds the remembered folder. The key "Path" is read and written by its own two
// functions and has no row in the table, so FindSettingKey("Path") gives null and LoadSettings
// leaves it alone.
const std::string kMain = "Main";

// Fields a row leaves out keep the defaults of TSettingKey: a bool without .fallback reads as
// false, a string without .text as "". Each row must set the one member pointer that its type
// selects, because Read and Write dereference it unchecked. The defaults here repeat the
// initializers of TSettings, so a change of one needs the other.
std::vector<TSettingKey> MakeKeys() {
    using T = TSettingType;
    std::vector<TSettingKey> keys = {
        // The dialog's five, in the order OK writes them.
        {.key = "Transparent", .section = "Main", .type = T::kBool, .fallback = 1, .flag = &TSettings::Transparent},
        {.key = "AllPagesinOne", .section = "Main", .type = T::kBool, .flag = &TSettings::AllPagesinOne},
        {.key = "WriteDisp", .section = "Main", .type = T::kBool, .flag = &TSettings::WriteDisp},
        {.key = "JA2Path", .section = "Main", .type = T::kString, .string = &TSettings::JA2Path},
        {.key = "WorkspaceColor",
         .section = "Main",
         .type = T::kInteger,
         .low = 0,
         .high = kWorkspaceColorCount - 1,
         .number = &TSettings::WorkspaceColor},
        // The Picture menu's.
        {.key = viewkey::kZoom,
         .section = "Main",
         .type = T::kInteger,
         .fallback = 1,
         .low = 1,
         .high = 16,
         .number = &TSettings::Zoom},
        {.key = viewkey::kFitToWindow, .section = "Main", .type = T::kBool, .flag = &TSettings::FitToWindow},
        {.key = viewkey::kFreeWindowSize, .section = "Main", .type = T::kBool, .flag = &TSettings::FreeWindowSize},
        {.key = viewkey::kCheckerboard, .section = "Main", .type = T::kBool, .flag = &TSettings::Checkerboard},
        {.key = viewkey::kFrameRate,
         .section = "Main",
         .type = T::kInteger,
         .fallback = 15,
         .low = 1,
         .high = 60,
         .number = &TSettings::FrameRate},
        {.key = viewkey::kStatusBar, .section = "Main", .type = T::kBool, .flag = &TSettings::StatusBar},
        {.key = viewkey::kLeftButtonPans, .section = "Main", .type = T::kBool, .flag = &TSettings::LeftButtonPans},
        {.key = viewkey::kRememberRecent, .section = "Main", .type = T::kBool, .flag = &TSettings::RememberRecent},
        {.key = viewkey::kRecentFiles, .section = "Main", .type = T::kString, .string = &TSettings::RecentFiles},
        {.key = viewkey::kWindowGeometry, .section = "Main", .type = T::kString, .string = &TSettings::WindowGeometry},
        {.key = viewkey::kGalleryCellSize,
         .section = "Main",
         .type = T::kInteger,
         .fallback = 128,
         .low = 64,
         .high = 256,
         .number = &TSettings::GalleryCellSize},
        {.key = viewkey::kGameShadows, .section = "Main", .type = T::kBool, .flag = &TSettings::GameShadows},
        {.key = viewkey::kSoldierPalettes,
         .section = "Main",
         .type = T::kString,
         .string = &TSettings::SoldierPalettes},
    };
    return keys;
}

// WriteDialogSettings takes this many rows from the front of the table. A row inserted before the
// fifth would push one of the dialog's keys out of what OK writes.
constexpr int kDialogKeyCount = 5;

void Read(const TIniSnapshot& ini, const TSettingKey& k, TSettings& into) {
    switch (k.type) {
        case TSettingType::kBool:
            into.*k.flag = ini.ReadBool(k.section, k.key, k.fallback != 0);
            break;
        case TSettingType::kInteger: {
            const int value = ini.ReadInteger(k.section, k.key, k.fallback);
            // A number outside the range becomes the default, not the nearest bound: Zoom=20 reads
            // as 1, not 16, and GalleryCellSize=300 as 128. The default itself isn't tested, so a
            // row's fallback must lie between its low and high.
            into.*k.number = value < k.low || value > k.high ? k.fallback : value;
            break;
        }
        case TSettingType::kString:
            into.*k.string = ini.ReadString(k.section, k.key, k.text);
            break;
    }
}

// Values go out as the store holds them, with no range test. A Zoom of 20 put into the store would
// be written as 20 and come back as 1 at the next load.
void Write(TIniFile& ini, const TSettingKey& k, const TSettings& from) {
    switch (k.type) {
        case TSettingType::kBool:
            ini.WriteBool(k.section, k.key, from.*k.flag);
            break;
        case TSettingType::kInteger:
            ini.WriteInteger(k.section, k.key, from.*k.number);
            break;
        case TSettingType::kString:
            ini.WriteString(k.section, k.key, from.*k.string);
            break;
    }
}

// Runs a write; the platform's failure becomes rc::kCannotWrite with its message.
template <typename Body>
TResult Writing(Body&& body) {
    // The callers open the TIniFile inside the body, so a failure to open it is caught as well as
    // a failure to write. Exceptions of other types pass through to the caller.
    try {
        body();
    } catch (const EPlatformError& e) {
        return {rc::kCannotWrite, e.what()};
    }
    return {};
}

// Empty means that no path was set and the usual rule applies. Being a local static, the string is
// constructed on first use, whatever the order in which other files' globals start up.
std::string& OverriddenPath() {
    static std::string path;
    return path;
}

// $XDG_CONFIG_HOME, or ~/.config; "" when no home folder is known.
std::string UserConfigDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path counts. A relative value such as "conf" is ignored and the search goes
    // on to the home folder, so the settings don't depend on the folder the program was started
    // in.
    if (xdg && xdg[0] == '/') return xdg;
    std::string home;
    // HOME wins; the password database is asked only when HOME is unset or empty. With
    // HOME=/home/user the result is /home/user/.config.
    if (const char* h = std::getenv("HOME"); h && h[0] != '\0') {
        home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    if (home.empty()) return {};
    return home + "/.config";
}

}  // namespace

// With "../share", /usr/bin/velmora looks for /usr/bin/../share/velmora/installed. A build that
// doesn't define the macro counts no copy as installed.
bool IsInstalledExecutable(const std::string& executable) {
#ifdef VELMORA_DATA_FROM_BIN
    if (executable.empty()) return false;
    const std::string dir = ExtractFileDir(executable);
    // A bare program name has no folder part. Without the "." the marker path would start with "/"
    // and be looked up from the root.
    const std::string marker =
        (dir.empty() ? std::string(".") : dir) + "/" + VELMORA_DATA_FROM_BIN + "/" + kInstalledMarker;
    struct stat st {};
    // A folder of the marker's name doesn't count; a symbolic link to a regular file does, since
    // stat follows links.
    return stat(marker.c_str(), &st) == 0 && S_ISREG(st.st_mode);
#else
    (void)executable;
    return false;
#endif
}

std::string SettingsFilePathFor(const std::string& executable, bool createFolder) {
    std::string besideExe;
    const bool installed = IsInstalledExecutable(executable);
    if (!executable.empty() && !installed) {
        // Kept even when its folder turns out to be read-only, as the last resort when no per-user
        // folder is known either.
        besideExe = ChangeFileExt(executable, ".ini");
        const std::string dir = ExtractFileDir(executable);
        // The test is on the folder, not on the file, because the INI file may not exist yet.
        if (access(dir.empty() ? "." : dir.c_str(), W_OK) == 0) return besideExe;
    }
    const std::string config = UserConfigDir();
    if (config.empty()) {
        // Nowhere better: the file beside the executable (never for an
        // installed copy), or one in the current folder.
        return besideExe.empty() ? std::string("velmora.ini") : besideExe;
    }
    const std::string folder = config + "/velmora";
    if (createFolder) {
        // A folder that cannot be made shows up as the INI file's own write error.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
    }
    return folder + "/velmora.ini";
}

// LoadSettings assigns into this object and never replaces it, so references to it stay valid
// across a reload.
TSettings& Settings() {
    static TSettings settings;
    return settings;
}

std::uint32_t WorkspaceColorValue(int index) {
    if (index < 0 || index >= kWorkspaceColorCount) return kWorkspaceColors[0];
    return kWorkspaceColors[static_cast<std::size_t>(index)];
}

// The rule is worked out anew on each call, and without createFolder, so that asking for the path
// or reading the settings makes no folder.
std::string SettingsFilePath() {
    return OverriddenPath().empty() ? SettingsFilePathFor(ExecutablePath()) : OverriddenPath();
}

// An overridden path is returned as it is; its folder isn't created here.
std::string SettingsFilePathForWriting() {
    return OverriddenPath().empty() ? SettingsFilePathFor(ExecutablePath(), true) : OverriddenPath();
}

// Takes effect at the next read or write. The values already in the store stay until LoadSettings
// runs again.
void OverrideSettingsFilePath(std::string path) { OverriddenPath() = std::move(path); }

// --- the store ----------------------------------------------------------------------------

const std::vector<TSettingKey>& SettingKeys() {
    // Built on the first call and constant afterwards, so the pointers that FindSettingKey hands
    // out remain valid.
    static const std::vector<TSettingKey> keys = MakeKeys();
    return keys;
}

const TSettingKey* FindSettingKey(const std::string& key) {
    for (const TSettingKey& k : SettingKeys())
        if (key == k.key) return &k;
    return nullptr;
}

void LoadSettings() {
    // The file is read once for all the keys.
    const TIniSnapshot ini(SettingsFilePath());
    // Filled apart and assigned whole at the end: if reading throws, the store keeps its former
    // values.
    TSettings loaded;
    for (const TSettingKey& k : SettingKeys()) Read(ini, k, loaded);
    Settings() = loaded;
}

TResult WriteSetting(const char* key) {
    const TSettingKey* k = FindSettingKey(key);
    // An unknown key is refused before the file is opened.
    if (!k) return {rc::kNoItem, key};
    return Writing([&] {
        TIniFile ini(SettingsFilePathForWriting());
        Write(ini, *k, Settings());
    });
}

TResult WriteDialogSettings() {
    return Writing([] {
        // One TIniFile serves all five keys. They are written whether or not they changed.
        TIniFile ini(SettingsFilePathForWriting());
        for (int i = 0; i < kDialogKeyCount; ++i) Write(ini, SettingKeys()[std::size_t(i)], Settings());
    });
}

std::string ReadRememberedFolder() {
    const TIniFile ini(SettingsFilePath());
    return ini.ReadString(kMain, "Path", GetCurrentDir());
}

TResult WriteRememberedFolder() {
    return Writing([] {
        TIniFile ini(SettingsFilePathForWriting());
        ini.WriteString(kMain, "Path", GetCurrentDir());
    });
}

// --- recent files ---------------------------------------------------------------------------

std::vector<std::string> SplitRecentFiles(const std::string& text) {
    std::vector<std::string> files;
    std::size_t start = 0;
    // The "<=" lets the last piece through, and start = end + 1 then steps past the size and ends
    // the loop. For "a||b" start goes 0, 2, 3, 5: "a" is kept, the empty piece at 2 skipped, "b"
    // kept. Empty pieces don't count towards the limit, and what follows the tenth path is
    // dropped.
    while (start <= text.size() && int(files.size()) < kMaxRecentFiles) {
        std::size_t end = text.find('|', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) files.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return files;
}

// Sets no limit of its own: of twelve paths joined here, SplitRecentFiles gives back the first
// ten.
std::string JoinRecentFiles(const std::vector<std::string>& files) {
    std::string text;
    for (const std::string& file : files) {
        if (!text.empty()) text += '|';
        text += file;
    }
    return text;
}
