#include "platform/userdefaults.h"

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

} // namespace userDefaults
