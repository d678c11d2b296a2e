// The zoom steps and frame rates of the Picture menu; their settings live
// in the settings store (settings/Settings.h).
#pragma once

#include <array>
#include <string>

#include "settings/Settings.h"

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
