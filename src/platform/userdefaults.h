#pragma once

#include <QString>

#include <optional>

// The user defaults: whether rising is paused, the rise interval chosen from the menu and the size
// of the notes' text. Read from the settings store at every use and never kept in memory, so
// every reader sees what was last written.
namespace userDefaults {

[[nodiscard]] bool risingPaused();
void setRisingPaused(bool paused);

// Seconds; nothing when no interval was ever chosen, or what is kept is not a number.
[[nodiscard]] std::optional<double> riseEvery();
void setRiseEvery(double seconds);

// A percentage of the usual size; 100 when never set or not a number, else within 50 to 400.
[[nodiscard]] int textSize();
void setTextSize(int percent);

// Where the defaults are kept, and why Pemblet must not write there (empty when it may): the
// directory, or the place where it would be made, is not the user's, or is reached through
// someone else's. Root with a user's environment would leave the user a settings file that only
// root can change.
[[nodiscard]] QString location();
[[nodiscard]] QString locationProblem();

} // namespace userDefaults
