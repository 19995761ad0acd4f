#include "rising/pauselook.h"

#include "rising/riseinterval.h"

#include <cmath>

namespace {

std::string countOf(double count, const char *unit)
{
    if (count == 1)
        return std::string("every ") + unit;
    return "every " + secondsText(count) + " " + unit + "s";
}

} // namespace

std::string intervalPhrase(double seconds)
{
    // A larger unit only when it gives a whole number of at least two: "every 60 seconds" reads
    // better than "every 1 minutes", and "every 90 seconds" better than "every 1.5 minutes".
    if (seconds >= 7200 && std::fmod(seconds, 3600) == 0)
        return countOf(seconds / 3600, "hour");
    if (seconds >= 120 && std::fmod(seconds, 60) == 0)
        return countOf(seconds / 60, "minute");
    return countOf(seconds, "second");
}

PauseLook pauseLook(bool paused, double riseEvery)
{
    const bool rises = riseEvery > 0;
    const std::string phrase = rises ? intervalPhrase(riseEvery) : std::string();
    if (paused) {
        return {PauseSymbol::Play, "Resume",
            rises ? "Paused: notes stay put. Click to have them rise to the front " + phrase
                    + " again."
                  : std::string("Paused: notes stay put. Click to resume."),
            {0.7, 0.45, 0.2}};
    }
    return {PauseSymbol::Pause, "Pause",
        rises ? "Notes rise to the front " + phrase + ". Click to pause."
              : std::string("Notes do not rise to the front at this interval. Click to pause."),
        {0.45, 0.45, 0.45}};
}

std::string pauseActionTitle(bool paused)
{
    return paused ? "Resume Rising to Front" : "Pause Rising to Front";
}
