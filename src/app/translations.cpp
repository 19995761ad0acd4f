#include "app/translations.h"

#include "storage/plaintext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <array>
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
    for (auto at = loaded().rbegin(); at != loaded().rend(); ++at) {
        if (*at) {
            if (const QString text = (*at)->translate(context, source); !text.isNull())
                return text.toStdString();
        }
    }
    return source;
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
    for (auto &translator : loaded()) {
        if (translator && QCoreApplication::instance())
            QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
    loaded()[0] = load(
        locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    loaded()[1] = load(locale, QStringLiteral("pemblet"), directory);
    setPlainTextTranslator(&translatedPlainText);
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
