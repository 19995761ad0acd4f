#pragma once

// Free file descriptors, counted before the program commits to a start.

#include <optional>
#include <string>

// The descriptors this process may still open under its limit, or nothing when they cannot be
// counted (no /proc).
[[nodiscard]] std::optional<long> freeDescriptors();

// How many a start needs free: Qt, GLib and the X connection open a few dozen while starting, and
// fail there in ways that cannot be caught (an abort, a trap, a hang); each save needs two more.
inline constexpr long descriptorsForAStart = 64;

// The line to stop a start with when fewer than descriptorsForAStart are free, or nothing; it says
// that notesFile is left as it is.
[[nodiscard]] std::optional<std::string> tooFewDescriptors(const std::string &notesFile);
