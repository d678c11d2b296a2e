// The settings record, the workspace colours and where the settings file lives.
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

#include "platform/Paths.h"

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

std::string& OverriddenPath() {
    static std::string path;
    return path;
}

// $XDG_CONFIG_HOME, or ~/.config; "" when no home folder is known.
std::string UserConfigDir() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    std::string home;
    if (const char* h = std::getenv("HOME"); h && h[0] != '\0') {
        home = h;
    } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        home = pw->pw_dir;
    }
    if (home.empty()) return {};
    return home + "/.config";
}

}  // namespace

bool IsInstalledExecutable(const std::string& executable) {
#ifdef VELMORA_DATA_FROM_BIN
    if (executable.empty()) return false;
    const std::string dir = ExtractFileDir(executable);
    const std::string marker =
        (dir.empty() ? std::string(".") : dir) + "/" + VELMORA_DATA_FROM_BIN + "/" + kInstalledMarker;
    struct stat st {};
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
        besideExe = ChangeFileExt(executable, ".ini");
        const std::string dir = ExtractFileDir(executable);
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

TSettings& Settings() {
    static TSettings settings;
    return settings;
}

std::uint32_t WorkspaceColorValue(int index) {
    if (index < 0 || index >= kWorkspaceColorCount) return kWorkspaceColors[0];
    return kWorkspaceColors[static_cast<std::size_t>(index)];
}

std::string SettingsFilePath() {
    return OverriddenPath().empty() ? SettingsFilePathFor(ExecutablePath()) : OverriddenPath();
}

std::string SettingsFilePathForWriting() {
    return OverriddenPath().empty() ? SettingsFilePathFor(ExecutablePath(), true) : OverriddenPath();
}

void OverrideSettingsFilePath(std::string path) { OverriddenPath() = std::move(path); }
