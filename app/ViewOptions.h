// The viewer's additions to the window as laid out (zoom, free window size,
// checkerboard, animation, status bar) and their keys in section "Main" of
// the settings file. A key is written only when the user changes its value,
// so a settings file of a user who never touched an addition holds none.
#pragma once

#include <array>
#include <string>

// Settings-file keys, section "Main".
namespace viewkey {
inline constexpr char kZoom[] = "Zoom";                      // whole factor 1..16, default 1
inline constexpr char kFitToWindow[] = "FitToWindow";        // bool, default 0
inline constexpr char kFreeWindowSize[] = "FreeWindowSize";  // bool, default 0
inline constexpr char kCheckerboard[] = "Checkerboard";      // bool, default 0
inline constexpr char kFrameRate[] = "FrameRate";            // frames a second 1..60, default 15
inline constexpr char kStatusBar[] = "StatusBar";            // bool, default 0
inline constexpr char kLeftButtonPans[] = "LeftButtonPans";  // bool, default 0
}  // namespace viewkey

struct TViewOptions {
    int Zoom = 1;
    bool FitToWindow = false;
    bool FreeWindowSize = false;
    bool Checkerboard = false;
    int FrameRate = 15;
    bool StatusBar = false;
    bool LeftButtonPans = false;
};

inline constexpr int kMinZoom = 1;
inline constexpr int kMaxZoom = 16;
inline constexpr int kMinFrameRate = 1;
inline constexpr int kMaxFrameRate = 60;
// The factors that + and - step through.
inline constexpr std::array<int, 8> kZoomSteps = {1, 2, 3, 4, 6, 8, 12, 16};
// The frame rates the menu offers.
inline constexpr std::array<int, 10> kFrameRates = {1, 2, 5, 8, 10, 12, 15, 20, 30, 60};

// The next factor of kZoomSteps above (direction > 0) or below (< 0) the
// scale in use; the scale itself, cut to a whole factor, when there is none.
int NextZoomStep(double scale, int direction);

// The options of the settings file; a missing key, or a value outside its
// range, gives the default.
TViewOptions ReadViewOptions();
// Writes one key (raises EPlatformError when the file cannot be written).
void WriteViewOption(const char* key, int value);
