#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The texts of the plain C++ that the launcher shares with the program (the refusals of a notes
// directory, say). The launcher, which loads no Qt, shows them as written; the program sets a
// translator once its translations are in (app/translations.h). Qt's lupdate finds them as it
// finds QCoreApplication::translate: `plainText("Context", "source")`.
using PlainTextTranslator = std::string (*)(const char *context, const char *source);
void setPlainTextTranslator(PlainTextTranslator translatorToSet);

// The source text in the user's language, or as written before a translator is set.
[[nodiscard]] std::string plainText(const char *context, const char *source);

// The text with %1, %2, ... replaced by the arguments in order, as QString::arg does.
[[nodiscard]] std::string filledText(
    std::string_view text, std::initializer_list<std::string_view> arguments);
