#pragma once

// A note's background as Qt paints it: the Qt face of the colours notecolors.h names.

#include "notes/notecolors.h"

#include <QColor>

#include <string_view>

// A note's background in the colour the notes file's word names, the default for an empty or
// unknown word.
[[nodiscard]] inline QColor noteColorFor(std::string_view key)
{
    const NoteRgb &rgb = noteColorChoice(key).rgb;
    return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue));
}

// The notes' default background, a warm off-white; the application's icon is drawn in it too.
[[nodiscard]] inline QColor noteBackgroundColor()
{
    return noteColorFor({});
}
