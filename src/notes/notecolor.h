#pragma once

#include <QColor>

// The notes' background, a warm off-white; the application's icon is drawn in it too.
[[nodiscard]] inline QColor noteBackgroundColor()
{
    return QColor::fromRgbF(0.95F, 0.92F, 0.86F);
}
