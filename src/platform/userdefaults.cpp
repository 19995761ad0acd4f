#include "platform/userdefaults.h"

#include "storage/helddirectory.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

constexpr auto risingPausedKey = "risingPaused";

QSettings store()
{
    return {QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Pemblet"),
        QStringLiteral("Pemblet")};
}

} // namespace

namespace userDefaults {

bool risingPaused()
{
    return store().value(QLatin1String(risingPausedKey), false).toBool();
}

void setRisingPaused(bool paused)
{
    QSettings settings = store();
    settings.setValue(QLatin1String(risingPausedKey), paused);
    settings.sync();
}

QString location()
{
    return QFileInfo(store().fileName()).path();
}

QString locationProblem()
{
    const HeldDirectory directory(
        QFile::encodeName(location()).toStdString(), HeldDirectory::Rule::Owned);
    return QString::fromStdString(directory.look().refusal);
}

} // namespace userDefaults
