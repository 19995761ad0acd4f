#pragma once

class QLocale;
class QString;

// Loads Qt's own texts (qtbase_*.qm among Qt's translations) and Pemblet's (pemblet_*.qm from
// `directory`) in the first of the locale's languages that has them, for the rest of the run,
// replacing any loaded before. plainText() (storage/plaintext.h) gives them at once, before any
// application object exists; installTranslations() gives them to the application. With
// Pemblet's translation the numbers in texts follow the locale too (numberText(), and %Ln in the
// translations, through the default QLocale). Without a translation the texts stay the source
// texts, as under an English or C locale.
void loadTranslations(const QLocale &locale, const QString &directory);

// Installs the translations loaded into the application, which must exist: Qt's own texts and
// every tr() from then on.
void installTranslations();

// Where Pemblet's .qm files are: translations/ beside the executable in the build tree,
// share/pemblet/translations once installed.
[[nodiscard]] QString translationsDirectory();
