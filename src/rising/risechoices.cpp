/*
 * Words an interval as a menu title and picks the interval a run begins with. riseChoiceTitle()
 * tries the largest unit first and lets countOf() choose between the singular, plural and decimal
 * forms.
 */
#include "rising/risechoices.h"

#include "rising/riseinterval.h"

#include <QCoreApplication>

#include <climits>
#include <cmath>

namespace {

// One of the unit, a whole count of them in the language's plural forms (%n), or another count,
// such as 2.5 seconds, written as a number.
std::string countOf(double count, const char *one, const char *whole, const char *fraction)
{
    if (count == 1)
        return QCoreApplication::translate("RiseChoices", one).toStdString();
    if (count == std::floor(count) && count <= INT_MAX)
        return QCoreApplication::translate("RiseChoices", whole, nullptr, int(count)).toStdString();
    return QCoreApplication::translate("RiseChoices", fraction)
        .arg(QString::fromStdString(secondsText(count)))
        .toStdString();
}

} // namespace

std::string riseChoiceTitle(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return QCoreApplication::translate("RiseChoices", "Never").toStdString();
    // Hours must be tried before minutes, as 3600 also divides by 60 and would read "60 Minutes".
    // 5400 leaves 1800 here and becomes "90 Minutes".
    if (seconds >= 3600 && std::fmod(seconds, 3600) == 0)
        return countOf(seconds / 3600, QT_TRANSLATE_NOOP("RiseChoices", "1 Hour"),
            QT_TRANSLATE_N_NOOP("RiseChoices", "%n Hours"),
            QT_TRANSLATE_NOOP("RiseChoices", "%1 Hours"));
    if (seconds >= 60 && std::fmod(seconds, 60) == 0)
        return countOf(seconds / 60, QT_TRANSLATE_NOOP("RiseChoices", "1 Minute"),
            QT_TRANSLATE_N_NOOP("RiseChoices", "%n Minutes"),
            QT_TRANSLATE_NOOP("RiseChoices", "%1 Minutes"));
    return countOf(seconds, QT_TRANSLATE_NOOP("RiseChoices", "1 Second"),
        QT_TRANSLATE_N_NOOP("RiseChoices", "%n Seconds"),
        QT_TRANSLATE_NOOP("RiseChoices", "%1 Seconds"));
}

double startRiseInterval(std::optional<double> commandLine, std::optional<double> chosen)
{
    // Passed on unchecked, even zero or NaN; riseSchedule() is where such values are dealt with.
    if (commandLine)
        return *commandLine;
    // A stored choice has to be usable, so a zero, negative, infinite or NaN one gives way to the
    // default without a warning.
    if (chosen && std::isfinite(*chosen) && *chosen > 0)
        return *chosen;
    return defaultRiseInterval;
}
