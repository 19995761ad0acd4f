#pragma once

#include <chrono>
#include <optional>
#include <string>

// How often notes rise when the command line does not say, in seconds.
inline constexpr double defaultRiseInterval = 300;

// The period the rise timer really runs at, for the interval the command line gave.
struct RiseSchedule final {
    // Empty when notes never rise: an infinite interval, or one longer than a timer can hold.
    std::optional<std::chrono::milliseconds> period;
    // One line for standard error when the interval could not be used as given.
    std::string warning;
};

[[nodiscard]] RiseSchedule riseSchedule(double riseInterval);

// The effective interval in seconds, zero when notes never rise.
[[nodiscard]] double effectiveSeconds(const RiseSchedule &schedule);

// A number of seconds as the messages and tool tips write it: "300", "2.5", "inf" (numberText: in
// German "2,5").
[[nodiscard]] std::string secondsText(double seconds);
