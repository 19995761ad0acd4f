#pragma once

#include <QString>

// The one user default: whether rising is paused. Read from the settings store at every use and
// never kept in memory, so every reader sees what was last written.
namespace userDefaults {

[[nodiscard]] bool risingPaused();
void setRisingPaused(bool paused);

// Where the defaults are kept, and why Pemblet must not write there (empty when it may): the
// directory, or the place where it would be made, is not the user's, or is reached through
// someone else's. Root with a user's environment would leave the user a settings file that only
// root can change.
[[nodiscard]] QString location();
[[nodiscard]] QString locationProblem();

} // namespace userDefaults
