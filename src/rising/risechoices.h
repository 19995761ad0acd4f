#pragma once

#include <array>
#include <optional>
#include <string>

// The intervals the Rise Every menu offers, in seconds.
inline constexpr std::array<double, 7> riseChoices = {60, 120, 300, 600, 900, 1800, 3600};

// A choice's menu title: "1 Minute", "5 Minutes", "1 Hour", "90 Seconds"; "Never" for an
// interval at which notes do not rise (zero, as effectiveSeconds() gives it, or infinite).
[[nodiscard]] std::string riseChoiceTitle(double seconds);

// The interval a run starts with: the command line's, else the one chosen from the menu in an
// earlier run when it is a usable interval (positive and finite), else the default.
[[nodiscard]] double startRiseInterval(
    std::optional<double> commandLine, std::optional<double> chosen);
