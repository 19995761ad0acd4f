#pragma once

// The one user default: whether rising is paused. Read from the settings store at every use and
// never kept in memory, so every reader sees what was last written.
namespace userDefaults {

[[nodiscard]] bool risingPaused();
void setRisingPaused(bool paused);

} // namespace userDefaults
