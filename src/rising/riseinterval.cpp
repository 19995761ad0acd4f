/*
 * Turns an interval in seconds into a whole-millisecond timer period, or into none, with a warning
 * where the request could not be met. effectiveSeconds() works back from that period, so it
 * reports the rounded or replaced value rather than the one asked for.
 */
#include "rising/riseinterval.h"

#include "storage/plaintext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// QTimer counts milliseconds in an int.
constexpr double longestPeriodMs = std::numeric_limits<int>::max();

} // namespace

std::string secondsText(double seconds)
{
    return numberText(seconds);
}

RiseSchedule riseSchedule(double riseInterval)
{
    using std::chrono::milliseconds;
    // Minus infinity ends here too, so the infinity test below meets only the positive one.
    if (std::isnan(riseInterval) || riseInterval <= 0) {
        return {milliseconds(static_cast<long long>(defaultRiseInterval * 1000)),
            filledText(plainText("RiseInterval",
                           "pemblet: warning: a rise interval of %1 seconds cannot be used; notes "
                           "rise every %2 seconds"),
                {secondsText(riseInterval), secondsText(defaultRiseInterval)})};
    }
    const double ms = std::round(riseInterval * 1000);
    if (std::isinf(riseInterval))
        return {std::nullopt, {}};
    // The limit is about 24.8 days. It is tested before the cast, since a double beyond the range
    // of long long has no defined conversion.
    if (ms > longestPeriodMs) {
        return {std::nullopt,
            filledText(plainText("RiseInterval",
                           "pemblet: warning: a rise interval of %1 seconds is longer than a timer "
                           "can wait; notes will not rise"),
                {secondsText(riseInterval)})};
    }
    // Below a millisecond the timer would spin; one millisecond is the shortest it keeps.
    return {milliseconds(std::max<long long>(1, static_cast<long long>(ms))), {}};
}

double effectiveSeconds(const RiseSchedule &schedule)
{
    // An interval of 0.0004 seconds rounds to 0 ms, is raised to 1 and comes back as 0.001.
    return schedule.period ? double(schedule.period->count()) / 1000 : 0;
}
