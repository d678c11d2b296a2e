// The additions' settings: reading them from section "Main" of the settings
// file and writing one key when the user changes it.
#include "app/ViewOptions.h"

#include <cmath>

#include "platform/IniFile.h"
#include "settings/Settings.h"

namespace {

const std::string kSection = "Main";

int InRange(int value, int low, int high, int fallback) { return value < low || value > high ? fallback : value; }

}  // namespace

int NextZoomStep(double scale, int direction) {
    // A fitted scale a hair from a step counts as that step.
    constexpr double kSlack = 1e-6;
    if (direction > 0) {
        for (int step : kZoomSteps)
            if (step > scale + kSlack) return step;
    } else if (direction < 0) {
        for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
            if (*it < scale - kSlack) return *it;
    }
    const int whole = int(std::floor(scale + kSlack));
    return whole < kMinZoom ? kMinZoom : (whole > kMaxZoom ? kMaxZoom : whole);
}

TViewOptions ReadViewOptions() {
    const TIniFile ini(SettingsFilePath());
    const TViewOptions defaults;
    TViewOptions o;
    o.Zoom = InRange(ini.ReadInteger(kSection, viewkey::kZoom, defaults.Zoom), kMinZoom, kMaxZoom, defaults.Zoom);
    o.FitToWindow = ini.ReadBool(kSection, viewkey::kFitToWindow, defaults.FitToWindow);
    o.FreeWindowSize = ini.ReadBool(kSection, viewkey::kFreeWindowSize, defaults.FreeWindowSize);
    o.Checkerboard = ini.ReadBool(kSection, viewkey::kCheckerboard, defaults.Checkerboard);
    o.FrameRate = InRange(ini.ReadInteger(kSection, viewkey::kFrameRate, defaults.FrameRate), kMinFrameRate,
                          kMaxFrameRate, defaults.FrameRate);
    o.StatusBar = ini.ReadBool(kSection, viewkey::kStatusBar, defaults.StatusBar);
    o.LeftButtonPans = ini.ReadBool(kSection, viewkey::kLeftButtonPans, defaults.LeftButtonPans);
    return o;
}

void WriteViewOption(const char* key, int value) {
    TIniFile ini(SettingsFilePathForWriting());
    ini.WriteInteger(kSection, key, value);
}
