#include "app/translations.h"

#include "storage/plaintext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <array>
#include <functional>
#include <memory>

namespace {

// Qt's own first, Pemblet's last: the one installed last is asked first.
std::array<std::unique_ptr<QTranslator>, 2> &loaded()
{
    // Never destroyed: an application may still ask them as the process ends.
    static auto *translators = new std::array<std::unique_ptr<QTranslator>, 2>();
    return *translators;
}

std::string translatedPlainText(const char *context, const char *source)
{
    // Pemblet's own first, then Qt's.
    for (const auto &translator : {std::cref(loaded()[1]), std::cref(loaded()[0])}) {
        if (translator.get()) {
            if (const QString text = translator.get()->translate(context, source); !text.isNull())
                return text.toStdString();
        }
    }
    return source;
}

// Numbers in the translation's language, as its %Ln writes counts: QLocale() is the locale the
// translation was loaded for.
std::string translatedNumber(double value)
{
    return QLocale().toString(value, 'g', QLocale::FloatingPointShortest).toStdString();
}

std::unique_ptr<QTranslator> load(const QLocale &locale, const QString &name, const QString &in)
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, name, QStringLiteral("_"), in))
        return nullptr;
    return translator;
}

} // namespace

void loadTranslations(const QLocale &locale, const QString &directory)
{
    setPlainTextTranslator(nullptr);
    setPlainNumberFormatter(nullptr);
    for (auto &translator : loaded()) {
        if (translator && QCoreApplication::instance())
            QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
    loaded()[0] = load(
        locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    loaded()[1] = load(locale, QStringLiteral("pemblet"), directory);
    setPlainTextTranslator(&translatedPlainText);
    // Texts in a language of their own write their numbers in it; the source texts, as C does.
    QLocale::setDefault(loaded()[1] ? locale : QLocale::system());
    if (loaded()[1])
        setPlainNumberFormatter(&translatedNumber);
}

void installTranslations()
{
    for (const auto &translator : loaded()) {
        if (translator)
            QCoreApplication::installTranslator(translator.get());
    }
}

QString translationsDirectory()
{
    // The executable's directory, known before any application object: the launcher's.
    const QDir beside
        = QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).dir();
    if (beside.exists(QStringLiteral("translations")))
        return beside.filePath(QStringLiteral("translations"));
    return QDir::cleanPath(beside.filePath(QStringLiteral(PEMBLET_TRANSLATIONS_FROM_BINARY)));
}
