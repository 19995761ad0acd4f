#pragma once

#include "storage/plaintext.h"

#include <QString>

// A text of the program's Qt code that may be built before the application object exists (at the
// start, for a message box) or on the notes writer's thread, in the user's language: as
// plainText(), which lupdate finds as it finds QCoreApplication::translate.
[[nodiscard]] inline QString translatedText(const char *context, const char *source)
{
    return QString::fromStdString(plainText(context, source));
}

// A count for such a text, as numberText() writes it.
[[nodiscard]] inline QString countText(double count)
{
    return QString::fromStdString(numberText(count));
}
