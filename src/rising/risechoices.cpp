#include "rising/risechoices.h"

#include "rising/riseinterval.h"

#include <cmath>

namespace {

std::string countOf(double count, const char *unit)
{
    return secondsText(count) + " " + unit + (count == 1 ? "" : "s");
}

} // namespace

std::string riseChoiceTitle(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return "Never";
    if (seconds >= 3600 && std::fmod(seconds, 3600) == 0)
        return countOf(seconds / 3600, "Hour");
    if (seconds >= 60 && std::fmod(seconds, 60) == 0)
        return countOf(seconds / 60, "Minute");
    return countOf(seconds, "Second");
}

double startRiseInterval(std::optional<double> commandLine, std::optional<double> chosen)
{
    if (commandLine)
        return *commandLine;
    if (chosen && std::isfinite(*chosen) && *chosen > 0)
        return *chosen;
    return defaultRiseInterval;
}
