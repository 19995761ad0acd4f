#include "notes/textsize.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Steps of about a tenth near the usual size and larger ones further out, as browsers zoom.
constexpr std::array<int, 15> steps
    = {50, 60, 70, 80, 90, 100, 110, 120, 135, 150, 170, 200, 240, 300, 400};

} // namespace

int boundedTextPercent(int percent)
{
    return std::clamp(percent, smallestTextPercent, largestTextPercent);
}

int largerTextPercent(int percent)
{
    const auto *const next
        = std::upper_bound(steps.begin(), steps.end(), boundedTextPercent(percent));
    return next == steps.end() ? largestTextPercent : *next;
}

int smallerTextPercent(int percent)
{
    const auto *const at
        = std::lower_bound(steps.begin(), steps.end(), boundedTextPercent(percent));
    return at == steps.begin() ? smallestTextPercent : *(at - 1);
}

int textPixelSize(int normalPixels, int percent)
{
    return std::max(1, int(std::lround(double(normalPixels) * percent / 100.0)));
}
