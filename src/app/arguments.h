#pragma once

#include "rising/riseinterval.h"

#include <optional>
#include <string>
#include <vector>

// What the command line asks for, read without any display.
struct LaunchOptions final {
    double riseInterval = defaultRiseInterval;
    // The command line gave the interval, and it was taken.
    bool riseIntervalGiven = false;
    bool launchedAtLogin = false;
    // The text after "--rise-every" when it was refused, so the caller can say so.
    bool riseValueRejected = false;
    std::string rejectedRiseValue;
    // The text after the first "--rise-every", when there is one: a start handed over to the
    // running instance says that this one keeps its interval.
    std::optional<std::string> riseEveryValue;
    bool showHelp = false;
    bool showVersion = false;
};

// Reads the process arguments, the program path first.
[[nodiscard]] LaunchOptions parseArguments(const std::vector<std::string> &arguments);

// Converts a number as strtod does in the "C" locale; refuses empty text, leading white space and
// anything left after the number.
[[nodiscard]] bool parseSeconds(const std::string &text, double &value);

[[nodiscard]] std::string usageText();
