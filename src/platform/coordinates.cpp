#include "platform/coordinates.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Window geometry is whole pixels; a saved fraction rounds to the nearest one, and values a
// damaged file might hold are kept within what an int can carry.
int toPixels(double v)
{
    if (!std::isfinite(v))
        return 0;
    constexpr double limit = std::numeric_limits<int>::max() / 4.0;
    return static_cast<int>(std::lround(std::clamp(v, -limit, limit)));
}

} // namespace

Rect fromQt(const QtRect &r, const QtRect &primary)
{
    const double bottom = double(primary.y) + primary.height;
    return {double(r.x) - primary.x, bottom - (double(r.y) + r.height), double(r.width),
        double(r.height)};
}

QtRect toQt(const Rect &r, const QtRect &primary)
{
    const double bottom = double(primary.y) + primary.height;
    return {toPixels(r.x + primary.x), toPixels(bottom - r.y - r.height), toPixels(r.width),
        toPixels(r.height)};
}
