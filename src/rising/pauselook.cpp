/*
 * Builds the translated texts and the tint of the pause button, and the menu title, from the
 * paused flag and the effective interval. pauseLook() gets its interval wording from
 * intervalPhrase(), which picks the unit and leaves the form of the number to countOf(). Nothing
 * is stored, so the texts follow the translation in force at each call.
 */
#include "rising/pauselook.h"

#include "rising/riseinterval.h"

#include <QCoreApplication>

#include <climits>
#include <cmath>

namespace {

std::string text(const char *source)
{
    // The lookup happens here at run time; the QT_TRANSLATE_NOOP marks at the callers only let the
    // extraction tool find the texts, so both must name the same context.
    return QCoreApplication::translate("PauseLook", source).toStdString();
}

// A whole count of two or more takes the language's plural forms (%n); another count, such as
// 2.5 seconds, is written as a number.
std::string countOf(double count, const char *one, const char *many, const char *fraction)
{
    if (count == 1)
        return text(one);
    // The limit keeps the cast to int defined; a larger whole count falls through and is written
    // as a number.
    if (count == std::floor(count) && count <= INT_MAX)
        return QCoreApplication::translate("PauseLook", many, nullptr, int(count)).toStdString();
    return QCoreApplication::translate("PauseLook", fraction)
        .arg(QString::fromStdString(secondsText(count)))
        .toStdString();
}

} // namespace

std::string intervalPhrase(double seconds)
{
    // A larger unit only when it gives a whole number of at least two: "every 60 seconds" reads
    // better than "every 1 minutes", and "every 90 seconds" better than "every 1.5 minutes".
    if (seconds >= 7200 && std::fmod(seconds, 3600) == 0)
        return countOf(seconds / 3600, QT_TRANSLATE_NOOP("PauseLook", "every hour"),
            QT_TRANSLATE_N_NOOP("PauseLook", "every %n hours"),
            QT_TRANSLATE_NOOP("PauseLook", "every %1 hours"));
    // 5400 is no whole number of hours but gives 90 here, "every 90 minutes"; 3600 is below the
    // two-hour bound and gives "every 60 minutes".
    if (seconds >= 120 && std::fmod(seconds, 60) == 0)
        return countOf(seconds / 60, QT_TRANSLATE_NOOP("PauseLook", "every minute"),
            QT_TRANSLATE_N_NOOP("PauseLook", "every %n minutes"),
            QT_TRANSLATE_NOOP("PauseLook", "every %1 minutes"));
    return countOf(seconds, QT_TRANSLATE_NOOP("PauseLook", "every second"),
        QT_TRANSLATE_N_NOOP("PauseLook", "every %n seconds"),
        QT_TRANSLATE_NOOP("PauseLook", "every %1 seconds"));
}

PauseLook pauseLook(bool paused, double riseEvery)
{
    // Zero means that notes never rise: the phrase stays empty and the tool tips below use the
    // wording without %1.
    const bool rises = riseEvery > 0;
    const QString phrase = rises ? QString::fromStdString(intervalPhrase(riseEvery)) : QString();
    if (paused) {
        return {PauseSymbol::Play, text(QT_TRANSLATE_NOOP("PauseLook", "Resume")),
            rises
                ? QCoreApplication::translate("PauseLook",
                    "Paused: notes stay put. Click to have them rise to the front %1 again.")
                      .arg(phrase)
                      .toStdString()
                : text(QT_TRANSLATE_NOOP("PauseLook", "Paused: notes stay put. Click to resume.")),
            {0.7, 0.45, 0.2}};
    }
    return {PauseSymbol::Pause, text(QT_TRANSLATE_NOOP("PauseLook", "Pause")),
        rises ? QCoreApplication::translate(
            "PauseLook", "Notes rise to the front %1. Click to pause.")
                    .arg(phrase)
                    .toStdString()
              : text(QT_TRANSLATE_NOOP(
                  "PauseLook", "Notes do not rise to the front at this interval. Click to pause.")),
        {0.45, 0.45, 0.45}};
}

std::string pauseActionTitle(bool paused)
{
    // The title names what choosing the item will do, not the present state.
    return paused ? text(QT_TRANSLATE_NOOP("PauseLook", "Resume Rising to Front"))
                  : text(QT_TRANSLATE_NOOP("PauseLook", "Pause Rising to Front"));
}
