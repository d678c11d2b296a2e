// The zoom steps.
#include "app/ViewOptions.h"

#include <cmath>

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
