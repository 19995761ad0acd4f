#pragma once

#include <string>

// How a note's pause button shows whether rising is paused.
enum class PauseSymbol { Pause, Play };

struct Tint final {
    double red = 0;
    double green = 0;
    double blue = 0;
    friend bool operator==(const Tint &, const Tint &) = default;
};

struct PauseLook final {
    PauseSymbol symbol = PauseSymbol::Pause;
    std::string accessibleName;
    std::string toolTip;
    Tint tint;
};

// The button's look for a paused state; the tool tip names the interval the notes really rise at
// (`riseEvery` is the effective interval in seconds, zero when notes never rise).
[[nodiscard]] PauseLook pauseLook(bool paused, double riseEvery);

// "every 5 minutes", "every 90 seconds", "every 2 hours".
[[nodiscard]] std::string intervalPhrase(double seconds);

// The title of the menu item that pauses and resumes rising.
[[nodiscard]] std::string pauseActionTitle(bool paused);
