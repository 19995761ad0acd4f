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

// A number as the texts write it: as the language of the translation in use writes it once the
// program sets a formatter (2,5 and 3.601 in German), else as C does (2.5, 3601, 1e+06, inf), which
// the source texts assume. Not for what names rather than counts (a process, a user, a mode).
using PlainNumberFormatter = std::string (*)(double value);
void setPlainNumberFormatter(PlainNumberFormatter formatterToSet);
[[nodiscard]] std::string numberText(double value);

// The text with %1, %2, ... replaced by the arguments in order, as QString::arg does.
[[nodiscard]] std::string filledText(
    std::string_view text, std::initializer_list<std::string_view> arguments);
