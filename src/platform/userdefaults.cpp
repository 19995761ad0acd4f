/*
 * Keeps the user's settings in Qt's native per-user store, opening a new QSettings for each
 * access. Setters go through one helper that syncs before returning; getters turn a missing or
 * unreadable value into a default or nothing. The store's file name also gives the directory whose
 * ownership is checked.
 */
#include "platform/userdefaults.h"

#include "notes/textsize.h"
#include "platform/applicationnames.h"
#include "storage/helddirectory.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

constexpr auto risingPausedKey = "risingPaused";
constexpr auto riseEveryKey = "riseEvery";
constexpr auto textSizeKey = "textSize";

QSettings store()
{
    return {QSettings::NativeFormat, QSettings::UserScope, applicationNames::organization,
        applicationNames::application};
}

void write(const char *key, const QVariant &value)
{
    QSettings settings = store();
    settings.setValue(QLatin1String(key), value);
    settings.sync();
}

} // namespace

namespace userDefaults {

bool risingPaused()
{
    return store().value(QLatin1String(risingPausedKey), false).toBool();
}

void setRisingPaused(bool paused)
{
    write(risingPausedKey, paused);
}

std::optional<double> riseEvery()
{
    // A missing key yields an invalid QVariant, whose conversion leaves ok false just as
    // non-numeric text does.
    bool ok = false;
    const double seconds = store().value(QLatin1String(riseEveryKey)).toDouble(&ok);
    return ok ? std::optional<double>(seconds) : std::nullopt;
}

void setRiseEvery(double seconds)
{
    write(riseEveryKey, seconds);
}

int textSize()
{
    bool ok = false;
    const int percent = store().value(QLatin1String(textSizeKey)).toInt(&ok);
    // Bounded on reading as well as on writing, since the file can be edited by hand.
    return ok ? boundedTextPercent(percent) : normalTextPercent;
}

void setTextSize(int percent)
{
    write(textSizeKey, boundedTextPercent(percent));
}

QString location()
{
    return QFileInfo(store().fileName()).path();
}

QString locationProblem()
{
    const HeldDirectory directory(
        QFile::encodeName(location()).toStdString(), HeldDirectory::Rule::Owned);
    // An empty refusal passes through as an empty string, meaning no problem.
    return QString::fromStdString(directory.look().refusal);
}

} // namespace userDefaults
